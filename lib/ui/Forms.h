// Forms, the application object and the screen.
//
// Application() is the program's TApplication: it owns the Qt application
// (created on first use; Initialize passes the command line), runs the
// message loop, runs the calls other threads hand to the main thread
// (TThread::Synchronize and Queue), shows unhandled exceptions, tracks hints
// and answers the run-time's prompts (rtl/Prompt.h) with message boxes.
// Without a display the layer draws offscreen. The look is fixed: Qt's
// Fusion style with the classic palette, fonts by the substitution table,
// 96 pixels per inch, whatever the desktop's theme.
//
// Screen() is the program's TScreen: its size, cursors, fonts and forms.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Prompt.h"
#include "rtl/StringList.h"
#include "ui/Controls.h"

class QCursor;
class QScrollBar;

namespace vx {

class TCustomForm;
class THintWindow;
class TMainMenu;
class TReader;

VX_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop);
VX_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
        poMainFormCenter, poOwnerFormCenter);
VX_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized);
VX_ENUM(TBorderIcon, biSystemMenu, biMinimize, biMaximize, biHelp);
using TBorderIcons = Set<TBorderIcon>;
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormStateItem { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = Set<TFormStateItem>;

using TCloseEvent = Event<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = Event<void(TObject* Sender, bool& CanClose)>;
using TExceptionEvent = Event<void(TObject* Sender, const Exception& E)>;
using TIdleEvent = Event<void(TObject* Sender, bool& Done)>;
using TShowHintEvent = Event<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)>;

// A property (a form file's "Unknown property" report) that a form file
// names but its class does not publish: the reader skipped its value.
using TUnknownPropertyProc = std::function<void(TPersistent* Instance, const std::string& Name)>;

// --- Scrolling windows -----------------------------------------------------------

class TScrollingWinControl;

VX_ENUM(TScrollBarKind, sbHorizontal, sbVertical);

// One scroll bar of a scrolling window. Range is the extent of the
// window's content (AutoScroll computes it from the children); the bar
// shows while Visible and the range exceeds the client size; Position is
// how far the content is scrolled (0 .. Range - client size); Increment is
// one arrow step; with Tracking the content follows the thumb while it is
// dragged, else when it is released.
class TControlScrollBar : public TPersistent {
  VX_CLASS(TControlScrollBar, TPersistent)

 public:
  TControlScrollBar(TScrollingWinControl* Control = nullptr, TScrollBarKind Kind = sbHorizontal);
  void Assign(TPersistent* Source) override;

  TScrollBarKind Kind() const { return FKind; }
  int Increment() const { return FIncrement; }
  // 1 to 32767.
  void SetIncrement(int Value);
  int Margin() const { return FMargin; }
  void SetMargin(int Value);
  int Position() const { return FPosition; }
  // Scrolls the content: clamped to 0 .. Range less the client size.
  void SetPosition(int Value);
  int Range() const { return FRange; }
  void SetRange(int Value);
  // The pixels of the bar across (0: the system's 16).
  int Size() const { return FSize; }
  void SetSize(int Value);
  bool Tracking() const { return FTracking; }
  void SetTracking(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  // Whether the bar shows now.
  bool IsScrollBarVisible() const { return FShown; }
  // The size the bar takes across when shown.
  int BarSize() const { return FSize > 0 ? FSize : 16; }

 private:
  friend class TScrollingWinControl;
  bool IsRangeStored() const;
  TScrollingWinControl* FControl;
  TScrollBarKind FKind;
  int FIncrement = 8;
  int FMargin = 0;
  int FPosition = 0;
  int FRange = 0;
  int FSize = 0;
  bool FTracking = false;
  bool FVisible = true;
  bool FShown = false;
};

// A window whose children can lie beyond its client area: scroll bars
// show as needed and scrolling moves the children (their Left and Top
// change; aligned children align in the whole range, shifted by the
// scroll positions). With AutoScroll the ranges follow the children: the
// right (bottom) edge of the farthest child aligned left (top) or anchored
// only left (top), plus the controls aligned to the other side and Margin.
// The focused control is scrolled into view; the mouse wheel scrolls.
class TScrollingWinControl : public TWinControl {
  VX_CLASS(TScrollingWinControl, TWinControl)

 public:
  explicit TScrollingWinControl(TComponent* AOwner);
  ~TScrollingWinControl() override;

  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool Value);
  TControlScrollBar* HorzScrollBar() const { return FHorzScrollBar.get(); }
  void SetHorzScrollBar(TControlScrollBar* Value) { FHorzScrollBar->Assign(Value); }
  TControlScrollBar* VertScrollBar() const { return FVertScrollBar.get(); }
  void SetVertScrollBar(TControlScrollBar* Value) { FVertScrollBar->Assign(Value); }
  // Scrolls so that AControl (a control inside) is in view, as far as it fits.
  void ScrollInView(TControl* AControl);
  // Moves every child by the deltas (the scroll bars are not changed).
  void ScrollBy(int DeltaX, int DeltaY);
  void DisableAutoRange() { ++FAutoRangeCount; }
  void EnableAutoRange();

  TRect GetClientRect() const override;
  TPoint ClientOrigin() const override;
  void AdjustClientRect(TRect& Rect) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  // The width of the border on each side (none here; TScrollBox has one).
  virtual int BorderSize() const { return 0; }

  // Called by the scroll bars (not for other code): a bar's range, position or visibility changed.
  void ScrollBarChanged();

 protected:
  QWidget* NewWidget(QWidget* ParentWidget) override;
  void DestroyWindowHandle() override;
  void UpdateWidgetState() override;
  void WndProc(TMessage& Message) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) override;
  void SizeChanged() override;
  void Loaded() override;
  // Draws the non-client part: the border (the base: none) and the corner between the bars.
  virtual void PaintBorder(TCanvas* Canvas);
  void CalcAutoRange();
  void UpdateScrollBars();

 private:
  void PlaceBars();
  std::unique_ptr<TControlScrollBar> FHorzScrollBar;
  std::unique_ptr<TControlScrollBar> FVertScrollBar;
  bool FAutoScroll = true;
  int FAutoRangeCount = 0;
  bool FUpdatingBars = false;
  QScrollBar* FHorzBar = nullptr;
  QScrollBar* FVertBar = nullptr;
};

// A scrolling window with a border (sunken by default) that holds controls.
class TScrollBox : public TScrollingWinControl {
  VX_CLASS(TScrollBox, TScrollingWinControl)

 public:
  explicit TScrollBox(TComponent* AOwner);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  int BorderSize() const override;

 protected:
  void PaintBorder(TCanvas* Canvas) override;

 private:
  TBorderStyle FBorderStyle = bsSingle;
  bool FCtl3D = true;
};

// Registers TScrollingWinControl, TScrollBox and TControlScrollBar by name.
void RegisterScrollingClasses();

// --- TCustomForm ------------------------------------------------------------------

// A window. Built in code (create it, add controls, then AfterConstruction
// fires OnCreate; Application()->CreateForm does both) or read from a form
// file (LoadFromStream / LoadFromText, before AfterConstruction).
//
// Bounds are the outer bounds of the window with the classic frame
// (sizeable: 4 pixels each side, fixed: 3, and a 19-pixel caption; tool
// windows a 16-pixel caption); the client area is what the widget shows.
class TCustomForm : public TWinControl {
  VX_CLASS(TCustomForm, TWinControl)

 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  // Fires OnCreate; call once the form and its controls are built. An error
  // of OnCreate (and of OnShow, when the form shows) goes to the
  // application's handler, and the form is made (and shown) all the same.
  virtual void AfterConstruction();
  // Fires OnDestroy; the destructor calls it when nobody did before.
  virtual void BeforeDestruction();

  // Reads the form's properties and controls from a form file (binary
  // stream, or text notation). Errors: the reader's (EClassNotFound for an
  // unregistered class, EReadError for damaged data). Properties the
  // classes do not publish are skipped and reported to OnUnknown.
  void LoadFromStream(TStream* Stream, const TUnknownPropertyProc& OnUnknown = {});
  void LoadFromText(const std::string& Text, const TUnknownPropertyProc& OnUnknown = {});

  // --- Showing and closing ----------------------------------------------------
  // Shows the form and waits until ModalResult is set (or Close is called,
  // which sets mrCancel) and the form agrees to close; gives ModalResult.
  // Raises EInvalidOperation "Cannot make a visible window modal" for a
  // shown or disabled form.
  virtual int ShowModal();
  // Closes: OnCloseQuery may refuse; OnClose chooses hide, free, minimize or
  // nothing; closing the main form ends the application.
  void Close();
  virtual bool CloseQuery();
  // Frees the form once the events in progress have run.
  void Release();
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  TFormState FormState() const { return FFormState; }
  bool Active() const { return FActive; }

  // --- Focus ---------------------------------------------------------------------
  TWinControl* ActiveControl() const { return FActiveControl; }
  // Raises EInvalidOperation "Cannot focus a disabled or invisible window"
  // for a control that cannot take the focus (not while the form is read).
  void SetActiveControl(TWinControl* Control);
  // Makes Control the active control and gives the form the focus.
  void FocusControl(TWinControl* Control);
  // The control that has the focus now (the form itself when none).
  TWinControl* FocusedControl() const { return FFocusedControl; }
  // Moves the focus: CM_EXIT up from the old control to the common parent,
  // CM_ENTER down to the new one; false when a handler moved it elsewhere.
  bool SetFocusedControl(TWinControl* Control);
  // Takes the focus from Control (and its children) before it goes away.
  void DefocusControl(TWinControl* Control, bool Removing);
  // Tells the active control, and the drop-down windows that show, that
  // Sender took the mouse (CM_CANCELMODE).
  void SendCancelMode(TControl* Sender);
  void SetFocus() override;

  // --- Properties -------------------------------------------------------------------
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState Value);
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }
  TIcon* Icon() const { return FIcon.get(); }
  void SetIcon(TIcon* Value) { FIcon->Assign(Value); }
  TCanvas* Canvas() const { return FCanvas.get(); }
  // The menu bar: shown above the client area, which keeps its size when a
  // menu comes or goes (the window grows or shrinks). A form inside another
  // control shows no menu bar.
  TMainMenu* Menu() const { return FMenu; }
  void SetMenu(TMainMenu* Value);
  // The height of the menu bar (0 without one).
  int MenuHeight() const;
  // A key pressed in one of the form's controls: clicks the menu item with
  // that short-cut; true when one was clicked.
  virtual bool IsShortCut(uint16_t Key, TShiftState Shift);
  // The resolution the form file was designed at; kept, not used to scale.
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
  int DesignTextHeight() const { return FTextHeight; }
  void SetDesignTextHeight(int Value) { FTextHeight = Value; }

  TRect GetClientRect() const override;
  TPoint ClientOrigin() const override;
  void SetClientSize(int AWidth, int AHeight) override;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

  // The frame around the client area: sides and caption, in pixels.
  int FrameWidth() const;
  int CaptionHeight() const;

  // --- Events -------------------------------------------------------------------------
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  // Called by the layer when the window system activates or deactivates it.
  void SetActive(bool Value);

 protected:
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  virtual void Activate();
  virtual void Deactivate();
  // Draws the form's own surface; the base fires OnPaint.
  virtual void Paint();
  void PaintWindow(HDC DC) override;
  void CreateParams(TCreateParams& Params) override;
  // With a menu, the window holds the menu bar above an inner client widget.
  void CreateWnd() override;
  void DestroyWnd() override;
  void UpdateWidgetState() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WindowBoundsChanged(int ClientX, int ClientY, int ClientWidth, int ClientHeight) override;
  void WndProc(TMessage& Message) override;
  // Tab and Shift+Tab move the focus in tab order, the arrows among the
  // active control's siblings; other keys go to the controls (Enter to the
  // default button, Esc to the cancel button).
  void CMDialogKey(TMessage& Message) override;
  void CMVisibleChanged(TMessage& Message) override;
  void CMTextChanged(TMessage& Message) override;
  void Loaded() override;

 private:
  friend class TWinControl;
  void CloseModal();
  void SetWindowFocus();
  void PlaceOnFirstShow();

  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TFormStyle FFormStyle = fsNormal;
  TPosition FPosition = poDesigned;
  TWindowState FWindowState = wsNormal;
  bool FKeyPreview = false;
  TModalResult FModalResult = mrNone;
  TFormState FFormState;
  bool FActive = false;
  bool FCreated = false;
  bool FDestroyFired = false;
  bool FPlaced = false;
  TWinControl* FActiveControl = nullptr;
  TWinControl* FFocusedControl = nullptr;
  TMainMenu* FMenu = nullptr;
  QWidget* FMenuBar = nullptr;  // in the window while it has one
  std::unique_ptr<TIcon> FIcon;
  std::unique_ptr<TControlCanvas> FCanvas;
  int FPixelsPerInch = 96;
  int FTextHeight = 13;
};

class TForm : public TCustomForm {
  VX_CLASS(TForm, TCustomForm)

 public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// A form created and announced (AfterConstruction) in one step.
template <class F, class... Args>
F* NewForm(TComponent* Owner, Args&&... Arguments) {
  F* Form = new F(Owner, std::forward<Args>(Arguments)...);
  Form->AfterConstruction();
  return Form;
}

// --- Hint window ----------------------------------------------------------------------

// The small window that shows a control's hint.
class THintWindow : public TCustomControl {
  VX_CLASS(THintWindow, TCustomControl)

 public:
  explicit THintWindow(TComponent* AOwner);
  // Shows Hint in R (screen coordinates).
  virtual void ActivateHint(const TRect& R, const std::string& Hint);
  void ReleaseHandle();
  // The rectangle the text needs, at most MaxWidth wide.
  virtual TRect CalcHintRect(int MaxWidth, const std::string& Hint);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
};

// --- TApplication ---------------------------------------------------------------------

class TApplication : public TComponent {
  VX_CLASS(TApplication, TComponent)

 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  // Creates the Qt application with the program's command line (when it
  // does not exist yet) and installs the message-box prompt handler.
  void Initialize(int& argc, char** argv);
  // Creates a form owned by the application; the first one becomes MainForm.
  template <class F>
  void CreateForm(F*& Reference) {
    Reference = new F(this);
    if (!FMainForm) FMainForm = Reference;
    Reference->AfterConstruction();
  }
  // Shows the main form and runs the message loop until Terminate.
  void Run();
  // Runs every pending event and returns.
  void ProcessMessages();
  // Waits for events and runs them (OnIdle runs first when the queue is empty).
  void HandleMessage();
  // Ends the message loop (Run returns, modal loops end).
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // For tests that share one process: the loops run again after Terminate
  // (a program's application ends for good).
  void ResetTerminated() { FTerminated = false; }

  TCustomForm* MainForm() const { return FMainForm; }
  // Makes Form the main form (the first form created is by default).
  void SetMainForm(TCustomForm* Form) { FMainForm = Form; }
  bool ShowMainForm() const { return FShowMainForm; }
  void SetShowMainForm(bool Value) { FShowMainForm = Value; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  std::string ExeName() const;

  // The current exception (inside a catch): EAbort is ignored; otherwise
  // OnException gets it, or ShowException shows it.
  void HandleException(TObject* Sender);
  // A message box with the exception's text (a final "." added when the
  // text ends in a letter or digit), the title as caption.
  void ShowException(const Exception& E);
  // A message box (MB_* flags); gives the button chosen (IDOK ...).
  int MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags);

  // --- Hints ---
  const std::string& Hint() const { return FHint; }
  // Sets the status hint and fires OnHint.
  void SetHint(const std::string& Value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  int HintPause() const { return FHintPause; }
  void SetHintPause(int Value) { FHintPause = Value; }
  int HintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(int Value) { FHintHidePause = Value; }
  // Hides a shown hint and forgets a pending one.
  void CancelHint();
  // The hint window, when a hint shows now.
  THintWindow* HintWindow() const { return FHintWindow; }
  TControl* HintControl() const { return FHintControl; }

  TExceptionEvent OnException;
  TIdleEvent OnIdle;
  TNotifyEvent OnHint;
  TShowHintEvent OnShowHint;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

  // Called by the layer: the mouse met a control; a control went away.
  void MouseMessage(TControl* Control, const TMessage& Message);
  void ControlDestroyed(TControl* Control);

 private:
  void Idle();
  void ShowHintNow();

  TCustomForm* FMainForm = nullptr;
  bool FShowMainForm = true;
  bool FTerminated = false;
  std::string FTitle;
  std::string FHint;
  bool FShowHint = true;
  int FHintPause = 500;
  int FHintHidePause = 2500;
  TControl* FHintControl = nullptr;  // the control under the mouse
  THintWindow* FHintWindow = nullptr;
  struct THintTimers;
  std::unique_ptr<THintTimers> FTimers;
};

// Message box flags and answers.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// --- TScreen ---------------------------------------------------------------------------

class TScreen : public TComponent {
  VX_CLASS(TScreen, TComponent)

 public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  int Width() const;
  int Height() const;
  int PixelsPerInch() const { return 96; }
  TRect WorkAreaRect() const;
  // The cursor shown over every window while not crDefault (crHourGlass
  // and crSQLWait while the program works).
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  // Registers a cursor of the program's own under a positive number.
  void SetCursorImage(TCursor Index, TBitmap* Image, int HotX, int HotY);
  bool HasCursor(TCursor Index) const;
  // The Qt cursor registered under Index (for the visual layer's own code).
  bool FindCursorImage(TCursor Index, QCursor& Cursor) const;
  // The font names a program can choose (the substitution table's).
  TStrings* Fonts();
  TFont* HintFont() const { return FHintFont.get(); }

  TCustomForm* ActiveForm() const { return FActiveForm; }
  TWinControl* ActiveControl() const;
  int FormCount() const { return static_cast<int>(FForms.size()); }
  TCustomForm* Forms(int Index) const;

  TNotifyEvent OnActiveFormChange;
  TNotifyEvent OnActiveControlChange;

  // Kept by the forms themselves.
  void AddForm(TCustomForm* Form);
  void RemoveForm(TCustomForm* Form);
  bool HasForm(const TCustomForm* Form) const;
  void SetActiveForm(TCustomForm* Form);
  void ActiveControlChanged();

 private:
  TCursor FCursor = crDefault;
  std::unique_ptr<TStringList> FFonts;
  std::unique_ptr<TFont> FHintFont;
  std::vector<TCustomForm*> FForms;
  TCustomForm* FActiveForm = nullptr;
  struct TCursorImages;
  std::unique_ptr<TCursorImages> FCursorImages;
};

// The program's application and screen objects (created on first use).
TApplication* Application();
TScreen* Screen();

// While it lives, the windows of the program that show as it is made (its
// task windows, as the class library's DisableTaskWindows takes them) take
// no input from the user: key presses, an input method's text, mouse
// clicks and the wheel, drops, and the close box are dropped, as a disabled
// window drops them. They keep their look and paint, and timers and calls
// handed to the main thread run. Windows shown later (a message box, a
// note) take input as usual. For work that the main thread waits for in its
// event loop. Main thread only.
class TTaskWindowsDisabled {
 public:
  TTaskWindowsDisabled();
  ~TTaskWindowsDisabled();
  TTaskWindowsDisabled(const TTaskWindowsDisabled&) = delete;
  TTaskWindowsDisabled& operator=(const TTaskWindowsDisabled&) = delete;

 private:
  class TInputDrop;
  std::unique_ptr<TInputDrop> FDrop;
};

// Registers every class of the visual layer's units by name (graphics,
// controls, forms, common controls), for form files.
void RegisterUiClasses();

// Called by TControl (not for other code).
void NotifyControlDestroyed(TControl* Control);
void ApplicationMouseMessage(TControl* Control, const TMessage& Message);

}  // namespace vx
