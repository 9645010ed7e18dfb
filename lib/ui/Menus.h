// Menus: the menu bar of a form (TMainMenu, a form's Menu), pop-up menus
// (TPopupMenu; a control's PopupMenu pops on the right button's release, after
// MouseDown and MouseUp and after OnContextPopup had its say) and their items
// (TMenuItem), with accelerators ("&" before a letter), short-cut keys,
// checks and radio groups, default items, images, sub-menus and items added
// and removed at run time.
//
// A menu is shown with Qt's menus, rebuilt from the items each time it opens,
// so that a change of an item shows the next time. Opening a sub-menu first
// clicks its item (OnClick), as the class library does, so that a handler
// there can set the sub-items up. A chosen item's Click runs from the message
// loop once the menu has closed, after Popup has returned.
//
// Short-cut keys work without the menu open: a key pressed in a control
// clicks the enabled, visible item with that short-cut in the pop-up menus of
// the control and its parents, then in its form's menu, before the control
// or the form sees the key.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Component.h"
#include "rtl/EnumType.h"
#include "rtl/Event.h"
#include "ui/Controls.h"

class QMenu;
class QMenuBar;
class QWidget;

namespace vx {

class TChangeLink;
class TCustomImageList;
class TMenu;

// A key with its shift keys in one number: the virtual key in the low byte,
// scShift, scCtrl and scAlt above it (Alt+Down is 32808).
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;
TShortCut ShortCut(uint16_t Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, uint16_t& Key, TShiftState& Shift);
// The short-cut as the menus show it: "Shift+", "Ctrl+", "Alt+" and the key
// ("F5", "Del", "PgDn", "A" ...); empty for none.
std::string ShortCutToText(TShortCut ShortCut);

// Caption text taken from data, such as a program's own menu entries: every
// "&" doubled, so that it shows as "&" rather than marking an accelerator.
std::string EscapeHotkeys(const std::string& Text);

// --- TMenuItem ---------------------------------------------------------------------

// One entry of a menu: a command, a separator (Caption "-") or a sub-menu
// (an item with items). Items belong to their owner (the form); an item keeps
// its sub-items in order and frees those it still holds when it goes; an
// item that goes leaves its parent.
class TMenuItem : public TComponent {
  VX_CLASS(TMenuItem, TComponent)

 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  // --- Sub-items -------------------------------------------------------------------
  int Count() const { return static_cast<int>(FItems.size()); }
  // Raises EMenuError "Menu index out of range" for a bad index.
  TMenuItem* Items(int Index) const;
  TMenuItem* operator[](int Index) const { return Items(Index); }
  // Adds an item at the end (or at Index); raises EMenuError "Menu inserted
  // twice" for an item that already has a parent.
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  // Takes an item out without freeing it.
  void Remove(TMenuItem* Item);
  // Takes the item at Index out and frees it.
  void Delete(int Index);
  // Frees every sub-item.
  void Clear();
  int IndexOf(const TMenuItem* Item) const;
  // The sub-item with this caption (accelerators ignored, compared without
  // regard to case), nullptr when none.
  TMenuItem* Find(const std::string& ACaption) const;
  TMenuItem* Parent() const { return FParent; }
  int MenuIndex() const;
  void SetMenuIndex(int Value);
  // The menu that holds this item (through its parents), nullptr when none.
  TMenu* GetParentMenu() const;
  bool IsLine() const { return FCaption == "-"; }

  // --- Properties ----------------------------------------------------------------
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  bool Checked() const { return FChecked; }
  // Checking a radio item unchecks the other radio items of its group (same
  // parent, same GroupIndex).
  void SetChecked(bool Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool RadioItem() const { return FRadioItem; }
  void SetRadioItem(bool Value);
  uint8_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(uint8_t Value);
  bool AutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool Value) { FAutoCheck = Value; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }

  // Chooses the item: AutoCheck switches Checked (a radio item becomes
  // checked), then OnClick.
  virtual void Click();

  TNotifyEvent OnClick;

  // Form files: items are written and read under their parent item or menu.
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, int Order) override;
  void ReadState(TReader* Reader) override;

 protected:
  // Something shown changed (the item, or its list of items): the menu
  // that holds the item is told.
  void MenuChanged();

 private:
  friend class TMenu;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on a menu's root item
  std::vector<TMenuItem*> FItems;
  std::string FCaption;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  bool FDefault = false;
  bool FRadioItem = false;
  uint8_t FGroupIndex = 0;
  bool FAutoCheck = false;
  int FImageIndex = -1;
  TShortCut FShortCut = 0;
  std::string FHint;
};

VX_DECLARE_EXCEPTION(EMenuError, Exception);

// --- TMenu -----------------------------------------------------------------------------

// A menu: a root item whose items are the menu's entries.
class TMenu : public TComponent {
  VX_CLASS(TMenu, TComponent)

 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  TMenuItem* Items() const { return FItems.get(); }
  // The pictures of the items (each item's ImageIndex; -1 or an index
  // beyond the list shows none); disabled items show theirs embossed.
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  // Clicks the enabled, visible item (with enabled, visible parents) whose
  // short-cut is the key; true when one was clicked.
  bool IsShortCut(uint16_t Key, TShiftState Shift);
  // The item with this short-cut, nullptr when none.
  TMenuItem* FindShortCut(TShortCut Value) const;

  // Form files: the items are written and read under the menu.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, int Order) override;

  // Called by the items: Item changed (its own look, or its list of items).
  virtual void ItemChanged(TMenuItem* Item) { (void)Item; }

  // --- For the visual layer's own code -------------------------------------------------
  // Fills a Qt menu with the items of Item (the root for the whole menu).
  void FillMenu(QMenu* Menu, TMenuItem* Item);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::unique_ptr<TMenuItem> FItems;
  TCustomImageList* FImages = nullptr;
  std::unique_ptr<TChangeLink> FImageLink;
};

// --- TMainMenu -------------------------------------------------------------------------

// The menu bar of a form (the form's Menu): one entry per visible top-level
// item, whose sub-items drop down.
class TMainMenu : public TMenu {
  VX_CLASS(TMainMenu, TMenu)

 public:
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;
  void ItemChanged(TMenuItem* Item) override;

  // For the visual layer: a menu bar for a form's window (Parent), kept up
  // to date with the items while it lives.
  QMenuBar* CreateMenuBar(QWidget* Parent);

 private:
  void RebuildBars();
  struct TBars;
  std::unique_ptr<TBars> FBars;
  bool FRebuildPending = false;
};

// --- TPopupMenu --------------------------------------------------------------------------

VX_ENUM(TPopupAlignment, paLeft, paRight, paCenter);

class TPopupMenu : public TMenu {
  VX_CLASS(TPopupMenu, TMenu)

 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  // Fires OnPopup, then shows the menu at the screen point (X, Y) (its left
  // edge there for paLeft, its right edge for paRight, its middle for
  // paCenter) and returns when it has closed; the chosen item's Click runs
  // afterwards from the message loop. A menu without visible items shows nothing.
  virtual void Popup(int X, int Y);
  // The control the menu was last popped up for.
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* Value);
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool Value) { FAutoPopup = Value; }
  TPopupAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TPopupAlignment Value) { FAlignment = Value; }

  TNotifyEvent OnPopup;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TComponent* FPopupComponent = nullptr;
  bool FAutoPopup = true;
  TPopupAlignment FAlignment = paLeft;
};

// Registers the menu classes by name, for form files.
void RegisterMenuClasses();

}  // namespace vx
