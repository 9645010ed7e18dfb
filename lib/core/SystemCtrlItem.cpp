/*
 * Holds one dictionary system's nine lists and its current database, module, year and company, and
 * runs every change through one protocol: QueryChange lets the links refuse, the field is set, and
 * the virtual Changed broadcasts the code, which derived systems extend to reload what depends on
 * it. Login, Close and the Reload methods chain these steps. Each of the four selection reloads
 * sets its selection to -2, broadcasts, and then picks an entry through the same setters, so a
 * listener may choose first. The loaders and dataset operations here answer nothing or empty
 * values and leave the real work to concrete systems.
 */
#include "core/SystemCtrlItem.h"

#include "core/SysEntries.h"
#include "core/SysTables.h"
#include "core/SystemLinks.h"
#include "data/DBTables.h"
#include "rtl/ClassBuilder.h"

namespace vx {

VX_CLASS_IMPL(TSystemCtrlItem) {}

// Each list is created here and owned through unique_ptr, so the lists live exactly as long as the
// system.
TSystemCtrlItem::TSystemCtrlItem()
    : FCaptions(std::make_unique<TVxSysCaptions>()),
      FForms(std::make_unique<TVxSysForms>()),
      FFields(std::make_unique<TVxSysFields>()),
      FTables(std::make_unique<TVxSysTables>()),
      FParms(std::make_unique<TVxSysParms>()),
      FYears(std::make_unique<TVxSysYearList>()),
      FCompanies(std::make_unique<TVxSysCompanyList>()),
      FModuls(std::make_unique<TVxSysModulList>()),
      FDatabases(std::make_unique<TVxSysDatabaseList>()) {
  // Each list is told its system so that its loads and lookups can call back into this object's
  // virtual loaders.
  for (TSysCustomList* List : std::initializer_list<TSysCustomList*>{
           FCaptions.get(), FForms.get(), FFields.get(), FTables.get(), FParms.get(), FYears.get(),
           FCompanies.get(), FModuls.get(), FDatabases.get()})
    List->SetSystem(this);
}

// Table and query are raw owned pointers, and SetTable and SetQuery free the previous one, so they
// are freed here; the lists go with their unique_ptr members.
TSystemCtrlItem::~TSystemCtrlItem() {
  delete FTable;
  delete FQuery;
}

// --- Change protocol ----------------------------------------------------------------

bool TSystemCtrlItem::QueryChange(uint8_t Code) {
  // Allowed by default: with no links, or with links that leave the flag alone, every change goes
  // through.
  bool Allow = true;
  if (SystemLinks() != nullptr) SystemLinks()->QueryChange(this, Code, Allow);
  return Allow;
}

// Only the broadcast lives here; an override that calls this first has the links told before it
// reacts.
void TSystemCtrlItem::Changed(uint8_t Code) {
  if (SystemLinks() != nullptr) SystemLinks()->Notify(this, Code);
}

// --- Current selection --------------------------------------------------------------

int TSystemCtrlItem::GetModulIndex() const { return FModuls->FindByCode(FModulCode); }
int TSystemCtrlItem::GetYearIndex() const { return FYears->FindByCode(FYearCode); }
int TSystemCtrlItem::GetCompanyIndex() const { return FCompanies->FindByCode(FCompanyCode); }

// The index is turned into the entry's code first, so selection by index goes through the same
// checks and broadcasts as selection by code.
void TSystemCtrlItem::SetModulIndex(int Index) { SetModul(FModuls->CodeOf(Index)); }
void TSystemCtrlItem::SetYearIndex(int Index) { SetYear(FYears->CodeOf(Index)); }
void TSystemCtrlItem::SetCompanyIndex(int Index) { SetCompany(FCompanies->CodeOf(Index)); }

void TSystemCtrlItem::SetModul(int Code) {
  // A repeated code or a disabled change is a no-op: nobody is asked and nothing is sent.
  if (Code == FModulCode || !AllowModulChange) return;
  if (!QueryChange(28)) return;
  FModulCode = Code;
  Changed(28);
}

void TSystemCtrlItem::SetYear(int Code) {
  if (Code == FYearCode || !AllowYearChange) return;
  if (!QueryChange(29)) return;
  // The old code is kept so that TakeBack can restore it when the broadcast raises, before the
  // error propagates.
  int Old = FYearCode;
  FYearCode = Code;
  try {
    Changed(29);
  } catch (...) {
    TakeBack(FYearCode, Old, 29);
    throw;
  }
}

void TSystemCtrlItem::SetCompany(int Code) {
  if (Code == FCompanyCode || !AllowCompanyChange) return;
  if (!QueryChange(30)) return;
  int Old = FCompanyCode;
  FCompanyCode = Code;
  try {
    Changed(30);
    // The company texts follow the new code; a code that is not in the list clears Name and City
    // rather than leaving the previous company's texts.
    int Index = GetCompanyIndex();
    if (Index == -1)
      SetCompanyTexts({}, {});
    else
      SetCompanyTexts(FCompanies->Items(Index)->Name(), FCompanies->Items(Index)->City());
  } catch (...) {
    // A failure in the texts also restores the code, and code 30 is sent again for the old
    // company.
    TakeBack(FCompanyCode, Old, 30);
    throw;
  }
}

// Restores the old value and sends Code once more so that listeners reload for it; a
// std::exception from that second broadcast is dropped so that the caller's rethrow carries the
// original error.
void TSystemCtrlItem::TakeBack(int& Selection, int Old, uint8_t Code) {
  Selection = Old;
  try {
    Changed(Code);
  } catch (const std::exception&) {
    // The first failure is the one to report.
  }
}

void TSystemCtrlItem::SetDatabaseIndex(int Index) {
  // -1, meaning no database, is a valid target; anything below it or past the last index is
  // ignored, e.g. with 3 databases only -1, 0, 1 and 2 get through.
  if (!AllowDatabaseChange || Index == FDatabaseIndex || Index < -1 || Index >= FDatabases->Count()) return;
  // The database is not switched under an open system, so it is closed first; if a link refuses
  // the close, the system stays active and the switch is abandoned.
  if (IsActive()) {
    Close();
    if (IsActive()) return;
  }
  if (!QueryChange(25)) return;
  FDatabaseIndex = Index;
  Changed(25);
}

std::string TSystemCtrlItem::GetModulIdent() const {
  int Index = GetModulIndex();
  // No current module, or a code missing from the list, yields an empty ident instead of indexing
  // the list with -1.
  return Index == -1 ? std::string() : FModuls->Items(Index)->Ident();
}

std::string TSystemCtrlItem::GetCompanyIdent() const {
  int Index = GetCompanyIndex();
  return Index == -1 ? std::string() : FCompanies->Items(Index)->Ident();
}

// Neither method checks for -1, so callers must have a current database or module.
TVxSysDatabase* TSystemCtrlItem::CurrentDatabaseEntry() const { return FDatabases->Items(FDatabaseIndex); }
TVxSysModul* TSystemCtrlItem::CurrentModulEntry() const { return FModuls->Items(GetModulIndex()); }

// Name and City are set separately, so each sends its own code only when its text actually
// differs.
void TSystemCtrlItem::SetCompanyTexts(const std::string& Name, const std::string& City) {
  SetCompanyName(Name);
  SetCompanyCity(City);
}

void TSystemCtrlItem::SetCompanyName(const std::string& Value) {
  if (Value == FCompanyName) return;
  FCompanyName = Value;
  Changed(23);
}

void TSystemCtrlItem::SetCompanyCity(const std::string& Value) {
  if (Value == FCompanyCity) return;
  FCompanyCity = Value;
  Changed(24);
}

void TSystemCtrlItem::SetSystemFile(const std::string& Path) {
  // The same path sends no 22, so nothing that reacts to 22 runs.
  if (Path == FSystemFile) return;
  FSystemFile = Path;
  Changed(22);
}

// --- Opening, closing, reloading ----------------------------------------------------------

void TSystemCtrlItem::Login(const std::string& User, const std::string& Password) {
  // Code 0 is asked before anything changes; a refusal leaves user, password and state untouched.
  if (!QueryChange(0)) return;
  Changed(1);
  FUserName = User;
  Changed(36);
  FPassword = Password;
  Changed(38);
  // The system is loaded only when the hook leaves it active, and LoadSystem runs before
  // ReloadLists so that what the lists need is loaded first.
  OpenHook();
  if (IsActive()) {
    DoLoadSystem();
    ReloadLists();
    Changed(0);
  }
}

void TSystemCtrlItem::Close() {
  // Closing an inactive system asks and sends nothing.
  if (!IsActive()) return;
  if (!QueryChange(2)) return;
  CloseHook();
  Changed(2);
}

void TSystemCtrlItem::ReloadDatabases() {
  if (!QueryChange(4)) return;
  // The list is emptied even without a system file, so an empty path leaves no databases.
  FDatabases->Clear();
  if (!FSystemFile.empty()) FDatabases->Reload();
  int Old = FDatabaseIndex;
  // -2 marks the selection as reloading while code 4 goes out; a listener may set a database
  // during the broadcast, and then its choice stands.
  FDatabaseIndex = -2;
  Changed(4);
  if (FDatabaseIndex != -2) return;  // a listener chose one
  int Count = FDatabases->Count();
  // The previous index is kept while still in range, else the first: Old 1 with Count 3 keeps 1,
  // Old 5 with Count 3 gives 0, Count 0 gives -1. Since the mark -2 differs from each of these,
  // SetDatabaseIndex does not dismiss them as unchanged.
  SetDatabaseIndex(Count == 0 ? -1 : (Old < 0 || Old >= Count ? 0 : Old));
  // A refused change leaves no database current rather than the transient mark.
  if (FDatabaseIndex == -2) FDatabaseIndex = -1;
}

void TSystemCtrlItem::ReloadModuls() {
  if (!QueryChange(5)) return;
  FModuls->Reload();
  // The mark makes SetModulIndex below see a different code, so code 28 is sent again even when
  // the first module's code equals the old one.
  FModulCode = -2;
  Changed(5);
  SetModulIndex(FModuls->Count() == 0 ? -1 : 0);
  // Only an active system reloads its parameters for the newly chosen module.
  if (IsActive()) ReloadParms();
}

void TSystemCtrlItem::ReloadYears() {
  if (!QueryChange(7)) return;
  FYears->Reload();
  FYearCode = -2;
  Changed(7);
  // The last year is chosen; an empty list gives index -1.
  SetYearIndex(FYears->Count() - 1);
}

void TSystemCtrlItem::ReloadCompanies() {
  if (!QueryChange(9)) return;
  FCompanies->Reload();
  FCompanyCode = -2;
  Changed(9);
  // The first company is chosen, or index -1 for an empty list.
  SetCompanyIndex(FCompanies->Count() == 0 ? -1 : 0);
}

void TSystemCtrlItem::ReloadCaptions() {
  // These five reloads ask nobody and always broadcast their code, even when the list's contents
  // did not change.
  FCaptions->Reload();
  Changed(11);
}

void TSystemCtrlItem::ReloadForms() {
  FForms->Reload();
  Changed(13);
}

void TSystemCtrlItem::ReloadFields() {
  FFields->Reload();
  Changed(15);
}

void TSystemCtrlItem::ReloadTables() {
  FTables->Reload();
  Changed(19);
}

void TSystemCtrlItem::ReloadParms() {
  FParms->Reload();
  Changed(17);
}

void TSystemCtrlItem::ReloadLists() {
  // The five reloads, with their codes 17, 15, 19, 13 and 11 in that order, run between the links'
  // BeginReload and EndReload.
  if (SystemLinks() != nullptr) SystemLinks()->BeginReload(this);
  ReloadParms();
  ReloadFields();
  ReloadTables();
  ReloadForms();
  ReloadCaptions();
  if (SystemLinks() != nullptr) SystemLinks()->EndReload(this);
}

// --- Datasets -------------------------------------------------------------------------------

void TSystemCtrlItem::SetTable(TTable* Value) {
  // Setting the same pointer again must not free it, hence the early return; otherwise the old
  // dataset is freed and the new one owned.
  if (Value == FTable) return;
  delete FTable;
  FTable = Value;
}

void TSystemCtrlItem::SetQuery(TQuery* Value) {
  if (Value == FQuery) return;
  delete FQuery;
  FQuery = Value;
}

void TSystemCtrlItem::CopyTable(TDataSet*, const std::string&, const TCopyRecordEvent&, TComponent*, bool) {}

void TSystemCtrlItem::GetDataSetClass(const std::string&, TClass&) {}

void TSystemCtrlItem::OpenDataSet(TDataSet* DataSet) { DataSet->Open(); }

void TSystemCtrlItem::ExecuteSql(const std::string&, const std::string&, const Variant&) {
  // In the base, running SQL always raises; only an override can execute statements.
  throw Exception("Abstract ExecuteSql procedure Error");
}

// The base ignores the section and answers the name unchanged.
std::string TSystemCtrlItem::GetIndexFileName(const std::string&, const std::string& Name) { return Name; }

// --- Lookups --------------------------------------------------------------------------------

std::string TSystemCtrlItem::GetCaption(const std::string& Ident) { return FCaptions->CaptionText(Ident); }
std::string TSystemCtrlItem::GetShortCaption(const std::string& Ident) { return FCaptions->ShortCaptionText(Ident); }
std::string TSystemCtrlItem::GetCaptionByCode(int Code) { return FCaptions->CaptionTextByCode(Code); }
std::string TSystemCtrlItem::GetShortCaptionByCode(int Code) { return FCaptions->ShortCaptionTextByCode(Code); }

// FindByIdentOrLoad may reach the on-demand field loader, so a check can add an entry to the list.
bool TSystemCtrlItem::FieldExists(const std::string& Ident) { return FFields->FindByIdentOrLoad(Ident) != nullptr; }

Variant TSystemCtrlItem::GetFieldAttribute(TExprFieldAttribute Attr, const std::string& Ident) {
  return FFields->FieldAttribute(Attr, Ident);
}

bool TSystemCtrlItem::TableFieldExists(const std::string& Table, const std::string& Field) {
  return FTables->FieldExists(Table, Field);
}

Variant TSystemCtrlItem::GetTableFieldAttribute(TExprFieldAttribute Attr, const std::string& Table,
                                                const std::string& Field) {
  return FTables->FieldAttribute(Attr, Table, Field);
}

// The value comes straight from the parameter entry without macro expansion, unlike GetParamText.
bool TSystemCtrlItem::GetParamBool(const std::string& Ident) { return FParms->ParmByIdent(Ident)->AsBoolean(); }
long double TSystemCtrlItem::GetParamFloat(const std::string& Ident) { return FParms->ParmByIdent(Ident)->AsFloat(); }

std::string TSystemCtrlItem::GetParamText(const std::string& Ident) {
  Variant Result;
  // The raw text is expanded with no table context, so field macros in it need their table part;
  // the Variant result is turned back into text.
  ExpandMacros(Variant(FParms->ParmByIdent(Ident)->AsString()), {}, Result);
  return VarToStr(Result);
}

// --- On-demand loaders: the base loads nothing ----------------------------------------------

TSysCustomItem* TSystemCtrlItem::LookupTable(TSysCustomList*, const std::string&) { return nullptr; }
// These base loaders always answer nullptr, so a list that misses an ident or code finds nothing
// more until a system overrides them.
TSysCustomItem* TSystemCtrlItem::LoadTableByIdent(TSysCustomList*, const std::string&) { return nullptr; }
TSysCustomItem* TSystemCtrlItem::LoadTableByCode(TSysCustomList*, int) { return nullptr; }
TSysCustomItem* TSystemCtrlItem::LookupParm(TSysCustomList*, const std::string&) { return nullptr; }
TSysCustomItem* TSystemCtrlItem::LoadParmByIdent(TSysCustomList*, const std::string&) { return nullptr; }
TSysCustomItem* TSystemCtrlItem::LoadParmByCode(TSysCustomList*, int) { return nullptr; }
TSysCustomItem* TSystemCtrlItem::LookupField(TSysCustomList*, const std::string&) { return nullptr; }
TSysCustomItem* TSystemCtrlItem::LoadFieldByIdent(TSysCustomList*, const std::string&) { return nullptr; }
TSysCustomItem* TSystemCtrlItem::LoadFieldByCode(TSysCustomList*, int) { return nullptr; }
TSysCustomItem* TSystemCtrlItem::LookupCaption(TSysCustomList*, const std::string&) { return nullptr; }
TSysCustomItem* TSystemCtrlItem::LoadCaptionByIdent(TSysCustomList*, const std::string&) { return nullptr; }
TSysCustomItem* TSystemCtrlItem::LoadCaptionByCode(TSysCustomList*, int) { return nullptr; }
TSysCustomItem* TSystemCtrlItem::LookupForm(TSysCustomList*, const std::string&) { return nullptr; }
TSysCustomItem* TSystemCtrlItem::LoadFormByIdent(TSysCustomList*, const std::string&) { return nullptr; }
TSysCustomItem* TSystemCtrlItem::LoadFormByCode(TSysCustomList*, int) { return nullptr; }

}  // namespace vx
