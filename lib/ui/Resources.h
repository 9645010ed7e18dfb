// The pictures the programs build in and load by name, drawn by this layer:
// the named bitmaps (TBitmap::LoadFromResourceName finds them without any
// registration; RegisterBitmapResource may replace one), the named cursors,
// the split cursors crHSplit and crVSplit, and the two predefined system
// bitmaps the controls use.
//
// Button glyphs and the grid's glyphs are 16-colour pictures on an olive
// ($008080) background, which is their transparent colour; the grid's row
// indicators lie on white, theirs. Two-image glyphs (DEDITBMP, CEDITBMP) hold
// the normal picture and the disabled one side by side.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/Graphics.h"

namespace vx {

// The predefined system bitmaps: the combo box's arrow and the check box
// pictures (4 x 3 boxes of 13 x 13: check boxes unchecked, checked, pushed
// and pushed checked; the same of radio buttons; grey check boxes).
constexpr int OBM_COMBO = 32738;
constexpr int OBM_CHECKBOXES = 32759;

// Draws the predefined system bitmap Id into Bitmap; raises EResNotFound
// "Resource <Id> not found" for another number.
void LoadSystemBitmap(TBitmap* Bitmap, int Id);

// Draws the built-in bitmap ResName (case-blind) into Bitmap; false when
// there is none of that name.
bool DrawBuiltInBitmap(const std::string& ResName, TBitmap* Bitmap);
// The names of the built-in bitmaps.
std::vector<std::string> BuiltInBitmapNames();

// Draws the cursor ResName ("ROWSELECT", "COLSELECT", "HSPLIT", "VSPLIT") into
// Image (its transparent colour is what is not drawn) with its hot spot;
// false when there is none of that name.
bool DrawBuiltInCursor(const std::string& ResName, TBitmap* Image, TPoint& HotSpot);
// Puts the program's cursor ResName into the screen's cursor table as Index
// (Screen()->SetCursorImage); raises EResNotFound "Resource <name> not found"
// for an unknown name.
void LoadCursorResource(TCursor Index, const std::string& ResName);

}  // namespace vx
