// Small types shared by every area: the date-time value, the alignment and
// ordering enumerations the class library declares beside them, and the
// geometry of points, sizes and rectangles.
#pragma once

#include <algorithm>
#include <cstdint>

#include "rtl/EnumType.h"

namespace vx {

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// Result of a three-way comparison: below zero, zero, above zero.
enum TValueRelationship : int { LessThanValue = -1, EqualsValue = 0, GreaterThanValue = 1 };

// Horizontal alignment of text in fields and controls.
VX_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter);

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// A rectangle by its edges. As on the class library's devices, Right and
// Bottom lie just outside: the rectangle covers Left .. Right - 1.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  TPoint TopLeft() const { return {Left, Top}; }
  TPoint BottomRight() const { return {Right, Bottom}; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint Point(int X, int Y) { return {X, Y}; }
inline TRect Rect(int Left, int Top, int Right, int Bottom) { return {Left, Top, Right, Bottom}; }
// The rectangle at (Left, Top) of that width and height.
inline TRect Bounds(int Left, int Top, int Width, int Height) { return {Left, Top, Left + Width, Top + Height}; }
// Empty: no width or no height.
inline bool IsRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }
inline bool PtInRect(const TRect& R, const TPoint& P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}
// The common part of A and B in Dest; false (and an all-zero Dest) when they do not meet.
inline bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B) {
  TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
  if (IsRectEmpty(R)) R = TRect{};
  Dest = R;
  return !IsRectEmpty(R);
}
// The smallest rectangle holding A and B (an empty one counts as nothing).
inline bool UnionRect(TRect& Dest, const TRect& A, const TRect& B) {
  if (IsRectEmpty(A)) Dest = B;
  else if (IsRectEmpty(B)) Dest = A;
  else Dest = {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
  return !IsRectEmpty(Dest);
}
inline void OffsetRect(TRect& R, int DX, int DY) {
  R.Left += DX;
  R.Right += DX;
  R.Top += DY;
  R.Bottom += DY;
}
// Grows the rectangle by DX on the left and the right and DY at the top and the bottom.
inline void InflateRect(TRect& R, int DX, int DY) {
  R.Left -= DX;
  R.Right += DX;
  R.Top -= DY;
  R.Bottom += DY;
}

}  // namespace vx
