/*
 * Implements two button controls that draw a glyph strip next to a caption: a push button with
 * preset kinds, and a graphic speed button that can join a group. They share a glyph painter. It
 * holds the bitmap strip and splits it into up to four cells for the up, disabled, down and
 * held-down states. It falls back to a default picture and calls its owner back so the owner
 * repaints. PlaceButtonContent works out where the glyph and caption go from the layout, margin
 * and spacing, and then the painter draws them. Speed buttons in one group keep a single button
 * down by broadcasting a message to their siblings through the parent.
 */
#include "ui/Buttons.h"

#include <QImage>

#include <algorithm>
#include <functional>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"
#include "ui/Consts.h"
#include "ui/Forms.h"
#include "ui/Messages.h"
#include "ui/QtBridge.h"

namespace vx {

// --- The glyph painter ------------------------------------------------------------------------------

TButtonGlyph::TButtonGlyph(std::function<void()> Changed) : FChanged(std::move(Changed)) {
  // Any change to the bitmap, including the Assign in SetGlyph, recounts the cells and notifies
  // the owner.
  FGlyph.OnChange = [this](TObject*) { GlyphChanged(); };
}

TButtonGlyph::~TButtonGlyph() = default;

void TButtonGlyph::SetGlyph(TBitmap* Value) {
  // A null value clears the picture by assigning an empty bitmap, so Source then falls back to the
  // default picture.
  TBitmap Empty;
  FGlyph.Assign(Value ? Value : &Empty);
}

void TButtonGlyph::SetNumGlyphs(int Value) {
  // Out-of-range counts are clamped, so 0 becomes 1 and 7 becomes 4. An unchanged count does not
  // notify the owner.
  Value = std::clamp(Value, 1, 4);
  if (Value == FNumGlyphs) return;
  FNumGlyphs = Value;
  FChanged();
}

void TButtonGlyph::GlyphChanged() {
  int W = FGlyph.Width(), H = FGlyph.Height();
  // The count is guessed only when the strip is made of square cells. A 64x16 strip gives 4 cells,
  // while 80x16 gives 5, which is over 4 and so becomes 1. A width that is not a multiple of the
  // height keeps the previous count, but the owner is notified either way.
  if (H > 0 && W % H == 0) {
    int N = W / H;
    FNumGlyphs = N > 4 ? 1 : std::max(N, 1);
  }
  FChanged();
}

// Returns the strip to draw and reports its cell count through Count. The own glyph comes first;
// otherwise the default picture is used as a single cell. The result is null when neither has
// pixels.
TBitmap* TButtonGlyph::Source(int& Count) {
  if (!FGlyph.Empty()) {
    Count = FNumGlyphs;
    return &FGlyph;
  }
  Count = 1;
  return FDefault && !FDefault->Empty() ? FDefault : nullptr;
}

// Builds the disabled look of a one-cell glyph on a black canvas one pixel larger in each
// direction. PaintImage copies it with black as the transparent colour, so only the marks show.
std::unique_ptr<TBitmap> EmbossedGlyph(TBitmap* Strip, const TRect& Cell) {
  const QImage& Src = Strip->Image();
  QRgb Key = ToQRgb(Strip->TransparentColor());
  auto Mark = std::make_unique<TBitmap>();
  Mark->SetSize(Cell.Width() + 1, Cell.Height() + 1);
  QImage& Img = Mark->Image();
  Img.fill(ToQColor(clBlack));
  QRgb Light = ToQRgb(clBtnHighlight);
  QRgb Shadow = ToQRgb(clBtnShadow);
  // Pass 0 paints the highlight shifted by (1,1), and pass 1 paints the shadow unshifted on top of
  // it. Because of this order, the highlight stays visible only along the lower-right edge of each
  // dark shape.
  for (int Pass = 0; Pass < 2; ++Pass) {
    int D = Pass == 0 ? 1 : 0;
    for (int Y = 0; Y < Cell.Height(); ++Y)
      for (int X = 0; X < Cell.Width(); ++X) {
        QRgb P = Src.pixel(Cell.Left + X, Cell.Top + Y) | 0xFF000000u;
        // Only pixels that are not the key colour and are darker than mid-grey leave a mark.
        // Lighter pixels stay black, which makes them transparent.
        if (P != Key && GrayLevelOf(P) < 128)
          Img.setPixel(X + D, Y + D, Pass == 0 ? Light : Shadow);
      }
  }
  return Mark;
}

void TButtonGlyph::PaintImage(TCanvas* C, TBitmap* Strip, int Count, TPoint At, TButtonState State) {
  // All cells have equal width, so a 64-wide strip with Count 4 gives W = 16.
  int W = Strip->Width() / Count, H = Strip->Height();
  TBrushStyle Old = C->Brush()->Style();
  C->Brush()->SetStyle(bsClear);
  // The clear brush is restored on every exit, including the early return for a disabled glyph.
  TFinally Restore([&] { C->Brush()->SetStyle(Old); });
  int Index = 0;
  switch (State) {
    case bsDisabled:
      // A one-cell strip has no disabled cell, so an embossed copy is drawn instead of cell 1.
      if (Count < 2) {
        std::unique_ptr<TBitmap> Mark = EmbossedGlyph(Strip, Rect(0, 0, W, H));
        C->BrushCopy(Rect(At.X, At.Y, At.X + Mark->Width(), At.Y + Mark->Height()), Mark.get(),
                     Rect(0, 0, Mark->Width(), Mark->Height()), clBlack);
        return;
      }
      Index = 1;
      break;
    // A strip with too few cells falls back to cell 0. For example, Count 2 with bsDown draws the
    // up cell.
    case bsDown: Index = Count >= 3 ? 2 : 0; break;
    case bsExclusive: Index = Count >= 4 ? 3 : 0; break;
    default: break;
  }
  C->BrushCopy(Rect(At.X, At.Y, At.X + W, At.Y + H), Strip, Rect(Index * W, 0, Index * W + W, H),
               Strip->TransparentColor());
}

// Returns the glyph's top-left corner and the caption rectangle. Each is centred across the layout
// axis and placed along it by Margin and Spacing, where -1 means computed. For example, a client
// width of 75, a 16-wide glyph, 30-wide text, glyph-left layout, Margin -1 and Spacing 4 give
// Margin = (75-16-30-4+1)/2 = 13. The glyph then starts at 13 and the text at 13+16+4 = 33.
TButtonContentPlace PlaceButtonContent(TCanvas* Canvas, const TRect& Client, TPoint Offset, TSize Glyph,
                                       const std::string& Caption, TButtonLayout Layout, int Margin, int Spacing) {
  // The caption is measured with a width limit equal to the client width; DT_CALCRECT replaces the
  // rectangle with the text's extent.
  TRect TextR = Rect(0, 0, Client.Width(), 0);
  if (Caption.empty()) TextR = Rect(0, 0, 0, 0);
  else DrawText(Canvas, Caption, TextR, DT_CALCRECT);
  TSize Text{TextR.Width(), TextR.Height()};

  // Across the layout axis each is centred; along it they follow Margin and Spacing.
  bool Across = Layout == blGlyphLeft || Layout == blGlyphRight;
  int Size = Across ? Client.Width() : Client.Height();
  int G = Across ? Glyph.cx : Glyph.cy, T = Across ? Text.cx : Text.cy;
  // With no glyph or no text, there is no gap to leave between them.
  if (G == 0 || T == 0) Spacing = 0;
  if (Margin == -1) {
    if (Spacing == -1) {
      // When both values are -1, the free space is split into three equal parts: for 75-16-30 =
      // 29, Spacing and Margin are both 9.
      Spacing = (Size - G - T) / 3;
      Margin = Spacing;
    } else {
      Margin = (Size - G - T - Spacing + 1) / 2;
    }
  } else if (Spacing == -1) {
    Spacing = (Size - Margin - G - T) / 2;
  }
  int GlyphAt, TextAt;
  if (Layout == blGlyphLeft || Layout == blGlyphTop) {
    GlyphAt = Margin;
    TextAt = Margin + G + Spacing;
  } else {
    // Right and bottom layouts measure from the far edge. With Size 75, Margin 13 and G 16, the
    // glyph starts at 46 and the text at 46-4-30 = 12.
    GlyphAt = Size - Margin - G;
    TextAt = GlyphAt - Spacing - T;
  }
  TPoint GlyphPos, TextPos;
  if (Across) {
    // The +1 rounds the centring up: a client 22 high and a glyph 16 high give a top of 3.
    GlyphPos = {GlyphAt, (Client.Height() - Glyph.cy + 1) / 2};
    TextPos = {TextAt, (Client.Height() - Text.cy + 1) / 2};
  } else {
    GlyphPos = {(Client.Width() - Glyph.cx + 1) / 2, GlyphAt};
    TextPos = {(Client.Width() - Text.cx + 1) / 2, TextAt};
  }
  // Both positions are moved into client coordinates plus Offset. Offset is how a pressed speed
  // button nudges its contents by one pixel.
  int DX = Client.Left + Offset.X, DY = Client.Top + Offset.Y;
  return {{GlyphPos.X + DX, GlyphPos.Y + DY},
          Rect(TextPos.X + DX, TextPos.Y + DY, TextPos.X + DX + Text.cx, TextPos.Y + DY + Text.cy)};
}

void FillExclusiveFace(TCanvas* Canvas, const TRect& R) {
  // The 8x8 checkerboard of highlight and face colours is built once, on the first call, and
  // shared from then on.
  static const std::unique_ptr<TBitmap> Dither = [] {
    auto B = std::make_unique<TBitmap>();
    B->SetSize(8, 8);
    for (int Y = 0; Y < 8; ++Y)
      for (int X = 0; X < 8; ++X) B->Canvas()->SetPixels(X, Y, (X + Y) % 2 ? clBtnHighlight : clBtnFace);
    return B;
  }();
  Canvas->Brush()->SetBitmap(Dither.get());
  Canvas->FillRect(R);
  // The pattern is removed so that later fills on this canvas use a plain brush again.
  Canvas->Brush()->SetBitmap(nullptr);
}

void TButtonGlyph::Draw(TCanvas* C, const TRect& Client, TPoint Offset, const std::string& Caption,
                        TButtonLayout Layout, int Margin, int Spacing, TButtonState State) {
  int Count = 1;
  TBitmap* Strip = Source(Count);
  // The glyph size is one cell of the chosen strip, or zero when there is nothing to paint.
  TSize Glyph{Strip ? Strip->Width() / Count : 0, Strip ? Strip->Height() : 0};
  TButtonContentPlace At = PlaceButtonContent(C, Client, Offset, Glyph, Caption, Layout, Margin, Spacing);
  if (Strip) PaintImage(C, Strip, Count, At.Glyph, State);
  if (!Caption.empty()) {
    TBrushStyle Old = C->Brush()->Style();
    C->Brush()->SetStyle(bsClear);
    // The caption is drawn over the face with a clear brush. The last argument is false only for
    // the disabled state.
    DrawControlText(C, Caption, At.Text, DT_CENTER | DT_VCENTER, State != bsDisabled);
    C->Brush()->SetStyle(Old);
  }
}

// --- The kinds' captions, results and pictures ---------------------------------------------------------

namespace {

// The caption and modal result that a kind applies to a button that has not set its own.
struct TKindInfo {
  const char* Caption;
  TModalResult Result;
};

const TKindInfo& KindInfo(TBitBtnKind Kind) {
  // Indexed directly by the kind's numeric value, so the rows must stay in the same order as
  // TBitBtnKind. Help and Close carry no modal result.
  static const TKindInfo Table[] = {
      {"", mrNone},
      {SOKButton, mrOk},
      {SCancelButton, mrCancel},
      {SHelpButton, mrNone},
      {SYesButton, mrYes},
      {SNoButton, mrNo},
      {SCloseButton, mrNone},
      {SAbortButton, mrAbort},
      {SRetryButton, mrRetry},
      {SIgnoreButton, mrIgnore},
      {SAllButton, mrAll},
  };
  return Table[Kind];
}

// The pictures of the kinds that have one: a check mark for OK and Yes, a
// cross for Cancel and No ('.' is the olive background, the transparent colour).
TBitmap* KindGlyph(TBitBtnKind Kind) {
  static const char* const Check[] = {
      "...............", "...............", "............g..", "...........gg..", "..........ggg..",
      "..g......ggg...", "..gg....ggg....", "..ggg..ggg.....", "...gggggg......", "....gggg.......",
      ".....gg........", "...............", "...............",
  };
  static const char* const Cross[] = {
      "...............", "..rr.......rr..", "..rrr.....rrr..", "...rrr...rrr...", "....rrr.rrr....",
      ".....rrrrr.....", "......rrr......", ".....rrrrr.....", "....rrr.rrr....", "...rrr...rrr...",
      "..rrr.....rrr..", "..rr.......rr..", "...............",
  };
  // Every art has 13 rows, and its width is taken from the first row. Each '.' becomes olive and
  // every other character becomes Ink.
  auto Make = [](const char* const* Art, TColor Ink) {
    auto B = std::make_unique<TBitmap>();
    int W = static_cast<int>(std::char_traits<char>::length(Art[0])), H = 13;
    B->SetSize(W, H);
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) B->Canvas()->SetPixels(X, Y, Art[Y][X] == '.' ? clOlive : Ink);
    return B;
  };
  // Built on first use and owned by these statics; every button shares the returned pointers.
  static const std::unique_ptr<TBitmap> Ok = Make(Check, clGreen);
  static const std::unique_ptr<TBitmap> Cancel = Make(Cross, clRed);
  switch (Kind) {
    case bkOK:
    case bkYes: return Ok.get();
    case bkCancel:
    case bkNo: return Cancel.get();
    default: return nullptr;
  }
}

}  // namespace

// --- TBitBtn -------------------------------------------------------------------------------------------

VX_CLASS_IMPL(TBitBtn) {
  // A caption is written out only when IsCaptionStored says it differs from what the kind would
  // set.
  P.Prop("Caption", &TBitBtn::Caption, &TBitBtn::SetCaption).Stored(&TBitBtn::IsCaptionStored);
  P.Prop("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph);
  P.Prop("Kind", &TBitBtn::Kind, &TBitBtn::SetKind).Default(bkCustom);
  P.Prop("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout).Default(blGlyphLeft);
  P.Prop("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin).Default(-1);
  P.Prop("ModalResult", &TBitBtn::ModalResult, &TBitBtn::SetModalResult).Stored(&TBitBtn::IsModalResultStored);
  P.Prop("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1);
  P.Prop("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing).Default(4);
}

// Changes to the painter's glyph repaint this button.
TBitBtn::TBitBtn(TComponent* AOwner)
    : TButton(AOwner), FGlyph(std::make_unique<TButtonGlyph>([this] { Invalidate(); })) {}

TBitBtn::~TBitBtn() = default;

TBitmap* TBitBtn::Glyph() const { return FGlyph->Glyph(); }
void TBitBtn::SetGlyph(TBitmap* Value) { FGlyph->SetGlyph(Value); }
TNumGlyphs TBitBtn::NumGlyphs() const { return FGlyph->NumGlyphs(); }
void TBitBtn::SetNumGlyphs(TNumGlyphs Value) { FGlyph->SetNumGlyphs(Value); }

// Applies the new kind's caption and result unless the button already has its own. FSettingKind
// tells CMTextChanged and SetModalResult not to treat these changes as the button's own choices.
void TBitBtn::SetKind(TBitBtnKind Value) {
  if (Value == FKind) return;
  const TKindInfo& New = KindInfo(Value);
  {
    FSettingKind = true;
    // The flag is cleared when the block ends, even if a setter throws.
    TFinally Done([this] { FSettingKind = false; });
    if (!FOwnCaption) SetCaption(New.Caption);
    if (!FOwnResult) SetModalResult(New.Result);
  }
  // OK and Yes make the button the default, and Cancel and No make it the cancel button. Changing
  // to another kind later does not clear these.
  if (Value == bkOK || Value == bkYes) SetDefault(true);
  if (Value == bkCancel || Value == bkNo) SetCancel(true);
  FKind = Value;
  // The kind's picture is used whenever the glyph is empty; kinds without a picture pass null.
  FGlyph->SetDefault(KindGlyph(Value));
  Invalidate();
}

void TBitBtn::CMTextChanged(TMessage& Message) {
  // A new button's caption is its name: that is not one of its own.
  if (!FSettingKind) FOwnCaption = Caption() != Name();
  inherited::CMTextChanged(Message);
}

void TBitBtn::SetModalResult(TModalResult Value) {
  // Any result set outside SetKind counts as the button's own, so later kind changes keep it.
  if (!FSettingKind) FOwnResult = true;
  inherited::SetModalResult(Value);
}

// A custom button always stores its caption; other kinds store it only when it differs from the
// kind's caption.
bool TBitBtn::IsCaptionStored() const { return FKind == bkCustom || Caption() != KindInfo(FKind).Caption; }
bool TBitBtn::IsModalResultStored() const { return ModalResult() != KindInfo(FKind).Result; }

void TBitBtn::SetLayout(TButtonLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Invalidate();
}

void TBitBtn::SetMargin(int Value) {
  // Values below -1 are ignored, and -1 asks for a centred margin.
  if (Value == FMargin || Value < -1) return;
  FMargin = Value;
  Invalidate();
}

void TBitBtn::SetSpacing(int Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  Invalidate();
}

void TBitBtn::Click() {
  if (FKind != bkClose) {
    inherited::Click();
    return;
  }
  // OnClick, then the form closes (its modal result is not the button's).
  TControl::Click();
  if (TCustomForm* Form = GetParentForm(this)) Form->Close();
}

void TBitBtn::PaintContent(TRect R) {
  TCanvas* C = Canvas();
  C->SetFont(Font());
  // A push button uses only three states; the exclusive state belongs to speed buttons.
  TButtonState State = !Enabled() ? bsDisabled : IsDown() ? bsDown : bsUp;
  FGlyph->Draw(C, R, {0, 0}, Caption(), FLayout, FMargin, FSpacing, State);
}

// --- TSpeedButton ------------------------------------------------------------------------------------

VX_CLASS_IMPL(TSpeedButton) {
  P.Prop("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp).Default(false);
  P.Prop("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).Default(0);
  P.Prop("Down", &TSpeedButton::Down, &TSpeedButton::SetDown).Default(false);
  P.Prop("Caption", &TSpeedButton::Caption, &TSpeedButton::SetCaption);
  P.Prop("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(false);
  P.Prop("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph);
  P.Prop("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout).Default(blGlyphLeft);
  P.Prop("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin).Default(-1);
  P.Prop("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1);
  P.Prop("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing).Default(4);
  P.Prop("Transparent", &TSpeedButton::Transparent, &TSpeedButton::SetTransparent).Default(true);
}

TSpeedButton::TSpeedButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FGlyph(std::make_unique<TButtonGlyph>([this] { Invalidate(); })) {
  // The button clicks itself (a grouped one only after its Down changed).
  FControlStyle.Exclude(csClickEvents);
  FControlStyle.Include(csReplicatable);
  // The default size is 23 wide by 22 high.
  SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() = default;

TBitmap* TSpeedButton::Glyph() const { return FGlyph->Glyph(); }
void TSpeedButton::SetGlyph(TBitmap* Value) { FGlyph->SetGlyph(Value); }
TNumGlyphs TSpeedButton::NumGlyphs() const { return FGlyph->NumGlyphs(); }
void TSpeedButton::SetNumGlyphs(TNumGlyphs Value) { FGlyph->SetNumGlyphs(Value); }

void TSpeedButton::SetState(TButtonState Value) {
  if (Value == FState) return;
  FState = Value;
  Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool Value) {
  if (Value == FAllowAllUp) return;
  FAllowAllUp = Value;
  UpdateExclusive();
}

void TSpeedButton::SetGroupIndex(int Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  // A group index of 0 means ungrouped, and an ungrouped button cannot stay down.
  if (FGroupIndex == 0 && FDown) {
    FDown = false;
    if (FState == bsExclusive) SetState(bsUp);
  }
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool Value) {
  // Ungrouped buttons are always up. A down button can be released only when AllowAllUp is set,
  // and going down tells the siblings to release.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  if (FDown && !FAllowAllUp) return;  // the group holds one button down
  FDown = Value;
  if (Value) {
    SetState(bsExclusive);
    UpdateExclusive();
  } else {
    SetState(bsUp);
  }
  Invalidate();
}

void TSpeedButton::UpdateExclusive() {
  // Sends CM_BUTTONPRESSED, carrying the group index and this button, to every child of the
  // parent. Nothing is sent without a parent or outside a group.
  if (FGroupIndex == 0 || !Parent()) return;
  TMessage Msg{CM_BUTTONPRESSED, static_cast<intptr_t>(FGroupIndex), reinterpret_cast<intptr_t>(this), 0};
  Parent()->Broadcast(Msg);
}

void TSpeedButton::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  Invalidate();
}

void TSpeedButton::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  // A transparent button drops csOpaque so that the parent paints under it.
  if (Value) FControlStyle.Exclude(csOpaque);
  else FControlStyle.Include(csOpaque);
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Invalidate();
}

void TSpeedButton::SetMargin(int Value) {
  if (Value == FMargin || Value < -1) return;
  FMargin = Value;
  Invalidate();
}

void TSpeedButton::SetSpacing(int Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  Invalidate();
}

void TSpeedButton::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_BUTTONPRESSED: {
      // Another button of the group went down (or changed its AllowAllUp).
      auto* Sender = dynamic_cast<TSpeedButton*>(reinterpret_cast<TControl*>(Message.LParam));
      if (Sender && Sender != this && static_cast<int>(Message.WParam) == FGroupIndex) {
        // A sibling in the same group releases itself if it was down. All buttons in the group
        // then take the sender's AllowAllUp, so the group shares one setting.
        if (Sender->FDown && FDown) {
          FDown = false;
          SetState(bsUp);
        }
        FAllowAllUp = Sender->FAllowAllUp;
      }
      return;
    }
    case CM_DIALOGCHAR:
      // Pressing the caption's accelerator clicks the button only while it is enabled, visible and
      // on a showing parent. Result 1 marks the key as handled.
      if (IsAccel(static_cast<char>(Message.WParam), Caption()) && Enabled() && Visible() && Parent() &&
          Parent()->Showing()) {
        Click();
        Message.Result = 1;
      }
      return;
    default: break;
  }
  inherited::WndProc(Message);
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  // A held-down button keeps its exclusive look while pressed. A double click fires only on a
  // button held down in its group.
  if (!FDown) SetState(bsDown);
  FDragging = true;
  if (Shift.Contains(ssDouble) && FDown) DblClick();
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  inherited::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  // While dragging, a held-down button stays exclusive; otherwise it shows down inside the client
  // area and up outside it.
  SetState(FDown ? bsExclusive : PtInRect(ClientRect(), {X, Y}) ? bsDown : bsUp);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !FDragging) return;
  FDragging = false;
  bool Inside = PtInRect(ClientRect(), {X, Y});
  // Inside a group, a release over the button toggles Down. The toggle is refused when the button
  // is down and AllowAllUp is false, and then it stays exclusive. Click fires only on a release
  // inside, because csClickEvents is excluded.
  if (FGroupIndex == 0) {
    SetState(bsUp);
  } else if (Inside) {
    SetDown(!FDown);
    SetState(FDown ? bsExclusive : bsUp);
  } else {
    SetState(FDown ? bsExclusive : bsUp);
  }
  FMouseInControl = Inside && Enabled();
  Invalidate();
  if (Inside) Click();
}

void TSpeedButton::CMMouseEnter(TMessage& Message) {
  inherited::CMMouseEnter(Message);
  if (!FMouseInControl && Enabled()) {
    FMouseInControl = true;
    if (FFlat) Invalidate();
  }
}

void TSpeedButton::CMMouseLeave(TMessage& Message) {
  inherited::CMMouseLeave(Message);
  // Leaving is ignored while dragging; MouseUp resets the hover flag instead.
  if (FMouseInControl && !FDragging) {
    FMouseInControl = false;
    if (FFlat) Invalidate();
  }
}

void TSpeedButton::CMEnabledChanged(TMessage& Message) {
  inherited::CMEnabledChanged(Message);
  if (!Enabled()) {
    FDragging = false;
    FMouseInControl = false;
  }
  // The state is assigned directly, without SetState, and the button is repainted unconditionally.
  FState = !Enabled() ? bsDisabled : FDown ? bsExclusive : bsUp;
  Invalidate();
}

void TSpeedButton::Paint() {
  TCanvas* C = Canvas();
  // A disabled state left over from before re-enabling is mapped back from Down.
  TButtonState State = !Enabled() ? bsDisabled : FState == bsDisabled ? (FDown ? bsExclusive : bsUp) : FState;
  bool Pressed = State == bsDown || State == bsExclusive;
  TRect R = ClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBtnFace);
  // A raised button gets a push frame and a 2-pixel inset. A flat one gets an edge only when
  // pressed or hovered, and a 1-pixel inset.
  if (!FFlat) {
    DrawFrameControl(C, R, DFC_BUTTON, DFCS_BUTTONPUSH | (Pressed ? DFCS_PUSHED : 0));
    InflateRect(R, -2, -2);
  } else {
    if (!FTransparent) C->FillRect(R);
    if (Pressed || (FMouseInControl && State != bsDisabled)) {
      DrawEdge(C, R, Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    InflateRect(R, -1, -1);
  }
  // A button held down in its group shows a dithered face (unless a
  // transparent flat one lets its parent show).
  if (State == bsExclusive && (!FFlat || !FTransparent)) FillExclusiveFace(C, R);
  TPoint Offset = Pressed ? TPoint{1, 1} : TPoint{0, 0};
  C->SetFont(Font());
  FGlyph->Draw(C, R, Offset, Caption(), FLayout, FMargin, FSpacing, State);
}

// Registers both button classes with the class registry.
void RegisterButtonsClasses() { RegisterClasses({TBitBtn::StaticClass(), TSpeedButton::StaticClass()}); }

}  // namespace vx
