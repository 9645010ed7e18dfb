/*
 * Draws a progress bar with a 64-bit range by splitting the area inside the frame into a filled
 * part and an empty part, each styled by its own TVxPgBar. Every setter stores its value and calls
 * Changed, which invalidates the control, so all drawing happens later in Paint. Paint renders
 * into an off-screen bitmap in a fixed order: background, both parts, dash gaps, text, then frame.
 * ComputeParts must run before the part, dash and text painters, because they all read the part
 * rectangles it stores in each TVxPgBar's FRect. An optional timer re-applies Position so that
 * OnPos fires on every tick.
 */
#include "arkiva/ui/VxProgress.h"

#include <algorithm>
#include <cmath>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "ui/DrawUtils.h"
#include "ui/ExtCtrls.h"

namespace vx {

// --- TVxPgBar --------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxPgBar) {
  // The Stored predicates compare against the style and colours given to the constructor, so a
  // part left at its own defaults writes none of these properties.
  P.Prop("Style", &TVxPgBar::Style, &TVxPgBar::SetStyle).Stored(&TVxPgBar::IsStyleStored);
  P.Prop("Color1", &TVxPgBar::Color1, &TVxPgBar::SetColor1).Stored(&TVxPgBar::IsColor1Stored);
  P.Prop("Color2", &TVxPgBar::Color2, &TVxPgBar::SetColor2).Stored(&TVxPgBar::IsColor2Stored);
  P.Prop("Color3", &TVxPgBar::Color3, &TVxPgBar::SetColor3).Stored(&TVxPgBar::IsColor3Stored);
  P.Prop("Orientation", &TVxPgBar::Orientation, &TVxPgBar::SetOrientation).Stored(&TVxPgBar::IsOrientationStored);
  P.Prop("Bitmap", &TVxPgBar::Bitmap, &TVxPgBar::SetBitmap);
  P.Prop("DrawBitmap", &TVxPgBar::DrawBitmap, &TVxPgBar::SetDrawBitmap).Default(dbClipp);
}

// Both the current and the default style and colours start from the same arguments; the
// IsXxxStored checks later compare against the defaults.
TVxPgBar::TVxPgBar(TVxCustomProgressBar* Bar, TProgressStyle Style, TColor C1, TColor C2, TColor C3)
    : FBar(Bar), FStyle(Style), FDefStyle(Style), FColor{C1, C2, C3}, FDefColor{C1, C2, C3},
      FBitmap(std::make_unique<TBitmap>()) {
  // Editing the bitmap in place, not only through SetBitmap, goes through BitmapChanged and so
  // repaints the bar.
  FBitmap->OnChange = TNotifyEvent::Method(this, &TVxPgBar::BitmapChanged);
}

TVxPgBar::~TVxPgBar() = default;

// Copies only the look (style, colours, orientation, bitmap, draw mode); the owning bar, the
// defaults and the last part rectangle stay as they were.
void TVxPgBar::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TVxPgBar*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  // Changed runs once, after every field is copied, so the bar is invalidated a single time.
  FStyle = S->FStyle;
  std::copy(std::begin(S->FColor), std::end(S->FColor), std::begin(FColor));
  FOrientation = S->FOrientation;
  FBitmap->Assign(S->FBitmap.get());
  FDrawBitmap = S->FDrawBitmap;
  Changed();
}

// A part with no bar keeps its values but triggers no repaint.
void TVxPgBar::Changed() {
  if (FBar) FBar->Changed();
}

void TVxPgBar::SetStyle(TProgressStyle Value) {
  // Setting the same style again returns early, so no repaint happens.
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
}

void TVxPgBar::SetColor(int Index, TColor Value) {
  if (FColor[Index] == Value) return;
  FColor[Index] = Value;
  Changed();
}

void TVxPgBar::SetOrientation(TGradientOrientation Value) {
  if (FOrientation == Value) return;
  FOrientation = Value;
  Changed();
}

// Unlike the other setters this one has no equality check and always calls Changed.
void TVxPgBar::SetBitmap(TBitmap* Value) {
  FBitmap->Assign(Value);
  Changed();
}

void TVxPgBar::SetDrawBitmap(TDrawBitmap Value) {
  if (FDrawBitmap == Value) return;
  FDrawBitmap = Value;
  Changed();
}

// --- TVxCustomProgressBar --------------------------------------------------------------------

VX_CLASS_IMPL(TVxCustomProgressBar) {}

// Each Default value matches the field initializer in TVxCustomProgressBar, so a bar left at those
// values writes nothing for them.
VX_CLASS_IMPL(TVxProgressBar) {
  using B = TVxCustomProgressBar;
  P.Prop("Min", &B::Min, &B::SetMin).Default(int64_t{0});
  P.Prop("Max", &B::Max, &B::SetMax).Default(int64_t{100});
  P.Prop("Position", &B::Position, &B::SetPosition).Default(int64_t{0});
  P.Prop("Step", &B::Step, &B::SetStep).Default(int64_t{0});
  P.Prop("Percentage", &B::Percentage, &B::SetPercentage).Default(true);
  P.Prop("TextShow", &B::TextShow, &B::SetTextShow).Default(false);
  P.Prop("TextPrefix", &B::TextPrefix, &B::SetTextPrefix);
  P.Prop("TextSuffix", &B::TextSuffix, &B::SetTextSuffix);
  P.Prop("TextAlign", &B::TextAlign, &B::SetTextAlign).Default(taCenter);
  P.Prop("TextForeColor", &B::TextForeColor, &B::SetTextForeColor).Default(clHighlight);
  P.Prop("TextBackColor", &B::TextBackColor, &B::SetTextBackColor).Default(clBtnFace);
  P.Prop("BackroundColor", &B::BackroundColor, &B::SetBackroundColor).Default(clBtnFace);
  P.Prop("Border", &B::Border, &B::SetBorder).Default(gbSunken);
  P.Prop("BorderColor1", &B::BorderColor1, &B::SetBorderColor1).Default(clBtnHighlight);
  P.Prop("BorderColor2", &B::BorderColor2, &B::SetBorderColor2).Default(clBtnShadow);
  P.Prop("BorderInnerSize", &B::BorderInnerSize, &B::SetBorderInnerSize).Default(1);
  P.Prop("DashFore", &B::DashFore, &B::SetDashFore).Default(true);
  P.Prop("DashBack", &B::DashBack, &B::SetDashBack).Default(false);
  P.Prop("DashWidth", &B::DashWidth, &B::SetDashWidth).Default(10);
  P.Prop("DashSpace", &B::DashSpace, &B::SetDashSpace).Default(2);
  P.Prop("Direction", &B::Direction, &B::SetDirection).Default(pdLeftToRight);
  P.Prop("BarFore", &B::BarFore, &B::SetBarFore);
  P.Prop("BarBack", &B::BarBack, &B::SetBarBack);
  P.Prop("AutoRefresh", &B::AutoRefresh, &B::SetAutoRefresh).Default(false);
  P.Prop("RefreshIntervallum", &B::RefreshIntervallum, &B::SetRefreshIntervallum).Default(1000);
  P.Prop("OnText", &B::OnText);
  P.Prop("OnPos", &B::OnPos);
}

TVxCustomProgressBar::TVxCustomProgressBar(TComponent* AOwner)
    : TGraphicControl(AOwner),
      FBarFore(std::make_unique<TVxPgBar>(this, gsColor, clHighlight, clYellow, clRed)),
      FBarBack(std::make_unique<TVxPgBar>(this, gsNone, clBtnFace, clBtnFace, clBtnFace)) {
  // csOpaque is set because Paint covers the whole client area with its buffer.
  SetControlStyle(ControlStyle() + TControlStyle{csOpaque, csFramed});
  SetBounds(Left(), Top(), 150, 20);
}

TVxCustomProgressBar::~TVxCustomProgressBar() = default;

// The new Min is capped at the current Max; with Max 100, SetMin(150) stores 100 and pulls
// Position up to 100.
void TVxCustomProgressBar::SetMin(int64_t Value) {
  FMin = std::min(Value, FMax);
  if (FPosition < FMin) FPosition = FMin;
  Changed();
}

void TVxCustomProgressBar::SetMax(int64_t Value) {
  FMax = std::max(Value, FMin);
  if (FPosition > FMax) FPosition = FMax;
  Changed();
}

// OnPos sees the clamped value and may replace it; whatever it leaves is stored without a second
// clamp.
void TVxCustomProgressBar::SetPosition(int64_t Value) {
  Value = std::clamp(Value, FMin, FMax);
  if (OnPos) OnPos(this, Value);
  FPosition = Value;
  Changed();
}

void TVxCustomProgressBar::SetPercentage(bool Value) {
  FPercentage = Value;
  Changed();
}

namespace {

// The share of the range done, in percent; 0 for an empty or reversed range.
long double FillPercent(int64_t Min, int64_t Max, int64_t Position) {
  // An equal or reversed range returns 0 instead of dividing by zero.
  if (Min >= Max) return 0;
  // Computed in long double so large 64-bit values keep precision; Min 0, Max 200, Position 50
  // gives 50 / 200 * 100 = 25.
  return (static_cast<long double>(Position) - Min) / (static_cast<long double>(Max) - Min) * 100;
}

}  // namespace

long double TVxCustomProgressBar::Percent() const {
  // With Percentage off the raw Position is returned, so the text shows e.g. 73 rather than a
  // share of the range.
  if (!FPercentage) return static_cast<long double>(FPosition);
  return FillPercent(FMin, FMax, FPosition);
}

// Setters made by this macro store the value and repaint without comparing it to the old one.
#define VX_PB_SETTER(Name, Type, Field) \
  void TVxCustomProgressBar::Set##Name(Type Value) { \
    Field = Value;                                    \
    Changed();                                        \
  }
VX_PB_SETTER(TextShow, bool, FTextShow)
VX_PB_SETTER(TextPrefix, const std::string&, FTextPrefix)
VX_PB_SETTER(TextSuffix, const std::string&, FTextSuffix)
VX_PB_SETTER(TextAlign, TAlignment, FTextAlign)
VX_PB_SETTER(TextForeColor, TColor, FTextForeColor)
VX_PB_SETTER(TextBackColor, TColor, FTextBackColor)
VX_PB_SETTER(BackroundColor, TColor, FBackroundColor)
VX_PB_SETTER(Border, TProgressBorders, FBorder)
VX_PB_SETTER(BorderColor1, TColor, FBorderColor1)
VX_PB_SETTER(BorderColor2, TColor, FBorderColor2)
VX_PB_SETTER(BorderInnerSize, int, FBorderInnerSize)
VX_PB_SETTER(DashFore, bool, FDashFore)
VX_PB_SETTER(DashBack, bool, FDashBack)
VX_PB_SETTER(DashWidth, int, FDashWidth)
VX_PB_SETTER(DashSpace, int, FDashSpace)
VX_PB_SETTER(Direction, TProgressDirection, FDirection)
#undef VX_PB_SETTER

void TVxCustomProgressBar::SetAutoRefresh(bool Value) {
  FAutoRefresh = Value;
  // The timer is created on first enable only, with the bar as its owner; later calls just enable
  // or disable it.
  if (Value && !FTimer) {
    FTimer = new TTimer(this);
    // Intervals of 0 or below are raised to 1 ms before they reach the timer.
    FTimer->SetInterval(static_cast<unsigned>(std::max(FRefreshIntervallum, 1)));
    FTimer->OnTimer = TNotifyEvent::Method(this, &TVxCustomProgressBar::RefreshTimer);
  }
  if (FTimer) FTimer->SetEnabled(Value);
}

// The value is stored as given; only the timer gets it raised to at least 1, and only if the timer
// exists yet.
void TVxCustomProgressBar::SetRefreshIntervallum(int Value) {
  FRefreshIntervallum = Value;
  if (FTimer) FTimer->SetInterval(static_cast<unsigned>(std::max(Value, 1)));
}

// Re-assigning the current position lets OnPos supply a fresh value on every tick and repaints the
// bar.
void TVxCustomProgressBar::RefreshTimer(TObject*) { SetPosition(FPosition); }

// Gives how many pixels the frame drawn by PaintFrame takes on each side: 0, 1 or 2 for the two
// double-line styles.
int TVxCustomProgressBar::FrameWidth() const {
  switch (FBorder) {
    case gbNone: return 0;
    case gbDeepSunken:
    case gbFatRaised: return 2;
    default: return 1;
  }
}

std::string TVxCustomProgressBar::DisplayText() {
  // The number is truncated toward zero, so 66.9 percent shows as 66; OnText may then rewrite the
  // whole string.
  std::string Text = FTextPrefix + std::to_string(static_cast<int64_t>(std::trunc(Percent()))) + FTextSuffix;
  if (OnText) OnText(this, Text);
  return Text;
}

// The rectangle is shrunk by the frame width plus the inner border before the fill edge is placed.
void TVxCustomProgressBar::ComputeParts(const TRect& Client) {
  int Shrink = FrameWidth() + FBorderInnerSize;
  TRect Inner{Client.Left + Shrink, Client.Top + Shrink, Client.Right - Shrink, Client.Bottom - Shrink};
  long double P = FillPercent(FMin, FMax, FPosition);
  int W = Client.Width(), H = Client.Height();
  TRect Fore = Inner, Back = Inner;
  switch (FDirection) {
    case pdLeftToRight: {
      // The edge is a share of the full client width; with width 150 at 25 percent, trunc(25 * 150
      // / 100) = 37.
      int Edge = static_cast<int>(std::trunc(P * W / 100));
      Fore.Right = Edge;
      Back.Left = Edge;
      break;
    }
    case pdRightToLeft: {
      // Mirrored from the right edge: the same 25 percent of 150 puts the edge at 150 - 37 = 113.
      int Edge = W - static_cast<int>(std::trunc(P * W / 100));
      Fore.Left = Edge;
      Back.Right = Edge;
      break;
    }
    case pdBottomToTop: {
      // Measured up from the bottom, so the filled part grows upward.
      int Edge = H - static_cast<int>(std::trunc(P * H / 100));
      Fore.Top = Edge;
      Back.Bottom = Edge;
      break;
    }
    case pdTopToBottom: {
      int Edge = static_cast<int>(std::trunc(P * H / 100));
      Fore.Bottom = Edge;
      Back.Top = Edge;
      break;
    }
  }
  FBarFore->FRect = Fore;
  FBarBack->FRect = Back;
}

namespace {

// Gives colour K of N steps from From to To; K = 1 returns From and K = N returns To, and N = 5, K
// = 3 gives each channel halfway between.
TColor Blend(TColor From, TColor To, int K, int N) {
  int32_t A = ColorToRGB(From), B = ColorToRGB(To);
  auto Channel = [&](uint8_t CA, uint8_t CB) {
    // A run of one step or less cannot be spread, so the start colour is used and the division by
    // N - 1 is avoided.
    if (N <= 1) return CA;
    return static_cast<uint8_t>(CA + (static_cast<int>(CB) - CA) * (K - 1) / (N - 1));
  };
  return RGB(Channel(GetRValue(A), GetRValue(B)), Channel(GetGValue(A), GetGValue(B)),
             Channel(GetBValue(A), GetBValue(B)));
}

}  // namespace

void TVxCustomProgressBar::PaintPart(TCanvas* C, TVxPgBar* Part, const TRect& Inner) {
  const TRect& R = Part->FRect;
  // An empty part rectangle (e.g. the filled part at 0 percent) draws nothing.
  if (IsRectEmpty(R)) return;
  bool Horizontal = Part->FOrientation == goHorizontal;
  switch (Part->FStyle) {
    case gsNone:
    case gsColor:
      C->Brush()->SetStyle(bsSolid);
      // Style gsNone paints the background colour, not Color1.
      C->Brush()->SetColor(Part->FStyle == gsNone ? FBackroundColor : Part->FColor[0]);
      C->FillRect(R);
      break;
    case gsGradient2:
    case gsGradient3: {
      // One fixed gradient over the inner rectangle; the part shows its share.
      C->IntersectClipRect(R);
      if (Part->FStyle == gsGradient2) {
        GradientFillRect(C, Inner, Part->FColor[0], Part->FColor[1], Horizontal);
      } else {
        TRect First = Inner, Second = Inner;
        // Gradient3 splits at half of the inner rectangle's right or bottom coordinate.
        if (Horizontal) First.Right = Second.Left = Inner.Right / 2;
        else First.Bottom = Second.Top = Inner.Bottom / 2;
        GradientFillRect(C, First, Part->FColor[0], Part->FColor[1], Horizontal);
        GradientFillRect(C, Second, Part->FColor[1], Part->FColor[2], Horizontal);
      }
      C->SelectClipRgn(nullptr);
      break;
    }
    case gsBlending2:
    case gsBlending3: {
      // Blending draws one solid line per pixel along the orientation, each in its own blended
      // colour.
      int Start = Horizontal ? R.Left : R.Top;
      int End = Horizontal ? R.Right : R.Bottom;
      int Whole = Horizontal ? Width() : Height();
      int Run2 = (Horizontal ? Inner.Width() : Inner.Height()) + 1;
      int Run1 = Whole / 2;
      for (int P = Start; P < End; ++P) {
        int K = P - Start + 1;
        TColor Line;
        if (Part->FStyle == gsBlending2) {
          // Blending2 spreads two colours over the inner length plus one and stops once that many
          // lines are drawn.
          if (K > Run2) break;
          Line = Blend(Part->FColor[0], Part->FColor[1], K, Run2);
        } else if (K <= Run1) {
          Line = Blend(Part->FColor[0], Part->FColor[1], K, Run1);
        } else {
          // Past the first half of the control's size, Blending3 restarts K from 1 and blends
          // Color2 toward Color3 over the remaining length.
          Line = Blend(Part->FColor[1], Part->FColor[2], K - Run1, Whole - Run1);
        }
        C->Brush()->SetColor(Line);
        C->FillRect(Horizontal ? TRect{P, R.Top, P + 1, R.Bottom} : TRect{R.Left, P, R.Right, P + 1});
      }
      break;
    }
    case gsBitmap: {
      TBitmap* B = Part->FBitmap.get();
      if (B->Empty()) break;
      C->IntersectClipRect(R);
      // dbStretch fits the bitmap to the part itself, dbClipp stretches it over the whole inner
      // area and the clip shows only the part, and any other mode tiles it from the part's corner.
      if (Part->FDrawBitmap == dbStretch) {
        C->StretchDraw(R, B);
      } else if (Part->FDrawBitmap == dbClipp) {
        C->StretchDraw(Inner, B);
      } else {
        for (int Y = R.Top; Y < Height(); Y += B->Height())
          for (int X = R.Left; X < Width(); X += B->Width()) C->Draw(X, Y, B);
      }
      C->SelectClipRgn(nullptr);
      break;
    }
  }
}

void TVxCustomProgressBar::PaintDashes(TCanvas* C, const TRect& Inner) {
  if (FDashSpace <= 0) return;
  // Period is at least 1 so the loop below always advances, even with a negative dash width.
  int Period = std::max(FDashWidth + FDashSpace, 1);
  bool Horizontal = FDirection == pdLeftToRight || FDirection == pdRightToLeft;
  bool Reversed = FDirection == pdRightToLeft || FDirection == pdBottomToTop;
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FBackroundColor);
  auto Gaps = [&](const TRect& Part) {
    if (IsRectEmpty(Part)) return;
    int Lo = Horizontal ? Inner.Left : Inner.Top;
    int Hi = Horizontal ? Inner.Right : Inner.Bottom;
    // Gaps start one dash width in and repeat every Period; with width 10 and space 2 they begin
    // at offsets 10, 22, 34 and so on.
    for (int Offset = FDashWidth; Offset < Hi - Lo; Offset += Period) {
      // A gap's near end, counted along the fill direction.
      int A = Reversed ? Hi - Offset - FDashSpace : Lo + Offset;
      TRect Gap = Horizontal ? TRect{A, Inner.Top, A + FDashSpace, Inner.Bottom}
                             : TRect{Inner.Left, A, Inner.Right, A + FDashSpace};
      TRect Cut;
      // Only the portion of a gap that falls inside this part is painted, in the background
      // colour.
      if (IntersectRect(Cut, Gap, Part)) C->FillRect(Cut);
    }
  };
  if (FDashFore) Gaps(FBarFore->FRect);
  if (FDashBack) Gaps(FBarBack->FRect);
}

void TVxCustomProgressBar::PaintText(TCanvas* C, const TRect& Client) {
  std::string Text = DisplayText();
  C->SetFont(Font());
  C->Brush()->SetStyle(bsClear);
  TSize Ext = C->TextExtent(Text);
  int Y = (Client.Height() - Ext.cy) / 2;
  // Left-aligned text starts just inside the inner border; right-aligned text ends three pixels
  // inside it.
  int X = FTextAlign == taLeftJustify ? FBorderInnerSize + 2
          : FTextAlign == taCenter   ? (Client.Width() - Ext.cx) / 2
                                     : Client.Width() - Ext.cx - FBorderInnerSize - 3;
  // The same text is drawn once per part, clipped to that part, so its colour changes exactly
  // where it crosses the fill edge.
  auto Draw = [&](const TRect& Clip, TColor Color) {
    if (IsRectEmpty(Clip)) return;
    C->IntersectClipRect(Clip);
    C->Font()->SetColor(Color);
    C->TextOut(X, Y, Text);
    C->SelectClipRgn(nullptr);
  };
  // Over a filled part with a visible style the text takes TextBackColor, and it takes
  // TextForeColor when that part's style is gsNone.
  Draw(FBarFore->FRect, FBarFore->FStyle == gsNone ? FTextForeColor : FTextBackColor);
  Draw(FBarBack->FRect, FTextForeColor);
  C->Brush()->SetStyle(bsSolid);
}

void TVxCustomProgressBar::PaintFrame(TCanvas* C, const TRect& Client) {
  int W = Client.Width(), H = Client.Height();
  C->Brush()->SetStyle(bsClear);
  // An outline of the rectangle in Outer, then its left and top edges in TopLeft.
  auto Outline = [&](int Inset, TColor Outer, TColor TopLeft) {
    C->Pen()->SetColor(Outer);
    C->Rectangle(Inset, Inset, W - Inset, H - Inset);
    C->Pen()->SetColor(TopLeft);
    C->MoveTo(Inset, H - Inset - 1);
    C->LineTo(Inset, Inset);
    C->LineTo(W - Inset - 1, Inset);
  };
  // The sunken and raised styles use fixed system colours; only gbSingle uses BorderColor1 and
  // BorderColor2.
  switch (FBorder) {
    case gbNone: break;
    case gbSingle: Outline(0, FBorderColor2, FBorderColor1); break;
    case gbSunken: Outline(0, clBtnHighlight, clBtnShadow); break;
    case gbRaised: Outline(0, clBtnShadow, clBtnHighlight); break;
    case gbDeepSunken:
      Outline(0, clBtnHighlight, clBtnShadow);
      Outline(1, clBtnFace, cl3DDkShadow);
      break;
    case gbFatRaised:
      Outline(0, clBtnShadow, clBtnHighlight);
      Outline(1, cl3DDkShadow, clBtnFace);
      break;
  }
  C->Pen()->SetColor(FBackroundColor);
  int Inset = FrameWidth();
  // Draws BorderInnerSize rings in the background colour, starting just inside the frame and
  // stepping one pixel inward each time.
  for (int I = 0; I < FBorderInnerSize; ++I, ++Inset) C->Rectangle(Inset, Inset, W - Inset, H - Inset);
  C->Brush()->SetStyle(bsSolid);
}

void TVxCustomProgressBar::Paint() {
  TRect Client = ClientRect();
  if (IsRectEmpty(Client)) return;
  // Everything is drawn off-screen first and put on the control in one step.
  TBitmap Buffer;
  // The buffer has the client size, so everything below draws in coordinates starting at 0, 0.
  Buffer.SetSize(Client.Width(), Client.Height());
  TCanvas* C = Buffer.Canvas();
  C->Brush()->SetColor(FBackroundColor);
  C->FillRect(Client);
  // ComputeParts must run here, before the painters below that read each part's FRect.
  ComputeParts(Client);
  int Shrink = FrameWidth() + FBorderInnerSize;
  TRect Inner{Shrink, Shrink, Client.Width() - Shrink, Client.Height() - Shrink};
  PaintPart(C, FBarFore.get(), Inner);
  PaintPart(C, FBarBack.get(), Inner);
  if (FDashFore || FDashBack) PaintDashes(C, Inner);
  if (FTextShow) PaintText(C, Client);
  // The frame is drawn last so that no part, dash or text covers it.
  PaintFrame(C, Client);
  Canvas()->Draw(0, 0, &Buffer);
}

// Registers TVxPgBar and TVxProgressBar with the class registry as a pair.
void RegisterProgressClasses() { RegisterClasses({TVxPgBar::StaticClass(), TVxProgressBar::StaticClass()}); }

}  // namespace vx
