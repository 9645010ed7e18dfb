/*
 * Implements the grouping dataset and its settings: property registration, the sum, line and group
 * items that reach the dataset through their collections, and the dataset itself. Opening follows
 * the source: CreateFieldDefs and InternalOpen set up the fields, OpenStores creates two memory
 * datasets, and BuildRows walks the source once, appending head, data and footer entries to them
 * while each level keeps its group value and sums. Reading a row goes through RowValues, which
 * caches one row and reaches data rows by source bookmark, head and footer rows by line number.
 * Filtering hides head and footer rows according to switches, expressions and events.
 */
#include "datasets/GroupDataSet.h"

#include <algorithm>

#include "core/ExprState.h"
#include "core/Expression.h"
#include "core/MessageTable.h"
#include "core/StrUtil.h"
#include "core/SystemCtrl.h"
#include "data/DataSource.h"
#include "data/DbConsts.h"
#include "data/FieldDefs.h"
#include "datasets/MemoryDataSet.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Finally.h"
#include "rtl/Rounding.h"

namespace vx {

// Registers the published properties; each Default here equals the initializer of the matching
// field in the class.
VX_CLASS_IMPL(TVxCalcField) {
  P.Prop("DataType", &TVxCalcField::DataType, &TVxCalcField::SetDataType).Default(ftFloat);
  P.Prop("FieldName", &TVxCalcField::FieldName, &TVxCalcField::SetFieldName);
  P.Prop("Precision", &TVxCalcField::Precision, &TVxCalcField::SetPrecision).Default(0);
  P.Prop("Size", &TVxCalcField::Size, &TVxCalcField::SetSize).Default(0);
  P.Prop("Visible", &TVxCalcField::Visible, &TVxCalcField::SetVisible).Default(false);
}
VX_CLASS_IMPL(TVxSumField) {
  P.Prop("Action", &TVxSumField::Action, &TVxSumField::SetAction).Default(saSum);
  P.Prop("SumField", &TVxSumField::SumField, &TVxSumField::SetSumField);
  P.Prop("CalcField", &TVxSumField::CalcField);
  P.Prop("Expression", &TVxSumField::Expression, &TVxSumField::SetExpression);
  P.Prop("Hidden", &TVxSumField::Hidden, &TVxSumField::SetHidden);
  P.Prop("OnValue", &TVxSumField::OnValue);
  P.Prop("OnHidden", &TVxSumField::OnHidden);
}
VX_CLASS_IMPL(TVxSumFields) {}
VX_CLASS_IMPL(TVxGroupFont) {
  P.Prop("Charset", &TVxGroupFont::Charset, &TVxGroupFont::SetCharset).Default(DEFAULT_CHARSET);
  P.Prop("Color", &TVxGroupFont::Color, &TVxGroupFont::SetColor).Default(clWindowText);
  P.Prop("Height", &TVxGroupFont::Height, &TVxGroupFont::SetHeight);
  // Name is stored only when it differs, ignoring case, from the initial font name.
  P.Prop("Name", &TVxGroupFont::Name, &TVxGroupFont::SetName).Stored(&TVxGroupFont::IsNameStored);
  P.Prop("Pitch", &TVxGroupFont::Pitch, &TVxGroupFont::SetPitch).Default(fpDefault);
  // Size is not stored: it is computed from Height, which is stored, so the two cannot disagree
  // after loading.
  P.Prop("Size", &TVxGroupFont::Size, &TVxGroupFont::SetSize).Stored(false);
  P.Prop("Style", &TVxGroupFont::Style, &TVxGroupFont::SetStyle).Default(TFontStyles{});
}
VX_CLASS_IMPL(TVxGroupLine) {
  P.Prop("Color", &TVxGroupLine::Color, &TVxGroupLine::SetColor).Default(clBtnFace);
  P.Prop("Expression", &TVxGroupLine::Expression);
  P.Prop("Font", &TVxGroupLine::Font);
  P.Prop("Visible", &TVxGroupLine::Visible, &TVxGroupLine::SetVisible).Default(true);
  P.Prop("Hidden", &TVxGroupLine::Hidden, &TVxGroupLine::SetHidden);
  P.Prop("OnValue", &TVxGroupLine::OnValue);
  P.Prop("OnHidden", &TVxGroupLine::OnHidden);
}
VX_CLASS_IMPL(TVxGroupHead) {}
VX_CLASS_IMPL(TVxGroupFooter) {}
VX_CLASS_IMPL(TVxGroupField) {
  P.Prop("GroupField", &TVxGroupField::GroupField, &TVxGroupField::SetGroupField);
  P.Prop("GroupExpression", &TVxGroupField::GroupExpression, &TVxGroupField::SetGroupExpression);
  P.Prop("NewPage", &TVxGroupField::NewPage, &TVxGroupField::SetNewPage).Default(false);
  P.Prop("Head", &TVxGroupField::Head);
  P.Prop("Footer", &TVxGroupField::Footer);
  P.Prop("OnValue", &TVxGroupField::OnValue);
}
VX_CLASS_IMPL(TVxGroupFields) {}
VX_CLASS_IMPL(TVxGroupDataset) {
  P.Prop("Dataset", &TVxGroupDataset::Dataset, &TVxGroupDataset::SetDataset);
  P.Prop("SumFields", &TVxGroupDataset::SumFields, &TVxGroupDataset::SetSumFields);
  P.Prop("GroupFields", &TVxGroupDataset::GroupFields, &TVxGroupDataset::SetGroupFields);
  P.Prop("ControlFields", &TVxGroupDataset::ControlFields, &TVxGroupDataset::SetControlFields).Default(TGrCtrlFields{});
  P.Prop("VisibleFooters", &TVxGroupDataset::VisibleFooters, &TVxGroupDataset::SetVisibleFooters).Default(true);
  P.Prop("VisibleHeaders", &TVxGroupDataset::VisibleHeaders, &TVxGroupDataset::SetVisibleHeaders).Default(true);
  P.Prop("OnGroupValue", &TVxGroupDataset::OnGroupValue);
  P.Prop("OnSumValue", &TVxGroupDataset::OnSumValue);
  P.Prop("OnFooterValue", &TVxGroupDataset::OnFooterValue);
  P.Prop("OnHeadValue", &TVxGroupDataset::OnHeadValue);
  P.Prop("filtered", &TVxGroupDataset::Filtered, &TVxGroupDataset::SetFiltered).Default(false);
  P.Prop("OnFIlterRecord", &TVxGroupDataset::OnFilterRecord);
}

namespace {

// Names of the control fields, shared by this dataset's field defs and the line store; SRowKind
// and SRowRef name the row map's two bookkeeping fields.
constexpr const char* SRecordState = "RecordState";
constexpr const char* SGroupLevel = "GroupLevel";
constexpr const char* SGroupText = "GroupText";
constexpr const char* SRowKind = "R________0";
constexpr const char* SRowRef = "R________1";
constexpr const char* SResultNameTaken = "Result field '%s': the name is already a field of this dataset";
constexpr const char* SMissingDataSet = "Missing DataSet property";
constexpr const char* SNoSourceBookmarks = "The dataset '%s' gives no bookmarks to group by";

// Kinds of grouped rows in the row map.
constexpr int DataRow = 10;
// Only DataRow is tested when a row is read; any other kind, head or footer, is read from the line
// store the same way.
constexpr int HeadRow = 11;
constexpr int FooterRow = 12;

// Whether two group values are the same; values that cannot be compared differ.
bool SameGroupValue(const Variant& A, const Variant& B) {
  try {
    return VarSameValue(A, B);
  } catch (const EVariantError&) {
    return false;
  }
}

// Only a Boolean True hides; a numeric 1, a string or Null leaves the line or value shown.
bool IsTrue(const Variant& V) { return VarType(V) == varBoolean && V.AsBoolean(); }

}  // namespace

// --- Items -------------------------------------------------------------------------------------

TPersistent* TVxCalcField::GetOwner() { return FOwner; }

// Field definitions are fixed at open, so changing one while the owning dataset is active raises
// message 11; a calc field with no dataset reachable is never checked.
void TVxCalcField::CheckClosed() const {
  TVxGroupDataset* D = FOwner ? FOwner->DataSet() : nullptr;
  if (D && D->Active()) throw Exception(GetMessageText(11));
}

void TVxCalcField::SetDataType(TFieldType Value) {
  CheckClosed();
  FDataType = Value;
}
void TVxCalcField::SetFieldName(const std::string& Value) {
  CheckClosed();
  FFieldName = Value;
}
void TVxCalcField::SetPrecision(int Value) {
  CheckClosed();
  FPrecision = Value;
}
void TVxCalcField::SetSize(int Value) {
  CheckClosed();
  FSize = Value;
}
// Visibility needs no new field defs, so an open dataset reapplies it at once through
// ApplyControlFields.
void TVxCalcField::SetVisible(bool Value) {
  FVisible = Value;
  TVxGroupDataset* D = FOwner ? FOwner->DataSet() : nullptr;
  if (D && D->Active()) D->ApplyControlFields();
}

TVxSumField::TVxSumField(TCollection* Collection)
    : TCollectionItem(Collection), FCalcField(std::make_unique<TVxCalcField>(this)) {}
TVxSumField::~TVxSumField() = default;

// Null when the item's collection is not a TVxSumFields.
TVxGroupDataset* TVxSumField::DataSet() const {
  auto* C = dynamic_cast<TVxSumFields*>(Collection());
  return C ? C->DataSet() : nullptr;
}

TVxSumFields::TVxSumFields(TVxGroupDataset* AOwner)
    : TOwnedCollection(AOwner, TVxSumField::StaticClass()), FDataSet(AOwner) {}

// Converts pixel height to points at 96 dots per inch: the initial Height -11 gives 11·72/96 =
// 8.25 before MulDiv's rounding.
int TVxGroupFont::Size() const { return MulDiv(-FHeight, 72, 96); }
// The reverse: 8 points gives -(8·96/72) = -10.67 before rounding, kept negative as a character
// height.
void TVxGroupFont::SetSize(int Value) { FHeight = -MulDiv(Value, 96, 72); }
bool TVxGroupFont::IsNameStored() const { return !AnsiSameText(FName, "MS Sans Serif"); }

TVxGroupLine::TVxGroupLine(TVxGroupField* AOwner)
    : FOwner(AOwner), FFont(std::make_unique<TVxGroupFont>()), FExpression(std::make_unique<TStringList>()) {}
TVxGroupLine::~TVxGroupLine() = default;

TPersistent* TVxGroupLine::GetOwner() { return FOwner; }

// Equal values return early so no refilter happens; without a dataset the flag is just stored,
// otherwise ChangeView applies it so hidden rows appear or vanish at once.
void TVxGroupLine::SetVisible(bool Value) {
  if (Value == FVisible) return;
  TVxGroupDataset* D = FOwner ? FOwner->DataSet() : nullptr;
  if (!D) {
    FVisible = Value;
    return;
  }
  D->ChangeView([&] { FVisible = Value; });
}

void TVxGroupLine::SetHidden(const std::string& Value) {
  if (Value == FHidden) return;
  TVxGroupDataset* D = FOwner ? FOwner->DataSet() : nullptr;
  if (!D) {
    FHidden = Value;
    return;
  }
  D->ChangeView([&] { FHidden = Value; });
}

// Head and footer lines get this group as owner, which is how their DataSet lookup reaches the
// dataset.
TVxGroupField::TVxGroupField(TCollection* Collection)
    : TCollectionItem(Collection),
      FHead(std::make_unique<TVxGroupHead>(this)),
      FFooter(std::make_unique<TVxGroupFooter>(this)) {}
TVxGroupField::~TVxGroupField() = default;

TVxGroupDataset* TVxGroupField::DataSet() const {
  auto* C = dynamic_cast<TVxGroupFields*>(Collection());
  return C ? C->DataSet() : nullptr;
}

TVxGroupFields::TVxGroupFields(TVxGroupDataset* AOwner)
    : TOwnedCollection(AOwner, TVxGroupField::StaticClass()), FDataSet(AOwner) {}

// --- The dataset: source, open and close -----------------------------------------------------

TVxGroupDataset::TVxGroupDataset(TComponent* AOwner)
    : TVxSnapCustomIndexedDataset(AOwner),
      FSource(std::make_unique<TDataSource>(nullptr)),
      FSumFields(std::make_unique<TVxSumFields>(this)),
      FGroupFields(std::make_unique<TVxGroupFields>(this)),
      FLines(std::make_unique<TVxMemoryDataSet>(nullptr)),
      FRowMap(std::make_unique<TVxMemoryDataSet>(nullptr)) {
  // Follows the source's opening and closing; see SourceStateChanged.
  FSource->OnStateChange = [this](TObject*) { SourceStateChanged(); };
  // A change of the source's records makes the values read last stale.
  FSource->OnDataChange = [this](TObject*, TField*) {
    // ReadSourceRow sets FReadingSource around its own bookmark moves, so reading a row does not
    // count as a change of the source.
    if (!FReadingSource) FRowValues.Row = -1;
  };
}

// Destroying and Close run while the source and stores still exist; FSource, declared first and so
// otherwise destroyed last, is released before the other members because its handlers capture
// this.
TVxGroupDataset::~TVxGroupDataset() {
  Destroying();
  Close();
  FSource.reset();
}

TDataSet* TVxGroupDataset::Dataset() const { return FSource->DataSet(); }

// Setting the same source does nothing and setting this dataset itself raises the circular link
// error; while loading, opening is left to Loaded.
void TVxGroupDataset::SetDataset(TDataSet* Value) {
  if (Value == FSource->DataSet()) return;
  if (Value == this) DatabaseError(SCircularDataLink, this);
  if (FSource->DataSet()) Close();
  FSource->SetDataSet(Value);
  if (Value && Value->Active() && !ComponentState().Contains(csLoading)) Open();
}

void TVxGroupDataset::Loaded() {
  TVxSnapCustomIndexedDataset::Loaded();
  if (Dataset() && Dataset()->Active()) Open();
}

// FOpening ignores the state changes that OpenSource causes by opening the source inside
// InternalOpen, which would otherwise reenter Open. Edit and insert states of the source are
// ignored, so source edits do not rebuild the snapshot.
void TVxGroupDataset::SourceStateChanged() {
  if (FOpening || ComponentState().Contains(csLoading)) return;
  switch (FSource->State()) {
    case dsInactive:
      Close();
      break;
    case dsBrowse:
    case dsOpening:
      Open();
      break;
    default:
      break;
  }
}

// Returns false, leaving the cursor closed, when the source is still inactive after Open.
// Bookmarks are required because each data row reaches its source row by bookmark.
bool TVxGroupDataset::OpenSource() {
  TDataSet* Src = FSource->DataSet();
  if (!Src) DatabaseError(SMissingDataSet, this);
  if (!Src->Active()) Src->Open();
  if (!Src->Active()) return false;
  if (Src->BookmarkSize() <= 0) DatabaseErrorFmt(SNoSourceBookmarks, {Src->Name()}, this);
  return TVxSnapCustomIndexedDataset::OpenSource();
}

// Update refreshes the source's defs so they exist even without persistent fields. A result field
// whose name is already a field def raises SResultNameTaken; sums with an empty CalcField name add
// nothing.
void TVxGroupDataset::CreateFieldDefs() {
  TFieldDefs* Defs = FieldDefs();
  Defs->Clear();
  Defs->Add(SRecordState, ftString, 6);
  Defs->Add(SGroupLevel, ftInteger);
  Defs->Add(SGroupText, ftMemo);
  TDataSet* Src = FSource->DataSet();
  Src->FieldDefs()->Update();
  for (int i = 0; i < Src->FieldDefs()->Count(); ++i) {
    TFieldDef* S = Src->FieldDefs()->Items(i);
    Defs->Add(S->Name(), S->DataType(), S->Size(), S->Required());
  }
  for (int i = 0; i < FSumFields->Count(); ++i) {
    TVxCalcField* C = FSumFields->Items(i)->CalcField();
    if (C->FieldName().empty()) continue;
    if (Defs->IndexOf(C->FieldName()) >= 0) DatabaseErrorFmt(SResultNameTaken, {C->FieldName()}, this);
    Defs->Add(C->FieldName(), C->DataType(), C->Size())->SetPrecision(C->Precision());
  }
}

// FOpening is reset by TFinally even when opening raises. When the base class leaves the cursor
// closed (OpenSource returned false), no stores are built.
void TVxGroupDataset::InternalOpen() {
  FOpening = true;
  TFinally Done([this] { FOpening = false; });
  TVxSnapCustomIndexedDataset::InternalOpen();
  if (!IsCursorOpen()) return;
  OpenStores();
  FRoles.assign(FieldCount(), frNone);
  for (int i = 0; i < FieldCount(); ++i) {
    const std::string& Name = Fields()->Fields(i)->FieldName();
    // Roles are matched by name, ignoring case: the two control fields, then result fields (found
    // in the row map), then source fields; GroupText gets frNone and stays empty on data rows.
    if (AnsiSameText(Name, SRecordState))
      FRoles[i] = frState;
    else if (AnsiSameText(Name, SGroupLevel))
      FRoles[i] = frLevel;
    else if (FRowMap->FindField(Name))
      FRoles[i] = frResult;
    else if (FSource->DataSet()->FieldDefs()->Find(Name))
      FRoles[i] = frSource;
  }
  ApplyControlFields();
  // After BuildRows the row count and contents come only from the line store and row map until the
  // next open.
  BuildRows();
}

// The line store: the control fields, the source fields that sums name (a
// footer's value), the result fields; the row map: the row's kind and
// reference, the result fields (a data row's running value).
void TVxGroupDataset::OpenStores() {
  // A source field named by several sums is added to the line store once (the Find check); a sum
  // naming no source field adds nothing. Result fields go into both stores: the line store holds a
  // footer's total, the row map a data row's running value.
  TFieldDefs* L = FLines->FieldDefs();
  TFieldDefs* M = FRowMap->FieldDefs();
  L->Add(SRecordState, ftString, 6);
  L->Add(SGroupLevel, ftInteger);
  L->Add(SGroupText, ftMemo);
  M->Add(SRowKind, ftInteger);
  M->Add(SRowRef, ftInteger);
  TFieldDefs* Src = FSource->DataSet()->FieldDefs();
  for (int i = 0; i < FSumFields->Count(); ++i)
    if (TFieldDef* S = Src->Find(FSumFields->Items(i)->SumField()); S && !L->Find(S->Name()))
      L->Add(S->Name(), S->DataType(), S->Size());
  for (int i = 0; i < FSumFields->Count(); ++i) {
    TVxCalcField* C = FSumFields->Items(i)->CalcField();
    if (C->FieldName().empty()) continue;
    L->Add(C->FieldName(), C->DataType(), C->Size())->SetPrecision(C->Precision());
    M->Add(C->FieldName(), C->DataType(), C->Size())->SetPrecision(C->Precision());
  }
  FLines->Open();
  FRowMap->Open();
}

// Clears both stores and their defs, so the next open builds them again from the current sums; the
// row cache and bookmarks go with them.
void TVxGroupDataset::CloseSource() {
  FLines->Close();
  FLines->FieldDefs()->Clear();
  FRowMap->Close();
  FRowMap->FieldDefs()->Clear();
  FBookmarks.clear();
  FRoles.clear();
  FRowValues = TRowValues();
  TVxSnapCustomIndexedDataset::CloseSource();
}

// Counts every row of the row map, hidden head and footer rows included.
int TVxGroupDataset::GetRecordCount() { return FRowMap->Active() ? FRowMap->RecordCount() : 0; }

void TVxGroupDataset::SetControlFields(TGrCtrlFields Value) {
  FControlFields = Value;
  if (Active()) ApplyControlFields();
}

// A result field is visible only when its own Visible and cfCalcFields both hold; the control
// fields follow their flags, so with an empty set all of them are hidden.
void TVxGroupDataset::ApplyControlFields() {
  for (int i = 0; i < FSumFields->Count(); ++i) {
    TVxCalcField* C = FSumFields->Items(i)->CalcField();
    if (TField* F = C->FieldName().empty() ? nullptr : FindField(C->FieldName()))
      F->SetVisible(C->Visible() && FControlFields.Contains(cfCalcFields));
  }
  if (TField* F = FindField(SRecordState)) F->SetVisible(FControlFields.Contains(cfStateField));
  if (TField* F = FindField(SGroupLevel)) F->SetVisible(FControlFields.Contains(cfLevelField));
  if (TField* F = FindField(SGroupText)) F->SetVisible(FControlFields.Contains(cfTextField));
}

// --- Expressions ---------------------------------------------------------------------------------

template <typename R>
bool TVxGroupDataset::RunExpression(const std::string& Text, TDataSet* Default, R&& Run) {
  // The expression component is shared, so its default dataset is swapped for Default and put back
  // by TFinally even if Run raises.
  TVxExpression* E = RunningSystemCtrl().Expression();
  TDataSet* OldDefault = ExprState().ExprDataSet;
  SetExprDataSet(Default);
  TFinally Restore([&] { SetExprDataSet(OldDefault); });
  E->SetExpression(Text);
  std::string Error;
  // Run is skipped when compiling fails; compile and run errors are then reported alike.
  if (E->CheckSyntax() != 0) {
    Error = E->CompileErrorText();
  } else {
    Run(E);
    if (E->RunError() != 0) Error = E->RunErrorText();
  }
  if (Error.empty()) return true;
  // Each distinct text is shown once until BuildRows clears the set; the insert comes before the
  // message, so a message that aborts still counts as shown. Hidden expressions evaluated while
  // filtering share this set.
  if (FReportedExpressions.insert(Text).second) ShowExpressionError(Error, {});
  return false;
}

Variant TVxGroupDataset::EvaluateValue(const std::string& Text, TDataSet* Default) {
  Variant V;
  // A failed run and an Empty result both give Null.
  if (!RunExpression(Text, Default, [&](TVxExpression* E) { E->ExecuteToVariant(V); }) || VarIsEmpty(V))
    return Null();
  return V;
}

std::string TVxGroupDataset::EvaluateText(const std::string& Text, TDataSet* Default) {
  std::string S;
  if (!RunExpression(Text, Default, [&](TVxExpression* E) { E->ExecuteToString(S); })) return {};
  return S;
}

// --- Building the rows -------------------------------------------------------------------------

Variant TVxGroupDataset::SourceValue(const std::string& Expression, const std::string& FieldName) {
  TDataSet* Src = FSource->DataSet();
  if (!Expression.empty()) return EvaluateValue(Expression, Src);
  TField* F = Src->FindField(FieldName);
  return F ? F->Value() : Null();
}

Variant TVxGroupDataset::LevelValue(TVxGroupField* Group) {
  Variant V = SourceValue(Group->GroupExpression(), Group->GroupField());
  // The group's OnValue sees the value first, then the dataset's OnGroupValue, each able to change
  // it. BuildRows calls this for each following row at every level it compares, and again for
  // levels whose group starts, so handlers can run more than once per row.
  if (Group->OnValue) Group->OnValue(this, V, Group);
  if (OnGroupValue) OnGroupValue(this, V, Group);
  return V;
}

std::string TVxGroupDataset::LineText(TVxGroupField* Group, TVxGroupLine* Line, bool Head) {
  std::string Text;
  TStringList* Lines = Line->Expression();
  // Each line of the string list is one expression; results are joined with CRLF and a blank line
  // keeps its place empty, so three lines with a blank middle give text, an empty line and text.
  for (int i = 0; i < Lines->Count(); ++i) {
    if (i > 0) Text += "\r\n";
    std::string L = Lines->Strings(i);
    if (!IsBlank(L)) Text += EvaluateText(L, FSource->DataSet());
  }
  // The line's OnValue runs before the dataset's OnHeadValue or OnFooterValue, chosen by Head.
  if (Line->OnValue) Line->OnValue(this, Text, Group);
  if (const TGrGroupTextValue& E = Head ? OnHeadValue : OnFooterValue) E(this, Text, Group);
  return Text;
}

Variant TVxGroupDataset::SumRowValue(TVxSumField* Sum) {
  Variant V = SourceValue(Sum->Expression(), Sum->SumField());
  if (Sum->OnValue) Sum->OnValue(this, V, Sum);
  if (OnSumValue) OnSumValue(this, V, Sum);
  return V;
}

// saCalculate keeps the latest row value, Null included; saSum adds only when both values pass
// VarIsNumeric, so row values 5, a rejected one, 3 give 8. BuildRows calls this for each level on
// each data row, so SumRowValue and its events run once per level per row.
void TVxGroupDataset::Accumulate(std::vector<Variant>& Sums) {
  for (int i = 0; i < FSumFields->Count(); ++i) {
    TVxSumField* S = FSumFields->Items(i);
    Variant V = SumRowValue(S);
    if (S->Action() == saCalculate)
      Sums[i] = V;
    else if (VarIsNumeric(V) && VarIsNumeric(Sums[i]))
      Sums[i] = Sums[i] + V;
  }
}

// Head and footer entries pass no sums, so their result fields in the row map stay empty.
void TVxGroupDataset::AddRowMapRow(int Kind, int Ref, const std::vector<Variant>* Sums) {
  FRowMap->Append();
  FRowMap->FieldByName(SRowKind)->SetAsInteger(Kind);
  FRowMap->FieldByName(SRowRef)->SetAsInteger(Ref);
  if (Sums)
    for (int i = 0; i < FSumFields->Count(); ++i) {
      const std::string& Name = FSumFields->Items(i)->CalcField()->FieldName();
      if (!Name.empty()) FRowMap->FieldByName(Name)->SetAsVariant((*Sums)[i]);
    }
  FRowMap->Post();
}

// A head or footer line of level Level (1-based) at the source's current
// row; a footer carries the level's sums.
void TVxGroupDataset::AddLine(TVxGroupField* Group, int Level, bool Head) {
  // The text is evaluated before Append, with the source still on the row the line belongs to.
  std::string Text = LineText(Group, Head ? static_cast<TVxGroupLine*>(Group->Head()) : Group->Footer(), Head);
  FLines->Append();
  FLines->FieldByName(SRecordState)->SetAsString(Head ? "Head" : "Footer");
  FLines->FieldByName(SGroupLevel)->SetAsInteger(Level);
  FLines->FieldByName(SGroupText)->SetAsString(Text);
  // A footer writes the level's totals under both the sum's SumField name and its CalcField name,
  // wherever the line store has such a field.
  if (!Head)
    for (int i = 0; i < FSumFields->Count(); ++i) {
      TVxSumField* S = FSumFields->Items(i);
      for (const std::string& Name : {S->SumField(), S->CalcField()->FieldName()})
        if (TField* F = Name.empty() ? nullptr : FLines->FindField(Name)) F->SetAsVariant(Group->FSums[i]);
    }
  FLines->Post();
  // The reference is the line's 1-based record number, which RowValues restores with SetRecNo;
  // data rows instead store a 0-based bookmark index.
  AddRowMapRow(Head ? HeadRow : FooterRow, FLines->RecNo(), nullptr);
}

// Walks the source once with controls disabled; TFinally returns it to its saved row and reenables
// controls even when an expression or handler raises.
void TVxGroupDataset::BuildRows() {
  FReportedExpressions.clear();
  FBookmarks.clear();
  FRowValues = TRowValues();
  TDataSet* Src = FSource->DataSet();
  const int Levels = FGroupFields->Count();
  Src->DisableControls();
  TBookmark Saved = Src->GetBookmark();
  TFinally Restore([&] {
    TFinally Enable([&] { Src->EnableControls(); });
    if (!Saved.empty()) Src->GotoBookmark(Saved);
  });
  // Each level starts with the first row's group value (Null on an empty source, which yields no
  // rows), with sums of 0 for saSum and Unassigned for saCalculate.
  Src->First();
  for (int n = 0; n < Levels; ++n) {
    TVxGroupField* G = FGroupFields->Items(n);
    G->FGroupValue = Src->Eof() ? Null() : LevelValue(G);
    G->FSums.clear();
    for (int i = 0; i < FSumFields->Count(); ++i)
      G->FSums.push_back(FSumFields->Items(i)->Action() == saSum ? Variant(0) : Unassigned());
  }
  // k is the outermost level that opens a group on the current row; at the start every level opens
  // one.
  int k = Levels - 1;
  while (!Src->Eof()) {
    // Heads go from the outermost level (highest index) inward: with two levels, head 2 then head
    // 1.
    for (int n = k; n >= 0; --n) AddLine(FGroupFields->Items(n), n + 1, true);
    FBookmarks.push_back(Src->GetBookmark());
    for (int n = 0; n < Levels; ++n) Accumulate(FGroupFields->Items(n)->FSums);
    // A data row carries the running sums of the innermost level (item 0): rows worth 5 and 3 in
    // one group read 5 and 8; with no levels it carries none.
    AddRowMapRow(DataRow, static_cast<int>(FBookmarks.size()) - 1, Levels > 0 ? &FGroupFields->Items(0)->FSums : nullptr);
    Src->Next();
    bool AtEnd = Src->Eof();
    // At the end every level closes. Otherwise the scan from the outermost level stops at the
    // first level whose value changed; k = -1 means the same groups, so neither footers nor heads
    // are added.
    k = AtEnd ? Levels - 1 : -1;
    for (int n = Levels - 1; n >= 0 && !AtEnd; --n)
      if (!SameGroupValue(LevelValue(FGroupFields->Items(n)), FGroupFields->Items(n)->FGroupValue)) {
        k = n;
        break;
      }
    if (k < 0) continue;
    // The footers read the last row of the groups that ended.
    if (!AtEnd) Src->Prior();
    // Footers go innermost first up to k, and each closed level's saSum totals restart at 0, while
    // saCalculate values carry into the next group.
    for (int i = 0; i <= k; ++i) {
      TVxGroupField* G = FGroupFields->Items(i);
      AddLine(G, i + 1, false);
      for (int s = 0; s < FSumFields->Count(); ++s)
        if (FSumFields->Items(s)->Action() == saSum) G->FSums[s] = 0;
    }
    if (AtEnd) break;
    // Back to the new row, whose values become the group values of the closed levels. Example: one
    // level over A = 1, 1, 2 gives head, data, data, footer, head, data, footer, seven rows.
    Src->Next();
    for (int i = 0; i <= k; ++i) FGroupFields->Items(i)->FGroupValue = LevelValue(FGroupFields->Items(i));
  }
}

// --- Reading a grouped row ---------------------------------------------------------------------

void TVxGroupDataset::ReadSourceRow(const TBookmark& Bookmark, TRowValues& R) {
  TDataSet* Src = FSource->DataSet();
  // FReadingSource keeps the source's data-change handler from clearing the row cache during these
  // moves; the nested TFinally reenables controls and clears the flag even if restoring the
  // position raises.
  FReadingSource = true;
  Src->DisableControls();
  TBookmark Saved = Src->GetBookmark();
  TFinally Restore([&] {
    TFinally Enable([&] {
      Src->EnableControls();
      FReadingSource = false;
    });
    if (!Saved.empty() && Saved != Bookmark) Src->GotoBookmark(Saved);
  });
  // No move when the source is already on the row, and then no move back either.
  if (Saved != Bookmark) Src->GotoBookmark(Bookmark);
  for (int i = 0; i < FieldCount(); ++i) {
    if (FRoles[i] != frSource) continue;
    TField* F = Src->FieldByName(Fields()->Fields(i)->FieldName());
    // Blob fields are kept as text for GetBlobValue, others as Variants.
    if (F->IsBlob())
      R.Blobs[i] = F->AsString();
    else
      R.Values[i] = F->Value();
  }
}

const TVxGroupDataset::TRowValues& TVxGroupDataset::RowValues(int Row) {
  // One-row cache: repeated field reads of the same row are answered without moving the stores or
  // the source.
  if (FRowValues.Row == Row) return FRowValues;
  TRowValues R;
  R.Values.assign(FieldCount(), Null());
  R.Blobs.assign(FieldCount(), std::string());
  // Row is 0-based, the row map's RecNo 1-based: row 0 is record 1.
  if (FRowMap->RecNo() != Row + 1) FRowMap->SetRecNo(Row + 1);
  int Kind = FRowMap->FieldByName(SRowKind)->AsInteger();
  int Ref = FRowMap->FieldByName(SRowRef)->AsInteger();
  // Data rows take source fields from the source row, state Data and level 0 set here, and result
  // values from the row map. Head and footer rows take every field the line store has by name;
  // other source fields stay Null.
  if (Kind == DataRow) {
    ReadSourceRow(FBookmarks.at(Ref), R);
    for (int i = 0; i < FieldCount(); ++i) {
      if (FRoles[i] == frState) R.Values[i] = "Data";
      if (FRoles[i] == frLevel) R.Values[i] = 0;
      if (FRoles[i] == frResult) R.Values[i] = FRowMap->FieldByName(Fields()->Fields(i)->FieldName())->Value();
    }
  } else {
    if (FLines->RecNo() != Ref) FLines->SetRecNo(Ref);
    for (int i = 0; i < FieldCount(); ++i) {
      TField* L = FLines->FindField(Fields()->Fields(i)->FieldName());
      if (!L) continue;
      if (L->IsBlob())
        R.Blobs[i] = L->AsString();
      else
        R.Values[i] = L->Value();
    }
  }
  R.Row = Row;
  FRowValues = std::move(R);
  return FRowValues;
}

// Returns the first sum whose SumField or CalcField name matches the field, ignoring case; empty
// names never match, and any other field gets null.
TVxSumField* TVxGroupDataset::SumOfField(TField* Field) const {
  for (int i = 0; i < FSumFields->Count(); ++i) {
    TVxSumField* S = FSumFields->Items(i);
    if ((!S->SumField().empty() && AnsiSameText(S->SumField(), Field->FieldName())) ||
        (!S->CalcField()->FieldName().empty() && AnsiSameText(S->CalcField()->FieldName(), Field->FieldName())))
      return S;
  }
  return nullptr;
}

bool TVxGroupDataset::ValueHidden(TVxSumField* Sum, TField* Field) {
  // The Hidden expression reads the grouped row, this dataset being its default; OnHidden is asked
  // only when the expression did not hide, and can still hide.
  bool Hidden = !Sum->Hidden().empty() && IsTrue(EvaluateValue(Sum->Hidden(), this));
  if (!Hidden && Sum->OnHidden) Sum->OnHidden(this, Hidden, Field);
  return Hidden;
}

void TVxGroupDataset::GetFieldValue(TField* Field, Variant& Value) {
  int Index = Field->Index();
  Value = RowValues(GetRowIndex()).Values.at(Index);
  // Hiding applies on data, head and footer rows alike and replaces the value with Null.
  if (TVxSumField* S = SumOfField(Field); S && ValueHidden(S, Field)) Value = Null();
}

void TVxGroupDataset::GetBlobValue(TField* Field, TStream* Stream) {
  const std::string& Text = RowValues(GetRowIndex()).Blobs.at(Field->Index());
  // An empty text writes nothing, leaving the stream empty.
  if (!Text.empty()) Stream->WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

bool TVxGroupDataset::IsHeadRow() {
  // Reads the current record's RecordState whether or not the field is visible; a closed dataset
  // or one without that field gives false.
  TField* F = Active() ? FindField(SRecordState) : nullptr;
  return F && AnsiSameText(F->AsString(), "Head");
}

bool TVxGroupDataset::IsFooterRow() {
  TField* F = Active() ? FindField(SRecordState) : nullptr;
  return F && AnsiSameText(F->AsString(), "Footer");
}

// --- Showing and hiding rows -------------------------------------------------------------------

bool TVxGroupDataset::OwnFilterSwitch() {
  // Without levels there are no head or footer rows to hide. A switch that is off, a line that is
  // not Visible, or a line with a Hidden expression or OnHidden handler makes filtering necessary.
  if (FGroupFields->Count() == 0) return false;
  if (!FVisibleFooters || !FVisibleHeaders) return true;
  for (int i = 0; i < FGroupFields->Count(); ++i)
    for (TVxGroupLine* L : {static_cast<TVxGroupLine*>(FGroupFields->Items(i)->Head()),
                            static_cast<TVxGroupLine*>(FGroupFields->Items(i)->Footer())})
      if (!L->Visible() || !L->Hidden().empty() || L->OnHidden) return true;
  return false;
}

// Filtering runs for the user's Filtered or for hiding lines; DoFilterRecord then tells the two
// apart.
bool TVxGroupDataset::GetFilterActive() { return Filtered() || OwnFilterSwitch(); }

bool TVxGroupDataset::LineShown(TVxGroupField* Group, TVxGroupLine* Line) {
  // An invisible line is hidden without evaluating Hidden or asking OnHidden.
  if (!Line->Visible()) return false;
  bool Hidden = !Line->Hidden().empty() && IsTrue(EvaluateValue(Line->Hidden(), this));
  if (!Hidden && Line->OnHidden) Line->OnHidden(this, Hidden, Group);
  return !Hidden;
}

bool TVxGroupDataset::DoFilterRecord() {
  TField* State = FindField(SRecordState);
  TField* Level = FindField(SGroupLevel);
  std::string Kind = State ? State->AsString() : std::string();
  bool Head = AnsiSameText(Kind, "Head"), Footer = AnsiSameText(Kind, "Footer");
  // Data rows skip this step, and a level outside 1..Count finds no group and is not hidden here.
  // A head is hidden when headers are off or its line is not shown; footers likewise.
  if ((Head || Footer) && Level) {
    int L = Level->AsInteger();
    TVxGroupField* G = L >= 1 && L <= FGroupFields->Count() ? FGroupFields->Items(L - 1) : nullptr;
    if (G && Head && !(FVisibleHeaders && LineShown(G, G->Head()))) return false;
    if (G && Footer && !(FVisibleFooters && LineShown(G, G->Footer()))) return false;
  }
  // OnFilterRecord decides only while Filtered is set.
  return !Filtered() || TVxSnapCustomIndexedDataset::DoFilterRecord();
}

// The change runs through ChangeFilter, so the filter is applied again after it.
void TVxGroupDataset::ChangeView(const std::function<void()>& Change) { ChangeFilter(Change); }

void TVxGroupDataset::SetVisibleFooters(bool Value) {
  // An unchanged value returns early, avoiding a refilter.
  if (Value != FVisibleFooters) ChangeView([&] { FVisibleFooters = Value; });
}

void TVxGroupDataset::SetVisibleHeaders(bool Value) {
  if (Value != FVisibleHeaders) ChangeView([&] { FVisibleHeaders = Value; });
}

}  // namespace vx
