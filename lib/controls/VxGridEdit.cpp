/*
 * Implements the table block. Each cell's state lives in a flat row-major matrix (index = column +
 * row × column count). Two collections of row and column items each hold stateless views, and a
 * view finds its matrix cell by its own index and its item's index. The collections' notifications
 * call ItemAdded, ItemRemoved, ViewAdded and ViewRemoved, which keep the matrix and the other
 * list's views in step. The FUpdating guard makes the grid's own changes pass without recursion.
 * While a form file is read, the matrix columns come from the row views, and Loaded squares
 * everything up with MakeMatch. Painting draws the frame, then every cell's border band and
 * content, then the block identifier; the mouse handlers size lines, build selections and feed the
 * design hooks.
 */
#include "controls/VxGridEdit.h"

#include <algorithm>

#include "controls/VxDesignEvents.h"
#include "controls/VxDrawing.h"
#include "core/Picture.h"
#include "core/StrUtil.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Exceptions.h"
#include "rtl/NumConv.h"
#include "rtl/Rounding.h"
#include "ui/Forms.h"

namespace vx {

namespace {

// The same value: the same Variant type and, for values that have one, the
// same value (arrays never count as the same).
bool SameVariant(const Variant& A, const Variant& B) {
  // Different types never count as the same, so an integer 1 and a string "1" differ and a write
  // between them repaints.
  if (A.Type() != B.Type()) return false;
  if (A.Type() == varEmpty || A.Type() == varNull) return true;
  // Arrays never compare equal, so writing an array value always counts as a change.
  if (A.Type() & varArray) return false;
  return A == B;
}

// A Left of -1 marks "nothing pending"; Contains tests only Left for that.
TRect NoSelection() { return {-1, -1, -1, -1}; }

// Bounds are inclusive on all four sides, so a single-cell selection has Left == Right and Top ==
// Bottom.
bool Contains(const TRect& Sel, int ACol, int ARow) {
  return Sel.Left >= 0 && ACol >= Sel.Left && ACol <= Sel.Right && ARow >= Sel.Top && ARow <= Sel.Bottom;
}

// The grid's two cursors, drawn once per process: a thick black arrow
// pointing right (row select) or down (column select) on a transparent background.
void RegisterGridCursors() {
  // The cursors are registered once per process, however many grids are made.
  static bool Done = false;
  if (Done) return;
  Done = true;
  auto Draw = [](bool Down) {
    TBitmap B;
    B.SetSize(16, 16);
    TCanvas* C = B.Canvas();
    // Fuchsia is the fill that the transparent colour later removes, leaving only the black arrow.
    C->Brush()->SetColor(clFuchsia);
    C->FillRect(Rect(0, 0, 16, 16));
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetColor(clBlack);
    std::vector<TPoint> Arrow = Down ? std::vector<TPoint>{{6, 1}, {9, 1}, {9, 9}, {12, 9}, {7, 14}, {3, 9}, {6, 9}}
                                     : std::vector<TPoint>{{1, 6}, {1, 9}, {9, 9}, {9, 12}, {14, 7}, {9, 3}, {9, 6}};
    C->Polygon(Arrow);
    B.SetTransparentColor(clFuchsia);
    // The hotspot is the arrow's tip: (7,14) for the down arrow and (14,7) for the right arrow,
    // matching the polygons' tip points.
    Screen()->SetCursorImage(Down ? crColSelect : crRowSelect, &B, Down ? 7 : 14, Down ? 14 : 7);
  };
  Draw(false);
  Draw(true);
}

}  // namespace

// Raises FUpdating for the guard's lifetime and lowers it on every way out, exceptions included.
// The item and view handlers test it to ignore the notifications the grid's own changes cause.
struct TVxGridEdit::TUpdate {
  explicit TUpdate(TVxGridEdit* G) : Grid(G) { ++Grid->FUpdating; }
  ~TUpdate() { --Grid->FUpdating; }
  TVxGridEdit* Grid;
};

// --- TVxGridCell, TVxGridCells -----------------------------------------------------------------

TVxGridCell::TVxGridCell() : Font(std::make_unique<TFont>()) {}

// Out-of-range coordinates give nullptr. Example: column 2, row 1 in a matrix of 5 columns is
// element 7.
TVxGridCell* TVxGridCells::Cell(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount) return nullptr;
  return FCells[static_cast<std::size_t>(ACol + ARow * FColCount)].get();
}

// Index must mirror the position, because CellChanged turns it back into a column and row.
void TVxGridCells::Renumber() {
  for (std::size_t I = 0; I < FCells.size(); ++I) FCells[I]->Index = static_cast<int>(I);
}

// The index is clamped, so any index past the end appends a row of default cells.
void TVxGridCells::InsertRow(int ARow) {
  ARow = std::clamp(ARow, 0, FRowCount);
  auto At = FCells.begin() + static_cast<std::ptrdiff_t>(ARow) * FColCount;
  std::vector<std::unique_ptr<TVxGridCell>> Row;
  for (int C = 0; C < FColCount; ++C) Row.push_back(std::make_unique<TVxGridCell>());
  FCells.insert(At, std::make_move_iterator(Row.begin()), std::make_move_iterator(Row.end()));
  ++FRowCount;
  Renumber();
}

// The vector is rebuilt row by row. C runs one past the old count, so the new cell lands at ACol,
// or at each row's end when ACol equals the count. With no rows, only the column count grows.
void TVxGridCells::InsertCol(int ACol) {
  ACol = std::clamp(ACol, 0, FColCount);
  std::vector<std::unique_ptr<TVxGridCell>> Cells;
  Cells.reserve(FCells.size() + static_cast<std::size_t>(FRowCount));
  for (int R = 0; R < FRowCount; ++R)
    for (int C = 0; C <= FColCount; ++C) {
      if (C == ACol) Cells.push_back(std::make_unique<TVxGridCell>());
      if (C < FColCount) Cells.push_back(std::move(FCells[static_cast<std::size_t>(C + R * FColCount)]));
    }
  FCells = std::move(Cells);
  ++FColCount;
  Renumber();
}

// An out-of-range row is ignored.
void TVxGridCells::DeleteRow(int ARow) {
  if (ARow < 0 || ARow >= FRowCount) return;
  auto At = FCells.begin() + static_cast<std::ptrdiff_t>(ARow) * FColCount;
  FCells.erase(At, At + FColCount);
  --FRowCount;
  Renumber();
}

void TVxGridCells::DeleteCol(int ACol) {
  if (ACol < 0 || ACol >= FColCount) return;
  // Rows are erased from the last one up, so the positions computed with the old column count stay
  // valid for the rows still to go.
  for (int R = FRowCount - 1; R >= 0; --R) FCells.erase(FCells.begin() + ACol + static_cast<std::ptrdiff_t>(R) * FColCount);
  --FColCount;
  Renumber();
}

// Whole row blocks rotate. Example: From 0 To 2 moves rows 1 and 2 up one place and puts row 0 at
// row 2.
void TVxGridCells::MoveRow(int From, int To) {
  if (From < 0 || To < 0 || From >= FRowCount || To >= FRowCount || From == To) return;
  auto Row = [&](int R) { return FCells.begin() + static_cast<std::ptrdiff_t>(R) * FColCount; };
  if (From < To)
    std::rotate(Row(From), Row(From + 1), Row(To + 1));
  else
    std::rotate(Row(To), Row(From), Row(From + 1));
  Renumber();
}

// Each row moves its cell on its own, so every cell of the column travels together.
void TVxGridCells::MoveCol(int From, int To) {
  if (From < 0 || To < 0 || From >= FColCount || To >= FColCount || From == To) return;
  for (int R = 0; R < FRowCount; ++R) MoveInRow(R, From, To);
}

// The same rotation as MoveRow, limited to one row's cells.
void TVxGridCells::MoveInRow(int ARow, int From, int To) {
  if (ARow < 0 || ARow >= FRowCount || From < 0 || To < 0 || From >= FColCount || To >= FColCount || From == To)
    return;
  auto First = FCells.begin() + static_cast<std::ptrdiff_t>(ARow) * FColCount;
  if (From < To)
    std::rotate(First + From, First + From + 1, First + To + 1);
  else
    std::rotate(First + To, First + From, First + From + 1);
  Renumber();
}

// From equal to To does no swap. Otherwise the cell walks by neighbour swaps: From 3 To 1 swaps
// rows 3↔2, then 2↔1, shifting rows 1 and 2 down by one within this column only.
void TVxGridCells::MoveInCol(int ACol, int From, int To) {
  if (ACol < 0 || ACol >= FColCount || From < 0 || To < 0 || From >= FRowCount || To >= FRowCount) return;
  // Exchanged step by step towards its new row.
  auto At = [&](int R) -> std::unique_ptr<TVxGridCell>& { return FCells[static_cast<std::size_t>(ACol + R * FColCount)]; };
  for (int R = From; R != To; R += (To > From ? 1 : -1)) std::swap(At(R), At(R + (To > From ? 1 : -1)));
  Renumber();
}

// No renumbering is needed, as no cells remain.
void TVxGridCells::Clear() {
  FCells.clear();
  FColCount = FRowCount = 0;
}

// --- TVxGridEditCell (a view) --------------------------------------------------------------------

VX_CLASS_IMPL(TVxGridEditCell) {
  // The view's form-file properties. Defaults and Stored(false) values are not written; Ident has
  // no setter.
  P.Prop("AlignMent", &TVxGridEditCell::AlignMent, &TVxGridEditCell::SetAlignMent).Default(taLeftJustify);
  P.Prop("BorderWidth", &TVxGridEditCell::BorderWidth, &TVxGridEditCell::SetBorderWidth).Default(-1);
  P.Prop("Color", &TVxGridEditCell::Color, &TVxGridEditCell::SetColor).Stored(&TVxGridEditCell::IsColorStored);
  P.Prop("EdgeBorders", &TVxGridEditCell::EdgeBorders, &TVxGridEditCell::SetEdgeBorders)
      .Default(TEdgeBorders{ebLeft, ebTop, ebRight, ebBottom});
  P.Prop("Font", &TVxGridEditCell::Font, &TVxGridEditCell::SetFont).Stored(&TVxGridEditCell::IsFontStored);
  P.Prop("Hint", &TVxGridEditCell::Hint, &TVxGridEditCell::SetHint);
  P.Prop("Name", &TVxGridEditCell::Name, &TVxGridEditCell::SetName);
  P.Prop("Layout", &TVxGridEditCell::Layout, &TVxGridEditCell::SetLayout).Default(tlCenter);
  P.Prop("ParentColor", &TVxGridEditCell::ParentColor, &TVxGridEditCell::SetParentColor).Default(true);
  P.Prop("ParentFont", &TVxGridEditCell::ParentFont, &TVxGridEditCell::SetParentFont).Default(true);
  P.Prop("ShowHint", &TVxGridEditCell::ShowHint, &TVxGridEditCell::SetShowHint).Default(false);
  P.Prop("Text", &TVxGridEditCell::Text, &TVxGridEditCell::SetText).Stored(&TVxGridEditCell::IsTextStored);
  P.Prop("EditAlignMent", &TVxGridEditCell::EditAlignMent, &TVxGridEditCell::SetEditAlignMent)
      .Default(taRightJustify);
  P.Prop("EditStyle", &TVxGridEditCell::EditStyle, &TVxGridEditCell::SetEditStyle).Default(csDefault);
  // The values come from the program through LoadValues, so neither EditValue nor its text form
  // EditTest is written to files.
  P.Prop("EditValue", &TVxGridEditCell::EditValue, &TVxGridEditCell::SetEditValue).Stored(false);
  P.Prop("EditTest", &TVxGridEditCell::EditTest, &TVxGridEditCell::SetEditTest).Stored(false);
  P.Prop("EditColor", &TVxGridEditCell::EditColor, &TVxGridEditCell::SetEditColor)
      .Stored(&TVxGridEditCell::IsEditColorStored);
  P.Prop("EditparentColor", &TVxGridEditCell::EditparentColor, &TVxGridEditCell::SetEditparentColor).Default(true);
  P.Prop("EditLayout", &TVxGridEditCell::EditLayout, &TVxGridEditCell::SetEditLayout).Default(tlCenter);
  P.Prop("Ident", &TVxGridEditCell::Ident).Stored(false);
  P.Prop("Id", &TVxGridEditCell::Id, &TVxGridEditCell::SetId);
  P.Prop("Celling", &TVxGridEditCell::Celling, &TVxGridEditCell::SetCelling).Default(false);
  P.Prop("CellMask", &TVxGridEditCell::CellMask, &TVxGridEditCell::SetCellMask);
  P.Prop("CellWidth", &TVxGridEditCell::CellWidth, &TVxGridEditCell::SetCellWidth).Default(-1);
  P.Prop("CellHeight", &TVxGridEditCell::CellHeight, &TVxGridEditCell::SetCellHeight).Default(-1);
  P.Prop("CellAlignMent", &TVxGridEditCell::CellAlignMent, &TVxGridEditCell::SetCellAlignMent)
      .Default(taRightJustify);
  P.Prop("CellLayout", &TVxGridEditCell::CellLayout, &TVxGridEditCell::SetCellLayout).Default(tlBottom);
}

TVxGridEditCell::TVxGridEditCell(TCollection* Collection) : TCollectionItem(Collection) {}

// Leaving the collection first lets its notification reach the grid while the view is still a
// whole TVxGridEditCell.
TVxGridEditCell::~TVxGridEditCell() { SetCollection(nullptr); }

// nullptr when the view is in no collection or its collection belongs to no item.
TVxGridEditCellsItem* TVxGridEditCell::Item() const {
  auto* Cells = dynamic_cast<TVxGridEditCells*>(Collection());
  return Cells != nullptr ? Cells->Item() : nullptr;
}

TVxGridEdit* TVxGridEditCell::Grid() const {
  TVxGridEditCellsItem* I = Item();
  return I != nullptr ? I->Grid() : nullptr;
}

// In a row item, the view's index is the column; in a column item, the item's index is. -1 when
// detached.
int TVxGridEditCell::Col() const {
  TVxGridEditCellsItem* I = Item();
  return I == nullptr ? -1 : I->IsRow() ? Index() : I->Index();
}

int TVxGridEditCell::Row() const {
  TVxGridEditCellsItem* I = Item();
  return I == nullptr ? -1 : I->IsRow() ? I->Index() : Index();
}

// nullptr when the view has no grid or its coordinates lie outside the matrix.
TVxGridCell* TVxGridEditCell::State() const {
  TVxGridEdit* G = Grid();
  return G != nullptr ? G->Matrix()->Cell(Col(), Row()) : nullptr;
}

// Does nothing when there is no matrix cell or the value is unchanged; otherwise it writes the
// cell and has the grid repaint it.
template <class T>
void TVxGridEditCell::SetField(T TVxGridCell::*Field, const T& Value) {
  TVxGridCell* C = State();
  if (C == nullptr || C->*Field == Value) return;
  C->*Field = Value;
  Grid()->CellChanged(C);
}

namespace {
// A field of the view's cell, or the default of a new cell.
template <class T>
T Read(const TVxGridEditCell* View, T TVxGridCell::*Field) {
  static const TVxGridCell Defaults;
  const TVxGridCell* C = View->State();
  return (C != nullptr ? C : &Defaults)->*Field;
}
}  // namespace

TAlignment TVxGridEditCell::AlignMent() const { return Read(this, &TVxGridCell::AlignMent); }
void TVxGridEditCell::SetAlignMent(TAlignment Value) { SetField(&TVxGridCell::AlignMent, Value); }
int TVxGridEditCell::BorderWidth() const { return Read(this, &TVxGridCell::BorderWidth); }
void TVxGridEditCell::SetBorderWidth(int Value) { SetField(&TVxGridCell::BorderWidth, Value); }
TColor TVxGridEditCell::Color() const { return Read(this, &TVxGridCell::Color); }
void TVxGridEditCell::SetColor(TColor Value) { SetField(&TVxGridCell::Color, Value); }
TEdgeBorders TVxGridEditCell::EdgeBorders() const { return Read(this, &TVxGridCell::EdgeBorders); }
void TVxGridEditCell::SetEdgeBorders(TEdgeBorders Value) { SetField(&TVxGridCell::EdgeBorders, Value); }
// nullptr when detached; SetFont then assigns nothing.
TFont* TVxGridEditCell::Font() const {
  TVxGridCell* C = State();
  return C != nullptr ? C->Font.get() : nullptr;
}
void TVxGridEditCell::SetFont(TFont* Value) {
  if (TFont* F = Font()) F->Assign(Value);
}
std::string TVxGridEditCell::Hint() const { return Read(this, &TVxGridCell::Hint); }
void TVxGridEditCell::SetHint(const std::string& Value) { SetField(&TVxGridCell::Hint, Value); }
std::string TVxGridEditCell::Name() const { return Read(this, &TVxGridCell::Name); }
void TVxGridEditCell::SetName(const std::string& Value) { SetField(&TVxGridCell::Name, Value); }
TTextLayout TVxGridEditCell::Layout() const { return Read(this, &TVxGridCell::Layout); }
void TVxGridEditCell::SetLayout(TTextLayout Value) { SetField(&TVxGridCell::Layout, Value); }
bool TVxGridEditCell::ParentColor() const { return Read(this, &TVxGridCell::ParentColor); }
void TVxGridEditCell::SetParentColor(bool Value) { SetField(&TVxGridCell::ParentColor, Value); }
bool TVxGridEditCell::ParentFont() const { return Read(this, &TVxGridCell::ParentFont); }
void TVxGridEditCell::SetParentFont(bool Value) { SetField(&TVxGridCell::ParentFont, Value); }
bool TVxGridEditCell::ShowHint() const { return Read(this, &TVxGridCell::ShowHint); }
void TVxGridEditCell::SetShowHint(bool Value) { SetField(&TVxGridCell::ShowHint, Value); }
std::string TVxGridEditCell::Text() const { return Read(this, &TVxGridCell::Text); }
// Text goes through CellTextChanged, which may also grow the row to fit the wrapped text.
void TVxGridEditCell::SetText(const std::string& Value) {
  TVxGridCell* C = State();
  if (C == nullptr || C->Text == Value) return;
  C->Text = Value;
  Grid()->CellTextChanged(C);
}
TAlignment TVxGridEditCell::EditAlignMent() const { return Read(this, &TVxGridCell::EditAlignMent); }
void TVxGridEditCell::SetEditAlignMent(TAlignment Value) { SetField(&TVxGridCell::EditAlignMent, Value); }
TVxGridCellStyle TVxGridEditCell::EditStyle() const { return Read(this, &TVxGridCell::EditStyle); }
void TVxGridEditCell::SetEditStyle(TVxGridCellStyle Value) { SetField(&TVxGridCell::EditStyle, Value); }
Variant TVxGridEditCell::EditValue() const { return Read(this, &TVxGridCell::EditValue); }
// SameVariant decides the change, so rewriting an empty or equal value does not repaint.
void TVxGridEditCell::SetEditValue(const Variant& Value) {
  TVxGridCell* C = State();
  if (C == nullptr || SameVariant(C->EditValue, Value)) return;
  C->EditValue = Value;
  Grid()->CellChanged(C);
}
// The text form goes through VarToStr; writing it stores a string variant.
std::string TVxGridEditCell::EditTest() const { return VarToStr(EditValue()); }
void TVxGridEditCell::SetEditTest(const std::string& Value) { SetEditValue(Variant(Value)); }
TColor TVxGridEditCell::EditColor() const { return Read(this, &TVxGridCell::EditColor); }
void TVxGridEditCell::SetEditColor(TColor Value) { SetField(&TVxGridCell::EditColor, Value); }
bool TVxGridEditCell::EditparentColor() const { return Read(this, &TVxGridCell::EditparentColor); }
void TVxGridEditCell::SetEditparentColor(bool Value) { SetField(&TVxGridCell::EditparentColor, Value); }
TTextLayout TVxGridEditCell::EditLayout() const { return Read(this, &TVxGridCell::EditLayout); }
void TVxGridEditCell::SetEditLayout(TTextLayout Value) { SetField(&TVxGridCell::EditLayout, Value); }
// Empty when the view has no matrix cell.
std::string TVxGridEditCell::Ident() const {
  TVxGridEdit* G = Grid();
  return G != nullptr && State() != nullptr ? G->CellIdent(Col(), Row()) : std::string();
}
std::string TVxGridEditCell::Id() const { return Read(this, &TVxGridCell::Id); }
void TVxGridEditCell::SetId(const std::string& Value) { SetField(&TVxGridCell::Id, Value); }
bool TVxGridEditCell::Celling() const { return Read(this, &TVxGridCell::Celling); }
void TVxGridEditCell::SetCelling(bool Value) { SetField(&TVxGridCell::Celling, Value); }
std::string TVxGridEditCell::CellMask() const { return Read(this, &TVxGridCell::CellMask); }
void TVxGridEditCell::SetCellMask(const std::string& Value) { SetField(&TVxGridCell::CellMask, Value); }
int TVxGridEditCell::CellWidth() const { return Read(this, &TVxGridCell::CellWidth); }
void TVxGridEditCell::SetCellWidth(int Value) { SetField(&TVxGridCell::CellWidth, Value); }
int TVxGridEditCell::CellHeight() const { return Read(this, &TVxGridCell::CellHeight); }
void TVxGridEditCell::SetCellHeight(int Value) { SetField(&TVxGridCell::CellHeight, Value); }
TAlignment TVxGridEditCell::CellAlignMent() const { return Read(this, &TVxGridCell::CellAlignMent); }
void TVxGridEditCell::SetCellAlignMent(TAlignment Value) { SetField(&TVxGridCell::CellAlignMent, Value); }
TTextLayout TVxGridEditCell::CellLayout() const { return Read(this, &TVxGridCell::CellLayout); }
void TVxGridEditCell::SetCellLayout(TTextLayout Value) { SetField(&TVxGridCell::CellLayout, Value); }

// Stored only when the cell has its own colour, set and not following its parent.
bool TVxGridEditCell::IsColorStored() const { return Color() != clNone && !ParentColor(); }
bool TVxGridEditCell::IsFontStored() const { return !ParentFont(); }
bool TVxGridEditCell::IsEditColorStored() const { return EditColor() != clWindow && !EditparentColor(); }
// Cells styled to show the row or column identifier take their text from there, so their own text
// is not written. A detached view stores it.
bool TVxGridEditCell::IsTextStored() const {
  TVxGridEdit* G = Grid();
  if (G == nullptr) return true;
  TVxGridCellStyle S = G->CellStyle(Col(), Row());
  return S != csRowIdent && S != csColIdent;
}

// The grid hears of the move only when the index really changed, for example not when the new
// index equals the old.
void TVxGridEditCell::SetIndex(int Value) {
  int From = Index();
  inherited::SetIndex(Value);
  int To = Index();
  if (From != To)
    if (TVxGridEdit* G = Grid()) G->ViewMoved(this, From, To);
}

void TVxGridEditCell::SetCollection(TCollection* Value) {
  // A view may join a collection or leave one, but passing from one collection straight to another
  // raises.
  if (Collection() != nullptr && Value != nullptr && Value != Collection()) throw Exception("Helytelen mozgatás !");
  inherited::SetCollection(Value);
}

// --- TVxGridEditCells ----------------------------------------------------------------------------

VX_CLASS_IMPL(TVxGridEditCells) {}

TVxGridEditCells::TVxGridEditCells(TVxGridEditCellsItem* Item)
    : TOwnedCollection(Item, TVxGridEditCell::StaticClass()), FItem(Item) {}

// After the collection's own handling, a new view goes to ViewAdded and a leaving one to
// ViewRemoved. Nothing happens when the item belongs to no grid.
void TVxGridEditCells::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  inherited::Notify(Item, Action);
  TVxGridEdit* G = FItem->Grid();
  if (G == nullptr) return;
  if (Action == cnAdded) G->ViewAdded(static_cast<TVxGridEditCell*>(Item));
  if (Action == cnExtracting) G->ViewRemoved(static_cast<TVxGridEditCell*>(Item));
}

// --- TVxGridEditCellsItem ------------------------------------------------------------------------

VX_CLASS_IMPL(TVxGridEditCellsItem) {
  // Cells are stored only for row items, as IsCellsStored decides.
  P.Prop("Cells", &TVxGridEditCellsItem::Cells, &TVxGridEditCellsItem::SetCells)
      .Stored(&TVxGridEditCellsItem::IsCellsStored);
  P.Prop("Color", &TVxGridEditCellsItem::Color, &TVxGridEditCellsItem::SetColor)
      .Stored(&TVxGridEditCellsItem::IsColorStored);
  P.Prop("ShowHint", &TVxGridEditCellsItem::ShowHint, &TVxGridEditCellsItem::SetShowHint).Default(false);
  P.Prop("Size", &TVxGridEditCellsItem::Size, &TVxGridEditCellsItem::SetSize).Default(20);
  P.Prop("Font", &TVxGridEditCellsItem::Font, &TVxGridEditCellsItem::SetFont)
      .Stored(&TVxGridEditCellsItem::IsFontStored);
  P.Prop("ParentColor", &TVxGridEditCellsItem::ParentColor, &TVxGridEditCellsItem::SetParentColor).Default(true);
  P.Prop("ParentFont", &TVxGridEditCellsItem::ParentFont, &TVxGridEditCellsItem::SetParentFont).Default(true);
  P.Prop("Hint", &TVxGridEditCellsItem::Hint, &TVxGridEditCellsItem::SetHint);
  P.Prop("Name", &TVxGridEditCellsItem::Name, &TVxGridEditCellsItem::SetName);
  P.Prop("Ident", &TVxGridEditCellsItem::Ident, &TVxGridEditCellsItem::SetIdent);
  P.Prop("EditColor", &TVxGridEditCellsItem::EditColor, &TVxGridEditCellsItem::SetEditColor)
      .Stored(&TVxGridEditCellsItem::IsEditColorStored);
  P.Prop("EditParentColor", &TVxGridEditCellsItem::EditParentColor, &TVxGridEditCellsItem::SetEditParentColor)
      .Default(true);
  P.Prop("EditStyle", &TVxGridEditCellsItem::EditStyle, &TVxGridEditCellsItem::SetEditStyle).Default(csDefault);
}

TVxGridEditCellsItem::TVxGridEditCellsItem(TCollection* Collection)
    : TCollectionItem(Collection),
      FCells(std::make_unique<TVxGridEditCells>(this)),
      FFont(std::make_unique<TFont>()) {
  // Every font change goes through FontChanged, which repaints and, in the designer, ends
  // ParentFont.
  FFont->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
}

TVxGridEditCellsItem::~TVxGridEditCellsItem() {
  SetCollection(nullptr);
  // After this line, font changes no longer reach FontChanged while the members are destroyed.
  FFont->OnChange = nullptr;
}

TVxGridEdit* TVxGridEditCellsItem::Grid() const {
  auto* List = dynamic_cast<TVxGridEditCellsList*>(Collection());
  return List != nullptr ? List->Grid() : nullptr;
}

// A detached item counts as a column.
bool TVxGridEditCellsItem::IsRow() const {
  auto* List = dynamic_cast<TVxGridEditCellsList*>(Collection());
  return List != nullptr && List->IsRows();
}

namespace {
// Designer-only behaviour: the grid is designed and not being read.
bool Designed(const TVxGridEdit* G) {
  // Designer reactions are limited to edits: values read from a form file must not flip the parent
  // flags.
  return G != nullptr && G->ComponentState().Contains(csDesigning) && !G->Reading();
}
}  // namespace

void TVxGridEditCellsItem::Repaint() {
  // While a form file is read nothing repaints; Loaded paints once at the end.
  if (TVxGridEdit* G = Grid(); G != nullptr && !G->Reading()) G->Invalidate();
}

TColor TVxGridEditCellsItem::Color() const {
  TVxGridEdit* G = Grid();
  // While ParentColor holds and the item is in a grid, the grid's colour is answered, not FColor.
  return FParentColor && G != nullptr ? G->Color() : FColor;
}

void TVxGridEditCellsItem::SetColor(TColor Value) {
  // In the designer, any write of Color ends ParentColor, even a write of the same value.
  if (Designed(Grid())) FParentColor = false;
  if (FColor == Value) return;
  FColor = Value;
  Repaint();
}

void TVxGridEditCellsItem::SetParentColor(bool Value) {
  if (FParentColor == Value) return;
  FParentColor = Value;
  // Turning ParentColor on in the designer resets the own colour to clNone, so IsColorStored turns
  // false.
  if (Value && Designed(Grid())) FColor = clNone;
  Repaint();
}

void TVxGridEditCellsItem::SetSize(int Value) {
  if (FSize == Value) return;
  FSize = Value;
  // The grid refits to the new size through ItemSized.
  if (TVxGridEdit* G = Grid()) G->ItemSized(this);
}

void TVxGridEditCellsItem::SetParentFont(bool Value) {
  if (FParentFont == Value) return;
  FParentFont = Value;
  Repaint();
}

void TVxGridEditCellsItem::FontChanged(TObject*) {
  // A font edit in the designer makes the item keep its own font.
  if (Designed(Grid())) FParentFont = false;
  Repaint();
}

void TVxGridEditCellsItem::SetIdent(const std::string& Value) {
  std::string Old = FIdent;
  FIdent = Value;
  TVxGridEdit* G = Grid();
  // The designer renumbers the rows below, keeping their spacing.
  if (!Designed(G) || !IsRow() || Index() >= G->RowCount() - 1) return;
  TVxGridEditCellsItem* Next = G->Rows()->Items(Index() + 1);
  // An empty old, new or following identifier stops the chain.
  if (Old.empty() || Value.empty() || Next->Ident().empty()) return;
  int NewN = ValInt(Value), OldN = ValInt(Old), NextN = ValInt(Next->Ident());
  // Keeps the spacing to the next row, but at least one more. Example: rows 5, 8; 5 becomes 10, so
  // 8 becomes max(11, 13) = 13. Next's SetIdent repeats this down the rows.
  Next->SetIdent(IntToStr(std::max(NewN + 1, NextN + NewN - OldN)));
}

TColor TVxGridEditCellsItem::EditColor() const {
  TVxGridEdit* G = Grid();
  // Follows the grid's edit colour while EditParentColor holds.
  return FEditParentColor && G != nullptr ? G->EditColor() : FEditColor;
}

void TVxGridEditCellsItem::SetEditColor(TColor Value) {
  if (Designed(Grid())) FEditParentColor = false;
  if (FEditColor == Value) return;
  FEditColor = Value;
  Repaint();
}

void TVxGridEditCellsItem::SetEditParentColor(bool Value) {
  if (FEditParentColor == Value) return;
  FEditParentColor = Value;
  // Turning the parent link on in the designer resets the own edit colour to clWindow, which
  // IsEditColorStored never writes.
  if (Value && Designed(Grid())) FEditColor = clWindow;
  Repaint();
}

void TVxGridEditCellsItem::SetEditStyle(TVxGridCellStyle Value) {
  if (FEditStyle == Value) return;
  FEditStyle = Value;
  Repaint();
}

// The grid moves the matrix row or column only when the index really changed.
void TVxGridEditCellsItem::SetIndex(int Value) {
  int From = Index();
  inherited::SetIndex(Value);
  int To = Index();
  if (From != To)
    if (TVxGridEdit* G = Grid()) G->ItemMoved(this, From, To);
}

// The fields are copied directly, bypassing the setters, so no designer flag flips. Size goes
// through SetSize so the grid refits, and the views in Cells are not copied.
void TVxGridEditCellsItem::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TVxGridEditCellsItem*>(Source);
  if (S == nullptr) return inherited::Assign(Source);
  FColor = S->FColor;
  FParentColor = S->FParentColor;
  FShowHint = S->FShowHint;
  FFont->Assign(S->FFont.get());
  FParentFont = S->FParentFont;
  FHint = S->FHint;
  FName = S->FName;
  FIdent = S->FIdent;
  FEditColor = S->FEditColor;
  FEditParentColor = S->FEditParentColor;
  FEditStyle = S->FEditStyle;
  SetSize(S->FSize);
  Repaint();
}

// Only row items write their views; column items get theirs again while reading and in MakeMatch.
bool TVxGridEditCellsItem::IsCellsStored() const { return IsRow(); }
bool TVxGridEditCellsItem::IsColorStored() const { return FColor != clNone && !FParentColor; }
bool TVxGridEditCellsItem::IsFontStored() const { return !FParentFont; }
bool TVxGridEditCellsItem::IsEditColorStored() const { return FEditColor != clWindow && !FEditParentColor; }

// --- TVxGridEditCellsList ------------------------------------------------------------------------

VX_CLASS_IMPL(TVxGridEditCellsList) {}

TVxGridEditCellsList::TVxGridEditCellsList(TVxGridEdit* Grid, bool IsRows)
    : TOwnedCollection(Grid, TVxGridEditCellsItem::StaticClass()), FGrid(Grid), FIsRows(IsRows) {}

// Items report to the grid after the collection's own handling: new ones to ItemAdded, leaving
// ones to ItemRemoved.
void TVxGridEditCellsList::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  inherited::Notify(Item, Action);
  if (Action == cnAdded) FGrid->ItemAdded(static_cast<TVxGridEditCellsItem*>(Item));
  if (Action == cnExtracting) FGrid->ItemRemoved(static_cast<TVxGridEditCellsItem*>(Item));
}

// --- TVxGridEdit: properties ---------------------------------------------------------------------

VX_CLASS_IMPL(TVxGridEdit) {
  P.Prop("Color", &TVxGridEdit::Color, &TVxGridEdit::SetColor).Default(clBtnFace);
  P.Prop("BevelHighColor", &TVxGridEdit::BevelHighColor, &TVxGridEdit::SetBevelHighColor).Default(clBtnHighlight);
  P.Prop("BevelLowColor", &TVxGridEdit::BevelLowColor, &TVxGridEdit::SetBevelLowColor).Default(clBtnShadow);
  P.Prop("BorderColor", &TVxGridEdit::BorderColor, &TVxGridEdit::SetBorderColor).Default(clBtnFace);
  P.Prop("BlockIdent", &TVxGridEdit::BlockIdent, &TVxGridEdit::SetBlockIdent);
  P.Prop("DefaultPopup", &TVxGridEdit::DefaultPopup, &TVxGridEdit::SetDefaultPopup).Default(false);
  // The counts are not written; they follow from the Rows and Cols collections.
  P.Prop("RowCount", &TVxGridEdit::RowCount, &TVxGridEdit::SetRowCount).Stored(false);
  P.Prop("ColCount", &TVxGridEdit::ColCount, &TVxGridEdit::SetColCount).Stored(false);
  P.Prop("Rows", &TVxGridEdit::Rows, &TVxGridEdit::SetRows);
  P.Prop("Cols", &TVxGridEdit::Cols, &TVxGridEdit::SetCols);
  P.Prop("FixedColor", &TVxGridEdit::FixedColor, &TVxGridEdit::SetFixedColor).Default(clBtnFace);
  P.Prop("FixedCols", &TVxGridEdit::FixedCols, &TVxGridEdit::SetFixedCols).Default(1);
  P.Prop("FixedRows", &TVxGridEdit::FixedRows, &TVxGridEdit::SetFixedRows).Default(1);
  P.Prop("GridLineWidth", &TVxGridEdit::GridLineWidth, &TVxGridEdit::SetGridLineWidth).Default(1);
  P.Prop("GridLineColor", &TVxGridEdit::GridLineColor, &TVxGridEdit::SetGridLineColor).Default(clBtnShadow);
  P.Prop("Options", &TVxGridEdit::Options, &TVxGridEdit::SetOptions)
      .Default(TVxGridEditOptions{geVertLine, geHorzLine});
  P.Prop("EditColor", &TVxGridEdit::EditColor, &TVxGridEdit::SetEditColor).Default(clWindow);
  // FUserCursor keeps the cursor the user set, apart from FGridCursor, which the grid changes over
  // borders and select strips.
  P.Prop("Cursor", [](const TVxGridEdit& G) { return G.FUserCursor; },
         [](TVxGridEdit& G, TCursor V) {
           G.FUserCursor = V;
           G.SetGridCursor(V);
         })
      .Default(crDefault);
  P.Prop("Round", &TVxGridEdit::Round, &TVxGridEdit::SetRound).Default(false);
  P.Prop("RoundWidth", &TVxGridEdit::RoundWidth, &TVxGridEdit::SetRoundWidth).Default(15);
  P.Prop("RoundHeight", &TVxGridEdit::RoundHeight, &TVxGridEdit::SetRoundHeight).Default(15);
  P.Prop("OnColumnMoved", &TVxGridEdit::OnColumnMoved);
  P.Prop("OnRowMoved", &TVxGridEdit::OnRowMoved);
  P.Prop("OnDrawCell", &TVxGridEdit::OnDrawCell);
  P.Prop("OnSelectCell", &TVxGridEdit::OnSelectCell);
}

TVxGridEdit::TVxGridEdit(TComponent* AOwner)
    : TCustomPanel(AOwner),
      FRows(std::make_unique<TVxGridEditCellsList>(this, true)),
      FCols(std::make_unique<TVxGridEditCellsList>(this, false)),
      FMatrix(std::make_unique<TVxGridCells>()) {
  // The selection cursors must exist before the first MouseMove can show them.
  RegisterGridCursors();
  FBuiltInMenu = new TPopupMenu(this);
  struct {
    const char* Caption;
    void (TVxGridEdit::*Command)();
  } const Commands[] = {
      {"Oszlop Törlés", &TVxGridEdit::DeleteSelectedColumn}, {"Oszlop Beszúrás", &TVxGridEdit::InsertColumnAtSelection},
      {"Oszlop Hozzáadás", &TVxGridEdit::AppendColumn},       {"-", nullptr},
      {"Sor Törlés", &TVxGridEdit::DeleteSelectedRow},        {"Sor Beszúrás", &TVxGridEdit::InsertRowAtSelection},
      {"Sor Hozzáadás", &TVxGridEdit::AppendRow},
  };
  // Each menu line calls its grid command; "-" lines have no command and get no click handler.
  for (const auto& C : Commands) {
    auto* Item = new TMenuItem(this);
    Item->SetCaption(C.Caption);
    if (C.Command) Item->OnClick = [this, Command = C.Command](TObject*) { (this->*Command)(); };
    FBuiltInMenu->Items()->Add(Item);
  }
  FireDesignHook(DesignCreateHook, this);
}

TVxGridEdit::~TVxGridEdit() {
  // Set first, so the notifications raised while the collections free their items return at once
  // instead of rebuilding the matrix or refitting.
  FDestroying = true;
  FRows.reset();
  FCols.reset();
  FMatrix.reset();
  FireDesignHook(DesignDestroyHook, this);
}

void TVxGridEdit::SetBevelHighColor(TColor Value) {
  if (FBevelHighColor == Value) return;
  FBevelHighColor = Value;
  Invalidate();
}

void TVxGridEdit::SetBevelLowColor(TColor Value) {
  if (FBevelLowColor == Value) return;
  FBevelLowColor = Value;
  Invalidate();
}

void TVxGridEdit::SetBorderColor(TColor Value) {
  if (FBorderColor == Value) return;
  FBorderColor = Value;
  Invalidate();
}

void TVxGridEdit::SetBlockIdent(const std::string& Value) {
  if (FBlockIdent == Value) return;
  FBlockIdent = Value;
  Invalidate();
}

// A negative count empties the list. Items go from the end, and each Add or Delete reaches
// ItemAdded or ItemRemoved.
void TVxGridEdit::SetRowCount(int Value) {
  while (FRows->Count() > std::max(Value, 0)) FRows->Delete(FRows->Count() - 1);
  while (FRows->Count() < Value) FRows->Add();
}

void TVxGridEdit::SetColCount(int Value) {
  while (FCols->Count() > std::max(Value, 0)) FCols->Delete(FCols->Count() - 1);
  while (FCols->Count() < Value) FCols->Add();
}

void TVxGridEdit::SetFixedColor(TColor Value) {
  if (FFixedColor == Value) return;
  FFixedColor = Value;
  Invalidate();
}

void TVxGridEdit::SetFixedCols(int Value) {
  if (FFixedCols == Value) return;
  FFixedCols = Value;
  Invalidate();
}

void TVxGridEdit::SetFixedRows(int Value) {
  if (FFixedRows == Value) return;
  FFixedRows = Value;
  Invalidate();
}

void TVxGridEdit::SetGridLineWidth(int Value) {
  if (FGridLineWidth == Value) return;
  FGridLineWidth = Value;
  // The line width changes the grid's extent, so the grid refits instead of only repainting.
  Refit();
}

void TVxGridEdit::SetGridLineColor(TColor Value) {
  if (FGridLineColor == Value) return;
  FGridLineColor = Value;
  Invalidate();
}

void TVxGridEdit::SetOptions(TVxGridEditOptions Value) {
  if (FOptions == Value) return;
  FOptions = Value;
  // The line options change the line widths counted in the extent, so the grid refits.
  Refit();
}

void TVxGridEdit::SetEditColor(TColor Value) {
  if (FEditColor == Value) return;
  FEditColor = Value;
  Invalidate();
}

void TVxGridEdit::SetRound(bool Value) {
  if (FRound == Value) return;
  FRound = Value;
  // The window region is set before the window is made again.
  ApplyWindowRegion();
  RecreateWnd();
}

void TVxGridEdit::SetRoundWidth(int Value) {
  if (FRoundWidth == Value) return;
  FRoundWidth = Value;
  ApplyWindowRegion();
  RecreateWnd();
}

void TVxGridEdit::SetRoundHeight(int Value) {
  if (FRoundHeight == Value) return;
  FRoundHeight = Value;
  ApplyWindowRegion();
  RecreateWnd();
}

bool TVxGridEdit::Reading() const {
  TComponentState S = ComponentState();
  return S.Contains(csLoading) || S.Contains(csReading);
}

// --- Rows, columns and cells ---------------------------------------------------------------------

TVxGridEditCellsItem* TVxGridEdit::AddColumn() { return static_cast<TVxGridEditCellsItem*>(FCols->Add()); }

TVxGridEditCellsItem* TVxGridEdit::InsertColumn(int Index) {
  // Index may equal the count, which appends; any index beyond that raises EListError.
  if (Index < 0 || Index > FCols->Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return static_cast<TVxGridEditCellsItem*>(FCols->Insert(Index));
}

void TVxGridEdit::DeleteColumn(int Index) { FCols->Delete(Index); }

TVxGridEditCellsItem* TVxGridEdit::AddRow() { return static_cast<TVxGridEditCellsItem*>(FRows->Add()); }

TVxGridEditCellsItem* TVxGridEdit::InsertRow(int Index) {
  if (Index < 0 || Index > FRows->Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return static_cast<TVxGridEditCellsItem*>(FRows->Insert(Index));
}

void TVxGridEdit::DeleteRow(int Index) { FRows->Delete(Index); }

// The cell is found through the column item's views, where the view index is the row.
TVxGridEditCell* TVxGridEdit::Cell(int ACol, int ARow) const { return FCols->Items(ACol)->Cells()->Items(ARow); }

void TVxGridEdit::ColumnMoved(int FromIndex, int ToIndex) {
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

void TVxGridEdit::RowMoved(int FromIndex, int ToIndex) {
  if (OnRowMoved) OnRowMoved(this, FromIndex, ToIndex);
}

void TVxGridEdit::ItemAdded(TVxGridEditCellsItem* Item) {
  // Notifications caused by the grid's own changes, or by destruction, are ignored.
  if (FDestroying || InUpdate()) return;
  TUpdate U(this);
  int Index = Item->Index();
  bool Read = Reading();
  TVxGridEditCells* Views = Item->Cells();
  // A new row inserts a matrix row at its index and gets one view per matrix column. Outside
  // reading, every column item gains a view at its end: views are positional, so an appended view
  // is enough.
  if (Item->IsRow()) {
    FMatrix->InsertRow(Index);
    while (Views->Count() < FMatrix->ColCount()) Views->Add();
    if (!Read)
      for (int C = 0; C < FCols->Count(); ++C) FCols->Items(C)->Cells()->Add();
  } else {
    // While a form file is read, the first row's cells make the matrix columns.
    if (!Read) FMatrix->InsertCol(Index);
    while (Views->Count() < FMatrix->RowCount()) Views->Add();
    if (!Read)
      for (int R = 0; R < FRows->Count(); ++R) FRows->Items(R)->Cells()->Add();
  }
  // The guard is lowered around Refit, which returns at once while updating, and raised again so
  // TUpdate's destructor balances it.
  --FUpdating;
  Refit();
  ++FUpdating;
}

void TVxGridEdit::ItemRemoved(TVxGridEditCellsItem* Item) {
  if (FDestroying || InUpdate()) return;
  TUpdate U(this);
  // The item is still in its list while it is being extracted, so Index is its place.
  int Index = Item->Index();
  TVxGridEditCellsList* Others = Item->IsRow() ? FCols.get() : FRows.get();
  if (Item->IsRow())
    FMatrix->DeleteRow(Index);
  else
    FMatrix->DeleteCol(Index);
  // Each item of the other list drops its last view; the remaining views map to the shifted matrix
  // cells by position.
  for (int I = 0; I < Others->Count(); ++I) {
    TVxGridEditCells* Views = Others->Items(I)->Cells();
    if (Views->Count() > 0) Views->Delete(Views->Count() - 1);
  }
  --FUpdating;
  Refit();
  ++FUpdating;
}

void TVxGridEdit::ItemMoved(TVxGridEditCellsItem* Item, int From, int To) {
  if (FDestroying || InUpdate()) return;
  // The whole matrix row or column follows the item; the views need no change.
  if (Item->IsRow())
    FMatrix->MoveRow(From, To);
  else
    FMatrix->MoveCol(From, To);
  if (!Reading()) Invalidate();
}

void TVxGridEdit::ItemSized(TVxGridEditCellsItem* Item) {
  // Not guarded by InUpdate: sizes set during mouse sizing still arrive here, but Refit returns
  // until the guard ends.
  if (FDestroying) return;
  if (Item->IsRow())
    RowHeightsChanged();
  else
    ColWidthsChanged();
  Refit();
}

void TVxGridEdit::ViewAdded(TVxGridEditCell* View) {
  if (FDestroying || InUpdate()) return;
  TVxGridEditCellsItem* Item = View->Item();
  int Index = View->Index();
  if (Reading()) {
    // The first row's cells make the matrix columns; a longer row later adds more.
    if (Item->IsRow() && (Item->Index() == 0 || Index >= FMatrix->ColCount())) FMatrix->InsertCol(Index);
    return;
  }
  TUpdate U(this);
  // A view added by hand stands for a whole new column (in a row) or row (in a column).
  bool InRow = Item->IsRow();
  TVxGridEditCellsList* Others = InRow ? FCols.get() : FRows.get();
  TVxGridEditCellsList* Same = InRow ? FRows.get() : FCols.get();
  // A view added by hand inserts a matrix column (in a row) or row (in a column) at the view's
  // index.
  if (InRow)
    FMatrix->InsertCol(Index);
  else
    FMatrix->InsertRow(Index);
  // The matching item of the other list is added, filled and moved to Index. Its own ItemAdded and
  // ItemMoved return under the guard, so the matrix is not changed twice.
  auto* NewItem = static_cast<TVxGridEditCellsItem*>(Others->Add());
  int Need = InRow ? FMatrix->RowCount() : FMatrix->ColCount();
  while (NewItem->Cells()->Count() < Need) NewItem->Cells()->Add();
  NewItem->SetIndex(Index);
  // Every other item of the same list gets one more view; the item that got this view already has
  // it.
  for (int I = 0; I < Same->Count(); ++I)
    if (Same->Items(I) != Item) Same->Items(I)->Cells()->Add();
  --FUpdating;
  Refit();
  ++FUpdating;
}

void TVxGridEdit::ViewRemoved(TVxGridEditCell* View) {
  // Views leaving while a form file is read change nothing; MakeMatch settles the counts later.
  if (FDestroying || InUpdate() || Reading()) return;
  TUpdate U(this);
  TVxGridEditCellsItem* Item = View->Item();
  int Index = View->Index();
  bool InRow = Item->IsRow();
  TVxGridEditCellsList* Others = InRow ? FCols.get() : FRows.get();
  TVxGridEditCellsList* Same = InRow ? FRows.get() : FCols.get();
  if (InRow)
    FMatrix->DeleteCol(Index);
  else
    FMatrix->DeleteRow(Index);
  // The matching item of the other list goes too, when it exists; its ItemRemoved returns under
  // the guard.
  if (Index < Others->Count()) Others->Delete(Index);
  for (int I = 0; I < Same->Count(); ++I) {
    TVxGridEditCells* Views = Same->Items(I)->Cells();
    if (Same->Items(I) != Item && Views->Count() > 0) Views->Delete(Views->Count() - 1);
  }
  --FUpdating;
  Refit();
  ++FUpdating;
}

void TVxGridEdit::ViewMoved(TVxGridEditCell* View, int From, int To) {
  if (FDestroying || InUpdate()) return;
  TVxGridEditCellsItem* Item = View->Item();
  // A view moved in a row item moves only that row's cell, and one moved in a column item only
  // that column's cell.
  if (Item->IsRow())
    FMatrix->MoveInRow(Item->Index(), From, To);
  else
    FMatrix->MoveInCol(Item->Index(), From, To);
  if (!Reading()) Invalidate();
}

void TVxGridEdit::MakeMatch() {
  TUpdate U(this);
  // Both sides grow to the larger count and never shrink. Example: a 3-column matrix with 4 column
  // items gets a fourth column, and every row item gets 4 views.
  int Cols = std::max(FMatrix->ColCount(), FCols->Count());
  int RowsN = std::max(FMatrix->RowCount(), FRows->Count());
  while (FMatrix->ColCount() < Cols) FMatrix->InsertCol(FMatrix->ColCount());
  while (FMatrix->RowCount() < RowsN) FMatrix->InsertRow(FMatrix->RowCount());
  while (FCols->Count() < Cols) FCols->Add();
  while (FRows->Count() < RowsN) FRows->Add();
  // Each view list is cut or grown to exactly N, so every row has Cols views and every column
  // RowsN.
  auto Fit = [](TVxGridEditCells* Views, int N) {
    while (Views->Count() > N) Views->Delete(Views->Count() - 1);
    while (Views->Count() < N) Views->Add();
  };
  for (int R = 0; R < RowsN; ++R) Fit(FRows->Items(R)->Cells(), Cols);
  for (int C = 0; C < Cols; ++C) Fit(FCols->Items(C)->Cells(), RowsN);
}

void TVxGridEdit::Loaded() {
  // Runs before the inherited Loaded, while the grid still counts as reading, so the added items
  // and views do not refit or repaint one by one.
  MakeMatch();
  inherited::Loaded();
  ApplyWindowRegion();  // sizes read while loading did not resize
}

// --- Effective values ----------------------------------------------------------------------------

namespace {
TVxGridEditCellsItem* ItemAt(TVxGridEditCellsList* List, int Index) {
  return Index >= 0 && Index < List->Count() ? List->Items(Index) : nullptr;
}
}  // namespace

// The cell's own style wins, then the row's, then the column's; csDefault when none is set.
TVxGridCellStyle TVxGridEdit::CellStyle(int ACol, int ARow) const {
  if (TVxGridCell* C = FMatrix->Cell(ACol, ARow); C != nullptr && C->EditStyle != csDefault) return C->EditStyle;
  if (auto* Row = ItemAt(FRows.get(), ARow); Row != nullptr && Row->EditStyle() != csDefault) return Row->EditStyle();
  auto* Col = ItemAt(FCols.get(), ACol);
  return Col != nullptr ? Col->EditStyle() : csDefault;
}

TColor TVxGridEdit::CellColor(int ACol, int ARow) const {
  // The cell's own colour wins even in the fixed area. Otherwise a cell in a fixed row or column
  // takes FixedColor; example: with FixedCols 1, cell (0,2) does. Then come the row's own colour,
  // the column's own colour and the grid's colour.
  if (TVxGridCell* C = FMatrix->Cell(ACol, ARow); C != nullptr && !C->ParentColor) return C->Color;
  if (ACol < FFixedCols || ARow < FFixedRows) return FFixedColor;
  if (auto* Row = ItemAt(FRows.get(), ARow); Row != nullptr && !Row->ParentColor()) return Row->OwnColor();
  if (auto* Col = ItemAt(FCols.get(), ACol); Col != nullptr && !Col->ParentColor()) return Col->OwnColor();
  return Color();
}

TColor TVxGridEdit::CellEditColor(int ACol, int ARow) const {
  // The same order as CellColor, without the fixed-area step; last comes the grid's edit colour.
  if (TVxGridCell* C = FMatrix->Cell(ACol, ARow); C != nullptr && !C->EditparentColor) return C->EditColor;
  if (auto* Row = ItemAt(FRows.get(), ARow); Row != nullptr && !Row->EditParentColor()) return Row->OwnEditColor();
  if (auto* Col = ItemAt(FCols.get(), ACol); Col != nullptr && !Col->EditParentColor()) return Col->OwnEditColor();
  return FEditColor;
}

TFont* TVxGridEdit::CellFont(int ACol, int ARow) const {
  // The cell's font, then the row's, then the column's, then the grid's, taking the first that
  // does not follow its parent.
  if (TVxGridCell* C = FMatrix->Cell(ACol, ARow); C != nullptr && !C->ParentFont) return C->Font.get();
  if (auto* Row = ItemAt(FRows.get(), ARow); Row != nullptr && !Row->ParentFont()) return Row->Font();
  if (auto* Col = ItemAt(FCols.get(), ACol); Col != nullptr && !Col->ParentFont()) return Col->Font();
  return Font();
}

std::string TVxGridEdit::CellText(int ACol, int ARow) const {
  TVxGridCellStyle Style = CellStyle(ACol, ARow);
  // Example: row identifier "12" shows as "12.". A blank identifier falls through to the cell's
  // own text, as does a column identifier that is blank.
  if (Style == csRowIdent)
    if (auto* Row = ItemAt(FRows.get(), ARow); Row != nullptr && !IsBlank(Row->Ident())) return Row->Ident() + ".";
  if (Style == csColIdent)
    if (auto* Col = ItemAt(FCols.get(), ACol); Col != nullptr && !IsBlank(Col->Ident())) return Col->Ident();
  TVxGridCell* C = FMatrix->Cell(ACol, ARow);
  return C != nullptr ? C->Text : std::string();
}

// --- Identifiers and values ----------------------------------------------------------------------

std::string TVxGridEdit::CellOwnIdent(int ACol, int ARow) const {
  TVxGridCell* C = FMatrix->Cell(ACol, ARow);
  // A cell's own Id wins over the derived part.
  if (C != nullptr && !C->Id.empty()) return C->Id;
  auto* Row = ItemAt(FRows.get(), ARow);
  auto* Col = ItemAt(FCols.get(), ACol);
  // The row identifier as a number in four digits, then the column identifier in capitals, then
  // "A".
  return ZeroPadInt(ValInt(Row != nullptr ? Row->Ident() : std::string()), 4) +
         UpperCase(Col != nullptr ? Col->Ident() : std::string()) + "A";
}

void TVxGridEdit::LoadValues(const TNyGetValueEvent& Callback) {
  // Without a callback, no value is pulled and nothing changes.
  if (!Callback) return;
  for (int R = 0; R < FMatrix->RowCount(); ++R)
    for (int C = 0; C < FMatrix->ColCount(); ++C) {
      TVxGridCellStyle Style = CellStyle(C, R);
      // Only value cells (csEdit, csTextEdit) are asked for a value.
      if (Style != csEdit && Style != csTextEdit) continue;
      Variant Value;
      Callback(CellIdent(C, R), Value);
      TVxGridCell* Cell = FMatrix->Cell(C, R);
      // Each cell gets a fresh empty Variant; an answer equal to the stored value causes no
      // repaint.
      if (Cell == nullptr || SameVariant(Cell->EditValue, Value)) continue;
      Cell->EditValue = Value;
      CellChanged(Cell);
    }
}

std::string TVxGridEdit::EditValueText(const Variant& Value) {
  switch (Value.Type()) {
    case varSmallint:
    case varInteger: {
      // Integers are grouped by the picture, and the leading blanks it leaves are cut; an
      // all-blank result becomes empty.
      std::string S = TransformInt(Value.AsInteger(), "999 999 999 999");
      return S.substr(std::min(S.find_first_not_of(' '), S.size()));
    }
    case varString:
    case varBoolean:
      return Value.AsString();
    // Any other Variant type, such as empty, null or floating point, shows as an empty string.
    default:
      return "";
  }
}

void TVxGridEdit::CellChanged(TVxGridCell* Cell) {
  // Nothing repaints while reading or when the matrix has no columns, which also keeps the
  // division below from using zero.
  if (Reading() || FMatrix->ColCount() == 0) return;
  // Example: Index 7 with 5 columns gives column 2, row 1.
  int C = Cell->Index % FMatrix->ColCount(), R = Cell->Index / FMatrix->ColCount();
  RepaintCells({C, R, C, R});
}

void TVxGridEdit::CellTextChanged(TVxGridCell* Cell) {
  CellChanged(Cell);
  // After a text change the row grows to fit the text, but only outside reading.
  if (!Reading() && FMatrix->ColCount() > 0) GrowRowToText(Cell->Index / FMatrix->ColCount());
}

void TVxGridEdit::GrowRowToText(int ARow) {
  auto* Row = ItemAt(FRows.get(), ARow);
  if (Row == nullptr) return;
  // Every cell of the row is measured at its inner width, with word wrap; the row only grows,
  // never shrinks.
  int Tallest = 0;
  for (int C = 0; C < FMatrix->ColCount(); ++C) {
    TRect R = CellInnerRect(C, ARow);
    // A zero-height rectangle lets DT_CALCRECT return the wrapped height.
    R.Bottom = R.Top;
    Canvas()->SetFont(CellFont(C, ARow));
    Tallest = std::max(Tallest, DrawText(Canvas(), CellText(C, ARow), R, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX));
  }
  if (Tallest > Row->Size()) Row->SetSize(Tallest);
}

void TVxGridEdit::RepaintCells(const TRect&) {
  // The whole grid repaints: a table block is small and paints fast.
  if (!Reading() && !FDestroying) Invalidate();
}

// --- Selection -----------------------------------------------------------------------------------

void TVxGridEdit::SetSelection(const TRect& Rect) {
  // The old and new rectangles are both repainted, so the old highlight clears.
  TRect Old = FPending;
  FPending = Rect;
  RepaintCells(Old);
  RepaintCells(Rect);
}

void TVxGridEdit::SelectCell(int ACol, int ARow) { SelectBlock(ACol, ARow, ACol, ARow); }

void TVxGridEdit::SelectBlock(int Col1, int Row1, int Col2, int Row2) {
  // The corners are normalised so Left ≤ Right and Top ≤ Bottom; an unchanged rectangle causes no
  // repaint.
  TRect R{std::min(Col1, Col2), std::min(Row1, Row2), std::max(Col1, Col2), std::max(Row1, Row2)};
  if (R != FPending) SetSelection(R);
}

void TVxGridEdit::SelectColumns(int FromCol, int ToCol) {
  // The block runs through every row; with no rows it stops at row 0.
  SelectBlock(FromCol, 0, ToCol, std::max(RowCount() - 1, 0));
}

void TVxGridEdit::SelectRows(int FromRow, int ToRow) {
  SelectBlock(0, FromRow, std::max(ColCount() - 1, 0), ToRow);
}

void TVxGridEdit::CommitSelection(int Kind) {
  // With nothing pending, nothing is committed.
  if (FPending.Left < 0) return;
  // The pending rectangle joins the committed list with its kind, which MouseUp later reads.
  FSelects.push_back({Kind, FPending});
  RepaintCells(FPending);
  FPending = NoSelection();
}

void TVxGridEdit::ClearSelections() {
  if (FSelects.empty()) return;
  // The repaint is skipped during destruction.
  if (!FDestroying) RepaintCells({});
  FSelects.clear();
}

bool TVxGridEdit::IsCellSelected(int ACol, int ARow) const {
  // A cell counts as selected when it is in the pending rectangle or in any committed one.
  if (Contains(FPending, ACol, ARow)) return true;
  return std::any_of(FSelects.begin(), FSelects.end(),
                     [&](const TVxGridSelItem& S) { return Contains(S.Rect, ACol, ARow); });
}

// The menu commands act only when exactly one selection is committed, on its left column or its
// top row.
int TVxGridEdit::SingleCommitted() const { return FSelects.size() == 1 ? 0 : -1; }

void TVxGridEdit::DeleteSelectedColumn() {
  if (SingleCommitted() == 0) DeleteColumn(FSelects[0].Rect.Left);
}

void TVxGridEdit::InsertColumnAtSelection() {
  if (SingleCommitted() == 0) InsertColumn(FSelects[0].Rect.Left);
}

void TVxGridEdit::AppendColumn() { AddColumn(); }

void TVxGridEdit::DeleteSelectedRow() {
  if (SingleCommitted() == 0) DeleteRow(FSelects[0].Rect.Top);
}

void TVxGridEdit::InsertRowAtSelection() {
  if (SingleCommitted() == 0) InsertRow(FSelects[0].Rect.Top);
}

void TVxGridEdit::AppendRow() { AddRow(); }

// --- Geometry ------------------------------------------------------------------------------------

int TVxGridEdit::FrameWidth() const {
  // Counts the same widths PaintStyledFrame draws. Example: a raised outer bevel of 1 and a border
  // of 2 with no inner bevel give 3.
  return (BevelOuter() != bvNone ? BevelWidth() : 0) + BorderWidth() + (BevelInner() != bvNone ? BevelWidth() : 0);
}

// A line option that is off counts as zero width.
int TVxGridEdit::LineW(TVxGridEditOption Option) const { return FOptions.Contains(Option) ? FGridLineWidth : 0; }

TRect TVxGridEdit::InnerRect() const {
  TRect R = ClientRect();
  int F = FrameWidth();
  return {R.Left + F, R.Top + F, R.Right - F, R.Bottom - F};
}

TRect TVxGridEdit::ColumnRect(int ACol) const {
  TRect In = InnerRect();
  int X = In.Left;
  // A column out of range gives a zero-width rectangle at the inner left.
  if (ACol < 0 || ACol >= FCols->Count()) return {X, In.Top, X, In.Bottom};
  X += ACol * LineW(geVertLine);
  for (int C = 0; C < ACol; ++C) X += FCols->Items(C)->Size();
  return {X, In.Top, X + FCols->Items(ACol)->Size(), In.Bottom};
}

TRect TVxGridEdit::RowRect(int ARow) const {
  TRect In = InnerRect();
  int Y = In.Top;
  // A row out of range gives a zero-height rectangle at the inner top.
  if (ARow < 0 || ARow >= FRows->Count()) return {In.Left, Y, In.Right, Y};
  Y += ARow * LineW(geHorzLine);
  for (int R = 0; R < ARow; ++R) Y += FRows->Items(R)->Size();
  return {In.Left, Y, In.Right, Y + FRows->Items(ARow)->Size()};
}

TRect TVxGridEdit::CellFullRect(int ACol, int ARow) const {
  TRect C = ColumnRect(ACol), R = RowRect(ARow);
  TRect Full{C.Left, R.Top, C.Right, R.Bottom};
  int H = LineW(geHorzLine), V = LineW(geVertLine);
  // Only inner edges take in the neighbouring line, so adjacent cells share it; the outer edges
  // stop at the inner rectangle.
  if (ARow > 0) Full.Top -= H;
  if (ARow < RowCount() - 1) Full.Bottom += H;
  if (ACol > 0) Full.Left -= V;
  if (ACol < ColCount() - 1) Full.Right += V;
  return Full;
}

TRect TVxGridEdit::CellInnerRect(int ACol, int ARow) const {
  TRect R = CellFullRect(ACol, ARow);
  TVxGridCell* C = FMatrix->Cell(ACol, ARow);
  if (C == nullptr) return R;
  // A border of -1 means the grid line width.
  int B = C->BorderWidth == -1 ? FGridLineWidth : C->BorderWidth;
  // Outer is the part of the border wider than a grid line.
  int Outer = std::max(0, B - FGridLineWidth);
  bool H = FOptions.Contains(geHorzLine), V = FOptions.Contains(geVertLine);
  TEdgeBorders E = C->EdgeBorders;
  if (E.Contains(ebTop)) R.Top += H && ARow == 0 ? Outer : B;
  if (E.Contains(ebBottom)) R.Bottom -= H && ARow == RowCount() - 1 ? Outer : B;
  if (E.Contains(ebLeft)) R.Left += V && ACol == 0 ? Outer : B;
  if (E.Contains(ebRight)) R.Right -= V && ACol == ColCount() - 1 ? Outer : B;
  return R;
}

bool TVxGridEdit::CellAt(int X, int Y, int& ACol, int& ARow) const {
  ACol = ARow = -1;
  if (!PtInRect(InnerRect(), {X, Y})) return false;
  // Tops are inclusive and bottoms exclusive; a point on a grid line is in no row.
  for (int R = RowCount() - 1; R >= 0 && ARow < 0; --R) {
    TRect RR = RowRect(R);
    if (Y >= RR.Top && Y < RR.Bottom) ARow = R;
  }
  for (int C = ColCount() - 1; C >= 0 && ACol < 0; --C) {
    TRect CR = ColumnRect(C);
    if (X >= CR.Left && X < CR.Right) ACol = C;
  }
  // A point inside the frame but on a line gives -1 for both.
  if (ACol < 0 || ARow < 0) ACol = ARow = -1;
  return ACol >= 0;
}

// Always names a cell, even outside the grid: the first row whose bottom reaches Y, else the last
// row; columns likewise. Without rows or columns the result is -1.
void TVxGridEdit::CellForDrag(int X, int Y, int& ACol, int& ARow) const {
  ARow = RowCount() - 1;
  for (int R = 0; R < RowCount(); ++R)
    if (RowRect(R).Bottom >= Y) {
      ARow = R;
      break;
    }
  ACol = ColCount() - 1;
  for (int C = 0; C < ColCount(); ++C)
    if (ColumnRect(C).Right >= X) {
      ACol = C;
      break;
    }
}

int TVxGridEdit::RowBorderAt(int X, int Y) const {
  TRect In = InnerRect();
  if (!PtInRect(In, {X, Y})) return -1;
  bool Designing = ComponentState().Contains(csDesigning);
  // Outside the designer, row borders catch the mouse only over the fixed columns, and only when
  // horizontal lines are drawn.
  bool InFixed = FFixedCols > 0 && FOptions.Contains(geHorzLine) && X < ColumnRect(FFixedCols - 1).Right;
  if (!InFixed && !Designing) return -1;
  int Hit = -1, Bottom = In.Top;
  for (int R = 0; R < RowCount(); ++R) {
    Bottom += FRows->Items(R)->Size();
    // The hit band runs from 2 pixels above a row's bottom to 2 below its line; where bands
    // overlap, the later row wins.
    if (Y >= Bottom - 2 && Y <= Bottom + FGridLineWidth + 2) Hit = R;
    Bottom += LineW(geHorzLine);
  }
  return Hit;
}

int TVxGridEdit::ColBorderAt(int X, int Y) const {
  TRect In = InnerRect();
  if (!PtInRect(In, {X, Y})) return -1;
  bool Designing = ComponentState().Contains(csDesigning);
  // Outside the designer, column borders catch the mouse only over the fixed rows, and only when
  // vertical lines are drawn.
  bool InFixed = FFixedRows > 0 && FOptions.Contains(geVertLine) && Y < RowRect(FFixedRows - 1).Bottom;
  if (!InFixed && !Designing) return -1;
  int Hit = -1, Right = In.Left;
  for (int C = 0; C < ColCount(); ++C) {
    Right += FCols->Items(C)->Size();
    // The same band rule as RowBorderAt, along the columns' right edges.
    if (X >= Right - 2 && X <= Right + FGridLineWidth + 2) Hit = C;
    Right += LineW(geVertLine);
  }
  return Hit;
}

int TVxGridEdit::ColSelectAt(int X, int Y) const {
  bool Designing = ComponentState().Contains(csDesigning);
  if (!Designing && !(FOptions.Contains(geColSelected) && FFixedRows > 0)) return -1;
  TRect In = InnerRect();
  // Only the top four pixel rows of the inner area start a column selection.
  if (Y < In.Top || Y > In.Top + 3) return -1;
  for (int C = 0; C < ColCount(); ++C) {
    TRect CR = ColumnRect(C);
    if (X >= CR.Left && X < CR.Right) return C;
  }
  return -1;
}

int TVxGridEdit::RowSelectAt(int X, int Y) const {
  bool Designing = ComponentState().Contains(csDesigning);
  if (!Designing && !(FOptions.Contains(geRowSelected) && FFixedCols > 0)) return -1;
  TRect In = InnerRect();
  // Only the leftmost four pixel columns of the inner area start a row selection.
  if (X < In.Left || X > In.Left + 3) return -1;
  for (int R = 0; R < RowCount(); ++R) {
    TRect RR = RowRect(R);
    if (Y >= RR.Top && Y < RR.Bottom) return R;
  }
  return -1;
}

// --- Fitting -------------------------------------------------------------------------------------

void TVxGridEdit::FitSizes(int& AWidth, int& AHeight) {
  int F = FrameWidth();
  // On a stretched axis the item sizes are scaled to the room; on any other axis the extent is set
  // to the sizes.
  auto Fit = [&](TVxGridEditCellsList* List, int Line, bool Stretch, int& Extent) {
    int N = List->Count(), Total = 0;
    for (int I = 0; I < N; ++I) Total += List->Items(I)->Size();
    if (Stretch) {
      // Proportional sizes that add up exactly to the room there is.
      int Room = Extent - 2 * F - N * Line;
      // When all sizes are zero, nothing is scaled.
      for (int I = 0; I < N && Total != 0; ++I) {
        TVxGridEditCellsItem* Item = List->Items(I);
        int Old = Item->FSize;
        int New = static_cast<int>(vx::Round(static_cast<long double>(Old) * Room / Total));
        // FSize is written directly, so ItemSized is not called and no refit starts again.
        Item->FSize = New;
        Total -= Old;
        Room -= New;
      }
    } else {
      Extent = std::max(10, 2 * F + Total + N * Line);
    }
  };
  TAlign A = Align();
  // Top, bottom and client alignment fix the width, so the columns stretch; left, right and client
  // alignment stretch the rows.
  Fit(FCols.get(), LineW(geVertLine), A == alTop || A == alBottom || A == alClient, AWidth);
  Fit(FRows.get(), LineW(geHorzLine), A == alLeft || A == alRight || A == alClient, AHeight);
}

void TVxGridEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Before the window exists the requested bounds stand (the next change
  // after it exists fits the grid).
  if (!Reading() && !FDestroying && RowCount() > 0 && ColCount() > 0 && HandleAllocated())
    FitSizes(AWidth, AHeight);
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TVxGridEdit::Refit() {
  // Does nothing while reading, while being destroyed or under the guard.
  if (Reading() || FDestroying || InUpdate()) return;
  // Passing the current bounds through SetBounds is what makes FitSizes run.
  SetBounds(Left(), Top(), Width(), Height());
  Invalidate();
}

void TVxGridEdit::WndProc(TMessage& Message) {
  inherited::WndProc(Message);
  // A border change alters FrameWidth, so the grid refits after the inherited handling.
  if (Message.Msg == CM_BORDERCHANGED) Refit();
}

// --- Window region -------------------------------------------------------------------------------

void TVxGridEdit::ApplyWindowRegion() { SetRoundWindowRegion(this, FRound, FRoundWidth, FRoundHeight); }

void TVxGridEdit::CreateWnd() {
  inherited::CreateWnd();
  // The region needs the window, so it is applied again each time the window is made.
  ApplyWindowRegion();
}

void TVxGridEdit::Resize() {
  inherited::Resize();
  // The region follows the new size.
  ApplyWindowRegion();
}

void TVxGridEdit::WMEraseBkgnd(TMessage& Message) {
  // The message's WParam carries the canvas to erase on.
  auto* DC = reinterpret_cast<TCanvas*>(Message.WParam);
  if (FRound && DC != nullptr)
    EraseInRoundRect(this, DC, FRoundWidth, FRoundHeight, [&] { inherited::WMEraseBkgnd(Message); });
  else
    inherited::WMEraseBkgnd(Message);
}

// --- Painting ------------------------------------------------------------------------------------

TRegion TVxGridEdit::InnerRegion() const {
  TRect In = InnerRect();
  // The cells are clipped to this, so a round grid does not paint cell corners over its rounded
  // frame.
  return FRound ? TRegion::FromRoundRect(In, FRoundWidth, FRoundHeight) : TRegion::FromRect(In);
}

void TVxGridEdit::PaintFrame(TRect& R) {
  TCanvas* C = Canvas();
  // R shrinks to the area inside the frame; the fill uses the grid's colour.
  PaintStyledFrame(this, C, R,
                   {BevelOuter(), BevelInner(), BevelWidth(), BorderWidth(), FBevelHighColor, FBevelLowColor,
                    FBorderColor, Color(), FRound, FRoundWidth, FRoundHeight});
}

void TVxGridEdit::Paint() {
  TCanvas* C = Canvas();
  C->Pen()->SetStyle(psSolid);
  C->Brush()->SetStyle(bsSolid);
  TRect R = ClientRect();
  PaintFrame(R);
  TRegion Inner = InnerRegion();
  // The cells are painted row by row, clipped to the inner region.
  for (int Row = 0; Row < FMatrix->RowCount(); ++Row)
    for (int Col = 0; Col < FMatrix->ColCount(); ++Col) PaintCell(Col, Row, Inner);
  // The clip is removed so the identifier can also be drawn beyond the cell area.
  C->SelectClipRgn(nullptr);
  // The block identifier is drawn 18 pixels from the inner left, on the inner top.
  if (PaintsIdents()) PaintIdent(BlockIdentifier(), R.Left + 18, R.Top);
}

void TVxGridEdit::PaintCell(int ACol, int ARow, const TRegion& Clip) {
  TCanvas* C = Canvas();
  C->SelectClipRgn(&Clip);
  TRect Full = CellFullRect(ACol, ARow), In = CellInnerRect(ACol, ARow);
  // The cell's border: the band between its full and inner rectangles.
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(StyleFrontColor(this, FGridLineColor));
  C->FillRect({Full.Left, Full.Top, Full.Right, In.Top});
  C->FillRect({Full.Left, In.Bottom, Full.Right, Full.Bottom});
  C->FillRect({Full.Left, In.Top, In.Left, In.Bottom});
  C->FillRect({In.Right, In.Top, Full.Right, In.Bottom});
  // A cell whose border leaves no inner area gets only its band.
  if (IsRectEmpty(In)) return;
  TRegion CellClip = Clip.Combine(TRegion::FromRect(In), RGN_AND);
  C->SelectClipRgn(&CellClip);
  // While DesignMode is 1, no cell is drawn as selected.
  bool Selected = IsCellSelected(ACol, ARow) && DesignMode != 1;
  DrawCell(ACol, ARow, In, Selected ? TVxGridDrawState{dgdSelected} : TVxGridDrawState{dgdFixed});
}

void TVxGridEdit::PaintIdent(const std::string& Ident, int X, int Y) {
  TCanvas* C = Canvas();
  SetIdentFont(C);
  C->TextOut(X, Y, Ident);
}

namespace {
// The top of a block of height H placed in R by Layout (centre: half the
// free height, never above R's top).
int LayoutTop(const TRect& R, int H, TTextLayout Layout) {
  switch (Layout) {
    case tlTop:
      return R.Top;
    case tlBottom:
      return R.Bottom - H;
    case tlCenter:
      break;
  }
  // Example: R 20 high with a block of 14, centred, starts 3 pixels down. A block taller than R,
  // centred, starts at R's top.
  return R.Top + std::max(0, (R.Height() - H) / 2);
}

unsigned AlignFlag(TAlignment A) { return A == taRightJustify ? DT_RIGHT : A == taCenter ? DT_CENTER : DT_LEFT; }

// Word-wrapped text without prefix handling, placed in R by Layout and aligned by Alignment.
void DrawWrapped(TCanvas* C, const std::string& Text, const TRect& R, TTextLayout Layout, TAlignment Alignment) {
  // The text is measured in a zero-height rectangle first and then drawn in the placed one, cut at
  // R's bottom.
  TRect M{R.Left, R.Top, R.Right, R.Top};
  unsigned Flags = AlignFlag(Alignment) | DT_WORDBREAK | DT_NOPREFIX;
  int H = DrawText(C, Text, M, Flags | DT_CALCRECT);
  int Top = LayoutTop(R, H, Layout);
  TRect T{R.Left, Top, R.Right, std::min(Top + H, R.Bottom)};
  DrawText(C, Text, T, Flags);
}
}  // namespace

void TVxGridEdit::DrawCell(int ACol, int ARow, const TRect& Rect, TVxGridDrawState State) {
  // The handler runs first; the grid then paints the cell itself.
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, Rect, State);
  TVxGridCell* Cell = FMatrix->Cell(ACol, ARow);
  if (Cell == nullptr) return;
  TCanvas* C = Canvas();
  // Selections are not painted for print.
  bool Selected = State.Contains(dgdSelected) && !PaintsForPrint(this);
  // Text colours stay as the fonts say; only the selection writes white on blue.
  C->SetFont(CellFont(ACol, ARow));
  if (Selected) {
    C->Brush()->SetColor(clBlue);
    C->Font()->SetColor(clWhite);
  }
  C->Brush()->SetStyle(bsSolid);
  TVxGridCellStyle Style = CellStyle(ACol, ARow);
  // Every style but csEdit fills the cell and draws its text; the identifier styles are always
  // centred.
  if (Style != csEdit) {
    if (!Selected) C->Brush()->SetColor(StyleBackColor(this, CellColor(ACol, ARow)));
    C->FillRect(Rect);
    TAlignment A = Style == csRowIdent || Style == csColIdent ? taCenter : Cell->AlignMent;
    DrawWrapped(C, CellText(ACol, ARow), Rect, Cell->Layout, A);
  }
  // Value cells then draw their value in boxes (Celling) or as a value area.
  if (Style == csEdit || Style == csTextEdit) {
    if (Cell->Celling)
      DrawBoxes(ACol, ARow, Rect, Selected);
    else
      DrawValueText(ACol, ARow, Rect, Selected, Style);
  }
}

void TVxGridEdit::DrawBoxes(int ACol, int ARow, TRect R, bool Selected) {
  TVxGridCell* Cell = FMatrix->Cell(ACol, ARow);
  TCanvas* C = Canvas();
  TVxGridCellStyle Style = CellStyle(ACol, ARow);
  // The row's size caps the box height.
  int RowSize = FRows->Items(ARow)->Size();
  int H = C->TextHeight("Xy");
  TColor CellBack = StyleBackColor(this, CellColor(ACol, ARow));
  // Only csEdit fills here; csTextEdit keeps the text DrawCell already drew.
  if (Style == csEdit) {
    C->Brush()->SetColor(CellBack);
    C->FillRect(R);
  }
  TColor BoxBrush = Selected ? clBlue : StyleBackColor(this, CellEditColor(ACol, ARow));
  // A CellHeight below 1 (its default -1 included) means the text height + 4; either way it is
  // capped at the row's size minus 4.
  int BoxH = std::min(Cell->CellHeight, RowSize - 4);
  if (BoxH < 1) BoxH = std::min(H + 4, RowSize - 4);
  // A CellWidth below 1 means the width of "W" + 4.
  int W = Cell->CellWidth >= 1 ? Cell->CellWidth : C->TextWidth("W") + 4;
  int N = std::max(1, static_cast<int>(Cell->CellMask.size()));
  int BandW = N * W + 1;
  R = {R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2};
  int OldTop = R.Top;
  // The band sits at the bottom, then moves up fully for tlTop or by half for tlCenter. Example: R
  // from 2 to 30 with boxes 16 high starts at 14; centred, it spans 8 to 24.
  R.Top = std::max(R.Top, R.Bottom - BoxH);
  int Shift = R.Top - OldTop;
  if (Cell->CellLayout == tlTop) OffsetRect(R, 0, -Shift);
  if (Cell->CellLayout == tlCenter) OffsetRect(R, 0, -(Shift / 2));
  int Left = R.Left;
  // csTextEdit boxes always sit at the right, leaving its text visible on the left.
  if (Style == csTextEdit || Cell->CellAlignMent == taRightJustify)
    Left = std::max(R.Left, R.Right - BandW);
  else if (Cell->CellAlignMent == taCenter)
    Left = std::max(R.Left, (R.Left + R.Right - BandW) / 2);
  int BandH = R.Height(), WyH = C->TextHeight("Wy");
  // The text's offset inside the boxes is set by EditLayout and is never under 2.
  int Offset = Cell->EditLayout == tlTop      ? 2
               : Cell->EditLayout == tlCenter ? std::max(2, (BandH - WyH) / 2)
                                              : std::max(2, BandH - WyH - 2);
  // The value is fitted to the mask's value positions. Example: mask "!!-!!" with "12",
  // right-aligned, fills the last two value boxes, with the "-" drawn between the pairs.
  std::string Value = FitToBoxes(EditValueText(Cell->EditValue), MaskValueCount(Cell->CellMask), Cell->EditAlignMent);
  C->Pen()->SetColor(StyleFrontColor(this, FGridLineColor));
  C->Brush()->SetColor(BoxBrush);
  std::size_t Next = 0;
  for (int I = 0; I < N; ++I) {
    // Boxes step by W - 1, so neighbours share one border line. Example: W 12 puts boxes at Left,
    // Left + 11 and Left + 22.
    int X = I * (W - 1) + Left;
    char Ch = I < static_cast<int>(Cell->CellMask.size()) ? Cell->CellMask[static_cast<std::size_t>(I)] : '!';
    // A fixed character is drawn on the cell background without a box and takes no value
    // character.
    if (Ch != '!') {
      std::string S(1, Ch);
      C->Brush()->SetColor(CellBack);
      C->TextOut(X + static_cast<int>(vx::Round((W - C->TextWidth(S)) / 2.0L)), R.Top + Offset, S);
      C->Brush()->SetColor(BoxBrush);
      continue;
    }
    C->Rectangle(X, R.Top, X + W, R.Bottom);
    // Next counts value boxes only; boxes past the value's end stay empty.
    std::string S = Next < Value.size() ? Value.substr(Next, 1) : std::string();
    ++Next;
    C->TextOut(X + static_cast<int>(vx::Round((W - C->TextWidth(S)) / 2.0L)), R.Top + Offset, S);
  }
  if (PaintsIdents()) PaintIdent(CellOwnIdent(ACol, ARow), Style == csTextEdit ? std::min(Left, R.Right) : Left, R.Top);
}

void TVxGridEdit::DrawValueText(int ACol, int ARow, TRect R, bool Selected, TVxGridCellStyle Style) {
  TVxGridCell* Cell = FMatrix->Cell(ACol, ARow);
  TCanvas* C = Canvas();
  std::string Value = EditValueText(Cell->EditValue);
  // csTextEdit gets a frame at the right of its text. It is CellHeight high when that is at least
  // 0, and CellWidth wide, or else the value's width + 8; it never passes the left margin.
  if (Style == csTextEdit) {
    // The value frame at the right of the text.
    R = {R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2};
    C->Pen()->SetColor(StyleFrontColor(this, FGridLineColor));
    if (Cell->CellHeight >= 0) {
      int OldTop = R.Top;
      R.Top = std::max(R.Top, R.Bottom - Cell->CellHeight);
      int Shift = R.Top - OldTop;
      if (Cell->CellLayout == tlTop) OffsetRect(R, 0, -Shift);
      if (Cell->CellLayout == tlCenter) OffsetRect(R, 0, -(Shift / 2));
    }
    int FrameW = Cell->CellWidth >= 0 ? Cell->CellWidth : C->TextWidth(Value) + 8;
    R.Left = std::max(R.Left, R.Right - FrameW);
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(R);
    C->Brush()->SetStyle(bsSolid);
    // The area inside the frame is what gets filled and written.
    R = {R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
  }
  if (!Selected) C->Brush()->SetColor(StyleBackColor(this, CellEditColor(ACol, ARow)));
  C->FillRect(R);
  // The identifier's place is taken before the 3-pixel text inset.
  int IdentX = R.Left, IdentTop = R.Top, AreaRight = R.Right;
  R.Left += 3;
  R.Right -= 3;
  DrawWrapped(C, Value, R, Cell->EditLayout, Cell->EditAlignMent);
  if (PaintsIdents()) {
    std::string Own = CellOwnIdent(ACol, ARow);
    SetIdentFont(C);
    // For csTextEdit the identifier starts at the frame's left, but moves left so that a long
    // identifier still ends at the frame's right.
    int X = Style == csTextEdit ? std::min(IdentX, AreaRight - C->TextWidth(Own)) : IdentX;
    C->TextOut(X, IdentTop, Own);
  }
}

// --- Mouse ---------------------------------------------------------------------------------------

void TVxGridEdit::SetGridCursor(TCursor Value) {
  // FGridCursor doubles as the mouse mode, which MouseDown and MouseUp read.
  FGridCursor = Value;
  SetCursor(Value);
}

void TVxGridEdit::MouseMove(TShiftState Shift, int X, int Y) {
  inherited::MouseMove(Shift, X, Y);
  // FSizingMode is -1 when nothing is sized, 1 while a column is sized and 2 while a row is.
  bool Design = DesignMode == 1;
  bool Designing = ComponentState().Contains(csDesigning);
  if (FSizingMode == -1 && DesignMouseMoveHook) {
    // While DesignMode is 1, moves are handed to the designer, and clearing FMouseDown keeps them
    // from extending a selection.
    if (Design) FMouseDown = false;
    FireDesignMouseMoveHook(this, Shift, X, Y);
  }
  if (FSizingMode == 1) {
    int D = X - FSizingMouse.X;
    TVxGridEditCellsItem* Col = FCols->Items(FSizingIndex);
    {
      TUpdate U(this);
      // The last column alone changes, at least 2 wide. Any other column trades width with the
      // next one, so the total stays and the next keeps at least 2.
      if (FSizingIndex == ColCount() - 1) {
        Col->SetSize(std::max(2, FSizingStart + D));
      } else {
        TVxGridEditCellsItem* Next = FCols->Items(FSizingIndex + 1);
        // Example: sizes 40 and 30, drag +50: New = min(68, 90) = 68, so the next column drops to
        // 2.
        int New = std::min(Col->Size() + Next->Size() - 2, std::max(2, FSizingStart + D));
        int Gain = New - Col->Size();
        Col->SetSize(New);
        Next->SetSize(Next->Size() - Gain);
      }
    }
    // The refit runs once, after the guard has ended.
    ColWidthsChanged();
    Refit();
    return;
  }
  if (FSizingMode == 2) {
    // A row is sized alone, at least 2 high; its SetSize refits the grid, which grows or shrinks
    // with it.
    FRows->Items(FSizingIndex)->SetSize(std::max(2, FSizingStart + (Y - FSizingMouse.Y)));
    return;
  }
  // A shift-drag extends the pending selection from the anchor: whole rows under the row cursor,
  // whole columns under the column cursor, otherwise a block of cells.
  if (FMouseDown && FPending.Left >= 0 && Shift.Contains(ssShift) && !Design) {
    int C, R;
    CellForDrag(X, Y, C, R);
    if (FGridCursor == crRowSelect)
      SelectBlock(0, FAnchor.Y, std::max(ColCount() - 1, 0), R);
    else if (FGridCursor == crColSelect)
      SelectBlock(FAnchor.X, 0, C, std::max(RowCount() - 1, 0));
    else
      SelectBlock(FAnchor.X, FAnchor.Y, C, R);
    return;
  }
  // The cursor is chosen in this order: column strip, row strip, column border, row border, else
  // the user's cursor. It is set only when it changes.
  TCursor Want = FUserCursor;
  if (!Design && ColSelectAt(X, Y) >= 0)
    Want = crColSelect;
  else if (!Design && RowSelectAt(X, Y) >= 0)
    Want = crRowSelect;
  else if ((FOptions.Contains(geColSizing) || Designing) && ColBorderAt(X, Y) >= 0)
    Want = crHSplit;
  else if ((FOptions.Contains(geRowSizing) || Designing) && RowBorderAt(X, Y) >= 0)
    Want = crVSplit;
  if (Want != FGridCursor) SetGridCursor(Want);
}

void TVxGridEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  FMouseDown = true;
  bool Design = DesignMode == 1;
  // Shift or Ctrl keeps the earlier selections.
  bool Keep = Shift.Contains(ssShift) || Shift.Contains(ssCtrl);
  if (Button == mbLeft) {
    if (FGridCursor == crVSplit || FGridCursor == crHSplit) {
      bool Rows = FGridCursor == crVSplit;
      int Index = Rows ? RowBorderAt(X, Y) : ColBorderAt(X, Y);
      // Sizing starts only when the press is still on a border; the start size and mouse position
      // are kept for MouseMove.
      if (Index >= 0) {
        FSizingMode = Rows ? 2 : 1;
        FSizingIndex = Index;
        FSizingStart = (Rows ? FRows->Items(Index) : FCols->Items(Index))->Size();
        FSizingMouse = {X, Y};
      }
    } else if (FGridCursor == crRowSelect || FGridCursor == crColSelect) {
      if (!Keep) ClearSelections();
      int C, R;
      CellForDrag(X, Y, C, R);
      // The anchor is the cell for later shift-drags; the whole row or column under it is
      // selected.
      FAnchor = {C, R};
      if (FGridCursor == crRowSelect)
        SelectRows(R, R);
      else
        SelectColumns(C, C);
    } else {
      if (!Keep) ClearSelections();
      int C, R;
      // A plain click selects the cell under it, unless DesignMode is 1 or it falls on a line or
      // outside the cells.
      if (!Design && CellAt(X, Y, C, R)) {
        FAnchor = {C, R};
        SelectCell(C, R);
      }
    }
  } else if (Button == mbRight) {
    int C, R;
    if (CellAt(X, Y, C, R)) {
      // While DesignMode is 1, a right click selects and commits the cell at once.
      if (Design) {
        ClearSelections();
        SelectCell(C, R);
        CommitSelection(gsCells);
      } else if (FDefaultPopup && FGridCursor != crHSplit && FGridCursor != crVSplit) {
        ClearSelections();
        if (FGridCursor == crRowSelect) {
          SelectRows(R, R);
          CommitSelection(gsRows);
        } else if (FGridCursor == crColSelect) {
          SelectColumns(C, C);
          CommitSelection(gsColumns);
        } else {
          SelectCell(C, R);
          CommitSelection(gsCells);
        }
        // The flag makes the following context popup show the built-in menu for the committed row,
        // column or cell.
        FBuiltInPending = true;
        SetGridCursor(FUserCursor);
      }
    }
  }
  // The designer hears of the press after the grid has handled it.
  FireDesignMouseHook(DesignMouseDownHook, this, Button, Shift, X, Y);
}

void TVxGridEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  bool Design = DesignMode == 1;
  if (Design) ClearSelections();
  // The pending selection is committed with the kind the cursor shows, but not at the end of a
  // sizing drag.
  if (FSizingMode == -1 && FPending.Left >= 0)
    CommitSelection(FGridCursor == crRowSelect ? gsRows : FGridCursor == crColSelect ? gsColumns : gsCells);
  if (!Design && DesignSelectHook) {
    // The designer hears of the selected column items, row items or cell views.
    TVxGridSelection Selected;
    // Per selection, a column selection gives one item per column, a row selection one per row,
    // and a cell selection every cell view; indices past the counts are skipped.
    for (const TVxGridSelItem& S : FSelects) {
      for (int R = S.Rect.Top; R <= S.Rect.Bottom; ++R)
        for (int C = S.Rect.Left; C <= S.Rect.Right; ++C) {
          if (S.Kind == gsColumns && R == S.Rect.Top && C < ColCount()) Selected.Items.push_back(FCols->Items(C));
          if (S.Kind == gsRows && C == S.Rect.Left && R < RowCount()) Selected.Items.push_back(FRows->Items(R));
          if (S.Kind == gsCells && C < ColCount() && R < RowCount()) Selected.Items.push_back(Cell(C, R));
        }
    }
    DesignSelectHook(&Selected);
  }
  FMouseDown = false;
  // Ends every drag and sizing, whatever the button.
  FSizingMode = -1;
  FireDesignMouseHook(DesignMouseUpHook, this, Button, Shift, X, Y);
}

void TVxGridEdit::DoContextPopup(const TPoint& MousePos, bool& Handled) {
  // The built-in menu appears once per right click that set the flag, at the mouse's screen point;
  // other popups go the inherited way.
  if (FBuiltInPending) {
    FBuiltInPending = false;
    Handled = true;
    TPoint P = ClientToScreen(MousePos);
    FBuiltInMenu->SetPopupComponent(this);
    FBuiltInMenu->Popup(P.X, P.Y);
    return;
  }
  inherited::DoContextPopup(MousePos, Handled);
}

// --- Design hooks --------------------------------------------------------------------------------

void TVxGridEdit::SetName(const std::string& NewName) {
  inherited::SetName(NewName);
  // No name hook fires during destruction.
  if (!FDestroying) FireDesignHook(DesignNameHook, this);
}

void TVxGridEdit::SetParent(TWinControl* AParent) {
  inherited::SetParent(AParent);
  // No parent hook fires while the grid is being destroyed by either flag.
  if (!FDestroying && !ComponentState().Contains(csDestroying)) FireDesignHook(DesignParentHook, this);
}

void TVxGridEdit::SetFocus() {
  inherited::SetFocus();
  if (!FDestroying) FireDesignHook(DesignSelectHook, this);
}

VX_CLASS_IMPL(TVxGridSelection) {}

void RegisterGridEditClasses() {
  // Makes the grid, its items and its cell views known by class, so form files can name them.
  RegisterClasses({TVxGridEdit::StaticClass(), TVxGridEditCellsItem::StaticClass(), TVxGridEditCell::StaticClass()});
}

}  // namespace vx
