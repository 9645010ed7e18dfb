// The control model: TControl, TWinControl, TGraphicControl, TCustomControl.
//
// A control is a component with a place on its parent, drawn by itself.
// Each control is backed by a QWidget once its parent chain has a window
// (TWinControl's "handle"; a TGraphicControl gets a window-less child widget
// too): the widget's events come back as the control's virtual methods
// (Paint, MouseDown, KeyDown ...) and messages (WndProc), and this layer,
// not Qt, places the widgets: bounds, Align, Anchors and Constraints are
// computed here (no Qt layouts).
//
// How to write a control (see docs/ui-layer.md for the whole contract):
// derive from TGraphicControl (no focus, no children) or TCustomControl
// (focus, children), set sizes and styles in the constructor, draw in
// Paint() with Canvas(), react in MouseDown/KeyDown..., handle messages by
// overriding the CM_/WM_ handlers below or WndProc for others. Virtual
// methods called from constructors do not reach the override in C++: the
// layer never calls them from its constructors, and size rules that depend
// on the class run in Loaded or after construction.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Component.h"
#include "rtl/Event.h"
#include "rtl/Set.h"
#include "rtl/Types.h"
#include "ui/Graphics.h"
#include "ui/Messages.h"

class QWidget;

namespace vx {

class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;
class TControlCanvas;

VX_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom);
VX_ENUM(TAnchorKind, akLeft, akTop, akRight, akBottom);
using TAnchors = Set<TAnchorKind>;
VX_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle);
VX_ENUM(TShiftStateItem, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble);
using TShiftState = Set<TShiftStateItem>;
// Border styles: a control's (bsNone, bsSingle) and a form's (all).
VX_ENUM(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin);
using TBorderStyle = TFormBorderStyle;
VX_ENUM(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace);
VX_ENUM(TTextLayout, tlTop, tlCenter, tlBottom);
// The state of a check box, also of an item of a check list box.
VX_ENUM(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed);

// What a control is doing now (ControlState).
enum TControlStateItem {
  csLButtonDown,       // the left button went down on it (click pending)
  csClicked,           // a click is pending
  csPalette,
  csReadingState,      // its properties are being read from a form file
  csAlignmentNeeded,   // aligning was asked while disabled
  csFocusing,          // it is taking the focus
  csCreating,          // its window is being created
  csPaintCopy,         // it paints for print (PaintTo), not for the screen
  csCustomPaint,
  csDestroyingHandle,  // its window is being destroyed
  csDocking,
};
using TControlState = Set<TControlStateItem>;

// What a control is (ControlStyle).
enum TControlStyleItem {
  csAcceptsControls,   // may hold child controls
  csCaptureMouse,      // holds the mouse while a button is down
  csDesignInteractive,
  csClickEvents,       // a press and release on it is a click
  csFramed,
  csSetCaption,        // its caption follows its name until set
  csOpaque,            // paints its whole area (no background erase)
  csDoubleClicks,      // a double click is a DblClick (else a second press)
  csFixedWidth,
  csFixedHeight,
  csNoDesignVisible,
  csReplicatable,      // can paint into another canvas (PaintTo)
  csNoStdEvents,       // mouse and key events are not fired
  csDisplayDragImage,
  csReflector,
  csActionClient,
  csMenuEvents,
};
using TControlStyle = Set<TControlStyleItem>;

// A cursor number; negative numbers are the standard cursors.
enum TCursor : int16_t {};
const TIntegerIdents& IntegerIdentsOf(TCursor);
constexpr TCursor MakeCursor(int V) { return static_cast<TCursor>(V); }
constexpr TCursor crDefault = MakeCursor(0);
constexpr TCursor crNone = MakeCursor(-1);
constexpr TCursor crArrow = MakeCursor(-2);
constexpr TCursor crCross = MakeCursor(-3);
constexpr TCursor crIBeam = MakeCursor(-4);
constexpr TCursor crSizeNESW = MakeCursor(-6);
constexpr TCursor crSizeNS = MakeCursor(-7);
constexpr TCursor crSizeNWSE = MakeCursor(-8);
constexpr TCursor crSizeWE = MakeCursor(-9);
constexpr TCursor crUpArrow = MakeCursor(-10);
constexpr TCursor crHourGlass = MakeCursor(-11);
constexpr TCursor crDrag = MakeCursor(-12);
constexpr TCursor crNoDrop = MakeCursor(-13);
constexpr TCursor crHSplit = MakeCursor(-14);
constexpr TCursor crVSplit = MakeCursor(-15);
constexpr TCursor crMultiDrag = MakeCursor(-16);
constexpr TCursor crSQLWait = MakeCursor(-17);
constexpr TCursor crNo = MakeCursor(-18);
constexpr TCursor crAppStart = MakeCursor(-19);
constexpr TCursor crHelp = MakeCursor(-20);
constexpr TCursor crHandPoint = MakeCursor(-21);
constexpr TCursor crSizeAll = MakeCursor(-22);
constexpr TCursor crSize = crSizeAll;

// Shift state of mouse and key events.
TShiftState KeysToShiftState(unsigned Keys);
TShiftState KeyboardStateToShiftState();

using TMouseEvent = Event<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = Event<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = Event<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = Event<void(TObject* Sender, char& Key)>;
using TContextPopupEvent = Event<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TMouseWheelEvent = Event<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = Event<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
// One notch of the wheel.
constexpr int WHEEL_DELTA = 120;

// What a control's hint shows (CM_HINTSHOW's LParam points to one; a
// control may change it, or answer Result 1 to show no hint).
struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint CursorPos;          // in HintControl's client coordinates
  TRect CursorRect;          // the hint stays while the mouse is inside
  TPoint HintPos;            // screen position of the hint window
  int HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  std::string HintStr;
  int HideTimeout = 0;
};

// Minimum and maximum sizes of a control; 0 means no limit.
class TSizeConstraints : public TPersistent {
  VX_CLASS(TSizeConstraints, TPersistent)

 public:
  explicit TSizeConstraints(TControl* Control = nullptr) : FControl(Control) {}
  void Assign(TPersistent* Source) override;
  int MaxHeight() const { return FMaxHeight; }
  int MaxWidth() const { return FMaxWidth; }
  int MinHeight() const { return FMinHeight; }
  int MinWidth() const { return FMinWidth; }
  void SetMaxHeight(int Value);
  void SetMaxWidth(int Value);
  void SetMinHeight(int Value);
  void SetMinWidth(int Value);
  TNotifyEvent OnChange;

 private:
  void Changed();
  TControl* FControl;
  int FMaxHeight = 0, FMaxWidth = 0, FMinHeight = 0, FMinWidth = 0;
};

// The files of a desktop drop (WM_DROPFILES's WParam points to it): names
// in code page 1250, the drop point in the control's client coordinates.
struct TDropFiles {
  std::vector<std::string> FileNames;
  TPoint Point;
};
using HDROP = const TDropFiles*;
// DragQueryFile(Drop, 0xFFFFFFFF) is the number of files.
unsigned DragQueryFile(HDROP Drop, unsigned Index, std::string* FileName = nullptr);
bool DragQueryPoint(HDROP Drop, TPoint& Point);
// Makes Control a drop target for files from the desktop (or stops it).
void DragAcceptFiles(TWinControl* Control, bool Accept);
// A window's shape: only the region's pixels show and take the mouse;
// nullptr gives back the whole rectangle. Re-applied after RecreateWnd.
void SetWindowRgn(TWinControl* Control, const TRegion* Region, bool Redraw = true);

// --- TControl ------------------------------------------------------------------------------

class TControl : public TComponent {
  VX_CLASS(TControl, TComponent)

 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // --- Parent -----------------------------------------------------------------
  TWinControl* Parent() const { return FParent; }
  // Moves the control into AParent's control list (nullptr: out of any);
  // raises EInvalidOperation "Control '<name>' has no parent window" style
  // errors for a parent that is the control itself or one of its children.
  virtual void SetParent(TWinControl* AParent);

  // --- Bounds (in the parent's client coordinates) ------------------------------
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  // Every change of place or size goes through here: constraints are
  // applied, the parent re-aligns its children, the control gets WM_SIZE
  // (Resize, OnResize) and re-aligns its own.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  // The client area, in the control's own coordinates (0, 0 at its top-left).
  virtual TRect GetClientRect() const;
  TRect ClientRect() const { return GetClientRect(); }
  int ClientWidth() const { return GetClientRect().Width(); }
  int ClientHeight() const { return GetClientRect().Height(); }
  void SetClientWidth(int Value);
  void SetClientHeight(int Value);
  virtual void SetClientSize(int AWidth, int AHeight);
  // Screen position of the client area's top-left corner.
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(const TPoint& P) const;
  TPoint ScreenToClient(const TPoint& P) const;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value);
  TSizeConstraints* Constraints() const { return FConstraints.get(); }
  void SetConstraints(TSizeConstraints* Value) { FConstraints->Assign(Value); }
  bool AutoSize() const { return FAutoSize; }
  virtual void SetAutoSize(bool Value);

  // --- Appearance ---------------------------------------------------------------
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible with every parent up to a shown window.
  bool Showing() const;
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  // Caption and Text are the same text; reading and writing go through
  // GetText and SetText, which a control that keeps its text elsewhere overrides.
  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string& Value) { SetText(Value); }
  std::string Text() const { return GetText(); }
  virtual std::string GetText() const { return FText; }
  // Stores the text and sends CM_TEXTCHANGED when it differs.
  virtual void SetText(const std::string& Value);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);

  TControlState ControlState() const { return FControlState; }
  void SetControlState(TControlState Value) { FControlState = Value; }
  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }

  // --- Painting ------------------------------------------------------------------
  // Marks the control for painting at the next chance.
  virtual void Invalidate();
  // Paints pending parts now.
  virtual void Update();
  // Invalidate and Update.
  virtual void Repaint();
  void Refresh() { Repaint(); }
  void BringToFront();
  void SendToBack();

  // --- Messages -------------------------------------------------------------------
  // Delivers a message to WndProc and gives its Result.
  intptr_t Perform(unsigned Msg, intptr_t WParam = 0, intptr_t LParam = 0);
  // Every message passes here; the base dispatches the known ones to the
  // handlers below and the rest to DefaultHandler. Override to see or
  // handle any message (call the inherited WndProc for the rest).
  virtual void WndProc(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message) { (void)Message; }

  // The mouse capture: while set, mouse messages come to this control
  // wherever the pointer is.
  bool MouseCapture() const;
  void SetMouseCapture(bool Value);

  // Form files.
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  void ReadState(TReader* Reader) override;
  void SetName(const std::string& NewName) override;

  // The control's widget (for the visual layer's own code); nullptr before
  // the parent chain has a window.
  QWidget* Widget() const { return FWidget; }
  // The widget of the client area, where the children's widgets live and
  // the mouse arrives in client coordinates: the control's widget unless the
  // control keeps a non-client part (a border, scroll bars) around an inner
  // widget of its own (SetClientWidget).
  QWidget* ClientWidget() const { return FClientWidget ? FClientWidget : FWidget; }

  // --- Events ------------------------------------------------------------------------
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnResize;
  TContextPopupEvent OnContextPopup;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;

  // --- Called by the layer's widgets (not for other code) --------------------------
  void DispatchMouse(unsigned Msg, int X, int Y, TShiftState Shift);
  void DispatchMouseEnterLeave(bool Enter);
  void DispatchWheel(int Delta, int X, int Y, TShiftState Shift);
  void PaintWidget(QPainter& Painter, const TRect& Dirty);
  void WidgetResized(int AWidth, int AHeight);

 protected:
  // --- Mouse and clicks (the dynamic methods that fire the events) -----------------
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void Click();
  virtual void DblClick();
  virtual void Resize();
  // Before the popup menu shows (right button released): the event may
  // handle it; the base fires OnContextPopup.
  virtual void DoContextPopup(const TPoint& MousePos, bool& Handled);
  // The wheel turned (WheelDelta: WHEEL_DELTA a notch, below 0 towards the
  // user): OnMouseWheel may handle it; else each whole notch turned so far
  // goes to DoMouseWheelDown or DoMouseWheelUp. True when handled (the
  // parent then does not get it).
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos);
  // One notch down (towards the user) or up: the base fires OnMouseWheelDown / OnMouseWheelUp.
  virtual bool DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos);

  // --- Message handlers (each reaches the control through WndProc) ------------------
  virtual void CMMouseEnter(TMessage& Message);
  virtual void CMMouseLeave(TMessage& Message);
  virtual void CMEnabledChanged(TMessage& Message);
  virtual void CMVisibleChanged(TMessage& Message);
  virtual void CMFontChanged(TMessage& Message);
  virtual void CMColorChanged(TMessage& Message);
  virtual void CMTextChanged(TMessage& Message);
  virtual void CMParentFontChanged(TMessage& Message);
  virtual void CMParentColorChanged(TMessage& Message);
  virtual void CMParentShowHintChanged(TMessage& Message);
  virtual void CMCursorChanged(TMessage& Message);
  virtual void CMHintShow(TMessage& Message);
  // The mouse is taken from this control (another was pressed, a window
  // opened); LParam is the control that caused it. The base releases the capture.
  virtual void CMCancelMode(TMessage& Message);
  virtual void WMCancelMode(TMessage& Message);
  virtual void CMHitTest(TMessage& Message);
  // The mouse messages (WM_LBUTTONDOWN ...): capture, click state, then
  // MouseDown/MouseMove/MouseUp, Click and DblClick.
  virtual void WMMouse(TMessage& Message);
  virtual void WMContextMenu(TMessage& Message);

  // --- Sizing ------------------------------------------------------------------------------
  // Asks the parent to re-align because this control moved, changed size,
  // visibility or alignment.
  void RequestAlign();
  // May refuse or change a new size (the base accepts).
  virtual bool CanResize(int& NewWidth, int& NewHeight);
  // Applies Constraints to a new size.
  virtual void ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight);
  // With AutoSize: the size the content needs (false: keep the size).
  virtual bool CanAutoSize(int& NewWidth, int& NewHeight);
  // Re-applies AutoSize.
  virtual void AdjustSize();
  // The size changed (after the new bounds are in place): the base fires
  // Resize; a windowed control gets WM_SIZE, which re-aligns its children
  // and then fires Resize.
  virtual void SizeChanged();
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void FontChanged(TObject* Sender);
  // The graphic widget life cycle (a TWinControl has its own, the handle).
  virtual void CreateWidget();
  virtual void DestroyWidget();
  // The QWidget that backs the control; the base makes the layer's own
  // widget, whose events come back to the control. A control over a Qt
  // widget of another class overrides this (see ui/ControlWidget.h).
  virtual QWidget* NewWidget(QWidget* ParentWidget);
  // Pushes place, size, visibility, enabling and cursor to the widget.
  virtual void UpdateWidgetState();
  // Paints into the widget; called by PaintWidget with a canvas over its painter.
  virtual void PaintControl(TCanvas* ACanvas);
  void SetWidget(QWidget* Value) { FWidget = Value; }
  // An inner widget (a child of the control's widget) that holds the client
  // area; nullptr when the widget is the client area. Forgotten when the
  // widget goes.
  void SetClientWidget(QWidget* Value) { FClientWidget = Value; }
  void UpdateAnchorRules();
  // The parent resized: anchors move or stretch this control.
  void AnchorsChanged(int ParentWidth, int ParentHeight);

  TControlState FControlState;
  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};

 private:
  friend class TWinControl;
  friend class TSizeConstraints;
  void DoConstraints(int& AWidth, int& AHeight);
  void ApplyWidgetGeometry();
  bool IsAnchorsStored() const;
  bool IsColorStored() const;
  bool IsFontStored() const;
  bool IsShowHintStored() const;

  TWinControl* FParent = nullptr;
  QWidget* FWidget = nullptr;
  QWidget* FClientWidget = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  // Where the control sat when its anchors were last taken: its bounds and
  // the parent's client size then.
  TRect FAnchorOrigin;
  TSize FAnchorParentSize;
  bool FAnchorMove = false;
  std::unique_ptr<TSizeConstraints> FConstraints;
  bool FAutoSize = false;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clWindow;
  bool FParentColor = true;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  bool FSettingParentFont = false;
  std::string FText;
  std::string FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  TCursor FCursor = crDefault;
  TPopupMenu* FPopupMenu = nullptr;
  int FWheelAccumulator = 0;
};

// --- TWinControl -------------------------------------------------------------------------

// What CreateParams fills before the window is made. Style and ExStyle take
// the Windows bits below; a top-level window (no parent) uses them for its
// kind of frame; WndParent is the window it belongs to.
struct TCreateParams {
  std::string Caption;
  unsigned Style = 0;
  unsigned ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  TWinControl* WndParent = nullptr;
  std::string WinClassName;
};
constexpr unsigned WS_POPUP = 0x80000000u;
constexpr unsigned WS_CHILD = 0x40000000u;
constexpr unsigned WS_VISIBLE = 0x10000000u;
constexpr unsigned WS_DISABLED = 0x08000000u;
constexpr unsigned WS_CLIPSIBLINGS = 0x04000000u;
constexpr unsigned WS_CLIPCHILDREN = 0x02000000u;
constexpr unsigned WS_CAPTION = 0x00C00000u;
constexpr unsigned WS_BORDER = 0x00800000u;
constexpr unsigned WS_DLGFRAME = 0x00400000u;
constexpr unsigned WS_VSCROLL = 0x00200000u;
constexpr unsigned WS_HSCROLL = 0x00100000u;
constexpr unsigned WS_SYSMENU = 0x00080000u;
constexpr unsigned WS_THICKFRAME = 0x00040000u;
constexpr unsigned WS_TABSTOP = 0x00010000u;
constexpr unsigned WS_MINIMIZEBOX = 0x00020000u;
constexpr unsigned WS_MAXIMIZEBOX = 0x00010000u;
constexpr unsigned WS_EX_DLGMODALFRAME = 0x00000001u;
constexpr unsigned WS_EX_TOPMOST = 0x00000008u;
constexpr unsigned WS_EX_ACCEPTFILES = 0x00000010u;
constexpr unsigned WS_EX_TOOLWINDOW = 0x00000080u;
constexpr unsigned WS_EX_CLIENTEDGE = 0x00000200u;

// A control with a window: it can hold children, take the focus and get keys.
class TWinControl : public TControl {
  VX_CLASS(TWinControl, TControl)

 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // --- Children ---------------------------------------------------------------
  // Window-less children first, then the windowed ones, each in insertion order.
  int ControlCount() const { return static_cast<int>(FControls.size() + FWinControls.size()); }
  TControl* Controls(int Index) const;
  bool ContainsControl(TControl* Control) const;
  // The visible child at P (client coordinates), windowed ones first; nullptr when none.
  TControl* ControlAtPos(const TPoint& P, bool AllowDisabled) const;
  // The child named AName (compared without regard to case), nullptr when none.
  TControl* FindChildControl(const std::string& AName) const;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  // Sends the message to every child.
  void Broadcast(TMessage& Message);
  void NotifyControls(unsigned Msg);
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, int Order) override;

  // --- Aligning ------------------------------------------------------------------
  // Lays the children out: alTop, alBottom, alLeft, alRight, alClient in
  // that order, each kind by position (ties in insertion order), AControl
  // first among its kind; then anchored children follow the size change.
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  // The area children are aligned in (the client rectangle less borders).
  virtual void AdjustClientRect(TRect& Rect);
  void Realign();
  void DisableAlign();
  void EnableAlign();

  // --- The window ("handle") -------------------------------------------------------
  // The control's widget, created (with its parents') when needed.
  QWidget* Handle();
  bool HandleAllocated() const { return Widget() != nullptr; }
  void HandleNeeded();
  // Destroys the window and makes it again (children too); nothing when it has none.
  void RecreateWnd();
  // Creates the window now (children's too) when the parent has one.
  virtual void CreateHandle();
  virtual void DestroyHandle();

  // --- Focus and keys ----------------------------------------------------------------
  int TabOrder() const;
  void SetTabOrder(int Value);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value);
  // Visible and enabled, with every parent up to the form.
  virtual bool CanFocus() const;
  // True when it is the focused control of the active form.
  bool Focused() const;
  // Gives it the focus; raises EInvalidOperation "Cannot focus a disabled or
  // invisible window" when it cannot take it.
  virtual void SetFocus();
  // The windowed children in tab order, depth first.
  void GetTabOrderList(std::vector<TWinControl*>& List) const;
  // The next (or previous) control after CurControl in tab order within this
  // control; with CheckTabStop only those with TabStop; CheckParent: only
  // direct children.
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent) const;
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  void SelectFirst();

  // --- Painting for print ----------------------------------------------------------------
  // Paints the control and its visible children into the canvas at (X, Y),
  // with csPaintCopy in the ControlState of each while they paint. Works on
  // controls that are not showing (hidden pages, windows never shown) and on
  // controls larger than the screen: the window is made when needed.
  void PaintTo(TCanvas* Canvas, int X, int Y);
  // The brush that erases the background (its colour follows Color).
  TBrush* Brush() const { return FBrush.get(); }

  // --- Events --------------------------------------------------------------------------
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  // --- Called by the layer's widgets (not for other code) -----------------------------
  // A key went down or up in the control's window: runs the dialog-key,
  // key-preview, KeyDown/KeyPress steps. Char is the typed character (code
  // page 1250, 0 for none); on return it holds what KeyPress left of it, for
  // a control whose window types it. A character the control does not keep
  // (no DLGC_WANTCHARS), or typed with Alt, goes to the form as
  // CM_DIALOGCHAR first (accelerators); with Alt it never reaches KeyPress.
  // True when the key was used.
  bool DispatchKey(bool Down, uint16_t Key, char& Char, TShiftState Shift);
  void DispatchFocus(bool In);
  void DispatchDrop(const TDropFiles& Drop);
  const TRegion* WindowRegion() const { return FWindowRegion.get(); }
  void SetWindowRegion(const TRegion* Region);
  bool AcceptsDropFiles() const { return FAcceptDropFiles; }
  void SetAcceptsDropFiles(bool Value);

 protected:
  // --- The handle life cycle ------------------------------------------------------------
  // Fills the window's creation parameters; the base gives a child window
  // (WS_CHILD | WS_CLIPSIBLINGS) at the control's bounds, or a top-level one
  // when the control has no parent.
  virtual void CreateParams(TCreateParams& Params);
  // Makes the window: CreateParams, then CreateWindowHandle. Override to set
  // up the new window (call the inherited one first); the children are made after it.
  virtual void CreateWnd();
  // Makes the widget from the parameters (NewWidget, then the frame flags).
  virtual void CreateWindowHandle(const TCreateParams& Params);
  // Called before the window goes; then DestroyWindowHandle frees it.
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  void CreateWidget() override;
  void DestroyWidget() override;
  void UpdateWidgetState() override;
  void SizeChanged() override;

  // --- Keys ----------------------------------------------------------------------------------
  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  // Gives the form (with KeyPreview) and then the control the key; true when it was used up.
  bool DoKeyDown(uint16_t& Key, TShiftState Shift);
  bool DoKeyPress(char& Key);
  bool DoKeyUp(uint16_t& Key, TShiftState Shift);
  virtual void DoEnter();
  virtual void DoExit();

  // --- Message handlers ------------------------------------------------------------------------
  void WndProc(TMessage& Message) override;
  // WM_SIZE: Resize (OnResize) then re-align the children.
  virtual void WMSize(TMessage& Message);
  virtual void WMSetFocus(TMessage& Message);
  virtual void WMKillFocus(TMessage& Message);
  // WM_ERASEBKGND (WParam: the HDC): fills the client area with Brush.
  virtual void WMEraseBkgnd(TMessage& Message);
  // WM_PAINT (WParam: the HDC): PaintWindow.
  virtual void WMPaint(TMessage& Message);
  // Which keys the control keeps for itself (DLGC_*); the base keeps none.
  virtual void WMGetDlgCode(TMessage& Message);
  virtual void WMDropFiles(TMessage& Message);
  virtual void CMEnter(TMessage& Message);
  virtual void CMExit(TMessage& Message);
  // A key the focused control does not keep (Tab, arrows, Enter, Esc ...):
  // the base passes it to every child (buttons react to Enter and Esc).
  virtual void CMDialogKey(TMessage& Message);
  virtual void CMDialogChar(TMessage& Message);
  void CMColorChanged(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void CMEnabledChanged(TMessage& Message) override;
  void CMVisibleChanged(TMessage& Message) override;
  virtual void CMRecreateWnd(TMessage& Message);
  // Paints the window's own content (children paint themselves).
  virtual void PaintWindow(HDC DC);
  void PaintControl(TCanvas* ACanvas) override;
  void ReadState(TReader* Reader) override;
  void Loaded() override;
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  // The window system moved or resized a top-level window to this client
  // area (screen coordinates); the base takes it as the bounds.
  virtual void WindowBoundsChanged(int ClientX, int ClientY, int ClientWidth, int ClientHeight);

 private:
  friend class TControl;
  friend class TCustomForm;
  void AlignControl(TControl* AControl);
  void Insert(TControl* AControl);
  void Remove(TControl* AControl);
  void SetPaintCopy(bool On);
  void RestackWidgets();

  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FWinControls;
  std::vector<TWinControl*> FTabList;
  std::unique_ptr<TBrush> FBrush;
  int FAlignLevel = 0;
  bool FTabStop = false;
  bool FAcceptDropFiles = false;
  std::unique_ptr<TRegion> FWindowRegion;
};

// --- TGraphicControl, TCustomControl ------------------------------------------------------

// A control's canvas: draws while the control paints (Paint); at other
// times it measures text but draws nothing (call Invalidate instead).
class TControlCanvas : public TCanvas {
  VX_CLASS(TControlCanvas, TCanvas)

 public:
  TControlCanvas() = default;
  TControl* Control() const { return FControl; }
  void SetControl(TControl* Value) { FControl = Value; }
  TSize DeviceSize() const override;
  // Runs Paint with the canvas drawing on DC's painter (locked meanwhile).
  void PaintOn(HDC DC, const std::function<void()>& Paint);

 private:
  TControl* FControl = nullptr;
};

// A control without a window of its own: it cannot take the focus or hold
// children; it paints over its parent (transparent unless csOpaque).
class TGraphicControl : public TControl {
  VX_CLASS(TGraphicControl, TControl)

 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const { return FCanvas.get(); }

 protected:
  // Draws the control on Canvas(); the base draws nothing.
  virtual void Paint() {}
  void PaintControl(TCanvas* ACanvas) override;

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// A windowed control that paints itself.
class TCustomControl : public TWinControl {
  VX_CLASS(TCustomControl, TWinControl)

 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* Canvas() const { return FCanvas.get(); }

 protected:
  // Draws the control on Canvas(), after the background is erased.
  virtual void Paint() {}
  void PaintWindow(HDC DC) override;

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// --- Helpers ----------------------------------------------------------------------------------

// The form a control sits on (nullptr when none).
TCustomForm* GetParentForm(const TControl* Control);
// The control that holds the mouse capture, or nullptr; setting one takes it
// from the control that has it.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
// The control under a screen point (nullptr when none of ours).
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled);
// The window's own enabled state, apart from the control's Enabled: a
// disabled control whose window is enabled gets the mouse but can never take
// the focus (CanFocus asks Enabled). Nothing before the window exists; the
// layer gives the window the control's Enabled again whenever that changes
// or the window's state is renewed (UpdateWidgetState, CMEnabledChanged), so
// a control that keeps its window enabled calls this from both.
void EnableWindow(TWinControl* Control, bool Enable);
// The system's warning sound (MB_OK, MB_ICONERROR ... as Type).
void MessageBeep(unsigned Type = 0);
// The short (before "|") and long (after it) part of a hint.
std::string GetShortHint(const std::string& Hint);
std::string GetLongHint(const std::string& Hint);

// Registers the control classes of this unit by name.
void RegisterControlClasses();

}  // namespace vx
