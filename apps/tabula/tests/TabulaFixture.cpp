/*
 * Builds a throwaway Tabula installation in a temporary folder for the tests. The constructor
 * points the settings and program folder at it and empties the system dictionary. It then
 * registers one system whose tables and indexes are DBF and NTX files named after their logical
 * names, optionally with one company. It also creates every listed table empty, together with its
 * index files. Append fills a table row by row, AddKind and AddInstance build form kinds and
 * instances on top of it, and the destructor stops the dictionary and restores the working
 * directory.
 */
#include "TabulaFixture.h"

#include <filesystem>

#include "core/SysEntries.h"
#include "core/SystemCtrl.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DateTime.h"
#include "rtl/FilePaths.h"

namespace vx::testing {

namespace {

// One DBF column: its name, its one-letter dBASE type ('C' character, 'L' logical, 'D' date) and
// its width; decimals are always written as 0.
struct TFieldSpec {
  const char* Name;
  char Type;
  int Length;
};
struct TTableSpec {
  const char* Logical;
  std::vector<TFieldSpec> Fields;
  // Each pair is an index's logical name and its key expression, fields joined by '+'.
  std::vector<std::pair<const char*, const char*>> Indexes;  // logical name, key
};

// Built once, on the first call, and shared by the constructor, which creates the files, and by
// Spec, which Append uses to find a table's indexes.
const std::vector<TTableSpec>& Tables() {
  static const std::vector<TTableSpec> T = {
      {"NyVany",
       {{"NYOMT_ID", 'C', 10}, {"NYOMT_NEVE", 'C', 60}, {"FORMNAME", 'C', 12}, {"JOIN", 'C', 12},
        {"INPUT", 'C', 60},    {"RUN", 'C', 40},        {"RUNPARM", 'C', 120}, {"DEL", 'C', 40},
        {"DELPARM", 'C', 120}, {"PRE", 'C', 40},        {"POST", 'C', 40},     {"XMLEXPORT", 'C', 40},
        {"IMPEXPORT", 'C', 40}, {"RUNENABLE", 'L', 1},  {"DELENABLE", 'L', 1}, {"SENDENABLE", 'L', 1},
        {"XMLENABLE", 'L', 1}, {"IMPENABLE", 'L', 1},   {"SEND", 'C', 10},     {"FUNC1", 'C', 120},
        {"FUNC2", 'C', 120},   {"FUNC3", 'C', 120},     {"FUNC4", 'C', 120},   {"FUNC5", 'C', 120}},
       {}},
      {"TulDef",
       {{"NYOMT_ID", 'C', 10}, {"EAZON", 'C', 20}, {"IMP_KOD", 'C', 20}, {"NYOMT_LAP", 'C', 10}, {"DINAMIKUS", 'C', 1}},
       {{"TulDefI1", "NYOMT_ID+EAZON"}}},
      {"bIdoszak", {{"IDOSZAK", 'C', 4}, {"NEV", 'C', 30}}, {}},
      {"Szemely", {{"TSZAM", 'C', 5}, {"NEV", 'C', 40}}, {}},
      {"TulDatF",
       {{"NYOMT_ID", 'C', 10}, {"COMMENT", 'C', 20}, {"TULD_SORSZ", 'C', 5}, {"DATE", 'D', 8}},
       {{"TulDatFX", "NYOMT_ID+COMMENT"}}},
      {"TulDatL",
       {{"TULD_SORSZ", 'C', 5}, {"TULD_TETEL", 'C', 5}, {"COMMENT", 'C', 40}},
       {{"TulDatL1", "TULD_SORSZ+TULD_TETEL"}}},
      {"TulDat",
       {{"TULD_SORSZ", 'C', 5}, {"TULD_TETEL", 'C', 5}, {"EAZON", 'C', 20}, {"TUL_ADAT", 'C', 254}},
       {{"TulDatX", "TULD_SORSZ+TULD_TETEL+EAZON"}}},
  };
  return T;
}

// The name is matched without regard to case; an unknown name throws before any file is touched.
const TTableSpec& Spec(const std::string& Logical) {
  for (const TTableSpec& T : Tables())
    if (SameText(T.Logical, Logical)) return T;
  throw Exception("no fixture table " + Logical);
}

// Logical names map to files of the folder; the dictionary's own loading is
// the demo's and the dictionary tests' business.
class TFixtureSystem : public TSystemCtrlItem {
 public:
  TFixtureSystem(std::string Folder, bool Company) : FFolder(std::move(Folder)), FCompany(Company) {}
  // The folder, the upper-cased logical name and ".DBF", e.g. "TulDat" gives Folder/TULDAT.DBF;
  // index names ignore the table, so "TulDatX" gives TULDATX.NTX.
  std::string GetTableFileName(const std::string& Name) override { return FFolder + "/" + UpperCase(Name) + ".DBF"; }
  std::string GetIndexFileName(const std::string&, const std::string& Name) override {
    return FFolder + "/" + UpperCase(Name) + ".NTX";
  }
  bool HasCompanyList() override { return FCompany; }

 private:
  std::string FFolder;
  bool FCompany;
};

// A program path (code page 1250) of a disk path.
std::string ProgramPath(const std::filesystem::path& P) { return P.string(); }

}  // namespace

TTabulaFixture::TTabulaFixture(bool Company) : FFolder(ProgramPath(FDir.Path())) {
  FSettings = std::make_unique<ScopedEnv>("VX_SETTINGS_DIR", FDir.File("settings"));
  FProgramDir = std::make_unique<ScopedEnv>("VX_PROGRAM_DIR", FFolder + "/");
  FOldCwd = GetCurrentDir();
  StartSystemCtrl();
  TSystemCtrl& Dictionary = *SystemCtrl();
  Dictionary.Clear();
  auto* System = new TFixtureSystem(FFolder, Company);
  Dictionary.AddSystem(System);
  if (Company) {
    TVxSysCompany* C = System->Companies()->Add();
    C->SetCode(1);
    C->SetIdent("ALFA");
    C->SetName("Alfa Kft.");
    // Selects the single company just added.
    System->SetCompanyIndex(0);
  }
  for (const TTableSpec& T : Tables()) {
    TVxDbfNtx Table(nullptr);
    Table.SetDBFFileName(System->GetTableFileName(T.Logical));
    Table.SetOEM(true);
    for (const TFieldSpec& F : T.Fields) {
      TVxDbfFieldDef& D = Table.DBFFieldDefs()->Add();
      D.SetName(F.Name);
      D.Setfield_type(F.Type);
      D.len = static_cast<uint16_t>(F.Length);
      D.dec = 0;
    }
    Table.CreateTable();
    // A table without indexes only needs its file created; the table is opened only to build index
    // files.
    if (T.Indexes.empty()) continue;
    Table.AccessMode()->SetAccessMode(0x12);
    Table.Open();
    for (const auto& [Logical, Key] : T.Indexes) {
      auto* Index = static_cast<TVxNtxIndex*>(Table.Indexes()->Add());
      Index->SetNTXFileName(System->GetIndexFileName(T.Logical, Logical));
      Index->SetKeyExpresion(Key);
      Index->CreateIndex(false);
    }
    Table.Close();
  }
}

TTabulaFixture::~TTabulaFixture() {
  StopSystemCtrl();
  SetCurrentDir(FOldCwd);
}

void TTabulaFixture::Append(const std::string& Logical, const std::vector<TFixtureRow>& Rows) {
  const TTableSpec& T = Spec(Logical);
  TSystemCtrl& Dictionary = *SystemCtrl();
  TVxDbfNtx Table(nullptr);
  Table.SetDBFFileName(Dictionary.GetTableFileName(T.Logical));
  Table.SetOEM(true);
  // The spec's index files are attached before Open so they are part of the table while rows are
  // posted.
  Table.AccessMode()->SetAccessMode(0x42);
  for (const auto& [IndexName, Key] : T.Indexes) {
    auto* Index = static_cast<TVxNtxIndex*>(Table.Indexes()->Add());
    Index->SetNTXFileName(Dictionary.GetIndexFileName(T.Logical, IndexName));
  }
  Table.Open();
  for (const TFixtureRow& Row : Rows) {
    Table.Append();
    for (const auto& [Name, Value] : Row) {
      // Logical values are true only for "T"; dates are YYYYMMDD, e.g. "20250120" gives
      // EncodeDate(2025, 1, 20), and non-digits make std::stoi throw; every other type takes the
      // text as it is.
      TField* F = Table.FieldByName(Name);
      if (F->DataType() == ftBoolean)
        F->SetAsBoolean(Value == "T");
      else if (F->DataType() == ftDate)
        F->SetAsDateTime(EncodeDate(std::stoi(Value.substr(0, 4)), std::stoi(Value.substr(4, 2)),
                                    std::stoi(Value.substr(6, 2))));
      else
        F->SetAsString(Value);
    }
    Table.Post();
  }
  Table.Close();
}

// emplace leaves a flag the caller already set untouched, so each of the five flags defaults to
// "T".
void TTabulaFixture::AddKind(TFixtureRow Row) {
  for (const char* Flag : {"RUNENABLE", "DELENABLE", "SENDENABLE", "XMLENABLE", "IMPENABLE"})
    Row.emplace(Flag, "T");
  Append("NyVany", {Row});
}

void TTabulaFixture::AddInstance(const std::string& Kind, const std::string& Comment, const std::string& Sorsz,
                                 const std::vector<std::pair<std::string, std::string>>& Items,
                                 const std::vector<std::vector<std::string>>& Values) {
  // The instance row always carries the same DATE; the items and values share its TULD_SORSZ.
  Append("TulDatF", {{{"NYOMT_ID", Kind}, {"COMMENT", Comment}, {"TULD_SORSZ", Sorsz}, {"DATE", "20250120"}}});
  std::vector<TFixtureRow> ItemRows, ValueRows;
  for (const auto& [Tetel, Text] : Items) ItemRows.push_back({{"TULD_SORSZ", Sorsz}, {"TULD_TETEL", Tetel}, {"COMMENT", Text}});
  // Each value vector needs at least three entries: the item number, the EAZON and the typed value
  // text.
  for (const auto& V : Values)
    ValueRows.push_back({{"TULD_SORSZ", Sorsz}, {"TULD_TETEL", V[0]}, {"EAZON", V[1]}, {"TUL_ADAT", V[2]}});
  // The items table is opened even when there are no items; the values table only when there are
  // values.
  Append("TulDatL", ItemRows);
  if (!ValueRows.empty()) Append("TulDat", ValueRows);
}

// Returns the file's path as File gives it, so tests can compare it with paths the model reports.
std::string TTabulaFixture::WriteText(const std::string& Name, const std::string& Text) const {
  WriteFileBytes(FDir.Path() / Name, Text);
  return File(Name);
}

}  // namespace vx::testing
