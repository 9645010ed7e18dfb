/*
 * Keeps the demo's table definitions in one static list and turns them into files. DemoTable finds
 * an entry by logical name. CreateDemoTable writes an empty DBF and its NTX files from a
 * definition and an explicit path, so it needs no open system. OpenDemoTable opens an existing
 * table, taking both the DBF and the index file names from SystemCtrl, so a system must already be
 * open there.
 */
#include "DemoSchema.h"

#include "core/SystemCtrl.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Exceptions.h"
#include "rtl/FilePaths.h"

namespace vx::demo {

const std::vector<TDemoTable>& DemoTables() {
  // A function-local static, built on the first call and kept for the program's life, so
  // references returned by DemoTables and DemoTable never dangle. The entries' order is the order
  // callers walk them: WriteOmnix lists the files in this order, and WriteCompanyTables creates
  // the per-company tables in it. The TulDatL and TulDat keys begin with TULD_SORSZ, which lets a
  // seek on a serial alone reach that instance's first row.
  static const std::vector<TDemoTable> Tables = {
      {"NyVany", "NYVANY", false,
       {{"NYOMT_ID", 'C', 10, "Azonosító"},
        {"NYOMT_NEVE", 'C', 60, "Megnevezés"},
        {"FORMNAME", 'C', 12, "Űrlap állomány"},
        {"JOIN", 'C', 10, "Kapcsolt nyomtatvány"},
        {"INPUT", 'C', 60, "Paraméterek"},
        {"RUN", 'C', 40, "Generáló program"},
        {"RUNPARM", 'C', 120, "Generálás paraméterei"},
        {"DEL", 'C', 40, "Törlő program"},
        {"DELPARM", 'C', 120, "Törlés paraméterei"},
        {"PRE", 'C', 40, "Előtte generálandó"},
        {"POST", 'C', 40, "Utána generálandó"},
        {"XMLEXPORT", 'C', 40, "XML sablon"},
        {"IMPEXPORT", 'C', 40, "IMP sablon"},
        {"RUNENABLE", 'L', 1, "Generálható"},
        {"DELENABLE", 'L', 1, "Törölhető"},
        {"SENDENABLE", 'L', 1, "Átadható"},
        {"XMLENABLE", 'L', 1, "XML export"},
        {"IMPENABLE", 'L', 1, "IMP export"},
        {"SEND", 'C', 10, "Átadás célja"},
        {"FUNC1", 'C', 120, "1. funkció"},
        {"FUNC2", 'C', 120, "2. funkció"},
        {"FUNC3", 'C', 120, "3. funkció"},
        {"FUNC4", 'C', 120, "4. funkció"},
        {"FUNC5", 'C', 120, "5. funkció"}},
       {}},
      {"TulDef", "TULDEF", false,
       {{"NYOMT_ID", 'C', 10, "Nyomtatvány"},
        {"EAZON", 'C', 20, "Mezőazonosító"},
        {"IMP_KOD", 'C', 20, "IMP kód"},
        {"NYOMT_LAP", 'C', 10, "Lap"},
        {"DINAMIKUS", 'C', 1, "Dinamikus lap"},
        {"MEGNEV", 'C', 60, "Megnevezés"},
        {"FORRAS", 'C', 20, "Forrás"}},
       {{"TulDefI1", "TULDEFI1", "NYOMT_ID+EAZON"}}},
      {"bIdoszak", "BIDOSZAK", false,
       {{"IDOSZAK", 'C', 4, "Időszak"},
        {"NEV", 'C', 30, "Megnevezés"},
        {"KEZDET", 'D', 8, "Kezdete"},
        {"VEGE", 'D', 8, "Vége"}},
       {}},
      {"Szemely", "SZEMELY", true,
       {{"TSZAM", 'C', 5, "Törzsszám"},
        {"NEV", 'C', 40, "Név"},
        {"ADOAZON", 'C', 10, "Adóazonosító jel"},
        {"TAJSZAM", 'C', 9, "TAJ szám"},
        {"SZULDAT", 'D', 8, "Születési dátum"},
        {"SZULHELY", 'C', 30, "Születési hely"},
        {"ANYJANEVE", 'C', 40, "Anyja neve"},
        {"IRSZAM", 'C', 4, "Irányítószám"},
        {"VAROS", 'C', 30, "Település"},
        {"UTCA", 'C', 40, "Utca, házszám"},
        {"MUNKAKOR", 'C', 30, "Munkakör"},
        {"BER", 'N', 10, "Havi bruttó bér"},
        {"BELEPES", 'D', 8, "Belépés"},
        {"KILEPES", 'D', 8, "Kilépés"},
        {"NYUGDIJAS", 'L', 1, "Nyugdíjas"}},
       {}},
      {"TulDatF", "TULDATF", true,
       {{"NYOMT_ID", 'C', 10, "Nyomtatvány"},
        {"COMMENT", 'C', 20, "Kulcs"},
        {"TULD_SORSZ", 'C', 5, "Sorszám"},
        {"DATE", 'D', 8, "Készítés"}},
       {{"TulDatFX", "TULDATFX", "NYOMT_ID+COMMENT"}}},
      {"TulDatL", "TULDATL", true,
       {{"TULD_SORSZ", 'C', 5, "Sorszám"}, {"TULD_TETEL", 'C', 5, "Tétel"}, {"COMMENT", 'C', 40, "Megnevezés"}},
       {{"TulDatL1", "TULDATL1", "TULD_SORSZ+TULD_TETEL"}}},
      {"TulDat", "TULDAT", true,
       {{"TULD_SORSZ", 'C', 5, "Sorszám"},
        {"TULD_TETEL", 'C', 5, "Tétel"},
        {"EAZON", 'C', 20, "Mezőazonosító"},
        {"TUL_ADAT", 'C', 254, "Érték"}},
       {{"TulDatX", "TULDATX", "TULD_SORSZ+TULD_TETEL+EAZON"}}},
  };
  return Tables;
}

// A linear search over the list in which the first match wins. An unknown name throws instead of
// returning something empty, so callers need no check: DemoTable("szemely") returns the Szemely
// entry, and DemoTable("x") raises.
const TDemoTable& DemoTable(std::string_view Logical) {
  for (const TDemoTable& T : DemoTables())
    if (SameText(T.Logical, Logical)) return T;
  throw Exception("The demo has no table " + std::string(Logical));
}

// Each field definition is added in list order, so the DBF's columns follow the schema list.
void CreateDemoTable(const TDemoTable& Table, const std::string& FileName) {
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(FileName);
  T.SetOEM(true);
  for (const TDemoField& F : Table.Fields) {
    TVxDbfFieldDef& D = T.DBFFieldDefs()->Add();
    D.SetName(F.Name);
    D.Setfield_type(F.Type);
    D.len = static_cast<uint16_t>(F.Length);
    // Decimals are always 0, so N fields such as BER (length 10) hold whole numbers only.
    D.dec = 0;
  }
  T.CreateTable();
  // A table with no indexes needs nothing beyond the DBF header that CreateTable has just written.
  if (Table.Indexes.empty()) return;
  T.AccessMode()->SetAccessMode(0x12);  // read-write, exclusive while the indexes are built
  T.Open();
  // Each index file sits beside the DBF, named by the index's File. For C:\BER\DATA\TULDEF.DBF and
  // TulDefI1 this gives C:\BER\DATA\TULDEFI1.NTX. The files are built on the open table, one
  // CreateIndex call per entry.
  for (const TDemoIndex& I : Table.Indexes) {
    auto* Index = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    Index->SetNTXFileName(ExtractFilePath(FileName) + I.File + ".NTX");
    Index->SetKeyExpresion(I.Key);
    Index->CreateIndex(false);
  }
  // Closing here leaves no handle open on the new files once the function returns.
  T.Close();
}

std::unique_ptr<TVxDbfNtx> OpenDemoTable(const std::string& Logical, const std::vector<std::string>& Indexes,
                                         TOpenMode Mode) {
  // The caller owns the returned table.
  auto T = std::make_unique<TVxDbfNtx>(nullptr);
  // The path comes from the dictionary, not from DemoTable's File, so which folder is opened
  // depends on what SystemCtrl currently has selected.
  T->SetDBFFileName(SystemCtrl()->GetTableFileName(Logical));
  T->SetOEM(true);
  T->SetSetDeleted(true);
  T->SetBufferSize(4096);
  T->SetWaitBusyRes(3000);
  // omWrite gives 0x42 and omRead gives 0x40; these are the two modes the header describes.
  T->AccessMode()->SetAccessMode(Mode == TOpenMode::omWrite ? 0x42 : 0x40);
  for (const std::string& Name : Indexes) {
    auto* Index = static_cast<TVxNtxIndex*>(T->Indexes()->Add());
    Index->SetNTXFileName(SystemCtrl()->GetIndexFileName(Logical, Name));
  }
  T->Open();
  // Only the first listed index is made active. Seeks by FindKey (ReadDefinitions, DeleteContent)
  // therefore use it. A table opened with no index is walked in record order, as ReadMonths,
  // ReadPersons and NextSerial do.
  if (!Indexes.empty()) T->Indexes()->GetItem(0)->SetActive(true);
  return T;
}

}  // namespace vx::demo
