// The grid unit's routines beside the grid class: the column layout saved
// in and restored from the settings store (the registry's INI form), the
// text forms of fonts and tokens it uses, the cell text writer that columns
// and grid share, the numeric key filter of the in-place editor, the match
// of a value against a ";"-separated list, the grid's glyphs, the size of
// the system check box, and the invalidation of one grid row.
//
// Main thread only (the glyphs and the check-box size are process-wide and unlocked).
#pragma once

#include <string>

#include "datagrid/VxDBColumns.h"
#include "ui/Graphics.h"

namespace vx {

class TVxDBGrid;
class TCustomGrid;
class TCustomEdit;
class TStrings;

// Writes the grid's layout into Section of Key under the current user:
// "Count", "FilterSablon", and per column n the values "n", "n_Title",
// "n_Data", "n_Sort" and (with a footer text) "n_Footer". Values of columns
// beyond Count that an earlier layout left stay. Registry errors raise.
void SaveColumnLayout(TVxDBGrid* Grid, const std::string& Key, const std::string& Section);
// Reads it back; a Count of 0 or less (or none) leaves the columns as they are.
void LoadColumnLayout(TVxDBGrid* Grid, const std::string& Key, const std::string& Section);

// Name, character set, font colour, size, style bits (bold 1, italic 2,
// underline 4, strike-out 8), Color and Alignment (0 left, 1 right, 2
// centre), joined by "," .
std::string FontToText(TFont* Font, TColor Color, TAlignment Alignment);
// The fields back; a field counts only when a comma follows it (the
// alignment: all after the sixth comma); an empty or unreadable field keeps
// the current setting. Never raises.
void TextToFont(const std::string& Text, TFont* Font, TColor& Color, TAlignment& Alignment);
// A value with a comma between double quotes; any other as it stands.
std::string QuoteLayoutValue(const std::string& Value);
// The next token of Text (consumed up to and including the comma after it).
std::string NextLayoutToken(std::string& Text);

// Writes Text into Rect DX pixels in from the sides and DY from the top
// and bottom, aligned, shortened by Ellipsis, wrapped with WordWrap, on a
// clear brush (through a bitmap in the brush's colour when an ellipsis is asked).
void DrawColumnText(TCanvas* Canvas, const TRect& Rect, int DX, int DY, const std::string& Text, TAlignment Alignment,
                    TVxTextEllipsis Ellipsis, bool WordWrap, bool RightToLeft);

// The key filter of the editor of a numeric field with an edit format.
void NumericKeyFilter(TCustomEdit* Editor, char& Key, bool IsFloat, int IntDigits, int Decimals);
// The "#", "0" and "9" of the format before its first "," or ".".
int FormatIntDigits(const std::string& EditFormat);
// The same after the first "," or "." up to the next one; 0 without either.
int FormatDecimals(const std::string& EditFormat);

// Whether Value is one of the ";"-separated items of List (trimmed, case-blind).
bool IsValueInList(const std::string& List, const std::string& Value);

// The grid's glyphs by index: 0 blob, 1 memo, 2 picture, 3 OLE, 4 ascending arrow, 5 descending arrow.
TBitmap* GetGridGlyph(int Index);
void FreeGridGlyphs();

// The system check box's size, set by MeasureCheckBox.
extern int CheckBoxWidth;
extern int CheckBoxHeight;
void MeasureCheckBox();

// Invalidates the cells of Row in every column.
void InvalidateGridRow(TVxDBGrid* Grid, int Row);

}  // namespace vx
