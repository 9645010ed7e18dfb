/*
 * Drawing and window helpers built on the class library's canvases and bitmaps, with QPainter used
 * directly where alpha pixels or clip state matter. Per-pixel work goes through 32-bit scan lines,
 * read by PixelAt and written by SetPixelAt. PaintBitmapTransparent and MakeDisabledBitmap are
 * thin front ends to StretchBitmapKeyed and MakeDisabledBitmapColors. The one piece of shared
 * state is the cell bitmap behind WriteCellText, which only grows. Several helpers change a
 * canvas's tools, clipping or a bitmap's OnChange and put them back through TFinally, also when
 * drawing throws.
 */
#include "core/ui/VclUtil.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "rtl/Finally.h"
#include "rtl/Rounding.h"
#include "rtl/Thread.h"
#include "ui/Forms.h"
#include "ui/MessageQueue.h"

namespace vx {

namespace {

// A colour's RGB value without the flag byte.
int32_t RgbOf(TColor Color) { return ColorToRGB(Color) & 0xFFFFFF; }

// The pixel at X of a 32-bit scan line (blue, green, red, unused) as an RGB value.
int32_t PixelAt(const uint8_t* Line, int X) {
  // Byte 2 becomes the low byte, so the result compares directly with RgbOf: bytes 0x10, 0x20,
  // 0x30 give 0x102030.
  const uint8_t* P = Line + 4 * X;
  return P[2] | (P[1] << 8) | (P[0] << 16);
}

void SetPixelAt(uint8_t* Line, int X, int32_t Rgb) {
  uint8_t* P = Line + 4 * X;
  P[0] = GetBValue(Rgb);
  P[1] = GetGValue(Rgb);
  P[2] = GetRValue(Rgb);
  // The unused byte is set to 0xFF, so every written pixel is fully opaque.
  P[3] = 0xFF;
}

}  // namespace

// --- Bitmaps -------------------------------------------------------------------------------------

void PaintBitmapTransparent(TCanvas* Dest, int X, int Y, TBitmap* Bitmap, TColor TransparentColor) {
  if (Bitmap == nullptr) return;
  StretchBitmapKeyed(Dest, Bitmap, TransparentColor, X, Y, Bitmap->Width(), Bitmap->Height(), 0, 0,
                     Bitmap->Width(), Bitmap->Height());
}

void StretchBitmapKeyed(TCanvas* Dest, TBitmap* Bitmap, TColor TransparentColor, int DstX, int DstY, int DstW,
                        int DstH, int SrcX, int SrcY, int SrcW, int SrcH) {
  if (Dest == nullptr || Bitmap == nullptr || Bitmap->Empty()) return;
  // A width or height below 1 takes the bitmap's own, e.g. DstW 0 on a 16-pixel-wide bitmap draws
  // 16 wide.
  if (DstW < 1) DstW = Bitmap->Width();
  if (DstH < 1) DstH = Bitmap->Height();
  // If either source size is below 1, both source coordinates are reset as well, so the whole
  // bitmap is used.
  if (SrcW < 1 || SrcH < 1) {
    SrcX = SrcY = 0;
    SrcW = Bitmap->Width();
    SrcH = Bitmap->Height();
  }
  const TRect DstRect = Bounds(DstX, DstY, DstW, DstH);
  const TRect SrcRect = Bounds(SrcX, SrcY, SrcW, SrcH);
  TCanvas* Source = Bitmap->Canvas();
  // The lock and the detached OnChange are undone by Restore on every exit, including the
  // plain-copy return below.
  Source->Lock();
  TNotifyEvent SavedOnChange = Bitmap->OnChange;
  Bitmap->OnChange = nullptr;
  TFinally Restore([&] {
    Bitmap->OnChange = SavedOnChange;
    Source->Unlock();
  });

  if (TransparentColor == clNone) {
    Dest->CopyRect(DstRect, Source, SrcRect);
    return;
  }
  // The bottom-left pixel is read only after the lock is taken.
  if (TransparentColor == clDefault) TransparentColor = Source->Pixels(0, Bitmap->Height() - 1);
  const int32_t Key = Bitmap->Monochrome() ? 0xFFFFFF : RgbOf(TransparentColor);
  // The source part with its key pixels see-through, stretched pixel for pixel.
  TBitmap Part;
  // Only the requested source part is copied into the temporary bitmap; it then carries the key as
  // its transparent colour, and StretchDraw scales it to DstRect.
  Part.SetSize(SrcW, SrcH);
  Part.Canvas()->CopyRect(Rect(0, 0, SrcW, SrcH), Source, SrcRect);
  Part.SetTransparentColor(MakeColor(static_cast<uint32_t>(Key)));
  Part.SetTransparent(true);
  Dest->StretchDraw(DstRect, &Part);
}

std::unique_ptr<TBitmap> MakeDisabledBitmapColors(TBitmap* Source, TColor OutlineColor, TColor BackColor,
                                                  TColor HighlightColor, TColor ShadowColor, bool DrawHighlight) {
  const int W = Source->Width(), H = Source->Height();
  auto Result = std::make_unique<TBitmap>();
  Result->SetSize(W, H);
  // An empty source yields an empty bitmap of the same zero size.
  if (W == 0 || H == 0) return Result;

  // The mask: the pixels of the outline colour (a monochrome source's white
  // pixels stand for it, its black ones for white).
  const int32_t Outline = RgbOf(OutlineColor);
  const bool Mono = Source->Monochrome();
  TBitmap Work;
  // The copy is converted to 32 bits so PixelAt's four-byte stride holds whatever format Source
  // has; Source itself is not changed.
  Work.Assign(Source);
  Work.SetPixelFormat(pf32bit);
  std::vector<bool> Mask(static_cast<size_t>(W) * H);
  for (int Y = 0; Y < H; ++Y) {
    const auto* Line = static_cast<const uint8_t*>(Work.ScanLine(Y));
    for (int X = 0; X < W; ++X) {
      int32_t Rgb = PixelAt(Line, X);
      // In a monochrome source, white pixels enter the mask and black ones are mapped to white
      // instead.
      if (Mono) Rgb = Rgb == 0xFFFFFF ? Outline : 0xFFFFFF;
      Mask[static_cast<size_t>(Y) * W + X] = Rgb == Outline;
    }
  }

  Result->Canvas()->Brush()->SetColor(BackColor);
  Result->Canvas()->FillRect(Rect(0, 0, W, H));
  // The mask is painted shifted by (DX, DY); pixels shifted past the right or bottom edge are
  // dropped by the loop bounds.
  auto Paint = [&](int DX, int DY, TColor Color) {
    const int32_t Rgb = RgbOf(Color);
    for (int Y = 0; Y + DY < H; ++Y) {
      auto* Line = static_cast<uint8_t*>(Result->ScanLine(Y + DY));
      for (int X = 0; X + DX < W; ++X)
        if (Mask[static_cast<size_t>(Y) * W + X]) SetPixelAt(Line, X + DX, Rgb);
    }
  };
  // The highlight goes first so the shadow overwrites it where both fall. Mask pixels at (3,3) and
  // (4,4) give a highlight at (5,5) only, because (4,4) is shadow.
  if (DrawHighlight) Paint(1, 1, HighlightColor);
  Paint(0, 0, ShadowColor);
  return Result;
}

std::unique_ptr<TBitmap> MakeDisabledBitmap(TBitmap* Source, TColor OutlineColor) {
  return MakeDisabledBitmapColors(Source, OutlineColor, clBtnFace, clBtnHighlight, clBtnShadow, true);
}

void DrawImageDisabled(TCustomImageList* Images, TCanvas* Canvas, int X, int Y, int Index, TColor HighlightColor,
                       TColor ShadowColor, bool DrawHighlight) {
  // A null list or canvas, or an out-of-range index, draws nothing.
  if (!Images || !Canvas || Index < 0 || Index >= Images->Count()) return;
  QPainter* P = Canvas->Painter();
  // A canvas without an active painter draws nothing.
  if (!P) return;
  const QImage& Picture = Images->Picture(Index);
  // Builds a flat silhouette: every picture pixel with alpha of at least 128 in Color, all others
  // transparent.
  auto Shape = [&](TColor Color) {
    const int32_t Rgb = RgbOf(Color);
    const QRgb Q = qRgb(GetRValue(Rgb), GetGValue(Rgb), GetBValue(Rgb));
    QImage S(Picture.size(), QImage::Format_ARGB32);
    S.fill(Qt::transparent);
    for (int PY = 0; PY < Picture.height(); ++PY)
      for (int PX = 0; PX < Picture.width(); ++PX)
        if (qAlpha(Picture.pixel(PX, PY)) >= 128) S.setPixel(PX, PY, Q);
    return S;
  };
  // save and restore keep the composition mode from leaking to later drawing; the canvas's brush
  // is never touched.
  P->save();
  P->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (DrawHighlight) P->drawImage(X + 1, Y + 1, Shape(HighlightColor));
  P->drawImage(X, Y, Shape(ShadowColor));
  P->restore();
}

// --- Fills, frames and text ----------------------------------------------------------------------

void FillGradient(TCanvas* Canvas, const TRect& Rect, TColor StartColor, TColor EndColor, TFillDirection Direction,
                  uint8_t Colors) {
  if (Direction == fdNone || IsRectEmpty(Rect)) return;
  // With Colors 0 or 1 the rectangle is one solid StartColor.
  if (Colors < 2) {
    Canvas->Brush()->SetColor(StartColor);
    Canvas->FillRect(Rect);
    return;
  }
  // Reversed directions swap the end colours, so bands are always laid out from the top or left.
  // fdBottomToTop from red to blue puts blue at the top.
  const bool Reversed = Direction == fdBottomToTop || Direction == fdRightToLeft;
  const bool Vertical = Direction == fdTopToBottom || Direction == fdBottomToTop;
  const int32_t Begin = RgbOf(Reversed ? EndColor : StartColor);
  const int32_t End = RgbOf(Reversed ? StartColor : EndColor);
  const int DR = GetRValue(End) - GetRValue(Begin), DG = GetGValue(End) - GetGValue(Begin),
            DB = GetBValue(End) - GetBValue(Begin);
  const int Size = Vertical ? Rect.Height() : Rect.Width();
  // C lies between 2 and the size, e.g. Colors 255 over 100 rows gives 100 bands. For a one-pixel
  // size C is still 2, which makes Band 0.
  const int C = std::max(2, std::min<int>(Colors, Size));
  const int Band = Size / C;
  // The part of Rect from Offset, Length rows (or columns) long.
  auto Part = [&](int Offset, int Length) {
    return Vertical ? TRect{Rect.Left, Rect.Top + Offset, Rect.Right, Rect.Top + Offset + Length}
                    : TRect{Rect.Left + Offset, Rect.Top, Rect.Left + Offset + Length, Rect.Bottom};
  };
  // Band is 0 only when the size is 1; the remainder fill below then paints the single row in the
  // far colour.
  if (Band > 0) {
    for (int I = 0; I < C; ++I) {
      // MulDiv over C - 1 puts Begin in the first band and End in the last. A channel from 0 to
      // 255 in 4 bands gives 0, 85, 170, 255.
      Canvas->Brush()->SetColor(RGB(static_cast<uint8_t>(GetRValue(Begin) + MulDiv(I, DR, C - 1)),
                                    static_cast<uint8_t>(GetGValue(Begin) + MulDiv(I, DG, C - 1)),
                                    static_cast<uint8_t>(GetBValue(Begin) + MulDiv(I, DB, C - 1))));
      Canvas->FillRect(Part(I * Band, Band));
    }
  }
  // Leftover rows take End, e.g. 10 rows in 3 bands of 3 leave the last row in the far colour.
  if (const int Rest = Size % C; Rest > 0) {
    Canvas->Brush()->SetColor(MakeColor(static_cast<uint32_t>(End)));
    Canvas->FillRect(Part(Size - Rest, Rest));
  }
}

void DrawNestedFrames(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
  Canvas->Pen()->SetWidth(1);
  // Right and Bottom are pulled in to the last pixel inside Rect for the lines and given back at
  // the end. Rect (0,0,10,10) with Width 2 draws frames at 0..9 and 1..8 and leaves (2,2,8,8).
  --Rect.Right;
  --Rect.Bottom;
  for (int I = 0; I < Width; ++I) {
    Canvas->Pen()->SetColor(TopColor);
    Canvas->Polyline({{Rect.Left, Rect.Bottom}, {Rect.Left, Rect.Top}, {Rect.Right, Rect.Top}});
    Canvas->Pen()->SetColor(BottomColor);
    Canvas->Polyline({{Rect.Right, Rect.Top}, {Rect.Right, Rect.Bottom}, {Rect.Left - 1, Rect.Bottom}});
    InflateRect(Rect, -1, -1);
  }
  ++Rect.Right;
  ++Rect.Bottom;
}

void DrawRoundFrame(TCanvas* Canvas, TRect& Rect, TColor Color, int Width, int CornerWidth, int CornerHeight) {
  Canvas->Pen()->SetColor(Color);
  Canvas->Brush()->SetColor(Color);
  // The canvas's clip regions are in its own coordinates (its origin is
  // applied to them), so the rectangles need no shift.
  const TRect Outer = Rect;
  TRegion Ring = TRegion::FromRoundRect(Outer, CornerWidth, CornerHeight);
  InflateRect(Rect, -Width, -Width);
  // XOR of the outer and inner rounded regions leaves only the ring, so filling all of Outer under
  // that clip paints just the frame.
  Ring = Ring.Combine(TRegion::FromRoundRect(Rect, CornerWidth - 1, CornerHeight - 1), RGN_XOR);
  Canvas->SelectClipRgn(&Ring);
  // The clip is removed even if FillRect throws; Rect stays shrunk by Width.
  TFinally Unclip([&] { Canvas->SelectClipRgn(nullptr); });
  Canvas->FillRect(Outer);
}

void DrawTextInRect(TCanvas* Canvas, const std::string& Text, TRect& Rect, unsigned Format) {
  if (Format & DT_CALCRECT) {
    // Measuring draws nothing and leaves the brush and font alone.
    DrawText(Canvas, Text, Rect, Format);
  } else {
    const TBrushStyle SavedStyle = Canvas->Brush()->Style();
    const TColor SavedColor = Canvas->Font()->Color();
    TFinally Restore([&] {
      Canvas->Brush()->SetStyle(SavedStyle);
      Canvas->Font()->SetColor(SavedColor);
    });
    Canvas->Brush()->SetStyle(bsClear);
    TRect Raised = Rect;
    OffsetRect(Raised, 1, 1);
    // The highlight copy goes first, one pixel right and down, so the shadow text drawn in place
    // lies on top of it.
    Canvas->Font()->SetColor(clBtnHighlight);
    DrawText(Canvas, Text, Raised, Format);
    Canvas->Font()->SetColor(clBtnShadow);
    DrawText(Canvas, Text, Rect, Format);
  }
  // Rect grows in both branches, so a measured Rect also comes back one pixel larger.
  ++Rect.Right;
  ++Rect.Bottom;
}

std::string EllipsisText(const std::string& Text, TCanvas* Canvas, int MaxWidth) {
  std::string Result = Text;
  const int Length = static_cast<int>(Text.size());
  // K starts at 1 and is raised before the first cut, so "abcdef" becomes "abcd...", then
  // "abc...", down to "...". Text that fits, and empty text, come back unchanged.
  for (int K = 1; K <= Length && Canvas->TextWidth(Result) > MaxWidth;) {
    ++K;
    Result = Text.substr(0, static_cast<size_t>(std::max(0, Length - K))) + "...";
  }
  return Result;
}

namespace {

// The bitmap wrapped cell texts are laid out on; it only grows.
TBitmap& CellBitmap() {
  // Created on first use and kept until program exit; every wrapped cell reuses it, which ties
  // callers to one thread.
  static std::unique_ptr<TBitmap> Cell = std::make_unique<TBitmap>();
  return *Cell;
}

}  // namespace

void WriteCellText(TCanvas* Canvas, const TRect& Rect, int DX, int DY, const std::string& Text, TAlignment Alignment,
                   bool WordWrap, bool RightToLeft) {
  // Every colour shows undithered on these 32-bit devices, so only wrapping
  // and line breaks take the bitmap's way.
  if (WordWrap || Text.find('\r') != std::string::npos) {
    const int W = Rect.Width(), H = Rect.Height();
    TBitmap& Cell = CellBitmap();
    TCanvas* C = Cell.Canvas();
    C->Lock();
    TFinally Unlock([&] { C->Unlock(); });
    // The bitmap only grows: after a 100x16 cell, an 80x20 cell leaves it 100x20. Only its
    // top-left W x H part is used.
    if (Cell.Width() < W) Cell.SetWidth(W);
    if (Cell.Height() < H) Cell.SetHeight(H);
    C->Font()->Assign(Canvas->Font());
    C->Brush()->Assign(Canvas->Brush());
    // The background is filled solid in the caller's brush, then the brush is made clear so the
    // text leaves it showing.
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(vx::Rect(0, 0, W, H));
    C->Brush()->SetStyle(bsClear);
    // The base format depends only on Alignment; WordWrap and RightToLeft then add their flags.
    unsigned Format = Alignment == taRightJustify ? 0x842u : Alignment == taCenter ? 0x841u : 0x840u;
    if (WordWrap) Format |= DT_WORDBREAK;
    if (RightToLeft) Format |= DT_RTLREADING;
    TRect Layout = vx::Rect(DX, DY, W - 1, H - 1);
    DrawText(C, Text, Layout, Format);
    // Only the cell-sized part is copied back, whatever size the shared bitmap has grown to.
    Canvas->CopyRect(Rect, C, vx::Rect(0, 0, W, H));
    return;
  }
  int Left = Rect.Left + DX;
  // Right and centre alignment ignore DX. In a cell from 0 to 100, a 40-pixel text starts at 57
  // when right-aligned and at 30 when centred.
  if (Alignment == taRightJustify) Left = Rect.Right - Canvas->TextWidth(Text) - 3;
  else if (Alignment == taCenter) Left = Rect.Left + (Rect.Right - Rect.Left) / 2 - Canvas->TextWidth(Text) / 2;
  Canvas->TextRect(Rect, Left, Rect.Top + DY, Text);
}

// --- Controls ----------------------------------------------------------------------------------------

std::unique_ptr<TBitmap> ControlToBitmap(TWinControl* Control) {
  auto Result = std::make_unique<TBitmap>();
  // The bitmap covers the whole control, but only the client area is pre-filled with the control's
  // brush.
  Result->SetSize(Control->Width(), Control->Height());
  TCanvas* C = Result->Canvas();
  C->Brush()->Assign(Control->Brush());
  C->FillRect(Control->ClientRect());
  Control->PaintTo(C, 0, 0);
  return Result;
}

void CopyParentImage(TControl* Control, TCanvas* Dest) {
  if (Control == nullptr || Control->Parent() == nullptr || Dest == nullptr) return;
  QPainter* Painter = Dest->Painter();
  if (Painter == nullptr) return;
  TWinControl* Parent = Control->Parent();

  // The controls painted here send their tools to Dest (the background erase
  // takes the parent's brush): Dest gets its own back, and the paint-copy
  // marks set here are taken off again.
  TPen Pen;
  TBrush Brush;
  TFont Font;
  Pen.Assign(Dest->Pen());
  Brush.Assign(Dest->Brush());
  Font.Assign(Dest->Font());
  const TPoint Origin = Dest->Origin();
  std::vector<TControl*> Marked;
  // csPaintCopy is cleared only on controls this call marked, so one already in that state keeps
  // it; the saved tools go back to Dest.
  TFinally Restore([&] {
    for (TControl* C : Marked) {
      TControlState S = C->ControlState();
      S.Exclude(csPaintCopy);
      C->SetControlState(S);
    }
    Dest->SetPen(&Pen);
    Dest->SetBrush(&Brush);
    Dest->SetFont(&Font);
  });
  auto MarkPaintCopy = [&](TControl* C) {
    TControlState S = C->ControlState();
    if (S.Contains(csPaintCopy)) return;
    S.Include(csPaintCopy);
    C->SetControlState(S);
    Marked.push_back(C);
  };
  // Paints with Dest's origin at (X, Y) of Control's coordinates, clipped to
  // Clip there; the origin and the clipping come back afterwards.
  auto PaintAt = [&](int X, int Y, const TRect& Clip, const std::function<void()>& Paint) {
    Painter->save();
    TFinally Back([&] {
      Dest->SetOrigin(Origin.X, Origin.Y);
      Painter->restore();
    });
    // Moving the origin by (-X, -Y) maps the point (X, Y) of the painted control to Dest's own
    // origin. A control at (30,20) sees the parent's (30,20) land there.
    Dest->SetOrigin(Origin.X - X, Origin.Y - Y);
    Dest->IntersectClipRect(Clip);
    Paint();
  };

  MarkPaintCopy(Parent);
  PaintAt(Control->Left(), Control->Top(), Parent->ClientRect(), [&] {
    // The background is erased before the parent paints, both drawing into Dest passed as the
    // message argument.
    Parent->Perform(WM_ERASEBKGND, reinterpret_cast<intptr_t>(Dest));
    Parent->Perform(WM_PAINT, reinterpret_cast<intptr_t>(Dest));
  });
  for (int I = 0; I < Parent->ControlCount(); ++I) {
    TControl* Sibling = Parent->Controls(I);
    // Only siblings before Control in the list are painted, as those lie beneath it.
    if (Sibling == Control) break;
    TRect Overlap;
    // Windowed, hidden and non-overlapping siblings are skipped.
    if (dynamic_cast<TWinControl*>(Sibling) != nullptr || !Sibling->Visible() ||
        !IntersectRect(Overlap, Control->BoundsRect(), Sibling->BoundsRect()))
      continue;
    MarkPaintCopy(Sibling);
    // The offset is relative to the sibling: Control at (30,20) and a sibling at (25,10) put
    // Dest's origin at the sibling's (5,10).
    PaintAt(Control->Left() - Sibling->Left(), Control->Top() - Sibling->Top(),
            vx::Rect(0, 0, Sibling->Width(), Sibling->Height()),
            [&] { Sibling->Perform(WM_PAINT, reinterpret_cast<intptr_t>(Dest)); });
  }
}

// --- Colours ---------------------------------------------------------------------------------------

TColor LightenColor(TColor Color, int Percent) {
  const int32_t C = RgbOf(Color);
  auto Changed = [&](int Channel) { return Channel + static_cast<int64_t>(Channel) * Percent / 100; };
  int64_t R = Changed(GetRValue(C));
  // The carry is never subtracted from the source channel, and the red carry also reaches blue. At
  // 50 %, R 200, G 100, B 0 give R 300, G 195, B 45, clamped to (255,195,45).
  int64_t Carry = R > 255 ? R - 255 : 0;
  int64_t G = Carry + Changed(GetGValue(C));
  if (G > 255) {
    Carry = G - 255;
    R += Carry;
  }
  int64_t B = Carry + Changed(GetBValue(C));
  if (B > 255 && G <= 255) R += B - 255;
  // The clamp also catches negative values from a Percent below -100, which become 0.
  auto Limit = [](int64_t V) { return static_cast<uint8_t>(std::clamp<int64_t>(V, 0, 255)); };
  return RGB(Limit(R), Limit(G), Limit(B));
}

int32_t ColorToPaletteRGB(TColor Color) { return ColorToRGB(Color) | 0x02000000; }

// --- Windows and the screen ---------------------------------------------------------------------------

void CenterWindowOnScreen(TWinControl* Wnd) {
  if (Wnd == nullptr) return;
  const int W = Wnd->Width(), H = Wnd->Height();
  TRect R = Bounds((Screen()->Width() - W) / 2, (Screen()->Height() - H) / 2, W, H);
  // Clamping moves a window wider than the screen so its left edge sits at 0. A 1000-pixel window
  // on an 800-pixel screen ends at 0..1000.
  ClampRectToScreen(R);
  Wnd->SetBounds(R.Left, R.Top, W, H);
}

void ClampRectToScreen(TRect& Rect) {
  const int W = Screen()->Width(), H = Screen()->Height();
  if (Rect.Right > W) OffsetRect(Rect, W - Rect.Right, 0);
  if (Rect.Left < 0) OffsetRect(Rect, -Rect.Left, 0);
  if (Rect.Bottom > H) OffsetRect(Rect, 0, H - Rect.Bottom);
  if (Rect.Top < 0) OffsetRect(Rect, 0, -Rect.Top);
}

// Off the main thread the result is false without asking Qt.
bool ActiveWindowIsOwn() { return IsMainThread() && QApplication::activeWindow() != nullptr; }

void RemovePendingMessage(TControl* Wnd, unsigned Msg) {
  TMsg Removed;
  // A quit message can be taken off when Msg is 0 or WM_QUIT; it is posted again so the program
  // still ends with the same code.
  if (PeekMessage(Removed, Wnd, Msg, Msg, true) && Removed.Message == WM_QUIT)
    PostQuitMessage(static_cast<int>(Removed.WParam));
}

void DefaultBeep() { QApplication::beep(); }

}  // namespace vx
