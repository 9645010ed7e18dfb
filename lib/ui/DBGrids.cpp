/*
 * Builds a data grid over a dataset, together with its columns, their titles, the link that
 * carries the dataset's notices and the list of marked rows. TDBGridColumns holds TColumn items,
 * each with a TColumnTitle. A setting left unset on a column or title follows the field or the
 * grid, and the column's FAssignedValues records which settings were set. TGridDataLink passes
 * each dataset notice to the grid. The grid lays out its rows as a window of the link's record
 * buffers, under a title row and beside an indicator column. Moving between rows calls MoveBy on
 * the dataset, and UpdateActive then makes the grid follow the record. InternalLayout does every
 * layout and waits while BeginLayout/EndLayout or another layout is running.
 */
#include "ui/DBGrids.h"

#include <algorithm>

#include "data/DataSet.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"
#include "rtl/StringList.h"
#include "ui/Consts.h"
#include "ui/Forms.h"

namespace vx {

namespace {

// The indicator column's width.
constexpr int IndicatorWidth = 11;

// The fields whose text the editor cannot show.
bool IsNonTextType(TFieldType T) {
  // CanEditModify refuses these types unless the field has an OnSetText handler.
  switch (T) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
    case ftADT:
    case ftArray:
    case ftReference:
    case ftDataSet: return true;
    default: return false;
  }
}

// Copies the default into a font not set on its owner; the copy is no setting (Refreshing).
void FollowFont(TFont* Own, TFont* Default, bool& Refreshing) {
  // With no default, as for a column or title not in a grid, the own font keeps whatever it last
  // held.
  if (!Default) return;
  // Refreshing stays true across the Assign, so the font's OnChange handler treats the copy as a
  // refresh and does not mark the font as set. TFinally clears the flag even when Assign throws.
  Refreshing = true;
  TFinally Done([&Refreshing] { Refreshing = false; });
  Own->Assign(Default);
}

}  // namespace

// --- TColumnTitle ------------------------------------------------------------------------------

VX_CLASS_IMPL(TColumnTitle) {
  // A title setting is written only when its flag is in the column's FAssignedValues. An unset one
  // is derived again when it is read.
  P.Prop("Alignment", &TColumnTitle::Alignment, &TColumnTitle::SetAlignment)
      .Stored(&TColumnTitle::IsAlignmentStored);
  P.Prop("Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption).Stored(&TColumnTitle::IsCaptionStored);
  P.Prop("Color", &TColumnTitle::Color, &TColumnTitle::SetColor).Stored(&TColumnTitle::IsColorStored);
  P.Prop("Font", &TColumnTitle::Font, &TColumnTitle::SetFont).Stored(&TColumnTitle::IsFontStored);
}

// Every change to the title's font passes through FontChanged, which marks the title font as set
// on the column unless FollowFont is copying into it.
TColumnTitle::TColumnTitle(TColumn* Column) : FColumn(Column), FFont(std::make_unique<TFont>()) {
  FFont->OnChange = [this](TObject*) { FontChanged(); };
}

TColumnTitle::~TColumnTitle() = default;

TPersistent* TColumnTitle::GetOwner() { return FColumn; }

// Only the settings the source's column marked as assigned are copied, so the others go on
// following their defaults here. A source title without a column copies nothing, and settings
// already assigned on this title stay as they are.
void TColumnTitle::Assign(TPersistent* Source) {
  auto* T = dynamic_cast<TColumnTitle*>(Source);
  if (!T) return inherited::Assign(Source);
  TColumnValues V = T->FColumn ? T->FColumn->FAssignedValues : TColumnValues{};
  if (V.Contains(cvTitleAlignment)) SetAlignment(T->Alignment());
  if (V.Contains(cvTitleColor)) SetColor(T->Color());
  if (V.Contains(cvTitleCaption)) SetCaption(T->Caption());
  if (V.Contains(cvTitleFont)) SetFont(T->Font());
}

// The flags live on the column, not the title, so a title without a column never counts a setting
// as stored.
bool TColumnTitle::IsAlignmentStored() const {
  return FColumn && FColumn->FAssignedValues.Contains(cvTitleAlignment);
}
bool TColumnTitle::IsCaptionStored() const { return FColumn && FColumn->FAssignedValues.Contains(cvTitleCaption); }
bool TColumnTitle::IsColorStored() const { return FColumn && FColumn->FAssignedValues.Contains(cvTitleColor); }
bool TColumnTitle::IsFontStored() const { return FColumn && FColumn->FAssignedValues.Contains(cvTitleFont); }

// An unset title alignment is always taLeftJustify, whatever the field's alignment.
TAlignment TColumnTitle::Alignment() const { return IsAlignmentStored() ? FAlignment : taLeftJustify; }

void TColumnTitle::SetAlignment(TAlignment Value) {
  // An equal value still goes through while the setting is unset, so setting the default value
  // explicitly marks it as assigned.
  if (IsAlignmentStored() && Value == FAlignment) return;
  FAlignment = Value;
  // Without a column the value is kept but not marked, so the getter goes on returning the
  // default.
  if (FColumn) {
    FColumn->FAssignedValues.Include(cvTitleAlignment);
    FColumn->Changed(false);
  }
}

// The default caption is the resolved field's DisplayLabel, or else the bare FieldName (as before
// the dataset opens), or empty without a column.
std::string TColumnTitle::DefaultCaption() const {
  if (!FColumn) return {};
  if (TField* F = FColumn->Field()) return F->DisplayLabel();
  return FColumn->FieldName();
}

std::string TColumnTitle::Caption() const { return IsCaptionStored() ? FCaption : DefaultCaption(); }

void TColumnTitle::SetCaption(const std::string& Value) {
  if (IsCaptionStored() && Value == FCaption) return;
  FCaption = Value;
  if (FColumn) {
    FColumn->FAssignedValues.Include(cvTitleCaption);
    FColumn->Changed(false);
  }
}

// The grid's FixedColor, or clBtnFace for a title outside any grid.
TColor TColumnTitle::DefaultColor() const {
  TCustomDBGrid* G = FColumn ? FColumn->Grid() : nullptr;
  return G ? G->FixedColor() : clBtnFace;
}

TColor TColumnTitle::Color() const { return IsColorStored() ? FColor : DefaultColor(); }

void TColumnTitle::SetColor(TColor Value) {
  if (IsColorStored() && Value == FColor) return;
  FColor = Value;
  if (FColumn) {
    FColumn->FAssignedValues.Include(cvTitleColor);
    FColumn->Changed(false);
  }
}

// Null outside a grid, in which case FollowFont leaves the title's font untouched.
TFont* TColumnTitle::DefaultFont() const {
  TCustomDBGrid* G = FColumn ? FColumn->Grid() : nullptr;
  return G ? G->TitleFont() : nullptr;
}

// Each read of an unset font copies the grid's title font in again. The const_cast allows that
// refresh from a const getter.
TFont* TColumnTitle::Font() const {
  // A font not set here follows the grid's title font.
  auto* Self = const_cast<TColumnTitle*>(this);
  if (!IsFontStored()) FollowFont(Self->FFont.get(), DefaultFont(), Self->FRefreshingFont);
  return FFont.get();
}

// A change outside a column is not recorded anywhere.
void TColumnTitle::FontChanged() {
  if (FRefreshingFont || !FColumn) return;
  FColumn->FAssignedValues.Include(cvTitleFont);
  FColumn->Changed(false);
}

// Only the four title flags are cleared, and the stored colour, alignment and font are simply
// ignored from then on. Changed fires only when one of the flags was set, which spares a relayout
// when nothing changes.
void TColumnTitle::RestoreDefaults() {
  if (!FColumn) return;
  bool Had = !(FColumn->FAssignedValues * TColumnValues{cvTitleAlignment, cvTitleColor, cvTitleCaption, cvTitleFont})
                  .Empty();
  FColumn->FAssignedValues -= TColumnValues{cvTitleAlignment, cvTitleColor, cvTitleCaption, cvTitleFont};
  FCaption.clear();
  if (Had) FColumn->Changed(false);
}

// --- TColumn ---------------------------------------------------------------------------------------

VX_CLASS_IMPL(TColumn) {
  // Properties with a Stored predicate are written only when set on the column. The others are
  // compared against their Default.
  P.Prop("Alignment", &TColumn::Alignment, &TColumn::SetAlignment).Stored(&TColumn::IsAlignmentStored);
  P.Prop("ButtonStyle", &TColumn::ButtonStyle, &TColumn::SetButtonStyle).Default(cbsAuto);
  P.Prop("Color", &TColumn::Color, &TColumn::SetColor).Stored(&TColumn::IsColorStored);
  P.Prop("DropDownRows", &TColumn::DropDownRows, &TColumn::SetDropDownRows).Default(7);
  P.Prop("FieldName", &TColumn::FieldName, &TColumn::SetFieldName);
  P.Prop("Font", &TColumn::Font, &TColumn::SetFont).Stored(&TColumn::IsFontStored);
  P.Prop("ImeMode", &TColumn::ImeMode, &TColumn::SetImeMode).Default(imDontCare);
  P.Prop("ImeName", &TColumn::ImeName, &TColumn::SetImeName);
  P.Prop("PickList", &TColumn::PickList, &TColumn::SetPickList);
  P.Prop("ReadOnly", &TColumn::ReadOnly, &TColumn::SetReadOnly).Stored(&TColumn::IsReadOnlyStored);
  P.Prop("Title", &TColumn::Title, &TColumn::SetTitle);
  P.Prop("Visible", &TColumn::Visible, &TColumn::SetVisible).Default(true);
  P.Prop("Width", &TColumn::Width, &TColumn::SetWidth).Stored(&TColumn::IsWidthStored);
}

// Changes to the column's font reach FontChanged, which marks the font as the column's own.
TColumn::TColumn(TCollection* Collection)
    : TCollectionItem(Collection), FFont(std::make_unique<TFont>()), FTitle(std::make_unique<TColumnTitle>(this)) {
  FFont->OnChange = [this](TObject*) { FontChanged(); };
}

// Leaving the collection here runs its Notify and Update while the column's members still exist.
TColumn::~TColumn() {
  // The collection's notices look at the column: it leaves while whole.
  SetCollection(nullptr);
}

// A column outside a TDBGridColumns has no grid, and every default then falls back to a constant.
TCustomDBGrid* TColumn::Grid() const {
  auto* C = dynamic_cast<TDBGridColumns*>(Collection());
  return C ? C->Grid() : nullptr;
}

// The column is named by its field name, or the collection item's default name when that is empty.
std::string TColumn::GetDisplayName() {
  return FFieldName.empty() ? inherited::GetDisplayName() : FFieldName;
}

// The lookup is cached. FFieldResolved is set only when an active dataset was there, so a lookup
// made while the link is inactive is tried again on the next read. A name the dataset lacks
// resolves to null and stays so until the name changes or InternalLayout clears the flag.
TField* TColumn::Field() const {
  if (!FFieldResolved) {
    FField = nullptr;
    TCustomDBGrid* G = Grid();
    TDataSet* D = G && G->DataLink()->Active() ? G->DataLink()->DataSet() : nullptr;
    if (D && !FFieldName.empty()) FField = D->FindField(FFieldName);
    FFieldResolved = D != nullptr;
  }
  return FField;
}

void TColumn::SetField(TField* Value) {
  // Field() resolves first, so setting the field the name already finds changes nothing.
  if (Value == Field()) return;
  FField = Value;
  FFieldResolved = true;
  // The name follows the field, so a later re-resolve finds the same field. A null field clears
  // the name.
  FFieldName = Value ? Value->FieldName() : std::string();
  Changed(false);
}

void TColumn::SetFieldName(const std::string& Value) {
  if (Value == FFieldName) return;
  FFieldName = Value;
  // The field is looked up again lazily on the next read.
  FFieldResolved = false;
  Changed(false);
}

TAlignment TColumn::DefaultAlignment() const {
  TField* F = Field();
  // The field's own alignment, or left without a field.
  return F ? F->Alignment() : taLeftJustify;
}

TAlignment TColumn::Alignment() const { return IsAlignmentStored() ? FAlignment : DefaultAlignment(); }

void TColumn::SetAlignment(TAlignment Value) {
  if (IsAlignmentStored() && Value == FAlignment) return;
  FAlignment = Value;
  FAssignedValues.Include(cvAlignment);
  Changed(false);
}

// ButtonStyle has no assigned flag. It is streamed against its Default(cbsAuto) instead.
void TColumn::SetButtonStyle(TColumnButtonStyle Value) {
  if (Value == FButtonStyle) return;
  FButtonStyle = Value;
  Changed(false);
}

TColor TColumn::DefaultColor() const {
  TCustomDBGrid* G = Grid();
  // The grid's Color, or clWindow for a column outside any grid.
  return G ? G->Color() : clWindow;
}

TColor TColumn::Color() const { return IsColorStored() ? FColor : DefaultColor(); }

void TColumn::SetColor(TColor Value) {
  if (IsColorStored() && Value == FColor) return;
  FColor = Value;
  FAssignedValues.Include(cvColor);
  Changed(false);
}

TFont* TColumn::DefaultFont() const {
  TCustomDBGrid* G = Grid();
  return G ? G->Font() : nullptr;
}

TFont* TColumn::Font() const {
  // A font not set here follows the grid's font.
  auto* Self = const_cast<TColumn*>(this);
  // As with the title, each read of an unset font copies the grid's font in again.
  if (!IsFontStored()) FollowFont(Self->FFont.get(), DefaultFont(), Self->FRefreshingFont);
  return FFont.get();
}

// Unlike the title, the change is recorded even for a column outside a collection.
void TColumn::FontChanged() {
  if (FRefreshingFont) return;
  FAssignedValues.Include(cvFont);
  Changed(false);
}

// Made on first read, so any read of PickList, including those in GetEditStyle and the editor's
// drop-down, allocates an empty list.
TStrings* TColumn::PickList() const {
  if (!FPickList) FPickList = std::make_unique<TStringList>();
  return FPickList.get();
}

void TColumn::SetPickList(TStrings* Value) {
  // A null value drops the list, and the next read then makes a new empty one.
  if (!Value) {
    FPickList.reset();
    return;
  }
  PickList()->Assign(Value);
}

// Read-only by default when either the grid or the field is read-only.
bool TColumn::DefaultReadOnly() const {
  TCustomDBGrid* G = Grid();
  TField* F = Field();
  return (G && G->ReadOnly()) || (F && F->ReadOnly());
}

bool TColumn::ReadOnly() const { return IsReadOnlyStored() ? FReadOnly : DefaultReadOnly(); }

void TColumn::SetReadOnly(bool Value) {
  if (IsReadOnlyStored() && Value == FReadOnly) return;
  FReadOnly = Value;
  FAssignedValues.Include(cvReadOnly);
  Changed(false);
}

void TColumn::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed(true);
}

// Outside a grid the default is 64, and without a field it is the grid's DefaultColWidth.
// Otherwise it is DisplayWidth times the width of "0", plus 4, widened to the title caption plus 4
// when titles show. For example, DisplayWidth 10 with a 7-pixel "0" gives 74; a 90-pixel caption
// raises that to 94.
int TColumn::DefaultWidth() const {
  TCustomDBGrid* G = Grid();
  if (!G) return 64;
  TField* F = Field();
  if (!F) return G->DefaultColWidth();
  // The field's width in average characters, or the title's when that is wider.
  TCanvas* C = G->Canvas();
  // This changes the grid canvas's font as a side effect. InternalLayout sets the font again
  // before each of its measurements.
  C->SetFont(Font());
  int W = F->DisplayWidth() * C->TextWidth("0") + 4;
  if (G->Options().Contains(dgTitles)) {
    C->SetFont(FTitle->Font());
    W = std::max(W, C->TextWidth(FTitle->Caption()) + 4);
  }
  return W;
}

// A column shows only when it and its field are visible. A column with no field still shows.
bool TColumn::Showing() const {
  if (!FVisible) return false;
  TField* F = Field();
  return !F || F->Visible();
}

int TColumn::Width() const {
  // A hidden column reports -1, which SetColumnAttributes hands to the base grid as it stands.
  if (!Showing()) return -1;
  return IsWidthStored() ? FWidth : DefaultWidth();
}

void TColumn::SetWidth(int Value) {
  // A negative width is dropped without marking anything, so a -1 read back never becomes the
  // column's own width.
  if (Value < 0) return;
  if (IsWidthStored() && Value == FWidth) return;
  FWidth = Value;
  FAssignedValues.Include(cvWidth);
  Changed(false);
}

// Every flag goes, along with the title caption and the pick list. Changed fires only when some
// flag was set, so the pick list can be dropped without a notice.
void TColumn::RestoreDefaults() {
  bool Had = !FAssignedValues.Empty();
  FAssignedValues = {};
  FTitle->FCaption.clear();
  FPickList.reset();
  if (Had) Changed(false);
}

// Collection BeginUpdate/EndUpdate bracket the many setter calls, and TFinally closes the bracket
// even when a setter throws.
void TColumn::Assign(TPersistent* Source) {
  auto* C = dynamic_cast<TColumn*>(Source);
  if (!C) return inherited::Assign(Source);
  if (Collection()) Collection()->BeginUpdate();
  TFinally Done([this] {
    if (Collection()) Collection()->EndUpdate();
  });
  // Clearing first means every setting the source left unset ends up unset here too.
  RestoreDefaults();
  // The name is taken directly, without a Changed, and the field is looked up again on the next
  // read.
  FFieldName = C->FFieldName;
  FFieldResolved = false;
  TColumnValues V = C->FAssignedValues;
  if (V.Contains(cvColor)) SetColor(C->Color());
  // FWidth is read directly, because Width() would give -1 for a hidden column or a derived width
  // for an unset one.
  if (V.Contains(cvWidth)) SetWidth(C->FWidth);
  if (V.Contains(cvFont)) SetFont(C->Font());
  if (V.Contains(cvAlignment)) SetAlignment(C->Alignment());
  if (V.Contains(cvReadOnly)) SetReadOnly(C->ReadOnly());
  if (V.Contains(cvImeMode)) SetImeMode(C->ImeMode());
  if (V.Contains(cvImeName)) SetImeName(C->ImeName());
  FTitle->Assign(C->Title());
  // Visibility, button style and drop-down rows are always copied. The pick list is copied only
  // when the source has one, and RestoreDefaults has already dropped this column's own.
  SetVisible(C->Visible());
  SetButtonStyle(C->ButtonStyle());
  SetDropDownRows(C->DropDownRows());
  if (C->FPickList) SetPickList(C->FPickList.get());
}

// --- TDBGridColumns ---------------------------------------------------------------------------------

VX_CLASS_IMPL(TDBGridColumns) {}

TDBGridColumns::TDBGridColumns(TCustomDBGrid* Grid, TClass ColumnClass) : TCollection(ColumnClass), FGrid(Grid) {}

// FGrid is cleared before Clear, so the Notify and Update calls made while the columns go never
// reach a grid that is being destroyed.
TDBGridColumns::~TDBGridColumns() {
  FGrid = nullptr;
  Clear();
}

TPersistent* TDBGridColumns::GetOwner() { return FGrid; }

TColumn* TDBGridColumns::Items(int Index) const { return static_cast<TColumn*>(TCollection::Items(Index)); }

TColumn* TDBGridColumns::Add() { return static_cast<TColumn*>(TCollection::Add()); }

TColumn* TDBGridColumns::AddDefault() {
  // FAddingDefault stops Notify from deleting the other columns made from the fields, and FStored
  // false marks the new column as one of those.
  FAddingDefault = true;
  TFinally Done([this] { FAddingDefault = false; });
  auto* C = Add();
  C->FStored = false;
  return C;
}

// The state is customized as soon as one column is stored. An empty collection counts as default.
TDBGridColumnsState TDBGridColumns::State() const {
  for (int I = 0; I < Count(); ++I)
    if (Items(I)->FStored) return csCustomized;
  return csDefault;
}

void TDBGridColumns::SetState(TDBGridColumnsState Value) {
  if (Value == State()) return;
  // The next layout then rebuilds the columns from the visible fields.
  if (Value == csDefault) {
    Clear();
  } else {
    // The columns made from the fields stay, as the program's own now.
    for (int I = 0; I < Count(); ++I) Items(I)->FStored = true;
  }
  if (FGrid) FGrid->LayoutChanged();
}

void TDBGridColumns::RebuildColumns() {
  // Every field gets a column through Add, invisible fields too. With no active link the
  // collection is left empty, and BeginUpdate folds the notices into one.
  TDataSet* D = FGrid && FGrid->DataLink()->Active() ? FGrid->DataLink()->DataSet() : nullptr;
  BeginUpdate();
  TFinally Done([this] { EndUpdate(); });
  Clear();
  if (!D) return;
  for (int I = 0; I < D->FieldCount(); ++I) Add()->SetField(D->Fields()->Fields(I));
}

void TDBGridColumns::RestoreDefaults() {
  BeginUpdate();
  TFinally Done([this] { EndUpdate(); });
  for (int I = 0; I < Count(); ++I) Items(I)->RestoreDefaults();
}

void TDBGridColumns::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  // A column added outside AddDefault deletes every other column whose FStored is false. The loop
  // counts down so that deleting does not shift the indexes still to visit. For example, with
  // three columns made from fields, adding one column of the program's own leaves only that
  // column.
  inherited::Notify(Item, Action);
  // A column of the program's own replaces the ones made from the fields.
  if (Action == cnAdded && !FAddingDefault) {
    for (int I = Count() - 1; I >= 0; --I)
      if (Items(I) != Item && !Items(I)->FStored) Delete(I);
  }
}

// Any column change lays the grid out again, when the column is in a grid.
void TDBGridColumns::Update(TCollectionItem*) {
  if (FGrid) FGrid->LayoutChanged();
}

// --- TGridDataLink -------------------------------------------------------------------------------------

VX_CLASS_IMPL(TGridDataLink) {}

// FGrid is cleared when the link goes, so each handler below checks it before reaching the grid.
TGridDataLink::TGridDataLink(TCustomDBGrid* Grid) : FGrid(Grid) {}
TGridDataLink::~TGridDataLink() { FGrid = nullptr; }

TField* TGridDataLink::Fields(int Index) const {
  // An index out of range gives null, and ValidFieldIndex relies on that.
  return Index >= 0 && Index < FieldCount() ? FFields[Index] : nullptr;
}

// Gives the column position mapped to the field, or -1 when the field is not mapped.
int TGridDataLink::GetMappedIndex(TField* Field) const {
  for (int I = 0; I < FieldCount(); ++I)
    if (FFields[I] == Field) return I;
  return -1;
}

bool TGridDataLink::AddMapping(const std::string& FieldName) {
  TField* F = Active() && !FieldName.empty() ? DataSet()->FindField(FieldName) : nullptr;
  FFields.push_back(F);
  return F != nullptr;
}

// Without a grid the fields count as default.
bool TGridDataLink::DefaultFields() const { return !FGrid || FGrid->Columns()->State() == csDefault; }

// Discards pending editor text. RecordChanged(nullptr) repaints the whole grid and reloads the
// editor when its text differs from the field.
void TGridDataLink::Reset() {
  if (FModified) {
    FModified = false;
    RecordChanged(nullptr);
  }
}

// This notice and the following ones clear the pending-edit flag after the grid has reacted, since
// the editor text no longer belongs to the record shown.
void TGridDataLink::ActiveChanged() {
  if (FGrid) FGrid->LinkActive(Active());
  FModified = false;
}

void TGridDataLink::DataSetChanged() {
  if (FGrid) FGrid->DataChanged();
  FModified = false;
}

void TGridDataLink::DataSetScrolled(int Distance) {
  if (FGrid) FGrid->Scroll(Distance);
}

// Only a field mapped to a column is handled. Handled becomes true only when the grid selected
// that field's column and holds the focus, and otherwise it is left for other controls.
void TGridDataLink::FocusControl(TField* Field, bool& Handled) {
  if (!FGrid || Handled || GetMappedIndex(Field) < 0) return;
  FGrid->SetSelectedField(Field);
  if (FGrid->SelectedField() == Field && FGrid->AcquireFocus()) Handled = true;
}

void TGridDataLink::EditingChanged() {
  if (FGrid) FGrid->EditingChanged();
}

void TGridDataLink::LayoutChanged() {
  if (FGrid) FGrid->DataLayoutChanged();
}

void TGridDataLink::RecordChanged(TField* Field) {
  if (FGrid) FGrid->RecordChanged(Field);
  FModified = false;
}

void TGridDataLink::UpdateData() {
  // FInUpdateData stops a nested call while the grid writes the editor text into the field.
  if (FInUpdateData) return;
  FInUpdateData = true;
  TFinally Done([this] { FInUpdateData = false; });
  // Writes only when text is pending, through the grid's UpdateData, which sets the selected
  // field's text.
  if (FGrid && FModified) FGrid->UpdateData();
  FModified = false;
}

// --- TBookmarkList -------------------------------------------------------------------------------------

TDataSet* TBookmarkList::DataSet() const { return FGrid->DataLink()->DataSet(); }

// The list is kept sorted by the dataset's own CompareBookmarks, so its order is the dataset's
// order and Find can search by halves.
int TBookmarkList::Compare(const TBookmarkStr& A, const TBookmarkStr& B) const {
  return DataSet()->CompareBookmarks(A, B);
}

const TBookmarkStr& TBookmarkList::Items(int Index) const {
  // Out-of-range indexes throw EListError rather than reading past the vector.
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FList[Index];
}

// Searches by halves. On a miss, Index is where the item would be inserted: for [b1, b3] and b2,
// Lo ends at 1.
bool TBookmarkList::Find(const TBookmarkStr& Item, int& Index) const {
  int Lo = 0, Hi = Count() - 1;
  while (Lo <= Hi) {
    int Mid = (Lo + Hi) / 2;
    int C = Compare(FList[Mid], Item);
    if (C < 0) Lo = Mid + 1;
    else if (C > 0) Hi = Mid - 1;
    else {
      Index = Mid;
      return true;
    }
  }
  Index = Lo;
  return false;
}

int TBookmarkList::IndexOf(const TBookmarkStr& Item) const {
  int I;
  return Find(Item, I) ? I : -1;
}

// A record without a bookmark, such as in an empty dataset, never counts as selected.
bool TBookmarkList::CurrentRowSelected() const {
  if (!FGrid->DataLink()->Active()) return false;
  TBookmarkStr B = DataSet()->Bookmark();
  return !B.empty() && IndexOf(B) >= 0;
}

// Acts on the dataset's current record, inserting at Find's position so the order holds. Nothing
// happens when the mark already matches, and otherwise the grid's current row is repainted.
void TBookmarkList::SetCurrentRowSelected(bool Value) {
  if (!FGrid->DataLink()->Active()) return;
  TBookmarkStr B = DataSet()->Bookmark();
  if (B.empty()) return;
  int I;
  bool Found = Find(B, I);
  if (Found == Value) return;
  if (Value) FList.insert(FList.begin() + I, B);
  else FList.erase(FList.begin() + I);
  FGrid->InvalidateRow(FGrid->Row());
}

void TBookmarkList::Clear() {
  if (FList.empty()) return;
  FList.clear();
  FGrid->Invalidate();
}

// Deletes every marked record. DisableControls stops repaints on each delete, and TFinally
// re-enables them even when a delete throws.
void TBookmarkList::Delete() {
  TDataSet* D = DataSet();
  if (!D) return;
  D->DisableControls();
  TFinally Done([D] { D->EnableControls(); });
  // The last first, so that the bookmarks before it stay good.
  while (!FList.empty()) {
    // Each bookmark leaves the list before its delete, so one whose delete throws is gone while
    // the rest stay marked. Bookmarks no longer valid are skipped.
    TBookmarkStr B = FList.back();
    FList.pop_back();
    if (!D->BookmarkValid(B)) continue;
    D->GotoBookmark(B);
    D->Delete();
  }
  FGrid->Invalidate();
}

// Drops the bookmarks the dataset no longer knows. It returns true, after repainting, only when
// one was dropped.
bool TBookmarkList::Refresh() {
  TDataSet* D = DataSet();
  if (!D) return false;
  size_t Before = FList.size();
  std::erase_if(FList, [D](const TBookmarkStr& B) { return !D->BookmarkValid(B); });
  if (FList.size() == Before) return false;
  FGrid->Invalidate();
  return true;
}

// The marks are cleared whether the link opened or closed.
void TBookmarkList::LinkActive(bool) { FList.clear(); }

// --- TCustomDBGrid: construction, data, settings ------------------------------------------------------------

VX_CLASS_IMPL(TCustomDBGrid) {}

// The title font starts as a copy of the grid's font. OnChange is attached after that copy, so
// FTitleFontAssigned stays false and the title font keeps following the grid's font.
TCustomDBGrid::TCustomDBGrid(TComponent* AOwner)
    : TCustomGrid(AOwner), FBookmarks(std::make_unique<TBookmarkList>(this)), FTitleFont(std::make_unique<TFont>()) {
  FTitleFont->Assign(Font());
  FTitleFont->OnChange = [this](TObject*) { TitleFontChanged(); };
  UpdateBaseOptions();
  // The base grid starts with two columns and two rows before any layout.
  TCustomGrid::SetColCount(2);
  TCustomGrid::SetRowCount(2);
  SetDefaultColWidth(64);
}

TCustomDBGrid::~TCustomDBGrid() {
  // Destroying sets csDestroying, which makes InternalLayout return at once during teardown.
  Destroying();
  // The link goes before the columns: its last notices must not reach a half-gone grid.
  if (FDataLink) FDataLink->SetDataSource(nullptr);
  FDataLink.reset();
  FColumns.reset();
}

TGridDataLink* TCustomDBGrid::DataLink() const {
  // Made on first use through the virtual CreateDataLink, so a descendant's override is the one
  // called. The const_cast lets const getters create it.
  if (!FDataLink) FDataLink.reset(const_cast<TCustomDBGrid*>(this)->CreateDataLink());
  return FDataLink.get();
}

TDBGridColumns* TCustomDBGrid::Columns() const {
  // Likewise made on first use through the virtual CreateColumns.
  if (!FColumns) FColumns.reset(const_cast<TCustomDBGrid*>(this)->CreateColumns());
  return FColumns.get();
}

TDBGridColumns* TCustomDBGrid::CreateColumns() { return new TDBGridColumns(this, TColumn::StaticClass()); }
TGridDataLink* TCustomDBGrid::CreateDataLink() { return new TGridDataLink(this); }

TDataSource* TCustomDBGrid::DataSource() const { return DataLink()->DataSource(); }

// The marks are cleared for the new source. FreeNotification lets Notification drop the source
// when it is freed, and LinkActive runs for the new state.
void TCustomDBGrid::SetDataSource(TDataSource* Value) {
  if (Value == DataSource()) return;
  FBookmarks->Clear();
  DataLink()->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
  LinkActive(DataLink()->Active());
}

int TCustomDBGrid::FieldCount() const { return DataLink()->FieldCount(); }
TField* TCustomDBGrid::Fields(int Index) const { return DataLink()->Fields(Index); }
bool TCustomDBGrid::ValidFieldIndex(int FieldIndex) const { return DataLink()->Fields(FieldIndex) != nullptr; }

// Maps the current raw grid column to a column index, so with the indicator, raw column 1 is
// column 0.
int TCustomDBGrid::SelectedIndex() const { return RawToDataColumn(Col()); }

void TCustomDBGrid::SetSelectedIndex(int Value) {
  int Raw = DataToRawColumn(Value);
  // An index that would land on the indicator or beyond the last column is ignored.
  if (Raw < TCustomGrid::FixedCols() || Raw >= ColCount()) return;
  MoveColRow(Raw, Row(), true, true);
}

TField* TCustomDBGrid::SelectedField() const {
  int I = SelectedIndex();
  return I >= 0 && I < Columns()->Count() ? Columns()->Items(I)->Field() : nullptr;
}

// Selects the first column bound to the field. A field with no column, or null, changes nothing.
void TCustomDBGrid::SetSelectedField(TField* Value) {
  if (!Value) return;
  for (int I = 0; I < Columns()->Count(); ++I)
    if (Columns()->Items(I)->Field() == Value) {
      SetSelectedIndex(I);
      return;
    }
}

void TCustomDBGrid::SetOptions(TDBGridOptions Value) {
  if (Value == FOptions) return;
  // Turning multi-select off drops every mark.
  bool MultiOff = FOptions.Contains(dgMultiSelect) && !Value.Contains(dgMultiSelect);
  FOptions = Value;
  if (MultiOff) FBookmarks->Clear();
  // The offsets are 0 or 1, for the indicator column and the title row.
  FIndicatorOffset = Value.Contains(dgIndicator) ? 1 : 0;
  FTitleOffset = Value.Contains(dgTitles) ? 1 : 0;
  UpdateBaseOptions();
  LayoutChanged();
}

// The base grid's options that the data grid's stand for.
void TCustomDBGrid::UpdateBaseOptions() {
  // Only row sizing, thumb tracking and focus-selected drawing survive from the base options.
  // Every other base option is rebuilt from FOptions each time.
  TGridOptions G = TCustomGrid::Options() * TGridOptions{goRowSizing, goThumbTracking, goDrawFocusSelected};
  if (FOptions.Contains(dgEditing)) G.Include(goEditing);
  if (FOptions.Contains(dgAlwaysShowEditor)) G.Include(goAlwaysShowEditor);
  if (FOptions.Contains(dgTabs)) G.Include(goTabs);
  if (FOptions.Contains(dgRowSelect)) G.Include(goRowSelect);
  if (FOptions.Contains(dgColLines)) G += TGridOptions{goFixedVertLine, goVertLine};
  if (FOptions.Contains(dgRowLines)) G += TGridOptions{goFixedHorzLine, goHorzLine};
  if (FOptions.Contains(dgColumnResize)) G += TGridOptions{goColSizing, goColMoving};
  TCustomGrid::SetOptions(G);
}

void TCustomDBGrid::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  LayoutChanged();
}

void TCustomDBGrid::TitleFontChanged() {
  // FSettingTitleFont tells the grid's own copy in CMFontChanged apart from a change by the
  // program. After a change by the program, the title font stops following the grid's font.
  if (FSettingTitleFont) return;
  FTitleFontAssigned = true;
  LayoutChanged();
}

void TCustomDBGrid::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  // The title font follows the grid's new font only while the program has not set it.
  if (!FTitleFontAssigned) {
    FSettingTitleFont = true;
    TFinally Done([this] { FSettingTitleFont = false; });
    FTitleFont->Assign(Font());
  }
  LayoutChanged();
}

void TCustomDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // A freed data source is dropped, which also clears the marks and lays out with no data.
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
}

// InternalLayout skips while csLoading, so the layout after streaming happens here.
void TCustomDBGrid::Loaded() {
  inherited::Loaded();
  LayoutChanged();
}

// With the handle now made, UpdateActive and DataChanged can act.
void TCustomDBGrid::CreateWnd() {
  inherited::CreateWnd();
  LayoutChanged();
}

// --- Layout ---------------------------------------------------------------------------------------------------

void TCustomDBGrid::BeginLayout() { ++FLayoutLock; }

void TCustomDBGrid::EndLayout() {
  // An EndLayout without a matching BeginLayout is ignored. The one that brings the count to zero
  // runs a layout only when one was asked for.
  if (FLayoutLock == 0) return;
  if (--FLayoutLock == 0 && FLayoutPending) LayoutChanged();
}

void TCustomDBGrid::BeginUpdate() { ++FUpdateLock; }

void TCustomDBGrid::EndUpdate() {
  // The EndUpdate that brings the count to zero repaints through DataChanged, which is skipped
  // while the count is above zero.
  if (FUpdateLock > 0 && --FUpdateLock == 0) DataChanged();
}

void TCustomDBGrid::LayoutChanged() {
  // A request made under a lock, or during InternalLayout itself, only sets FLayoutPending. The
  // next EndLayout that reaches zero acts on it.
  if (FLayoutLock > 0 || FInLayout) {
    FLayoutPending = true;
    return;
  }
  InternalLayout();
}

void TCustomDBGrid::DataLayoutChanged() { LayoutChanged(); }

// Skipped while loading or destroying. Loaded runs it afterwards.
void TCustomDBGrid::InternalLayout() {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  FInLayout = true;
  // The raised lock turns the layout requests made by column changes below into FLayoutPending
  // instead of nested layouts.
  ++FLayoutLock;
  TFinally Done([this] {
    --FLayoutLock;
    FInLayout = false;
  });
  FLayoutPending = false;
  TDBGridColumns* C = Columns();
  bool Active = DataLink()->Active();
  // In this walk, the search starts at N so columns already placed are not matched again, and
  // names compare ignoring case. For example, fields A, B (hidden), C over columns [C, A]: A is
  // found at 1 and moved to 0, B is skipped, and C is found at 1, giving [A, C] with N = 2.
  if (C->State() == csDefault) {
    // Columns made from the fields: one per visible field, in field order.
    // A column whose field is still shown keeps what was set on it (a width
    // the user dragged); the others go.
    C->BeginUpdate();
    TFinally EndCols([C] { C->EndUpdate(); });
    // N counts the columns placed. Any column after N at the end is deleted, which is every column
    // when the link is inactive.
    int N = 0;
    if (Active) {
      TDataSet* D = DataLink()->DataSet();
      for (int I = 0; I < D->FieldCount(); ++I) {
        TField* F = D->Fields()->Fields(I);
        if (!F->Visible()) continue;
        int Found = -1;
        for (int J = N; J < C->Count() && Found < 0; ++J)
          if (AnsiSameText(C->Items(J)->FieldName(), F->FieldName())) Found = J;
        if (Found >= 0) {
          C->Items(Found)->SetIndex(N);
        } else {
          // AddDefault keeps Notify from deleting the other columns made from the fields.
          TColumn* New = C->AddDefault();
          New->SetField(F);
          New->SetIndex(N);
        }
        ++N;
      }
    }
    while (C->Count() > N) C->Delete(C->Count() - 1);
  }
  // Cached fields are dropped because the dataset may have changed. The mapping is then rebuilt
  // with one entry per column, so the link's Fields(I) matches column I.
  for (int I = 0; I < C->Count(); ++I) C->Items(I)->FFieldResolved = false;
  DataLink()->ClearMapping();
  if (Active)
    for (int I = 0; I < C->Count(); ++I) DataLink()->AddMapping(C->Items(I)->FieldName());
  // The counts: the indicator and the columns across; the title and the window's rows down.
  TCustomGrid::SetColCount(std::max(FIndicatorOffset + 1, C->Count() + FIndicatorOffset));
  TCustomGrid::SetFixedCols(FIndicatorOffset);
  TCanvas* Cv = Canvas();
  int Lines = FOptions.Contains(dgRowLines) ? GridLineWidth() : 0;
  Cv->SetFont(Font());
  // A row is the font's "Wg" height plus 3 plus the grid line. A 13-pixel font with 1-pixel lines
  // gives 17.
  SetDefaultRowHeight(Cv->TextHeight("Wg") + 3 + Lines);
  SetColumnAttributes();
  // The row count is set before the title height, and again after it, because a taller title
  // leaves room for fewer data rows.
  UpdateRowCount();
  if (FOptions.Contains(dgTitles)) {
    // The title row is as tall as the tallest of the grid's title font and every column's title
    // font.
    int H = 0;
    Cv->SetFont(FTitleFont.get());
    H = Cv->TextHeight("Wg");
    for (int I = 0; I < C->Count(); ++I) {
      Cv->SetFont(C->Items(I)->Title()->Font());
      H = std::max(H, Cv->TextHeight("Wg"));
    }
    SetRowHeights(0, H + 3 + Lines);
    UpdateRowCount();
  }
  UpdateActive();
  UpdateScrollBars();
  InvalidateEditor();
  Invalidate();
}

void TCustomDBGrid::SetColumnAttributes() {
  TDBGridColumns* C = Columns();
  bool Active = DataLink()->Active();
  // The loop stops at ColCount, since the base grid has no column for a column beyond it. A tab
  // stop is given only to a column that can take text: showing, writable, bound to a field that is
  // not calculated, with an active link and a grid that is not read-only.
  for (int I = 0; I < C->Count() && I + FIndicatorOffset < ColCount(); ++I) {
    TColumn* Col = C->Items(I);
    SetColWidths(I + FIndicatorOffset, Col->Width());
    TField* F = Col->Field();
    SetTabStops(I + FIndicatorOffset,
                Col->Showing() && !Col->ReadOnly() && Active && F && F->FieldKind() != fkCalculated && !FReadOnly);
  }
  if (FIndicatorOffset > 0) {
    // The indicator gets its fixed width and is never a tab stop.
    SetColWidths(0, IndicatorWidth);
    SetTabStops(0, false);
  }
}

int TCustomDBGrid::DataRowsThatFit() {
  int H = GetClientRect().Height();
  int Line = FOptions.Contains(dgRowLines) ? GridLineWidth() : 0;
  if (FTitleOffset > 0) H -= RowHeights(0) + Line;
  int Row = DefaultRowHeight() + Line;
  return std::max(1, Row > 0 ? H / Row + ((H % Row) >= DefaultRowHeight() ? 1 : 0) : 1);
}

void TCustomDBGrid::UpdateRowCount() {
  int Records = 1;
  if (DataLink()->Active()) {
    // The link buffers as many records as rows fit.
    DataLink()->SetBufferCount(DataRowsThatFit());
    // At least one data row, so an empty dataset still shows one blank row.
    Records = std::max(1, DataLink()->RecordCount());
  }
  // The title row's height is saved and put back, as a change of row count may reset it.
  int OldTitle = FTitleOffset > 0 && RowCount() > 0 ? RowHeights(0) : 0;
  if (RowCount() != FTitleOffset + Records) TCustomGrid::SetRowCount(FTitleOffset + Records);
  if (TCustomGrid::FixedRows() != FTitleOffset) TCustomGrid::SetFixedRows(FTitleOffset);
  if (FTitleOffset > 0 && OldTitle > 0 && RowHeights(0) != OldTitle) SetRowHeights(0, OldTitle);
}

// The grid's current row is the current record's row of the window.
void TCustomDBGrid::UpdateActive() {
  if (!DataLink()->Active() || !HandleAllocated()) return;
  // The current grid row is the title offset plus the link's active buffer.
  int NewRow = FTitleOffset + DataLink()->ActiveRecord();
  if (NewRow >= RowCount()) UpdateRowCount();
  if (NewRow == Row() || NewRow >= RowCount()) return;
  // FUpdatingActive makes SelectCell accept the move without moving the dataset again.
  FUpdatingActive = true;
  TFinally Done([this] { FUpdatingActive = false; });
  MoveColRow(Col(), NewRow, true, false);
  InvalidateEditor();
}

void TCustomDBGrid::ColumnMoved(int FromIndex, int ToIndex) {
  // Only a move from one data column to another reorders the columns. OnColumnMoved fires in every
  // case, with the raw indexes.
  int From = RawToDataColumn(FromIndex), To = RawToDataColumn(ToIndex);
  if (From >= 0 && To >= 0 && From < Columns()->Count() && To < Columns()->Count()) {
    // The layout lock folds the relayouts from both moves into one at EndLayout.
    BeginLayout();
    TFinally Done([this] { EndLayout(); });
    // Columns made from the fields follow the fields' order: the field moves
    // with its column, or the next layout would put the column back.
    TField* Moved = Columns()->State() == csDefault && DataLink()->Active() ? DataLink()->Fields(From) : nullptr;
    TField* Target = Moved ? DataLink()->Fields(To) : nullptr;
    if (Moved && Target) Moved->SetIndex(Target->Index());
    Columns()->Items(From)->SetIndex(To);
  }
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

void TCustomDBGrid::ColWidthsChanged() {
  // A width the user dragged becomes the column's own.
  if (FLayoutLock == 0 && FUpdateLock == 0) {
    BeginLayout();
    TFinally Done([this] { EndLayout(); });
    for (int I = FIndicatorOffset; I < ColCount() && I - FIndicatorOffset < Columns()->Count(); ++I)
      Columns()->Items(I - FIndicatorOffset)->SetWidth(ColWidths(I));
  }
  inherited::ColWidthsChanged();
}

void TCustomDBGrid::TopLeftChanged() { inherited::TopLeftChanged(); }

bool TCustomDBGrid::BeginColumnDrag(int& Origin, int& Destination, const TPoint& MousePt) {
  // Neither end of a column drag may be the indicator column.
  return Origin >= FIndicatorOffset && inherited::BeginColumnDrag(Origin, Destination, MousePt);
}

bool TCustomDBGrid::CheckColumnDrag(int& Origin, int& Destination, const TPoint& MousePt) {
  return Destination >= FIndicatorOffset && inherited::CheckColumnDrag(Origin, Destination, MousePt);
}

TRect TCustomDBGrid::CalcTitleRect(TColumn* Column, int ARow, TColumn*& MasterCol) {
  // A title spans one cell, so the master column is the column itself.
  MasterCol = Column;
  if (!Column) return {};
  return CellRect(DataToRawColumn(Column->Index()), ARow);
}

void TCustomDBGrid::WMSize(TMessage& Message) {
  inherited::WMSize(Message);
  // Inside InternalLayout, which does these steps itself, a resize does nothing more.
  if (FInLayout) return;
  UpdateRowCount();
  UpdateActive();
  UpdateScrollBars();
}

// --- The data link's notices --------------------------------------------------------------------------------

void TCustomDBGrid::LinkActive(bool Value) {
  // The editor is hidden before the data goes, and the marks are cleared whether the link opened
  // or closed.
  if (!Value) HideEditor();
  FBookmarks->LinkActive(Value);
  LayoutChanged();
  UpdateScrollBars();
  if (Value && FOptions.Contains(dgAlwaysShowEditor)) ShowEditor();
}

void TCustomDBGrid::DataChanged() {
  // Nothing is done without a handle or under BeginUpdate. The last EndUpdate calls here again.
  if (!HandleAllocated() || FUpdateLock > 0) return;
  UpdateRowCount();
  UpdateScrollBars();
  UpdateActive();
  InvalidateEditor();
  Invalidate();
}

void TCustomDBGrid::Scroll(int Distance) {
  if (!HandleAllocated() || FUpdateLock > 0) return;
  // The row count grows when the active record falls past the rows there are.
  if (DataLink()->ActiveRecord() >= RowCount() - FTitleOffset) UpdateRowCount();
  // A real scroll shifts every row, so the whole grid is repainted. With zero distance, only the
  // current row and the indicator column, where the triangle moves, are repainted.
  if (Distance != 0) {
    if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
    Invalidate();
  } else {
    InvalidateRow(Row());
    if (FIndicatorOffset > 0) InvalidateCol(0);
  }
  UpdateActive();
  UpdateScrollBars();
}

void TCustomDBGrid::EditingChanged() {
  // The indicator cell is redrawn to switch between I-beam and triangle. When editing ends, the
  // editor is hidden, or only reloaded under dgAlwaysShowEditor.
  if (FIndicatorOffset > 0) InvalidateCell(0, Row());
  if (!DataLink()->Editing()) {
    if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
    else InvalidateEditor();
  }
}

void TCustomDBGrid::RecordChanged(TField* Field) {
  if (!HandleAllocated()) return;
  // A null field means the whole record changed. Otherwise only the columns bound to that field
  // are repainted.
  if (!Field) {
    Invalidate();
  } else {
    for (int I = 0; I < Columns()->Count(); ++I)
      if (Columns()->Items(I)->Field() == Field) InvalidateCol(DataToRawColumn(I));
  }
  TField* F = SelectedField();
  // The editor is reloaded when the selected field's text no longer matches the editor text.
  if ((!Field || Field == F) && F && F->Text() != FEditText) InvalidateEditor();
}

void TCustomDBGrid::UpdateData() {
  // Reached through TGridDataLink::UpdateData: the editor text is written into the selected field.
  if (TField* F = SelectedField()) F->SetText(FEditText);
}

// --- Painting -------------------------------------------------------------------------------------------------

bool TCustomDBGrid::HighlightCell(int, int, const std::string&, TGridDrawState AState) {
  // A cell is highlighted when selected and either focused or under dgAlwaysShowSelection, except
  // during BeginUpdate unless rows are selected whole. It is also highlighted when the record is
  // marked under multi-select. DrawCell calls this with the link pointed at the painted row, so
  // the mark test is for that row's record.
  if (AState.Contains(gdSelected) && (FOptions.Contains(dgAlwaysShowSelection) || IsActiveControl()) &&
      (FUpdateLock == 0 || FOptions.Contains(dgRowSelect)))
    return true;
  return FOptions.Contains(dgMultiSelect) && FBookmarks->CurrentRowSelected();
}

void TCustomDBGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  TCanvas* C = Canvas();
  int DataCol = RawToDataColumn(ACol), DataRow = ARow - FTitleOffset;
  bool Active = DataLink()->Active();
  // The indicator column draws only on data rows.
  if (ACol < FIndicatorOffset) {
    if (ARow >= FTitleOffset) DrawIndicator(ARect, DataRow);
    return;
  }
  // A raw column past the columns, such as the spare one kept with no columns, gets null.
  TColumn* Column = DataCol < Columns()->Count() ? Columns()->Items(DataCol) : nullptr;
  if (ARow < FTitleOffset) {
    // The title: the column's caption in its title font and colour.
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Column ? Column->Title()->Color() : FixedColor());
    C->SetFont(Column ? Column->Title()->Font() : FTitleFont.get());
    std::string Caption = Column ? Column->Title()->Caption() : std::string();
    TRect R = ARect;
    if (DefaultDrawing()) {
      C->FillRect(R);
      InflateRect(R, -2, 0);
      unsigned Align = !Column ? DT_LEFT : Column->Title()->Alignment() == taRightJustify ? DT_RIGHT
                       : Column->Title()->Alignment() == taCenter                        ? DT_CENTER
                                                                                          : DT_LEFT;
      R.Top += 2;
      C->Brush()->SetStyle(bsClear);
      DrawText(C, Caption, R, Align | DT_NOPREFIX | DT_SINGLELINE);
    }
    return;
  }
  // A cell with no data (inactive link, no column, or a row past the buffered records) is only
  // filled with the grid's colour.
  if (!Active || !Column || DataRow >= DataLink()->RecordCount()) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    if (DefaultDrawing()) C->FillRect(ARect);
    return;
  }
  // The link's active record is pointed at the painted row, so the field reads that row's buffer.
  // TFinally puts it back even when a handler throws.
  int Old = DataLink()->ActiveRecord();
  DataLink()->SetActiveRecord(DataRow);
  TFinally Restore([this, Old] { DataLink()->SetActiveRecord(Old); });
  TField* F = Column->Field();
  std::string Text = F ? F->DisplayText() : std::string();
  bool Highlight = HighlightCell(DataCol, DataRow, Text, AState);
  C->SetFont(Column->Font());
  C->Brush()->SetStyle(bsSolid);
  if (Highlight) {
    C->Brush()->SetColor(clHighlight);
    C->Font()->SetColor(clHighlightText);
  } else {
    C->Brush()->SetColor(Column->Color());
  }
  // The default drawing comes first. OnDrawDataCell follows only for columns made from the fields,
  // and OnDrawColumnCell always comes last.
  if (DefaultDrawing()) DefaultDrawColumnCell(ARect, DataCol, Column, AState);
  if (Columns()->State() == csDefault) DrawDataCell(ARect, F, AState);
  DrawColumnCell(ARect, DataCol, Column, AState);
}

// Fills the cell, then draws the text single-line and without prefix handling, 2 pixels in from
// each side and 2 down.
void TCustomDBGrid::DefaultDrawColumnCell(const TRect& Rect, int, TColumn* Column, TGridDrawState) {
  TField* F = Column ? Column->Field() : nullptr;
  std::string Text = F ? F->DisplayText() : std::string();
  TCanvas* C = Canvas();
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(Rect);
  TRect R = Rect;
  InflateRect(R, -2, 0);
  R.Top += 2;
  TAlignment A = Column ? Column->Alignment() : taLeftJustify;
  unsigned Align = A == taRightJustify ? DT_RIGHT : A == taCenter ? DT_CENTER : DT_LEFT;
  C->Brush()->SetStyle(bsClear);
  DrawText(C, Text, R, Align | DT_NOPREFIX | DT_SINGLELINE);
  C->Brush()->SetStyle(bsSolid);
}

// Draws as the first column bound to the field. A field with no column is not drawn.
void TCustomDBGrid::DefaultDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State) {
  for (int I = 0; I < Columns()->Count(); ++I)
    if (Columns()->Items(I)->Field() == Field) return DefaultDrawColumnCell(Rect, I, Columns()->Items(I), State);
}

void TCustomDBGrid::DrawColumnCell(const TRect& Rect, int DataCol, TColumn* Column, TGridDrawState State) {
  if (OnDrawColumnCell) OnDrawColumnCell(this, Rect, DataCol, Column, State);
}

void TCustomDBGrid::DrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State) {
  if (OnDrawDataCell) OnDrawDataCell(this, Rect, Field, State);
}

// The indicator's pictures, drawn black and centred in the cell: a
// triangle for the current record, an I-beam while it is edited, an
// asterisk while it is inserted, a dot for a marked row.
void TCustomDBGrid::DrawIndicator(const TRect& Rect, int DataRow) {
  // Rows past the records, and any row without an active link, get no picture.
  if (!DataLink()->Active() || DataRow < 0 || DataRow >= DataLink()->RecordCount()) return;
  TCanvas* C = Canvas();
  bool Current = DataRow == DataLink()->ActiveRecord();
  bool Marked = false;
  // The mark is tested by pointing the link at the row, as in DrawCell.
  if (FOptions.Contains(dgMultiSelect)) {
    int Old = DataLink()->ActiveRecord();
    DataLink()->SetActiveRecord(DataRow);
    TFinally Restore([this, Old] { DataLink()->SetActiveRecord(Old); });
    Marked = FBookmarks->CurrentRowSelected();
  }
  if (!Current && !Marked) return;
  // The centre of the cell. For a cell from 0 to 11 across and 20 to 37 down, CX is 5 and CY is
  // 28.
  int CX = (Rect.Left + Rect.Right) / 2, CY = (Rect.Top + Rect.Bottom) / 2;
  C->Pen()->SetColor(clBlack);
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetWidth(1);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBlack);
  TDataSetState State = DataLink()->DataSet()->State();
  // The I-beam is 5 pixels wide and 10 tall, with bars at top and bottom.
  if (Current && State == dsEdit) {
    C->MoveTo(CX - 2, CY - 5);
    C->LineTo(CX + 3, CY - 5);
    C->MoveTo(CX, CY - 5);
    C->LineTo(CX, CY + 5);
    C->MoveTo(CX - 2, CY + 5);
    C->LineTo(CX + 3, CY + 5);
  } else if (Current && State == dsInsert) {
    C->MoveTo(CX, CY - 4);
    C->LineTo(CX, CY + 5);
    C->MoveTo(CX - 3, CY - 2);
    C->LineTo(CX + 4, CY + 3);
    C->MoveTo(CX - 3, CY + 2);
    C->LineTo(CX + 4, CY - 3);
  } else if (Current) {
    // The right-pointing triangle is 4 wide and 8 tall. On a marked row it moves one pixel left
    // and gets a 2-by-2 dot before it.
    int L = Marked ? CX - 3 : CX - 2;
    C->Polygon({{L, CY - 4}, {L, CY + 4}, {L + 4, CY}});
    if (Marked) C->FillRect(Bounds(L - 3, CY - 1, 2, 2));
  } else {
    // A marked row that is not current gets only a 3-by-3 dot.
    C->FillRect(Bounds(CX - 1, CY - 1, 3, 3));
  }
}

// --- Interaction ----------------------------------------------------------------------------------------------

void TCustomDBGrid::CellClick(TColumn* Column) {
  if (OnCellClick) OnCellClick(Column);
}

void TCustomDBGrid::TitleClick(TColumn* Column) {
  if (OnTitleClick) OnTitleClick(Column);
}

void TCustomDBGrid::ColEnter() {
  if (OnColEnter) OnColEnter(this);
}

void TCustomDBGrid::ColExit() {
  if (OnColExit) OnColExit(this);
}

void TCustomDBGrid::EditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(this);
}

bool TCustomDBGrid::AcquireFocus() {
  // Takes the focus only when it can and does not already have it. The result says whether the
  // grid is the active control now.
  if (CanFocus() && !IsActiveControl()) SetFocus();
  return IsActiveControl();
}

bool TCustomDBGrid::SelectCell(int ACol, int ARow) {
  // During UpdateActive the base grid's move is accepted as it stands.
  if (FUpdatingActive) return true;
  if (ACol != Col()) {
    // The cell's text goes into its field before the column is left.
    if (DataLink()->IsModified()) DataLink()->UpdateRecord();
    ColExit();
  }
  if (ARow != Row() && DataLink()->Active()) {
    // A row is a record: the dataset moves and the grid follows it.
    DataLink()->MoveBy(ARow - Row());
    if (ACol != Col()) {
      // A column change in the same move is applied with FUpdatingActive set, so it does not pass
      // through this row logic again.
      FUpdatingActive = true;
      TFinally Done([this] { FUpdatingActive = false; });
      MoveColRow(ACol, Row(), true, true);
    }
    return false;
  }
  return true;
}

void TCustomDBGrid::Click() {
  if (Col() != FLastCol) {
    // While FLastCol is still negative, the column is only recorded and ColEnter does not fire.
    bool First = FLastCol < 0;
    FLastCol = Col();
    if (!First) ColEnter();
  }
  inherited::Click();
}

void TCustomDBGrid::MoveToRow(int DataRow) {
  if (!DataLink()->Active()) return;
  // Moves the dataset so that its active buffer is DataRow. Nothing moves when it is already
  // there.
  int D = DataRow - DataLink()->ActiveRecord();
  if (D != 0) DataLink()->MoveBy(D);
}

// Marks every record from From to To, in either direction, stopping early at Bof or Eof. Controls
// are disabled throughout, and the position goes back to where it was.
void TCustomDBGrid::MarkRange(const TBookmarkStr& From, const TBookmarkStr& To) {
  TDataSet* D = DataLink()->DataSet();
  if (!D || From.empty() || To.empty()) return;
  D->DisableControls();
  TFinally Done([D] { D->EnableControls(); });
  TBookmarkStr Back = D->Bookmark();
  bool Forward = D->CompareBookmarks(From, To) <= 0;
  D->GotoBookmark(From);
  for (;;) {
    FBookmarks->SetCurrentRowSelected(true);
    if (D->Bookmark() == To) break;
    Forward ? D->Next() : D->Prior();
    if (Forward ? D->Eof() : D->Bof()) break;
  }
  D->GotoBookmark(Back);
}

bool TCustomDBGrid::DeleteCurrentRecords() {
  TDataSet* D = DataLink()->DataSet();
  // Nothing is deleted in a read-only grid or a dataset that cannot be modified.
  if (!D || FReadOnly || !D->CanModify()) return false;
  // Only more than one mark deletes the marked records. With one mark or none, the current record
  // is deleted.
  bool Many = FOptions.Contains(dgMultiSelect) && FBookmarks->Count() > 1;
  // Under dgConfirmDelete, anything other than OK cancels and returns false.
  if (FOptions.Contains(dgConfirmDelete) &&
      Application()->MessageBox(Many ? SDeleteMultipleRecordsQuestion : SDeleteRecordQuestion, SMsgDlgConfirm,
                                MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return false;
  if (Many) FBookmarks->Delete();
  else D->Delete();
  return true;
}

void TCustomDBGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
  // OnKeyDown first; the base grid's moves between rows would not move the dataset.
  TCustomControl::KeyDown(Key, Shift);
  // Key zeroed by OnKeyDown means the program handled it.
  if (Key == 0) return;
  // With an inactive link the base grid handles the key. With an active link, a key
  // CanGridAcceptKey refuses is dropped.
  if (!DataLink()->Active() || !CanGridAcceptKey(Key, Shift)) {
    if (!DataLink()->Active()) inherited::KeyDown(Key, Shift);
    return;
  }
  TDataSet* D = DataLink()->DataSet();
  bool Ctrl = Shift.Contains(ssCtrl), ShiftKey = Shift.Contains(ssShift);
  bool Multi = FOptions.Contains(dgMultiSelect);
  // A record may be added only with editing on, a writable grid and a dataset that can be
  // modified.
  bool CanInsert = FOptions.Contains(dgEditing) && !FReadOnly && D->CanModify();
  // A move of the current record: with dgMultiSelect Shift marks the rows passed, else the marks go.
  auto MoveRecord = [&](int Distance) {
    // Under multi-select, Shift sets the anchor on the first shifted move, marks the current
    // record, and after the move marks everything from anchor to new record. Without Shift the
    // marks and the anchor go.
    if (Multi && ShiftKey) {
      if (FRangeAnchor.empty()) FRangeAnchor = D->Bookmark();
      FBookmarks->SetCurrentRowSelected(true);
      DataLink()->MoveBy(Distance);
      MarkRange(FRangeAnchor, D->Bookmark());
    } else {
      if (Multi) FBookmarks->Clear();
      FRangeAnchor.clear();
      DataLink()->MoveBy(Distance);
    }
  };
  // A page is the rows shown, at least 1.
  int Page = std::max(1, VisibleRowCount());
  switch (Key) {
    case VK_UP:
      // Up on an untouched new record cancels it instead of moving.
      if (D->State() == dsInsert && !D->Modified() && !DataLink()->IsModified()) {
        // An untouched new record goes away instead.
        D->Cancel();
        break;
      }
      MoveRecord(-1);
      break;
    case VK_DOWN:
      // Down on an untouched new record does nothing, so no second blank record appears.
      if (D->State() == dsInsert && !D->Modified() && !DataLink()->IsModified()) break;
      // On the last record, Down appends when records may be added.
      if (DataLink()->Eof() || (DataLink()->ActiveRecord() == DataLink()->RecordCount() - 1 && D->Eof())) {
        if (CanInsert && D->State() != dsInsert) {
          D->Append();
          break;
        }
      }
      MoveRecord(1);
      // Landing on Eof appends too, though not under multi-select.
      if (D->Eof() && CanInsert && D->State() != dsInsert && !Multi) D->Append();
      break;
    // Ctrl+PgUp goes to the first buffered row and Ctrl+PgDn to the last. With 10 rows and active
    // row 4, these move by -4 and +5.
    case VK_PRIOR: MoveRecord(Ctrl ? -DataLink()->ActiveRecord() : -Page); break;
    case VK_NEXT: MoveRecord(Ctrl ? DataLink()->RecordCount() - 1 - DataLink()->ActiveRecord() : Page); break;
    // Ctrl+Home and Ctrl+End go to the first and last record and drop the marks. Plain Home and
    // End go to the first and last column unless rows are selected whole.
    case VK_HOME:
      if (Ctrl) {
        if (Multi) FBookmarks->Clear();
        D->First();
      } else if (!FOptions.Contains(dgRowSelect)) {
        SetSelectedIndex(0);
      }
      break;
    case VK_END:
      if (Ctrl) {
        if (Multi) FBookmarks->Clear();
        D->Last();
      } else if (!FOptions.Contains(dgRowSelect)) {
        SetSelectedIndex(Columns()->Count() - 1);
      }
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_TAB:
    case VK_F2:
      // Tab is left to others without dgTabs, or with Alt held.
      if (Key == VK_TAB && (!FOptions.Contains(dgTabs) || Shift.Contains(ssAlt))) return;
      if (Key == VK_TAB) {
        // Tab goes through the columns, on to the next record after the last.
        bool Back = ShiftKey;
        int C = Col(), First = TCustomGrid::FixedCols(), Last = ColCount() - 1;
        for (int N = 0; N < ColCount(); ++N) {
          C += Back ? -1 : 1;
          if (C > Last || C < First) {
            if (Back) {
              if (DataLink()->Bof()) return;
              DataLink()->MoveBy(-1);
              C = Last;
            } else {
              DataLink()->MoveBy(1);
              if (DataLink()->Eof()) {
                if (!CanInsert) return;
                D->Append();
              }
              C = First;
            }
          }
          if (TabStops(C)) break;
        }
        MoveColRow(C, Row(), true, true);
        Key = 0;
        return;
      }
      // Left, Right and F2 go to the base grid.
      inherited::KeyDown(Key, Shift);
      return;
    case VK_INSERT:
      // Only a plain Insert inserts a record.
      if (Ctrl || ShiftKey || !CanInsert) return;
      D->Insert();
      break;
    case VK_DELETE:
      // Only Ctrl+Delete deletes.
      if (!Ctrl) return;
      DeleteCurrentRecords();
      break;
    case VK_ESCAPE:
      // Esc drops the editor text and cancels the edit or insert. With nothing pending, the base
      // grid takes it.
      if (DataLink()->IsModified() || D->State() == dsEdit || D->State() == dsInsert) {
        DataLink()->Reset();
        D->Cancel();
        if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
        break;
      }
      inherited::KeyDown(Key, Shift);
      return;
    default: return;
  }
  // A key handled here is zeroed so nothing else acts on it.
  Key = 0;
}

void TCustomDBGrid::KeyPress(char& Key) {
  // Enter in the editor posts its text before the base grid sees the key, except under
  // dgAlwaysShowEditor.
  if (Key == '\r' && EditorMode() && !FOptions.Contains(dgAlwaysShowEditor)) DataLink()->UpdateRecord();
  inherited::KeyPress(Key);
}

void TCustomDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The press is reset first, so MouseUp ignores a press that returns early.
  FPressCell = {-1, -1};
  if (!AcquireFocus()) return;
  // A double click is passed to DblClick and goes no further.
  if (Button == mbLeft && Shift.Contains(ssDouble)) {
    DblClick();
    return;
  }
  TGridCoord Cell = MouseCoord(X, Y);
  FPressCell = Cell;
  FPressColumnsCount = Columns()->Count();
  bool Active = DataLink()->Active();
  // Sizing, titles (which move columns), other buttons and presses without data go to the base
  // grid.
  if (Sizing(X, Y) || Cell.X < 0 || Cell.Y < FTitleOffset || !Active || Button != mbLeft) {
    // Sizing, titles (moving columns), and everything without data: the base grid's press.
    inherited::MouseDown(Button, Shift, X, Y);
    return;
  }
  int DataRow = Cell.Y - FTitleOffset;
  bool Multi = FOptions.Contains(dgMultiSelect);
  TDataSet* D = DataLink()->DataSet();
  // The anchor is the record current before the move, for a Shift range.
  TBookmarkStr Anchor = Multi ? D->Bookmark() : TBookmarkStr();
  // Whether the press hit the current cell is known only before MoveToRow.
  bool OnCurrent = DataRow == DataLink()->ActiveRecord() && Cell.X == Col();
  MoveToRow(DataRow);
  // Ctrl toggles the row's mark, and Shift marks from the old current record to the new one. A
  // plain press leaves only this row marked.
  if (Multi) {
    if (Shift.Contains(ssCtrl)) {
      FBookmarks->SetCurrentRowSelected(!FBookmarks->CurrentRowSelected());
    } else if (Shift.Contains(ssShift)) {
      MarkRange(Anchor, D->Bookmark());
    } else {
      FBookmarks->Clear();
      FBookmarks->SetCurrentRowSelected(true);
    }
    FRangeAnchor.clear();
  }
  // A press on the current cell with editing on, and no Shift or Ctrl, opens the editor. A press
  // on another column moves there, the row having moved already.
  if (Cell.X >= FIndicatorOffset) {
    if (OnCurrent && FOptions.Contains(dgEditing) && !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl))
      ShowEditor();
    else if (Cell.X != Col())
      MoveColRow(Cell.X, Row(), true, true);
  }
}

void TCustomDBGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The grid state is read before the base MouseUp ends it.
  TGridState Was = GridState();
  TGridCoord Press = FPressCell;
  FPressCell = {-1, -1};
  inherited::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || Press.X < 0) return;
  TGridCoord Cell = MouseCoord(X, Y);
  // A click counts only when the release lands on the cell pressed.
  if (!(Cell == Press)) return;
  int DataCol = RawToDataColumn(Cell.X);
  if (DataCol < 0 || DataCol >= Columns()->Count()) return;
  if (Cell.Y < FTitleOffset) {
    // A press and release on one title, without a move or a size in between.
    if (Was == gsColSizing || Was == gsRowSizing) return;
    if (Was == gsColMoving && Columns()->Items(DataCol)->Index() != DataCol) return;
    TitleClick(Columns()->Items(DataCol));
  } else if (DataLink()->Active()) {
    CellClick(Columns()->Items(DataCol));
  }
}

// A wheel handler runs first. Otherwise the dataset moves one record. Either way the result is
// true, so the base grid never scrolls by itself.
bool TCustomDBGrid::DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos) {
  if (TControl::DoMouseWheelDown(Shift, MousePos)) return true;
  if (DataLink()->Active()) DataLink()->MoveBy(1);
  return true;
}

bool TCustomDBGrid::DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos) {
  if (TControl::DoMouseWheelUp(Shift, MousePos)) return true;
  if (DataLink()->Active()) DataLink()->MoveBy(-1);
  return true;
}

void TCustomDBGrid::DoExit() {
  if (DataLink()->Active()) {
    TDataSet* D = DataLink()->DataSet();
    try {
      // Under dgCancelOnExit an untouched new record is cancelled on leaving. Otherwise the editor
      // text is posted.
      if (FOptions.Contains(dgCancelOnExit) && D->State() == dsInsert && !D->Modified() && !DataLink()->IsModified())
        D->Cancel();
      else
        DataLink()->UpdateRecord();
    } catch (...) {
      // A text the field refuses keeps the user in the grid.
      if (CanFocus()) SetFocus();
      throw;
    }
  }
  inherited::DoExit();
}

void TCustomDBGrid::WMVScroll(TMessage& Message) {
  if (!DataLink()->Active()) return;
  TDataSet* D = DataLink()->DataSet();
  TScrollInfo SI;
  GetScrollInfo(SB_VERT, SI);
  switch (LoWord(Message.WParam)) {
    // Line up goes to the record just above the window: with active row 3, the move is -4. Line
    // down goes just below it: with 10 rows and active row 3, the move is +7.
    case SB_LINEUP: DataLink()->MoveBy(-DataLink()->ActiveRecord() - 1); break;
    case SB_LINEDOWN: DataLink()->MoveBy(DataLink()->RecordCount() - DataLink()->ActiveRecord()); break;
    case SB_PAGEUP: DataLink()->MoveBy(-std::max(1, VisibleRowCount())); break;
    case SB_PAGEDOWN: DataLink()->MoveBy(std::max(1, VisibleRowCount())); break;
    case SB_THUMBPOSITION:
      // A sequenced dataset goes to the record number. Otherwise the thumb has the five positions
      // set by GetScrollRange.
      if (D->IsSequenced()) {
        D->SetRecNo(SI.TrackPos);
      } else {
        switch (SI.TrackPos) {
          case 0: D->First(); break;
          case 1: DataLink()->MoveBy(-std::max(1, VisibleRowCount())); break;
          case 3: DataLink()->MoveBy(std::max(1, VisibleRowCount())); break;
          case 4: D->Last(); break;
          default: break;
        }
      }
      break;
    case SB_TOP: D->First(); break;
    case SB_BOTTOM: D->Last(); break;
    default: break;
  }
}

// The vertical bar shows whenever the link is active.
bool TCustomDBGrid::NeedsScrollBar(bool Vert) { return Vert ? DataLink()->Active() : inherited::NeedsScrollBar(Vert); }

void TCustomDBGrid::GetScrollRange(bool Vert, TScrollInfo& Info) {
  if (!Vert) return inherited::GetScrollRange(Vert, Info);
  Info.Min = Info.Max = Info.Pos = 0;
  Info.Page = 0;
  if (!DataLink()->Active()) return;
  TDataSet* D = DataLink()->DataSet();
  // Page is the rows shown, and Max is RecordCount + Page - 1, so the top of the thumb reaches the
  // last record. For 100 records and 10 rows, Max is 109.
  if (D->IsSequenced() && D->RecordCount() > 0) {
    // The thumb stands at the current record's number; a page is the rows shown.
    int Page = std::max(1, VisibleRowCount());
    Info.Min = 1;
    Info.Page = Page;
    Info.Max = D->RecordCount() + Page - 1;
    Info.Pos = std::max(1, D->RecNo());
  } else {
    // Without record numbers the bar has five positions: 0 at Bof, 4 at Eof, 2 in between.
    Info.Max = 4;
    Info.Pos = D->Bof() ? 0 : D->Eof() ? 4 : 2;
  }
}

// --- The editor -------------------------------------------------------------------------------------------------

bool TCustomDBGrid::CanEditAcceptKey(char Key) {
  TField* F = SelectedField();
  // A key is accepted only when the selected field accepts that character.
  return DataLink()->Active() && F && F->IsValidChar(Key);
}

bool TCustomDBGrid::CanEditModify() {
  if (FReadOnly || !DataLink()->Active() || DataLink()->ReadOnly()) return false;
  int I = SelectedIndex();
  if (I < 0 || I >= Columns()->Count()) return false;
  TColumn* C = Columns()->Items(I);
  TField* F = C->Field();
  // Non-text fields are editable only with an OnSetText handler.
  if (C->ReadOnly() || !F || !F->CanModify() || (IsNonTextType(F->DataType()) && !F->OnSetText)) return false;
  // Asking puts the dataset into edit. When that succeeds, the link is flagged modified.
  DataLink()->Edit();
  bool Editing = DataLink()->Editing();
  if (Editing) DataLink()->Modified();
  return Editing;
}

// No editor is shown under the layout lock.
bool TCustomDBGrid::CanEditShow() { return FLayoutLock == 0 && inherited::CanEditShow(); }

std::string TCustomDBGrid::GetEditText(int ACol, int) {
  int I = RawToDataColumn(ACol);
  TField* F = I >= 0 && I < Columns()->Count() ? Columns()->Items(I)->Field() : nullptr;
  // FEditText keeps the loaded text, which RecordChanged compares against the field.
  FEditText = F ? F->Text() : std::string();
  return FEditText;
}

void TCustomDBGrid::SetEditText(int, int, const std::string& Value) {
  // Each change stores the text and flags the link modified, so UpdateData writes it later.
  FEditText = Value;
  DataLink()->Modified();
}

std::string TCustomDBGrid::GetEditMask(int ACol, int) {
  int I = RawToDataColumn(ACol);
  TField* F = I >= 0 && I < Columns()->Count() ? Columns()->Items(I)->Field() : nullptr;
  return F ? F->EditMask() : std::string();
}

int TCustomDBGrid::GetEditLimit() {
  TField* F = SelectedField();
  // Only string fields give their Size as the limit. Every other type gives 0.
  return F && (F->DataType() == ftString || F->DataType() == ftFixedChar || F->DataType() == ftWideString) ? F->Size()
                                                                                                             : 0;
}

TEditStyle TCustomDBGrid::GetEditStyle(int ACol, int) {
  int I = RawToDataColumn(ACol);
  if (I < 0 || I >= Columns()->Count()) return esSimple;
  TColumn* C = Columns()->Items(I);
  // Ellipsis and none are taken as set. Auto gives a pick list only for a writable column with a
  // field and some entries.
  switch (C->ButtonStyle()) {
    case cbsEllipsis: return esEllipsis;
    case cbsNone: return esSimple;
    default: break;
  }
  // A pick list of the column's own; lookup fields get their list from a descendant's editor.
  if (C->Field() && C->PickList()->Count() > 0 && !C->ReadOnly()) return esPickList;
  return esSimple;
}

TInplaceEdit* TCustomDBGrid::CreateEditor() {
  auto* E = new TInplaceEditList(this);
  E->OnEditButtonClick = [this](TObject*) { EditButtonClick(); };
  // Each drop-down fills the list from the column's pick list and takes that column's
  // DropDownRows.
  E->OnGetPickListItems = [this](int ACol, int, TStrings* Items) {
    int I = RawToDataColumn(ACol);
    if (I >= 0 && I < Columns()->Count()) {
      Items->Assign(Columns()->Items(I)->PickList());
      if (auto* L = dynamic_cast<TInplaceEditList*>(InplaceEditor())) L->SetDropDownRows(Columns()->Items(I)->DropDownRows());
    }
  };
  return E;
}

// --- TDBGrid ------------------------------------------------------------------------------------------------------

VX_CLASS_IMPL(TDBGrid) {
  P.Prop("BorderStyle", &TDBGrid::BorderStyle, &TDBGrid::SetBorderStyle).Default(bsSingle);
  P.Prop("Color", &TDBGrid::Color, &TDBGrid::SetColor).Default(clWindow);
  // The columns are streamed only when IsColumnsStored allows it.
  P.Prop("Columns", &TDBGrid::Columns, &TDBGrid::SetColumns).Stored(&TDBGrid::IsColumnsStored);
  P.Prop("Ctl3D", &TDBGrid::Ctl3D, &TDBGrid::SetCtl3D).Default(true);
  P.Prop("DataSource", &TDBGrid::DataSource, &TDBGrid::SetDataSource);
  P.Prop("DefaultDrawing", &TDBGrid::DefaultDrawing, &TDBGrid::SetDefaultDrawing).Default(true);
  P.Prop("FixedColor", &TDBGrid::FixedColor, &TDBGrid::SetFixedColor).Default(clBtnFace);
  // This is the default option set a TDBGrid is streamed against.
  P.Prop("Options", &TDBGrid::Options, &TDBGrid::SetOptions)
      .Default(TDBGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                              dgConfirmDelete, dgCancelOnExit});
  P.Prop("ParentColor", &TDBGrid::ParentColor, &TDBGrid::SetParentColor).Default(false);
  P.Prop("ParentCtl3D", &TDBGrid::ParentCtl3D, &TDBGrid::SetParentCtl3D).Default(true);
  P.Prop("ReadOnly", &TDBGrid::ReadOnly, &TDBGrid::SetReadOnly).Default(false);
  P.Prop("TabStop", &TDBGrid::TabStop, &TDBGrid::SetTabStop).Default(true);
  P.Prop("TitleFont", &TDBGrid::TitleFont, &TDBGrid::SetTitleFont);
  P.Prop("OnCellClick", &TDBGrid::OnCellClick);
  P.Prop("OnColEnter", &TDBGrid::OnColEnter);
  P.Prop("OnColExit", &TDBGrid::OnColExit);
  P.Prop("OnColumnMoved", &TDBGrid::OnColumnMoved);
  P.Prop("OnDrawColumnCell", &TDBGrid::OnDrawColumnCell);
  P.Prop("OnDrawDataCell", &TDBGrid::OnDrawDataCell);
  P.Prop("OnEditButtonClick", &TDBGrid::OnEditButtonClick);
  P.Prop("OnMouseWheelDown", &TDBGrid::OnMouseWheelDown);
  P.Prop("OnMouseWheelUp", &TDBGrid::OnMouseWheelUp);
  P.Prop("OnTitleClick", &TDBGrid::OnTitleClick);
}

void RegisterDBGridClasses() {
  // Registers the grid, column and column collection classes by name for streaming.
  RegisterClasses({TDBGrid::StaticClass(), TColumn::StaticClass(), TDBGridColumns::StaticClass()});
}

}  // namespace vx
