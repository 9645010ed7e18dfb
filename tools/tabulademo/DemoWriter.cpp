#include "DemoWriter.h"

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "DemoData.h"
#include "DemoSchema.h"
#include "InstanceGenerator.h"
#include "core/StrUtil.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/ObjectText.h"
#include "rtl/TextConv.h"
#include "tabula/TabulaSettings.h"

namespace fs = std::filesystem;

namespace vx::demo {

const int DemoVersion = 4;

namespace {

const char* const StampName = ".tabula-demo";

std::string ReadFile(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw Exception("Cannot read " + Utf8ToAnsi(Path.string()));
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& Path, const std::string& Bytes) {
  fs::create_directories(Path.parent_path());
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  Out.close();
  if (!Out) throw Exception("Cannot write " + Utf8ToAnsi(Path.string()));
}

// A text as the DOS suite keeps it: code page 852, lines ended by CR LF.
std::string DosText(const std::string& Utf8) {
  std::string Lines;
  for (char C : Utf8) {
    if (C == '\r') continue;
    if (C == '\n') Lines += '\r';
    Lines += C;
  }
  return Utf8ToOem(Lines);
}

// An environment variable set for the life of the object.
class TScopedVariable {
 public:
  TScopedVariable(const char* Name, const std::string& Value) : FName(Name) {
    if (const char* Old = std::getenv(Name)) FOld = Old;
    ::setenv(Name, Value.c_str(), 1);
  }
  ~TScopedVariable() {
    if (FOld) ::setenv(FName, FOld->c_str(), 1);
    else ::unsetenv(FName);
  }

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

// --- Files ------------------------------------------------------------------------

// The text files of the source tree, converted; the form sources, as binary
// form files in the folder of NyVany.
void WriteSourceFiles(const fs::path& Drive, const fs::path& Source) {
  for (const fs::directory_entry& E : fs::recursive_directory_iterator(Source / "c"))
    if (E.is_regular_file())
      WriteFile(Drive / fs::relative(E.path(), Source / "c"), DosText(ReadFile(E.path())));
  std::set<std::string> Forms;
  for (const TDemoKind& K : DemoKinds())
    if (*K.Form->FormName) Forms.insert(K.Form->FormName);
  for (const std::string& Form : Forms) {
    fs::path Text = Source / "forms" / (fs::path(Form).stem().string() + ".txt");
    WriteFile(Drive / "BER" / "DATA" / Form, ObjectTextToBinary(Utf8ToAnsi(ReadFile(Text))));
  }
}

// The table dictionary of the module BER: its table list, a folder per
// table with the table's file and one file per field.
void WriteOmnix(const fs::path& Drive) {
  fs::path Omnix = Drive / "BER" / "OMNIX";
  std::string List;
  for (const TDemoTable& T : DemoTables()) {
    List += std::string("Files=") + T.File + "\n";
    // "Name" is evaluated but not converted from the DOS code page: ASCII.
    std::string Table = std::string("Alias=") + T.Logical + "\nName=\"" + T.Logical + "\"\n";
    for (const TDemoIndex& I : T.Indexes) Table += std::string("Index=") + I.Key + "\n";
    WriteFile(Omnix / T.File / (std::string(T.File) + ".INI"), DosText(AnsiToUtf8(Table)));
    for (const TDemoField& F : T.Fields) {
      std::string Text = std::string("[") + F.Name + "]\nField=" + F.Name + "\nNeve=\"" + F.Caption +
                         "\"\nHossz=" + std::to_string(F.Length) + "\n";
      if (F.Type == 'N') Text += "Numerikus=Igen\n";
      WriteFile(Omnix / T.File / (std::string(F.Name) + ".INI"), DosText(AnsiToUtf8(Text)));
    }
  }
  WriteFile(Omnix / "SYSTEMS" / "BER.INI", DosText(List));
}

// A program that DOS can run, which only says what it is and ends with 1:
// the demo's DOS programs run through their stand-ins.
void WritePlaceholderProgram(const fs::path& File) {
  std::string Message = "This demo program runs only through its native stand-in (dos-standin).\r\n$";
  // mov dx,010Ch; mov ah,9; int 21h; mov ax,4C01h; int 21h; then the message at 010Ch
  std::string Code = "\xBA\x0C\x01\xB4\x09\xCD\x21\xB8\x01\x4C\xCD\x21";
  WriteFile(File, Code + Message);
}

// --- Export templates -------------------------------------------------------------
// Tabula reads them as its own text: code page 1250, CR LF.

// The XML export of an instance in the layout ABEVJava imports: the form's
// identification and every value of every item, by identifier.
// Directive parameters are expanded as parameter templates, so names and
// other literals are quoted.
const char* const XmlTemplate =
    "Version='1.0'\r\n"
    "Encoding='UTF-8'\r\n"
    "FileName=$Nyomt_ID||'_'||$CEG_ID||'_'||$Comment\r\n"
    "<Main>='nyomtatvanyok';;'http://www.apeh.hu/abev/nyomtatvanyok/2005/01'\r\n"
    "<Blokk>='nyomtatvany'\r\n"
    "<Blokk>='nyomtatvanyinformacio'\r\n"
    "<Mezo>='nyomtatvanyazonosito';$Nyomt_ID\r\n"
    "<Mezo>='megnevezes';$Nyomt_NEVE\r\n"
    "<Blokk>='adozo'\r\n"
    "<Mezo>='nev';$EAZONVALUE(A0000101001A)\r\n"
    "<Mezo>='azonosito';$EAZONVALUE(A0000101002A)\r\n"
    "<EndBlokk>='adozo'\r\n"
    "<EndBlokk>='nyomtatvanyinformacio'\r\n"
    "<Blokk>='mezok'\r\n"
    "<MezoData>=\r\n"
    "<Mezo>='mezo';$EAZONVALUE(*)\r\n"
    "<Attribute>='eazon';;$EAZON\r\n"
    "<EndMezoData>=\r\n"
    "<EndBlokk>='mezok'\r\n"
    "<EndBlokk>='nyomtatvany'\r\n";

// An IMP template: the headers, then one line per field of the kind named by
// its IMP code ("[1]" after the code of a field on a dynamic page).
std::string ImpTemplate(const TDemoKind& K) {
  std::vector<std::string> Pages;
  for (const TFormField& F : K.Form->Fields) {
    std::string Page = std::string(F.Eazon).substr(0, 2);
    if (std::find(Pages.begin(), Pages.end(), Page) == Pages.end()) Pages.push_back(Page);
  }
  std::string T = std::string("$ny_azon=") + K.Id + "\r\n$d_lapok_száma=" + std::to_string(Pages.size()) + "\r\n";
  for (size_t i = 0; i < Pages.size(); ++i) T += "$d_lap" + std::to_string(i + 1) + "=" + Pages[i] + ",1\r\n";
  T += "$sorok_száma=0\r\n$info=\r\n";
  for (const TFormField& F : K.Form->Fields) T += ImpCode(K, F) + (OnDynamicPage(K, F) ? "[1]" : "") + "=\r\n";
  return T;
}

void WriteTemplates(const fs::path& Data) {
  for (const TDemoKind& K : DemoKinds()) {
    if (*K.XmlExport) WriteFile(Data / K.XmlExport, XmlTemplate);
    if (*K.ImpExport) WriteFile(Data / K.ImpExport, ImpTemplate(K));
  }
}

// --- Tables -----------------------------------------------------------------------

// Opens a new table of the demo (a program path) for appending, with its
// indexes.
std::unique_ptr<TVxDbfNtx> CreateForAppend(const TDemoTable& Table, const std::string& FileName) {
  CreateDemoTable(Table, FileName);
  auto T = std::make_unique<TVxDbfNtx>(nullptr);
  T->SetDBFFileName(FileName);
  T->SetOEM(true);
  T->AccessMode()->SetAccessMode(0x12);
  for (const TDemoIndex& I : Table.Indexes) {
    auto* Index = static_cast<TVxNtxIndex*>(T->Indexes()->Add());
    Index->SetNTXFileName(ExtractFilePath(FileName) + I.File + ".NTX");
  }
  T->Open();
  return T;
}

void Set(TDataSet& T, const char* Name, const std::string& Value) { T.FieldByName(Name)->SetAsString(Value); }
void SetDate(TDataSet& T, const char* Name, const std::string& Digits) {
  if (Digits.empty()) return;
  T.FieldByName(Name)->SetAsDateTime(
      EncodeDate(ValInt(Digits.substr(0, 4)), ValInt(Digits.substr(4, 2)), ValInt(Digits.substr(6, 2))));
}

void WriteSharedTables() {
  auto NyVany = CreateForAppend(DemoTable("NyVany"), "C:\\BER\\DATA\\NYVANY.DBF");
  auto TulDef = CreateForAppend(DemoTable("TulDef"), "C:\\BER\\DATA\\TULDEF.DBF");
  for (const TDemoKind& K : DemoKinds()) {
    NyVany->Append();
    Set(*NyVany, "NYOMT_ID", K.Id);
    Set(*NyVany, "NYOMT_NEVE", K.Name);
    Set(*NyVany, "FORMNAME", K.Form->FormName);
    Set(*NyVany, "JOIN", K.Join);
    Set(*NyVany, "INPUT", K.Input);
    Set(*NyVany, "RUN", GeneratorProgram);
    Set(*NyVany, "RUNPARM", K.RunParams);
    Set(*NyVany, "DEL", DeleteProgram);
    Set(*NyVany, "DELPARM", K.RunParams);
    Set(*NyVany, "POST", K.Post);
    Set(*NyVany, "XMLEXPORT", K.XmlExport);
    Set(*NyVany, "IMPEXPORT", K.ImpExport);
    NyVany->FieldByName("RUNENABLE")->SetAsBoolean(true);
    NyVany->FieldByName("DELENABLE")->SetAsBoolean(true);
    NyVany->FieldByName("SENDENABLE")->SetAsBoolean(K.SendEnable);
    NyVany->FieldByName("XMLENABLE")->SetAsBoolean(*K.XmlExport != 0);
    NyVany->FieldByName("IMPENABLE")->SetAsBoolean(*K.ImpExport != 0);
    Set(*NyVany, "SEND", K.Send);
    for (int i = 0; i < 5; ++i) Set(*NyVany, ("FUNC" + std::to_string(i + 1)).c_str(), K.Funcs[i]);
    NyVany->Post();

    for (const TFormField& F : K.Form->Fields) {
      TulDef->Append();
      Set(*TulDef, "NYOMT_ID", K.Id);
      Set(*TulDef, "EAZON", F.Eazon);
      Set(*TulDef, "IMP_KOD", ImpCode(K, F));
      Set(*TulDef, "NYOMT_LAP", std::string(F.Eazon).substr(0, 2));
      Set(*TulDef, "DINAMIKUS", OnDynamicPage(K, F) ? "T" : "F");
      Set(*TulDef, "MEGNEV", F.Caption);
      Set(*TulDef, "FORRAS", F.Source);
      TulDef->Post();
    }
  }
  auto Periods = CreateForAppend(DemoTable("bIdoszak"), "C:\\BER\\DATA\\BIDOSZAK.DBF");
  for (const TDemoPeriod& P : DemoPeriods()) {
    Periods->Append();
    Set(*Periods, "IDOSZAK", P.Code);
    Set(*Periods, "NEV", P.Name);
    Periods->FieldByName("KEZDET")->SetAsDateTime(EncodeDate(P.Year, P.Month, 1));
    Periods->FieldByName("VEGE")->SetAsDateTime(EncodeDate(P.Year, P.Month, DaysInAMonth(P.Year, P.Month)));
    Periods->Post();
  }
}

void WriteCompanyTables(const TDemoCompany& C) {
  std::string Folder = std::string("C:\\BER\\CEGEK\\") + C.Folder + "\\";
  if (!ForceDirectories(Folder)) throw Exception("Cannot create the folder " + Folder);
  for (const TDemoTable& T : DemoTables())  // the instance tables start empty
    if (T.PerCompany && !SameText(T.Logical, "Szemely")) CreateDemoTable(T, Folder + T.File + ".DBF");
  auto Szemely = CreateForAppend(DemoTable("Szemely"), Folder + "SZEMELY.DBF");
  for (const TDemoPerson& P : C.Persons) {
    Szemely->Append();
    Set(*Szemely, "TSZAM", P.Tszam);
    Set(*Szemely, "NEV", P.Name);
    Set(*Szemely, "ADOAZON", P.TaxId);
    Set(*Szemely, "TAJSZAM", P.Taj);
    SetDate(*Szemely, "SZULDAT", P.Born);
    Set(*Szemely, "SZULHELY", P.BirthPlace);
    Set(*Szemely, "ANYJANEVE", P.Mother);
    Set(*Szemely, "IRSZAM", P.PostCode);
    Set(*Szemely, "VAROS", P.City);
    Set(*Szemely, "UTCA", P.Street);
    Set(*Szemely, "MUNKAKOR", P.Job);
    Szemely->FieldByName("BER")->SetAsInteger(P.Salary);
    SetDate(*Szemely, "BELEPES", P.Entered);
    SetDate(*Szemely, "KILEPES", P.Left);
    Szemely->FieldByName("NYUGDIJAS")->SetAsBoolean(P.Pensioner);
    Szemely->Post();
  }
}

// The instances the demo starts with, generated as the suite's programs
// would: each kind of a chain in turn, for a company, on a day.
struct TDemoRun {
  const char* Company;
  std::vector<const char*> Kinds;
  const char* Tail;  // the inputs, as the programs take them
  int Year, Month, Day;
};

void GenerateInstances() {
  const TDemoRun Runs[] = {
      {"Alfa Kft.", {"24M30", "24M30O"}, "/I:2401-2412", 2025, 1, 20},
      {"Alfa Kft.", {"2458", "2458E"}, "/I:2401-2403", 2024, 4, 10},
      {"Alfa Kft.", {"2458", "2458E"}, "/I:2404-2406", 2024, 7, 10},
      {"Alfa Kft.", {"24IG"}, "/T:00002 /M:2024.05.1510", 2024, 5, 16},
      {"Alfa Kft.", {"23M30"}, "/I:2301-2312", 2024, 1, 25},
      {"Kék Madár Bt.", {"24M30", "24M30O"}, "/I:2401-2406", 2024, 7, 5},
  };
  for (const TDemoRun& Run : Runs) {
    SelectDemoCompany(Run.Company);
    for (const char* Kind : Run.Kinds)
      GenerateInstance(ParseCommandTail(CharToOem(std::string(Kind) + " " + Run.Tail)),
                       EncodeDate(Run.Year, Run.Month, Run.Day));
  }
}

}  // namespace

void WriteTabulaDemo(const std::string& Root, const std::string& SourceDir) {
  fs::path RootPath(AnsiToUtf8(Root)), Source(AnsiToUtf8(SourceDir));
  if (!fs::is_directory(Source / "c") || !fs::is_directory(Source / "forms"))
    throw Exception("The demo's source files are not in " + SourceDir);
  if (fs::exists(RootPath) && !fs::is_empty(RootPath) && !fs::exists(RootPath / StampName))
    throw Exception("Not writing the demo into " + Root + ": the folder holds other files");
  fs::remove_all(RootPath / "c");
  fs::remove_all(RootPath / "settings");
  fs::remove(RootPath / StampName);
  fs::path Drive = RootPath / "c";
  fs::create_directories(Drive);
  TScopedVariable DriveC("VX_DRIVE_C", Drive.string());
  TScopedVariable Settings("VX_SETTINGS_DIR", (RootPath / "settings").string());

  WriteSourceFiles(Drive, Source);
  WriteOmnix(Drive);
  WriteTemplates(Drive / "BER" / "DATA");
  WritePlaceholderProgram(Drive / "BER" / "NYGEN.EXE");
  WritePlaceholderProgram(Drive / "BER" / "NYDEL.EXE");
  WriteSharedTables();
  for (const TDemoCompany& C : DemoCompanies()) WriteCompanyTables(C);
  OpenDemoSystem("C:\\TABULA\\BER.INI", "");
  GenerateInstances();
  tabula::WriteDefaultSettings("C:\\TABULA\\");
  WriteFile(RootPath / StampName, "tabula-demo " + std::to_string(DemoVersion) + "\n");
}

bool TabulaDemoIsCurrent(const std::string& Root) {
  fs::path Stamp = fs::path(AnsiToUtf8(Root)) / StampName;
  std::error_code Error;
  if (!fs::is_regular_file(Stamp, Error)) return false;
  return ReadFile(Stamp) == "tabula-demo " + std::to_string(DemoVersion) + "\n";
}

}  // namespace vx::demo
