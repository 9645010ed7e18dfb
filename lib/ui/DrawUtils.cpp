/*
 * Draws the classic 3-D look out of one-pixel FillRects, so pixel positions follow the rectangle's
 * exclusive right and bottom edges. Ring paints one layer of a border and Shrink steps the
 * rectangle in past it. Frame3D and DrawEdge repeat that pair once per layer, and DrawFrameControl
 * and DrawButtonFace stack those frames before filling the face. Drawers that change the brush
 * hold a TBrushKeeper, which puts back the caller's brush colour and style on every return.
 */
#include "ui/DrawUtils.h"

#include <algorithm>

namespace vx {

namespace {

// One pixel column or row in a colour: X1..X2-1 on row Y, or the same down.
void HLine(TCanvas* C, int X1, int X2, int Y, TColor Color) {
  if (X2 <= X1) return;
  C->Brush()->SetColor(Color);
  C->FillRect(Rect(X1, Y, X2, Y + 1));
}

void VLine(TCanvas* C, int X, int Y1, int Y2, TColor Color) {
  if (Y2 <= Y1) return;
  C->Brush()->SetColor(Color);
  C->FillRect(Rect(X, Y1, X + 1, Y2));
}

// One ring of an edge: light on the top and left (stopping one pixel short
// of the far corners), dark on the bottom and right.
void Ring(TCanvas* C, const TRect& R, TColor Light, TColor Dark, unsigned Sides) {
  // For R = (0, 0, 4, 3): the top light line covers x 0..2 on row 0, the left light line rows 0..1
  // at x 0, the bottom dark line x 0..3 on row 2 and the right dark line rows 0..2 at x 3, so no
  // pixel is painted twice.
  if (IsRectEmpty(R)) return;
  if (Sides & BF_TOP) HLine(C, R.Left, R.Right - 1, R.Top, Light);
  if (Sides & BF_LEFT) VLine(C, R.Left, R.Top, R.Bottom - 1, Light);
  if (Sides & BF_BOTTOM) HLine(C, R.Left, R.Right, R.Bottom - 1, Dark);
  if (Sides & BF_RIGHT) VLine(C, R.Right - 1, R.Top, R.Bottom, Dark);
}

// Moves in only the sides Ring drew, so a side that was left out keeps its edge.
void Shrink(TRect& R, unsigned Sides) {
  if (Sides & BF_LEFT) ++R.Left;
  if (Sides & BF_TOP) ++R.Top;
  if (Sides & BF_RIGHT) --R.Right;
  if (Sides & BF_BOTTOM) --R.Bottom;
}

// Keeps the canvas brush as the caller left it.
struct TBrushKeeper {
  TCanvas* C;
  TColor Color;
  TBrushStyle Style;
  explicit TBrushKeeper(TCanvas* Canvas) : C(Canvas), Color(Canvas->Brush()->Color()), Style(Canvas->Brush()->Style()) {}
  ~TBrushKeeper() {
    C->Brush()->SetColor(Color);
    C->Brush()->SetStyle(Style);
  }
};

}  // namespace

void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
  TBrushKeeper Keep(Canvas);
  // A Width of zero or less draws nothing and leaves Rect unchanged; Width 2 on (0, 0, 10, 10)
  // leaves (2, 2, 8, 8).
  for (; Width > 0; --Width) {
    Ring(Canvas, Rect, TopColor, BottomColor, BF_RECT);
    InflateRect(Rect, -1, -1);
  }
}

bool DrawEdge(HDC DC, TRect& R, unsigned Edge, unsigned Flags) {
  if (!DC) return false;
  TBrushKeeper Keep(DC);
  TRect Inside = R;
  unsigned Sides = Flags & BF_RECT;
  // In mono mode the inner ring is not drawn, but Inside still shrinks by it.
  if (Flags & (BF_FLAT | BF_MONO)) {
    TColor C = (Flags & BF_MONO) ? clWindowFrame : clBtnShadow;
    if (Edge & BDR_OUTER) {
      Ring(DC, Inside, C, C, Sides);
      Shrink(Inside, Sides);
    }
    if (Edge & BDR_INNER) {
      if (!(Flags & BF_MONO)) Ring(DC, Inside, clBtnFace, clBtnFace, Sides);
      Shrink(Inside, Sides);
    }
  } else {
    if (Edge & BDR_OUTER) {
      // With both the raised and the sunken bit of a ring set, the raised colours win; the inner
      // ring below works the same way.
      if (Edge & BDR_RAISEDOUTER) Ring(DC, Inside, cl3DLight, cl3DDkShadow, Sides);
      else Ring(DC, Inside, clBtnShadow, clBtnHighlight, Sides);
      Shrink(Inside, Sides);
    }
    if (Edge & BDR_INNER) {
      if (Edge & BDR_RAISEDINNER) Ring(DC, Inside, clBtnHighlight, clBtnShadow, Sides);
      else Ring(DC, Inside, cl3DDkShadow, cl3DLight, Sides);
      Shrink(Inside, Sides);
    }
  }
  if (Flags & BF_MIDDLE) {
    DC->Brush()->SetColor(clBtnFace);
    DC->Brush()->SetStyle(bsSolid);
    DC->FillRect(Inside);
  }
  if (Flags & BF_ADJUST) R = Inside;
  return true;
}

namespace {

void DrawCheckMark(TCanvas* C, int X, int Y, TColor Color) {
  // Seven columns, three pixels each, falling then rising.
  static const int Tops[7] = {2, 3, 4, 3, 2, 1, 0};
  C->Brush()->SetColor(Color);
  for (int I = 0; I < 7; ++I) C->FillRect(Rect(X + I, Y + Tops[I], X + I + 1, Y + Tops[I] + 3));
}

// A solid triangle pointing Dir (0 up, 1 down, 2 left, 3 right) centred in R.
void DrawArrow(TCanvas* C, const TRect& R, int Dir, TColor Color) {
  C->Brush()->SetColor(Color);
  int CX = R.Left + (R.Width() - 1) / 2, CY = R.Top + (R.Height() - 1) / 2;
  // Four rows (or columns) of 7, 5, 3 and 1 pixels from the base to the
  // point: up and left start with the point.
  for (int I = 0; I < 4; ++I) {
    // Up and left grow from the point at CY - 2 or CX - 2 with half-width I; down and right shrink
    // from the base at CY - 1 or CX - 1 with half-width Half.
    int Half = 3 - I;
    switch (Dir) {
      case 0: C->FillRect(Rect(CX - I, CY - 2 + I, CX + I + 1, CY - 1 + I)); break;
      case 1: C->FillRect(Rect(CX - Half, CY - 1 + I, CX + Half + 1, CY + I)); break;
      case 2: C->FillRect(Rect(CX - 2 + I, CY - I, CX - 1 + I, CY + I + 1)); break;
      default: C->FillRect(Rect(CX - 1 + I, CY - Half, CX + I, CY + Half + 1)); break;
    }
  }
}

}  // namespace

// R is a copy, so edge adjustments never reach the caller. Returns false for a null DC or a Kind
// not handled here.
bool DrawFrameControl(HDC DC, TRect R, unsigned Kind, unsigned State) {
  if (!DC) return false;
  TBrushKeeper Keep(DC);
  DC->Brush()->SetStyle(bsSolid);
  bool Inactive = State & DFCS_INACTIVE, Pushed = State & DFCS_PUSHED, Checked = State & DFCS_CHECKED;
  switch (Kind) {
    case DFC_BUTTON: {
      unsigned Type = State & 0x1F;
      if (Type == DFCS_BUTTONPUSH) {
        if (Pushed || Checked) {
          Frame3D(DC, R, cl3DDkShadow, cl3DDkShadow, 1);
          Frame3D(DC, R, clBtnShadow, clBtnShadow, 1);
        } else {
          DrawEdge(DC, R, EDGE_RAISED, BF_RECT | BF_ADJUST);
        }
        DC->Brush()->SetColor(clBtnFace);
        DC->FillRect(R);
        return true;
      }
      // Check boxes and radio buttons are 13 x 13, at the top-left of R's centre.
      int S = 13;
      // Integer halving puts an odd leftover after the box: a 20-pixel-wide R places it at Left +
      // 3.
      TRect Box = Bounds(R.Left + (R.Width() - S) / 2, R.Top + (R.Height() - S) / 2, S, S);
      TColor Face = (Inactive || Pushed) ? clBtnFace : clWindow;
      TColor Mark = Inactive ? clGrayText : clWindowText;
      if (Type == DFCS_BUTTONRADIO) {
        DC->Pen()->SetColor(clBtnShadow);
        DC->Brush()->SetColor(Face);
        DC->Ellipse(Box);
        if (Checked) {
          DC->Brush()->SetColor(Mark);
          DC->Pen()->SetColor(Mark);
          DC->Ellipse(Box.Left + 4, Box.Top + 4, Box.Left + 9, Box.Top + 9);
        }
        return true;
      }
      // Any type but radio or push, three-state included, is drawn as a check box. The 7 x 7 mark
      // at offset 3 fits inside both the sunken inner area (2..11) and the flat one (1..12).
      TRect Inner = Box;
      if (State & (DFCS_FLAT | DFCS_MONO)) Frame3D(DC, Inner, clBtnShadow, clBtnShadow, 1);
      else DrawEdge(DC, Inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
      DC->Brush()->SetColor(Face);
      DC->FillRect(Inner);
      if (Checked) DrawCheckMark(DC, Box.Left + 3, Box.Top + 3, Mark);
      return true;
    }
    case DFC_SCROLL: {
      if (State & DFCS_FLAT) {
        DC->Brush()->SetColor(clBtnFace);
        DC->FillRect(R);
      } else if (Pushed) {
        Frame3D(DC, R, clBtnShadow, clBtnShadow, 1);
        DC->Brush()->SetColor(clBtnFace);
        DC->FillRect(R);
        OffsetRect(R, 1, 1);
      } else {
        DrawEdge(DC, R, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
      }
      int Dir = 1;
      // Down, the combo-box arrow and any other value all point down.
      switch (State & 0x1F) {
        case DFCS_SCROLLUP: Dir = 0; break;
        case DFCS_SCROLLLEFT: Dir = 2; break;
        case DFCS_SCROLLRIGHT: Dir = 3; break;
        default: Dir = 1; break;
      }
      // Embossed: a highlight copy one pixel down-right, under the shadow-coloured arrow.
      if (Inactive) {
        TRect Shadow = R;
        OffsetRect(Shadow, 1, 1);
        DrawArrow(DC, Shadow, Dir, clBtnHighlight);
        DrawArrow(DC, R, Dir, clBtnShadow);
      } else {
        DrawArrow(DC, R, Dir, clBtnText);
      }
      return true;
    }
    case DFC_CAPTION: {
      DrawEdge(DC, R, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
      // The close cross.
      DC->Pen()->SetColor(Inactive ? clGrayText : clBtnText);
      int X = R.Left + (R.Width() - 8) / 2, Y = R.Top + (R.Height() - 7) / 2;
      for (int I = 0; I < 7; ++I) {
        DC->Brush()->SetColor(Inactive ? clGrayText : clBtnText);
        DC->FillRect(Rect(X + I, Y + I, X + I + 2, Y + I + 1));
        DC->FillRect(Rect(X + 6 - I, Y + I, X + 8 - I, Y + I + 1));
      }
      return true;
    }
    default: return false;
  }
}

TRect DrawButtonFace(TCanvas* Canvas, const TRect& Client, int BevelWidth, TButtonStyle, bool, bool IsDown,
                     bool IsFocused) {
  TBrushKeeper Keep(Canvas);
  TRect R = Client;
  if (IsFocused) Frame3D(Canvas, R, cl3DDkShadow, cl3DDkShadow, 1);
  if (IsDown) {
    Frame3D(Canvas, R, clBtnShadow, clBtnShadow, 1);
    Canvas->Brush()->SetColor(clBtnFace);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->FillRect(R);
    OffsetRect(R, 1, 1);
    return R;
  }
  Frame3D(Canvas, R, clBtnHighlight, cl3DDkShadow, 1);
  // Unfocused with BevelWidth 2 this gives three rings (highlight/dark shadow, highlight/shadow,
  // face/shadow), so the result is Client shrunk by 3 on each side.
  for (int I = 1; I < std::max(1, BevelWidth); ++I) Frame3D(Canvas, R, clBtnHighlight, clBtnShadow, 1);
  Frame3D(Canvas, R, clBtnFace, clBtnShadow, 1);
  Canvas->Brush()->SetColor(clBtnFace);
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->FillRect(R);
  return R;
}

void GradientFillRect(TCanvas* Canvas, const TRect& R, TColor From, TColor To, bool Horizontal) {
  if (IsRectEmpty(R)) return;
  TBrushKeeper Keep(Canvas);
  Canvas->Brush()->SetStyle(bsSolid);
  int32_t A = ColorToRGB(From), B = ColorToRGB(To);
  int N = Horizontal ? R.Width() : R.Height();
  for (int I = 0; I < N; ++I) {
    // Each channel is CA + (CB - CA) * I / (N - 1), truncated: 0 to 255 over N = 5 gives 0, 63,
    // 127, 191, 255. The max keeps N = 1 from dividing by zero.
    auto Mix = [&](int CA, int CB) { return static_cast<uint8_t>(CA + (CB - CA) * I / std::max(1, N - 1)); };
    Canvas->Brush()->SetColor(RGB(Mix(GetRValue(A), GetRValue(B)), Mix(GetGValue(A), GetGValue(B)),
                                  Mix(GetBValue(A), GetBValue(B))));
    if (Horizontal) Canvas->FillRect(Rect(R.Left + I, R.Top, R.Left + I + 1, R.Bottom));
    else Canvas->FillRect(Rect(R.Left, R.Top + I, R.Right, R.Top + I + 1));
  }
}

// Holds no TBrushKeeper: the solid brush, and the chosen row's text colour, stay on the canvas
// after it returns. Other rows keep Font's own colour.
void SetListRowColors(TCanvas* Canvas, TFont* Font, TColor Color, bool Chosen) {
  Canvas->SetFont(Font);
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(Chosen ? clHighlight : Color);
  if (Chosen) Canvas->Font()->SetColor(clHighlightText);
}

}  // namespace vx
