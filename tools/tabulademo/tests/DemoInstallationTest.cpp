// The demo installation as Tabula finds it: the dictionary loaded from its
// BER.INI as Tabula's start-up loads it, every table and index of the tax-form
// program opened by the DBF engine with its indexes sound, the form files'
// fields matching the field definitions, and the values found by identifier
// as the form pages ask for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "DemoData.h"
#include "DemoSchema.h"
#include "InstanceGenerator.h"
#include "core/StrUtil.h"
#include "core/SysEntries.h"
#include "core/SysTables.h"
#include "core/SystemCtrl.h"
#include "core/SystemIni.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxCheck.h"
#include "dbf/NtxIndex.h"
#include "rtl/Files.h"
#include "rtl/ObjectText.h"
#include "rtl/Registry.h"
#include "rtl/StringList.h"
#include "rtl/TextConv.h"
#include "tabula/TabulaSettings.h"
#include "testing/tabula/DemoTestSupport.h"

namespace vx::demo {
namespace {

using testing::TDemoFolder;

// The tables Tabula's windows open, with their indexes.
const std::vector<std::pair<std::string, std::vector<std::string>>> TabulaTables = {
    {"NyVany", {}},       {"TulDatF", {"TulDatFX"}}, {"TulDatL", {"TulDatL1"}}, {"TulDat", {"TulDatX"}},
    {"TulDef", {"TulDefI1"}}, {"bIdoszak", {}},          {"Szemely", {}}};

// Tabula's start: the only system, its BER.INI beside the program, open.
void StartLikeTabula(const TDemoFolder& Demo) {
  SystemCtrl()->Clear();
  SystemCtrl()->AddSystem(new TVxSystemIni);
  SystemCtrl()->SetSystemFile(Demo.TabulaFolder() + "/Ber.Ini");
  SystemCtrl()->OpenSystem();
}

// The value of an identifier of an item, located as the form pages' value
// callback locates it: exactly, by serial, item and identifier.
std::string ValueOf(TVxDbfNtx& TulDat, const std::string& Serial, const std::string& Item, const std::string& Ident) {
  if (!TulDat.Locate("Tuld_Sorsz;Tuld_Tetel;Eazon", VarArrayOf({Variant(Serial), Variant(Item), Variant(Ident)}), {}))
    return "<none>";
  return RTrimStr(TulDat.FieldByName("Tul_Adat")->AsString());
}

std::string SerialOf(const std::string& Kind, const std::string& Key) {
  auto TulDatF = OpenDemoTable("TulDatF", {"TulDatFX"}, TOpenMode::omRead);
  if (!TulDatF->Locate("Nyomt_Id;Comment", VarArrayOf({Variant(PadRStr(Kind, 10, " ")), Variant(PadRStr(Key, 20, " "))}), {}))
    return "";
  return RTrimStr(TulDatF->FieldByName("Tuld_Sorsz")->AsString());
}

TEST(DemoInstallation, OpensAsTabulaStartsWithEveryTableAndSoundIndexes) {
  TDemoFolder Demo;
  TPromptRecorder Prompts;
  StartLikeTabula(Demo);
  auto* Ini = static_cast<TVxSystemIni*>(SystemCtrl()->CurrentSystem());
  ASSERT_TRUE(SystemCtrl()->HasCompanyList());
  TStringList Names;
  Ini->Companies()->GetNames(&Names);
  EXPECT_EQ(Names.Text(), "Alfa Kft.\r\nKék Madár Bt.\r\nŐszirózsa Zrt.\r\n");
  EXPECT_EQ(Ini->Years()->Items(Ini->GetYearIndex())->Ident(), "2024");
  EXPECT_EQ(Ini->Tables()->Count(), static_cast<int>(DemoTables().size()));
  EXPECT_NE(Ini->Tables()->FindTable("TULDAT")->FindField("EAZON"), nullptr);
  EXPECT_EQ(SystemCtrl()->GetFieldDisplayCaption("TSZAM"), "Törzsszám");

  for (int Company = 0; Company < Ini->Companies()->Count(); ++Company) {
    Ini->SetCompanyIndex(Company);
    SCOPED_TRACE(Ini->CompanyName());
    EXPECT_EQ(SystemCtrl()->CurrentCompany()->City(), std::vector<std::string>({"Budapest", "Pécs", "Győr"})[Company]);
    for (const auto& [Table, Indexes] : TabulaTables) {
      auto T = OpenDemoTable(Table, Indexes, TOpenMode::omRead);
      EXPECT_EQ(T->Fields()->Count(), static_cast<int>(DemoTable(Table).Fields.size())) << Table;
      for (int i = 0; i < T->Indexes()->Count(); ++i) {
        TNtxCheckResult R = static_cast<TVxNtxIndex*>(T->Indexes()->GetItem(i))->Check();
        EXPECT_TRUE(R.Ok()) << Table << ":\n" << R.Text();
      }
      if (Table != "TulDatF" && Table != "TulDatL" && Table != "TulDat") {
        EXPECT_GT(T->RecordCount(), 0) << Table;
      }
    }
  }
  EXPECT_TRUE(Prompts.Requests().empty()) << Prompts.Requests()[0].Text;

  // The seeded settings point into the demo's drive C.
  TRegistry R;
  ASSERT_TRUE(R.OpenKey(tabula::SettingsKey, false));
  EXPECT_EQ(R.ReadString("ImpPath"), "C:\\TABULA\\Bev");
}

// Every field of every form file has a definition of its kind in TulDef (and
// no definition lacks a field), and a generated instance holds the value of
// every identifier its pages ask for.
TEST(DemoInstallation, FormFieldsMatchTheirDefinitionsAndFindTheirValues) {
  TDemoFolder Demo;
  StartLikeTabula(Demo);
  SelectDemoCompany("Alfa Kft.");
  auto TulDef = OpenDemoTable("TulDef", {"TulDefI1"}, TOpenMode::omRead);
  auto TulDat = OpenDemoTable("TulDat", {"TulDatX"}, TOpenMode::omRead);
  const std::map<std::string, std::string> Keys = {{"24M30", "2401-2412"}, {"24M30O", "2401-2412"},
                                                   {"23M30", "2301-2312"}, {"2458", "2401-2403"},
                                                   {"2458E", "2401-2403"}, {"24IG", "00002;2024.05.15"}};
  for (const TDemoKind& K : DemoKinds()) {
    SCOPED_TRACE(K.Id);
    std::set<std::string> Defined, ImpLines;
    for (TulDef->FindKey({Variant(PadRStr(K.Id, 10, " "))});
         !TulDef->Eof() && RTrimStr(TulDef->FieldByName("Nyomt_ID")->AsString()) == K.Id; TulDef->Next()) {
      Defined.insert(RTrimStr(TulDef->FieldByName("EAZON")->AsString()));
      ImpLines.insert(RTrimStr(TulDef->FieldByName("Imp_Kod")->AsString()) +
                      (TulDef->FieldByName("Dinamikus")->AsString() == "F" ? "=" : "[1]="));
    }
    EXPECT_EQ(Defined.size(), K.Form->Fields.size());
    // The export templates, in Tabula's own code page: the IMP template has a
    // line for each field's IMP code.
    if (*K.ImpExport) {
      std::string Template = vx::testing::ReadFileBytes(Demo.Drive() + "/BER/DATA/" + K.ImpExport);
      EXPECT_NE(Template.find("$d_lapok_száma="), std::string::npos);
      for (const std::string& Line : ImpLines) EXPECT_NE(Template.find("\r\n" + Line + "\r\n"), std::string::npos) << Line;
    }
    if (*K.XmlExport) {
      EXPECT_TRUE(FileExists(Demo.Drive() + "/BER/DATA/" + K.XmlExport));
    }
    std::string Serial = SerialOf(K.Id, Keys.at(K.Id));
    ASSERT_FALSE(Serial.empty());
    if (!*K.Form->FormName) {  // no form file: the values are there all the same
      for (const std::string& Ident : Defined) EXPECT_NE(ValueOf(*TulDat, Serial, "00001", Ident), "<none>") << Ident;
      continue;
    }
    std::string Binary = vx::testing::ReadFileBytes(Demo.Drive() + "/BER/DATA/" + K.Form->FormName);
    ASSERT_EQ(Binary.compare(0, 4, "TPF0"), 0);
    std::vector<std::string> Asked = testing::FormIdentifiers(ObjectBinaryToText(Binary));
    EXPECT_EQ(std::set<std::string>(Asked.begin(), Asked.end()), Defined);
    for (const std::string& Ident : Asked) EXPECT_NE(ValueOf(*TulDat, Serial, "00001", Ident), "<none>") << Ident;
  }
}

// Values of the Alfa Kft. instances: typed texts, persons' items, the copies
// of the dynamic sheet.
TEST(DemoInstallation, ValuesOfTheGeneratedInstances) {
  TDemoFolder Demo;
  StartLikeTabula(Demo);
  SelectDemoCompany("Alfa Kft.");
  auto TulDat = OpenDemoTable("TulDat", {"TulDatX"}, TOpenMode::omRead);
  struct Case {
    const char* Kind;
    const char* Key;
    const char* Item;
    const char* Ident;
    const char* Value;
  } Cases[] = {
      {"24M30", "2401-2412", "00001", "A0000101001A", "C Kovács Éva"},
      {"24M30", "2401-2412", "00001", "A0000101003A", "D 19780312"},
      {"24M30", "2401-2412", "00001", "B0000102001A", "N 7440000"},  // 12 months of 620 000
      {"24M30", "2401-2412", "00001", "B00001T0002CA", "N 279000"},  // the tax of a quarter
      {"24M30", "2401-2412", "00003", "B0000101X01", "L 1"},         // Nagy Árpád is a pensioner
      {"24M30", "2401-2412", "00004", "B0000102001A", "N 2880000"},  // Tóth Zsófia left at the end of June
      {"24M30", "2401-2412", "00005", "B0000102001A", "N 3600000"},  // Horváth Gergő came in March
      {"24M30", "2401-2412", "00006", "A0000101001A", "<none>"},
      {"24M30O", "2401-2412", "00001", "C0000102001A", "N 5"},
      {"24M30O", "2401-2412", "00001", "C0000101001A", "C Alfa Kft."},
      {"2458", "2401-2403", "00001", "A0000101004A", "C 2024. január - 2024. március"},
      {"2458", "2401-2403", "00001", "M0000501001A", "C Horváth Gergő"},  // the fifth copy of the M sheet
      {"2458", "2401-2403", "00001", "M0000601001A", "<none>"},
      {"2458", "2404-2406", "00001", "A0000102005A", "N 1076400"},  // 13 % of 8 280 000
      {"2458E", "2401-2403", "00001", "A0000101003A", "C Rendben"},
      {"24IG", "00002;2024.05.15", "00001", "A0000103X1", "L 1"},
      {"24IG", "00002;2024.05.15", "00001", "A0000103X2", "L 0"},
      {"24IG", "00002;2024.05.15", "00001", "A0000103001A", "D 20240515"},
      {"23M30", "2301-2312", "00004", "A0000101001A", "C Tóth Zsófia"},
      {"23M30", "2301-2312", "00005", "A0000101001A", "<none>"},  // not yet employed in 2023
  };
  for (const Case& C : Cases) {
    std::string Serial = SerialOf(C.Kind, C.Key);
    EXPECT_EQ(ValueOf(*TulDat, Serial, C.Item, C.Ident), C.Value) << C.Kind << " " << C.Item << " " << C.Ident;
  }
  // The company change gives the other company's tables.
  SelectDemoCompany("Kék Madár Bt.");
  auto Other = OpenDemoTable("TulDat", {"TulDatX"}, TOpenMode::omRead);
  EXPECT_EQ(ValueOf(*Other, SerialOf("24M30", "2401-2406"), "00002", "A0000101001A"), "C Fűzfa Ferenc");
}

}  // namespace
}  // namespace vx::demo
