/*
 * Keeps menus as trees of TMenuItem and shows them through Qt, and converts short-cuts to and from
 * key codes and text. A parent owns its items: deleting an item unlinks it from its parent and
 * deletes its sub-items. Each change to an item calls MenuChanged, which climbs to the root and
 * reports the item to the TMenu that owns that root through ItemChanged. TMenu::FillMenu builds Qt
 * menus from the items as they open, TMainMenu rebuilds its menu bars from a queued call, and
 * TPopupMenu fills a QMenu and runs it. Clicks from Qt are queued and dropped when their item is
 * no longer in the set of live items.
 */
#include "ui/Menus.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <set>

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Reader.h"
#include "ui/ControlWidget.h"
#include "ui/Forms.h"
#include "ui/ImgList.h"
#include "ui/QtBridge.h"

namespace vx {

// --- Short-cuts and captions ---------------------------------------------------------

TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
  // The key takes only the low byte of a short-cut (ShortCutToKey reads it back with & 0xFF), so a
  // key with any high bit set gives scNone rather than a value that would collide with the
  // modifier flags.
  if (Key & 0xFF00) return scNone;
  TShortCut Result = Key;
  if (Shift.Contains(ssShift)) Result |= scShift;
  if (Shift.Contains(ssCtrl)) Result |= scCtrl;
  if (Shift.Contains(ssAlt)) Result |= scAlt;
  return Result;
}

// Reverses ShortCut: the low byte is the key and each modifier flag becomes its shift state; other
// bits are ignored.
void ShortCutToKey(TShortCut ShortCut, uint16_t& Key, TShiftState& Shift) {
  Key = ShortCut & 0xFF;
  Shift = {};
  if (ShortCut & scShift) Shift.Include(ssShift);
  if (ShortCut & scCtrl) Shift.Include(ssCtrl);
  if (ShortCut & scAlt) Shift.Include(ssAlt);
}

std::string ShortCutToText(TShortCut ShortCut) {
  uint16_t Key = ShortCut & 0xFF;
  std::string Name;
  // Digits and capital letters name themselves; F keys are numbered from VK_F1, so VK_F1 + 4 gives
  // "F5".
  if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) {
    Name = std::string(1, static_cast<char>(Key));
  } else if (Key >= VK_F1 && Key <= VK_F24) {
    Name = 'F';
    Name += std::to_string(Key - VK_F1 + 1);
  } else {
    switch (Key) {
      case VK_BACK: Name = "BkSp"; break;
      case VK_TAB: Name = "Tab"; break;
      case VK_RETURN: Name = "Enter"; break;
      case VK_ESCAPE: Name = "Esc"; break;
      case VK_SPACE: Name = "Space"; break;
      case VK_PRIOR: Name = "PgUp"; break;
      case VK_NEXT: Name = "PgDn"; break;
      case VK_END: Name = "End"; break;
      case VK_HOME: Name = "Home"; break;
      case VK_LEFT: Name = "Left"; break;
      case VK_UP: Name = "Up"; break;
      case VK_RIGHT: Name = "Right"; break;
      case VK_DOWN: Name = "Down"; break;
      case VK_INSERT: Name = "Ins"; break;
      case VK_DELETE: Name = "Del"; break;
      // A key without a name gives an empty text even with modifiers, since this returns before
      // any prefix is built.
      default: return {};
    }
  }
  // Prefixes always come in the order Shift, Ctrl, Alt, so Ctrl and Shift with 'S' gives
  // "Shift+Ctrl+S".
  std::string Result;
  if (ShortCut & scShift) Result += "Shift+";
  if (ShortCut & scCtrl) Result += "Ctrl+";
  if (ShortCut & scAlt) Result += "Alt+";
  return Result + Name;
}

// Doubles each "&" so the text shows as typed in a caption: "R&D" becomes "R&&D".
std::string EscapeHotkeys(const std::string& Text) {
  std::string Result;
  for (char C : Text) {
    if (C == '&') Result += '&';
    Result += C;
  }
  return Result;
}

namespace {

// The items alive now: a click queued for an item that has gone since is dropped.
std::set<const TMenuItem*>& LiveItems() {
  // A function-local static, built on first use, so items created during static initialization
  // still find the set.
  static std::set<const TMenuItem*> Items;
  return Items;
}

// The caption without accelerator marks, for finding an item by its caption.
std::string StripHotkey(const std::string& Caption) {
  std::string Result;
  for (size_t I = 0; I < Caption.size(); ++I) {
    // An "&" skips to the character after it, so "&File" gives "File" and "&&" gives one "&"; a
    // trailing "&" is kept.
    if (Caption[I] == '&' && I + 1 < Caption.size()) ++I;
    Result += Caption[I];
  }
  return Result;
}

// Runs the item's Click from the message loop, once the menu has closed.
void QueueClick(TMenuItem* Item) {
  // The queued call runs on the application object after the current event, when the Qt menu has
  // closed; the item pointer is checked against LiveItems before use because the item may have
  // been deleted meanwhile.
  QMetaObject::invokeMethod(
      qApp,
      [Item] {
        if (LiveItems().count(Item)) RunGuarded(Item, [Item] { Item->Click(); });
      },
      Qt::QueuedConnection);
}

QString ActionText(const TMenuItem* Item) {
  QString Text = ToQString(Item->Caption());
  std::string Keys = ShortCutToText(Item->ShortCut());
  // Qt shows the part after a tab as the short-cut column, so "Save" with Ctrl+S becomes
  // "Save\tCtrl+S".
  if (!Keys.empty()) Text += QLatin1Char('\t') + ToQString(Keys);
  return Text;
}

bool HasVisibleItems(const TMenuItem* Item) {
  for (int I = 0; I < Item->Count(); ++I)
    if (Item->Items(I)->Visible()) return true;
  return false;
}

}  // namespace

// --- TMenuItem ---------------------------------------------------------------------------

VX_CLASS_IMPL(TMenuItem) {
  P.Prop("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck).Default(false);
  P.Prop("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
  P.Prop("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false);
  P.Prop("Default", &TMenuItem::Default, &TMenuItem::SetDefault).Default(false);
  P.Prop("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true);
  P.Prop("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(0);
  P.Prop("Hint", &TMenuItem::Hint, &TMenuItem::SetHint);
  P.Prop("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex).Default(-1);
  P.Prop("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem).Default(false);
  P.Prop("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).Default(0);
  P.Prop("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true);
  P.Prop("OnClick", &TMenuItem::OnClick);
}

// Registering in LiveItems at construction is what lets queued clicks and menu signals recognise
// the item later.
TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) { LiveItems().insert(this); }

TMenuItem::~TMenuItem() {
  // Leaving the live set first makes any click already queued for this item do nothing.
  LiveItems().erase(this);
  if (FParent) FParent->Remove(this);
  while (!FItems.empty()) delete FItems.back();  // each leaves the list as it goes
}

TMenuItem* TMenuItem::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EMenuError("Menu index out of range");
  return FItems[static_cast<size_t>(Index)];
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

// Index may equal Count(), which appends; an item that already has a parent is rejected, as is
// inserting the item into itself or into one of its own descendants, which would make a cycle.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) return;
  if (Item->FParent) throw EMenuError("Menu inserted twice");
  if (Index < 0 || Index > Count()) throw EMenuError("Menu index out of range");
  for (TMenuItem* P = this; P; P = P->FParent)
    if (P == Item) throw EMenuError("Menu inserted twice");
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
  MenuChanged();
}

// Only unlinks the item; it is not deleted, and an item that is not a child here is ignored.
void TMenuItem::Remove(TMenuItem* Item) {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  if (It == FItems.end()) return;
  FItems.erase(It);
  Item->FParent = nullptr;
  MenuChanged();
}

// The item's destructor takes it out of this list and deletes its own sub-items.
void TMenuItem::Delete(int Index) { delete Items(Index); }

void TMenuItem::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

// Looks only at direct children and returns the first whose caption matches without its "&" marks
// and ignoring case, so "&Open" is found by "open".
TMenuItem* TMenuItem::Find(const std::string& ACaption) const {
  std::string Wanted = StripHotkey(ACaption);
  for (TMenuItem* Item : FItems)
    if (AnsiSameText(StripHotkey(Item->FCaption), Wanted)) return Item;
  return nullptr;
}

int TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

void TMenuItem::SetMenuIndex(int Value) {
  if (!FParent) return;
  TMenuItem* P = FParent;
  // Clamping keeps the index valid: with 3 items a value of 7 becomes 2. After the erase the
  // vector has Count()-1 items, so inserting at Count()-1 appends.
  Value = std::clamp(Value, 0, P->Count() - 1);
  P->FItems.erase(P->FItems.begin() + MenuIndex());
  P->FItems.insert(P->FItems.begin() + Value, this);
  MenuChanged();
}

// Only the root item of a TMenu has FMenu set, so an item in a tree not attached to a menu gets
// nullptr and its changes reach no menu.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* Root = this;
  while (Root->FParent) Root = Root->FParent;
  return Root->FMenu;
}

void TMenuItem::MenuChanged() {
  if (TMenu* Menu = GetParentMenu()) Menu->ItemChanged(this);
}

void TMenuItem::SetCaption(const std::string& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  MenuChanged();
}

void TMenuItem::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  // Checking a radio item unchecks the other radio items among its siblings that share its
  // GroupIndex; their flags are set directly, so only this item reports a change. Unchecking never
  // checks another item.
  if (Value && FRadioItem && FParent)
    for (TMenuItem* Other : FParent->FItems)
      if (Other != this && Other->FRadioItem && Other->FGroupIndex == FGroupIndex) Other->FChecked = false;
  MenuChanged();
}

void TMenuItem::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  MenuChanged();
}

void TMenuItem::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  MenuChanged();
}

void TMenuItem::SetDefault(bool Value) {
  if (FDefault == Value) return;
  FDefault = Value;
  // At most one item per parent stays Default: setting it clears the flag on every sibling.
  if (Value && FParent)
    for (TMenuItem* Other : FParent->FItems)
      if (Other != this) Other->FDefault = false;
  MenuChanged();
}

void TMenuItem::SetRadioItem(bool Value) {
  if (FRadioItem == Value) return;
  FRadioItem = Value;
  MenuChanged();
}

void TMenuItem::SetGroupIndex(uint8_t Value) {
  if (FGroupIndex == Value) return;
  FGroupIndex = Value;
  MenuChanged();
}

void TMenuItem::SetImageIndex(int Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  MenuChanged();
}

void TMenuItem::SetShortCut(TShortCut Value) {
  if (FShortCut == Value) return;
  FShortCut = Value;
  MenuChanged();
}

void TMenuItem::Click() {
  // With AutoCheck a radio item is always checked by a click and cannot be unchecked that way; any
  // other item toggles. OnClick runs after the check has changed.
  if (FAutoCheck) SetChecked(FRadioItem ? true : !FChecked);
  if (OnClick) OnClick(this);
}

// Items directly under a menu's root report the TMenu itself as their parent component, since the
// root item is not a component that gets streamed.
TComponent* TMenuItem::GetParentComponent() const {
  if (!FParent) return nullptr;
  if (FParent->FMenu) return FParent->FMenu;
  return FParent;
}

// The item is appended at the end of its new parent; a value that is neither a menu nor an item
// leaves it detached.
void TMenuItem::SetParentComponent(TComponent* Value) {
  if (FParent) FParent->Remove(this);
  if (auto* Menu = dynamic_cast<TMenu*>(Value)) Menu->Items()->Add(this);
  else if (auto* Item = dynamic_cast<TMenuItem*>(Value)) Item->Add(this);
}

void TMenuItem::GetChildren(const TGetChildProc& Proc, TComponent*) {
  for (TMenuItem* Item : FItems) Proc(Item);
}

void TMenuItem::SetChildOrder(TComponent* Child, int Order) {
  if (auto* Item = dynamic_cast<TMenuItem*>(Child); Item && Item->FParent == this) Item->SetMenuIndex(Order);
}

void TMenuItem::ReadState(TReader* Reader) {
  // Only an item that is not yet attached takes the reader's parent.
  if (!FParent) SetParentComponent(Reader->Parent());
  inherited::ReadState(Reader);
}

// --- TMenu -------------------------------------------------------------------------------

VX_CLASS_IMPL(TMenu) { P.Prop("Images", &TMenu::Images, &TMenu::SetImages); }

// The root item has no owner and is owned by the menu; its FMenu lets every descendant find the
// menu, and any change of the image list is reported as a change of the root.
TMenu::TMenu(TComponent* AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr)), FImageLink(std::make_unique<TChangeLink>()) {
  FItems->FMenu = this;
  FImageLink->OnChange = [this](TObject*) { ItemChanged(FItems.get()); };
}

TMenu::~TMenu() {
  SetImages(nullptr);
  // The items go before the menu's state does; none tells the menu any more.
  FItems->FMenu = nullptr;
  // FMenu is cleared before the root goes, so the MenuChanged calls made while the items are
  // deleted reach no menu.
  FItems.reset();
}

void TMenu::SetImages(TCustomImageList* Value) {
  // The root is rebuilt only when LinkImageList returns true and the root still exists.
  if (LinkImageList(this, FImages, Value, FImageLink.get()) && FItems) ItemChanged(FItems.get());
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) {
    FImages = nullptr;
    ItemChanged(FItems.get());
  }
}

// scNone never matches. Each item popped from the stack has its children tested from last to first
// before any of them is searched, so the root's direct children are tested before any deeper item.
TMenuItem* TMenu::FindShortCut(TShortCut Value) const {
  if (Value == scNone) return nullptr;
  std::vector<const TMenuItem*> Stack{FItems.get()};
  while (!Stack.empty()) {
    const TMenuItem* Item = Stack.back();
    Stack.pop_back();
    for (int I = Item->Count() - 1; I >= 0; --I) {
      TMenuItem* Sub = Item->Items(I);
      if (Sub->ShortCut() == Value) return Sub;
      Stack.push_back(Sub);
    }
  }
  return nullptr;
}

bool TMenu::IsShortCut(uint16_t Key, TShiftState Shift) {
  // Only Shift, Ctrl and Alt count from Shift. An item fires only when it and each of its
  // ancestors below the root are enabled and visible, and its Click runs at once, not queued.
  TMenuItem* Item = FindShortCut(ShortCut(Key, Shift * TShiftState{ssShift, ssCtrl, ssAlt}));
  if (!Item) return false;
  for (TMenuItem* P = Item; P && P != FItems.get(); P = P->Parent())
    if (!P->Enabled() || !P->Visible()) return false;
  Item->Click();
  return true;
}

void TMenu::GetChildren(const TGetChildProc& Proc, TComponent* Root) { FItems->GetChildren(Proc, Root); }

void TMenu::SetChildOrder(TComponent* Child, int Order) { FItems->SetChildOrder(Child, Order); }

namespace {

// An item's picture, and the embossed one that a disabled item shows.
QIcon ItemIcon(TCustomImageList* Images, int Index) {
  QIcon Icon(QPixmap::fromImage(Images->Picture(Index)));
  // The disabled picture starts fully transparent at the list's size, so pixels the list does not
  // draw stay clear.
  QImage Disabled(Images->Width(), Images->Height(), QImage::Format_ARGB32_Premultiplied);
  Disabled.fill(Qt::transparent);
  {
    QPainter Painter(&Disabled);
    TCanvas Canvas;
    Canvas.SetPainter(&Painter);
    Images->Draw(&Canvas, 0, 0, Index, dsTransparent, false);
    Canvas.SetPainter(nullptr);
  }
  Icon.addPixmap(QPixmap::fromImage(Disabled), QIcon::Disabled);
  return Icon;
}

}  // namespace

void TMenu::FillMenu(QMenu* Menu, TMenuItem* Item) {
  // Clearing first makes a repeated call rebuild the menu from the current items rather than add
  // to it.
  Menu->clear();
  for (int I = 0; I < Item->Count(); ++I) {
    TMenuItem* Sub = Item->Items(I);
    if (!Sub->Visible()) continue;
    if (Sub->IsLine()) {
      Menu->addSeparator();
      continue;
    }
    QAction* Action;
    if (Sub->Count() > 0) {
      QMenu* SubMenu = Menu->addMenu(ToQString(Sub->Caption()));
      // Opening a sub-menu clicks its item first, which may set the sub-items up.
      QObject::connect(SubMenu, &QMenu::aboutToShow, SubMenu, [this, SubMenu, Sub] {
        // The item is checked again after Click, because its handler may delete it.
        if (!LiveItems().count(Sub)) return;
        RunGuarded(Sub, [Sub] { Sub->Click(); });
        if (LiveItems().count(Sub)) FillMenu(SubMenu, Sub);
      });
      Action = SubMenu->menuAction();
    } else {
      Action = Menu->addAction(ActionText(Sub));
      QObject::connect(Action, &QAction::triggered, Action, [Sub] { QueueClick(Sub); });
    }
    Action->setEnabled(Sub->Enabled());
    // Only a checked item shows a mark: a check, or a bullet for a radio item.
    if (Sub->Checked()) {
      Action->setCheckable(true);
      Action->setChecked(true);
      // An action group owned by the action makes Qt draw a radio mark in place of a check mark.
      if (Sub->RadioItem()) (new QActionGroup(Action))->addAction(Action);
    }
    if (FImages && Sub->ImageIndex() >= 0 && Sub->ImageIndex() < FImages->Count())
      Action->setIcon(ItemIcon(FImages, Sub->ImageIndex()));
    // A menu has a single default action, so among sibling items marked Default the last visible
    // one wins here.
    if (Sub->Default()) Menu->setDefaultAction(Action);
    QObject::connect(Action, &QAction::hovered, Action, [Sub] {
      if (LiveItems().count(Sub)) Application()->SetHint(GetLongHint(Sub->Hint()));
    });
  }
}

// --- TMainMenu -------------------------------------------------------------------------------

struct TMainMenu::TBars {
  // A QPointer turns null when its bar is deleted elsewhere; RebuildBars drops such entries.
  std::vector<QPointer<QMenuBar>> Bars;
  QObject Context;  // queued rebuilds go with the menu
};

VX_CLASS_IMPL(TMainMenu) {}

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner), FBars(std::make_unique<TBars>()) {}

TMainMenu::~TMainMenu() = default;

QMenuBar* TMainMenu::CreateMenuBar(QWidget* Parent) {
  auto* Bar = new QMenuBar(Parent);
  // Keeps the bar inside its window rather than letting Qt move it to a platform menu bar.
  Bar->setNativeMenuBar(false);
  FBars->Bars.emplace_back(Bar);
  RebuildBars();
  return Bar;
}

void TMainMenu::ItemChanged(TMenuItem* Item) {
  // The bar shows the top-level items; the sub-menus are filled as they open.
  if (Item != Items() && Item->Parent() != Items()) return;
  // Later, from the message loop: a handler may be changing items while a
  // menu of the bar is open.
  if (FRebuildPending || FBars->Bars.empty()) return;
  // The flag folds many changes into one rebuild; with no bars there is nothing to rebuild.
  FRebuildPending = true;
  QMetaObject::invokeMethod(&FBars->Context, [this] { RebuildBars(); }, Qt::QueuedConnection);
}

void TMainMenu::RebuildBars() {
  // The flag is cleared first, so a change made while rebuilding queues another rebuild.
  FRebuildPending = false;
  std::erase_if(FBars->Bars, [](const QPointer<QMenuBar>& B) { return B.isNull(); });
  for (QMenuBar* Bar : FBars->Bars) {
    Bar->clear();
    // clear() removes the actions but not the QMenus owned by the bar; they are deleted later,
    // once control is back in the event loop.
    for (QMenu* Old : Bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) Old->deleteLater();
    for (int I = 0; I < Items()->Count(); ++I) {
      TMenuItem* Item = Items()->Items(I);
      if (!Item->Visible()) continue;
      QAction* Action;
      if (Item->Count() > 0) {
        auto* Menu = new QMenu(ToQString(Item->Caption()), Bar);
        QObject::connect(Menu, &QMenu::aboutToShow, Menu, [this, Menu, Item] {
          if (!LiveItems().count(Item)) return;
          RunGuarded(Item, [Item] { Item->Click(); });
          if (LiveItems().count(Item)) FillMenu(Menu, Item);
        });
        Action = Bar->addMenu(Menu);
      } else {
        // A top-level item with no sub-items is a plain bar action: its short-cut text, check mark
        // and picture are not shown.
        Action = Bar->addAction(ToQString(Item->Caption()));
        QObject::connect(Action, &QAction::triggered, Action, [Item] { QueueClick(Item); });
      }
      Action->setEnabled(Item->Enabled());
    }
  }
}

// --- TPopupMenu -------------------------------------------------------------------------------

VX_CLASS_IMPL(TPopupMenu) {
  P.Prop("Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment).Default(paLeft);
  P.Prop("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(true);
  P.Prop("OnPopup", &TPopupMenu::OnPopup);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::SetPopupComponent(TComponent* Value) {
  if (FPopupComponent == Value) return;
  // Free notification lets Notification clear the pointer when the component is destroyed.
  if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
  FPopupComponent = Value;
  if (Value) Value->FreeNotification(this);
}

void TPopupMenu::Popup(int X, int Y) {
  // OnPopup runs first so it can change the items; with none left visible no menu is shown.
  if (OnPopup) OnPopup(this);
  if (!HasVisibleItems(Items())) return;
  EnsureQtApplication();
  QMenu Menu;
  FillMenu(&Menu, Items());
  QPoint Pos(X, Y);
  int W = Menu.sizeHint().width();
  // The menu is shifted left by its width to align: a 120-pixel menu at X = 300 starts at 180 with
  // paRight and at 240 with paCenter.
  if (FAlignment == paRight) Pos.rx() -= W;
  else if (FAlignment == paCenter) Pos.rx() -= W / 2;
  Application()->CancelHint();
  // exec blocks until the menu closes; item clicks were queued, so they run after this local menu
  // is gone.
  Menu.exec(Pos);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

void RegisterMenuClasses() {
  // Registration lets streamed forms create these classes by name.
  RegisterClasses({TMenuItem::StaticClass(), TMainMenu::StaticClass(), TPopupMenu::StaticClass()});
}

}  // namespace vx
