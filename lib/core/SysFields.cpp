#include "core/SysFields.h"

#include "core/MessageTable.h"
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
  if (List == Own) return;
  Own->Clear();
  for (int i = 0; i < List->Count(); ++i) Own->Add(List->Strings(i));
  NotifyChange();
}

void TVxSysField::SetCode(int Value) {
  TSysCustomItem::SetCode(Value);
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

TVxSysDataTable* TVxSysField::Table() const { return static_cast<TVxSysFields*>(List())->Table(); }

void TVxSysField::Changed() {
  TSystemCtrlItem* System = List()->System();
  if (System == nullptr) return;
  System->FieldChanged(this);
  System->Changed(16);
}

// --- Evaluated attributes ---------------------------------------------------------------

namespace {

// Sets a re-entry mark for the life of the guard.
class TMarkGuard {
 public:
  explicit TMarkGuard(bool& Mark) : FMark(Mark) { FMark = true; }
  ~TMarkGuard() { FMark = false; }
  TMarkGuard(const TMarkGuard&) = delete;
  TMarkGuard& operator=(const TMarkGuard&) = delete;

 private:
  bool& FMark;
};

enum TCaptionKind { ckNone, ckDisplay, ckReport };

}  // namespace

Variant TVxSysField::EvaluateInContext(const std::string& Text) {
  TVxSysDataTable* Owner = Table();
  return RunningSystemCtrl().Evaluate(Variant(Text), Owner != nullptr ? Owner->Ident() : std::string());
}

std::string TVxSysField::EvalText(TMark Mark, const std::string& Text, int CaptionKind) {
  if (FEvalMarks[Mark]) return CaptionKind != ckNone ? Name() : std::string();
  TMarkGuard Guard(FEvalMarks[Mark]);
  if (CaptionKind != ckNone && Text.empty()) {
    TVxSysCaptions* Captions = CurrentSystemOrError().Captions();
    int Code = CaptionCode();
    return CaptionKind == ckDisplay ? Captions->CaptionTextByCode(Code) : Captions->ShortCaptionTextByCode(Code);
  }
  return VarToStr(EvaluateInContext(Text));
}

Variant TVxSysField::EvalExpr(TMark Mark, const std::string& Expr, const Variant& Stored, const Variant& OnReentry) {
  if (Expr.empty()) return Stored;
  if (FEvalMarks[Mark]) return OnReentry;
  TMarkGuard Guard(FEvalMarks[Mark]);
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
  if (JoinTable().empty()) return {};
  std::string Key = JoinKey();
  return Key.empty() ? Name() : Key;
}

Variant TVxSysField::Attribute(TSysFieldAttribute Attr) {
  switch (Attr) {
    case sfaDisplayCaption: return EvalDisplayCaption();
    case sfaDisplayMask: return EvalDisplayMask();
    case sfaReportCaption: return EvalReportCaption();
    case sfaReportMask: return EvalReportMask();
    case sfaDataType: return EvalDataType();
    case sfaDefaultValue: return EvalDefaultValue();
    case sfaMinValue: return EvalMinValue();
    case sfaMaxValue: return EvalMaxValue();
    case sfaJoinTable: return JoinTable();
    case sfaJoinNameField: return JoinNameField();
    case sfaJoinKey: return JoinKeyField();
    case sfaDisplayWidth: return EvalDisplayWidth();
    case sfaReportWidth: return EvalReportWidth();
    case sfaSize: return EvalSize();
    case sfaPrecision: return EvalPrecision();
    case sfaReadOnly: return EvalReadOnly();
    case sfaHidden: return EvalHidden();
    case sfaVisible: return EvalVisible();
    case sfaDisabled: return EvalDisabled();
    case sfaEnabled: return IsEnabled();
    case sfaHasJoin: return IsJoined();
  }
  throw Exception("TVxSysField.Attribute: unknown attribute");
}

bool SysFieldAttributeByName(const std::string& UpperName, TSysFieldAttribute& Attr) {
  struct TName {
    const char* Name;
    TSysFieldAttribute Attr;
  };
  static const TName Names[] = {
      {"DISPLAYCAPTION", sfaDisplayCaption}, {"NAME", sfaDisplayCaption},
      {"DISPLAYMASK", sfaDisplayMask},       {"PICTURE", sfaDisplayMask},
      {"PICT", sfaDisplayMask},              {"DISPLAYWIDTH", sfaDisplayWidth},
      {"REPORTCAPTION", sfaReportCaption},   {"LIST", sfaReportCaption},
      {"REPORTMASK", sfaReportMask},         {"REPORTWIDTH", sfaReportWidth},
      {"DEFAULTVALUE", sfaDefaultValue},     {"MINVALUE", sfaMinValue},
      {"LOW", sfaMinValue},                  {"MAXVALUE", sfaMaxValue},
      {"HIGH", sfaMaxValue},                 {"DATATYPE", sfaDataType},
      {"SIZE", sfaSize},                     {"LEN", sfaSize},
      {"PRECISION", sfaPrecision},           {"READONLY", sfaReadOnly},
      {"HIDDEN", sfaHidden},                 {"DISABLED", sfaDisabled},
      {"VISIBLE", sfaVisible},               {"ENABLED", sfaEnabled},
      {"FLAG", sfaEnabled},
  };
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
  auto* Field = static_cast<TVxSysField*>(TSysCustomList::Add());
  Field->SetContainer(FContainers->Add());
  return Field;
}

Variant TVxSysFields::FieldAttribute(TSysFieldAttribute Attr, const std::string& Field) {
  return FieldByIdent(Field)->Attribute(Attr);
}

std::string TVxSysFields::GetNotFoundText() const { return GetMessageText(211); }

TSysCustomItem* TVxSysFields::LoadItemByIdent(const std::string& Ident) {
  if (System() == nullptr) return nullptr;
  return LoadWhileLoading([&] { return System()->LoadFieldByIdent(this, Ident); });
}

TSysCustomItem* TVxSysFields::LoadItemByCode(int Code) {
  if (System() == nullptr) return nullptr;
  return LoadWhileLoading([&] { return System()->LoadFieldByCode(this, Code); });
}

void TVxSysFields::Load() {
  Clear();
  if (SystemOpen()) System()->LoadFields();
}

void TVxSysFields::Notify(void* Ptr, TListNotification Action) {
  TVxSysFieldContainer* Record = nullptr;
  if (Action == lnDeleted)
    if (auto* Field = dynamic_cast<TVxSysField*>(static_cast<TObject*>(Ptr))) Record = Field->GetContainer();
  TSysCustomList::Notify(Ptr, Action);
  if (Record != nullptr) FContainers->Remove(Record);
}

}  // namespace vx
