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

#include "rtl/Collection.h"
#include "rtl/StringList.h"
#include "ui/Controls.h"
#include "ui/ListSelection.h"
#include "ui/ScrollFrameControl.h"

namespace vx {

class TTabSheet;
class TPageControl;
class TCustomImageList;
class TChangeLink;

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

// --- TStatusBar ------------------------------------------------------------------------------------

class TStatusBar;

VX_ENUM(TStatusPanelBevel, pbNone, pbLowered, pbRaised);

// One panel of a status bar: its text, width and alignment. The last
// panel reaches to the right end of the bar.
class TStatusPanel : public TCollectionItem {
  VX_CLASS(TStatusPanel, TCollectionItem)

 public:
  explicit TStatusPanel(TCollection* Collection = nullptr);
  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TStatusPanelBevel Bevel() const { return FBevel; }
  void SetBevel(TStatusPanelBevel Value);

 protected:
  std::string GetDisplayName() override { return FText; }

 private:
  std::string FText;
  int FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
  TStatusPanelBevel FBevel = pbLowered;
};

class TStatusPanels : public TOwnedCollection {
  VX_CLASS(TStatusPanels, TOwnedCollection)

 public:
  explicit TStatusPanels(TStatusBar* AOwner);
  TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
  TStatusPanel* Items(int Index) const { return static_cast<TStatusPanel*>(TCollection::Items(Index)); }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TStatusBar* FBar;
};

// The classic status bar at the bottom of a window: its panels side by
// side, each in a lowered frame, or one simple text (SimplePanel), with
// the size grip at the right end.
class TStatusBar : public TCustomControl {
  VX_CLASS(TStatusBar, TCustomControl)

 public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;
  TStatusPanels* Panels() const { return FPanels.get(); }
  void SetPanels(TStatusPanels* Value);
  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool Value);
  const std::string& SimpleText() const { return FSimpleText; }
  void SetSimpleText(const std::string& Value);
  bool SizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool Value);
  // The rectangle of panel Index (client coordinates).
  TRect PanelRect(int Index) const;

 protected:
  void Paint() override;

 private:
  std::unique_ptr<TStatusPanels> FPanels;
  std::string FSimpleText;
  bool FSimplePanel = false;
  bool FSizeGrip = true;
};

// --- TToolBar and TToolButton ------------------------------------------------------------------------

class TToolBar;

VX_ENUM(TToolButtonStyle, tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider);

// A button of a tool bar: a picture of the bar's Images and/or a caption,
// flat until the pointer is over it on a flat bar; a click fires OnClick
// (a tbsCheck button toggles Down first). Separators and dividers are gaps.
class TToolButton : public TGraphicControl {
  VX_CLASS(TToolButton, TGraphicControl)

 public:
  explicit TToolButton(TComponent* AOwner);
  ~TToolButton() override;
  TToolButtonStyle Style() const { return FStyle; }
  void SetStyle(TToolButtonStyle Value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  TToolBar* ToolBar() const;
  void Click() override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void CMMouseEnter(TMessage& Message) override;
  void CMMouseLeave(TMessage& Message) override;
  void CMTextChanged(TMessage& Message) override;

 private:
  TToolButtonStyle FStyle = tbsButton;
  int FImageIndex = -1;
  bool FDown = false;
  bool FPressed = false;
  bool FHot = false;
};

// A bar of buttons and other controls placed left to right in the order
// they were added (a form file's in the order of their Left), each
// button ButtonWidth x ButtonHeight (wider with ShowCaptions), other
// controls at their own size, all at the top of the bar.
class TToolBar : public TCustomControl {
  VX_CLASS(TToolBar, TCustomControl)

 public:
  explicit TToolBar(TComponent* AOwner);
  ~TToolBar() override;
  int ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int Value);
  int ButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(int Value);
  // Buttons are drawn flat, raised while the pointer is over them.
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  bool ShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool Value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  int Indent() const { return FIndent; }
  void SetIndent(int Value);
  int ButtonCount() const;
  TToolButton* Buttons(int Index) const;
  // Places the controls again (after a change of their sizes or visibility).
  void Arrange();

 protected:
  void Paint() override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void WndProc(TMessage& Message) override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::vector<TControl*> FOrder;
  std::unique_ptr<TChangeLink> FImageLink;
  TCustomImageList* FImages = nullptr;
  int FButtonWidth = 23;
  int FButtonHeight = 22;
  int FIndent = 0;
  bool FFlat = false;
  bool FShowCaptions = false;
  bool FArranging = false;
};

// --- TTreeView --------------------------------------------------------------------------------------

class TCustomTreeView;
class TTreeNodes;
class TLabelEditor;

VX_ENUM(TNodeAttachMode, naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert);
VX_ENUM(THitTest, htAbove, htBelow, htNowhere, htOnItem, htOnButton, htOnIcon, htOnIndent, htOnLabel, htOnRight,
        htOnStateIcon, htToLeft, htToRight);
using THitTests = Set<THitTest>;
VX_ENUM(TDragMode, dmManual, dmAutomatic);
VX_ENUM(TDragState, dsDragEnter, dsDragLeave, dsDragMove);

// One node of a tree view: its text, its data (a pointer the program keeps
// with it), its pictures and its children. Nodes belong to the tree view's
// Items and are made by them.
class TTreeNode : public TPersistent {
  VX_CLASS(TTreeNode, TPersistent)

 public:
  ~TTreeNode() override;

  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value);
  void* Data() const { return FData; }
  void SetData(void* Value) { FData = Value; }
  // Pictures of the tree view's Images: shown normally and while selected (-1: none).
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  int SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int Value);

  TTreeNodes* Owner() const { return FOwner; }
  TCustomTreeView* TreeView() const;
  // nullptr for a top-level node.
  TTreeNode* Parent() const;
  int Count() const { return static_cast<int>(FChildren.size()); }
  // Child Index; raises EListError for an index out of range.
  TTreeNode* Item(int Index) const;
  // The position among its siblings, and among all nodes in tree order.
  int Index() const;
  int AbsoluteIndex() const;
  // 0 for a top-level node.
  int Level() const;
  // Has children, or is marked as having them (a button shows).
  bool HasChildren() const { return !FChildren.empty() || FHasChildren; }
  void SetHasChildren(bool Value);
  TTreeNode* GetFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front(); }
  TTreeNode* GetLastChild() const { return FChildren.empty() ? nullptr : FChildren.back(); }
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next and previous node in tree order (children before siblings).
  TTreeNode* GetNext() const;
  TTreeNode* GetPrev() const;
  // The next and previous node shown (its parents expanded).
  TTreeNode* GetNextVisible() const;
  TTreeNode* GetPrevVisible() const;
  bool HasAsParent(const TTreeNode* Value) const;

  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool Value);
  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  // Shown: all its parents expanded.
  bool IsVisible() const;
  // Expands its parents and scrolls it into view.
  void MakeVisible();
  bool Selected() const;
  // Selecting a node fires the tree view's OnChanging and OnChange.
  void SetSelected(bool Value);
  bool Focused() const { return Selected(); }

  // Frees the node with its children (the tree view's OnDeletion for each).
  void Delete();
  void DeleteChildren();
  // Moves the node (with its children) next to or under Destination
  // (nullptr with naAdd/naAddFirst: among the top-level nodes). Moving a
  // node onto itself changes nothing; into its own subtree raises
  // EInvalidOperation.
  virtual void MoveTo(TTreeNode* Destination, TNodeAttachMode Mode);
  // Starts editing the node's text in place; false when the tree view refuses.
  bool EditText();
  void EndEdit(bool Cancel);
  // The node's row, or only its text (TextOnly), in client coordinates.
  TRect DisplayRect(bool TextOnly) const;

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  explicit TTreeNode(TTreeNodes* AOwner);
  TTreeNodes* FOwner;
  TTreeNode* FParent = nullptr;  // the owner's hidden root for top-level nodes
  std::vector<TTreeNode*> FChildren;
  std::string FText;
  void* FData = nullptr;
  int FImageIndex = -1;
  int FSelectedIndex = -1;
  bool FExpanded = false;
  bool FHasChildren = false;
};

// The nodes of a tree view. Add and Insert place a node next to a sibling;
// AddChild under a parent (nullptr: at the top level). The *Object forms
// set the node's Data as well.
class TTreeNodes : public TPersistent {
  VX_CLASS(TTreeNodes, TPersistent)

 public:
  explicit TTreeNodes(TCustomTreeView* AOwner);
  ~TTreeNodes() override;

  TCustomTreeView* Owner() const { return FOwner; }
  // All nodes, and node Index in tree order (EListError out of range).
  int Count() const;
  TTreeNode* Item(int Index) const;
  TTreeNode* GetFirstNode() const;

  // As the last sibling of Sibling (nullptr: the last top-level node).
  TTreeNode* Add(TTreeNode* Sibling, const std::string& S);
  TTreeNode* AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr);
  TTreeNode* AddFirst(TTreeNode* Sibling, const std::string& S);
  // As the last (first) child of Parent (nullptr: the top level).
  TTreeNode* AddChild(TTreeNode* Parent, const std::string& S);
  TTreeNode* AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr);
  TTreeNode* AddChildFirst(TTreeNode* Parent, const std::string& S);
  // Before Sibling (nullptr: as the last top-level node).
  TTreeNode* Insert(TTreeNode* Sibling, const std::string& S);
  TTreeNode* InsertObject(TTreeNode* Sibling, const std::string& S, void* Ptr);
  void Delete(TTreeNode* Node);
  void Clear();
  // Changes inside are painted once, at the end.
  void BeginUpdate();
  void EndUpdate();

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  TTreeNode* AddNode(TTreeNode* Relative, const std::string& S, void* Ptr, TNodeAttachMode Mode);
  // Links Node next to or under Relative by Mode.
  void Attach(TTreeNode* Node, TTreeNode* Relative, TNodeAttachMode Mode);
  void Detach(TTreeNode* Node);
  TCustomTreeView* FOwner;
  std::unique_ptr<TTreeNode> FRoot;
  int FUpdateCount = 0;
};

using TTVChangedEvent = Event<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = Event<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVEditingEvent = Event<void(TObject* Sender, TTreeNode* Node, bool& AllowEdit)>;
using TTVEditedEvent = Event<void(TObject* Sender, TTreeNode* Node, std::string& S)>;
using TTVExpandingEvent = Event<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = Event<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = Event<void(TObject* Sender, TTreeNode* Node)>;
using TDragOverEvent =
    Event<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = Event<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = Event<void(TObject* Sender, TObject* Target, int X, int Y)>;

// The classic tree view, drawn by the layer inside a sunken border with a
// vertical scroll bar: rows of nodes indented by level, with dotted lines,
// plus/minus buttons, pictures from Images and the selected node
// highlighted.
//
// The selection changes through the user (a click on a node, the arrow,
// Home, End and page keys, a typed first letter) and through code
// (Selected, a node's SetSelected); both ask OnChanging and fire OnChange.
// Deleting the selected node (or one of its parents) selects the deleted
// node's next sibling, else its previous one, else its parent, else none
// (OnChange, without OnChanging); Clear selects nothing and fires nothing.
// Left and Right collapse and expand (or move to the parent and the first
// child); a double click on a node toggles it.
//
// Editing in place (F2, a second slow click on the selected node's text,
// or a node's EditText) asks OnEditing; Enter or leaving the edit ends it
// through OnEdited, which may change the text the node gets; Esc cancels.
//
// Dragging (DragMode dmAutomatic: the left button pressed on a node and
// moved five pixels) makes the tree view the source of a drag to any tree
// view under the pointer: that target's OnDragOver decides (without a
// handler it refuses), its DropTarget follows the pointer, and the drop
// fires its OnDragDrop; the source then gets OnEndDrag with the target
// (nullptr when refused or cancelled with Esc).
class TCustomTreeView : public TScrollFrameControl {
  VX_CLASS(TCustomTreeView, TScrollFrameControl)

 public:
  explicit TCustomTreeView(TComponent* AOwner);
  ~TCustomTreeView() override;

  TTreeNodes* Items() const { return FItems.get(); }
  TTreeNode* Selected() const { return FSelected; }
  void SetSelected(TTreeNode* Value);
  // The node highlighted as a drop target while a drag is over the view.
  TTreeNode* DropTarget() const { return FDropTarget; }
  void SetDropTarget(TTreeNode* Value);
  // The first row shown.
  TTreeNode* TopItem() const;
  void SetTopItem(TTreeNode* Value);

  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  int Indent() const { return FIndent; }
  void SetIndent(int Value);
  bool ShowLines() const { return FShowLines; }
  void SetShowLines(bool Value);
  bool ShowButtons() const { return FShowButtons; }
  void SetShowButtons(bool Value);
  bool ShowRoot() const { return FShowRoot; }
  void SetShowRoot(bool Value);
  // Without the focus, the selection is not shown (else in the button face colour).
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  // No editing in place.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  // A right-button press selects the node under the pointer.
  bool RightClickSelect() const { return FRightClickSelect; }
  void SetRightClickSelect(bool Value) { FRightClickSelect = Value; }
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode Value) { FDragMode = Value; }

  // The node at a client point, on its picture or text; nullptr when none.
  TTreeNode* GetNodeAt(int X, int Y) const;
  THitTests GetHitTestInfoAt(int X, int Y) const;
  bool IsEditing() const;
  // The node being edited (nullptr when none).
  TTreeNode* EditingNode() const { return FEditNode; }
  void FullExpand();
  void FullCollapse();
  // A drag with this view as its source is under way.
  bool Dragging() const { return FDragging; }
  // Ends the drag: dropped on the current target when Drop and accepted.
  void EndDrag(bool Drop);
  // The height of every row: the font's line height + 3, at least the pictures' height.
  int RowHeight() const;

  TRect GetClientRect() const override;

  TTVChangingEvent OnChanging;
  TTVChangedEvent OnChange;
  TTVEditingEvent OnEditing;
  TTVEditedEvent OnEdited;
  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnExpanded;
  TTVCollapsingEvent OnCollapsing;
  TTVExpandedEvent OnCollapsed;
  TTVExpandedEvent OnGetImageIndex;
  TTVExpandedEvent OnGetSelectedIndex;
  TTVExpandedEvent OnDeletion;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;

 protected:
  virtual bool CanChange(TTreeNode* Node);
  virtual void Change(TTreeNode* Node);
  virtual bool CanEdit(TTreeNode* Node);
  virtual void Edit(TTreeNode* Node, std::string& S);
  virtual bool CanExpand(TTreeNode* Node);
  virtual void Expand(TTreeNode* Node);
  virtual bool CanCollapse(TTreeNode* Node);
  virtual void Collapse(TTreeNode* Node);
  virtual void GetImageIndex(TTreeNode* Node);
  virtual void GetSelectedIndex(TTreeNode* Node);
  virtual void Delete(TTreeNode* Node);
  // A drag is over the view (X, Y in client coordinates): OnDragOver
  // decides; the drop target follows the pointer.
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int X, int Y);
  virtual void DoEndDrag(TObject* Target, int X, int Y);

  void Paint() override;
  void FrameScrolled(bool Vertical, int Position) override;
  void UpdateScrollBars() override;
  void DestroyWnd() override;
  void WMMouse(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void WMGetDlgCode(TMessage& Message) override;
  void WMSize(TMessage& Message) override;
  void WMKillFocus(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TTreeNode;
  friend class TTreeNodes;
  struct TRowLayout;
  // The nodes shown, top to bottom (cached until the tree changes).
  const std::vector<TTreeNode*>& Rows() const;
  int RowOf(const TTreeNode* Node) const;
  int RowsPerPage() const;
  TRowLayout LayoutOf(const TTreeNode* Node, int Row) const;
  void TreeChanged();
  void ScrollTo(int TopRow);
  void ScrollIntoView(const TTreeNode* Node);
  // The user's or the code's choice of a node: OnChanging, select, OnChange.
  bool SelectNode(TTreeNode* Node);
  void NodeRemoving(TTreeNode* Node);
  bool ToggleNode(TTreeNode* Node);
  void StartEdit(TTreeNode* Node);
  void EditorDone(bool Cancel);
  void DrawNode(TCanvas* C, TTreeNode* Node, int Row);
  // The drag: the target under a screen point, told of the pointer.
  void DragMoveTo(const TPoint& Screen);
  void ImagesChanged(TObject* Sender);

  std::unique_ptr<TTreeNodes> FItems;
  std::unique_ptr<TChangeLink> FImageLink;
  TLabelEditor* FEditor = nullptr;
  TTreeNode* FEditNode = nullptr;
  TTreeNode* FSelected = nullptr;
  TTreeNode* FDropTarget = nullptr;
  TCustomImageList* FImages = nullptr;
  mutable std::vector<TTreeNode*> FRows;
  mutable bool FRowsValid = false;
  int FTopRow = 0;
  int FIndent = 19;
  bool FShowLines = true;
  bool FShowButtons = true;
  bool FShowRoot = true;
  bool FHideSelection = true;
  bool FReadOnly = false;
  bool FRightClickSelect = false;
  bool FClearing = false;
  TDragMode FDragMode = dmManual;
  // The mouse: a press on a node that may become a drag or a slow second click.
  TPoint FPressPos{};
  TTreeNode* FPressNode = nullptr;
  bool FPressWasSelected = false;
  bool FDragging = false;
  TCustomTreeView* FDragTarget = nullptr;
  bool FDragAccepted = false;
  TPoint FDragPos{};
};

class TTreeView : public TCustomTreeView {
  VX_CLASS(TTreeView, TCustomTreeView)

 public:
  using TCustomTreeView::TCustomTreeView;
};

// --- TListView --------------------------------------------------------------------------------------

class TCustomListView;
class TListItems;

VX_ENUM(TViewStyle, vsIcon, vsSmallIcon, vsList, vsReport);
VX_ENUM(TItemChange, ctText, ctImage, ctState);
VX_ENUM(TSortType, stNone, stData, stText, stBoth);
VX_ENUM(TItemState, isNone, isCut, isDropHilited, isFocused, isSelected, isActivating);
using TItemStates = Set<TItemState>;
VX_ENUM(TSearchDirection, sdLeft, sdRight, sdAbove, sdBelow, sdAll);

// A column of a report view: its caption, width and alignment.
class TListColumn : public TCollectionItem {
  VX_CLASS(TListColumn, TCollectionItem)

 public:
  explicit TListColumn(TCollection* Collection = nullptr);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);

 protected:
  std::string GetDisplayName() override { return FCaption; }

 private:
  std::string FCaption;
  int FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
};

class TListColumns : public TOwnedCollection {
  VX_CLASS(TListColumns, TOwnedCollection)

 public:
  explicit TListColumns(TCustomListView* AOwner);
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
  TListColumn* Items(int Index) const { return static_cast<TListColumn*>(TCollection::Items(Index)); }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TCustomListView* FView;
};

// One item of a list view: its caption, the texts of the report view's
// further columns (SubItems), its picture and data, and its state.
class TListItem : public TPersistent {
  VX_CLASS(TListItem, TPersistent)

 public:
  ~TListItem() override;

  const std::string& Caption() const { return FCaption; }
  // Fires the view's OnChange (ctText); a sorted view moves the item to its place.
  void SetCaption(const std::string& Value);
  TStrings* SubItems() const { return FSubItems.get(); }
  void SetSubItems(TStrings* Value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  void* Data() const { return FData; }
  void SetData(void* Value) { FData = Value; }
  TListItems* Owner() const { return FOwner; }
  TCustomListView* ListView() const;
  int Index() const;
  bool Selected() const { return FSelected; }
  // Fires the view's OnChange (ctState) and OnSelectItem.
  void SetSelected(bool Value);
  bool Focused() const;
  void SetFocused(bool Value);
  void Delete();
  // Starts editing the caption in place; false when the view refuses.
  bool EditCaption();
  void CancelEdit();
  void MakeVisible(bool PartialOK);
  // The item's whole area, in client coordinates.
  TRect DisplayRect() const;

 private:
  friend class TListItems;
  friend class TCustomListView;
  explicit TListItem(TListItems* AOwner);
  TListItems* FOwner;
  std::string FCaption;
  std::unique_ptr<TStringList> FSubItems;
  int FImageIndex = -1;
  void* FData = nullptr;
  bool FSelected = false;
};

class TListItems : public TPersistent {
  VX_CLASS(TListItems, TPersistent)

 public:
  explicit TListItems(TCustomListView* AOwner);
  ~TListItems() override;
  TCustomListView* Owner() const { return FOwner; }
  int Count() const { return static_cast<int>(FItems.size()); }
  // Raises EListError for an index out of range.
  TListItem* Item(int Index) const;
  // A new item at the end (a sorted view places it once it has its caption).
  TListItem* Add();
  TListItem* Insert(int Index);
  void Delete(int Index);
  void Clear();
  int IndexOf(const TListItem* Value) const;
  void BeginUpdate();
  void EndUpdate();

 private:
  friend class TListItem;
  friend class TCustomListView;
  TCustomListView* FOwner;
  std::vector<TListItem*> FItems;
  int FUpdateCount = 0;
};

using TLVChangeEvent = Event<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVSelectItemEvent = Event<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVEditingEvent = Event<void(TObject* Sender, TListItem* Item, bool& AllowEdit)>;
using TLVEditedEvent = Event<void(TObject* Sender, TListItem* Item, std::string& S)>;
using TLVDeletedEvent = Event<void(TObject* Sender, TListItem* Item)>;
using TLVColumnClickEvent = Event<void(TObject* Sender, TListColumn* Column)>;

// The classic list view, drawn by the layer inside a sunken border with a
// vertical scroll bar: large icons arranged in rows (vsIcon), small icons
// or a list in one column (vsSmallIcon, vsList), or a report with a column
// header (vsReport: Caption in the first column, SubItems in the others).
//
// Selection changes, by the user (clicks with Ctrl and Shift under
// MultiSelect, the arrow, Home, End and page keys; a right-button press
// selects the item under it) or by code, fire OnChange (ctState) and
// OnSelectItem for each item whose selection changed; a click on empty
// space clears the selection. SortType stText keeps the items in the
// Hungarian order of their captions without regard to case. Captions are
// edited in place (F2, a slow second click, EditCaption) unless ReadOnly:
// OnEditing may refuse, OnEdited may change the text; an error raised by
// OnEdited leaves the caption as it was.
class TCustomListView : public TScrollFrameControl {
  VX_CLASS(TCustomListView, TScrollFrameControl)

 public:
  explicit TCustomListView(TComponent* AOwner);
  ~TCustomListView() override;

  TListItems* Items() const { return FItems.get(); }
  TListColumns* Columns() const { return FColumns.get(); }
  void SetColumns(TListColumns* Value);
  TViewStyle ViewStyle() const { return FViewStyle; }
  void SetViewStyle(TViewStyle Value);
  TCustomImageList* LargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* Value);
  TCustomImageList* SmallImages() const { return FSmallImages; }
  void SetSmallImages(TCustomImageList* Value);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  // The report view highlights the whole row, and a click anywhere on it counts.
  bool RowSelect() const { return FRowSelect; }
  void SetRowSelect(bool Value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  bool ShowColumnHeaders() const { return FShowColumnHeaders; }
  void SetShowColumnHeaders(bool Value);
  // Clicking a column's header fires OnColumnClick.
  bool ColumnClick() const { return FColumnClick; }
  void SetColumnClick(bool Value) { FColumnClick = Value; }
  TSortType SortType() const { return FSortType; }
  void SetSortType(TSortType Value);

  // The first selected item (nullptr: none); setting it selects only that item.
  TListItem* Selected() const;
  void SetSelected(TListItem* Value);
  TListItem* ItemFocused() const { return FFocused; }
  void SetItemFocused(TListItem* Value);
  int SelCount() const;
  void SelectAll();
  void ClearSelection();
  // The item under a client point (its picture or text; the whole row with RowSelect).
  TListItem* GetItemAt(int X, int Y) const;
  // The next item after StartItem (nullptr: from the first) having all of
  // States (sdAll only).
  TListItem* GetNextItem(TListItem* StartItem, TSearchDirection Direction, TItemStates States) const;
  bool IsEditing() const { return FEditor != nullptr; }
  // Sorts by caption (OnCompare is not offered).
  void AlphaSort();
  TListItem* TopItem() const;

  TRect GetClientRect() const override;

  TLVChangeEvent OnChange;
  TLVSelectItemEvent OnSelectItem;
  TLVEditingEvent OnEditing;
  TLVEditedEvent OnEdited;
  TLVDeletedEvent OnDeletion;
  TLVColumnClickEvent OnColumnClick;

 protected:
  virtual void Change(TListItem* Item, TItemChange Change);
  virtual void DoSelectItem(TListItem* Item, bool Selected);
  virtual bool CanEdit(TListItem* Item);
  virtual void Edit(TListItem* Item, std::string& S);
  virtual void Delete(TListItem* Item);
  virtual void ColClick(TListColumn* Column);

  void Paint() override;
  void FrameScrolled(bool Vertical, int Position) override;
  void UpdateScrollBars() override;
  void DestroyWnd() override;
  void WMMouse(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void WMGetDlgCode(TMessage& Message) override;
  void WMSize(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TListItem;
  friend class TListItems;
  friend class TListColumns;
  struct TCellLayout;
  // Geometry: the header's height (report view), the size of an icon cell
  // or a row, items per row, and the item's rectangles.
  int HeaderHeight() const;
  int LineHeight() const;
  TSize CellSize() const;
  int PerRow() const;
  int RowCount() const;
  int RowsPerPage() const;
  TCellLayout LayoutOf(int Index) const;
  void LayoutChanged();
  void ScrollTo(int TopRow);
  void ScrollIntoView(int Index);
  // Selection changes with their events.
  void SetItemSelected(TListItem* Item, bool Value);
  void SelectOnly(TListItem* Item);
  // The user's choice: selects as Choice says (the item alone without
  // MultiSelect) and moves the focus to Item.
  void ChooseItem(TListItem* Item, TListChoice Choice);
  void ItemRemoving(TListItem* Item);
  void PlaceSorted(TListItem* Item);
  void StartEdit(TListItem* Item);
  void EditorDone(bool Cancel);
  void DrawItem(TCanvas* C, int Index);
  void DrawHeader(TCanvas* C);
  void ImagesChanged(TObject* Sender);
  TCustomImageList* ShownImages() const;

  std::unique_ptr<TListItems> FItems;
  std::unique_ptr<TListColumns> FColumns;
  std::unique_ptr<TChangeLink> FImageLink;  // the large pictures
  std::unique_ptr<TChangeLink> FSmallLink;
  TLabelEditor* FEditor = nullptr;
  TListItem* FEditItem = nullptr;
  TListItem* FFocused = nullptr;
  TListItem* FAnchor = nullptr;
  TCustomImageList* FLargeImages = nullptr;
  TCustomImageList* FSmallImages = nullptr;
  TViewStyle FViewStyle = vsIcon;
  TSortType FSortType = stNone;
  int FTopRow = 0;
  bool FMultiSelect = false;
  bool FReadOnly = false;
  bool FRowSelect = false;
  bool FHideSelection = true;
  bool FShowColumnHeaders = true;
  bool FColumnClick = true;
  bool FClearing = false;
  TListItem* FPressItem = nullptr;
  bool FPressWasSelected = false;
};

class TListView : public TCustomListView {
  VX_CLASS(TListView, TCustomListView)

 public:
  using TCustomListView::TCustomListView;
};

// --- TDateTimePicker -----------------------------------------------------------------------------------

VX_ENUM(TDateTimeKind, dtkDate, dtkTime);
VX_ENUM(TDTDateFormat, dfShort, dfLong);

// A date with a drop-down calendar (dtkDate) or a time with up and down
// buttons (dtkTime), shown in the short date or the long time format of
// the format settings. The user's change fires OnChange; setting Date,
// Time or DateTime from code fires nothing. Date keeps the time of day
// and Time keeps the date.
class TDateTimePicker : public TWinControl {
  VX_CLASS(TDateTimePicker, TWinControl)

 public:
  explicit TDateTimePicker(TComponent* AOwner);
  ~TDateTimePicker() override;
  TDateTime DateTime() const { return FDateTime; }
  void SetDateTime(TDateTime Value);
  // The whole days, and the fraction of the day.
  TDateTime Date() const;
  void SetDate(TDateTime Value);
  TDateTime Time() const;
  void SetTime(TDateTime Value);
  TDateTimeKind Kind() const { return FKind; }
  void SetKind(TDateTimeKind Value);
  TDTDateFormat DateFormat() const { return FDateFormat; }
  void SetDateFormat(TDTDateFormat Value);

  TNotifyEvent OnChange;

  // --- Called by the widget (not for other code) ----------------------------------------
  void WidgetChanged(TDateTime Value);

 protected:
  virtual void Change();
  QWidget* NewWidget(QWidget* ParentWidget) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void WMGetDlgCode(TMessage& Message) override;

 private:
  void SyncWidget();
  TDateTime FDateTime = 0;
  TDateTimeKind FKind = dtkDate;
  TDTDateFormat FDateFormat = dfShort;
  bool FSyncing = false;
};

// Registers the classes of this unit by name, for form files.
void RegisterComCtrlsClasses();

}  // namespace vx
