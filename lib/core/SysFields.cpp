/*
 * Pairs each field entry with an attribute record that FContainers holds, and answers each
 * attribute either as stored or as evaluated. Add creates the entry and its record together,
 * Notify drops the record when the entry goes, and SetCode, SetIdent and SetName keep the entry
 * and the record in step. Every evaluated attribute passes through EvalText or EvalExpr. These set
 * that attribute's re-entry mark and then evaluate the text with the owning table's ident as
 * context. Attribute and SysFieldAttributeByName connect attribute enums and macro names to those
 * evaluations.
 */
#include "core/SysFields.h"

#include "core/MessageTable.h"
#include "core/ScopedFlag.h"
#include "core/SysEntries.h"
#include "core/SysTables.h"
#include "core/SystemCtrl.h"
#include "core/SystemCtrlItem.h"
#include "rtl/ClassBuilder.h"
#include "rtl/StringList.h"

namespace vx {

VX_CLASS_IMPL(TVxSysFieldContainer) {}
VX_CLASS_IMPL(TVxSysFieldContainerList) {}
VX_CLASS_IMPL(TVxSysCustomField) {}
VX_CLASS_IMPL(TVxSysField) {}
VX_CLASS_IMPL(TVxSysFields) {}

// Each record owns its filter-string list from construction, so FilterStrings() of a field with a
// record never yields nullptr.
TVxSysFieldContainer::TVxSysFieldContainer() : FilterStrings(std::make_unique<TStringList>()) {}
TVxSysFieldContainer::~TVxSysFieldContainer() = default;

TVxSysFieldContainer* TVxSysFieldContainerList::Add() {
  auto* Record = new TVxSysFieldContainer;
  TObjectList::Add(Record);
  return Record;
}

// --- Stored values ------------------------------------------------------------------

TStringList* TVxSysCustomField::FilterStrings() const { return GetContainer()->FilterStrings.get(); }

void TVxSysCustomField::SetFilterStrings(TStrings* List) {
  TStringList* Own = FilterStrings();
  // Without this check, clearing Own would also empty List when both are the same list, and the
  // copy loop would then copy nothing.
  if (List == Own) return;
  Own->Clear();
  for (int i = 0; i < List->Count(); ++i) Own->Add(List->Strings(i));
  // The change is notified after every copy, even when the lines were already equal, unlike the
  // Store-based setters.
  NotifyChange();
}

void TVxSysField::SetCode(int Value) {
  TSysCustomItem::SetCode(Value);
  // GetCode, GetIdent and GetName read the record, so the record copy is what later reads return.
  FContainer->Code = Value;
}

void TVxSysField::SetIdent(const std::string& Value) {
  TSysCustomItem::SetIdent(Value);
  FContainer->Ident = Value;
}

void TVxSysField::SetName(const std::string& Value) {
  TSysCustomItem::SetName(Value);
  FContainer->Name = Value;
}

// The cast assumes the field lives in a TVxSysFields, the list whose CreateItem builds TVxSysField
// entries.
TVxSysDataTable* TVxSysField::Table() const { return static_cast<TVxSysFields*>(List())->Table(); }

void TVxSysField::Changed() { ReportChange(&TSystemCtrlItem::FieldChanged, 16); }

// --- Evaluated attributes ---------------------------------------------------------------

namespace {

// Passed to EvalText as an int. A value other than ckNone turns on both the empty-text caption
// fallback and the Name answer on re-entry.
enum TCaptionKind { ckNone, ckDisplay, ckReport };

}  // namespace

Variant TVxSysField::EvaluateInContext(const std::string& Text) {
  TVxSysDataTable* Owner = Table();
  // The context is the owning table's ident, or an empty string for a field of a system's own
  // list, where Table() is nullptr.
  return RunningSystemCtrl().Evaluate(Variant(Text), Owner != nullptr ? Owner->Ident() : std::string());
}

std::string TVxSysField::EvalText(TMark Mark, const std::string& Text, int CaptionKind) {
  // Example: if a display caption's text asks for its own field's display caption, the inner
  // request finds emDisplayCaption set and answers Name instead of evaluating again.
  if (FEvalMarks[Mark]) return CaptionKind != ckNone ? Name() : std::string();
  // The mark is set before the caption fallback as well as before evaluation, so both paths are
  // guarded.
  TScopedFlag Guard(FEvalMarks[Mark]);
  // Only the two captions fall back when empty. An empty mask, type or value text still goes
  // through evaluation.
  if (CaptionKind != ckNone && Text.empty()) {
    TVxSysCaptions* Captions = CurrentSystemOrError().Captions();
    int Code = CaptionCode();
    return CaptionKind == ckDisplay ? Captions->CaptionTextByCode(Code) : Captions->ShortCaptionTextByCode(Code);
  }
  return VarToStr(EvaluateInContext(Text));
}

Variant TVxSysField::EvalExpr(TMark Mark, const std::string& Expr, const Variant& Stored, const Variant& OnReentry) {
  // This check comes before the re-entry check, so an attribute with no expression answers its
  // stored value even while that attribute is being evaluated.
  if (Expr.empty()) return Stored;
  if (FEvalMarks[Mark]) return OnReentry;
  TScopedFlag Guard(FEvalMarks[Mark]);
  return EvaluateInContext(Expr);
}

std::string TVxSysField::EvalDisplayCaption() { return EvalText(emDisplayCaption, DisplayCaption(), ckDisplay); }
std::string TVxSysField::EvalReportCaption() { return EvalText(emReportCaption, ReportCaption(), ckReport); }
std::string TVxSysField::EvalDisplayMask() { return EvalText(emDisplayMask, DisplayMask(), ckNone); }
std::string TVxSysField::EvalReportMask() { return EvalText(emReportMask, ReportMask(), ckNone); }
std::string TVxSysField::EvalDataType() { return EvalText(emDataType, DataType(), ckNone); }
std::string TVxSysField::EvalDefaultValue() { return EvalText(emDefaultValue, DefaultValue(), ckNone); }
std::string TVxSysField::EvalMinValue() { return EvalText(emMinValue, MinValue(), ckNone); }
std::string TVxSysField::EvalMaxValue() { return EvalText(emMaxValue, MaxValue(), ckNone); }

int TVxSysField::EvalDisplayWidth() {
  // Example: with DisplayWidthExpr empty and DisplayWidth 12 the result is 12. With
  // DisplayWidthExpr "20" it is the evaluated result as an integer. A re-entrant request gives 0.
  return EvalExpr(emDisplayWidth, DisplayWidthExpr(), DisplayWidth(), 0).AsInteger();
}
int TVxSysField::EvalReportWidth() { return EvalExpr(emReportWidth, ReportWidthExpr(), ReportWidth(), 0).AsInteger(); }
int TVxSysField::EvalSize() { return EvalExpr(emSize, SizeExpr(), Size(), 0).AsInteger(); }
int TVxSysField::EvalPrecision() { return EvalExpr(emPrecision, PrecisionExpr(), Precision(), 0).AsInteger(); }
bool TVxSysField::EvalReadOnly() { return EvalExpr(emReadOnly, ReadOnlyExpr(), ReadOnly(), false).AsBoolean(); }
bool TVxSysField::EvalHidden() { return EvalExpr(emHidden, HiddenExpr(), Hidden(), false).AsBoolean(); }
bool TVxSysField::EvalDisabled() { return EvalExpr(emDisabled, DisabledExpr(), Disabled(), false).AsBoolean(); }

bool TVxSysField::EvalVisible() { return !EvalHidden() && !EvalDisabled(); }

std::string TVxSysField::JoinKeyField() const {
  // Example: JoinTable "CITY", JoinKey empty and Name "Town" give "Town". JoinTable empty gives an
  // empty string whatever JoinKey holds.
  if (JoinTable().empty()) return {};
  std::string Key = JoinKey();
  return Key.empty() ? Name() : Key;
}

// Each case returns the Variant of its accessor's type. The join attributes and efaEnabled use
// stored values without any evaluation.
Variant TVxSysField::Attribute(TExprFieldAttribute Attr) {
  switch (Attr) {
    case efaDisplayCaption: return EvalDisplayCaption();
    case efaDisplayMask: return EvalDisplayMask();
    case efaReportCaption: return EvalReportCaption();
    case efaReportMask: return EvalReportMask();
    case efaDataType: return EvalDataType();
    case efaDefaultValue: return EvalDefaultValue();
    case efaMinValue: return EvalMinValue();
    case efaMaxValue: return EvalMaxValue();
    case efaJoinTable: return JoinTable();
    case efaJoinNameField: return JoinNameField();
    case efaJoinKey: return JoinKeyField();
    case efaDisplayWidth: return EvalDisplayWidth();
    case efaReportWidth: return EvalReportWidth();
    case efaSize: return EvalSize();
    case efaPrecision: return EvalPrecision();
    case efaReadOnly: return EvalReadOnly();
    case efaHidden: return EvalHidden();
    case efaVisible: return EvalVisible();
    case efaDisabled: return EvalDisabled();
    case efaEnabled: return IsEnabled();
    case efaHasJoin: return IsJoined();
  }
  // Reached only for an enum value that none of the cases above lists.
  throw Exception("TVxSysField.Attribute: unknown attribute");
}

bool SysFieldAttributeByName(const std::string& UpperName, TExprFieldAttribute& Attr) {
  struct TName {
    const char* Name;
    TExprFieldAttribute Attr;
  };
  // Several aliases map to one attribute, for example "PICTURE" and "PICT" to efaDisplayMask and
  // "NAME" to efaDisplayCaption. The join attributes and efaHasJoin have no name in this table.
  static const TName Names[] = {
      {"DISPLAYCAPTION", efaDisplayCaption}, {"NAME", efaDisplayCaption},
      {"DISPLAYMASK", efaDisplayMask},       {"PICTURE", efaDisplayMask},
      {"PICT", efaDisplayMask},              {"DISPLAYWIDTH", efaDisplayWidth},
      {"REPORTCAPTION", efaReportCaption},   {"LIST", efaReportCaption},
      {"REPORTMASK", efaReportMask},         {"REPORTWIDTH", efaReportWidth},
      {"DEFAULTVALUE", efaDefaultValue},     {"MINVALUE", efaMinValue},
      {"LOW", efaMinValue},                  {"MAXVALUE", efaMaxValue},
      {"HIGH", efaMaxValue},                 {"DATATYPE", efaDataType},
      {"SIZE", efaSize},                     {"LEN", efaSize},
      {"PRECISION", efaPrecision},           {"READONLY", efaReadOnly},
      {"HIDDEN", efaHidden},                 {"DISABLED", efaDisabled},
      {"VISIBLE", efaVisible},               {"ENABLED", efaEnabled},
      {"FLAG", efaEnabled},
  };
  // A linear scan using exact, case-sensitive comparison, so "pict" gives false and the caller
  // must upper-case first.
  for (const TName& N : Names)
    if (UpperName == N.Name) {
      Attr = N.Attr;
      return true;
    }
  return false;
}

// --- The field list ----------------------------------------------------------------------

TVxSysFields::TVxSysFields(TVxSysDataTable* ATable)
    : FTable(ATable), FContainers(std::make_unique<TVxSysFieldContainerList>()) {}

// Clear here, while Notify still drops the records.
TVxSysFields::~TVxSysFields() { Clear(); }

TVxSysField* TVxSysFields::Add() {
  // The cast relies on CreateItem building TVxSysField entries.
  auto* Field = static_cast<TVxSysField*>(TSysCustomList::Add());
  // The accessors read FContainer, so the new entry's attributes must not be read before this call
  // attaches its record.
  Field->SetContainer(FContainers->Add());
  return Field;
}

Variant TVxSysFields::FieldAttribute(TExprFieldAttribute Attr, const std::string& Field) {
  return FieldByIdent(Field)->Attribute(Attr);
}

std::string TVxSysFields::GetNotFoundText() const { return GetMessageText(211); }

TSysCustomItem* TVxSysFields::LoadItemByIdent(const std::string& Ident) {
  // Used when the ident is not in the list: the system item's loader supplies the field.
  return LoadOnDemand(&TSystemCtrlItem::LoadFieldByIdent, Ident);
}

TSysCustomItem* TVxSysFields::LoadItemByCode(int Code) {
  return LoadOnDemand(&TSystemCtrlItem::LoadFieldByCode, Code);
}

void TVxSysFields::Load() {
  // Clearing first means a repeated Load does not duplicate entries. With no system open the list
  // stays empty.
  Clear();
  if (SystemOpen()) System()->LoadFields();
}

void TVxSysFields::Notify(void* Ptr, TListNotification Action) {
  TVxSysFieldContainer* Record = nullptr;
  if (Action == lnDeleted)
    if (auto* Field = dynamic_cast<TVxSysField*>(static_cast<TObject*>(Ptr))) Record = Field->GetContainer();
  TSysCustomList::Notify(Ptr, Action);
  // Removing the record after the base handling keeps FContainers matched one-to-one with the
  // remaining entries.
  if (Record != nullptr) FContainers->Remove(Record);
}

}  // namespace vx
