/*
 * Implements an edit control with up to two small buttons at its right edge, plus a data link that
 * passes its notifications on to event handlers. The edit owns two TVxEditBoxButton children,
 * created hidden. Each setter stores that button's state, then places the buttons again, narrows
 * the edit's text rectangle and refreshes their enabled states. Releasing a button over itself, or
 * pressing a shortcut key, leads to ButtonClick. ButtonClick runs the click event, then the
 * attached dialog, and copies the dialog's Value into the text. Stock glyphs are drawn once into
 * named bitmap resources and loaded by kind.
 */
#include "arkiva/ui/VxEdit.h"

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/TypInfo.h"
#include "rtl/Variant.h"
#include "ui/DrawUtils.h"
#include "ui/Messages.h"

namespace vx {

// --- TVxDataLink -----------------------------------------------------------------------------

void TVxDataLink::ActiveChanged() {
  // Each override lets the base link act first, then passes the notification to its handler if one
  // is set.
  TDataLink::ActiveChanged();
  if (OnActiveChanged) OnActiveChanged(this);
}
void TVxDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
  TDataLink::DataEvent(Event, Info);
  if (OnDataEvent) OnDataEvent(this, Event, Info);
}
void TVxDataLink::DataSetChanged() {
  TDataLink::DataSetChanged();
  if (OnDataSetChanged) OnDataSetChanged(this);
}
void TVxDataLink::EditingChanged() {
  TDataLink::EditingChanged();
  if (OnEditingChanged) OnEditingChanged(this);
}
void TVxDataLink::RecordChanged(TField* Field) {
  TDataLink::RecordChanged(Field);
  if (OnRecordChanged) OnRecordChanged(this, Field);
}
void TVxDataLink::UpdateData() {
  TDataLink::UpdateData();
  if (OnUpdateData) OnUpdateData(this);
}

// --- The embedded button ---------------------------------------------------------------------

// A flat button inside the edit: its glyph centred, pushed while the left
// button is held over it; a release over it presses it.
class TVxEditBoxButton : public TGraphicControl {
  VX_CLASS(TVxEditBoxButton, TGraphicControl)

 public:
  // Index is 0 or 1; ButtonClick receives it plus one.
  TVxEditBoxButton(TVxCustomEdit* Edit, int Index) : TGraphicControl(Edit), FEdit(Edit), FIndex(Index) {
    SetCursor(crArrow);
  }
  TBitmap Glyph;

 protected:
  void Paint() override {
    TRect R = ClientRect();
    DrawButtonFace(Canvas(), R, 1, bsNew, false, FDown, false);
    if (Glyph.Empty()) return;
    // The first of NumGlyphs pictures side by side (up), or the second (disabled).
    int Count = FEdit->FNumGlyphs[FIndex];
    // Count splits the strip into equal parts: a 32-pixel-wide glyph with Count 2 gives W 16, and
    // a disabled button copies from x 16.
    int W = Glyph.Width() / Count;
    int Pick = !Enabled() && Count > 1 ? 1 : 0;
    TBitmap One;
    One.SetSize(W, Glyph.Height());
    One.Canvas()->CopyRect(Rect(0, 0, W, Glyph.Height()), Glyph.Canvas(), Bounds(Pick * W, 0, W, Glyph.Height()));
    One.SetTransparent(true);
    int Shift = FDown ? 1 : 0;
    Canvas()->Draw((R.Width() - W) / 2 + Shift, (R.Height() - Glyph.Height()) / 2 + Shift, &One);
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft && Enabled()) SetDown(true);
  }
  void MouseMove(TShiftState Shift, int X, int Y) override {
    TGraphicControl::MouseMove(Shift, X, Y);
    // While the left button is held, the button shows pushed only when the pointer is over it, so
    // dragging off shows the press as cancelled.
    if (Shift.Contains(ssLeft) && Enabled()) SetDown(PtInRect(ClientRect(), Point(X, Y)));
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    // Read before SetDown clears FDown: a release counts as a press only if the button was shown
    // pushed and the pointer is still inside.
    bool Pressed = FDown && Button == mbLeft;
    SetDown(false);
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (Pressed && PtInRect(ClientRect(), Point(X, Y))) FEdit->ButtonClick(FIndex + 1);
  }

 private:
  void SetDown(bool Value) {
    if (FDown == Value) return;
    FDown = Value;
    Invalidate();
  }
  TVxCustomEdit* FEdit;
  int FIndex;
  bool FDown = false;
};

VX_CLASS_IMPL(TVxEditBoxButton) {}

// --- TVxCustomEdit ---------------------------------------------------------------------------

VX_CLASS_IMPL(TVxCustomEdit) {}

VX_CLASS_IMPL(TVxEdit) {
  using E = TVxCustomEdit;
  P.Prop("BtnWidth", &E::BtnWidth, &E::SetBtnWidth).Default(16);
  P.Prop("Btn1Visible", &E::Btn1Visible, &E::SetBtn1Visible).Default(false);
  P.Prop("Btn2Visible", &E::Btn2Visible, &E::SetBtn2Visible).Default(false);
  P.Prop("Btn1Enabled", &E::Btn1Enabled, &E::SetBtn1Enabled).Default(true);
  P.Prop("Btn2Enabled", &E::Btn2Enabled, &E::SetBtn2Enabled).Default(true);
  P.Prop("Btn1Kind", &E::Btn1Kind, &E::SetBtn1Kind).Default(vxBtnNone);
  P.Prop("Btn2Kind", &E::Btn2Kind, &E::SetBtn2Kind).Default(vxBtnNone);
  P.Prop("Btn1Glyph", &E::Btn1Glyph, &E::SetBtn1Glyph).Stored(&E::IsBtn1GlyphStored);
  P.Prop("Btn2Glyph", &E::Btn2Glyph, &E::SetBtn2Glyph).Stored(&E::IsBtn2GlyphStored);
  P.Prop("Btn1NumGlyphs", &E::Btn1NumGlyphs, &E::SetBtn1NumGlyphs).Default(1);
  P.Prop("Btn2NumGlyphs", &E::Btn2NumGlyphs, &E::SetBtn2NumGlyphs).Default(1);
  P.Prop("Btn1Dialog", &E::Btn1Dialog, &E::SetBtn1Dialog);
  P.Prop("Btn2Dialog", &E::Btn2Dialog, &E::SetBtn2Dialog);
  P.Prop("OnBtn1Click", &E::OnBtn1Click);
  P.Prop("OnBtn2Click", &E::OnBtn2Click);
}

namespace {

// The stock glyphs, drawn once on first use: a dot row (standard), an
// ellipsis (browse), an open folder and a magnifying glass (lookup).
void RegisterStockGlyphs() {
  // The guard registers the four resources once, however many edits are created.
  static bool Done = false;
  if (Done) return;
  Done = true;
  auto Blank = [](TBitmap* B) {
    B->SetSize(9, 9);
    B->Canvas()->Brush()->SetColor(clOlive);  // the transparent colour (bottom-left)
    B->Canvas()->FillRect(Rect(0, 0, 9, 9));
    return B->Canvas();
  };
  RegisterBitmapResource("STANDARD", [Blank](TBitmap* B) {
    TCanvas* C = Blank(B);
    C->Brush()->SetColor(clBlack);
    C->FillRect(Rect(2, 2, 7, 7));
  });
  RegisterBitmapResource("BROWSE", [Blank](TBitmap* B) {
    TCanvas* C = Blank(B);
    C->Brush()->SetColor(clBlack);
    for (int X : {1, 4, 7}) C->FillRect(Rect(X, 6, X + 2, 8));
  });
  RegisterBitmapResource("OPENFOLDR", [Blank](TBitmap* B) {
    TCanvas* C = Blank(B);
    C->Brush()->SetColor(clYellow);
    C->FillRect(Rect(0, 2, 9, 8));
    C->Brush()->SetColor(clBlack);
    C->FrameRect(Rect(0, 2, 9, 8));
    C->FrameRect(Rect(0, 1, 4, 3));
  });
  RegisterBitmapResource("LOOKUP", [Blank](TBitmap* B) {
    TCanvas* C = Blank(B);
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetStyle(bsClear);
    C->Ellipse(0, 0, 6, 6);
    C->MoveTo(5, 5);
    C->LineTo(9, 9);
  });
}

const char* StockGlyphName(TVxBtnKind Kind) {
  switch (Kind) {
    case vxBtnStandard: return "STANDARD";
    // Browse and calculator share the ellipsis; any other kind gets nullptr, and SetBtnKind then
    // keeps the current glyph.
    case vxBtnBrowse:
    case vxBtnCalc: return "BROWSE";
    case vxBtnOpenFolder: return "OPENFOLDR";
    case vxBtnLookup: return "LOOKUP";
    default: return nullptr;
  }
}

}  // namespace

TVxCustomEdit::TVxCustomEdit(TComponent* AOwner) : TCustomEdit(AOwner), FDataLink(std::make_unique<TVxDataLink>()) {
  RegisterStockGlyphs();
  for (int I = 0; I < 2; ++I) {
    // Both buttons exist from the start, hidden and parented to the edit, so the glyph accessors
    // and setters can use FButton at once.
    FButton[I] = new TVxEditBoxButton(this, I);
    FButton[I]->SetVisible(false);
    FButton[I]->SetParent(this);
  }
  // When the linked dataset enters or leaves editing, the buttons' enabled state is checked again.
  FDataLink->OnEditingChanged = [this](TObject* Sender) { UpdateButtonStates(Sender); };
}

TVxCustomEdit::~TVxCustomEdit() = default;

TBitmap* TVxCustomEdit::Btn1Glyph() const { return &FButton[0]->Glyph; }
TBitmap* TVxCustomEdit::Btn2Glyph() const { return &FButton[1]->Glyph; }

bool TVxCustomEdit::ButtonShowing(int Button) const {
  // Button 2 shows only together with button 1: while button 1 is hidden, button 2 stays hidden
  // whatever its own flag says.
  return Button == 1 ? FVisible[0] : (FVisible[0] && FVisible[1]);
}

TRect TVxCustomEdit::ButtonBounds(int Button) const {
  // Inside the client area of the classic sunken edit: two buttons side by
  // side at the right edge, the full client height.
  int W = ClientWidth(), H = ClientHeight(), B = FBtnWidth;
  bool Two = ButtonShowing(2);
  // Example: with ClientWidth 100 and BtnWidth 16, if both show, button 1 sits at 68 and button 2
  // at 84; alone, button 1 sits at 84.
  int Left = Button == 1 ? (Two ? W - 2 * B : W - B) : W - B;
  return Bounds(Left, 0, B, H);
}

void TVxCustomEdit::PlaceButtons() {
  for (int I = 0; I < 2; ++I) {
    bool Show = ButtonShowing(I + 1);
    FButton[I]->SetVisible(Show);
    if (Show) FButton[I]->SetBoundsRect(ButtonBounds(I + 1));
  }
  UpdateButtonStates();
}

void TVxCustomEdit::UpdateEditRect() {
  // The text rectangle is set by a message to the window, so this waits for a handle; CreateWnd
  // calls it again once the handle exists.
  if (!HandleAllocated()) return;
  int Right = ClientWidth();
  // Button 1 reserves one extra pixel: with width 100 and both buttons, the text ends at 67, one
  // pixel before button 1 at 68.
  if (ButtonShowing(1)) Right -= FBtnWidth + 1;
  if (ButtonShowing(2)) Right -= FBtnWidth;
  TRect R = Rect(0, 0, Right, ClientHeight());
  Perform(EM_SETRECTNP, 0, reinterpret_cast<intptr_t>(&R));
}

void TVxCustomEdit::UpdateButtonStates(TObject*) {
  // A button is enabled only when both its own flag and the edit are enabled.
  for (int I = 0; I < 2; ++I) FButton[I]->SetEnabled(FEnabled[I] && Enabled());
}

void TVxCustomEdit::CreateWnd() {
  TCustomEdit::CreateWnd();
  PlaceButtons();
  UpdateEditRect();
}

void TVxCustomEdit::WMSize(TMessage& Message) {
  TCustomEdit::WMSize(Message);
  PlaceButtons();
  UpdateEditRect();
}

void TVxCustomEdit::CMEnabledChanged(TMessage& Message) {
  TCustomEdit::CMEnabledChanged(Message);
  UpdateButtonStates();
}

void TVxCustomEdit::SetBtnWidth(int Value) {
  FBtnWidth = Value;
  PlaceButtons();
  UpdateEditRect();
}

void TVxCustomEdit::SetBtnVisible(int I, bool Value) {
  FVisible[I] = Value;
  PlaceButtons();
  UpdateEditRect();
}

void TVxCustomEdit::SetBtnEnabled(int I, bool Value) {
  FEnabled[I] = Value;
  UpdateButtonStates();
}

void TVxCustomEdit::SetBtnKind(int I, TVxBtnKind Value) {
  FKind[I] = Value;
  // A stock kind replaces the current glyph; vxBtnNone and kinds without a stock picture leave it
  // unchanged.
  if (const char* Name = StockGlyphName(Value)) FButton[I]->Glyph.LoadFromResourceName(Name);
  FButton[I]->Invalidate();
}

void TVxCustomEdit::SetBtnGlyph(int I, TBitmap* Value) {
  FButton[I]->Glyph.Assign(Value);
  // If a kind is set, its stock picture (when it has one) is loaded over the glyph just assigned.
  if (FKind[I] != vxBtnNone) SetBtnKind(I, FKind[I]);
  FButton[I]->Invalidate();
}

void TVxCustomEdit::ButtonClick(int Button) {
  // Button is 1-based: 1 maps to slot 0, any other value to slot 1.
  int I = Button == 1 ? 0 : 1;
  // Focus moves to the edit before the handlers and the dialog run.
  if (CanFocus()) SetFocus();
  const TNotifyEvent& Click = I == 0 ? OnBtn1Click : OnBtn2Click;
  if (Click) Click(this);
  TCommonDialog* Dlg = FDialog[I];
  if (!Dlg) return;
  // The dialog is told its caller only if it publishes a Caller property.
  if (const TPropInfo* Caller = GetPropInfo(Dlg, "Caller")) SetObjectProp(Dlg, Caller, this);
  bool Result = Dlg->Execute();
  // A published Value is copied into the text whatever Execute returned; only the after-event
  // receives that result.
  if (GetPropInfo(Dlg, "Value")) SetText(VarToStr(GetPropValue(Dlg, "Value")));
  const TVxDlgAfterEvent& After = I == 0 ? OnBtn1DlgAfter : OnBtn2DlgAfter;
  if (After) After(Result, this, Dlg);
}

void TVxCustomEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  // F9 or Ctrl+Enter presses button 1, and F8 or Ctrl+Shift+Enter presses button 2; zeroing Key
  // keeps the base edit from handling the key. Visibility is not checked here.
  if (Key == VK_F9 || (Key == VK_RETURN && Shift.Contains(ssCtrl) && !Shift.Contains(ssShift))) {
    Key = 0;
    ButtonClick(1);
    return;
  }
  if (Key == VK_F8 || (Key == VK_RETURN && Shift.Contains(ssCtrl) && Shift.Contains(ssShift))) {
    Key = 0;
    ButtonClick(2);
    return;
  }
  TCustomEdit::KeyDown(Key, Shift);
}

void TVxCustomEdit::KeyPress(char& Key) {
  // Enter and line feed are taken, so the edit does not beep.
  if (Key == '\r' || Key == '\n') Key = 0;
  TCustomEdit::KeyPress(Key);
}

void RegisterVxEditClasses() { RegisterClasses({TVxEdit::StaticClass()}); }

}  // namespace vx
