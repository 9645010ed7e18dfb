/*
 * Implements the dictionary entries and lists declared alongside. Each list picks its not-found
 * message, routes on-demand loads through LoadOnDemand with the matching system loader, and fills
 * itself in Load by clearing and then calling the system's bulk loader only when its condition
 * holds. Each entry's Changed passes its kind's hook and change code to ReportChange. Captions are
 * expanded through the system control's Evaluate, guarded per caption against recursion; forms
 * derive their kind from the Type value and open their window through OpenFormClass.
 */
#include "core/SysEntries.h"

#include "core/FormOpener.h"
#include "core/MessageTable.h"
#include "core/ScopedFlag.h"
#include "core/StrUtil.h"
#include "core/SystemCtrl.h"
#include "core/SystemCtrlItem.h"
#include "core/SystemLinks.h"
#include "core/VxStringList.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/NumConv.h"

namespace vx {

VX_CLASS_IMPL(TVxSysDatabase) {}
VX_CLASS_IMPL(TVxSysDatabaseList) {}
VX_CLASS_IMPL(TVxSysParm) {}
VX_CLASS_IMPL(TVxSysParms) {}
VX_CLASS_IMPL(TVxSysForm) {}
VX_CLASS_IMPL(TVxSysForms) {}
VX_CLASS_IMPL(TVxSysCaption) {}
VX_CLASS_IMPL(TVxSysCaptions) {}
VX_CLASS_IMPL(TVxSysCompany) {}
VX_CLASS_IMPL(TVxSysCompanyList) {}
VX_CLASS_IMPL(TVxSysYear) {}
VX_CLASS_IMPL(TVxSysYearList) {}
VX_CLASS_IMPL(TVxSysModul) {}
VX_CLASS_IMPL(TVxSysModulList) {}

// --- Databases ------------------------------------------------------------------

std::string TVxSysDatabase::FullPath() const {
  // Example: Directory "data" and FileName "a.ini" give "data\a.ini"; Directory "data\" gives the
  // same, without a second separator.
  if (FDirectory.empty()) return FFileName;
  if (FDirectory.back() == '\\') return FDirectory + FFileName;
  return FDirectory + "\\" + FFileName;
}

void TVxSysDatabase::Rename() { throw Exception("Rename utasítás nincs programozva !"); }
void TVxSysDatabase::Clone() { throw Exception("Clone utasítás nincs programozva !"); }

// The message table's text 317 is the format that ItemByCode and ItemByIdent fill with the code or
// the ident.
std::string TVxSysDatabaseList::GetNotFoundText() const { return GetMessageText(317); }

void TVxSysDatabaseList::Load() {
  Clear();
  // Databases load whenever the list has a system, without the database or open checks the other
  // lists make.
  if (System() != nullptr) System()->LoadDatabases();
}

// --- Parameters -----------------------------------------------------------------

TVxSysParms* TVxSysParm::Parms() const { return static_cast<TVxSysParms*>(List()); }

bool TVxSysParm::AsBoolean() const { return FValue.AsBoolean(); }

// A value that is not numeric, such as a text, gives 0 instead of being converted.
long double TVxSysParm::AsFloat() const { return VarIsNumeric(FValue) ? FValue.AsDouble() : 0.0L; }

std::string TVxSysParm::AsString() const { return FValue.AsString(); }

void TVxSysParm::Changed() { ReportChange(&TSystemCtrlItem::ParmChanged, 18); }

std::string TVxSysParms::GetNotFoundText() const { return GetMessageText(340); }

TSysCustomItem* TVxSysParms::LoadItemByIdent(const std::string& Ident) {
  // Going through LoadOnDemand keeps the loading mark set, so the parameter the system adds and
  // fills reports no changes.
  return LoadOnDemand(&TSystemCtrlItem::LoadParmByIdent, Ident);
}

TSysCustomItem* TVxSysParms::LoadItemByCode(int Code) {
  return LoadOnDemand(&TSystemCtrlItem::LoadParmByCode, Code);
}

void TVxSysParms::Load() {
  Clear();
  if (SystemOpen()) System()->LoadParms();
}

// --- Forms ----------------------------------------------------------------------

TVxSysForm::TVxSysForm(TSysCustomList* AList) : TSysCustomItem(AList), FValues(std::make_unique<tVxStringList>()) {
  // Edits of the lines go through NotifyChange, so, like the other setters, they stay silent while
  // the list is loading.
  FValues->OnChange = [this](TObject*) { NotifyChange(); };
}

// The handler captures this; clearing it before FValues is torn down keeps any change raised then
// from reaching the entry being destroyed.
TVxSysForm::~TVxSysForm() { FValues->OnChange = nullptr; }

std::string TVxSysForm::GetValue(const std::string& Name) const { return FValues->Values(Name); }

int TVxSysForm::Kind() const {
  struct TKind {
    const char* Type;
    int Kind;
  };
  // Searched in order with SameText, first match wins: "formfile" gives 4, "SqlFile" gives 0; an
  // empty or unknown Type falls through to 8.
  static const TKind Kinds[] = {
      {"FORM", 7},      {"FORMFILE", 4},      {"SQL", 0},         {"SQLFILE", 0},
      {"REPORT", 2},    {"REPORTFILE", 2},    {"GENREPORT", 1},   {"GENREPORTFILE", 1},
      {"BLANK", 3},     {"BLANKFILE", 3},     {"COMMAND", 5},     {"COMMANDFILE", 5},
      {"SQLSCRIPT", 6}, {"SQLSCRIPTFILE", 6},
  };
  std::string Type = GetFormType();
  for (const TKind& K : Kinds)
    if (SameText(Type, K.Type)) return K.Kind;
  return 8;
}

std::string TVxSysForm::GetCaption() const {
  if (!FCaption.empty()) return FCaption;
  TSystemCtrl* Ctrl = SystemCtrl();
  TSystemCtrlItem* Current = Ctrl != nullptr ? Ctrl->CurrentSystem() : nullptr;
  // The current system's captions are used, not those of this entry's own system. FindByCode
  // neither loads nor raises, so a caption not yet in the list gives '' instead of reaching
  // CaptionTextByCode's load-or-raise.
  if (Current == nullptr || Current->Captions()->FindByCode(FCaptionCode) < 0) return {};
  return Current->Captions()->CaptionTextByCode(FCaptionCode);
}

TComponent* TVxSysForm::Open(TComponent* Grid) {
  bool Allow = true;
  // Without system links Allow stays true; QueryOpenForm may clear it.
  if (SystemLinks() != nullptr) {
    TSystemCtrlItem* Current = SystemCtrl() != nullptr ? SystemCtrl()->CurrentSystem() : nullptr;
    SystemLinks()->QueryOpenForm(Current, this, Allow);
  }
  // The query runs for every kind; only afterwards are entries other than FORM turned away with
  // nullptr.
  if (!Allow || Kind() != 7) return nullptr;
  TClass FormClass = FindClass(GetValue("CLASS"));
  TComponent* Form = OpenFormClass(FormClass, Grid, FMultiInstance);
  ShowForm(Form);
  return Form;
}

void TVxSysForm::Changed() { ReportChange(&TSystemCtrlItem::FormChanged, 14); }

std::string TVxSysForms::GetNotFoundText() const { return GetMessageText(312); }

TSysCustomItem* TVxSysForms::LoadItemByIdent(const std::string& Ident) {
  return LoadOnDemand(&TSystemCtrlItem::LoadFormByIdent, Ident);
}

TSysCustomItem* TVxSysForms::LoadItemByCode(int Code) {
  return LoadOnDemand(&TSystemCtrlItem::LoadFormByCode, Code);
}

void TVxSysForms::Load() {
  Clear();
  if (SystemOpen()) System()->LoadForms();
}

// --- Captions -------------------------------------------------------------------

void TVxSysCaption::Changed() { ReportChange(&TSystemCtrlItem::CaptionChanged, 12); }

std::string TVxSysCaptions::Evaluated(TVxSysCaption* Caption, int Mark, bool Short, const std::string& Request) {
  // Each of the four lookups has its own mark on the caption, so CaptionText and ShortCaptionText
  // of one caption may nest; the reference lets the guard set the mark in place.
  bool& Running = Caption->FMarks[Mark];
  // Example: caption ABC whose text expands ABC through CaptionText again gets "(%ABC%)" from the
  // inner call instead of recursing without end.
  if (Running) return "(%" + Request + "%)";
  // The guard sets the mark for the evaluation and clears it on exit, also when Evaluate raises.
  TScopedFlag Guard(Running);
  const std::string& Text = Short && !Caption->ShortText().empty() ? Caption->ShortText() : Caption->Text();
  return VarToStr(SystemCtrl()->Evaluate(Variant(Text)));
}

std::string TVxSysCaptions::CaptionText(const std::string& Ident) {
  // LTrimStr removes spaces only, so an ident made of tabs is looked up and may raise.
  if (LTrimStr(Ident).empty()) return {};
  return Evaluated(CaptionByIdent(Ident), 0, false, Ident);
}

std::string TVxSysCaptions::CaptionTextByCode(int Code) {
  // Code 0 returns before the lookup, so it never loads or raises.
  if (Code == 0) return {};
  return Evaluated(CaptionByCode(Code), 1, false, IntToStr(Code));
}

std::string TVxSysCaptions::ShortCaptionText(const std::string& Ident) {
  if (LTrimStr(Ident).empty()) return {};
  return Evaluated(CaptionByIdent(Ident), 2, true, Ident);
}

std::string TVxSysCaptions::ShortCaptionTextByCode(int Code) {
  if (Code == 0) return {};
  return Evaluated(CaptionByCode(Code), 3, true, IntToStr(Code));
}

std::string TVxSysCaptions::GetNotFoundText() const { return GetMessageText(311); }

TSysCustomItem* TVxSysCaptions::LoadItemByIdent(const std::string& Ident) {
  return LoadOnDemand(&TSystemCtrlItem::LoadCaptionByIdent, Ident);
}

TSysCustomItem* TVxSysCaptions::LoadItemByCode(int Code) {
  return LoadOnDemand(&TSystemCtrlItem::LoadCaptionByCode, Code);
}

void TVxSysCaptions::Load() {
  Clear();
  if (SystemOpen()) System()->LoadCaptions();
}

// --- Companies, years and modules -------------------------------------------------

void TVxSysCompany::Store(std::string& Field, const std::string& Value) {
  // Shared by all company setters: an equal value is neither stored nor reported.
  if (Field == Value) return;
  Field = Value;
  NotifyChange();
}

void TVxSysCompany::Changed() { ReportChange(&TSystemCtrlItem::CompanyChanged, 10); }

std::string TVxSysCompanyList::GetNotFoundText() const { return GetMessageText(330); }

void TVxSysCompanyList::Load() {
  Clear();
  // Companies and years need only a current database, not an open system.
  if (HasCurrentDatabase()) System()->LoadCompanies();
}

void TVxSysYear::SetNumber(int Value) {
  if (Value == FNumber) return;
  FNumber = Value;
  NotifyChange();
}

void TVxSysYear::SetCurrentYear(const std::string& Value) {
  if (Value == FCurrentYear) return;
  FCurrentYear = Value;
  NotifyChange();
}

void TVxSysYear::Changed() { ReportChange(&TSystemCtrlItem::YearChanged, 8); }

std::string TVxSysYearList::GetNotFoundText() const { return GetMessageText(315); }

void TVxSysYearList::Load() {
  Clear();
  if (HasCurrentDatabase()) System()->LoadYears();
}

void TVxSysModul::Changed() { ReportChange(&TSystemCtrlItem::ModulChanged, 6); }

std::string TVxSysModulList::GetNotFoundText() const { return GetMessageText(341); }

void TVxSysModulList::Load() {
  Clear();
  // Like databases, modules load with any system, open or not.
  if (System() != nullptr) System()->LoadModuls();
}

}  // namespace vx
