/*
 * Adds extra behaviour to the class library's label, panel, memo and check box. The label, panel
 * and memo first run the base handling for creation, destruction, renaming, reparenting, focus and
 * mouse input, then pass the event to a designer hook. Label and check box captions go through
 * VxCaptionText, which asks the running system control to resolve the raw text except at design
 * time. The label paints its frame before its text, straight or turned, and AutoSize adds the
 * frame to the measured text. The panel reapplies its rounded window region whenever its handle or
 * size changes, and the memo can take files dropped from the shell.
 */
#include "controls/VxStdCtrls.h"

#include <algorithm>
#include <cmath>

#include "controls/VxDesignEvents.h"
#include "controls/VxDrawing.h"
#include "core/SystemCtrl.h"
#include "core/ui/VclUtil.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/FileStream.h"
#include "rtl/Files.h"
#include "ui/DrawUtils.h"

namespace vx {

namespace {

// Designing is true inside the form designer; Reading is true while properties stream in or the
// component is still loading, so setters can avoid resizing half-read state.
bool Designing(const TComponent* C) { return C->ComponentState().Contains(csDesigning); }
bool Reading(const TComponent* C) {
  return C->ComponentState().Contains(csReading) || C->ComponentState().Contains(csLoading);
}

}  // namespace

// At design time, or for csCaption, the raw text is returned as typed, so the designer always
// shows the source text. Every other style hands the raw text to the running system control; for
// csSysValue it is evaluated as an expression and the result is turned back into a string.
std::string VxCaptionText(const std::string& RawCaption, TVxCaptionStyle Style, bool InDesign) {
  if (InDesign || Style == csCaption) return RawCaption;
  TSystemCtrl& S = RunningSystemCtrl();
  switch (Style) {
    case csSysCaption:
      return S.GetCaption(RawCaption);
    case csSysShortCaption:
      return S.GetShortCaption(RawCaption);
    case csSysValue:
      return VarToStr(S.Evaluate(Variant(RawCaption)));
    case csFieldDisplayCaption:
      return S.GetFieldDisplayCaption(RawCaption);
    case csFieldReportCaption:
      return S.GetFieldReportCaption(RawCaption);
    case csParameters:
      return S.GetParamText(RawCaption);
    case csCaption:
      break;
  }
  // Any style that the switch leaves unhandled falls back to the raw text.
  return RawCaption;
}

// --- TVxLabel ------------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxLabel) {
  // Publishes the label's extra properties by name, each with its getter, setter and default
  // value, for form files and the designer.
  P.Prop("Angle", &TVxLabel::Angle, &TVxLabel::SetAngle).Default(0);
  P.Prop("BevelHighColor", &TVxLabel::BevelHighColor, &TVxLabel::SetBevelHighColor).Default(clBtnHighlight);
  P.Prop("BevelInner", &TVxLabel::BevelInner, &TVxLabel::SetBevelInner).Default(bvNone);
  P.Prop("BevelLowColor", &TVxLabel::BevelLowColor, &TVxLabel::SetBevelLowColor).Default(clBtnShadow);
  P.Prop("BevelOuter", &TVxLabel::BevelOuter, &TVxLabel::SetBevelOuter).Default(bvNone);
  P.Prop("BevelWidth", &TVxLabel::BevelWidth, &TVxLabel::SetBevelWidth).Default(1);
  P.Prop("BorderColor", &TVxLabel::BorderColor, &TVxLabel::SetBorderColor).Default(clBtnFace);
  P.Prop("BorderStyle", &TVxLabel::BorderStyle, &TVxLabel::SetBorderStyle).Default(bsNone);
  P.Prop("BorderWidth", &TVxLabel::BorderWidth, &TVxLabel::SetBorderWidth).Default(0);
  P.Prop("CaptionStyle", &TVxLabel::CaptionStyle, &TVxLabel::SetCaptionStyle).Default(csCaption);
}

// Creation and destruction are reported to the designer hooks so a designer can track live labels.
TVxLabel::TVxLabel(TComponent* AOwner) : TLabel(AOwner) { FireDesignHook(DesignCreateHook, this); }

TVxLabel::~TVxLabel() { FireDesignHook(DesignDestroyHook, this); }

// The base rename runs first, so the hook already sees the new name.
void TVxLabel::SetName(const std::string& NewName) {
  inherited::SetName(NewName);
  FireDesignHook(DesignNameHook, this);
}

void TVxLabel::SetParent(TWinControl* AParent) {
  inherited::SetParent(AParent);
  FireDesignHook(DesignParentHook, this);
}

// Base mouse handling runs first; the designer hook then gets the same button, shift state and
// coordinates.
void TVxLabel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  FireDesignMouseHook(DesignMouseDownHook, this, Button, Shift, X, Y);
}

void TVxLabel::MouseMove(TShiftState Shift, int X, int Y) {
  inherited::MouseMove(Shift, X, Y);
  FireDesignMouseMoveHook(this, Shift, X, Y);
}

void TVxLabel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FireDesignMouseHook(DesignMouseUpHook, this, Button, Shift, X, Y);
}

// Used by every setter that can change the frame: it repaints and, through AdjustBounds, resizes
// an AutoSize label, because the frame width is added to its bounds.
void TVxLabel::FrameChanged() {
  Invalidate();
  AdjustBounds();
}

// The equality test comes before normalising, so for example 3600 against a stored 0 passes and is
// then stored as 0. A value of -900 becomes ((-900 + 3600) % 3600) = 2700.
void TVxLabel::SetAngle(int Value) {
  if (Value == FAngle) return;
  // Kept in 0 .. 3599 (also for multiples of -3600).
  FAngle = ((Value % 3600) + 3600) % 3600;
  FrameChanged();
}

// Bevel colours do not change the frame width, so they only repaint.
void TVxLabel::SetBevelHighColor(TColor Value) {
  if (FBevelHighColor == Value) return;
  FBevelHighColor = Value;
  Invalidate();
}

void TVxLabel::SetBevelLowColor(TColor Value) {
  if (FBevelLowColor == Value) return;
  FBevelLowColor = Value;
  Invalidate();
}

void TVxLabel::SetBevelInner(TBevelCut Value) {
  if (FBevelInner == Value) return;
  FBevelInner = Value;
  FrameChanged();
}

void TVxLabel::SetBevelOuter(TBevelCut Value) {
  if (FBevelOuter == Value) return;
  FBevelOuter = Value;
  FrameChanged();
}

// Widths below 1 become 1, for example 0 is stored as 1.
void TVxLabel::SetBevelWidth(int Value) {
  Value = std::max(1, Value);
  if (FBevelWidth == Value) return;
  FBevelWidth = Value;
  FrameChanged();
}

void TVxLabel::SetBorderColor(TColor Value) {
  if (FBorderColor == Value) return;
  FBorderColor = Value;
  FrameChanged();
}

void TVxLabel::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  FrameChanged();
}

// Negative border widths are clamped to 0.
void TVxLabel::SetBorderWidth(int Value) {
  Value = std::max(0, Value);
  if (FBorderWidth == Value) return;
  FBorderWidth = Value;
  FrameChanged();
}

// Only repaints; the styled text is resolved again at paint time through GetLabelText.
void TVxLabel::SetCaptionStyle(TVxCaptionStyle Value) {
  if (FCaptionStyle == Value) return;
  FCaptionStyle = Value;
  Invalidate();
}

std::string TVxLabel::GetLabelText() const { return VxCaptionText(Caption(), FCaptionStyle, Designing(this)); }

// The thickness of the frame on one side: each bevel counts only when it is not bvNone. With a
// raised outer bevel, no inner bevel, BevelWidth 2 and BorderWidth 3 this gives 5, and
// AdjustBounds adds 10 to both width and height.
int TVxLabel::FrameWidth() const {
  return (FBevelOuter != bvNone ? FBevelWidth : 0) + FBorderWidth + (FBevelInner != bvNone ? FBevelWidth : 0);
}

// The background is filled only when the label is opaque, and the frame is drawn with Fill off so
// it does not paint over that fill. Paint lays the text into the rectangle returned here.
TRect TVxLabel::PaintFrame() {
  TCanvas* C = Canvas();
  TRect R{0, 0, Width(), Height()};
  if (!Transparent()) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(StyleBackColor(this, Color()));
    C->FillRect(R);
  }
  TStyledFrame F;
  F.Outer = FBevelOuter;
  F.Inner = FBevelInner;
  F.BevelWidth = FBevelWidth;
  F.BorderWidth = FBorderWidth;
  F.BevelHigh = FBevelHighColor;
  F.BevelLow = FBevelLowColor;
  F.Border = FBorderColor;
  F.Back = Color();
  F.Fill = false;
  PaintStyledFrame(this, C, R, F);
  return R;
}

namespace {
// Maps the alignment to its DrawText flag, and uses left for anything other than right or centre.
unsigned AlignFlag(TAlignment A) { return A == taRightJustify ? DT_RIGHT : A == taCenter ? DT_CENTER : DT_LEFT; }
// The space between a framed label's right edge and right-aligned text.
constexpr int RightTextMargin = 1;
}  // namespace

// Used both to measure (with DT_CALCRECT) and to draw. A caption of "&" with accelerators shown
// would measure as nothing, because the ampersand is a prefix; the added space gives it one line
// of height.
void TVxLabel::DoDrawText(TRect& Rect, unsigned Flags) {
  std::string Text = GetLabelText();
  // An empty caption still measures one line.
  if ((Flags & DT_CALCRECT) && (Text.empty() || (ShowAccelChar() && Text == "&"))) Text += ' ';
  if (!ShowAccelChar()) Flags |= DT_NOPREFIX;
  TCanvas* C = Canvas();
  C->SetFont(Font());
  C->Brush()->SetStyle(bsClear);
  // A disabled label is drawn twice when painting but not when measuring: first a highlight copy
  // moved by (1, 1), then a shadow copy at the original spot, which gives an etched look. Rect is
  // moved back, so the caller gets it unchanged.
  if (!Enabled() && !(Flags & DT_CALCRECT)) {
    OffsetRect(Rect, 1, 1);
    C->Font()->SetColor(StyleFrontColor(this, clBtnHighlight));
    DrawText(C, Text, Rect, Flags);
    OffsetRect(Rect, -1, -1);
    C->Font()->SetColor(StyleFrontColor(this, clBtnShadow));
    DrawText(C, Text, Rect, Flags);
    return;
  }
  C->Font()->SetColor(StyleFrontColor(this, Font()->Color()));
  DrawText(C, Text, Rect, Flags);
}

void TVxLabel::Paint() {
  TRect R = PaintFrame();
  TCanvas* C = Canvas();
  if (FAngle == 0) {
    // Inside a frame, text set against the right side keeps the inner margin
    // that the glyphs' own side bearing gives text set against the left:
    // the last character stays clear of the frame, not under it.
    if (Alignment() == taRightJustify && FrameWidth() > 0) R.Right -= RightTextMargin;
    unsigned Flags = DT_EXPANDTABS | (WordWrap() ? DT_WORDBREAK : 0u) | AlignFlag(Alignment());
    // For a middle or bottom layout, a copy of the rectangle is measured and the rest of the
    // height is taken as free space. With Height 30 and a measured bottom of 14, Free is 16:
    // tlBottom moves the text down 16, and centred text moves down 8.
    if (Layout() != tlTop) {
      TRect Calc = R;
      DoDrawText(Calc, Flags | DT_CALCRECT);
      int Free = Height() - Calc.Bottom;
      OffsetRect(R, 0, Layout() == tlBottom ? Free : Free / 2);
    }
    DoDrawText(R, Flags);
    return;
  }
  // Turned text, written once from a point chosen so that it stays inside.
  std::string Text = GetLabelText().substr(0, 255);
  C->SetFont(Font());
  C->Brush()->SetStyle(bsClear);
  TSize S = C->TextExtent(Text);
  // FAngle is in tenths of a degree, so 900 gives T = π/2.
  double T = FAngle * M_PI / 1800.0, W = S.cx, H = S.cy;
  int A, B;
  // With AutoSize the start point is placed so that the turned box begins 2 pixels in. At 900
  // (text reading upward) A = 2 and B = 2 + W, so it starts at the lower left. At 1800 A = 2 + W
  // and B = 2 + H, so the upside-down text starts at the lower right.
  if (AutoSize()) {
    A = 2 + (FAngle > 900 && FAngle < 2700 ? static_cast<int>(std::fabs(std::cos(T)) * W) : 0) +
        (FAngle > 1800 ? static_cast<int>(std::fabs(std::sin(T)) * H) : 0);
    B = 2 + (FAngle < 1800 ? static_cast<int>(std::fabs(std::sin(T)) * W) : 0) +
        (FAngle > 900 && FAngle < 2700 ? static_cast<int>(std::fabs(std::cos(T)) * H) : 0);
  } else {
    // Without AutoSize the start point is chosen so that the centre of the turned text lands on
    // the client centre; at angle 0 this is (ClientWidth - W) / 2 and (ClientHeight - H) / 2.
    A = static_cast<int>(ClientWidth() / 2.0 - std::cos(T) * W / 2 - std::sin(T) * H / 2);
    B = static_cast<int>(ClientHeight() / 2.0 - std::cos(T) * H / 2 + std::sin(T) * W / 2);
  }
  // Turned text uses font escapement and one TextOut call; alignment, layout and word wrap do not
  // apply to it.
  C->Font()->SetEscapement(FAngle);
  C->Font()->SetColor(StyleFrontColor(this, Font()->Color()));
  C->TextOut(R.Left + A, R.Top + B, Text);
}

// Does nothing while reading, so streamed bounds are not overwritten in the middle of a load, and
// does nothing when AutoSize is off.
void TVxLabel::AdjustBounds() {
  if (Reading(this) || !AutoSize()) return;
  int W, H;
  TAlignment Align = Alignment();
  if (FAngle != 0) {
    Canvas()->SetFont(Font());
    TSize S = Canvas()->TextExtent(GetLabelText().substr(0, 255));
    // The box around turned text is |cos|·w + |sin|·h by |cos|·h + |sin|·w, plus 4 for the 2-pixel
    // margin that Paint leaves on each side; at 900 this is h + 4 wide and w + 4 tall.
    double T = FAngle * M_PI / 1800.0, C = std::fabs(std::cos(T)), Sn = std::fabs(std::sin(T));
    W = static_cast<int>(C * S.cx + Sn * S.cy) + 4;
    H = static_cast<int>(C * S.cy + Sn * S.cx) + 4;
    Align = taLeftJustify;
  } else {
    TRect R = ClientRect();
    // ClientRect starts at (0, 0), so after measuring, Right and Bottom are the text's width and
    // height; no alignment flag is passed, so the measurement is left-aligned.
    DoDrawText(R, DT_EXPANDTABS | DT_CALCRECT | (WordWrap() ? DT_WORDBREAK : 0u));
    W = R.Right;
    H = R.Bottom;
  }
  // The frame sits on both sides, so twice its width is added.
  int Added = 2 * FrameWidth();
  W += Added;
  H += Added;
  int X = Left();
  // A right-aligned label keeps its right edge: with Left 100, Width 50 and a new width of 80, X
  // becomes 70. Turned text always grows to the right.
  if (Align == taRightJustify) X += Width() - W;
  SetBounds(X, Top(), W, H);
}

// --- TVxPanel ------------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxPanel) {
  // Color goes through SetColorProp so the border can follow the face in the designer.
  P.Prop("BevelHighColor", &TVxPanel::BevelHighColor, &TVxPanel::SetBevelHighColor).Default(clBtnHighlight);
  P.Prop("BevelLowColor", &TVxPanel::BevelLowColor, &TVxPanel::SetBevelLowColor).Default(clBtnShadow);
  P.Prop("BorderColor", &TVxPanel::BorderColor, &TVxPanel::SetBorderColor).Default(clBtnFace);
  P.Prop("Color", &TVxPanel::Color, &TVxPanel::SetColorProp).Default(clBtnFace);
  P.Prop("Round", &TVxPanel::Round, &TVxPanel::SetRound).Default(false);
  P.Prop("RoundWidth", &TVxPanel::RoundWidth, &TVxPanel::SetRoundWidth).Default(15);
  P.Prop("RoundHeight", &TVxPanel::RoundHeight, &TVxPanel::SetRoundHeight).Default(15);
  P.Prop("ScrewSize", &TVxPanel::ScrewSize, &TVxPanel::SetScrewSize).Default(2);
  P.Prop("ScrewsShow", &TVxPanel::ScrewsShow, &TVxPanel::SetScrewsShow).Default(false);
  P.Prop("ScrewMargin", &TVxPanel::ScrewMargin, &TVxPanel::SetScrewMargin).Default(2);
}

// A new panel starts at 45 by 45 pixels.
TVxPanel::TVxPanel(TComponent* AOwner) : TPanel(AOwner) {
  SetBounds(Left(), Top(), 45, 45);
  FireDesignHook(DesignCreateHook, this);
}

TVxPanel::~TVxPanel() { FireDesignHook(DesignDestroyHook, this); }

void TVxPanel::SetName(const std::string& NewName) {
  inherited::SetName(NewName);
  FireDesignHook(DesignNameHook, this);
}

void TVxPanel::SetParent(TWinControl* AParent) {
  inherited::SetParent(AParent);
  FireDesignHook(DesignParentHook, this);
}

// The select hook fires after the base call has moved focus.
void TVxPanel::SetFocus() {
  inherited::SetFocus();
  FireDesignHook(DesignSelectHook, this);
}

void TVxPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  FireDesignMouseHook(DesignMouseDownHook, this, Button, Shift, X, Y);
}

void TVxPanel::MouseMove(TShiftState Shift, int X, int Y) {
  inherited::MouseMove(Shift, X, Y);
  FireDesignMouseMoveHook(this, Shift, X, Y);
}

void TVxPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FireDesignMouseHook(DesignMouseUpHook, this, Button, Shift, X, Y);
}

// In the designer, outside of loading, a border that matches the old face takes the new colour
// too: with both at clBtnFace, setting clWindow moves both to clWindow.
void TVxPanel::SetColorProp(TColor Value) {
  if (Value == Color()) return;
  // In the designer the border keeps following the face.
  if (Designing(this) && !Reading(this) && FBorderColor == Color()) FBorderColor = Value;
  SetColor(Value);
  Invalidate();
}

// The screw colours are derived from the face colour, made lighter or darker by 50 through
// LightenColor.
TColor TVxPanel::ScrewHighlight() const { return LightenColor(Color(), 50); }
TColor TVxPanel::ScrewShadow() const { return LightenColor(Color(), -50); }

void TVxPanel::SetBevelHighColor(TColor Value) {
  if (FBevelHighColor == Value) return;
  FBevelHighColor = Value;
  Invalidate();
}

void TVxPanel::SetBevelLowColor(TColor Value) {
  if (FBevelLowColor == Value) return;
  FBevelLowColor = Value;
  Invalidate();
}

void TVxPanel::SetBorderColor(TColor Value) {
  if (FBorderColor == Value) return;
  FBorderColor = Value;
  Invalidate();
}

// The region is applied to the current handle and the window is then recreated; CreateWnd applies
// the region again to the new handle.
void TVxPanel::SetRound(bool Value) {
  if (FRound == Value) return;
  FRound = Value;
  ApplyWindowRegion();
  RecreateWnd();
}

void TVxPanel::SetRoundWidth(int Value) {
  if (FRoundWidth == Value) return;
  FRoundWidth = Value;
  ApplyWindowRegion();
  RecreateWnd();
}

void TVxPanel::SetRoundHeight(int Value) {
  if (FRoundHeight == Value) return;
  FRoundHeight = Value;
  ApplyWindowRegion();
  RecreateWnd();
}

// Only sizes from 1 to 8 that are smaller than both the width and the height are taken; other
// values are dropped without notice. The drawn screw is 4 × size across, so 8 gives 32 pixels.
void TVxPanel::SetScrewSize(int Value) {
  if (Value < 1 || Value > 8 || Value >= Width() || Value >= Height() || Value == FScrewSize) return;
  FScrewSize = Value;
  Invalidate();
}

void TVxPanel::SetScrewsShow(bool Value) {
  if (FScrewsShow == Value) return;
  FScrewsShow = Value;
  Invalidate();
}

void TVxPanel::SetScrewMargin(int Value) {
  // A margin is dropped when it is not smaller than the width, or the height, minus the screw
  // size; negative margins are accepted.
  if (Value >= Width() - FScrewSize || Value >= Height() - FScrewSize || Value == FScrewMargin) return;
  FScrewMargin = Value;
  Invalidate();
}

void TVxPanel::ApplyWindowRegion() { SetRoundWindowRegion(this, FRound, FRoundWidth, FRoundHeight); }

// A window region belongs to one handle, so it is set again on each new handle.
void TVxPanel::CreateWnd() {
  inherited::CreateWnd();
  ApplyWindowRegion();
}

// Sizes read from a form file do not resize while loading: the shape is
// taken once the whole block is read.
void TVxPanel::Loaded() {
  inherited::Loaded();
  ApplyWindowRegion();
}

// The rounded shape depends on the current size, so every resize reshapes the region.
void TVxPanel::Resize() {
  inherited::Resize();
  ApplyWindowRegion();
}

// WParam carries the device canvas. When the panel is rounded, the base erase runs through
// EraseInRoundRect, which limits it to the rounded rectangle; otherwise the base erase runs alone.
void TVxPanel::WMEraseBkgnd(TMessage& Message) {
  auto* DC = reinterpret_cast<TCanvas*>(Message.WParam);
  if (FRound && DC != nullptr)
    EraseInRoundRect(this, DC, FRoundWidth, FRoundHeight, [&] { inherited::WMEraseBkgnd(Message); });
  else
    inherited::WMEraseBkgnd(Message);
}

TRect TVxPanel::PaintFace() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  TStyledFrame F;
  F.Outer = BevelOuter();
  F.Inner = BevelInner();
  F.BevelWidth = BevelWidth();
  F.BorderWidth = BorderWidth();
  F.BevelHigh = FBevelHighColor;
  F.BevelLow = FBevelLowColor;
  F.Border = FBorderColor;
  F.Back = Color();
  F.Round = FRound;
  F.RoundWidth = FRoundWidth;
  F.RoundHeight = FRoundHeight;
  PaintStyledFrame(this, C, R, F);
  if (FScrewsShow) {
    // The screws sit in the four corners, each inset by the margin and D wide. With R from 0 to
    // 100, size 2 and margin 2, D is 8 and the screws are at (2,2), (90,2), (2,90) and (90,90).
    int M = FScrewMargin, D = 4 * FScrewSize;
    PaintScrew(R.Left + M, R.Top + M);
    PaintScrew(R.Right - M - D, R.Top + M);
    PaintScrew(R.Left + M, R.Bottom - M - D);
    PaintScrew(R.Right - M - D, R.Bottom - M - D);
  }
  return R;
}

void TVxPanel::PaintScrew(int X, int Y) {
  TCanvas* C = Canvas();
  int S = FScrewSize, D = 4 * S;
  TColor Shadow = StyleFrontColor(this, ScrewShadow());
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetColor(Shadow);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(StyleBackColor(this, RGB(192, 192, 192)));
  // The screw body is a light grey filled circle, D across, drawn with the shadow pen.
  C->Ellipse(X, Y, X + D, Y + D);
  // The upper-left half of the rim in the shadow, the lower-right half in the highlight.
  C->Arc(X, Y, X + D, Y + D, X + D, Y, X, Y + D);
  C->Pen()->SetColor(StyleFrontColor(this, ScrewHighlight()));
  C->Arc(X, Y, X + D, Y + D, X, Y + D, X + D, Y);
  // The slot.
  C->Pen()->SetColor(StyleFrontColor(this, RGB(128, 128, 128)));
  // The slot is a dark line with a white line one pixel lower right, slanting from lower left to
  // upper right. For S = 2 the dark line runs from (X+1, Y+5) to (X+6, Y).
  C->MoveTo(X + S - 1, Y + 3 * S - 1);
  C->LineTo(X + 3 * S, Y + S - 2);
  C->Pen()->SetColor(StyleFrontColor(this, clWhite));
  C->MoveTo(X + S, Y + 3 * S);
  C->LineTo(X + 3 * S + 1, Y + S - 1);
}

// The caption is drawn raw on one line, centred vertically in the rectangle that PaintFace
// returns.
void TVxPanel::Paint() {
  TRect R = PaintFace();
  TCanvas* C = Canvas();
  C->SetFont(Font());
  C->Font()->SetColor(StyleFrontColor(this, Font()->Color()));
  C->Brush()->SetStyle(bsClear);
  DrawText(C, Caption(), R, DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | AlignFlag(Alignment()));
}

// --- TVxMemo -------------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxMemo) {
  // Publishes the drop switches and the three drop events for form files and the designer.
  P.Prop("AcceptAutoDropFiles", &TVxMemo::AcceptAutoDropFiles, &TVxMemo::SetAcceptAutoDropFiles).Default(false);
  P.Prop("AcceptDropFiles", &TVxMemo::AcceptDropFiles, &TVxMemo::SetAcceptDropFiles).Default(false);
  P.Prop("AcceptLoadDropFile", &TVxMemo::AcceptLoadDropFile, &TVxMemo::SetAcceptLoadDropFile).Default(false);
  P.Prop("OnBeforeDropFile", &TVxMemo::OnBeforeDropFile);
  P.Prop("OnDropFile", &TVxMemo::OnDropFile);
  P.Prop("OnAfterDropFile", &TVxMemo::OnAfterDropFile);
}

TVxMemo::TVxMemo(TComponent* AOwner) : TMemo(AOwner) { FireDesignHook(DesignCreateHook, this); }

TVxMemo::~TVxMemo() { FireDesignHook(DesignDestroyHook, this); }

void TVxMemo::SetName(const std::string& NewName) {
  inherited::SetName(NewName);
  FireDesignHook(DesignNameHook, this);
}

void TVxMemo::SetParent(TWinControl* AParent) {
  inherited::SetParent(AParent);
  FireDesignHook(DesignParentHook, this);
}

void TVxMemo::SetFocus() {
  inherited::SetFocus();
  FireDesignHook(DesignSelectHook, this);
}

void TVxMemo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  FireDesignMouseHook(DesignMouseDownHook, this, Button, Shift, X, Y);
}

void TVxMemo::MouseMove(TShiftState Shift, int X, int Y) {
  inherited::MouseMove(Shift, X, Y);
  FireDesignMouseMoveHook(this, Shift, X, Y);
}

void TVxMemo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FireDesignMouseHook(DesignMouseUpHook, this, Button, Shift, X, Y);
}

// The two drop modes exclude each other: turning one on turns the other off, and turning one off
// leaves the other alone.
void TVxMemo::SetAcceptDropFiles(bool Value) {
  if (FAcceptDropFiles == Value) return;
  FAcceptDropFiles = Value;
  if (Value) FAcceptLoadDropFile = false;
  UpdateDropTarget();
}

void TVxMemo::SetAcceptLoadDropFile(bool Value) {
  if (FAcceptLoadDropFile == Value) return;
  FAcceptLoadDropFile = Value;
  if (Value) FAcceptDropFiles = false;
  UpdateDropTarget();
}

// Registers the window as a shell drop target only when it has a handle and is not in the
// designer; the registration follows the two modes.
void TVxMemo::UpdateDropTarget() {
  if (HandleAllocated() && !Designing(this)) DragAcceptFiles(this, FAcceptDropFiles || FAcceptLoadDropFile);
}

void TVxMemo::CreateWnd() {
  inherited::CreateWnd();
  UpdateDropTarget();
}

// The drop registration is withdrawn while the handle still exists.
void TVxMemo::DestroyWnd() {
  if (HandleAllocated()) DragAcceptFiles(this, false);
  inherited::DestroyWnd();
}

// In auto mode the lines are cleared once per drop, before the user event.
void TVxMemo::DoBeforeDropFile() {
  if (FAcceptAutoDropFiles) Lines()->Clear();
  if (OnBeforeDropFile) OnBeforeDropFile(this);
}

void TVxMemo::DoAfterDropFile() {
  if (OnAfterDropFile) OnAfterDropFile(this);
}

// In auto mode, load mode puts the whole file into the lines and rejects files larger than
// MaxDropFileSize or containing a NUL byte, both with EInvalidOperation; list mode adds the file
// name as a new line. OnDropFile fires after this built-in handling, with the file's index in the
// drop.
void TVxMemo::DoDropFile(const std::string& FileName, int Index) {
  if (FAcceptAutoDropFiles) {
    if (FAcceptLoadDropFile) {
      TFileStream F(FileName, fmOpenRead | fmShareDenyNone);
      int64_t Size = F.Size();
      if (Size > MaxDropFileSize)
        throw EInvalidOperation("A(z) \"" + FileName + "\" fájl túl nagy a betöltéshez (legfeljebb 1 MiB).");
      std::string Text(static_cast<std::size_t>(Size), '\0');
      if (Size > 0) F.ReadBuffer(Text.data(), Size);
      if (Text.find('\0') != std::string::npos)
        throw EInvalidOperation("A(z) \"" + FileName + "\" fájl nem szöveges fájl.");
      Lines()->SetText(Text);
    } else if (FAcceptDropFiles) {
      Lines()->Add(FileName);
    }
  }
  if (OnDropFile) OnDropFile(this, FileName, Index);
}

void TVxMemo::WMDropFiles(TMessage& Message) {
  auto Drop = reinterpret_cast<HDROP>(Message.WParam);
  // The index 0xFFFFFFFF asks DragQueryFile for the number of dropped files; an empty drop fires
  // no events.
  unsigned Count = DragQueryFile(Drop, 0xFFFFFFFFu);
  if (Count == 0) return;
  DoBeforeDropFile();
  try {
    // The before-event fires once, then each file is handled, then the after-event fires once. The
    // after-event still fires when a file throws, and the exception is then passed on.
    for (unsigned I = 0; I < Count; ++I) {
      std::string Name;
      DragQueryFile(Drop, I, &Name);
      DoDropFile(Name, static_cast<int>(I));
      // A loaded file is the whole drop; the drop still ends with its after-event.
      if (FAcceptLoadDropFile) break;
    }
  } catch (...) {
    DoAfterDropFile();
    throw;
  }
  DoAfterDropFile();
}

// Without a border, or without Ctl3D, the base border is drawn. Otherwise two 1-pixel 3-D frames
// are drawn: the outer one in shadow and highlight, the inner one in dark shadow and light.
void TVxMemo::PaintBorder(TCanvas* Canvas) {
  if (BorderStyle() == bsNone || !Ctl3D()) return inherited::PaintBorder(Canvas);
  TRect R = Rect(0, 0, Width(), Height());
  Frame3D(Canvas, R, StyleFrontColor(this, clBtnShadow), StyleFrontColor(this, clBtnHighlight), 1);
  Frame3D(Canvas, R, StyleFrontColor(this, cl3DDkShadow), StyleFrontColor(this, cl3DLight), 1);
}

// --- TVxCheckBox ---------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxCheckBox) {
  // Caption is routed through SetCaption, so the raw text in FCaption is kept apart from the text
  // shown.
  P.Prop("Align", &TVxCheckBox::Align, &TVxCheckBox::SetAlign).Default(alNone);
  P.Prop("CaptionStyle", &TVxCheckBox::CaptionStyle, &TVxCheckBox::SetCaptionStyle).Default(csCaption);
  P.Prop("Caption", &TVxCheckBox::Caption, &TVxCheckBox::SetCaption);
}

TVxCheckBox::TVxCheckBox(TComponent* AOwner) : TCheckBox(AOwner) {}

// The shown text is resolved from FCaption, while FCaption keeps the raw text for streaming. Both
// setters reapply it even when the value is unchanged.
void TVxCheckBox::ShowCaption() { SetText(VxCaptionText(FCaption, FCaptionStyle, Designing(this))); }

void TVxCheckBox::SetCaption(const std::string& Value) {
  FCaption = Value;
  ShowCaption();
}

void TVxCheckBox::SetCaptionStyle(TVxCaptionStyle Value) {
  FCaptionStyle = Value;
  ShowCaption();
}

// Registers the four controls by name so that form files can create them.
void RegisterVxStdCtrlsClasses() {
  RegisterClasses({TVxLabel::StaticClass(), TVxPanel::StaticClass(), TVxMemo::StaticClass(),
                   TVxCheckBox::StaticClass()});
}

}  // namespace vx
