/*
 * Builds a small installation of the demo's tables in a temporary folder for Tabula's engine
 * tests. The constructor points the settings and program-folder variables into that folder and
 * saves the current folder before it starts the system controller. It then empties the dictionary
 * and registers one TFixtureSystem, which maps logical names to upper-cased files in the folder.
 * Last, it creates every demo table empty. Append fills a table through the demo's own table
 * opening, and AddKind and AddInstance build their records on it. The destructor stops the
 * controller and then restores the saved working folder.
 */
#include "testing/tabula/TabulaFixture.h"

#include <filesystem>

#include "DemoSchema.h"
#include "core/SysEntries.h"
#include "core/SystemCtrl.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DateTime.h"
#include "rtl/FilePaths.h"

namespace vx::testing {

namespace {

// Logical names map to files of the folder; the dictionary's own loading is
// the demo's and the dictionary tests' business.
class TFixtureSystem : public TSystemCtrlItem {
 public:
  TFixtureSystem(std::string Folder, bool Company) : FFolder(std::move(Folder)), FCompany(Company) {}
  // Example: "NyVany" becomes <folder>/NYVANY.DBF.
  std::string GetTableFileName(const std::string& Name) override { return FFolder + "/" + UpperCase(Name) + ".DBF"; }
  // The first argument is ignored, so an index file's name comes from the index's own logical name
  // alone.
  std::string GetIndexFileName(const std::string&, const std::string& Name) override {
    return FFolder + "/" + UpperCase(Name) + ".NTX";
  }
  bool HasCompanyList() override { return FCompany; }

 private:
  std::string FFolder;
  bool FCompany;
};

}  // namespace

TTabulaFixture::TTabulaFixture(bool Company) : FFolder(FDir.Path().string()) {
  FSettings = std::make_unique<ScopedEnv>("VX_SETTINGS_DIR", FDir.File("settings"));
  FProgramDir = std::make_unique<ScopedEnv>("VX_PROGRAM_DIR", FFolder + "/");
  FOldCwd = GetCurrentDir();
  StartSystemCtrl();
  TSystemCtrl& Dictionary = *SystemCtrl();
  // Clearing first leaves the fixture's system as the one added after it.
  Dictionary.Clear();
  auto* System = new TFixtureSystem(FFolder, Company);
  Dictionary.AddSystem(System);
  if (Company) {
    // The company gets code 1, and index 0 makes it the selected one.
    TVxSysCompany* C = System->Companies()->Add();
    C->SetCode(1);
    C->SetIdent("ALFA");
    C->SetName("Alfa Kft.");
    System->SetCompanyIndex(0);
  }
  // The tables as the demo installation defines them, empty.
  for (const demo::TDemoTable& T : demo::DemoTables()) demo::CreateDemoTable(T, System->GetTableFileName(T.Logical));
}

// The controller is stopped before the working folder is put back.
TTabulaFixture::~TTabulaFixture() {
  StopSystemCtrl();
  SetCurrentDir(FOldCwd);
}

void TTabulaFixture::Append(const std::string& Logical, const std::vector<TFixtureRow>& Rows) {
  std::vector<std::string> Indexes;
  for (const demo::TDemoIndex& I : demo::DemoTable(Logical).Indexes) Indexes.push_back(I.Logical);
  // Every index of the table is opened with it, so each posted record is also entered into its NTX
  // files.
  auto Table = demo::OpenDemoTable(Logical, Indexes, demo::TOpenMode::omWrite);
  for (const TFixtureRow& Row : Rows) {
    Table->Append();
    for (const auto& [Name, Value] : Row) {
      TField* F = Table->FieldByName(Name);
      // Logical fields take "T" as true and any other text as false. Date text "20250120" is split
      // as 2025, 01, 20 for EncodeDate. Every other type takes the text as it is.
      if (F->DataType() == ftBoolean)
        F->SetAsBoolean(Value == "T");
      else if (F->DataType() == ftDate)
        F->SetAsDateTime(EncodeDate(std::stoi(Value.substr(0, 4)), std::stoi(Value.substr(4, 2)),
                                    std::stoi(Value.substr(6, 2))));
      else
        F->SetAsString(Value);
    }
    Table->Post();
  }
}

// The row is taken by value, so the flags go into a copy. emplace leaves a flag the caller already
// set, so a given "F" stays.
void TTabulaFixture::AddKind(TFixtureRow Row) {
  for (const char* Flag : {"RUNENABLE", "DELENABLE", "SENDENABLE", "XMLENABLE", "IMPENABLE"})
    Row.emplace(Flag, "T");
  Append("NyVany", {Row});
}

void TTabulaFixture::AddInstance(const std::string& Kind, const std::string& Comment, const std::string& Sorsz,
                                 const std::vector<std::pair<std::string, std::string>>& Items,
                                 const std::vector<std::vector<std::string>>& Values) {
  // The head record carries the fixed date 20250120. Items and values are tied to it by
  // TULD_SORSZ, and each value row needs three entries: item, EAZON and the data.
  Append("TulDatF", {{{"NYOMT_ID", Kind}, {"COMMENT", Comment}, {"TULD_SORSZ", Sorsz}, {"DATE", "20250120"}}});
  std::vector<TFixtureRow> ItemRows, ValueRows;
  for (const auto& [Tetel, Text] : Items) ItemRows.push_back({{"TULD_SORSZ", Sorsz}, {"TULD_TETEL", Tetel}, {"COMMENT", Text}});
  for (const auto& V : Values)
    ValueRows.push_back({{"TULD_SORSZ", Sorsz}, {"TULD_TETEL", V[0]}, {"EAZON", V[1]}, {"TUL_ADAT", V[2]}});
  Append("TulDatL", ItemRows);
  // TulDat is opened only when there are values; TulDatL is opened even for an empty item list.
  if (!ValueRows.empty()) Append("TulDat", ValueRows);
}

// The text is written byte for byte, and the path returned is the fixture's File for the same
// name.
std::string TTabulaFixture::WriteText(const std::string& Name, const std::string& Text) const {
  WriteFileBytes(FDir.Path() / Name, Text);
  return File(Name);
}

}  // namespace vx::testing
