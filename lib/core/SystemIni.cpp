/*
 * Builds a dictionary system from the DOS suite's INI files and reacts to the change codes by
 * reloading in a fixed chain. Setting the system file sends 22, which reloads the databases;
 * TVxSystemIni makes the file itself the one database and selects it, and its code 25 first reads
 * the system and main INI names, then reloads modules and years. The module and year codes 28 and
 * 29 reload the system files, companies and lists, and the company code 30 reloads the system
 * files, parameters and fields. LoadSystem walks the system INI and its "Object" includes once
 * each, collecting logical-name and field files that ResolveLogicalName later searches to map
 * table and index names to files.
 */
#include "core/SystemIni.h"

#include "core/Bde.h"
#include "core/IniFile.h"
#include "core/MessageTable.h"
#include "core/PathUtil.h"
#include "core/SqlParams.h"
#include "core/StrUtil.h"
#include "core/SysEntries.h"
#include "core/SysTables.h"
#include "core/VxStringList.h"
#include "data/DBTables.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/CodePages.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"

namespace vx {

// Table and Query are published as properties through the inherited getters and setters, so
// assigning one through a property hands its ownership to the system too.
VX_CLASS_IMPL(TVxSystemCustomIni) {
  P.Prop("Table", &TVxSystemCustomIni::GetTable, &TVxSystemCustomIni::SetTable);
  P.Prop("Query", &TVxSystemCustomIni::GetQuery, &TVxSystemCustomIni::SetQuery);
}

VX_CLASS_IMPL(TVxSystemIni) {}

namespace {

// A key or section name as the DOS suite's files spell it (code page 852).
std::string Dos(std::string_view Ansi) { return CharToOem(Ansi); }

// The folder of a file, with its trailing separator.
std::string FolderOf(const std::string& File) { return ExtractFilePath(File); }

}  // namespace

// The three string lists are refilled by each LoadSystem: field INI files, logical-name files with
// their data folders, and the current year's system entries.
TVxSystemCustomIni::TVxSystemCustomIni()
    : FFieldInis(std::make_unique<tVxStringList>()),
      FLogicalNameInis(std::make_unique<tVxStringList>()),
      FYearSystems(std::make_unique<tVxStringList>()) {
  // The system starts with its own query and table, which SetQuery and SetTable make it own and
  // free.
  SetQuery(new TQuery(nullptr));
  SetTable(new TTable(nullptr));
}

TVxSystemCustomIni::~TVxSystemCustomIni() = default;

// --- Opening and the change reactions -----------------------------------------------

void TVxSystemCustomIni::OpenHook() {
  // The base hook runs first, then FActive is set; CloseHook clears it in the same order.
  TSystemCtrlItem::OpenHook();
  FActive = true;
}

void TVxSystemCustomIni::CloseHook() {
  TSystemCtrlItem::CloseHook();
  FActive = false;
}

bool TVxSystemCustomIni::Connect() {
  // Opening an INI system is a login with an empty user and password, and it always reports
  // success.
  Login({}, {});
  return true;
}

void TVxSystemCustomIni::Changed(uint8_t Code) {
  // The links hear the code before this system reacts to it.
  TSystemCtrlItem::Changed(Code);
  switch (Code) {
    case 22:
      ReloadDatabases();
      break;
    // A new database brings a new module list and year list, each of which picks its entry and so
    // can send 28 and 29 in turn.
    case 25:
      ReloadModuls();
      ReloadYears();
      break;
    // When active, the system files are reloaded first, then the companies, whose list reads the
    // module's section, then all lists; the company chosen there may send 30 and so reload system,
    // parameters and fields before ReloadLists runs.
    case 28:
    case 29:
      if (IsActive()) DoLoadSystem();
      ReloadCompanies();
      if (IsActive()) ReloadLists();
      break;
    case 30:
      // A company change reloads only the system files, parameters and fields, and only for an
      // active system.
      if (IsActive()) {
        DoLoadSystem();
        ReloadParms();
        ReloadFields();
      }
      break;
    default:
      break;
  }
}

// --- Datasets -----------------------------------------------------------------------------

void TVxSystemCustomIni::CopyTable(TDataSet* Source, const std::string& Destination, const TCopyRecordEvent& OnRecord,
                                   TComponent* Progress, bool Replace) {
  TSystemCtrlItem::CopyTable(Source, Destination, OnRecord, Progress, Replace);
  CopyTableTo(As<TTable>(Source), Destination, Progress, OnRecord, Replace);
}

void TVxSystemCustomIni::GetDataSetClass(const std::string& ClassName, TClass& DataSetClass) {
  TSystemCtrlItem::GetDataSetClass(ClassName, DataSetClass);
  // Both names compare case-insensitively after the base, which leaves the class unchanged; other
  // names keep whatever class the caller passed.
  if (SameText(ClassName, "TVxSysTable")) DataSetClass = TVxBdeTable::StaticClass();
  if (SameText(ClassName, "TVxSysQuery")) DataSetClass = TVxBdeQuery::StaticClass();
}

TDataSet* TVxSystemCustomIni::CreateQuery() { return new TVxBdeQuery(nullptr); }

void TVxSystemCustomIni::ExecuteSql(const std::string& Sql, const std::string& ParamNames, const Variant& Values) {
  // The query is a local object, so it is freed when the method returns, whether ExecSQL succeeds
  // or raises.
  TVxBdeQuery Query(nullptr);
  Query.SQL()->SetText(Sql);
  FillSqlParams(&Query, ParamNames, Values, true);
  Query.ExecSQL();
}

TDataSet* TVxSystemCustomIni::CreateTable() { return new TTable(nullptr); }

void TVxSystemCustomIni::OpenDataSet(TDataSet* DataSet) {
  // Tables open in the current database's directory and queries in its query database name; both
  // need a current database, since CurrentDatabaseEntry is read without a check.
  if (auto* Table = dynamic_cast<TTable*>(DataSet)) {
    Table->SetDatabaseName(CurrentDatabaseEntry()->Directory());
    Table->Open();
  } else if (auto* Query = dynamic_cast<TQuery*>(DataSet)) {
    Query->SetDatabaseName(CurrentDatabaseEntry()->QueryDatabaseName());
    Query->Open();
  } else {
    TSystemCtrlItem::OpenDataSet(DataSet);
  }
}

// --- Years and companies --------------------------------------------------------------------

void TVxSystemCustomIni::LoadYears() {
  // Without a main INI no years are read here; TVxSystemIni then builds its single year itself.
  if (FMainIni.empty()) return;
  TVxIniFile Ini(nullptr);
  Ini.SetFileName(FMainIni);
  TStringList Sections;
  Ini.ReadSections(&Sections);
  for (int i = 0; i < Sections.Count(); ++i) {
    const std::string Section = Sections.Strings(i);
    // Only sections with a "Rendszer" key are years, and the code is the section's position among
    // all sections, so sections A, B and C with the key only in A and C give codes 0 and 2.
    if (!Ini.KeyExists(Section, "Rendszer")) continue;
    TVxSysYear* Year = Years()->Add();
    Year->SetCode(i);
    Year->SetName(Section);
    Year->SetIdent(Section);
    Year->SetNumber(0);
    Year->SetCurrentYear(Ini.ReadString(Section, Dos("Folyó év"), ""));
  }
}

void TVxSystemCustomIni::LoadCompanies() {
  TVxIniFile Ini(nullptr);
  Ini.SetFileName(FSystemIni);
  TStringList Lines;
  Ini.ReadKeyValues(GetModulIdent() + " rendszer", "cegek", &Lines);
  // FCompaniesListed records whether the module's section listed any companies.
  FCompaniesListed = Lines.Count() > 0;
  if (!FCompaniesListed) {
    // With no list, one company with code 0 is read from the main INI, or from the system INI when
    // there is none, named by the "System" section's "Ceg nev1" key.
    LoadCompany(FMainIni.empty() ? FSystemIni : FMainIni, OemToAnsiStr(Ini.ReadString("System", "Ceg nev1", "")), 0);
    return;
  }
  for (int i = 0; i < Lines.Count(); ++i) {
    // The line is converted once, file name included: a second conversion
    // would turn its Windows letters into other ones.
    std::string Line = OemToAnsiStr(Lines.Strings(i));
    // Each line is "name;file"; the file part is trimmed and resolved against the system INI's
    // folder, and the position in the list becomes the code.
    std::string File = ExpandPathFrom(FolderOf(FSystemIni), AllTrimStr(ExtractToken(Line, ";", 2)));
    LoadCompany(File, ExtractToken(Line, ";", 1), i);
  }
}

void TVxSystemCustomIni::LoadCompany(const std::string& File, const std::string& Name, int Code) {
  TVxSysCompany* Company = Companies()->Add();
  Company->SetFileName(File);
  Company->SetCode(Code);
  // An empty name gets a single blank ident, and the name copies the ident.
  Company->SetIdent(Name.empty() ? " " : Name);
  Company->SetName(Company->Ident());
  TVxIniFile Ini(nullptr);
  Ini.SetFileName(File);
  const std::string Section = Dos("Cég rendszer");
  // Each key is looked up in its OEM spelling and its value converted back to Windows letters.
  auto Read = [&](const char* Key) { return OemToAnsiStr(Ini.ReadString(Section, Dos(Key), "")); };
  Company->SetCity(Read("Település"));
  // Street and house number are joined with one blank, so two empty keys still give " ".
  Company->SetAddress(Read("Utca") + " " + Read("Házszám"));
  Company->SetPostCode(Read("Irányító szám"));
  Company->SetPhone(Read("Telefon szám"));
  Company->SetFax(Read("Fax szám"));
  Company->SetStatNumber(Read("KSH szám"));
  Company->SetTaxNumber(Read("Adószám"));
}

// --- The system's files ----------------------------------------------------------------------

std::string TVxSystemCustomIni::ExpandVars(const std::string& Text) {
  // Each %NAME% pair is removed rather than replaced by a value, e.g. "A%X%B" becomes "AB"; a
  // single remaining '%' ends the loop.
  std::string Result = Text;
  while (CountChar('%', Result) >= 2) {
    std::string Name = ExtractToken(Result, "%", 2);
    Result = ReplaceAllText(Result, "%" + Name + "%", "");
  }
  return Result;
}

void TVxSystemCustomIni::LoadSystem() {
  int YearIndex = GetYearIndex();
  // Without a current year nothing is reloaded, and the three lists keep their previous contents.
  if (YearIndex == -1) return;
  FFieldInis->Clear();
  FLogicalNameInis->Clear();
  FYearSystems->Clear();
  // Visited is shared by every LoadSystemIni call below, so each file is read at most once even
  // when several include it.
  tVxStringList Visited;
  if (!FMainIni.empty()) {
    TVxIniFile Ini(nullptr);
    Ini.SetFileName(ExpandVars(FMainIni));
    // The year's section fills the "Rendszer" entries that resolve "Object" lines that are not
    // files.
    Ini.ReadKeyValues(Years()->Items(YearIndex)->Ident(), "Rendszer", FYearSystems.get());
  }
  // The company's file is read before the system INI, so its logical-name files come first in
  // FLogicalNameInis, and ResolveLogicalName, which stops at the first hit, prefers them.
  if (HasCompanyList() && GetCompanyIndex() != -1) {
    // The company's file name holds Windows letters already (LoadCompanies).
    std::string File = ExpandVars(Companies()->Items(GetCompanyIndex())->FileName());
    // A file name that still holds "name;file" keeps only its file part.
    if (File.find(';') != std::string::npos) File = ExtractToken(File, ";", 2);
    LoadSystemIni(ExpandPathFrom(FolderOf(FSystemIni), File), Visited);
  }
  LoadSystemIni(ExpandVars(FSystemIni), Visited);
}

void TVxSystemCustomIni::LoadSystemIni(const std::string& File, tVxStringList& Visited) {
  // The comparison ignores case, so a file named again in other letter case is skipped and an
  // include cycle ends here.
  for (int i = 0; i < Visited.Count(); ++i)
    if (SameText(Visited.Strings(i), File)) return;
  Visited.Add(File);

  TVxIniFile Ini(nullptr);
  Ini.SetFileName(File);
  const std::string Folder = FolderOf(File);
  TStringList Lines;
  Ini.ReadKeyValues("System", "Log_File", &Lines);
  for (int i = 0; i < Lines.Count(); ++i) {
    const std::string Line = Lines.Strings(i);
    // Each "Log_File" line is "names file;data folder"; an empty data part means this INI's own
    // folder, and both parts resolve against that folder.
    std::string DataPart = AllTrimStr(ExtractToken(Line, ";", 2));
    std::string DataFolder = DataPart.empty() ? Folder : IncludeTrailingPathDelimiter(ExpandPathFrom(Folder, DataPart));
    std::string NameFile = ExpandPathFrom(Folder, ExpandVars(AllTrimStr(ExtractToken(Line, ";", 1))));
    FLogicalNameInis->Add(NameFile + ";" + DataFolder);
  }
  Lines.Clear();
  Ini.ReadKeyValues("System", "Mezoins", &Lines);
  for (int i = 0; i < Lines.Count(); ++i)
    FFieldInis->Add(ExpandPathFrom(Folder, AllTrimStr(ExpandVars(Lines.Strings(i)))));
  Lines.Clear();
  Ini.ReadKeyValues("System", "Object", &Lines);
  // The "Object" lines are walked from last to first, so the last include is read first and its
  // entries are added first.
  for (int i = Lines.Count() - 1; i >= 0; --i) {
    const std::string Line = Lines.Strings(i);
    if (FileExists(ExpandPathFrom(Folder, Line))) {
      LoadSystemIni(ExpandPathFrom(Folder, AllTrimStr(ExpandVars(Line))), Visited);
    } else if (!FMainIni.empty()) {
      // Not a file: the ident of a module whose system file the year names.
      int Index = FYearSystems->IndexOfToken(Line, 3, ";");
      if (Index >= 0)
        LoadSystemIni(ExpandPathFrom(FolderOf(FMainIni), AllTrimStr(ExpandVars(ExtractToken(FYearSystems->Strings(Index), ";", 2)))),
                      Visited);
    }
  }
}

// --- Logical names -------------------------------------------------------------------------

std::string TVxSystemCustomIni::ResolveLogicalName(const std::string& Section, const std::string& Name) {
  std::string Path;
  // The loop stops at the first name file that yields a path, so earlier files win.
  for (int i = 0; i < FLogicalNameInis->Count() && Path.empty(); ++i) {
    const std::string Entry = FLogicalNameInis->Strings(i);
    const std::string File = ExtractToken(Entry, ";", 1);
    TVxIniFile Ini(nullptr);
    Ini.SetFileName(File);
    // Three lookups run in order: a space-separated key outside any section, an "=" key in
    // Section, and a raw scan for a "Name=" line ignoring case.
    Ini.SetSeparate(" ");
    Path = VarToStr(Ini.ReadVariant("", Name, ""));
    if (Path.empty()) {
      Ini.SetSeparate("=");
      Path = VarToStr(Ini.ReadVariant(Section, Name, ""));
    }
    if (Path.empty()) {
      TStringList Lines;
      Lines.LoadFromFile(File);
      for (int j = 0; j < Lines.Count(); ++j) {
        const std::string Line = Lines.Strings(j);
        size_t Equals = Line.find('=');
        if (Equals != std::string::npos && SameText(Line.substr(0, Equals), Name)) {
          Path = Line.substr(Equals + 1);
          break;
        }
      }
    }
    // A found path is trimmed and resolved against that name file's data folder.
    if (!Path.empty()) Path = ExpandPathFrom(ExtractToken(Entry, ";", 2), AllTrimStr(Path));
  }
  // Message 6 is raised with Name when no name file knows it.
  if (Path.empty()) throw Exception(FormatMessageText(6, {Name}));
  // Whatever extension the entry had, the index file gets ".NTX", so an entry "VEVO" in data
  // folder "ADAT\" gives "ADAT\VEVO.NTX".
  return OemToAnsiStr(ChangeFileExt(Path, ".NTX"));
}

std::string TVxSystemCustomIni::GetIndexFileName(const std::string& Section, const std::string& Name) {
  return ResolveLogicalName(Section, Name);
}

std::string TVxSystemCustomIni::GetTableFileName(const std::string& Name) {
  // The name serves as its own section, and the index path's ".NTX" becomes ".DBF".
  return ChangeFileExt(GetIndexFileName(Name, Name), ".DBF");
}

// --- TVxSystemIni -------------------------------------------------------------------------

void TVxSystemIni::LoadDatabases() {
  TVxSystemCustomIni::LoadDatabases();
  // The single database is the system file itself, with code 0.
  TVxSysDatabase* Database = Databases()->Add();
  Database->SetCode(0);
  Database->SetFileName(SystemFile());
  TVxIniFile Ini(nullptr);
  Ini.SetFileName(SystemFile());
  // The ident comes from "Object" outside any section; the name from "Rendszer neve" in "System",
  // else "Name", else the ident.
  Database->SetIdent(OemToAnsiStr(Ini.ReadString("", "Object", "")));
  std::string Name = OemToAnsiStr(Ini.ReadString("System", "Rendszer neve", ""));
  if (Name.empty()) Name = OemToAnsiStr(Ini.ReadString("", "Name", ""));
  Database->SetName(Name.empty() ? Database->Ident() : Name);
  // Selecting index 0 sends 25, unless 0 is already current or a link refuses.
  SetDatabaseIndex(0);
}

void TVxSystemIni::ReadMainFile() {
  // Without a database (an empty system file name) there is no file to read.
  FSystemIni = DatabaseIndex() >= 0 ? CurrentDatabaseEntry()->FullPath() : std::string();
  TVxIniFile Ini(nullptr);
  Ini.SetFileName(FSystemIni);
  // The "Main" key's first ';' part is resolved against the system INI's folder; an empty key
  // leaves no main INI, so years and companies come from the system INI alone.
  FMainIni = Ini.ReadString("System", "Main", "");
  if (!FMainIni.empty()) FMainIni = ExpandPathFrom(FolderOf(FSystemIni), ExtractToken(FMainIni, ";", 1));
}

void TVxSystemIni::LoadModuls() {
  // One module with code 0, its ident and name read from keys outside any section.
  TVxSysModul* Modul = Moduls()->Add();
  Modul->SetCode(0);
  TVxIniFile Ini(nullptr);
  Ini.SetFileName(FSystemIni);
  Modul->SetIdent(OemToAnsiStr(Ini.ReadString("", "Object", "")));
  Modul->SetName(OemToAnsiStr(Ini.ReadString("", "Name", "")));
}

void TVxSystemIni::LoadYears() {
  // With a main INI the years come from its sections; otherwise one year with code 0 is named
  // after the system file's "Folyó év" value.
  if (!FMainIni.empty()) return TVxSystemCustomIni::LoadYears();
  TVxIniFile Ini(nullptr);
  Ini.SetFileName(FSystemIni);
  std::string Current = Ini.ReadString("System", Dos("Folyó év"), "");
  TVxSysYear* Year = Years()->Add();
  Year->SetCode(0);
  Year->SetName(Current);
  Year->SetIdent(Current);
  Year->SetNumber(0);
  Year->SetCurrentYear(Current);
}

void TVxSystemIni::Changed(uint8_t Code) {
  // ReadMainFile runs before the base reaction to 25, so ReloadModuls and ReloadYears read the new
  // database's files.
  if (Code == 25) ReadMainFile();
  TVxSystemCustomIni::Changed(Code);
}

}  // namespace vx
