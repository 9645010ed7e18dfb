/*
 * Implements the label, edit, memo, push button, check box, radio button and group box. An edit
 * keeps its own text (FEditText) and selection as the authority. A TEditView wraps a QLineEdit or
 * QPlainTextEdit and converts line breaks and positions. Keys and composed input from that widget
 * reach WidgetKey and WidgetChars first, which type through TypeText and SetSelText. Writes made
 * by code set FUpdating so the widget's change signal is ignored, while user edits return through
 * WidgetTextChanged. WndProc answers the Windows edit messages from this state. The push button
 * and check box track a pressed state from the mouse and Space.
 */
#include "ui/StdCtrls.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTextBlock>

#include <algorithm>
#include <limits>

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"
#include "ui/CodePageInput.h"
#include "ui/ControlWidget.h"
#include "ui/DrawUtils.h"
#include "ui/Forms.h"
#include "ui/FrameWidget.h"
#include "ui/QtBridge.h"

namespace vx {

// Finds the first single '&' and compares the next character with Key, ignoring case. A doubled
// pair is skipped, and a '&' at the very end is no mark. In "&&Save &As" the pair is passed over
// and 'a' matches. Only the first mark counts.
bool IsAccel(char Key, const std::string& Caption) {
  for (size_t I = 0; I + 1 < Caption.size(); ++I) {
    if (Caption[I] != '&') continue;
    if (Caption[I + 1] == '&') {
      ++I;  // "&&" is a plain "&"
      continue;
    }
    return AnsiUpperChar(Caption[I + 1]) == AnsiUpperChar(Key);
  }
  return false;
}

void DrawControlText(TCanvas* C, const std::string& Text, TRect& R, unsigned Flags, bool Enabled) {
  // Enabled text, or a measurement only, draws once. Disabled text is drawn embossed: highlight
  // colour one pixel down and right, then shadow colour in place. R and the font colour end as
  // they were.
  if (Enabled || (Flags & DT_CALCRECT)) {
    DrawText(C, Text, R, Flags);
    return;
  }
  TColor Old = C->Font()->Color();
  OffsetRect(R, 1, 1);
  C->Font()->SetColor(clBtnHighlight);
  DrawText(C, Text, R, Flags);
  OffsetRect(R, -1, -1);
  C->Font()->SetColor(clBtnShadow);
  DrawText(C, Text, R, Flags);
  C->Font()->SetColor(Old);
}

namespace {

// Resizing and OnChange are held back while the component's properties are being read.
bool Loading(const TComponent* C) {
  return C->ComponentState().Contains(csLoading) || C->ComponentState().Contains(csReading);
}

unsigned AlignmentFlags(TAlignment A) {
  switch (A) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
  }
}

}  // namespace

// --- TCustomLabel ------------------------------------------------------------------------------------

VX_CLASS_IMPL(TCustomLabel) {}

VX_CLASS_IMPL(TLabel) {
  P.Prop("Alignment", &TLabel::Alignment, &TLabel::SetAlignment).Default(taLeftJustify);
  P.Prop("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize).Default(true);
  P.Prop("Caption", &TLabel::Caption, &TLabel::SetCaption);
  P.Prop("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl);
  P.Prop("Layout", &TLabel::Layout, &TLabel::SetLayout).Default(tlTop);
  P.Prop("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar).Default(true);
  P.Prop("Transparent", &TLabel::Transparent, &TLabel::SetTransparent).Default(false);
  P.Prop("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap).Default(false);
}

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Include(csOpaque);
  FControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 65, 17);
  // TControl's setter is called rather than this class's, so nothing is measured in the
  // constructor.
  TControl::SetAutoSize(true);
}

std::string TCustomLabel::GetLabelText() const { return Caption(); }

void TCustomLabel::DoDrawText(TRect& Rect, unsigned Flags) {
  std::string Text = GetLabelText();
  // An empty caption (or a lone accelerator mark) still measures one line.
  if ((Flags & DT_CALCRECT) && (Text.empty() || (FShowAccelChar && Text == "&"))) Text += ' ';
  // With accelerators hidden, a '&' draws as itself and nothing is underlined.
  if (!FShowAccelChar) Flags |= DT_NOPREFIX;
  TCanvas* C = Canvas();
  C->SetFont(Font());
  DrawControlText(C, Text, Rect, Flags, Enabled());
}

void TCustomLabel::Paint() {
  TCanvas* C = Canvas();
  if (!FTransparent) {
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(ClientRect());
  }
  C->Brush()->SetStyle(bsClear);
  TRect R = ClientRect();
  unsigned Flags = DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0) | AlignmentFlags(FAlignment);
  // For centred and bottom layouts the text is measured first. With a height of 17 and text 13
  // high, bottom moves it down 4 and centre moves it down 2.
  if (FLayout != tlTop) {
    TRect Calc = R;
    DoDrawText(Calc, Flags | DT_CALCRECT);
    OffsetRect(R, 0, FLayout == tlBottom ? Height() - Calc.Bottom : (Height() - Calc.Bottom) / 2);
  }
  DoDrawText(R, Flags);
}

void TCustomLabel::AdjustBounds() {
  // Nothing happens without AutoSize or while loading; Loaded measures once reading ends.
  if (!AutoSize() || Loading(this)) return;
  TRect R = ClientRect();
  DoDrawText(R, DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? DT_WORDBREAK : 0));
  int X = Left();
  // A right-justified label keeps its right edge. A label 65 wide at Left 10 that measures 40
  // moves to Left 35 and becomes 40 wide.
  if (FAlignment == taRightJustify) X += Width() - R.Right;
  SetBounds(X, Top(), R.Right, R.Bottom);
}

void TCustomLabel::Loaded() {
  inherited::Loaded();
  AdjustBounds();
}

void TCustomLabel::SetAutoSize(bool Value) {
  if (AutoSize() == Value) return;
  TControl::SetAutoSize(Value);
  AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value) {
  if (FFocusControl == Value) return;
  // The old focus control is no longer watched and the new one is, so Notification can drop the
  // pointer when that control is removed.
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = Value;
  if (Value) Value->FreeNotification(this);
}

void TCustomLabel::SetLayout(TTextLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value) {
  if (FShowAccelChar == Value) return;
  FShowAccelChar = Value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  // csOpaque stays set only while Paint fills the whole background.
  if (Value) FControlStyle.Exclude(csOpaque);
  else FControlStyle.Include(csOpaque);
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TCustomLabel::WndProc(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR) {
    // The label focuses FocusControl when the label is enabled, shows accelerators and the key
    // matches its caption; Result 1 reports the key used. Every dialog character stops here, used
    // or not, and never reaches the inherited handler.
    if (FFocusControl && Enabled() && FShowAccelChar && IsAccel(static_cast<char>(Message.WParam), Caption()) &&
        FFocusControl->CanFocus()) {
      FFocusControl->SetFocus();
      Message.Result = 1;
    }
    return;
  }
  inherited::WndProc(Message);
}

void TCustomLabel::CMTextChanged(TMessage& Message) {
  inherited::CMTextChanged(Message);
  Invalidate();
  // A new caption can change an auto-sized label's size.
  AdjustBounds();
}

void TCustomLabel::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  // A new font remeasures an auto-sized label.
  AdjustBounds();
}

// --- The edit's window ------------------------------------------------------------------------------

// What TCustomEdit needs of its Qt widget. Positions and texts are the
// control's: code page 1250, a memo's line breaks as CR LF (two characters).
class TEditView {
 public:
  virtual ~TEditView() = default;
  virtual QWidget* AsWidget() = 0;
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& Value) = 0;
  // With no selection, both views give the caret as Start and 0 as Length.
  virtual void Selection(int& Start, int& Length) const = 0;
  // Selects Length characters from Start, the caret at their end.
  virtual void SetSelection(int Start, int Length) = 0;
  // Replaces the selection (an undoable step).
  virtual void Insert(const std::string& Value) = 0;
  virtual void SetReadOnly(bool Value) = 0;
  virtual bool CanUndo() const = 0;
  virtual void Undo() = 0;
  // Forgets the undo history. CreateWnd calls it after restoring the text, so the restored text
  // cannot be undone.
  virtual void ClearUndo() = 0;
  virtual void SetAlignment(TAlignment Value) = 0;
  virtual void SetTextMargins(int Left, int Top, int Right, int Bottom) = 0;
  virtual void SetPasswordChar(char Value) = 0;
};

namespace {

// The password character through the style's hint.
class TPasswordStyle : public QProxyStyle {
 public:
  // Each instance wraps a new Fusion style; FChar holds the password character in Qt's string
  // form.
  explicit TPasswordStyle(char Char) : QProxyStyle(QStyleFactory::create("Fusion")), FChar(ToQString(std::string(1, Char))) {}
  int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                QStyleHintReturn* Return) const override {
    // An empty FChar leaves the base style's character. A mask delay of 0 never shows a typed
    // character in the clear.
    if (Hint == SH_LineEdit_PasswordCharacter && !FChar.isEmpty()) return FChar.at(0).unicode();
    if (Hint == SH_LineEdit_PasswordMaskDelay) return 0;
    return QProxyStyle::styleHint(Hint, Option, Widget, Return);
  }

 private:
  QString FChar;
};

// Key events of the edit's windows go through the control first.
template <class QBase>
class TEditWidget : public TWidgetBridge<QBase> {
 public:
  TEditWidget(TCustomEdit* Edit, QWidget* Parent) : TWidgetBridge<QBase>(Edit, Parent, false) {
    // Input methods are enabled, so composed text arrives in inputMethodEvent.
    this->setAttribute(Qt::WA_InputMethodEnabled, true);
  }
  TCustomEdit* Edit() const { return static_cast<TCustomEdit*>(this->Control()); }

 protected:
  void keyPressEvent(QKeyEvent* E) override { Key(E, true); }
  void keyReleaseEvent(QKeyEvent* E) override { Key(E, false); }
  void inputMethodEvent(QInputMethodEvent* E) override {
    // Without a control the widget acts as plain Qt.
    if (!Edit()) return QBase::inputMethodEvent(E);
    E->accept();
    std::string Chars;
    // The base handler is not called, so the widget never inserts the commit itself. A refusal
    // goes to RefusedAtSelection, and nothing is typed.
    if (!TakeUserText(E->commitString(), Chars, RefusedAtSelection())) return;
    // The characters then go one by one through the control's key press handling.
    if (!Chars.empty()) RunGuarded(Edit(), [&] { Edit()->WidgetChars(Chars); });
  }
  // The control's popup menu (or none) instead of Qt's own.
  void contextMenuEvent(QContextMenuEvent* E) override { E->accept(); }
  // Refused input that was to go in at the selection: the control tells it.
  TTextRefusal RefusedAtSelection() {
    // Edit() is looked up when a refusal happens, not when the callback is made, so a detached
    // widget reports nothing.
    return [this](const std::string& Text) {
      if (TCustomEdit* C = Edit()) RunGuarded(C, [&] { C->WidgetTextRefused(Text, false); });
    };
  }

 private:
  void Key(QKeyEvent* E, bool Down) {
    TCustomEdit* C = Edit();
    if (!C) return Down ? QBase::keyPressEvent(E) : QBase::keyReleaseEvent(E);
    // The control sees a virtual key, a code-page character (0 when there is none) and the shift
    // state instead of the Qt event.
    uint16_t VK = VirtualKeyOf(E);
    char Ch = CharOf(E);
    TShiftState Shift = ShiftOf(E->modifiers());
    // Qt reports Shift+Tab as Backtab; Shift is added so the control sees it held.
    if (E->key() == Qt::Key_Backtab) Shift.Include(ssShift);
    bool Used = true;
    RunGuarded(C, [&] { Used = C->WidgetKey(VK, Ch, Shift, Down); });
    // A key the control used, or one after which the widget lost its control, is consumed here.
    if (Used || !Edit()) {
      E->accept();
      return;
    }
    // A character that code page 1250 cannot hold is not typed (CharOf gave
    // none); the user hears it refused.
    if (Down && Ch == 0 && !E->text().isEmpty()) {
      std::string Ansi;
      const bool Refused = !TakeUserText(E->text(), Ansi, RefusedAtSelection());
      // The key is swallowed when the conversion refused it or when it would print a character.
      // Other texts, such as control characters, reach Qt.
      if (Refused || E->text().at(0).isPrint()) {
        E->accept();
        return;
      }
    }
    // Keys the control left unused, such as Backspace and Ctrl+A, get Qt's own handling.
    if (Down) QBase::keyPressEvent(E);
    else QBase::keyReleaseEvent(E);
  }
};

class TLineEditWidget : public TEditWidget<QLineEdit>, public TEditView {
 public:
  TLineEditWidget(TCustomEdit* Edit, QWidget* Parent) : TEditWidget<QLineEdit>(Edit, Parent) {
    // The control paints the border around this widget, so Qt's frame is off. TypeText enforces
    // the length limit, so Qt's limit is lifted.
    setFrame(false);
    setMaxLength(std::numeric_limits<int>::max());
    // A text dropped from another program; the control tells a refusal.
    KeepToCodePage(this, [this](const std::string& Text) {
      if (TCustomEdit* C = this->Edit()) RunGuarded(C, [&] { C->WidgetTextRefused(Text, true); });
    });
    // Each change of the text reaches WidgetTextChanged, which ignores the changes the control
    // makes itself.
    QObject::connect(this, &QLineEdit::textChanged, this, [this] {
      if (TCustomEdit* C = this->Edit()) RunGuarded(C, [C] { C->WidgetTextChanged(); });
    });
  }
  QWidget* AsWidget() override { return this; }
  std::string Text() const override { return FromQString(text()); }
  void SetText(const std::string& Value) override { setText(ToQString(Value)); }
  void Selection(int& Start, int& Length) const override {
    if (hasSelectedText()) {
      Start = selectionStart();
      Length = static_cast<int>(selectedText().size());
    } else {
      Start = cursorPosition();
      Length = 0;
    }
  }
  void SetSelection(int Start, int Length) override {
    // A zero length only places the caret and drops any selection.
    if (Length > 0) setSelection(Start, Length);
    else setCursorPosition(Start);
  }
  void Insert(const std::string& Value) override { insert(ToQString(Value)); }
  void SetReadOnly(bool Value) override { setReadOnly(Value); }
  bool CanUndo() const override { return isUndoAvailable(); }
  void Undo() override { undo(); }
  void ClearUndo() override {
    // QLineEdit keeps its history until its text is set.
    int S = 0, L = 0;
    Selection(S, L);
    // Signals are blocked so rewriting the same text does not reach WidgetTextChanged. The
    // selection is put back afterwards because setText moves the caret to the end.
    bool Blocked = blockSignals(true);
    QString T = text();
    setText(T);
    blockSignals(Blocked);
    SetSelection(S, L);
  }
  void SetAlignment(TAlignment Value) override {
    Qt::Alignment H = Value == taRightJustify ? Qt::AlignRight : Value == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    // Vertical alignment is always top.
    setAlignment(H | Qt::AlignTop);
  }
  void SetTextMargins(int Left, int Top, int Right, int Bottom) override { setTextMargins(Left, Top, Right, Bottom); }
  void SetPasswordChar(char Value) override {
    // A zero character returns to normal echo and the application style, and the proxy style is
    // deleted.
    if (Value == 0) {
      setEchoMode(QLineEdit::Normal);
      setStyle(nullptr);
      delete FStyle;
      FStyle = nullptr;
      return;
    }
    // The new style is set before the old one is deleted, so the widget never holds a deleted
    // style.
    auto* S = new TPasswordStyle(Value);
    setStyle(S);
    delete FStyle;
    FStyle = S;
    setEchoMode(QLineEdit::Password);
  }
  ~TLineEditWidget() override {
    // The style is detached before it is deleted, as in SetPasswordChar.
    setStyle(nullptr);
    delete FStyle;
  }

 private:
  QStyle* FStyle = nullptr;
};

// A memo's window: QPlainTextEdit keeps lines as blocks joined by "\n"; the
// control counts CR LF.
class TMemoWidget : public TEditWidget<QPlainTextEdit>, public TEditView {
 public:
  TMemoWidget(TCustomEdit* Edit, QWidget* Parent) : TEditWidget<QPlainTextEdit>(Edit, Parent) {
    setFrameShape(QFrame::NoFrame);
    // Tab stays a key for the control instead of moving the focus in Qt; the control types it only
    // when the memo wants tabs.
    setTabChangesFocus(false);
    QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
      if (TCustomEdit* C = this->Edit()) RunGuarded(C, [C] { C->WidgetTextChanged(); });
    });
  }
  QWidget* AsWidget() override { return this; }
  std::string Text() const override { return ToControl(toPlainText()); }
  void SetText(const std::string& Value) override { setPlainText(FromControl(Value)); }
  void Selection(int& Start, int& Length) const override {
    QTextCursor C = textCursor();
    int A = ControlPos(C.selectionStart()), B = ControlPos(C.selectionEnd());
    Start = A;
    Length = B - A;
  }
  void SetSelection(int Start, int Length) override {
    QTextCursor C = textCursor();
    // characterCount includes the final block separator, so Max is the text's length; positions
    // past it are clamped.
    int Max = document()->characterCount() - 1;
    // Control positions count each CR LF as two and are turned into widget positions first.
    C.setPosition(std::clamp(WidgetPos(Start), 0, Max));
    if (Length > 0) C.setPosition(std::clamp(WidgetPos(Start + Length), 0, Max), QTextCursor::KeepAnchor);
    setTextCursor(C);
  }
  void Insert(const std::string& Value) override { insertPlainText(FromControl(Value)); }
  void SetReadOnly(bool Value) override { setReadOnly(Value); }
  bool CanUndo() const override { return document()->isUndoAvailable(); }
  void Undo() override { undo(); }
  void ClearUndo() override { document()->clearUndoRedoStacks(); }
  void SetAlignment(TAlignment Value) override {
    Qt::Alignment H = Value == taRightJustify ? Qt::AlignRight : Value == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    QTextOption O = document()->defaultTextOption();
    O.setAlignment(H);
    document()->setDefaultTextOption(O);
  }
  void SetTextMargins(int Left, int Top, int Right, int Bottom) override {
    setViewportMargins(Left, Top, Right, Bottom);
  }
  void SetPasswordChar(char) override {}

 protected:
  // A text dropped from another program.
  void insertFromMimeData(const QMimeData* Source) override {
    std::string Ansi;
    // Data without text goes to Qt unchanged. Text the code page cannot hold is refused and not
    // inserted.
    if (!Source->hasText() || TakeUserText(Source->text(), Ansi, RefusedAtSelection()))
      QPlainTextEdit::insertFromMimeData(Source);
  }

 private:
  // Each widget line feed becomes CR LF, so a two-line text grows by one character.
  static std::string ToControl(const QString& S) {
    std::string A = FromQString(S), R;
    R.reserve(A.size());
    for (char Ch : A) {
      if (Ch == '\n') R += '\r';
      R += Ch;
    }
    return R;
  }
  // CR LF and a lone CR both become one line feed, so "a" CR LF "b" CR "c" gives three lines.
  static QString FromControl(const std::string& S) {
    std::string R;
    R.reserve(S.size());
    for (size_t I = 0; I < S.size(); ++I) {
      if (S[I] == '\r' && I + 1 < S.size() && S[I + 1] == '\n') continue;
      R += S[I] == '\r' ? '\n' : S[I];
    }
    return ToQString(R);
  }
  // A widget position counts a line break once; the control's twice.
  int ControlPos(int W) const {
    // Adds one for each line break before widget position W. In the widget text ab, LF, cd,
    // position 4 (after c) gives 5.
    QString T = toPlainText();
    int N = std::min<int>(W, static_cast<int>(T.size()));
    return W + static_cast<int>(T.left(N).count(QChar('\n')));
  }
  // Walks the widget text, taking two control positions per break. Control position 5 in ab CR LF
  // cd gives 4. Position 3, between CR and LF, gives 3, the start of the next line.
  int WidgetPos(int C) const {
    QString T = toPlainText();
    int W = 0, P = 0;
    while (P < C && W < T.size()) {
      P += T.at(W) == QChar('\n') ? 2 : 1;
      ++W;
    }
    return W;
  }
};

}  // namespace

// --- TCustomEdit ------------------------------------------------------------------------------------

VX_CLASS_IMPL(TCustomEdit) {}

VX_CLASS_IMPL(TEdit) {
  P.Prop("AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect).Default(true);
  P.Prop("AutoSize", &TEdit::AutoSize, &TEdit::SetAutoSize).Default(true);
  P.Prop("BorderStyle", &TEdit::BorderStyle, &TEdit::SetBorderStyle).Default(bsSingle);
  P.Prop("CharCase", &TEdit::CharCase, &TEdit::SetCharCase).Default(ecNormal);
  P.Prop("Color", &TEdit::Color, &TEdit::SetColor).Default(clWindow);
  P.Prop("Ctl3D", &TEdit::Ctl3D, &TEdit::SetCtl3D).Default(true);
  P.Prop("HideSelection", &TEdit::HideSelection, &TEdit::SetHideSelection).Default(true);
  P.Prop("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength).Default(0);
  P.Prop("ParentColor", &TEdit::ParentColor, &TEdit::SetParentColor).Default(false);
  P.Prop("ParentCtl3D", &TEdit::ParentCtl3D, &TEdit::SetParentCtl3D).Default(true);
  P.Prop("PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar).Default('\0');
  P.Prop("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly).Default(false);
  P.Prop("TabStop", &TEdit::TabStop, &TEdit::SetTabStop).Default(true);
  P.Prop("Text", &TEdit::Text, &TEdit::SetText);
  P.Prop("OnChange", &TEdit::OnChange);
}

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  // The text lives in FEditText, not in the caption.
  FControlStyle.Exclude(csSetCaption);
  FControlStyle.Include(csClickEvents);
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  TControl::SetAutoSize(true);
}

TCustomEdit::~TCustomEdit() = default;

// --- Properties ---

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  UpdateWidgetState();
  if (QWidget* W = Widget()) W->update();
  // A border change moves the editor inside the frame, repaints it and recomputes the auto height.
  AdjustSize();
}

void TCustomEdit::SetCtl3D(bool Value) {
  // Setting Ctl3D directly stops following the parent, even when the value does not change.
  FParentCtl3D = false;
  if (FCtl3D == Value) return;
  FCtl3D = Value;
  UpdateWidgetState();
  if (QWidget* W = Widget()) W->update();
  AdjustSize();
}

void TCustomEdit::SetParentCtl3D(bool Value) {
  FParentCtl3D = Value;
  // The forms are three-dimensional: a control that follows its parent is too.
  if (Value && !FCtl3D) {
    SetCtl3D(true);
    // SetCtl3D cleared the flag, so it is set again.
    FParentCtl3D = true;
  }
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
  if (FCharCase == Value) return;
  FCharCase = Value;
  // The stored text is recased and written as if by code, which clears Modified and moves the
  // caret to the start.
  SetTextFromCode(ApplyCharCase(FEditText));
}

void TCustomEdit::SetHideSelection(bool Value) {
  if (FHideSelection == Value) return;
  FHideSelection = Value;
  ApplyViewState();
}

// A negative limit becomes 0, which TypeText treats as no limit.
void TCustomEdit::SetMaxLength(int Value) { FMaxLength = std::max(0, Value); }

void TCustomEdit::SetPasswordChar(char Value) {
  if (FPasswordChar == Value) return;
  FPasswordChar = Value;
  if (FView) FView->SetPasswordChar(Value);
}

void TCustomEdit::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  // The widget takes WindowReadOnly(), not ReadOnly alone.
  if (FView) FView->SetReadOnly(WindowReadOnly());
}

bool TCustomEdit::Modified() const { return FModified; }
void TCustomEdit::SetModified(bool Value) { FModified = Value; }
bool TCustomEdit::CanUndo() const { return FView && FView->CanUndo(); }

std::string TCustomEdit::ApplyCharCase(const std::string& Value) const {
  switch (FCharCase) {
    case ecUpperCase: return AnsiUpperCase(Value);
    case ecLowerCase: return AnsiLowerCase(Value);
    default: return Value;
  }
}

// --- Text and selection ---

std::string TCustomEdit::GetText() const { return FEditText; }

void TCustomEdit::SetText(const std::string& Value) { SetTextFromCode(ApplyCharCase(Value)); }

// A write by code changes nothing when the text is equal. Otherwise Modified is cleared and the
// caret goes to the start. FUpdating keeps the widget's change signal from being taken as a user
// edit. CM_TEXTCHANGED follows every change, and OnChange follows only outside loading.
void TCustomEdit::SetTextFromCode(std::string Value) {
  if (Value == FEditText) return;
  FEditText = std::move(Value);
  FModified = false;
  FSelStart = 0;
  FSelLength = 0;
  if (FView) {
    FUpdating = true;
    TFinally Done([this] { FUpdating = false; });
    FView->SetText(FEditText);
    FView->SetSelection(0, 0);
  }
  Perform(CM_TEXTCHANGED);
  if (!Loading(this)) Change();
}

void TCustomEdit::ChangeTextByUser(const std::string& Value, int CaretPos, int SelLen) {
  // A user edit applies the selection even when the text is unchanged. Only a real change sets
  // Modified and calls Change.
  bool Changed = Value != FEditText;
  if (FView) {
    FUpdating = true;
    TFinally Done([this] { FUpdating = false; });
    if (Changed) FView->SetText(Value);
    FView->SetSelection(CaretPos, SelLen);
  }
  FSelStart = CaretPos;
  FSelLength = SelLen;
  if (!Changed) return;
  FEditText = Value;
  FModified = true;
  Perform(CM_TEXTCHANGED);
  Change();
}

void TCustomEdit::WidgetTextChanged() {
  // Ignores writes the control makes while FUpdating is set, and echoes of text it already holds.
  if (FUpdating || !FView) return;
  std::string T = FView->Text();
  if (T == FEditText) return;
  FEditText = std::move(T);
  FModified = true;
  Perform(CM_TEXTCHANGED);
  Change();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

int TCustomEdit::SelStart() const {
  // Without a window the stored selection is given; with one, the widget's selection is read each
  // time.
  if (!FView) return FSelStart;
  int S = 0, L = 0;
  FView->Selection(S, L);
  return S;
}

int TCustomEdit::SelLength() const {
  if (!FView) return FSelLength;
  int S = 0, L = 0;
  FView->Selection(S, L);
  return L;
}

void TCustomEdit::SetSelStart(int Value) {
  // The start is clamped to the text and the selection collapses: on a 3-character text, 7 becomes
  // 3.
  Value = std::clamp(Value, 0, static_cast<int>(FEditText.size()));
  FSelStart = Value;
  FSelLength = 0;
  if (FView) FView->SetSelection(Value, 0);
}

void TCustomEdit::SetSelLength(int Value) {
  int S = SelStart();
  // The length is kept within what follows the start: start 2 on a 5-character text allows at most
  // 3.
  Value = std::clamp(Value, 0, static_cast<int>(FEditText.size()) - S);
  FSelStart = S;
  FSelLength = Value;
  if (FView) FView->SetSelection(S, Value);
}

std::string TCustomEdit::SelText() const {
  int S = SelStart(), L = SelLength();
  // A start past the end gives an empty string.
  return FEditText.substr(std::min<size_t>(S, FEditText.size()), L);
}

void TCustomEdit::SetSelText(const std::string& Value) {
  std::string S = ApplyCharCase(Value);
  if (FView) {
    // With a window, the widget replaces its selection as an undoable step, and its change signal
    // brings the new text into FEditText.
    FView->Insert(S);
    return;
  }
  // Without a window the text is spliced here. In "hello" with "ell" selected (start 1, length 3),
  // typing "a" gives "hao" with the caret at 2.
  int Start = std::min<int>(FSelStart, static_cast<int>(FEditText.size()));
  std::string T = FEditText;
  T.replace(Start, std::min<int>(FSelLength, static_cast<int>(T.size()) - Start), S);
  ChangeTextByUser(T, Start + static_cast<int>(S.size()));
}

void TCustomEdit::SelectAll() {
  SetSelStart(0);
  SetSelLength(static_cast<int>(FEditText.size()));
}

void TCustomEdit::Clear() { SetText(""); }
// These go through Perform, so overridden handlers such as TSpinEdit's WMPaste and WMCut apply to
// them too.
void TCustomEdit::ClearSelection() { Perform(WM_CLEAR); }
void TCustomEdit::ClearUndo() {
  if (FView) FView->ClearUndo();
}
void TCustomEdit::Undo() { Perform(WM_UNDO); }
void TCustomEdit::CopyToClipboard() { Perform(WM_COPY); }
void TCustomEdit::CutToClipboard() { Perform(WM_CUT); }
void TCustomEdit::PasteFromClipboard() { Perform(WM_PASTE); }

void TCustomEdit::TypeText(const std::string& Value) {
  // A read-only window beeps and takes nothing.
  if (WindowReadOnly()) {
    MessageBeep();
    return;
  }
  std::string S = ApplyCharCase(Value);
  if (FMaxLength > 0) {
    // The selection counts as freed room. With MaxLength 10 and a text of 8 with 3 selected, 5
    // remain, so 7 characters are cut to 5. No room at all beeps.
    int Room = FMaxLength - (static_cast<int>(FEditText.size()) - SelLength());
    if (Room <= 0) {
      MessageBeep();
      return;
    }
    if (static_cast<int>(S.size()) > Room) S.resize(Room);
  }
  SetSelText(S);
}

// --- Keys ---

bool TCustomEdit::WidgetKey(uint16_t Key, char Char, TShiftState Shift, bool Down) {
  char C = Char;
  // Key releases go only to the control's own handlers.
  if (!Down) return DispatchKey(false, Key, C, Shift);
  // DispatchKey runs the control's key handlers and may change C; a key it reports used goes no
  // further.
  if (DispatchKey(true, Key, C, Shift)) return true;
  // What is left goes to the window as a Windows edit takes it.
  if (Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl)) return true;
  // Shift+Insert, Ctrl+Insert and Shift+Delete are paste, copy and cut.
  if (Key == VK_INSERT && Shift.Contains(ssShift)) return Perform(WM_PASTE), true;
  if (Key == VK_INSERT && Shift.Contains(ssCtrl)) return Perform(WM_COPY), true;
  if (Key == VK_DELETE && Shift.Contains(ssShift)) return Perform(WM_CUT), true;
  if (C == 0) return Char != 0;  // a character used up by KeyPress types nothing
  // This is reached only with a character. The control characters for Ctrl+C, V, X and Z become
  // the clipboard and undo messages.
  switch (C) {
    case 3: Perform(WM_COPY); return true;
    case 22: Perform(WM_PASTE); return true;
    case 24: Perform(WM_CUT); return true;
    case 26: Perform(WM_UNDO); return true;
    case 1: return false;  // Ctrl+A selects all
    case 8: return false;  // Backspace: the window deletes
    case '\r':
    case '\n':
      // Enter types CR LF only in a multi-line window that wants all keys, as a memo with
      // WantReturns does; elsewhere it beeps.
      if (MultiLine() && (Perform(WM_GETDLGCODE) & DLGC_WANTALLKEYS)) TypeText("\r\n");
      else MessageBeep();
      return true;
    case '\t':
      // Tab is typed only by a memo with WantTabs; otherwise it types nothing here.
      if (MultiLine() && (Perform(WM_GETDLGCODE) & DLGC_WANTTAB)) TypeText("\t");
      return true;
    default:
      // Other control characters are taken without typing.
      if (static_cast<unsigned char>(C) >= 32) TypeText(std::string(1, C));
      return true;
  }
}

void TCustomEdit::WidgetChars(const std::string& Chars) {
  for (char Ch : Chars) {
    char C = Ch;
    // Each character passes the key press handlers first. A true result skips it, and a changed
    // character is typed instead.
    if (DoKeyPress(C)) continue;
    if (static_cast<unsigned char>(C) >= 32) TypeText(std::string(1, C));
  }
}

void TCustomEdit::WMGetDlgCode(TMessage& Message) {
  Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
}

void TCustomEdit::DoEnter() {
  // Entered by keyboard (not by a press of the left button), the whole text is selected.
  if (FAutoSelect && !MultiLine() && !ControlState().Contains(csLButtonDown)) SelectAll();
  inherited::DoEnter();
}

// --- Messages ---

void TCustomEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A Windows edit takes the focus when pressed.
      FControlState.Include(csLButtonDown);
      {
        // csLButtonDown is set only while SetFocus runs, so DoEnter can tell a click from keyboard
        // entry and skip the select-all.
        TFinally Done([this] { FControlState.Exclude(csLButtonDown); });
        if (CanFocus() && !Focused()) SetFocus();
      }
      // The press then goes on to the inherited handling.
      break;
    case WM_CUT: WMCut(Message); return;
    case WM_COPY: WMCopy(Message); return;
    case WM_PASTE: WMPaste(Message); return;
    case WM_CLEAR: WMClear(Message); return;
    case WM_UNDO:
    case EM_UNDO: WMUndo(Message); return;
    case EM_GETSEL: {
      int S = SelStart(), E = S + SelLength();
      // EM_GETSEL writes start and end through the pointers when they are given, and also packs
      // both into the result.
      if (Message.WParam) *reinterpret_cast<int*>(Message.WParam) = S;
      if (Message.LParam) *reinterpret_cast<int*>(Message.LParam) = E;
      Message.Result = MakeLParam(S, E);
      return;
    }
    case EM_SETSEL: {
      int S = static_cast<int>(Message.WParam), E = static_cast<int>(Message.LParam);
      int N = static_cast<int>(FEditText.size());
      // A negative start removes the selection and puts the caret at the end. A negative or too
      // large end means the end. Start 5 and end 2 select 2 to 5.
      if (S < 0) {
        SetSelStart(N);
        return;
      }
      if (E < 0 || E > N) E = N;
      SetSelStart(std::min(S, E));
      SetSelLength(std::abs(E - S));
      return;
    }
    case EM_GETMODIFY: Message.Result = FModified; return;
    case EM_SETMODIFY: FModified = Message.WParam != 0; return;
    case EM_CANUNDO: Message.Result = CanUndo(); return;
    case EM_EMPTYUNDOBUFFER: ClearUndo(); return;
    case EM_LIMITTEXT: SetMaxLength(static_cast<int>(Message.WParam)); return;
    case EM_SETREADONLY:
      // EM_SETREADONLY sets a window flag kept apart from the ReadOnly property.
      FWindowReadOnly = Message.WParam != 0;
      if (FView) FView->SetReadOnly(WindowReadOnly());
      Message.Result = 1;
      return;
    case EM_SETRECT:
    case EM_SETRECTNP:
      // A null rectangle returns to the plain margins.
      if (auto* R = reinterpret_cast<const TRect*>(Message.LParam)) {
        FEditRect = *R;
        FHasEditRect = true;
      } else {
        FHasEditRect = false;
      }
      ApplyMargins();
      return;
    case EM_GETRECT:
      if (auto* R = reinterpret_cast<TRect*>(Message.LParam)) {
        // Without a set rectangle, the answer spans the client between the margins.
        TRect C = GetClientRect();
        *R = FHasEditRect ? FEditRect : Rect(FLeftMargin, 0, C.Right - FRightMargin, C.Bottom);
      }
      return;
    case EM_SETMARGINS:
      // The left margin is LParam's low word and the right margin its high word, each taken only
      // when its flag is set.
      if (Message.WParam & EC_LEFTMARGIN) FLeftMargin = LoWord(Message.LParam);
      if (Message.WParam & EC_RIGHTMARGIN) FRightMargin = HiWord(Message.LParam);
      ApplyMargins();
      return;
    case EM_GETMARGINS: Message.Result = MakeLParam(FLeftMargin, FRightMargin); return;
    // Acknowledged without any action.
    case EM_SCROLLCARET: return;
    default: break;
  }
  inherited::WndProc(Message);
}

void TCustomEdit::WMCopy(TMessage&) {
  // A password edit or an empty selection copies nothing.
  if (FPasswordChar != 0 || SelLength() == 0) return;
  EnsureQtApplication();
  QApplication::clipboard()->setText(ToQString(SelText()));
}

void TCustomEdit::WMCut(TMessage& Message) {
  // Cut is copy then clear; a read-only window or a password edit refuses it.
  if (WindowReadOnly() || FPasswordChar != 0) return;
  WMCopy(Message);
  WMClear(Message);
}

void TCustomEdit::WMClear(TMessage&) {
  if (WindowReadOnly() || SelLength() == 0) return;
  SetSelText("");
}

void TCustomEdit::WidgetTextRefused(const std::string& Text, bool WholeText) {
  // A drop that replaced the whole text reports that text as given. Otherwise the reported text is
  // the edit's text with Text in place of the selection.
  if (WholeText) return TextRefused(Text);
  const int Start = std::min(SelStart(), static_cast<int>(FEditText.size()));
  std::string Shown = FEditText;
  TextRefused(Shown.replace(Start, std::min(SelLength(), static_cast<int>(Shown.size()) - Start), Text));
}

void TCustomEdit::TextRefused(const std::string&) { MessageBeep(); }

bool TCustomEdit::ClipboardText(std::string& Text) {
  EnsureQtApplication();
  QString T = QApplication::clipboard()->text();
  // A single line takes the clipboard's first line.
  if (!MultiLine()) {
    // A single-line edit takes the clipboard only up to its first CR or LF, so ab, CR LF, cd
    // pastes ab.
    const auto End = std::find_if(T.cbegin(), T.cend(), [](QChar C) { return C == u'\r' || C == u'\n'; });
    T.truncate(End - T.cbegin());
  }
  // Text the code page cannot hold is refused through WidgetTextRefused and false comes back, so
  // nothing is pasted.
  return TakeUserText(T, Text, [this](const std::string& Refused) { WidgetTextRefused(Refused, false); });
}

void TCustomEdit::WMPaste(TMessage&) {
  if (WindowReadOnly()) return;
  std::string T;
  // Pasting goes through TypeText, so case conversion and MaxLength apply as they do for typing.
  if (ClipboardText(T) && !T.empty()) TypeText(T);
}

void TCustomEdit::WMUndo(TMessage& Message) {
  // Undo uses the widget's own history; Result is 1 only when it ran.
  if (FView && !WindowReadOnly()) {
    FView->Undo();
    Message.Result = 1;
  }
}

void TCustomEdit::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  ApplyViewState();
  AdjustSize();
}

void TCustomEdit::CMColorChanged(TMessage& Message) {
  inherited::CMColorChanged(Message);
  ApplyViewState();
}

void TCustomEdit::CMEnabledChanged(TMessage& Message) {
  inherited::CMEnabledChanged(Message);
  ApplyViewState();
}

// With a border the height follows the font: its text height and room for
// the border and a pixel above and below the text (the class library's rule).
bool TCustomEdit::CanAutoSize(int& NewWidth, int& NewHeight) {
  (void)NewWidth;
  // Without a border the height is left alone.
  if (FBorderStyle != bsSingle) return false;
  QFontMetrics M(Font()->QtFont());
  // With a font 13 pixels high, a 3D edit becomes 21 high and a flat one 19.
  NewHeight = M.height() + (FCtl3D ? 8 : 6);
  return true;
}

void TCustomEdit::Loaded() {
  inherited::Loaded();
  AdjustSize();
}

// --- The window ---

int TCustomEdit::BorderSize() const {
  if (FBorderStyle == bsNone) return 0;
  return FCtl3D ? 2 : 1;
}

TRect TCustomEdit::GetClientRect() const {
  int B = BorderSize();
  // The border comes off every side, never going below zero: a 121 by 21 3D edit has a 117 by 17
  // client.
  return Rect(0, 0, std::max(0, Width() - 2 * B), std::max(0, Height() - 2 * B));
}

TPoint TCustomEdit::ClientOrigin() const {
  TPoint P = inherited::ClientOrigin();
  return {P.X + BorderSize(), P.Y + BorderSize()};
}

void TCustomEdit::PaintBorder(TCanvas* Canvas) {
  TRect R = Rect(0, 0, Width(), Height());
  if (FBorderStyle == bsNone) return;
  if (FCtl3D) {
    DrawEdge(Canvas, R, EDGE_SUNKEN, BF_RECT);
    return;
  }
  Canvas->Brush()->SetColor(clWindowFrame);
  Canvas->FrameRect(R);
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // Both auto scroll flags are always set here. TCustomMemo removes the horizontal one and adds it
  // back only without word wrap.
  Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  if (FBorderStyle == bsSingle) {
    // A 3D border is the client edge; a flat one is WS_BORDER.
    if (FCtl3D) Params.ExStyle |= WS_EX_CLIENTEDGE;
    else Params.Style |= WS_BORDER;
  }
  if (FReadOnly) Params.Style |= ES_READONLY;
  if (!FHideSelection) Params.Style |= ES_NOHIDESEL;
  if (FCharCase == ecUpperCase) Params.Style |= ES_UPPERCASE;
  if (FCharCase == ecLowerCase) Params.Style |= ES_LOWERCASE;
  if (FPasswordChar != 0) Params.Style |= ES_PASSWORD;
}

QWidget* TCustomEdit::NewWidget(QWidget* ParentWidget) {
  QWidget* Inner;
  // Without a parent widget, the bare editor widget is the window, with no border around it.
  if (!ParentWidget) {
    Inner = MultiLine() ? static_cast<QWidget*>(new TMemoWidget(this, nullptr)) : new TLineEditWidget(this, nullptr);
    FView = dynamic_cast<TEditView*>(Inner);
    return Inner;
  }
  // With a parent widget, a frame widget paints the border and holds the editor. The frame passes
  // the focus on to the editor, which becomes the client widget.
  auto* Frame = new TFrameWidget(this, ParentWidget);
  Frame->PaintFrame = [this](TCanvas* C) { PaintBorder(C); };
  Inner = MultiLine() ? static_cast<QWidget*>(new TMemoWidget(this, Frame)) : new TLineEditWidget(this, Frame);
  Frame->setFocusProxy(Inner);
  SetClientWidget(Inner);
  FView = dynamic_cast<TEditView*>(Inner);
  return Frame;
}

void TCustomEdit::CreateWnd() {
  TCreateParams Params;
  CreateParams(Params);
  CreateWindowHandle(Params);
  // ES_RIGHT or ES_CENTER in the parameters chooses the alignment; TCustomMemo sets them from
  // Alignment.
  FEditAlignment = (Params.Style & ES_RIGHT) ? taRightJustify : (Params.Style & ES_CENTER) ? taCenter : taLeftJustify;
  if (!FView) return;
  // The saved text, selection and password character go into the new widget without being reported
  // as a change.
  FUpdating = true;
  TFinally Done([this] { FUpdating = false; });
  FView->SetText(FEditText);
  FView->ClearUndo();
  FView->SetSelection(FSelStart, FSelLength);
  FView->SetPasswordChar(FPasswordChar);
  if (auto* M = dynamic_cast<QPlainTextEdit*>(FView->AsWidget())) {
    // ES_AUTOHSCROLL means no wrapping, so a memo without WordWrap scrolls sideways. WS_VSCROLL
    // and WS_HSCROLL show their bars always or never.
    M->setLineWrapMode((Params.Style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    M->setVerticalScrollBarPolicy((Params.Style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    M->setHorizontalScrollBarPolicy((Params.Style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  }
  ApplyViewState();
  AdjustSize();
}

void TCustomEdit::DestroyWnd() {
  if (FView) {
    // The selection is saved before the widget goes, so the next CreateWnd restores it.
    FView->Selection(FSelStart, FSelLength);
    FView = nullptr;
  }
  inherited::DestroyWnd();
}

void TCustomEdit::DestroyWindowHandle() {
  // Cleared before the handle goes, so later calls see no window.
  FView = nullptr;
  inherited::DestroyWindowHandle();
}

void TCustomEdit::UpdateWidgetState() {
  inherited::UpdateWidgetState();
  QWidget* Inner = ClientWidget();
  // This applies only when a frame holds the editor: the editor fills the client inside the border
  // and is shown.
  if (Inner && Inner != Widget()) {
    int B = BorderSize();
    TRect C = GetClientRect();
    Inner->setGeometry(B, B, C.Width(), C.Height());
    Inner->setVisible(true);
  }
  ApplyMargins();
}

void TCustomEdit::ApplyMargins() {
  if (!FView) return;
  TRect C = GetClientRect();
  int L = FLeftMargin, T = 0, R = FRightMargin, B = 0;
  // A set edit rectangle can only widen the margins. With a client width of 117 and a rectangle
  // ending at 100, the right margin is at least 17.
  if (FHasEditRect) {
    L = std::max(L, FEditRect.Left);
    T = std::max(0, FEditRect.Top);
    R = std::max(R, C.Right - FEditRect.Right);
    B = std::max(0, C.Bottom - FEditRect.Bottom);
  }
  // A single line starts one pixel below the client's top, as a Windows edit's does.
  if (!MultiLine()) T += 1;
  FView->SetTextMargins(L, T, R, B);
}

void TCustomEdit::ApplyViewState() {
  if (!FView) return;
  QWidget* W = FView->AsWidget();
  QPalette P = W->palette();
  QColor Back = ToQColor(Color()), Text = ToQColor(Font()->Color());
  // All three colour groups take the control's colours; only disabled text turns gray.
  for (auto G : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    P.setColor(G, QPalette::Base, Back);
    P.setColor(G, QPalette::Window, Back);
    P.setColor(G, QPalette::Text, G == QPalette::Disabled ? ToQColor(clGrayText) : Text);
    P.setColor(G, QPalette::Highlight, ToQColor(clHighlight));
    P.setColor(G, QPalette::HighlightedText, ToQColor(clHighlightText));
  }
  if (FHideSelection) {
    // Without the focus the selection does not show.
    P.setColor(QPalette::Inactive, QPalette::Highlight, Back);
    P.setColor(QPalette::Inactive, QPalette::HighlightedText, Text);
  }
  W->setPalette(P);
  // Read-only, alignment and margins are reapplied along with the font and colours.
  W->setFont(Font()->QtFont());
  FView->SetReadOnly(WindowReadOnly());
  FView->SetAlignment(FEditAlignment);
  ApplyMargins();
}

// --- TCustomMemo ----------------------------------------------------------------------------------------

namespace {

// The memo's lines over its text.
class TMemoStrings : public TStrings {
 public:
  // Holds no lines of its own. Each read splits the memo's current text, and each change joins the
  // lines and sets the whole text again.
  explicit TMemoStrings(TCustomMemo* Memo) : FMemo(Memo) {}
  void Clear() override { FMemo->SetText(""); }
  void Delete(int Index) override {
    auto L = Split();
    // An index out of range raises EStringListError.
    if (Index < 0 || Index >= static_cast<int>(L.size())) Error(Index);
    L.erase(L.begin() + Index);
    Join(L);
  }
  void Insert(int Index, const std::string& S) override {
    auto L = Split();
    // Inserting at Count appends a line.
    if (Index < 0 || Index > static_cast<int>(L.size())) Error(Index);
    L.insert(L.begin() + Index, S);
    Join(L);
  }

 protected:
  std::string Get(int Index) const override {
    auto L = Split();
    if (Index < 0 || Index >= static_cast<int>(L.size())) Error(Index);
    return L[Index];
  }
  int GetCount() const override { return static_cast<int>(Split().size()); }
  void Put(int Index, const std::string& S) override {
    auto L = Split();
    if (Index < 0 || Index >= static_cast<int>(L.size())) Error(Index);
    L[Index] = S;
    Join(L);
  }
  // The memo's text itself; line breaks of any kind become CR LF.
  std::string GetTextStr() const override { return FMemo->Text(); }
  // A lone CR or LF also becomes CR LF, so a, CR, b, LF, c gives three lines joined by CR LF.
  void SetTextStr(std::string_view Value) override {
    std::string_view T = Value;
    std::string N;
    for (size_t I = 0; I < T.size(); ++I) {
      if (T[I] == '\r' && I + 1 < T.size() && T[I + 1] == '\n') {
        N += "\r\n";
        ++I;
      } else if (T[I] == '\r' || T[I] == '\n') {
        N += "\r\n";
      } else {
        N += T[I];
      }
    }
    FMemo->SetText(N);
  }

 private:
  // Lines as a memo shows them: a text ending in a line break has no empty last line.
  std::vector<std::string> Split() const {
    std::vector<std::string> L;
    std::string T = FMemo->Text();
    // An empty text has no lines.
    if (T.empty()) return L;
    size_t P = 0;
    while (true) {
      size_t E = T.find("\r\n", P);
      if (E == std::string::npos) {
        L.push_back(T.substr(P));
        break;
      }
      L.push_back(T.substr(P, E - P));
      P = E + 2;
      // A break at the very end adds no empty line. So a CR LF b CR LF gives two lines, and a CR
      // LF CR LF gives a and an empty line.
      if (P == T.size()) break;
    }
    return L;
  }
  void Join(const std::vector<std::string>& L) {
    std::string T;
    for (size_t I = 0; I < L.size(); ++I) {
      // CR LF goes only between lines, so a joined text never ends with a break.
      if (I) T += "\r\n";
      T += L[I];
    }
    FMemo->SetText(T);
  }
  [[noreturn]] static void Error(int Index) {
    throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
  }
  TCustomMemo* FMemo;
};

}  // namespace

VX_CLASS_IMPL(TCustomMemo) {}

VX_CLASS_IMPL(TMemo) {
  P.Prop("Alignment", &TMemo::Alignment, &TMemo::SetAlignment).Default(taLeftJustify);
  P.Prop("BorderStyle", &TMemo::BorderStyle, &TMemo::SetBorderStyle).Default(bsSingle);
  P.Prop("Color", &TMemo::Color, &TMemo::SetColor).Default(clWindow);
  P.Prop("Ctl3D", &TMemo::Ctl3D, &TMemo::SetCtl3D).Default(true);
  P.Prop("HideSelection", &TMemo::HideSelection, &TMemo::SetHideSelection).Default(true);
  P.Prop("Lines", &TMemo::Lines, &TMemo::SetLines);
  P.Prop("MaxLength", &TMemo::MaxLength, &TMemo::SetMaxLength).Default(0);
  P.Prop("ParentColor", &TMemo::ParentColor, &TMemo::SetParentColor).Default(false);
  P.Prop("ParentCtl3D", &TMemo::ParentCtl3D, &TMemo::SetParentCtl3D).Default(true);
  P.Prop("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly).Default(false);
  P.Prop("ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars).Default(ssNone);
  P.Prop("TabStop", &TMemo::TabStop, &TMemo::SetTabStop).Default(true);
  P.Prop("WantReturns", &TMemo::WantReturns, &TMemo::SetWantReturns).Default(true);
  P.Prop("WantTabs", &TMemo::WantTabs, &TMemo::SetWantTabs).Default(false);
  P.Prop("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap).Default(true);
  P.Prop("OnChange", &TMemo::OnChange);
}

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(std::make_unique<TMemoStrings>(this)) {
  SetBounds(Left(), Top(), 185, 89);
  // A memo keeps its size; CanAutoSize also refuses.
  TControl::SetAutoSize(false);
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::SetLines(TStrings* Value) { FLines->Assign(Value); }

void TCustomMemo::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  // Alignment, scroll bars and word wrap are window parameters, so each change makes the window
  // again.
  RecreateWnd();
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  RecreateWnd();
}

void TCustomMemo::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // The edit's horizontal auto scroll and alignment flags are replaced. The alignment comes from
  // Alignment and the scroll bars from ScrollBars, and horizontal auto scroll is set only without
  // word wrap.
  Params.Style &= ~(ES_AUTOHSCROLL | ES_RIGHT | ES_CENTER);
  Params.Style |= ES_MULTILINE | (FAlignment == taRightJustify ? ES_RIGHT : FAlignment == taCenter ? ES_CENTER : 0);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
  if (!FWordWrap) Params.Style |= ES_AUTOHSCROLL;
}

void TCustomMemo::WMGetDlgCode(TMessage& Message) {
  inherited::WMGetDlgCode(Message);
  // A memo wants Enter unless WantReturns is off, and Tab only with WantTabs; WidgetKey reads
  // these bits.
  Message.Result |= DLGC_WANTALLKEYS;
  if (FWantTabs) Message.Result |= DLGC_WANTTAB;
  if (!FWantReturns) Message.Result &= ~DLGC_WANTALLKEYS;
}

bool TCustomMemo::CanAutoSize(int&, int&) { return false; }

TPoint TCustomMemo::CaretPos() const {
  std::string T = Text();
  // The caret is the selection's end, kept within the text.
  int P = std::min<int>(SelStart() + SelLength(), static_cast<int>(T.size()));
  int Line = 0, LineStart = 0;
  for (int I = 0; I + 1 < P; ++I) {
    if (T[I] == '\r' && T[I + 1] == '\n') {
      ++Line;
      LineStart = I + 2;
    }
  }
  return {P - LineStart, Line};
}

// --- TButtonControl -----------------------------------------------------------------------------------

VX_CLASS_IMPL(TButtonControl) {}

TButtonControl::TButtonControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
  // The canvas draws on this control; PaintWindow runs Paint on it for each device context.
  FCanvas->SetControl(this);
  FControlStyle.Include(csReplicatable);
  SetTabStop(true);
}

TButtonControl::~TButtonControl() = default;

TCanvas* TButtonControl::Canvas() const { return FCanvas.get(); }

void TButtonControl::PaintWindow(HDC DC) {
  FCanvas->PaintOn(DC, [this] { Paint(); });
}

void TButtonControl::WndProc(TMessage& Message) {
  if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && CanFocus() && !Focused()) {
    // A button takes the focus when pressed; when that fails (the control
    // being left refuses), the press goes no further.
    SetFocus();
    if (!Focused() && GetParentForm(this) && GetParentForm(this)->Active()) return;
  }
  inherited::WndProc(Message);
}

void TButtonControl::CMTextChanged(TMessage& Message) {
  inherited::CMTextChanged(Message);
  Invalidate();
}

void TButtonControl::CMEnabledChanged(TMessage& Message) {
  inherited::CMEnabledChanged(Message);
  Invalidate();
}

void TButtonControl::DoEnter() {
  Invalidate();
  inherited::DoEnter();
}

void TButtonControl::DoExit() {
  Invalidate();
  inherited::DoExit();
}

void TButtonControl::DrawCaption(TRect Rect, unsigned Flags, bool FocusRect) {
  TCanvas* C = Canvas();
  C->SetFont(Font());
  C->Brush()->SetStyle(bsClear);
  DrawControlText(C, Caption(), Rect, Flags, Enabled());
  // No focus rectangle is drawn in paint copies or around an empty caption.
  if (FocusRect && Focused() && !ControlState().Contains(csPaintCopy) && !Caption().empty()) {
    TRect T = Rect;
    // The caption is measured without vertical alignment and then centred by hand. Text 13 high in
    // a 17-high rectangle moves down 2, and the rectangle grows a pixel each way.
    DrawText(C, Caption(), T, (Flags | DT_CALCRECT) & ~(DT_VCENTER | DT_BOTTOM));
    int H = T.Height();
    if (Flags & DT_VCENTER) OffsetRect(T, 0, (Rect.Height() - H) / 2);
    InflateRect(T, 1, 1);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->DrawFocusRect(T);
  }
}

// --- TButton -------------------------------------------------------------------------------------------

VX_CLASS_IMPL(TButton) {
  P.Prop("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false);
  P.Prop("Caption", &TButton::Caption, &TButton::SetCaption);
  P.Prop("Default", &TButton::Default, &TButton::SetDefault).Default(false);
  P.Prop("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(mrNone);
  P.Prop("TabStop", &TButton::TabStop, &TButton::SetTabStop).Default(true);
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FControlStyle.Include(csOpaque);
  SetBounds(0, 0, 75, 25);
}

void TButton::SetDefault(bool Value) {
  // A button is active, answering Enter, when it is the form's active control. When the active
  // control is no button, the default button is active.
  FDefault = Value;
  TCustomForm* Form = GetParentForm(this);
  auto* Focused = Form ? dynamic_cast<TButton*>(Form->ActiveControl()) : nullptr;
  bool Active = Focused ? Focused == this : FDefault;
  if (Active != FActive) {
    FActive = Active;
    Invalidate();
  }
}

void TButton::Click() {
  // The form's ModalResult is set before the inherited click.
  if (TCustomForm* Form = GetParentForm(this)) Form->SetModalResult(FModalResult);
  inherited::Click();
}

void TButton::SetDown(bool Value) {
  if (FDown == Value) return;
  FDown = Value;
  Invalidate();
}

void TButton::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_FOCUSCHANGED: {
      // The focused button, else the default button, answers Enter.
      auto* Sender = dynamic_cast<TButton*>(reinterpret_cast<TControl*>(Message.LParam));
      bool Active = Sender ? Sender == this : FDefault;
      if (Active != FActive) {
        FActive = Active;
        Invalidate();
      }
      break;
    }
    case CM_DIALOGCHAR:
      // An accelerator clicks the button at once, without moving the focus; every dialog character
      // stops here.
      if (IsAccel(static_cast<char>(Message.WParam), Caption()) && CanFocus()) {
        Click();
        Message.Result = 1;
      }
      return;
    default: break;
  }
  inherited::WndProc(Message);
}

void TButton::WMGetDlgCode(TMessage& Message) {
  Message.Result = DLGC_BUTTON | (FActive ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

void TButton::CMDialogKey(TMessage& Message) {
  // LParam carries the shift state. Enter and Esc act only with no modifier and only when the
  // button can take the focus.
  TShiftState Shift = TShiftState::FromBits(static_cast<unsigned long long>(Message.LParam));
  if (((Message.WParam == VK_RETURN && FActive) || (Message.WParam == VK_ESCAPE && FCancel)) && Shift.Empty() &&
      CanFocus()) {
    Click();
    Message.Result = 1;
    return;
  }
  inherited::CMDialogKey(Message);
}

void TButton::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  if (Key == VK_SPACE) {
    // The press is remembered so the release clicks only if Space went down on this button.
    FSpacePressed = true;
    SetDown(true);
  }
}

void TButton::KeyUp(uint16_t& Key, TShiftState Shift) {
  inherited::KeyUp(Key, Shift);
  if (Key == VK_SPACE && FSpacePressed) {
    FSpacePressed = false;
    SetDown(false);
    Click();
  }
}

void TButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    FMousePressed = true;
    SetDown(true);
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

void TButton::MouseMove(TShiftState Shift, int X, int Y) {
  // While the mouse is held, the button shows pressed only with the pointer over it.
  if (FMousePressed) SetDown(PtInRect(ClientRect(), {X, Y}));
  inherited::MouseMove(Shift, X, Y);
}

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    FMousePressed = false;
    SetDown(false);
  }
  inherited::MouseUp(Button, Shift, X, Y);
}

void TButton::DoExit() {
  // Leaving abandons a held Space, so its later release clicks nothing.
  FSpacePressed = false;
  SetDown(false);
  inherited::DoExit();
}

void TButton::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  bool Print = ControlState().Contains(csPaintCopy);
  // The active button gets a dark outer frame, which paint copies leave out.
  if (FActive && !Print) Frame3D(C, R, cl3DDkShadow, cl3DDkShadow, 1);
  if (FDown) {
    Frame3D(C, R, clBtnShadow, clBtnShadow, 1);
    C->Brush()->SetColor(clBtnFace);
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(R);
    // Pressed, the face is filled flat and the content shifts a pixel down and right.
    InflateRect(R, -1, -1);
    OffsetRect(R, 1, 1);
  } else {
    DrawEdge(C, R, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
  }
  PaintContent(R);
  if (Focused() && !Print) {
    TRect F = ClientRect();
    // The focus rectangle sits 4 pixels in with the dark frame and 3 without it.
    InflateRect(F, FActive ? -4 : -3, FActive ? -4 : -3);
    C->Brush()->SetColor(clBtnFace);
    C->Brush()->SetStyle(bsSolid);
    C->DrawFocusRect(F);
  }
}

void TButton::PaintContent(TRect R) {
  TCanvas* C = Canvas();
  C->SetFont(Font());
  C->Brush()->SetStyle(bsClear);
  DrawControlText(C, Caption(), R, DT_CENTER | DT_VCENTER | DT_SINGLELINE, Enabled());
}

// --- TCustomCheckBox -------------------------------------------------------------------------------------

namespace {

// The box is 13 pixels square, with 4 pixels between it and the caption.
constexpr int CheckSize = 13;
constexpr int CheckGap = 4;

// The box's rectangle and the caption's, by the side the caption takes.
void CheckLayout(const TRect& Client, TAlignment Alignment, TRect& Box, TRect& Text) {
  // The box is centred vertically: in a 17-high client it starts 2 pixels down.
  int Y = Client.Top + (Client.Height() - CheckSize) / 2;
  // taLeftJustify puts the caption at the left and the box at the right end; any other alignment
  // puts the box first.
  if (Alignment == taLeftJustify) {
    Box = Bounds(Client.Right - CheckSize, Y, CheckSize, CheckSize);
    Text = Rect(Client.Left, Client.Top, Client.Right - CheckSize - CheckGap, Client.Bottom);
  } else {
    Box = Bounds(Client.Left, Y, CheckSize, CheckSize);
    Text = Rect(Client.Left + CheckSize + CheckGap, Client.Top, Client.Right, Client.Bottom);
  }
}

}  // namespace

VX_CLASS_IMPL(TCustomCheckBox) {}

VX_CLASS_IMPL(TCheckBox) {
  P.Prop("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment).Default(taRightJustify);
  P.Prop("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed).Default(false);
  P.Prop("Caption", &TCheckBox::Caption, &TCheckBox::SetCaption);
  P.Prop("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).Default(false);
  P.Prop("State", &TCheckBox::State, &TCheckBox::SetState).Default(cbUnchecked);
  P.Prop("TabStop", &TCheckBox::TabStop, &TCheckBox::SetTabStop).Default(true);
}

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  // Clicks come from Toggle through SetState, not from the base mouse handling.
  FControlStyle.Exclude(csClickEvents);
  SetBounds(0, 0, 97, 17);
  SetColor(clBtnFace);
  SetParentColor(true);
}

void TCustomCheckBox::SetAlignment(TAlignment Value) {
  // A centred caption counts as right-justified.
  if (Value == taCenter) Value = taRightJustify;
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TCustomCheckBox::SetState(TCheckBoxState Value) {
  if (FState == Value) return;
  FState = Value;
  Invalidate();
  // Every state change clicks, including one made by code, unless clicks are disabled.
  if (!ClicksDisabled()) Click();
}

void TCustomCheckBox::Toggle() {
  switch (FState) {
    // Unchecked goes to grayed only with AllowGrayed; grayed goes to checked.
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCustomCheckBox::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_BUTTON; }

void TCustomCheckBox::WndProc(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR) {
    if (IsAccel(static_cast<char>(Message.WParam), Caption()) && CanFocus()) {
      SetFocus();
      // Toggles only when the focus really arrived.
      if (Focused()) Toggle();
      Message.Result = 1;
    }
    return;
  }
  inherited::WndProc(Message);
}

void TCustomCheckBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  // The repeats of a held Space do not repaint again.
  if (Key == VK_SPACE && !FPressed) {
    FPressed = true;
    Invalidate();
  }
}

void TCustomCheckBox::KeyUp(uint16_t& Key, TShiftState Shift) {
  inherited::KeyUp(Key, Shift);
  if (Key == VK_SPACE && FPressed) {
    FPressed = false;
    Invalidate();
    Toggle();
  }
}

void TCustomCheckBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    FPressed = true;
    Invalidate();
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

void TCustomCheckBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && FPressed) {
    FPressed = false;
    Invalidate();
    // A release outside the client drops the press without toggling.
    if (PtInRect(ClientRect(), {X, Y})) Toggle();
  }
  inherited::MouseUp(Button, Shift, X, Y);
}

void TCustomCheckBox::Paint() {
  TRect Box, Text;
  CheckLayout(ClientRect(), FAlignment, Box, Text);
  unsigned State = DFCS_BUTTONCHECK;
  if (FState != cbUnchecked) State |= DFCS_CHECKED;
  // Grayed draws the mark inactive, like a disabled box.
  if (FState == cbGrayed || !Enabled()) State |= DFCS_INACTIVE;
  if (FPressed) State |= DFCS_PUSHED;
  DrawFrameControl(Canvas(), Box, DFC_BUTTON, State);
  DrawCaption(Text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, true);
}

// --- TRadioButton ------------------------------------------------------------------------------------------

VX_CLASS_IMPL(TRadioButton) {
  P.Prop("Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment).Default(taRightJustify);
  P.Prop("Caption", &TRadioButton::Caption, &TRadioButton::SetCaption);
  P.Prop("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(false);
  P.Prop("TabStop", &TRadioButton::TabStop, &TRadioButton::SetTabStop).Default(false);
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FControlStyle.Exclude(csClickEvents);
  SetBounds(0, 0, 113, 17);
  SetColor(clBtnFace);
  SetParentColor(true);
  SetTabStop(false);
}

void TRadioButton::SetAlignment(TAlignment Value) {
  if (Value == taCenter) Value = taRightJustify;
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TRadioButton::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  // Only the checked button of a group is a tab stop.
  SetTabStop(Value);
  Invalidate();
  if (!Value) return;
  // Checking one button unchecks every other radio button with the same parent.
  if (TWinControl* P = Parent()) {
    for (int I = 0; I < P->ControlCount(); ++I)
      if (auto* R = dynamic_cast<TRadioButton*>(P->Controls(I)); R && R != this) R->SetChecked(false);
  }
  // Only checking clicks; unchecking returned earlier.
  if (!ClicksDisabled()) Click();
}

void TRadioButton::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_BUTTON | DLGC_RADIOBUTTON | DLGC_WANTARROWS; }

void TRadioButton::WndProc(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR) {
    if (IsAccel(static_cast<char>(Message.WParam), Caption()) && CanFocus()) {
      SetFocus();
      if (Focused()) SetChecked(true);
      Message.Result = 1;
    }
    return;
  }
  inherited::WndProc(Message);
}

void TRadioButton::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  if (Key == VK_SPACE) {
    SetChecked(true);
    Key = 0;
    return;
  }
  if (Key != VK_LEFT && Key != VK_RIGHT && Key != VK_UP && Key != VK_DOWN) return;
  // The arrows move to the next radio button beside this one, in tab order, and check it.
  TWinControl* P = Parent();
  if (!P) return;
  std::vector<TRadioButton*> Group;
  std::vector<TWinControl*> Order;
  // The group is the parent's radio buttons in tab order; buttons that cannot take the focus are
  // skipped.
  P->GetTabOrderList(Order);
  for (TWinControl* W : Order)
    if (auto* R = dynamic_cast<TRadioButton*>(W); R && R->Parent() == P) Group.push_back(R);
  auto It = std::find(Group.begin(), Group.end(), this);
  if (It == Group.end()) return;
  int N = static_cast<int>(Group.size()), I = static_cast<int>(It - Group.begin());
  bool Forward = Key == VK_RIGHT || Key == VK_DOWN;
  // The arrow is used up even when no other button can take the focus.
  Key = 0;
  for (int Step = 1; Step < N; ++Step) {
    // Wraps around: in a group of 3, Left on the first goes to ((0 - 1) % 3 + 3) % 3 = 2, the
    // last.
    TRadioButton* R = Group[((Forward ? I + Step : I - Step) % N + N) % N];
    if (R->CanFocus()) {
      R->SetFocus();
      R->SetChecked(true);
      return;
    }
  }
}

void TRadioButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A release inside checks the button; the press itself does nothing.
  if (Button == mbLeft && PtInRect(ClientRect(), {X, Y})) SetChecked(true);
  inherited::MouseUp(Button, Shift, X, Y);
}

void TRadioButton::Paint() {
  TRect Box, Text;
  CheckLayout(ClientRect(), FAlignment, Box, Text);
  unsigned State = DFCS_BUTTONRADIO;
  if (FChecked) State |= DFCS_CHECKED;
  if (!Enabled()) State |= DFCS_INACTIVE;
  DrawFrameControl(Canvas(), Box, DFC_BUTTON, State);
  DrawCaption(Text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, true);
}

// --- TCustomGroupBox ------------------------------------------------------------------------------------------

VX_CLASS_IMPL(TCustomGroupBox) {}

VX_CLASS_IMPL(TGroupBox) {
  P.Prop("Caption", &TGroupBox::Caption, &TGroupBox::SetCaption);
  P.Prop("TabStop", &TGroupBox::TabStop, &TGroupBox::SetTabStop).Default(false);
}

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle.Include(csAcceptsControls);
  FControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 185, 105);
  SetColor(clBtnFace);
  SetParentColor(true);
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
  inherited::AdjustClientRect(Rect);
  Canvas()->SetFont(Font());
  // The caption's height comes off the top and 2 pixels off each side, so aligned children stay
  // below the caption.
  Rect.Top += Canvas()->TextHeight("0");
  InflateRect(Rect, -2, -2);
}

void TCustomGroupBox::Paint() {
  TCanvas* C = Canvas();
  C->SetFont(Font());
  int H = C->TextHeight("0");
  // The frame starts half a text line down, so the caption sits across its top edge.
  TRect R = Rect(0, H / 2 - 1, Width(), Height());
  // The etched frame: a highlight frame one pixel down and right under a shadow frame.
  C->Brush()->SetStyle(bsSolid);
  TRect L = R;
  L.Left++;
  L.Top++;
  C->Brush()->SetColor(clBtnHighlight);
  C->FrameRect(L);
  OffsetRect(L, -1, -1);
  C->Brush()->SetColor(clBtnShadow);
  C->FrameRect(L);
  if (Caption().empty()) return;
  // The caption starts 8 pixels in. Its measured rectangle is filled with the box colour to cut
  // the frame behind it.
  TRect T = Rect(8, 0, 0, H);
  DrawText(C, Caption(), T, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
  C->Brush()->SetColor(Color());
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(T);
  C->Brush()->SetStyle(bsClear);
  DrawControlText(C, Caption(), T, DT_LEFT | DT_SINGLELINE, Enabled());
}

void TCustomGroupBox::CMTextChanged(TMessage& Message) {
  inherited::CMTextChanged(Message);
  Invalidate();
  Realign();
}

void TCustomGroupBox::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  Invalidate();
  // The client area depends on the font's text height, so the children are aligned again.
  Realign();
}

void TCustomGroupBox::CMDialogChar(TMessage& Message) {
  if (IsAccel(static_cast<char>(Message.WParam), Caption()) && CanFocus()) {
    // An accelerator moves the focus to the box's first child.
    SelectFirst();
    Message.Result = 1;
    return;
  }
  inherited::CMDialogChar(Message);
}

void RegisterStdCtrlsClasses() {
  RegisterClasses({TCustomLabel::StaticClass(), TLabel::StaticClass(), TCustomEdit::StaticClass(),
                   TEdit::StaticClass(), TCustomMemo::StaticClass(), TMemo::StaticClass(),
                   TButtonControl::StaticClass(), TButton::StaticClass(), TCustomCheckBox::StaticClass(),
                   TCheckBox::StaticClass(), TRadioButton::StaticClass(), TCustomGroupBox::StaticClass(),
                   TGroupBox::StaticClass()});
}

}  // namespace vx
