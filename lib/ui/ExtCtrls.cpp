/*
 * Implements a Qt-driven timer component and several controls with their published properties: a
 * bordered panel, a bevel shape, a radio group, an image and a splitter, plus their registration.
 * Most setters store a changed value and then repaint or relayout. The radio group owns one
 * TGroupButton per item string and keeps FItemIndex and the buttons' checks in step. FUpdating
 * separates its own changes to the buttons from user clicks, and FReading holds the raw index
 * while a form is read. The splitter finds its neighbour and size limits on mouse down and resizes
 * that neighbour on each move until mouse up.
 */
#include "ui/ExtCtrls.h"

#include <QTimer>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"
#include "rtl/StringList.h"
#include "ui/ControlWidget.h"
#include "ui/DrawUtils.h"
#include "ui/Forms.h"
#include "ui/QtBridge.h"

namespace vx {

VX_CLASS_IMPL(TTimer) {
  P.Prop("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true);
  P.Prop("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000);
  P.Prop("OnTimer", &TTimer::OnTimer);
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  EnsureQtApplication();
  FTimer = std::make_unique<QTimer>();
  QObject::connect(FTimer.get(), &QTimer::timeout, [this] { RunGuarded(this, [this] { Timer(); }); });
  UpdateTimer();
}

TTimer::~TTimer() = default;

void TTimer::UpdateTimer() {
  FTimer->stop();
  // Stopping first makes every change restart the countdown from zero. The timer runs only with a
  // nonzero interval, while enabled and not while loading; Loaded restarts it after loading.
  // QTimer::start takes milliseconds, so an Interval of 1000 fires once a second.
  if (FInterval != 0 && FEnabled && !ComponentState().Contains(csLoading))
    FTimer->start(static_cast<int>(FInterval));
}

void TTimer::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned Value) {
  if (FInterval == Value) return;
  FInterval = Value;
  UpdateTimer();
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}

void TTimer::Loaded() {
  inherited::Loaded();
  UpdateTimer();
}

// --- TCustomPanel -------------------------------------------------------------------------------

VX_CLASS_IMPL(TCustomPanel) {}

VX_CLASS_IMPL(TPanel) {
  P.Prop("Alignment", &TPanel::Alignment, &TPanel::SetAlignment).Default(taCenter);
  P.Prop("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner).Default(bvNone);
  P.Prop("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter).Default(bvRaised);
  P.Prop("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth).Default(1);
  P.Prop("BorderStyle", &TPanel::BorderStyle, &TPanel::SetBorderStyle).Default(bsNone);
  P.Prop("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth).Default(0);
  P.Prop("Caption", &TPanel::Caption, &TPanel::SetCaption);
  P.Prop("Color", &TPanel::Color, &TPanel::SetColor).Default(clBtnFace);
  P.Prop("FullRepaint", &TPanel::FullRepaint, &TPanel::SetFullRepaint).Default(true);
  P.Prop("Locked", &TPanel::Locked, &TPanel::SetLocked).Default(false);
  P.Prop("ParentColor", &TPanel::ParentColor, &TPanel::SetParentColor).Default(false);
}

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle.Include(csAcceptsControls);
  FControlStyle.Include(csReplicatable);
  FControlStyle.Include(csOpaque);
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
  SetParentColor(false);
}

void TCustomPanel::BordersChanged() {
  // AdjustClientRect reads the border settings, so children are realigned before the repaint.
  Realign();
  Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value) {
  if (FBevelInner == Value) return;
  FBevelInner = Value;
  BordersChanged();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
  if (FBevelOuter == Value) return;
  FBevelOuter = Value;
  BordersChanged();
}

void TCustomPanel::SetBevelWidth(int Value) {
  // Widths below 1 become 1 here, border widths below 0 become 0 below, and any border style but
  // bsSingle becomes bsNone.
  Value = std::max(1, Value);
  if (FBevelWidth == Value) return;
  FBevelWidth = Value;
  BordersChanged();
}

void TCustomPanel::SetBorderWidth(int Value) {
  Value = std::max(0, Value);
  if (FBorderWidth == Value) return;
  FBorderWidth = Value;
  BordersChanged();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
  if (Value != bsSingle) Value = bsNone;
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  BordersChanged();
}

void TCustomPanel::AdjustClientRect(TRect& Rect) {
  inherited::AdjustClientRect(Rect);
  // The inset matches what Paint draws: 2 for the sunken single border, plus BorderWidth, plus
  // BevelWidth for each bevel. bsSingle with BorderWidth 3 and two bevels of width 2 gives 9
  // pixels per side.
  int Inset = FBorderWidth + (FBorderStyle == bsSingle ? 2 : 0);
  if (FBevelOuter != bvNone) Inset += FBevelWidth;
  if (FBevelInner != bvNone) Inset += FBevelWidth;
  InflateRect(Rect, -Inset, -Inset);
}

namespace {

// A bevel's top-left and bottom-right colours: lowered shadow over
// highlight, any other cut highlight over shadow.
void BevelColors(TBevelCut Bevel, TColor& Top, TColor& Bottom) {
  Top = Bevel == bvLowered ? clBtnShadow : clBtnHighlight;
  Bottom = Bevel == bvLowered ? clBtnHighlight : clBtnShadow;
}

}  // namespace

void TCustomPanel::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  // Drawn from outside in: sunken border, outer bevel, BorderWidth rings in the panel colour,
  // inner bevel. Each call leaves R inside what it drew.
  if (FBorderStyle == bsSingle) DrawEdge(C, R, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  TColor Top, Bottom;
  if (FBevelOuter != bvNone) {
    BevelColors(FBevelOuter, Top, Bottom);
    Frame3D(C, R, Top, Bottom, FBevelWidth);
  }
  Frame3D(C, R, Color(), Color(), FBorderWidth);
  if (FBevelInner != bvNone) {
    BevelColors(FBevelInner, Top, Bottom);
    Frame3D(C, R, Top, Bottom, FBevelWidth);
  }
  C->Brush()->SetColor(Color());
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(R);
  C->Brush()->SetStyle(bsClear);
  C->SetFont(Font());
  int H = C->TextHeight("W");
  // Centres one text line: an inside of 2..39 with H = 13 gives Top = (39 + 2 - 13) / 2 = 14 and
  // Bottom = 27.
  R.Top = (R.Bottom + R.Top - H) / 2;
  R.Bottom = R.Top + H;
  unsigned Flags = DT_EXPANDTABS | DT_SINGLELINE |
                   (FAlignment == taLeftJustify ? DT_LEFT : FAlignment == taRightJustify ? DT_RIGHT : DT_CENTER);
  DrawText(C, Caption(), R, Flags);
}

void TCustomPanel::CMTextChanged(TMessage& Message) {
  inherited::CMTextChanged(Message);
  Invalidate();
}

// --- TBevel --------------------------------------------------------------------------------------

VX_CLASS_IMPL(TBevel) {
  P.Prop("Shape", &TBevel::Shape, &TBevel::SetShape).Default(bsBox);
  P.Prop("Style", &TBevel::Style, &TBevel::SetStyle).Default(bsLowered);
}

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape Value) {
  if (FShape == Value) return;
  FShape = Value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas* C = Canvas();
  TColor C1 = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor C2 = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  int W = Width(), H = Height();
  // Top and left lines in the first colour, bottom and right in the second; R's right and bottom are inclusive.
  auto BevelRect = [C](const TRect& R, TColor A, TColor B) {
    C->Pen()->SetColor(A);
    C->Polyline({{R.Left, R.Bottom}, {R.Left, R.Top}, {R.Right, R.Top}});
    C->Pen()->SetColor(B);
    C->Polyline({{R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}});
  };
  auto Line = [C](TColor Color, int X1, int Y1, int X2, int Y2) {
    C->Pen()->SetColor(Color);
    C->MoveTo(X1, Y1);
    C->LineTo(X2, Y2);
  };
  C->Pen()->SetWidth(1);
  C->Pen()->SetStyle(psSolid);
  switch (FShape) {
    case bsBox: BevelRect(Rect(0, 0, W - 1, H - 1), C1, C2); break;
    case bsFrame:
      // The second colour is drawn one pixel down-right, then the first colour at the origin on
      // top of it, so the first colour shows where they overlap.
      BevelRect(Rect(1, 1, W - 1, H - 1), C2, C2);
      BevelRect(Rect(0, 0, W - 2, H - 2), C1, C1);
      break;
    case bsTopLine:
      // Line shapes are two one-pixel lines: the first colour is outermost for top and left,
      // innermost for bottom and right.
      Line(C1, 0, 0, W, 0);
      Line(C2, 0, 1, W, 1);
      break;
    case bsBottomLine:
      Line(C1, 0, H - 2, W, H - 2);
      Line(C2, 0, H - 1, W, H - 1);
      break;
    case bsLeftLine:
      Line(C1, 0, 0, 0, H);
      Line(C2, 1, 0, 1, H);
      break;
    case bsRightLine:
      Line(C1, W - 2, 0, W - 2, H);
      Line(C2, W - 1, 0, W - 1, H);
      break;
    case bsSpacer: break;
  }
}

// --- TCustomRadioGroup --------------------------------------------------------------------------------

// A radio button of a radio group: its click is the group's choice.
class TGroupButton : public TRadioButton {
  VX_CLASS(TGroupButton, TRadioButton)

 public:
  TGroupButton(TCustomRadioGroup* Group) : TRadioButton(Group), FGroup(Group) {}

 protected:
  // While the group sets checks itself (FUpdating) nothing is reported; otherwise the button's
  // index in the group's list is passed to ButtonClicked.
  void Click() override {
    inherited::Click();
    if (FGroup && !FGroup->FUpdating) {
      for (size_t I = 0; I < FGroup->FButtons.size(); ++I)
        if (FGroup->FButtons[I] == this) FGroup->ButtonClicked(static_cast<int>(I));
    }
  }
  void KeyPress(char& Key) override {
    inherited::KeyPress(Key);
    if (FGroup) FGroup->KeyPress(Key);
  }
  void KeyDown(uint16_t& Key, TShiftState Shift) override {
    inherited::KeyDown(Key, Shift);
    // Keys the button's own handling set to zero are not passed to the group.
    if (FGroup && Key != 0) FGroup->KeyDown(Key, Shift);
  }

 private:
  friend class TCustomRadioGroup;
  TCustomRadioGroup* FGroup;
};

VX_CLASS_IMPL(TGroupButton) {}

VX_CLASS_IMPL(TCustomRadioGroup) {}

VX_CLASS_IMPL(TRadioGroup) {
  P.Prop("Columns", &TRadioGroup::Columns, &TRadioGroup::SetColumns).Default(1);
  P.Prop("ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex).Default(-1);
  P.Prop("Items", &TRadioGroup::Items, &TRadioGroup::SetItems);
}

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner)
    : TCustomGroupBox(AOwner), FItems(std::make_unique<TStringList>()) {
  FControlStyle.Exclude(csAcceptsControls);
  static_cast<TStringList*>(FItems.get())->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomRadioGroup::~TCustomRadioGroup() {
  // Detaches the list callback and clears each button's FGroup, so later item changes, clicks and
  // keys no longer reach this group.
  static_cast<TStringList*>(FItems.get())->OnChange = nullptr;
  for (TRadioButton* B : FButtons) static_cast<TGroupButton*>(B)->FGroup = nullptr;
}

TRadioButton* TCustomRadioGroup::Buttons(int Index) const {
  return Index >= 0 && Index < static_cast<int>(FButtons.size()) ? FButtons[Index] : nullptr;
}

void TCustomRadioGroup::GetChildren(const TGetChildProc&, TComponent*) {
  // The buttons belong to the items; a form file keeps the items only.
}

void TCustomRadioGroup::ReadState(TReader* Reader) {
  // While a form is read, SetItemIndex stores the value without clamping because the buttons do
  // not exist yet. TFinally clears the flag even if reading throws.
  FReading = true;
  TFinally Done([this] { FReading = false; });
  inherited::ReadState(Reader);
}

void TCustomRadioGroup::Loaded() {
  inherited::Loaded();
  // Resetting to -1 builds every button unchecked, so the SetItemIndex below sees a change, clamps
  // the stored index to the item count and checks that button. FUpdating keeps it from firing
  // Click during load.
  int Index = FItemIndex;
  FItemIndex = -1;
  UpdateButtons();
  FUpdating = true;
  TFinally Done([this] { FUpdating = false; });
  SetItemIndex(Index);
}

void TCustomRadioGroup::ItemsChanged() {
  // While loading, Loaded builds the buttons once at the end.
  if (ComponentState().Contains(csLoading)) return;
  // A shrinking list pulls the index back: index 4 with 3 items becomes 2, and an empty list gives
  // -1, with no Click.
  if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
  UpdateButtons();
}

void TCustomRadioGroup::UpdateButtons() {
  FUpdating = true;
  TFinally Done([this] { FUpdating = false; });
  // Buttons are added or deleted at the end to match the item count. Then every button takes its
  // item's caption, the group's enabled state and its check from FItemIndex. FUpdating stops
  // TGroupButton::Click from reporting anything that happens here.
  while (static_cast<int>(FButtons.size()) < FItems->Count()) {
    auto* B = new TGroupButton(this);
    B->SetParent(this);
    FButtons.push_back(B);
  }
  while (static_cast<int>(FButtons.size()) > FItems->Count()) {
    delete FButtons.back();
    FButtons.pop_back();
  }
  for (size_t I = 0; I < FButtons.size(); ++I) {
    FButtons[I]->SetCaption(FItems->Strings(static_cast<int>(I)));
    FButtons[I]->SetEnabled(Enabled());
    FButtons[I]->SetChecked(static_cast<int>(I) == FItemIndex);
  }
  ArrangeButtons();
}

void TCustomRadioGroup::ArrangeButtons() {
  // The early return keeps PerCol nonzero for the divisions below.
  if (FButtons.empty()) return;
  Canvas()->SetFont(Font());
  int TextH = Canvas()->TextHeight("0");
  int N = static_cast<int>(FButtons.size());
  // Buttons fill each column from the top. 5 buttons in 2 columns give PerCol 3. In a 200 x 100
  // group with TextH 13: ButtonW = 95, Space = 82, ButtonH = 27 and TopMargin = 13 + 1 + (82 % 3)
  // / 2 = 14, so button 3 lands at (103, 14).
  int PerCol = (N + FColumns - 1) / FColumns;
  int ButtonW = (Width() - 10) / FColumns;
  int Space = Height() - TextH - 5;
  int ButtonH = Space / PerCol;
  int TopMargin = TextH + 1 + (Space % PerCol) / 2;
  for (int I = 0; I < N; ++I)
    FButtons[I]->SetBounds((I / PerCol) * ButtonW + 8, (I % PerCol) * ButtonH + TopMargin, ButtonW, ButtonH);
}

void TCustomRadioGroup::SetColumns(int Value) {
  Value = std::clamp(Value, 1, 16);
  if (FColumns == Value) return;
  FColumns = Value;
  ArrangeButtons();
  Invalidate();
}

void TCustomRadioGroup::SetItemIndex(int Value) {
  if (FReading) {
    FItemIndex = Value;
    return;
  }
  // Out-of-range values are clamped: 7 with three buttons becomes 2, and -5 becomes -1.
  Value = std::clamp(Value, -1, static_cast<int>(FButtons.size()) - 1);
  if (FItemIndex == Value) return;
  // Quiet keeps an outer FUpdating, as set in Loaded, and is restored afterwards. The buttons
  // change with FUpdating set, so their Click does not call back into ButtonClicked. Only a real
  // selection made while not quiet fires Click; clearing to -1 never does.
  bool Quiet = FUpdating;
  {
    FUpdating = true;
    TFinally Done([this, Quiet] { FUpdating = Quiet; });
    if (FItemIndex >= 0) FButtons[FItemIndex]->SetChecked(false);
    FItemIndex = Value;
    if (FItemIndex >= 0) FButtons[FItemIndex]->SetChecked(true);
  }
  if (FItemIndex >= 0 && !Quiet) Click();
}

void TCustomRadioGroup::ButtonClicked(int Index) {
  if (Index == FItemIndex) return;
  if (!CanModify()) {
    // The choice stays: the button that was checked is checked again.
    FUpdating = true;
    TFinally Done([this] { FUpdating = false; });
    if (FItemIndex >= 0) FButtons[FItemIndex]->SetChecked(true);
    else FButtons[Index]->SetChecked(false);
    return;
  }
  FItemIndex = Index;
  Click();
}

void TCustomRadioGroup::SizeChanged() {
  inherited::SizeChanged();
  // The layout depends on size and font height, so both kinds of change re-run it.
  ArrangeButtons();
}

void TCustomRadioGroup::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  ArrangeButtons();
}

void TCustomRadioGroup::CMEnabledChanged(TMessage& Message) {
  inherited::CMEnabledChanged(Message);
  for (TRadioButton* B : FButtons) B->SetEnabled(Enabled());
}

// --- TImage --------------------------------------------------------------------------------------

VX_CLASS_IMPL(TImage) {
  P.Prop("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize).Default(false);
  P.Prop("Center", &TImage::Center, &TImage::SetCenter).Default(false);
  P.Prop("IncrementalDisplay", &TImage::IncrementalDisplay, &TImage::SetIncrementalDisplay).Default(false);
  P.Prop("Picture", &TImage::Picture, &TImage::SetPicture);
  P.Prop("Proportional", &TImage::Proportional, &TImage::SetProportional).Default(false);
  P.Prop("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false);
  P.Prop("Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(false);
}

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
  FControlStyle.Include(csReplicatable);
  // Picture edits call PictureChanged; the destructor detaches this before FPicture is destroyed.
  FPicture->OnChange = [this](TObject* Sender) { PictureChanged(Sender); };
  SetBounds(0, 0, 105, 105);
}

TImage::~TImage() { FPicture->OnChange = nullptr; }

void TImage::SetCenter(bool Value) {
  if (FCenter == Value) return;
  FCenter = Value;
  Invalidate();
}

void TImage::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  Invalidate();
}

void TImage::SetProportional(bool Value) {
  if (FProportional == Value) return;
  FProportional = Value;
  Invalidate();
}

void TImage::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  // Transparency is copied into the graphic and decides csOpaque, so this goes through
  // PictureChanged rather than a plain repaint.
  PictureChanged(this);
}

// Hides the control's own canvas and returns the picture's. With no graphic it uses the picture's
// bitmap; any non-bitmap graphic throws EInvalidOperation. This is why Paint calls
// TGraphicControl::Canvas explicitly.
TCanvas* TImage::Canvas() {
  TGraphic* G = FPicture->Graphic();
  if (!G) return FPicture->Bitmap()->Canvas();
  auto* B = dynamic_cast<TBitmap*>(G);
  if (!B) throw EInvalidOperation("Can only modify an image if it contains a bitmap");
  return B->Canvas();
}

TRect TImage::DestRect() const {
  int W = FPicture->Width(), H = FPicture->Height();
  int CW = ClientWidth(), CH = ClientHeight();
  // Scales when Stretch is set, or when Proportional and the picture exceeds the client; a smaller
  // proportional picture keeps its size. Stretch without Proportional, or with a zero-sized
  // picture, fills the client.
  if (FStretch || (FProportional && (W > CW || H > CH))) {
    if (FProportional && W > 0 && H > 0) {
      // The larger scale that fits both sides.
      if (static_cast<int64_t>(CW) * H <= static_cast<int64_t>(CH) * W) {
        H = static_cast<int>(static_cast<int64_t>(H) * CW / W);
        W = CW;
      } else {
        W = static_cast<int>(static_cast<int64_t>(W) * CH / H);
        H = CH;
      }
    } else {
      W = CW;
      H = CH;
    }
  }
  TRect R = Rect(0, 0, W, H);
  // An unscaled picture larger than the client gets a negative offset, so centring shows its
  // middle.
  if (FCenter) OffsetRect(R, (CW - W) / 2, (CH - H) / 2);
  return R;
}

void TImage::Paint() {
  TGraphic* G = FPicture->Graphic();
  if (!G || G->Empty()) return;
  TGraphicControl::Canvas()->StretchDraw(DestRect(), G);
}

bool TImage::CanAutoSize(int& NewWidth, int& NewHeight) {
  if (FPicture->Width() <= 0 || FPicture->Height() <= 0) return false;
  NewWidth = FPicture->Width();
  NewHeight = FPicture->Height();
  return true;
}

void TImage::PictureChanged(TObject*) {
  if (TGraphic* G = FPicture->Graphic()) {
    if (G->Transparent() != FTransparent) G->SetTransparent(FTransparent);
    // Opaque only when the graphic is not transparent and covers the client, either stretched or
    // at least as large. With no graphic, csOpaque keeps its previous value.
    bool Covers = !FTransparent && (FStretch || (G->Width() >= Width() && G->Height() >= Height()));
    if (Covers) FControlStyle.Include(csOpaque);
    else FControlStyle.Exclude(csOpaque);
  }
  AdjustSize();
  Invalidate();
}

// --- TSplitter -----------------------------------------------------------------------------------

VX_CLASS_IMPL(TSplitter) {
  P.Prop("Align", &TSplitter::Align, &TSplitter::SetAlign).Default(alLeft);
  P.Prop("AutoSnap", &TSplitter::AutoSnap, &TSplitter::SetAutoSnap).Default(true);
  P.Prop("Beveled", &TSplitter::Beveled, &TSplitter::SetBeveled).Default(false);
  P.Prop("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize).Default(30);
  P.Prop("ResizeStyle", &TSplitter::ResizeStyle, &TSplitter::SetResizeStyle).Default(rsPattern);
  P.Prop("OnCanResize", &TSplitter::OnCanResize);
  P.Prop("OnMoved", &TSplitter::OnMoved);
  P.Prop("OnPaint", &TSplitter::OnPaint);
}

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Exclude(csClickEvents);
  SetBounds(0, 0, 3, 100);
  SetAlign(alLeft);
  UpdateCursor();
}

void TSplitter::UpdateCursor() { SetCursor(Horizontal() ? crHSplit : crVSplit); }

void TSplitter::WndProc(TMessage& Message) {
  inherited::WndProc(Message);
  // The cursor follows the side the bar lies on.
  if (Message.Msg == CM_VISIBLECHANGED || Message.Msg == WM_SIZE) UpdateCursor();
}

void TSplitter::SetBeveled(bool Value) {
  if (FBeveled == Value) return;
  FBeveled = Value;
  Invalidate();
}

TControl* TSplitter::FindControl() const {
  TWinControl* P = Parent();
  if (!P) return nullptr;
  TPoint At;
  switch (Align()) {
    // The probe point lies one pixel outside the bar on its aligned side. Only visible siblings
    // with the same Align are searched.
    case alLeft: At = {Left() - 1, Top()}; break;
    case alRight: At = {Left() + Width(), Top()}; break;
    case alTop: At = {Left(), Top() - 1}; break;
    case alBottom: At = {Left(), Top() + Height()}; break;
    default: return nullptr;
  }
  for (int I = 0; I < P->ControlCount(); ++I) {
    TControl* C = P->Controls(I);
    if (C == this || !C->Visible() || C->Align() != Align()) continue;
    TRect R = C->BoundsRect();
    // An empty control (closed by a snap) still touches the bar.
    if (R.Width() == 0) R.Right++;
    if (R.Height() == 0) R.Bottom++;
    if (PtInRect(R, At)) return C;
  }
  return nullptr;
}

bool TSplitter::DoCanResize(int& NewSize) {
  bool Accept = true;
  if (OnCanResize) OnCanResize(this, NewSize, Accept);
  // The handler may change NewSize or refuse it. An accepted size below MinSize snaps to 0 when
  // AutoSnap is on.
  if (Accept && FAutoSnap && NewSize < FMinSize) NewSize = 0;
  return Accept;
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || FResizeStyle == rsNone) return;
  FControl = FindControl();
  if (!FControl) return;
  FDownPos = {X, Y};
  TWinControl* P = Parent();
  // What the parent leaves: its client size less the other controls aligned across it and MinSize.
  TRect Client = P->ClientRect();
  // Example: client width 500, MinSize 30, a visible left panel of 150, this bar of 3 and a right
  // panel of 100 give 500 - 30 - 253 = 217. Adding the start size gives 367, the upper clamp for
  // the panel.
  FMaxSize = (Horizontal() ? Client.Width() : Client.Height()) - FMinSize;
  for (int I = 0; I < P->ControlCount(); ++I) {
    TControl* C = P->Controls(I);
    if (!C->Visible()) continue;
    if (Horizontal() && (C->Align() == alLeft || C->Align() == alRight)) FMaxSize -= C->Width();
    if (!Horizontal() && (C->Align() == alTop || C->Align() == alBottom)) FMaxSize -= C->Height();
  }
  FStartSize = Horizontal() ? FControl->Width() : FControl->Height();
  FMaxSize += FStartSize;
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y) {
  inherited::MouseMove(Shift, X, Y);
  if (!FControl || !MouseCapture()) return;
  int Delta = Horizontal() ? X - FDownPos.X : Y - FDownPos.Y;
  // A right or bottom control grows when the mouse moves left or up.
  if (Align() == alRight || Align() == alBottom) Delta = -Delta;
  int Size = std::clamp(FStartSize + Delta, 0, std::max(0, FMaxSize));
  if (!DoCanResize(Size)) return;
  // A size between 0 and MinSize, left by a handler or with AutoSnap off, rises to MinSize, capped
  // at FMaxSize. With MinSize 30, a drag to 20 gives 0 under AutoSnap and 30 without it.
  if (Size != 0 && Size < FMinSize) Size = std::min(FMinSize, FMaxSize);
  int Old = Horizontal() ? FControl->Width() : FControl->Height();
  if (Size == Old) return;
  // The bar moves with the control's edge; keep the press point under the mouse.
  int Moved = (Align() == alRight || Align() == alBottom) ? Old - Size : Size - Old;
  if (Horizontal()) {
    if (Align() == alLeft) FControl->SetWidth(Size);
    else FControl->SetBounds(FControl->Left() + Old - Size, FControl->Top(), Size, FControl->Height());
    // FDownPos is in the bar's coordinates: a left panel growing from 150 to 160 shifts the bar 10
    // right, so the press point becomes X - 10.
    FDownPos.X -= Moved;
  } else {
    if (Align() == alTop) FControl->SetHeight(Size);
    else FControl->SetBounds(FControl->Left(), FControl->Top() + Old - Size, FControl->Width(), Size);
    FDownPos.Y -= Moved;
  }
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Only a left release ends the drag; FControl is cleared before the inherited handler runs, and
  // OnMoved runs after it.
  bool Dragged = FControl != nullptr && Button == mbLeft;
  if (Dragged) FControl = nullptr;
  inherited::MouseUp(Button, Shift, X, Y);
  if (Dragged && OnMoved) OnMoved(this);
}

void TSplitter::Paint() {
  TCanvas* C = Canvas();
  C->Brush()->SetColor(Color());
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(ClientRect());
  if (FBeveled) {
    TRect R = ClientRect();
    // The frame is narrowed one pixel across the bar and lengthened two past each end, so only its
    // long sides land on the control. On a 3-pixel vertical bar the highlight falls at x 2 and the
    // shadow at x 0.
    if (Horizontal()) InflateRect(R, -1, 2);
    else InflateRect(R, 2, -1);
    OffsetRect(R, 1, 1);
    C->Brush()->SetColor(clBtnHighlight);
    C->FrameRect(R);
    OffsetRect(R, -2, -2);
    C->Brush()->SetColor(clBtnShadow);
    C->FrameRect(R);
  }
  if (OnPaint) OnPaint(this);
}

void RegisterExtCtrlsClasses() {
  RegisterClasses({TTimer::StaticClass(), TCustomPanel::StaticClass(), TPanel::StaticClass(), TBevel::StaticClass(),
                   TCustomRadioGroup::StaticClass(), TRadioGroup::StaticClass(), TImage::StaticClass(),
                   TSplitter::StaticClass()});
}

}  // namespace vx
