// The library's drawing and window helpers, used by its controls and data
// grid: bitmaps drawn with a key colour left out, embossed (disabled)
// bitmaps, gradient fills, nested and rounded frames, embossed text, text
// shortened with "...", text written into a grid cell, a control painted
// onto a bitmap, the parent's image behind a transparent control, colours
// lightened or darkened, window placement on the screen, whether the active
// window is the program's, the removal of a waiting posted message. The
// splitting of a command line is ParseCommandLine (core/StrUtil.h).
//
// Colours are the class library's: RGB values or system colours, resolved
// to RGB where a helper needs one. The helpers keep no state except the
// cell bitmap that WriteCellText draws wrapped text on.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "rtl/Types.h"
#include "ui/Controls.h"
#include "ui/Graphics.h"
#include "ui/ImgList.h"

namespace vx {

VX_ENUM(TFillDirection, fdNone, fdTopToBottom, fdBottomToTop, fdLeftToRight, fdRightToLeft);

// --- Bitmaps -----------------------------------------------------------------------------------

// Bitmap at (X, Y) at its own size, leaving out the pixels of
// TransparentColor (StretchBitmapKeyed).
void PaintBitmapTransparent(TCanvas* Dest, int X, int Y, TBitmap* Bitmap, TColor TransparentColor);
// The source rectangle of Bitmap stretched into the destination rectangle,
// leaving out the pixels of TransparentColor: clNone leaves out nothing (a
// plain copy with Dest's copy mode), clDefault takes the bitmap's
// bottom-left pixel; a monochrome bitmap's key is white whatever is given.
// A destination width or height below 1 becomes the bitmap's; a source width
// or height below 1 makes the source the whole bitmap.
void StretchBitmapKeyed(TCanvas* Dest, TBitmap* Bitmap, TColor TransparentColor, int DstX, int DstY, int DstW,
                        int DstH, int SrcX, int SrcY, int SrcW, int SrcH);

// The embossed (disabled) form of Source, a new bitmap of its size: filled
// with BackColor; each pixel of OutlineColor in Source becomes ShadowColor,
// and with DrawHighlight the pixel one right and one down becomes
// HighlightColor unless a shadow pixel lies there. A monochrome Source counts
// its white pixels as OutlineColor.
std::unique_ptr<TBitmap> MakeDisabledBitmapColors(TBitmap* Source, TColor OutlineColor, TColor BackColor,
                                                  TColor HighlightColor, TColor ShadowColor, bool DrawHighlight);
// The same on the button face, with the button highlight and shadow colours
// and the highlight drawn.
std::unique_ptr<TBitmap> MakeDisabledBitmap(TBitmap* Source, TColor OutlineColor);

// Picture Index of Images in its embossed (disabled) form at (X, Y): every
// shown pixel of the picture (by its mask) in HighlightColor one pixel right
// and down when DrawHighlight, then in ShadowColor in place. Nothing for an
// index outside the list. The canvas's brush is left as it was.
void DrawImageDisabled(TCustomImageList* Images, TCanvas* Canvas, int X, int Y, int Index, TColor HighlightColor,
                       TColor ShadowColor, bool DrawHighlight);

// --- Fills, frames and text ------------------------------------------------------------------

// Rect in Colors bands running from StartColor to EndColor (fdTopToBottom
// and fdLeftToRight start at the top or left edge, the other two at the
// bottom or right edge). The number of bands is Colors, at least 2 and at
// most the pixels along the direction; the rows or columns left over when the
// size does not divide take the far edge's colour. Nothing for fdNone or an
// empty Rect; Rect in StartColor alone when Colors is below 2. Leaves the
// brush in the last colour drawn.
void FillGradient(TCanvas* Canvas, const TRect& Rect, TColor StartColor, TColor EndColor, TFillDirection Direction,
                  uint8_t Colors);
// Width nested one-pixel frames: top and left lines in TopColor, bottom and
// right lines (with the top-right and bottom-left corners) in BottomColor.
// Rect shrinks by Width on every side; the pen becomes one pixel wide.
void DrawNestedFrames(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);
// The ring between the rounded rectangle Rect (corners CornerWidth x
// CornerHeight) and Rect shrunk by Width (corners one pixel smaller), filled
// in Color; Rect shrinks by Width. The canvas's clipping is removed afterwards.
void DrawRoundFrame(TCanvas* Canvas, TRect& Rect, TColor Color, int Width, int CornerWidth, int CornerHeight);
// Text in Rect embossed by Format (DT_ flags): in the button highlight one
// pixel right and down, then in the button shadow in place, on a clear brush;
// with DT_CALCRECT only measured into Rect. The brush style and font colour
// are kept; Rect then grows by one pixel to the right and to the bottom.
void DrawTextInRect(TCanvas* Canvas, const std::string& Text, TRect& Rect, unsigned Format);
// Text, or its first characters followed by "..." so that it is at most
// MaxWidth wide on Canvas: the first shortening drops two characters, each
// further one more; the shortest result is "...".
std::string EllipsisText(const std::string& Text, TCanvas* Canvas, int MaxWidth);
// Text in the cell Rect, DX pixels from the left and DY from the top, on a
// background of the canvas's brush, clipped to the cell. Wrapped text
// (WordWrap) and text with a carriage return are laid out by DrawText on the
// shared cell bitmap in (DX, DY, width - 1, height - 1) with the alignment,
// no prefix and expanded tabs, and copied into the cell; other text is
// written directly at Left + DX (left), Right - its width - 3 (right) or the
// middle less half its width (centre). RightToLeft adds right-to-left
// reading (DT_RTLREADING) to the bitmap's layout. (The canvases here are
// never right-to-left, so the alignment is never mirrored.)
void WriteCellText(TCanvas* Canvas, const TRect& Rect, int DX, int DY, const std::string& Text, TAlignment Alignment,
                   bool WordWrap, bool RightToLeft);

// --- Controls ------------------------------------------------------------------------------------

// A new bitmap of the control's width and height: its client area filled
// with the control's brush, then the control and its children painted on it
// in the paint-copy state (PaintTo), also when the control is not showing.
std::unique_ptr<TBitmap> ControlToBitmap(TWinControl* Control);
// Paints onto Dest, in Control's coordinates, what lies behind Control: its
// parent's background and painting (clipped to the parent's client area),
// then each visible window-less sibling before Control in the parent's
// control list that overlaps it, each clipped to its own size. The parent
// and those siblings paint in the paint-copy state meanwhile. Nothing
// without a control or a parent. Dest's pen, brush, font, origin and
// clipping are as before afterwards.
void CopyParentImage(TControl* Control, TCanvas* Dest);

// --- Colours -------------------------------------------------------------------------------------

// Color (a system colour resolved) with each channel changed by Percent per
// cent of itself (positive lightens, negative darkens; integer division
// truncates). A red channel above 255 carries its excess into green; a green
// one above 255 carries into red; a blue one above 255 carries into red
// unless green overflowed. Each channel is then limited to 0 .. 255.
TColor LightenColor(TColor Color, int Percent);
// The RGB value of Color with the palette-relative flag 0x02000000.
int32_t ColorToPaletteRGB(TColor Color);

// --- Windows and the screen ------------------------------------------------------------------------

// Moves the top-level window to the middle of the primary screen, kept on
// it (ClampRectToScreen), without changing its size, order or activation.
void CenterWindowOnScreen(TWinControl* Wnd);
// Moves Rect onto the primary screen: its right edge to the screen's width
// when beyond, then its left edge to 0 when negative; likewise bottom, top.
void ClampRectToScreen(TRect& Rect);
// True when the active window is one of the program's and the caller is the
// main thread (the thread of every window).
bool ActiveWindowIsOwn();
// Takes one waiting posted message Msg (0: any) of Wnd (nullptr: of any
// window and of the thread) off the queue (ui/MessageQueue.h); a quit
// message taken off is posted again with the same exit code.
void RemovePendingMessage(TControl* Wnd, unsigned Msg);
// The desktop's default beep.
void DefaultBeep();

inline int RectWidth(const TRect& R) { return R.Right - R.Left; }
inline int RectHeight(const TRect& R) { return R.Bottom - R.Top; }

}  // namespace vx
