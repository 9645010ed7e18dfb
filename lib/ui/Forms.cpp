/*
 * Runs the program's Qt application, its message loop, hints, the screen object and the forms.
 * EnsureQtApplication creates the single QApplication once, and Application() and Screen() create
 * their globals lazily on first use. Forms add themselves to the screen's list when constructed
 * and remove themselves when destroyed. Focus, activation and showing pass through SetActive,
 * Screen's active form and SetFocusedControl. Calls that other threads hand over are drained from
 * the Qt event loop through a queued call. ShowModal and Run both turn HandleMessage, so events,
 * idle work and deferred Release all happen inside that loop.
 */
#include "ui/Forms.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QMenuBar>
#include <QEventLoop>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"
#include "rtl/MemoryStream.h"
#include "rtl/ObjectText.h"
#include "rtl/ProgramPath.h"
#include "rtl/Reader.h"
#include "rtl/Thread.h"
#include "ui/Buttons.h"
#include "ui/CheckLst.h"
#include "ui/ComCtrls.h"
#include "ui/ControlWidget.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/ImgList.h"
#include "ui/ListBoxes.h"
#include "ui/Mask.h"
#include "ui/Menus.h"
#include "ui/PopupWindow.h"
#include "ui/StdCtrls.h"
#include "ui/QtBridge.h"
#include "ui/Resources.h"
#include "ui/Spin.h"

namespace vx {

namespace {

// Null until Application() is first called; the destructor clears it again so that a later call
// builds a new one.
TApplication* GApplication = nullptr;
TScreen* GScreen = nullptr;
// Forms whose Release is pending (freed from the message loop).
std::set<TCustomForm*> GPendingRelease;

// Maps Qt's colour roles to the class library's system colours, so that widgets Qt draws itself
// match the controls drawn here.
QPalette ClassicPalette() {
  QPalette P;
  auto Set = [&P](QPalette::ColorRole Role, TColor C) { P.setColor(Role, ToQColor(C)); };
  Set(QPalette::Window, clBtnFace);
  Set(QPalette::WindowText, clWindowText);
  Set(QPalette::Base, clWindow);
  Set(QPalette::AlternateBase, clBtnFace);
  Set(QPalette::Text, clWindowText);
  Set(QPalette::Button, clBtnFace);
  Set(QPalette::ButtonText, clBtnText);
  Set(QPalette::BrightText, clWhite);
  Set(QPalette::Light, clBtnHighlight);
  Set(QPalette::Midlight, cl3DLight);
  Set(QPalette::Mid, clGray);
  Set(QPalette::Dark, clBtnShadow);
  Set(QPalette::Shadow, cl3DDkShadow);
  Set(QPalette::Highlight, clHighlight);
  Set(QPalette::HighlightedText, clHighlightText);
  Set(QPalette::ToolTipBase, clInfoBk);
  Set(QPalette::ToolTipText, clInfoText);
  Set(QPalette::PlaceholderText, clGrayText);
  Set(QPalette::Link, clBlue);
  // Disabled text of every kind uses the gray text colour; other disabled roles keep Qt's
  // defaults.
  P.setColor(QPalette::Disabled, QPalette::Text, ToQColor(clGrayText));
  P.setColor(QPalette::Disabled, QPalette::WindowText, ToQColor(clGrayText));
  P.setColor(QPalette::Disabled, QPalette::ButtonText, ToQColor(clGrayText));
  return P;
}

// Runs the calls other threads handed to the main thread; one that raises
// is shown and the rest still run.
void RunMainThreadQueue() {
  // CheckSynchronize throws on the first failing call, so each pass shows that error and tries
  // again to run the rest. The loop stops when a pass returns normally, or after 1000 passes at
  // most.
  for (int Guard = 0; Guard < 1000; ++Guard) {
    try {
      CheckSynchronize(0);
      return;
    } catch (...) {
      Application()->HandleException(nullptr);
    }
  }
}

// Posts the drain as a queued call, so it runs later from the event loop on the main thread.
// Before QApplication exists it does nothing.
void WakeMainThread() {
  if (QCoreApplication* App = QCoreApplication::instance())
    QMetaObject::invokeMethod(App, [] { RunMainThreadQueue(); }, Qt::QueuedConnection);
}

// The prompts of the run-time, as message boxes of the dialog factory, on
// the main thread.
class TMessageBoxPrompt : public IPromptHandler {
 public:
  // Off the main thread, Synchronize runs this same method on the main thread and waits. The inner
  // call takes the main-thread branch, and its result is copied out through the captured
  // reference.
  TModalResult Ask(const TPromptRequest& Request) override {
    if (!IsMainThread()) {
      TModalResult Result = mrNone;
      TThread::Synchronize([&] { Result = Ask(Request); });
      return Result;
    }
    return DialogFactory()->MessageBox(Request);
  }
};

TMessageBoxPrompt GMessageBoxPrompt;

}  // namespace

void EnsureQtApplication(int* argc, char** argv) {
  // Only the first call does anything, so the arguments of any later call are ignored.
  if (QCoreApplication::instance()) return;
  // QApplication keeps a reference to argc and argv for its whole life, so the defaults are static
  // and outlive this call.
  static int DefaultArgc = 1;
  static char DefaultName[] = "vornel";
  static char* DefaultArgv[] = {DefaultName, nullptr};
  // Without a display the programs draw offscreen; the screen's own scale
  // and resolution never change sizes.
  const char* Display = std::getenv("DISPLAY");
  const char* Wayland = std::getenv("WAYLAND_DISPLAY");
  // Qt reads these variables while it is constructed, so they are set first. With neither display
  // variable set, the offscreen platform is used. With both set, the next line picks xcb. With
  // only WAYLAND_DISPLAY set, neither line applies and Qt chooses.
  if (!std::getenv("QT_QPA_PLATFORM") && (!Display || !*Display) && (!Wayland || !*Wayland))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The desktop session is X11: on a Wayland desktop the programs run
  // through XWayland, where drop-downs can stand at a screen point.
  if (!std::getenv("QT_QPA_PLATFORM") && Display && *Display) ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  ::setenv("QT_SCALE_FACTOR", "1", 1);
  ::unsetenv("QT_SCREEN_SCALE_FACTORS");
  ::unsetenv("QT_FONT_DPI");
  // Never deleted; QCoreApplication::instance() finds it again, so the early return above works.
  new QApplication(argc ? *argc : DefaultArgc, argc ? argv : DefaultArgv);  // lives as long as the program
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  InstallHungarianQtTexts();
  ReleaseCaptureForPopups();
  QApplication::setPalette(ClassicPalette());
  TFont DefaultFont;
  QApplication::setFont(DefaultFont.QtFont());
  // Closing the last window must not end Qt's loop; Run ends only through Terminate.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setDoubleClickInterval(500);
  // Registers the wake hook with the thread code, then posts one drain at once so that calls
  // already waiting are run.
  SetWakeMainThread(WakeMainThread);
  WakeMainThread();
}

TApplication* Application() {
  // Created lazily with no owner. Forms and Initialize reach it only through this function.
  if (!GApplication) GApplication = new TApplication(nullptr);
  return GApplication;
}

TScreen* Screen() {
  if (!GScreen) GScreen = new TScreen(nullptr);
  return GScreen;
}

void NotifyControlDestroyed(TControl* Control) {
  // Goes through the global pointer and does not call Application(), so destroying a control never
  // creates an application.
  if (GApplication) GApplication->ControlDestroyed(Control);
}

void ApplicationMouseMessage(TControl* Control, const TMessage& Message) {
  if (GApplication) GApplication->MouseMessage(Control, Message);
}

// --- TApplication ------------------------------------------------------------------------

struct TApplication::THintTimers {
  // Single-shot timers. Pause delays a hint's appearance, and Hide takes a shown hint down after
  // its timeout.
  QTimer Pause;
  QTimer Hide;
  TPoint CursorPos;  // the last mouse position over one of our controls (screen)
};

VX_CLASS_IMPL(TApplication) {}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
  // Clears the global only if it points at this object, so a second TApplication does not reset
  // the first one's pointer.
  if (GApplication == this) GApplication = nullptr;
}

void TApplication::Initialize(int& argc, char** argv) {
  EnsureQtApplication(&argc, argv);
  // From now on, run-time prompts become message boxes, shown on the main thread.
  SetPromptHandler(&GMessageBoxPrompt);
}

std::string TApplication::ExeName() const { return ProgramFileName(); }

void TApplication::Run() {
  EnsureQtApplication();
  // Shows the main form, then turns the loop. Close on the main form calls Terminate, which ends
  // the loop.
  if (FMainForm && FShowMainForm) FMainForm->Show();
  while (!FTerminated) HandleMessage();
}

// Handles what is pending without waiting, then frees widgets of destroyed controls. It is safe to
// call from inside a long handler.
void TApplication::ProcessMessages() {
  EnsureQtApplication();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  DeleteDoomedWidgets();
}

void TApplication::HandleMessage() {
  EnsureQtApplication();
  // Runs what is pending; only when nothing was, the program is idle and
  // waits (a caller's loop tests its condition after each call).
  QAbstractEventDispatcher* Dispatcher = QAbstractEventDispatcher::instance();
  // processEvents returns true when it handled something. In that case, or after Terminate, the
  // caller's loop gets control back at once without idling.
  if (Dispatcher->processEvents(QEventLoop::AllEvents) || FTerminated) return;
  // OnIdle may clear Done to be called again without waiting, for example for background work done
  // in slices.
  bool Done = true;
  Idle();
  if (OnIdle) {
    try {
      OnIdle(this, Done);
    } catch (...) {
      HandleException(this);
    }
  }
  // Blocks until the next event. Terminate posts an empty call so that this wait ends.
  if (Done && !FTerminated) Dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
}

void TApplication::Idle() {
  // Widgets of controls that went away are freed here, outside their events.
  DeleteDoomedWidgets();
}

void TApplication::Terminate() {
  FTerminated = true;
  if (QCoreApplication* App = QCoreApplication::instance())
    QMetaObject::invokeMethod(App, [] {}, Qt::QueuedConnection);  // wakes a waiting loop
}

void TApplication::HandleException(TObject* Sender) {
  // An OnException handler replaces the message box. An EAbort from the handler is silent, and any
  // other error it raises is shown in place of the first one.
  auto Report = [&](const Exception& E) {
    if (OnException) {
      try {
        OnException(Sender, E);
        return;
      } catch (const EAbort&) {
        return;
      } catch (const Exception& Inner) {
        ShowException(Inner);
        return;
      } catch (...) {
        ShowException(Exception("Unknown exception"));
        return;
      }
    }
    ShowException(E);
  };
  // Rethrows the exception being handled, so this may only be called inside a catch block. EAbort
  // is silent, and other kinds are wrapped as Exception before being reported.
  try {
    throw;
  } catch (const EAbort&) {
  } catch (const Exception& E) {
    Report(E);
  } catch (const std::exception& E) {
    Report(Exception(E.what()));
  } catch (...) {
    Report(Exception("Unknown exception"));
  }
}

void TApplication::ShowException(const Exception& E) {
  std::string Msg = E.Message();
  // A period is added when the last byte is above '.' in byte order. "Bad value" becomes "Bad
  // value.", while "Done." and "Failed!" stay as they are.
  if (!Msg.empty() && static_cast<unsigned char>(Msg.back()) > '.') Msg += '.';
  TPromptRequest R;
  R.Text = Msg;
  R.Caption = FTitle;
  R.DlgType = mtError;
  R.Buttons = {mbOK};
  PromptUser(R);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  TPromptRequest R;
  R.Text = Text;
  R.Caption = Caption;
  // The low four bits choose the buttons, the next four the icon, and bits 8 to 11 the default
  // button by its place.
  switch (Flags & 0xF) {
    case MB_OKCANCEL: R.Buttons = {mbOK, mbCancel}; break;
    case MB_ABORTRETRYIGNORE: R.Buttons = {mbAbort, mbRetry, mbIgnore}; break;
    case MB_YESNOCANCEL: R.Buttons = {mbYes, mbNo, mbCancel}; break;
    case MB_YESNO: R.Buttons = {mbYes, mbNo}; break;
    case MB_RETRYCANCEL: R.Buttons = {mbRetry, mbCancel}; break;
    default: R.Buttons = {mbOK}; break;
  }
  switch (Flags & 0xF0) {
    case MB_ICONERROR: R.DlgType = mtError; break;
    case MB_ICONQUESTION: R.DlgType = mtConfirmation; break;
    case MB_ICONWARNING: R.DlgType = mtWarning; break;
    case MB_ICONINFORMATION: R.DlgType = mtInformation; break;
    default: R.DlgType = mtCustom; break;
  }
  // The default button by its place among the box's buttons.
  static const TMsgDlgBtn Order[] = {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore};
  // Order lists Cancel before Retry and Abort, so the two cases below rebuild Present in the box's
  // own order. For a retry/cancel box, index 0 is then Retry.
  std::vector<TMsgDlgBtn> Present;
  for (TMsgDlgBtn B : Order)
    if (R.Buttons.Contains(B)) Present.push_back(B);
  if ((Flags & MB_OKCANCEL) == MB_OKCANCEL && Present.size() == 2) Present = {mbOK, mbCancel};
  if ((Flags & 0xF) == MB_ABORTRETRYIGNORE) Present = {mbAbort, mbRetry, mbIgnore};
  if ((Flags & 0xF) == MB_RETRYCANCEL) Present = {mbRetry, mbCancel};
  // For example, a yes/no/cancel box with 1 in bits 8 to 11 gets Present {Yes, No, Cancel}, so No
  // is the default. An index past the end leaves no default set.
  size_t Def = (Flags >> 8) & 0xF;
  if (Def < Present.size()) {
    R.HasDefault = true;
    R.DefaultButton = Present[Def];
  }
  return PromptUser(R);
}

void TApplication::SetHint(const std::string& Value) {
  // OnHint fires only on a real change, and an empty string counts as a value.
  if (FHint == Value) return;
  FHint = Value;
  if (OnHint) OnHint(this);
}

void TApplication::CancelHint() {
  // The timers exist only after the first mouse message, so they may be absent here.
  if (FTimers) {
    FTimers->Pause.stop();
    FTimers->Hide.stop();
  }
  if (FHintWindow) FHintWindow->ReleaseHandle();
}

void TApplication::MouseMessage(TControl* Control, const TMessage& Message) {
  // Both timers are created on the first mouse message. Their handlers capture this, so they live
  // in this object and die with it.
  if (!FTimers) {
    FTimers = std::make_unique<THintTimers>();
    FTimers->Pause.setSingleShot(true);
    FTimers->Hide.setSingleShot(true);
    // ShowHintNow runs guarded, so an error in a CM_HINTSHOW or OnShowHint handler is reported and
    // does not escape the timer.
    QObject::connect(&FTimers->Pause, &QTimer::timeout, [this] { RunGuarded(this, [this] { ShowHintNow(); }); });
    QObject::connect(&FTimers->Hide, &QTimer::timeout, [this] { CancelHint(); });
  }
  switch (Message.Msg) {
    case WM_MOUSEMOVE: {
      // The position is stored on every move, including moves inside the same control. The hint
      // then opens where the cursor rests when Pause fires.
      FTimers->CursorPos = Control->ClientToScreen({LoWord(Message.LParam), HiWord(Message.LParam)});
      // Moving within the current hint control neither restarts the pause nor hides a shown hint.
      if (Control == FHintControl) return;
      CancelHint();
      FHintControl = Control;
      SetHint(GetLongHint(Control->Hint()));
      // A hint needs the application's ShowHint, the control's ShowHint and a non-empty Hint.
      // Otherwise only Application's Hint string is updated.
      if (FShowHint && Control->ShowHint() && !Control->Hint().empty()) FTimers->Pause.start(FHintPause);
      break;
    }
    case CM_MOUSELEAVE:
      if (Control == FHintControl) {
        FHintControl = nullptr;
        CancelHint();
        SetHint("");
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    // Any press or double-click takes the hint down. The control stays FHintControl, so further
    // moves over it do not bring the hint back.
    case WM_MBUTTONDBLCLK: CancelHint(); break;
    default: break;
  }
}

void TApplication::ShowHintNow() {
  TControl* C = FHintControl;
  // The control may have lost its hint text between the pause starting and firing.
  if (!C || C->Hint().empty()) return;
  THintInfo Info;
  Info.HintControl = C;
  Info.CursorPos = C->ScreenToClient(FTimers->CursorPos);
  Info.CursorRect = C->ClientRect();
  // The hint opens 20 pixels below the cursor, at most as wide as the screen. Both values can be
  // changed by CM_HINTSHOW or OnShowHint through Info.
  Info.HintPos = {FTimers->CursorPos.X, FTimers->CursorPos.Y + 20};
  Info.HintMaxWidth = Screen()->Width();
  Info.HintColor = clInfoBk;
  Info.HintStr = GetShortHint(C->Hint());
  Info.HideTimeout = FHintHidePause;
  // A control refuses the hint by returning nonzero from CM_HINTSHOW. OnShowHint still sees the
  // request and may allow it again.
  bool CanShow = C->Perform(CM_HINTSHOW, 0, reinterpret_cast<intptr_t>(&Info)) == 0;
  if (OnShowHint) OnShowHint(Info.HintStr, CanShow, Info);
  if (!CanShow || Info.HintStr.empty()) return;
  // One hint window is kept and reused. ControlDestroyed clears the pointer if it goes away.
  if (!FHintWindow) FHintWindow = new THintWindow(this);
  FHintWindow->SetColor(Info.HintColor);
  TRect R = FHintWindow->CalcHintRect(Info.HintMaxWidth, Info.HintStr);
  OffsetRect(R, Info.HintPos.X, Info.HintPos.Y);
  FHintWindow->ActivateHint(R, Info.HintStr);
  // A timeout of 0 or less keeps the hint until the next move, click or leave.
  if (Info.HideTimeout > 0) FTimers->Hide.start(Info.HideTimeout);
}

// Clears every pointer that would dangle once the control is gone. The main form pointer is
// cleared too, so Close no longer terminates for it.
void TApplication::ControlDestroyed(TControl* Control) {
  if (FHintControl == Control) {
    FHintControl = nullptr;
    CancelHint();
  }
  if (FHintWindow == Control) FHintWindow = nullptr;
  if (FMainForm == Control) FMainForm = nullptr;
}

// --- TTaskWindowsDisabled ------------------------------------------------------------------------

class TTaskWindowsDisabled::TInputDrop : public QObject {
 public:
  TInputDrop() {
    // Records only the windows visible now. A window shown later, such as the modal dialog itself,
    // is not in the list and keeps its input.
    for (QWidget* Window : QApplication::topLevelWidgets())
      if (Window->isVisible()) FWindows.emplace_back(Window);
    qApp->installEventFilter(this);
  }

 protected:
  // Swallows user input aimed at any recorded window, and lets everything else through. Paint,
  // timer and resize events still reach the held windows.
  bool eventFilter(QObject* Object, QEvent* E) override {
    switch (E->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      // The text an input method commits (a composed letter).
      case QEvent::InputMethod:
      case QEvent::ShortcutOverride:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::TabletPress:
      case QEvent::TouchBegin:
      // A menu bar's Alt letter, and a key that Qt's shortcut map gives to
      // a widget, come this way.
      case QEvent::Shortcut:
        // Judged by the widget's top-level window, so the children of a held window are blocked as
        // well.
        return Object->isWidgetType() && Holds(static_cast<QWidget*>(Object)->window());
      case QEvent::Close:
        // The window manager's close reaches the window's QWindow first.
        if (Object->isWindowType())
          return std::any_of(FWindows.begin(), FWindows.end(),
                             [&](const QPointer<QWidget>& W) { return W && W->windowHandle() == Object; });
        return false;
      default:
        return false;
    }
  }

 private:
  bool Holds(const QWidget* Window) const {
    return std::any_of(FWindows.begin(), FWindows.end(), [&](const QPointer<QWidget>& W) { return W == Window; });
  }

  // QPointer turns null when a window is deleted, so a held window that goes away is simply
  // skipped.
  std::vector<QPointer<QWidget>> FWindows;
};

TTaskWindowsDisabled::TTaskWindowsDisabled() {
  EnsureQtApplication();
  // Input stays blocked while this object lives. Deleting FDrop removes the filter.
  FDrop = std::make_unique<TInputDrop>();
}

TTaskWindowsDisabled::~TTaskWindowsDisabled() = default;

// --- THintWindow ----------------------------------------------------------------------------

VX_CLASS_IMPL(THintWindow) {}

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clInfoBk);
  Canvas()->SetFont(Screen()->HintFont());
  Font()->Assign(Screen()->HintFont());
  SetVisible(false);
}

void THintWindow::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // A plain bordered popup that never appears in the task list and stays above other windows.
  Params.Style = WS_POPUP | WS_BORDER;
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
}

TRect THintWindow::CalcHintRect(int MaxWidth, const std::string& Hint) {
  // DT_CALCRECT only measures. The text wraps within MaxWidth, and the rectangle comes back sized
  // to it at the origin.
  TRect R = Rect(0, 0, MaxWidth, 0);
  Canvas()->SetFont(Font());
  DrawText(Canvas(), Hint, R, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  // Room for the frame and the insets that Paint uses.
  R.Right += 6;
  R.Bottom += 2;
  return R;
}

void THintWindow::ActivateHint(const TRect& R, const std::string& Hint) {
  SetText(Hint);
  SetBoundsRect(R);
  HandleNeeded();
  // The hint must not take activation or focus away from the form under the cursor.
  Widget()->setAttribute(Qt::WA_ShowWithoutActivating);
  Widget()->show();
  Invalidate();
}

// Destroying the handle hides the hint. The next ActivateHint makes it again through HandleNeeded.
void THintWindow::ReleaseHandle() { DestroyHandle(); }

void THintWindow::Paint() {
  TRect R = ClientRect();
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(R);
  Canvas()->Brush()->SetColor(clBlack);
  Canvas()->FrameRect(R);
  Canvas()->SetFont(Font());
  Canvas()->Brush()->SetStyle(bsClear);
  // The text sits 3 pixels in from the left, 2 from the right, and 1 from the top and bottom.
  InflateRect(R, -2, -1);
  R.Left += 1;
  DrawText(Canvas(), GetText(), R, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

// --- TScreen -------------------------------------------------------------------------------------

struct TScreen::TCursorImages {
  std::map<int, QCursor> Cursors;
};

VX_CLASS_IMPL(TScreen) {}

TScreen::TScreen(TComponent* AOwner)
    : TComponent(AOwner), FHintFont(std::make_unique<TFont>()), FCursorImages(std::make_unique<TCursorImages>()) {
  FHintFont->SetColor(clInfoText);
}

TScreen::~TScreen() {
  if (GScreen == this) GScreen = nullptr;
}

int TScreen::Width() const {
  EnsureQtApplication();
  QScreen* S = QGuiApplication::primaryScreen();
  return S ? S->geometry().width() : 0;
}

int TScreen::Height() const {
  EnsureQtApplication();
  QScreen* S = QGuiApplication::primaryScreen();
  return S ? S->geometry().height() : 0;
}

TRect TScreen::WorkAreaRect() const {
  EnsureQtApplication();
  QScreen* S = QGuiApplication::primaryScreen();
  return S ? FromQRect(S->availableGeometry()) : TRect{};
}

void TScreen::SetCursor(TCursor Value) {
  // Overrides are a stack in Qt. This code keeps at most one pushed: crDefault pops them all,
  // leaving default pushes one, and any other change replaces the top.
  EnsureQtApplication();
  if (FCursor == Value) return;
  TCursor Old = FCursor;
  FCursor = Value;
  if (Value == crDefault) {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  } else if (Old == crDefault) {
    QGuiApplication::setOverrideCursor(CursorOf(Value));
  } else {
    QGuiApplication::changeOverrideCursor(CursorOf(Value));
  }
}

namespace {

// A cursor of a picture: its transparent colour lets the screen show through.
QCursor CursorOfBitmap(TBitmap* Image, int HotX, int HotY) {
  // Converted to ARGB so that a transparent pixel can be written as 0 in place.
  QImage Img = Image->Image().convertToFormat(QImage::Format_ARGB32);
  // Alpha is forced opaque on both sides, so only the RGB is compared. Each pixel of the
  // transparent colour turns fully transparent.
  QRgb Key = ToQRgb(Image->TransparentColor()) | 0xFF000000u;
  for (int Y = 0; Y < Img.height(); ++Y) {
    auto* Line = reinterpret_cast<QRgb*>(Img.scanLine(Y));
    for (int X = 0; X < Img.width(); ++X)
      if ((Line[X] | 0xFF000000u) == Key) Line[X] = 0;
  }
  return QCursor(QPixmap::fromImage(Img), HotX, HotY);
}

// The split cursors are ours, drawn once (ui/Resources.h), not the desktop's.
QCursor DrawnCursor(const char* ResName) {
  // Each built-in cursor is drawn once and then served from this cache for the rest of the
  // program.
  static std::map<std::string, QCursor> Drawn;
  auto It = Drawn.find(ResName);
  if (It != Drawn.end()) return It->second;
  TBitmap Image;
  TPoint HotSpot;
  DrawBuiltInCursor(ResName, &Image, HotSpot);
  return Drawn[ResName] = CursorOfBitmap(&Image, HotSpot.X, HotSpot.Y);
}

}  // namespace

void TScreen::SetCursorImage(TCursor Index, TBitmap* Image, int HotX, int HotY) {
  EnsureQtApplication();
  // A null or empty picture removes the entry, so that the cursor falls back to its standard
  // shape.
  if (!Image || Image->Empty()) {
    FCursorImages->Cursors.erase(Index);
    return;
  }
  FCursorImages->Cursors[Index] = CursorOfBitmap(Image, HotX, HotY);
}

bool TScreen::HasCursor(TCursor Index) const {
  // Built-in cursors are the values from crSizeAll up to 0. A positive index counts only when a
  // picture was registered for it.
  return Index <= 0 ? Index >= crSizeAll : FCursorImages->Cursors.count(Index) != 0;
}

bool TScreen::FindCursorImage(TCursor Index, QCursor& Cursor) const {
  auto It = FCursorImages->Cursors.find(Index);
  if (It == FCursorImages->Cursors.end()) return false;
  Cursor = It->second;
  return true;
}

QCursor CursorOf(TCursor Cursor) {
  // A picture put into the screen's table wins, for the standard cursors too.
  QCursor Custom;
  // Before TScreen exists there is no table, and only the standard shapes apply.
  if (GScreen && GScreen->FindCursorImage(Cursor, Custom)) return Custom;
  switch (Cursor) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
    case crSQLWait: return QCursor(Qt::WaitCursor);
    case crDrag: return QCursor(Qt::DragMoveCursor);
    case crNoDrop:
    case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return DrawnCursor("HSPLIT");
    case crVSplit: return DrawnCursor("VSPLIT");
    case crMultiDrag: return QCursor(Qt::DragCopyCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    default: break;
  }
  // crDefault, crArrow and any unknown value all give the arrow.
  return QCursor(Qt::ArrowCursor);
}

TStrings* TScreen::Fonts() {
  // A fixed list built on first use. It does not depend on which fonts are installed.
  if (!FFonts) {
    FFonts = std::make_unique<TStringList>();
    for (const char* Name : {"Arial", "Courier New", "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif",
                             "Liberation Mono", "Liberation Sans", "Liberation Serif", "MS Sans Serif",
                             "MS Serif", "Marlett", "Symbol", "Tahoma", "Times New Roman", "Verdana", "Wingdings"})
      FFonts->Add(Name);
  }
  return FFonts.get();
}

TWinControl* TScreen::ActiveControl() const { return FActiveForm ? FActiveForm->ActiveControl() : nullptr; }

TCustomForm* TScreen::Forms(int Index) const {
  // The index must be in 0..FormCount()-1; otherwise EListError names it.
  if (Index < 0 || Index >= FormCount()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FForms[Index];
}

void TScreen::AddForm(TCustomForm* Form) { FForms.push_back(Form); }

void TScreen::RemoveForm(TCustomForm* Form) {
  // Removing the active form also clears it and fires OnActiveFormChange, so listeners never see a
  // freed form.
  std::erase(FForms, Form);
  if (FActiveForm == Form) {
    FActiveForm = nullptr;
    if (OnActiveFormChange) OnActiveFormChange(this);
  }
}

bool TScreen::HasForm(const TCustomForm* Form) const {
  return std::find(FForms.begin(), FForms.end(), Form) != FForms.end();
}

void TScreen::SetActiveForm(TCustomForm* Form) {
  if (FActiveForm == Form) return;
  TCustomForm* Old = FActiveForm;
  FActiveForm = Form;
  // The old form is marked inactive before the list changes, so its OnDeactivate runs with the old
  // order still in place.
  if (Old && Old != Form) Old->SetActive(false);
  // The active form comes first in the list, as the class library keeps it.
  if (Form) {
    std::erase(FForms, Form);
    // Removed first and then inserted, so a form never appears twice in the list.
    FForms.insert(FForms.begin(), Form);
  }
  if (OnActiveFormChange) OnActiveFormChange(this);
}

void TScreen::ActiveControlChanged() {
  if (OnActiveControlChange) OnActiveControlChange(this);
}

// --- TCustomForm --------------------------------------------------------------------------------

VX_CLASS_IMPL(TCustomForm) {
  // Outer Width and Height are not written to form files; ClientWidth and ClientHeight carry the
  // size, so a file gives the same client area under any frame.
  P.Prop("Width", &TCustomForm::Width, &TCustomForm::SetWidth).Stored(false);
  P.Prop("Height", &TCustomForm::Height, &TCustomForm::SetHeight).Stored(false);
  P.Prop("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
  P.Prop("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
      .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
  P.Prop("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle).Default(bsSizeable);
  P.Prop("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption);
  P.Prop("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight);
  P.Prop("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth);
  P.Prop("Color", &TCustomForm::Color, &TCustomForm::SetColor).Default(clBtnFace);
  P.Prop("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).Default(fsNormal);
  P.Prop("Icon", &TCustomForm::Icon, &TCustomForm::SetIcon).Stored(false);
  P.Prop("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview).Default(false);
  P.Prop("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu);
  P.Prop("ParentColor", &TCustomForm::ParentColor, &TCustomForm::SetParentColor).Default(false);
  P.Prop("ParentFont", &TCustomForm::ParentFont, &TCustomForm::SetParentFont).Default(false);
  P.Prop("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch);
  P.Prop("Position", &TCustomForm::Position, &TCustomForm::SetPosition).Default(poDesigned);
  P.Prop("TextHeight", &TCustomForm::DesignTextHeight, &TCustomForm::SetDesignTextHeight);
  P.Prop("Visible", &TCustomForm::Visible, &TCustomForm::SetVisible).Default(false);
  P.Prop("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState).Default(wsNormal);
  // Kept by form files of the class library; they change nothing here.
  P.Prop("OldCreateOrder", [](const TCustomForm&) { return false; }, [](TCustomForm&, bool) {}).Stored(false);
  P.Prop("Scaled", [](const TCustomForm&) { return true; }, [](TCustomForm&, bool) {}).Stored(false);
  P.Prop("AutoScroll", [](const TCustomForm&) { return false; }, [](TCustomForm&, bool) {}).Stored(false);
  P.Prop("OnActivate", &TCustomForm::OnActivate);
  P.Prop("OnClose", &TCustomForm::OnClose);
  P.Prop("OnCloseQuery", &TCustomForm::OnCloseQuery);
  P.Prop("OnCreate", &TCustomForm::OnCreate);
  P.Prop("OnDeactivate", &TCustomForm::OnDeactivate);
  P.Prop("OnDestroy", &TCustomForm::OnDestroy);
  P.Prop("OnHide", &TCustomForm::OnHide);
  P.Prop("OnPaint", &TCustomForm::OnPaint);
  P.Prop("OnShow", &TCustomForm::OnShow);
}

TCustomForm::TCustomForm(TComponent* AOwner)
    : TWinControl(AOwner), FIcon(std::make_unique<TIcon>()), FCanvas(std::make_unique<TControlCanvas>()) {
  FCanvas->SetControl(this);
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  SetVisible(false);
  SetColor(clBtnFace);
  SetParentFont(false);
  SetBounds(0, 0, 320, 240);
  // Every form joins the screen's list when built; the destructor removes it.
  Screen()->AddForm(this);
}

TCustomForm::~TCustomForm() {
  // When a form is deleted directly, without BeforeDestruction, OnDestroy still runs here, at most
  // once because of the flag.
  if (!FDestroyFired) {
    try {
      BeforeDestruction();
    } catch (...) {
      // A destructor cannot raise; the handler's error is shown instead.
      Application()->HandleException(this);
    }
  }
  // A Release still queued then finds nothing in the set and does not delete this form a second
  // time.
  GPendingRelease.erase(this);
  FActiveControl = nullptr;
  FFocusedControl = nullptr;
  if (GScreen) GScreen->RemoveForm(this);
  // An ApplicationModal window that is being destroyed must not keep the rest of the program
  // blocked.
  if (FFormState.Contains(fsModal) && Widget()) Widget()->setWindowModality(Qt::NonModal);
}

namespace {
// An error of a form's OnCreate or OnShow reaches the application's handler
// (a message box), and the form is still made and shown: a program never
// ends on an error raised while its main window is made or shown, and the
// user has a window to work in or close.
template <class F>
void ReportErrors(TCustomForm* Form, F&& Call) {
  try {
    Call();
  } catch (...) {
    Application()->HandleException(Form);
  }
}
}  // namespace

void TCustomForm::AfterConstruction() {
  // OnCreate fires once, however many times this is called.
  if (FCreated) return;
  FCreated = true;
  ReportErrors(this, [this] { DoCreate(); });
}

void TCustomForm::BeforeDestruction() {
  if (FDestroyFired) return;
  FDestroyFired = true;
  // Destroying marks the state first, so calls made by OnDestroy see a form that is going away.
  Destroying();
  DoDestroy();
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}
void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}
void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}
void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}
void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::LoadFromStream(TStream* Stream, const TUnknownPropertyProc& OnUnknown) {
  TReader Reader(Stream);
  // Adapts the caller's callback to the reader's signature. The reader is passed on for each
  // unknown property name found in the stream.
  if (OnUnknown)
    Reader.OnUnknownProperty = [&OnUnknown](TReader*, TPersistent* Instance, const std::string& Name) {
      OnUnknown(Instance, Name);
    };
  Reader.ReadRootComponent(this);
}

void TCustomForm::LoadFromText(const std::string& Text, const TUnknownPropertyProc& OnUnknown) {
  // Text form files are converted to the binary stream format first and then read the same way as
  // a binary file.
  std::string Binary = ObjectTextToBinary(Text);
  TMemoryStream M;
  M.WriteBuffer(Binary.data(), static_cast<int64_t>(Binary.size()));
  M.SetPosition(0);
  LoadFromStream(&M, OnUnknown);
}

void TCustomForm::Loaded() {
  inherited::Loaded();
  // While loading, SetActiveControl skips the focus check. Here a control that still cannot take
  // focus is dropped.
  if (FActiveControl && !FActiveControl->CanFocus()) FActiveControl = nullptr;
}

// --- Frame -----------------------------------------------------------------------------------------

int TCustomForm::FrameWidth() const {
  // Frame thickness on each side: 0 for no border, 4 for a sizeable frame, and 3 for every other
  // style.
  switch (FBorderStyle) {
    case bsNone: return 0;
    case bsSizeable:
    case bsSizeToolWin: return 4;
    default: return 3;
  }
}

int TCustomForm::CaptionHeight() const {
  switch (FBorderStyle) {
    case bsNone: return 0;
    case bsToolWindow:
    case bsSizeToolWin: return 16;
    default: return 19;
  }
}

TRect TCustomForm::GetClientRect() const {
  // For a sizeable 320x240 form with no menu, F is 4 and C is 19, so the client area is 312x213. A
  // menu takes 19 more, giving 312x194.
  int F = FrameWidth(), C = CaptionHeight() + MenuHeight();
  // Clamped to 0, so a form smaller than its frame gives an empty client area rather than a
  // negative one.
  return Rect(0, 0, std::max(0, Width() - 2 * F), std::max(0, Height() - 2 * F - C));
}

TPoint TCustomForm::ClientOrigin() const {
  // The client area starts below the frame, the caption and any menu bar. A form inside a control
  // adds its parent's origin as well.
  TPoint P{Left() + FrameWidth(), Top() + FrameWidth() + CaptionHeight() + MenuHeight()};
  if (Parent()) {
    TPoint O = Parent()->ClientOrigin();
    P.X += O.X;
    P.Y += O.Y;
  }
  return P;
}

void TCustomForm::SetClientSize(int AWidth, int AHeight) {
  int F = FrameWidth(), C = CaptionHeight() + MenuHeight();
  // The reverse of GetClientRect: a 312x213 client area on a sizeable form gives 320x240.
  SetBounds(Left(), Top(), AWidth + 2 * F, AHeight + 2 * F + C);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (FBorderStyle == Value) return;
  // The client area keeps its size; the frame changes around it.
  TRect C = GetClientRect();
  FBorderStyle = Value;
  SetClientSize(C.Width(), C.Height());
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
  if (FBorderIcons == Value) return;
  FBorderIcons = Value;
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
  if (FFormStyle == Value) return;
  FFormStyle = Value;
  RecreateWnd();
}

void TCustomForm::SetWindowState(TWindowState Value) {
  if (FWindowState == Value) return;
  FWindowState = Value;
  // On a window that is not shown, the state is only stored. CMVisibleChanged applies it when the
  // form is shown.
  if (QWidget* W = Widget(); W && W->isVisible() && W->isWindow()) {
    switch (Value) {
      case wsMinimized: W->showMinimized(); break;
      case wsMaximized: W->showMaximized(); break;
      default: W->showNormal(); break;
    }
  }
}

void TCustomForm::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // A form placed inside a control keeps the child window parameters it inherited.
  if (Parent()) return;
  Params.Style = WS_CLIPCHILDREN;
  Params.ExStyle = 0;
  switch (FBorderStyle) {
    case bsNone: Params.Style |= WS_POPUP; break;
    case bsSingle:
    case bsToolWindow: Params.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable:
    case bsSizeToolWin: Params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      Params.Style |= WS_POPUP | WS_CAPTION | WS_DLGFRAME;
      Params.ExStyle |= WS_EX_DLGMODALFRAME;
      break;
  }
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) Params.ExStyle |= WS_EX_TOOLWINDOW;
  if (FBorderStyle != bsNone) {
    if (FBorderIcons.Contains(biSystemMenu)) Params.Style |= WS_SYSMENU;
    // Dialogs and tool windows get no minimise or maximise box, whatever BorderIcons holds.
    bool Boxes = FBorderStyle != bsDialog && FBorderStyle != bsToolWindow && FBorderStyle != bsSizeToolWin;
    if (Boxes && FBorderIcons.Contains(biMinimize)) Params.Style |= WS_MINIMIZEBOX;
    if (Boxes && FBorderIcons.Contains(biMaximize)) Params.Style |= WS_MAXIMIZEBOX;
  }
  if (FFormStyle == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
  Params.WndParent = nullptr;
}

void TCustomForm::UpdateWidgetState() {
  QWidget* W = Widget();
  if (!W) return;
  if (!W->isWindow()) {
    inherited::UpdateWidgetState();
    return;
  }
  // The window manager draws the frame and caption. The widget covers the menu bar and client area
  // only, so it starts at the client origin minus the menu height.
  TPoint O = ClientOrigin();
  TRect C = GetClientRect();
  int M = MenuHeight();
  if (FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin) {
    W->setMinimumSize(0, 0);
    W->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    // A fixed size stops the user from resizing any style that is not sizeable.
    W->setFixedSize(C.Width(), C.Height() + M);
  }
  W->setGeometry(O.X, O.Y - M, C.Width(), C.Height() + M);
  if (FMenuBar) FMenuBar->setGeometry(0, 0, C.Width(), M);
  // With a menu there is a separate client widget below the bar. Without one, the window itself is
  // the client.
  if (ClientWidget() != W) ClientWidget()->setGeometry(0, M, C.Width(), C.Height());
  W->setEnabled(Enabled());
  W->setFont(Font()->QtFont());
  W->setWindowTitle(ToQString(GetText()));
  if (Cursor() == crDefault) W->unsetCursor();
  else W->setCursor(CursorOf(Cursor()));
  if (!Visible()) W->hide();
}

void TCustomForm::CreateWnd() {
  inherited::CreateWnd();
  // Only top-level forms with a menu get a menu bar. MenuHeight reports 0 in every other case.
  if (!FMenu || Parent()) return;
  QWidget* W = Widget();
  FMenuBar = FMenu->CreateMenuBar(W);
  auto* Client = new TControlWidget(this, W);
  Client->setAutoFillBackground(false);
  SetClientWidget(Client);
  // Lays out the bar and client widget before they are shown, so neither appears at a wrong place.
  UpdateWidgetState();
  FMenuBar->show();
  Client->show();
}

void TCustomForm::DestroyWnd() {
  // The bar is a child of the window widget and is deleted with it, so only the pointer is cleared
  // here.
  FMenuBar = nullptr;  // goes with the window
  inherited::DestroyWnd();
}

int TCustomForm::MenuHeight() const { return FMenu && !Parent() ? 19 : 0; }

void TCustomForm::SetMenu(TMainMenu* Value) {
  if (FMenu == Value) return;
  // The client area keeps its size, so adding or removing a menu changes the outer height by 19.
  TRect C = GetClientRect();
  if (FMenu) FMenu->RemoveFreeNotification(this);
  FMenu = Value;
  // Free notification calls Notification when the menu is destroyed, and that call clears FMenu.
  if (FMenu) FMenu->FreeNotification(this);
  SetClientSize(C.Width(), C.Height());
  // No window is rebuilt while the form itself is being destroyed.
  if (!ComponentState().Contains(csDestroying)) RecreateWnd();
}

bool TCustomForm::IsShortCut(uint16_t Key, TShiftState Shift) { return FMenu && FMenu->IsShortCut(Key, Shift); }

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMenu) SetMenu(nullptr);
}

void TCustomForm::WindowBoundsChanged(int X, int Y, int W, int H) {
  if (Parent()) {
    inherited::WindowBoundsChanged(X, Y, W, H);
    return;
  }
  int F = FrameWidth(), C = CaptionHeight();
  // Qt reports the widget's geometry, which begins at Top+F+C. Subtracting the frame and caption
  // gives back the outer bounds. For example, a widget at (104,123) on a sizeable form means the
  // form's Left and Top are (100,100).
  SetBounds(X - F, Y - F - C, W + 2 * F, H + 2 * F + C);
}

void TCustomForm::CMTextChanged(TMessage& Message) {
  if (QWidget* W = Widget(); W && W->isWindow()) W->setWindowTitle(ToQString(GetText()));
  inherited::CMTextChanged(Message);
}

void TCustomForm::PlaceOnFirstShow() {
  // Placement happens once. Later shows keep wherever the form was moved to.
  FPlaced = true;
  if (Parent()) return;
  TCustomForm* Center = nullptr;
  switch (FPosition) {
    case poMainFormCenter: Center = Application()->MainForm(); break;
    case poOwnerFormCenter: Center = dynamic_cast<TCustomForm*>(Owner()); break;
    case poScreenCenter:
    case poDesktopCenter: break;
    // Any other Position keeps the designed bounds.
    default: return;
  }
  // A form is never centred on itself; it falls back to the screen.
  if (Center == this) Center = nullptr;
  TRect Area = Center ? Center->BoundsRect() : Rect(0, 0, Screen()->Width(), Screen()->Height());
  // A 320x240 form on a 1024x768 screen lands at (352,264).
  SetBounds(Area.Left + (Area.Width() - Width()) / 2, Area.Top + (Area.Height() - Height()) / 2, Width(), Height());
}

void TCustomForm::CMVisibleChanged(TMessage& Message) {
  if (Parent()) {
    // A form inside another control behaves as a child window.
    if (Visible()) ReportErrors(this, [this] { DoShow(); });
    else DoHide();
    inherited::CMVisibleChanged(Message);
    return;
  }
  if (Visible()) {
    // The handle must exist before placement and OnShow, so that those can touch the window.
    HandleNeeded();
    if (!FPlaced) PlaceOnFirstShow();
    // OnShow runs before the window appears, so its changes show at once.
    ReportErrors(this, [this] { DoShow(); });
    QWidget* W = Widget();
    if (!W || !Visible()) return;  // OnShow may have hidden it again
    switch (FWindowState) {
      case wsMinimized: W->showMinimized(); break;
      case wsMaximized: W->showMaximized(); break;
      default: W->show(); break;
    }
    // Raising and activating are skipped on the offscreen platform. SetActive below still
    // activates the form.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
      W->raise();
      W->activateWindow();
    }
    SetActive(true);
  } else {
    // Hiding a form that is not shown does nothing and fires no OnHide.
    if (!Widget() || !Widget()->isVisible()) return;
    DoHide();
    Widget()->hide();
    SetActive(false);
    // The active form is cleared only if this form still holds that place.
    if (GScreen && GScreen->ActiveForm() == this) GScreen->SetActiveForm(nullptr);
  }
}

void TCustomForm::SetActive(bool Value) {
  if (FActive == Value) return;
  FActive = Value;
  if (Value) {
    // The screen moves this form to the front and deactivates the previous active form before this
    // form's OnActivate runs.
    Screen()->SetActiveForm(this);
    FFormState.Include(fsActivated);
    Activate();
    // Focus is placed last, after OnActivate has had a chance to choose ActiveControl.
    SetWindowFocus();
  } else {
    Deactivate();
  }
}

void TCustomForm::SetWindowFocus() {
  // Falls back to the first control that can take focus. If there is none, the form itself is
  // focused.
  if (!FActiveControl || !FActiveControl->CanFocus())
    FActiveControl = FindNextControl(nullptr, true, true, false);
  TWinControl* Target = FActiveControl ? FActiveControl : this;
  SetFocusedControl(Target);
}

// --- Focus --------------------------------------------------------------------------------------

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (FActiveControl == Control) return;
  // While loading, the control may not be visible or enabled yet, so only its form is checked.
  // Loaded later drops it if it still cannot take focus.
  bool Loading = ComponentState().Contains(csLoading);
  if (!(Control == nullptr ||
        (Control != this && GetParentForm(Control) == this && (Loading || Control->CanFocus()))))
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  FActiveControl = Control;
  if (!Loading) {
    // Focus moves at once only on an active form. An inactive one focuses the control when it is
    // activated.
    if (FActive) SetWindowFocus();
    if (GScreen) GScreen->ActiveControlChanged();
  }
}

void TCustomForm::FocusControl(TWinControl* Control) {
  bool WasActive = FActive;
  SetActiveControl(Control);
  // On an inactive form, activating it focuses the new ActiveControl.
  if (!WasActive) SetFocus();
}

void TCustomForm::SetFocus() {
  // An active form already has focus, so nothing is checked or raised.
  if (FActive) return;
  if (!(Visible() && Enabled())) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  if (Parent()) {
    // A form inside a control has no window of its own to activate, so only its focus is placed.
    SetWindowFocus();
    return;
  }
  if (QWidget* W = Widget()) W->activateWindow();
  SetActive(true);
}

bool TCustomForm::SetFocusedControl(TWinControl* Control) {
  // Null means the form itself.
  if (!Control) Control = this;
  if (FFocusedControl == Control) return true;
  TWinControl* Old = FFocusedControl;
  FFocusedControl = Control;
  if (Control != this) FActiveControl = Control;
  if (Old) Old->Perform(WM_KILLFOCUS, reinterpret_cast<intptr_t>(Control));
  // CM_EXIT up from the old control to the common parent, CM_ENTER down to the new one.
  TWinControl* Common = Old;
  while (Common && Common != this && !Common->ContainsControl(Control)) Common = Common->Parent();
  try {
    for (TWinControl* C = Old; C && C != Common && C != this; C = C->Parent()) {
      C->Perform(CM_EXIT);
      // An exit handler that moved focus elsewhere ends this change, and the result is false.
      if (FFocusedControl != Control) return false;
    }
  } catch (...) {
    // A control that refuses to be left (its exit raised) keeps the focus.
    if (FFocusedControl == Control) {
      FFocusedControl = Old;
      if (Old != this) FActiveControl = Old;
    }
    throw;
  }
  std::vector<TWinControl*> Path;
  // The path is collected from the new control upward, then entered from the top down.
  for (TWinControl* C = Control; C && C != Common && C != this; C = C->Parent()) Path.push_back(C);
  for (auto It = Path.rbegin(); It != Path.rend(); ++It) {
    (*It)->Perform(CM_ENTER);
    if (FFocusedControl != Control) return false;
  }
  Control->Perform(WM_SETFOCUS, reinterpret_cast<intptr_t>(Old));
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<intptr_t>(Control));
  if (GScreen) GScreen->ActiveControlChanged();
  // Qt's own focus follows last, only if it differs, which avoids a second round of focus events.
  if (QWidget* W = Control->Widget(); W && !W->hasFocus()) W->setFocus(Qt::OtherFocusReason);
  return true;
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
  // When a control is being removed, focus falls to its parent, so that FFocusedControl never
  // points into a removed subtree.
  if (Removing && Control->ContainsControl(FFocusedControl)) FFocusedControl = Control->Parent();
  if (Control->ContainsControl(FActiveControl)) {
    FActiveControl = nullptr;
    // No focus messages are sent during removal or destruction, when the controls may be half
    // gone.
    if (FActive && !Removing && !ComponentState().Contains(csDestroying)) SetFocusedControl(this);
  }
}

void TCustomForm::SendCancelMode(TControl* Sender) {
  if (FActive && FActiveControl) FActiveControl->Perform(CM_CANCELMODE, 0, reinterpret_cast<intptr_t>(Sender));
  CancelPopupWindows(Sender);
}

void TCustomForm::WndProc(TMessage& Message) { inherited::WndProc(Message); }

void TCustomForm::CMDialogKey(TMessage& Message) {
  // LParam carries the shift state as bits; WParam is the virtual key.
  TShiftState Shift = TShiftState::FromBits(static_cast<unsigned long long>(Message.LParam));
  if (!Shift.Contains(ssAlt)) {
    switch (Message.WParam) {
      case VK_TAB:
        if (!Shift.Contains(ssCtrl)) {
          // Tab moves forward through the whole form and Shift+Tab moves back. Ctrl+Tab falls
          // through to the inherited handling.
          SelectNext(FActiveControl, !Shift.Contains(ssShift), true);
          Message.Result = 1;
          return;
        }
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        if (FActiveControl && FActiveControl->Parent()) {
          // Arrows move among the controls under the active control's parent. Right and Down go
          // forward, Left and Up go back.
          FActiveControl->Parent()->SelectNext(FActiveControl, Message.WParam == VK_RIGHT || Message.WParam == VK_DOWN,
                                               false);
          Message.Result = 1;
        }
        // Arrow keys are never passed to the inherited handling, even when there is no active
        // control to move from.
        return;
      default: break;
    }
  }
  inherited::CMDialogKey(Message);
}

// --- Painting ---------------------------------------------------------------------------------------

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::PaintWindow(HDC DC) {
  // The canvas is bound to the device context only while Paint runs.
  FCanvas->PaintOn(DC, [this] { Paint(); });
}

void TCustomForm::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  inherited::GetChildren(Proc, Root);
  // Components owned by the form that have no parent, such as non-visual ones, are passed on as
  // well, so they are written to the form file.
  for (int i = 0; i < ComponentCount(); ++i)
    if (!Components(i)->HasParent()) Proc(Components(i));
}

// --- Showing and closing ------------------------------------------------------------------------------

int TCustomForm::ShowModal() {
  // Only an enabled, hidden form that is not already modal can be shown modally.
  if (Visible() || !Enabled() || FFormState.Contains(fsModal))
    throw EInvalidOperation("Cannot make a visible window modal");
  SetCaptureControl(nullptr);
  Application()->CancelHint();
  TCustomForm* Previous = Screen()->ActiveForm();
  // The previous form drops any capture or drag mode and closes its popups before the modal loop
  // starts.
  if (Previous) Previous->SendCancelMode(this);
  FFormState.Include(fsModal);
  FModalResult = mrNone;
  HandleNeeded();
  Widget()->setWindowModality(Qt::ApplicationModal);
  {
    // Runs on every exit, including an exception from the loop. It lifts modality and returns
    // focus to the previous form if that form still exists and is visible.
    TFinally Finish([&] {
      if (Widget()) Widget()->setWindowModality(Qt::NonModal);
      FFormState.Exclude(fsModal);
      if (Previous && GScreen && GScreen->HasForm(Previous) && Previous->Visible()) Previous->SetFocus();
    });
    Show();
    // Anything that sets ModalResult ends the loop, unless CloseQuery or OnClose resets it to
    // mrNone. Terminate ends the loop with mrCancel.
    while (FModalResult == mrNone) {
      Application()->HandleMessage();
      if (Application()->Terminated()) FModalResult = mrCancel;
      else if (FModalResult != mrNone) CloseModal();
    }
    Hide();
  }
  // Returns the final modal result. caFree keeps the result and deletes the form later, from the
  // message loop.
  return FModalResult;
}

void TCustomForm::CloseModal() {
  TCloseAction Action = caNone;
  // A refusing CloseQuery leaves Action at caNone, so the modal result is reset and the dialog
  // stays open.
  if (CloseQuery()) {
    Action = caHide;
    DoClose(Action);
  }
  switch (Action) {
    case caNone: FModalResult = mrNone; break;
    case caFree: Release(); break;
    default: break;
  }
}

bool TCustomForm::CloseQuery() {
  bool CanClose = true;
  if (OnCloseQuery) OnCloseQuery(this, CanClose);
  return CanClose;
}

void TCustomForm::Close() {
  // For a modal form, only the result is set. The ShowModal loop then runs CloseModal, which asks
  // CloseQuery and OnClose.
  if (FFormState.Contains(fsModal)) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // MDI children minimise by default and other forms hide. OnClose may choose caNone, caHide,
  // caMinimize or caFree.
  TCloseAction Action = FFormStyle == fsMDIChild ? caMinimize : caHide;
  DoClose(Action);
  if (Action == caNone) return;
  // Closing the main form always ends the program, whatever action OnClose chose other than
  // caNone.
  if (Application()->MainForm() == this) {
    Application()->Terminate();
    Hide();
    return;
  }
  switch (Action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    default: Release(); break;
  }
}

void TCustomForm::Release() {
  // A second Release before deletion is ignored, because the set already holds the form.
  if (!GPendingRelease.insert(this).second) return;
  EnsureQtApplication();
  QMetaObject::invokeMethod(
      qApp,
      [this] {
        // The destructor removes the form from the set, so a form deleted directly in the meantime
        // is skipped here.
        if (GPendingRelease.erase(this) == 0) return;  // freed meanwhile
        delete this;
      },
      Qt::QueuedConnection);
}

void RegisterUiClasses() {
  RegisterGraphicsClasses();
  RegisterControlClasses();
  RegisterDialogClasses();
  RegisterMenuClasses();
  RegisterClasses({TCustomForm::StaticClass(), TForm::StaticClass(), THintWindow::StaticClass()});
  RegisterScrollingClasses();
  RegisterExtCtrlsClasses();
  RegisterStdCtrlsClasses();
  RegisterMaskClasses();
  RegisterComCtrlsClasses();
  RegisterImgListClasses();
  RegisterListBoxesClasses();
  RegisterButtonsClasses();
  RegisterCheckLstClasses();
  RegisterSpinClasses();
}

VX_CLASS_IMPL(TForm) {}

}  // namespace vx
