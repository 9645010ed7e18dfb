// The common controls: tab controls and page controls with their sheets.
//
// TCustomTabControl paints a row of classic tabs above (or below) a raised
// frame; the area inside the frame is its DisplayRect, where alClient
// children go. The user's choice of a tab (a click, the arrow keys, and for
// a page control Ctrl+Tab) first asks CanChange (OnChanging), then selects
// the tab and calls Change (OnChange); setting TabIndex or ActivePage from
// code fires neither. Tabs that do not fit get two arrow buttons at the end
// of the row that scroll it.
//
// TPageControl's tabs are its TTabSheet pages whose TabVisible is set; the
// active page is the one shown. Every page, shown or not, is kept at the
// size of the display area, so a page that is not showing paints for print
// (PaintTo) at the size it has on screen.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/StringList.h"
#include "ui/Controls.h"

namespace vx {

class TTabSheet;
class TPageControl;

VX_ENUM(TTabPosition, tpTop, tpBottom);

using TTabChangingEvent = Event<void(TObject* Sender, bool& AllowChange)>;

// --- TCustomTabControl -------------------------------------------------------------------------

class TCustomTabControl : public TCustomControl {
  VX_CLASS(TCustomTabControl, TCustomControl)

 public:
  explicit TCustomTabControl(TComponent* AOwner);
  ~TCustomTabControl() override;

  // The selected tab (-1: none). Setting it fires no event; a value out
  // of range selects no tab.
  int TabIndex() const { return FTabIndex; }
  virtual void SetTabIndex(int Value);
  TTabPosition TabPosition() const { return FTabPosition; }
  void SetTabPosition(TTabPosition Value);
  // Height of the tabs and fixed width of each (0: from the font and the caption).
  int TabHeight() const { return FTabHeight; }
  void SetTabHeight(int Value);
  int TabWidth() const { return FTabWidth; }
  void SetTabWidth(int Value);

  // The area inside the frame (client coordinates).
  TRect DisplayRect() const;
  // The tab under a client point; -1 when none (also over the scroll arrows).
  int IndexOfTabAt(int X, int Y) const;
  // The rectangle of a tab as drawn unselected; empty when it is scrolled out of view.
  TRect TabRect(int Index) const;
  // The first tab shown (the row scrolls when the tabs do not fit).
  int FirstVisibleTab() const { return FFirstTab; }

  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;

 protected:
  // The tabs: their number and captions (TTabControl: its Tabs list;
  // TPageControl: the pages whose tab is visible).
  virtual int GetTabCount() const = 0;
  virtual std::string GetTabCaption(int Index) const = 0;
  // Asked before the user's choice changes the tab: the base fires OnChanging.
  virtual bool CanChange();
  // After the user's choice changed the tab: the base fires OnChange.
  virtual void Change();
  // The user chose tab Index: CanChange, select it, Change. True when it changed.
  bool SelectTabByUser(int Index);
  // The tabs or their captions changed: keep the selection in range, repaint, re-align.
  void TabsChanged();
  // Sets the selection without events or checks (for TPageControl's own bookkeeping).
  void SetTabIndexRaw(int Value);

  void Paint() override;
  void AdjustClientRect(TRect& Rect) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void WMGetDlgCode(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;
  void WMSetFocus(TMessage& Message) override;
  void WMKillFocus(TMessage& Message) override;
  void WMSize(TMessage& Message) override;
  void Loaded() override;

 private:
  struct TLayout;
  TLayout ComputeLayout() const;
  int RowHeight() const;
  void ScrollIntoView(int Index);
  void DrawTab(TCanvas* C, const TRect& R, int Index, bool Selected);

  int FTabIndex = -1;
  int FFirstTab = 0;
  TTabPosition FTabPosition = tpTop;
  int FTabHeight = 0;
  int FTabWidth = 0;
};

// --- TTabControl --------------------------------------------------------------------------------

// A row of tabs over one area that the program fills itself (on OnChange).
class TTabControl : public TCustomTabControl {
  VX_CLASS(TTabControl, TCustomTabControl)

 public:
  explicit TTabControl(TComponent* AOwner);
  ~TTabControl() override;
  TStrings* Tabs() const;
  void SetTabs(TStrings* Value);

 protected:
  int GetTabCount() const override;
  std::string GetTabCaption(int Index) const override;

 private:
  std::unique_ptr<TStringList> FTabs;
};

// --- TPageControl and TTabSheet -----------------------------------------------------------------

class TPageControl : public TCustomTabControl {
  VX_CLASS(TPageControl, TCustomTabControl)

 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;

  int PageCount() const { return static_cast<int>(FPages.size()); }
  // Raises EListError for an index out of range.
  TTabSheet* Pages(int Index) const;
  // The page shown (nullptr: none). Setting it fires no event; a page of
  // another page control raises EInvalidOperation.
  TTabSheet* ActivePage() const { return FActivePage; }
  void SetActivePage(TTabSheet* Page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int Value);
  // Tab indexes count the visible tabs only; setting one shows its page.
  void SetTabIndex(int Value) override;
  // The page after (or before) CurPage in page order, wrapping around;
  // with CheckTabVisible only pages with a visible tab. nullptr when none.
  TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const;
  // As the user's Ctrl+Tab: the next page with a visible tab, through
  // CanChange and Change.
  void SelectNextPage(bool GoForward);

 protected:
  int GetTabCount() const override;
  std::string GetTabCaption(int Index) const override;
  // The user's choice of a tab shows its page, then fires OnChange.
  void Change() override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void CMDialogKey(TMessage& Message) override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* Page);
  void RemovePage(TTabSheet* Page);
  void MovePage(TTabSheet* Page, int NewIndex);
  // A sheet's tab appeared, vanished or changed caption.
  void PageTabChanged(TTabSheet* Page);
  void ChangeActivePage(TTabSheet* Page);
  void SyncTabIndex();
  std::vector<TTabSheet*> VisibleTabPages() const;

  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
};

// One page of a page control. It belongs to the page control that is its
// parent; a sheet read from a form file joins its page control once its
// own properties and children are read, so its property setters see no
// page control yet.
class TTabSheet : public TWinControl {
  VX_CLASS(TTabSheet, TWinControl)

 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;

  TPageControl* PageControl() const { return FPageControl; }
  // Makes the sheet a page of APageControl (its parent), or of none.
  void SetPageControl(TPageControl* APageControl);
  // The position among the page control's pages (-1: none); setting it moves the page.
  int PageIndex() const;
  void SetPageIndex(int Value);
  // The position among the visible tabs (-1 when the tab is hidden or there is no page control).
  int TabIndex() const;
  bool TabVisible() const { return FTabVisible; }
  // Hiding the tab of the active page shows the next page with a visible tab.
  void SetTabVisible(bool Value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value) { FImageIndex = Value; }

  void SetParent(TWinControl* AParent) override;

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 protected:
  void ReadState(TReader* Reader) override;
  void CMTextChanged(TMessage& Message) override;
  void CMVisibleChanged(TMessage& Message) override;
  virtual void DoShow();
  virtual void DoHide();

 private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
  int FImageIndex = -1;
};

// --- TProgressBar --------------------------------------------------------------------------------

// The classic progress bar: highlight-coloured blocks (or one smooth bar)
// filling the part of Position between Min and Max, inside a thin sunken
// edge. Min, Max and Position are published, so callers that know the bar
// only by its class drive it by property name. Position is always kept
// inside Min..Max; a Max below Min shows an empty bar.
class TProgressBar : public TCustomControl {
  VX_CLASS(TProgressBar, TCustomControl)

 public:
  explicit TProgressBar(TComponent* AOwner);
  ~TProgressBar() override;

  int Min() const { return FMin; }
  void SetMin(int Value);
  int Max() const { return FMax; }
  void SetMax(int Value);
  int Position() const { return FPosition; }
  void SetPosition(int Value);
  // The amount StepIt advances by (10).
  int Step() const { return FStep; }
  void SetStep(int Value) { FStep = Value; }
  bool Smooth() const { return FSmooth; }
  void SetSmooth(bool Value);
  void StepIt() { SetPosition(FPosition + FStep); }
  void StepBy(int Delta) { SetPosition(FPosition + Delta); }

 protected:
  void Paint() override;

 private:
  void Clamp();
  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  int FStep = 10;
  bool FSmooth = false;
};

// Registers the classes of this unit by name, for form files.
void RegisterComCtrlsClasses();

}  // namespace vx
