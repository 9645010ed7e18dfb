/*
 * Wraps an icon in the notification area as a component with click, double-click, enter/exit,
 * popup menu, icon cycling and minimize-to-tray behaviour. All icons share one reference-counted
 * handler: the first icon creates it, each icon registers under an Id number that is never reused,
 * and freeing the last icon frees the handler. Mouse messages travel from the notify icon through
 * the handler, by Id, to Message, so a message for an icon already freed finds nothing. Three
 * simple timers hold the time-based state: one for cycling icons, one to delay a single click
 * while a double click may follow, and one to poll the cursor and detect the mouse leaving.
 */
#include "pagell/ui/VxCoolTrayIcon.h"

#include <algorithm>

#include "pagell/ui/SimpleTimer.h"
#include "rtl/ClassBuilder.h"
#include "ui/Forms.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"
#include "ui/Messages.h"
#include "ui/TrayIcon.h"

namespace vx {

namespace {

// The shared handler while any icon exists; AddRef creates it and Release frees it.
TTrayIconHandler* GTrayHandler = nullptr;
// Only ever incremented, so no two icons get the same Id.
unsigned GLastIconId = 0;
// The tooltip's room: 128 characters with the closing zero.
constexpr size_t MaxTip = 127;

}  // namespace

// --- TTrayIconHandler ---

VX_CLASS_IMPL(TTrayIconHandler) {}

TTrayIconHandler* TTrayIconHandler::Instance() { return GTrayHandler; }

TTrayIconHandler* TTrayIconHandler::AddRef(TVxCoolTrayIcon* Icon) {
  if (!GTrayHandler) GTrayHandler = new TTrayIconHandler();
  ++GTrayHandler->FRefCount;
  GTrayHandler->FIcons[Icon->FId] = Icon;
  return GTrayHandler;
}

void TTrayIconHandler::Release(TVxCoolTrayIcon* Icon) {
  if (!GTrayHandler) return;
  GTrayHandler->FIcons.erase(Icon->FId);
  // The handler survives until its count drops to zero.
  if (--GTrayHandler->FRefCount > 0) return;
  delete GTrayHandler;
  GTrayHandler = nullptr;
}

void TTrayIconHandler::IconMessage(unsigned Id, unsigned Message) {
  auto It = FIcons.find(Id);
  if (It != FIcons.end()) It->second->Message(Message);
}

void TTrayIconHandler::TaskbarCreated() {
  // Each icon still marked visible is shown again.
  for (auto& [Id, Icon] : FIcons)
    if (Icon->IconVisible()) Icon->ShowIcon();
}

// --- TVxCoolTrayIcon ---

VX_CLASS_IMPL(TVxCoolTrayIcon) {
  P.Prop("DesignPreview", &TVxCoolTrayIcon::DesignPreview, &TVxCoolTrayIcon::SetDesignPreview).Default(false);
  P.Prop("CycleIcons", &TVxCoolTrayIcon::CycleIcons, &TVxCoolTrayIcon::SetCycleIcons).Default(false);
  P.Prop("CycleInterval", &TVxCoolTrayIcon::CycleInterval, &TVxCoolTrayIcon::SetCycleInterval).Default(0u);
  P.Prop("Enabled", &TVxCoolTrayIcon::Enabled, &TVxCoolTrayIcon::SetEnabled).Default(true);
  P.Prop("Hint", &TVxCoolTrayIcon::Hint, &TVxCoolTrayIcon::SetHint);
  P.Prop("ShowHint", &TVxCoolTrayIcon::ShowHint, &TVxCoolTrayIcon::SetShowHint).Default(true);
  P.Prop("IconVisible", &TVxCoolTrayIcon::IconVisible, &TVxCoolTrayIcon::SetIconVisible).Default(false);
  P.Prop("IconIndex", &TVxCoolTrayIcon::IconIndex, &TVxCoolTrayIcon::SetIconIndex).Default(0);
  P.Prop("LeftPopup", &TVxCoolTrayIcon::LeftPopup, &TVxCoolTrayIcon::SetLeftPopup).Default(false);
  P.Prop("WantEnterExitEvents", &TVxCoolTrayIcon::WantEnterExitEvents, &TVxCoolTrayIcon::SetWantEnterExitEvents)
      .Default(false);
  P.Prop("MinimizeToTray", &TVxCoolTrayIcon::MinimizeToTray, &TVxCoolTrayIcon::SetMinimizeToTray).Default(false);
  P.Prop("OnClick", &TVxCoolTrayIcon::OnClick);
  P.Prop("OnDblClick", &TVxCoolTrayIcon::OnDblClick);
  P.Prop("OnMouseEnter", &TVxCoolTrayIcon::OnMouseEnter);
  P.Prop("OnMouseExit", &TVxCoolTrayIcon::OnMouseExit);
  P.Prop("OnMinimizeToTray", &TVxCoolTrayIcon::OnMinimizeToTray);
  P.Prop("OnMouseDown", &TVxCoolTrayIcon::OnMouseDown);
  P.Prop("OnMouseUp", &TVxCoolTrayIcon::OnMouseUp);
  P.Prop("OnMouseMove", &TVxCoolTrayIcon::OnMouseMove);
}

TVxCoolTrayIcon::TVxCoolTrayIcon(TComponent* AOwner)
    : TComponent(AOwner),
      FId(++GLastIconId),
      FHandler(TTrayIconHandler::AddRef(this)),
      FNotify(std::make_unique<TNotifyIcon>()),
      FIcon(std::make_unique<TIcon>()) {
  FIcon->OnChange = [this](TObject*) { ModifyIcon(); };
  // Captures the Id rather than this, so a message arriving after the icon is gone goes through
  // the handler's map and is dropped.
  FNotify->OnMouse = [Id = FId](unsigned Msg) {
    if (TTrayIconHandler* H = TTrayIconHandler::Instance()) H->IconMessage(Id, Msg);
  };
  // An interval of 0 keeps the timer from starting; SetCycleIcons and the button-down code set the
  // real interval later.
  FCycleTimer = std::make_unique<TSimpleTimer>(0, [this](TObject*) { CycleTimerTick(); });
  FClickTimer = std::make_unique<TSimpleTimer>(0, [this](TObject*) { ClickTimerTick(); });
  // Polls the cursor every 20 ms once SetWantEnterExitEvents enables it.
  FExitTimer = std::make_unique<TSimpleTimer>(20, [this](TObject*) { ExitTimerTick(); });
}

TVxCoolTrayIcon::~TVxCoolTrayIcon() {
  // The icon is hidden and the callbacks cleared first. The timers are freed before Release so no
  // tick can reach a half-destroyed icon.
  HideIcon();
  FNotify->OnMouse = nullptr;
  FIcon->OnChange = nullptr;
  FCycleTimer.reset();
  FClickTimer.reset();
  FExitTimer.reset();
  TTrayIconHandler::Release(this);
}

void TVxCoolTrayIcon::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Clears pointers to a freed list or menu, which FreeNotification arranged.
  if (AComponent == FIconList) FIconList = nullptr;
  if (AComponent == FPopupMenu) FPopupMenu = nullptr;
}

// --- The icon in the notification area ---

std::string TVxCoolTrayIcon::ShownTip() const {
  if (FHint.empty() || !FShowHint) return "";
  // The tooltip is empty when ShowHint is off; a hint of 200 characters is cut to its first 127.
  return FHint.substr(0, MaxTip);
}

bool TVxCoolTrayIcon::IconShown() const { return FNotify->Visible(); }

void TVxCoolTrayIcon::ShowIcon() {
  FIconVisible = true;
  FNotify->Show(FIcon.get(), ShownTip());
}

void TVxCoolTrayIcon::HideIcon() {
  FIconVisible = false;
  FNotify->Hide();
}

void TVxCoolTrayIcon::ModifyIcon() { FNotify->Modify(FIcon.get(), ShownTip()); }

void TVxCoolTrayIcon::SetIconVisible(bool Value) {
  if (Value)
    ShowIcon();
  else
    HideIcon();
}

void TVxCoolTrayIcon::SetIcon(TIcon* Value) { FIcon->Assign(Value); }

void TVxCoolTrayIcon::SetHint(const std::string& Value) {
  FHint = Value;
  ModifyIcon();
}

void TVxCoolTrayIcon::SetShowHint(bool Value) {
  FShowHint = Value;
  ModifyIcon();
}

void TVxCoolTrayIcon::SetIconIndex(int Value) {
  if (FIconList && FIconList->Count() > 0) {
    // Clamped to the list: with 3 icons, 5 gives 2 and -1 gives 0. Without a list the index is 0
    // and the icon is left unchanged.
    FIconIndex = std::clamp(Value, 0, FIconList->Count() - 1);
    FIconList->GetIcon(FIconIndex, FIcon.get());
  } else {
    FIconIndex = 0;
  }
  ModifyIcon();
}

void TVxCoolTrayIcon::SetIconList(TCustomImageList* Value) {
  // The old list stops notifying this component, and the new one will clear FIconList when it is
  // freed.
  if (FIconList) FIconList->RemoveFreeNotification(this);
  FIconList = Value;
  if (FIconList) FIconList->FreeNotification(this);
  SetIconIndex(0);
}

void TVxCoolTrayIcon::SetPopupMenu(TPopupMenu* Value) {
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = Value;
  if (FPopupMenu) FPopupMenu->FreeNotification(this);
}

void TVxCoolTrayIcon::SetCycleIcons(bool Value) {
  FCycleIcons = Value;
  if (Value) {
    SetIconIndex(0);
    // Cycling starts from the first icon. With an interval of 0, Start does nothing, so no cycling
    // happens.
    FCycleTimer->SetInterval(FCycleInterval);
    FCycleTimer->Start();
  } else {
    FCycleTimer->Stop(true);
  }
}

void TVxCoolTrayIcon::SetCycleInterval(unsigned Value) {
  FCycleInterval = Value;
  // Reapplies the cycle state, so a running cycle restarts with the new interval.
  SetCycleIcons(FCycleIcons);
}

void TVxCoolTrayIcon::SetWantEnterExitEvents(bool Value) {
  FWantEnterExitEvents = Value;
  FExitTimer->SetEnabled(Value);
}

void TVxCoolTrayIcon::Loaded() {
  inherited::Loaded();
  // The startup choice and main-window handling apply only when the owner is a windowed control.
  // OnStartup may set Show to false to start hidden in the tray.
  if (dynamic_cast<TWinControl*>(Owner())) {
    bool Show = true;
    if (OnStartup) OnStartup(this, Show);
    if (!Show) {
      Application()->SetShowMainForm(false);
      HideMainWindow();
    }
  }
  // Properties read from the stream are applied again now that loading is done.
  ModifyIcon();
  SetIconVisible(FIconVisible);
  SetCycleIcons(FCycleIcons);
  SetWantEnterExitEvents(FWantEnterExitEvents);
  FStartupPending = false;
}

// --- The main window ---

void TVxCoolTrayIcon::ShowMainWindow() {
  TCustomForm* Main = Application()->MainForm();
  if (!dynamic_cast<TWinControl*>(Owner()) || !Main) return;
  // A minimized main form is restored first, so Show and BringToFront bring it into view.
  if (Main->WindowState() == wsMinimized) Main->SetWindowState(wsNormal);
  Main->Show();
  Main->BringToFront();
}

void TVxCoolTrayIcon::HideMainWindow() {
  TCustomForm* Main = Application()->MainForm();
  if (!dynamic_cast<TWinControl*>(Owner()) || !Main) return;
  Main->Hide();
  HideTaskbarIcon();
}

void TVxCoolTrayIcon::DoMinimizeToTray() {
  HideMainWindow();
  SetIconVisible(true);
}

void TVxCoolTrayIcon::PopupAtCursor() {
  // Only a menu with AutoPopup is shown; the icon becomes its popup component.
  if (!FPopupMenu || !FPopupMenu->AutoPopup()) return;
  const TPoint P = GetCursorPos();
  FPopupMenu->SetPopupComponent(this);
  FPopupMenu->Popup(P.X, P.Y);
}

// --- Mouse messages ---

void TVxCoolTrayIcon::MouseEvent(TMouseEvent& Event, TMouseButton Button) {
  if (!Event) return;
  // Only Shift, Alt and Ctrl are kept from the keyboard, then the button is added: Ctrl with the
  // right button gives {ssCtrl, ssRight}.
  TShiftState Shift = KeyboardStateToShiftState() * TShiftState{ssShift, ssAlt, ssCtrl};
  Shift.Include(Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle);
  const TPoint P = GetCursorPos();
  Event(this, Button, Shift, P.X, P.Y);
}

void TVxCoolTrayIcon::Message(unsigned Msg) {
  if (!FEnabled) return;
  switch (Msg) {
    case WM_MOUSEMOVE: {
      // The enter event fires once per entry; the exit timer sets FMouseOutside again.
      if (FWantEnterExitEvents && FMouseOutside) {
        FMouseOutside = false;
        if (OnMouseEnter) OnMouseEnter(this);
      }
      const TPoint P = GetCursorPos();
      if (OnMouseMove) OnMouseMove(this, KeyboardStateToShiftState() * TShiftState{ssShift, ssAlt, ssCtrl}, P.X, P.Y);
      // The last cursor position seen over the icon, which ExitTimerTick compares against.
      FCursor = P;
      break;
    }
    case WM_LBUTTONDOWN:
      // With a double-click handler, the click timer runs for the system's double-click time, so
      // OnClick can wait for a possible second click.
      if (OnDblClick) {
        FClickTimer->SetInterval(GetDoubleClickTime());
        FClickTimer->Start();
      }
      MouseEvent(OnMouseDown, mbLeft);
      FLeftDown = true;
      if (FLeftPopup) PopupAtCursor();
      break;
    case WM_LBUTTONUP:
      if (FLeftDown) {
        FClickPending = true;
        // If the click timer is not enabled, OnClick fires at once. Otherwise FClickPending leaves
        // the click to ClickTimerTick.
        if (!FClickTimer->Enabled()) {
          FLeftDown = FClickPending = false;
          if (OnClick) OnClick(this);
        }
      }
      FLeftDown = false;
      MouseEvent(OnMouseUp, mbLeft);
      break;
    case WM_LBUTTONDBLCLK:
      // A double click cancels the pending single click, and FDblClicked keeps ClickTimerTick from
      // firing one.
      FClickPending = false;
      FDblClicked = true;
      if (OnDblClick) OnDblClick(this);
      // Runs the menu's first default item, unless a left click already opens the menu.
      if (FPopupMenu && FPopupMenu->AutoPopup() && !FLeftPopup) {
        TMenuItem* Items = FPopupMenu->Items();
        for (int I = 0; I < Items->Count(); ++I)
          if (Items->Items(I)->Default()) {
            Items->Items(I)->Click();
            break;
          }
      }
      break;
    case WM_RBUTTONDOWN:
      MouseEvent(OnMouseDown, mbRight);
      PopupAtCursor();
      break;
    case WM_RBUTTONUP: MouseEvent(OnMouseUp, mbRight); break;
    case WM_MBUTTONDOWN: MouseEvent(OnMouseDown, mbMiddle); break;
    case WM_MBUTTONUP: MouseEvent(OnMouseUp, mbMiddle); break;
    case NIN_BALLOONSHOW:
      if (OnBalloonHintShow) OnBalloonHintShow(this);
      break;
    case NIN_BALLOONHIDE:
      if (OnBalloonHintHide) OnBalloonHintHide(this);
      break;
    case NIN_BALLOONTIMEOUT:
      if (OnBalloonHintTimeout) OnBalloonHintTimeout(this);
      break;
    case NIN_BALLOONUSERCLICK:
      if (OnBalloonHintClick) OnBalloonHintClick(this);
      break;
    default: break;
  }
}

void TVxCoolTrayIcon::ClickTimerTick() {
  FClickTimer->Stop(true);
  // OnClick fires only if a click is still pending and no double click came during the wait.
  if (!FDblClicked && FClickPending) {
    FClickPending = false;
    if (OnClick) OnClick(this);
  }
  FDblClicked = false;
}

void TVxCoolTrayIcon::ExitTimerTick() {
  if (FMouseOutside) return;
  const TPoint P = GetCursorPos();
  // Any difference from the last position seen in WM_MOUSEMOVE counts as the mouse having left:
  // (100,200) against (101,200) fires OnMouseExit once.
  if (P.X != FCursor.X || P.Y != FCursor.Y) {
    FMouseOutside = true;
    if (OnMouseExit) OnMouseExit(this);
  }
}

void TVxCoolTrayIcon::CycleTimerTick() {
  if (!FIconList || FIconList->Count() == 0) return;
  FIconList->GetIcon(FIconIndex, FIcon.get());
  // Wraps to the first icon after the last one: with 3 icons, index 2 moves to 0. OnCycle sees the
  // next index before it is applied.
  const int Next = FIconIndex + 1 < FIconList->Count() ? FIconIndex + 1 : 0;
  if (OnCycle) OnCycle(this, Next);
  SetIconIndex(Next);
}

}  // namespace vx
