// One of the DOS suite's tax-form tables damaged under Tabula: the input
// takes the place of the table whose fields it names (else of the table its
// length picks) in a small installation of one company with two kinds,
// an instance, its items and values, and XML and IMP templates. The main
// window's engine then opens the tables, takes the kind and its instance,
// pulls values and copy counts for the pages and writes both exports. An
// export that is written must be what its reader takes: the XML file a
// well-formed document in its encoding, the IMP file no line that its
// template does not name and none twice.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "FuzzXml.h"
#include "rtl/Files.h"
#include "rtl/PathMapper.h"
#include "rtl/Variant.h"
#include "tabula/TabulaModel.h"
#include "testing/tabula/TabulaFixture.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

const char* const XmlTemplate =
    "Version='1.0'\r\n"
    "Encoding='windows-1250'\r\n"
    "FileName='nyomtatvany.'||$Nyomt_ID\r\n"
    "<Main>='nyomtatvanyok'\r\n"
    "<Blokk>='nyomtatvany'\r\n"
    "<Mezo>='nev';$Nyomt_NEVE\r\n"
    "<Mezo>='megjegyzes';$Comment\r\n"
    "<Blokk>='mezok'\r\n"
    "<MezoData>=\r\n"
    "<Mezo>='mezo';$EAZONVALUE(*)\r\n"
    "<Attribute>='eazon';;$EAZON\r\n"
    "<EndMezoData>=\r\n"
    "<EndBlokk>='mezok'\r\n"
    "<EndBlokk>='nyomtatvany'\r\n";

const char* const ImpTemplate =
    "$nyomtatvany=X\r\n"
    "$d_lapok_száma=2\r\n"
    "$d_lap1=A\r\n"
    "$d_lap2=B\r\n"
    "$sorok_száma=0\r\n"
    "$info=x\r\n"
    "0A0001C001A[1]=\r\n"
    "0B0001C001A=\r\n";

struct TInstallation {
  vx::testing::TTabulaFixture F{true};
  std::map<std::string, std::string> Pristine;  // file name -> bytes
  std::map<std::string, std::string> ByFields;  // the fields' names -> file name

  TInstallation() {
    F.AddKind({{"NYOMT_ID", "X"},
               {"NYOMT_NEVE", "Éves bevallás"},
               {"FORMNAME", "X.FRM"},
               {"JOIN", "Y"},
               {"XMLEXPORT", "X.XML"},
               {"IMPEXPORT", "X.IMP"},
               {"INPUT", "$Idoszak_tolig"}});
    F.AddKind({{"NYOMT_ID", "Y"}, {"NYOMT_NEVE", "Összesítő"}});
    F.Append("TulDef", {{{"NYOMT_ID", "X"},
                         {"EAZON", "A00001C001"},
                         {"IMP_KOD", "0A0001C001A"},
                         {"NYOMT_LAP", "A"},
                         {"DINAMIKUS", "T"}},
                        {{"NYOMT_ID", "X"},
                         {"EAZON", "B00001C001"},
                         {"IMP_KOD", "0B0001C001A"},
                         {"NYOMT_LAP", "B"},
                         {"DINAMIKUS", "F"}}});
    F.AddInstance("X", "2401-2412", "00001", {{"00001", "Kiss Anna"}, {"00002", "Nagy Béla"}},
                  {{"00001", "A00001C001", "C első"},
                   {"00001", "A00002C001", "C második"},
                   {"00001", "B00001C001", "N 00042"},
                   {"00002", "A00001C001", "L 1"},
                   {"00002", "B00001C001", "D 20240131"}});
    F.AddInstance("Y", "2401-2412", "00009", {{"00002", "Összesítő"}}, {{"00002", "S0001", "N 1200"}});
    F.WriteText("X.XML", XmlTemplate);
    F.WriteText("X.IMP", ImpTemplate);
    F.WriteText("X.FRM", "");
    for (const auto& E : fs::directory_iterator(MapPath(F.Folder()))) {
      const std::string Name = E.path().filename().string();
      if (E.path().extension() != ".DBF") continue;
      Pristine[Name] = ReadAll(E.path());
      ByFields[FieldNames(Pristine[Name])] = Name;
    }
    // The seed corpus is these tables: written where asked (fuzz/seeds/tabula_model).
    if (const char* Out = std::getenv("VX_FUZZ_WRITE_SEEDS"))
      for (const auto& [Name, Bytes] : Pristine) std::ofstream(fs::path(Out) / Name, std::ios::binary) << Bytes;
  }

  static std::string ReadAll(const fs::path& P) {
    std::ifstream In(P, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }
  // The names of a table's fields: 11 bytes at the head of each 32-byte
  // field descriptor from offset 32 up to the header's end mark.
  static std::string FieldNames(std::string_view Table) {
    std::string Names;
    for (size_t At = 32; At + 11 <= Table.size() && Table[At] != '\r'; At += 32) {
      const std::string_view Name = Table.substr(At, 11);
      Names += std::string(Name.substr(0, std::min(Name.find('\0'), Name.size()))) + ";";
    }
    return Names;
  }
  std::string Victim(std::string_view Input) const {
    const auto It = ByFields.find(FieldNames(Input));
    if (It != ByFields.end()) return It->second;
    auto P = Pristine.begin();
    std::advance(P, static_cast<long>(Input.size() % Pristine.size()));
    return P->first;
  }
};

// Every line of an IMP file is a name of the template's and a value; no name twice.
void CheckImp(const std::string& Bytes) {
  static const std::set<std::string> Names = {"$nyomtatvany", "$d_lapok_száma", "$d_lap1",    "$d_lap2",
                                              "$sorok_száma", "$info",          "0B0001C001A"};
  std::set<std::string> Seen;
  size_t Pos = 0;
  while (Pos < Bytes.size()) {
    const size_t End = Bytes.find("\r\n", Pos);
    if (End == std::string::npos) fuzz::Finding("an IMP file's last line has no line end");
    const std::string Line = Bytes.substr(Pos, End - Pos);
    Pos = End + 2;
    const std::string Name = Line.substr(0, Line.find('='));
    const bool Known = Names.count(Name) || Name.rfind("0A0001C001A[", 0) == 0;
    if (!Known || Line.find_first_of("\r\n") != std::string::npos)
      fuzz::Finding("an IMP line its template does not name: " + Line);
    if (!Seen.insert(Name).second) fuzz::Finding("an IMP line twice: " + Name);
  }
}

void CheckExports(const std::string& Folder) {
  std::error_code Error;
  for (const auto& E : fs::recursive_directory_iterator(Folder, Error)) {
    if (!E.is_regular_file()) continue;
    const std::string Bytes = TInstallation::ReadAll(E.path());
    if (E.path().extension() == ".imp") CheckImp(Bytes);
    if (E.path().extension() == ".xml") {
      pugi::xml_document Doc;
      fuzz::ReadWrittenXml(Bytes, "windows-1250", Doc);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TInstallation I;
  const std::string_view Input = fuzz::AsText(Data, Size);
  const std::string Victim = I.Victim(Input);
  const fs::path Folder = MapPath(I.F.Folder());
  {
    std::ofstream Out(Folder / Victim, std::ios::binary | std::ios::trunc);
    Out.write(Input.data(), static_cast<std::streamsize>(Input.size()));
  }
  const std::string Exports = I.F.File("out");
  fuzz::Expect([&] {
    TTabulaModel M;
    M.OpenTables();
    if (!M.SelectKind("X")) return;
    M.KindChosen();
    M.InstanceScrolled();
    M.Buttons();
    std::string Path;
    M.TakeFormFile(Path);
    M.TakeCurrentItem();
    Variant V;
    for (const char* Ident : {"A00001C001", "A00002C001", "B00001C001", "S0001"}) M.GetFieldValue(Ident, V);
    M.GetDynPageCount("A", V);
    fuzz::Expect([&] { M.XmlExport(Exports); });
    fuzz::Expect([&] { M.ImpExport(Exports); });
  });
  CheckExports(MapPath(Exports));
  fs::remove_all(MapPath(Exports));
  std::ofstream Back(Folder / Victim, std::ios::binary | std::ios::trunc);
  Back.write(I.Pristine[Victim].data(), static_cast<std::streamsize>(I.Pristine[Victim].size()));
  return 0;
}
