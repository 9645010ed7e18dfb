// The main window's engine: values and copy counts for the pages, the
// form-file choice, what the buttons offer, the joined instance, the
// function menu's parameters and programs.
#include <gtest/gtest.h>

#include "dbf/DbfNtx.h"
#include "rtl/Variant.h"
#include "tabula/TabulaModel.h"
#include "tabula/TabulaTables.h"
#include "testing/tabula/TabulaFixture.h"

namespace vx {
namespace {

using testing::TTabulaFixture;

TEST(TabulaValues, TypedValueTextsAnswerByTheirFirstCharacter) {
  struct Case {
    std::string Text;
    Variant Expected;
  } Cases[] = {
      {"L 1", Variant(true)},         {"L 0", Variant(false)},   {"L x", Variant(false)},
      {"N 00012", Variant(12)},       {"N -7x", Variant(-7)},    {"C ", Variant(std::string())},
      {"C  Árvíztűrő  ", Variant(std::string("Árvíztűrő"))},   {"D 20240131", Variant(std::string("20240131"))},
      {"X 1", Variant(std::string())}, {"", Variant(std::string())}, {"C", Variant(std::string())},
  };
  for (const Case& C : Cases) {
    const Variant V = TypedValue(C.Text);
    EXPECT_EQ(V.Type(), C.Expected.Type()) << C.Text;
    EXPECT_EQ(V.AsString(), C.Expected.AsString()) << C.Text;
  }
}

TEST(TabulaValues, NamesFromDataAreOnePathElement) {
  const std::pair<std::string, std::string> Cases[] = {
      {"Kék Madár Bt.", "Kék Madár Bt."}, {"a/b\\c", "a_b_c"}, {"..", "_"},
      {"x..y...z", "x_y_.z"},             {"tab\tx\x7F", "tab_x_"},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(SafeFileComponent(Text), Expected) << Text;
}

// The kinds of the model tests: A with the form file A.FRM, joined to J
// (whose form file does not exist), B with the same form file as A.
void AddKinds(TTabulaFixture& F) {
  F.AddKind({{"NYOMT_ID", "A"}, {"NYOMT_NEVE", "Havi bevallás"}, {"FORMNAME", "A.FRM"}, {"JOIN", "J"},
             {"RUN", "GEN.EXE"}, {"DEL", "DEL.EXE"}, {"SEND", " abev "}, {"XMLEXPORT", "A.XML"},
             {"FUNC2", ""}, {"FUNC4", "Ellenőrzés & javítás;CHK.EXE;'-k'||$Nyomt_ID"}});
  F.AddKind({{"NYOMT_ID", "J"}, {"NYOMT_NEVE", "Összesítő lap  "}, {"FORMNAME", "NINCS.FRM"}});
  F.AddKind({{"NYOMT_ID", "B"}, {"NYOMT_NEVE", "Másik"}, {"FORMNAME", "A.FRM"}, {"SEND", "XYZ"}});
  F.WriteText("A.FRM", "form file");
}

TEST(TabulaModel, FieldValuesAndDynamicCopiesOfTheShownItem) {
  TTabulaFixture F;
  AddKinds(F);
  F.AddInstance("A", "2401-2412", "00001", {{"00001", "Kiss Anna"}, {"00002", "Nagy Béla"}},
                {{"00001", "A0001X", "C Kiss Anna"},
                 {"00001", "A0001N", "N 00012"},
                 {"00001", "M00001Y", "L 1"},
                 {"00001", "M00002Y", "L 1"},
                 {"00001", "M00003Y", "L 0"},
                 {"00001", "M00005Y", "L 1"},
                 {"00002", "A0001X", "C Nagy Béla"}});
  TTabulaModel M;
  M.OpenTables();
  ASSERT_TRUE(M.SelectKind("A"));
  ASSERT_TRUE(M.TakeCurrentItem());
  Variant V;
  M.GetFieldValue("A0001X", V);
  EXPECT_EQ(V.AsString(), "Kiss Anna");
  M.GetFieldValue("A0001N", V);
  EXPECT_EQ(V.AsInteger(), 12);
  M.GetFieldValue("A0001", V);  // exact, not a prefix
  EXPECT_EQ(V.AsString(), "");
  M.GetFieldValue("a0001x", V);  // case-sensitive
  EXPECT_EQ(V.AsString(), "");
  Variant Count;
  M.GetDynPageCount("M0", Count);
  EXPECT_EQ(Count.AsInteger(), 3);  // copies 1, 2, 3; 5 comes after a gap
  M.GetDynPageCount("Q0", Count);
  EXPECT_EQ(Count.AsInteger(), 1);
  EXPECT_FALSE(M.TakeCurrentItem());  // the same item: nothing to reload

  M.ItemTable()->Next();
  ASSERT_TRUE(M.TakeCurrentItem());
  M.GetFieldValue("A0001X", V);
  EXPECT_EQ(V.AsString(), "Nagy Béla");
  M.GetDynPageCount("M0", Count);
  EXPECT_EQ(Count.AsInteger(), 1);

  M.BlankValues = true;
  EXPECT_TRUE(M.TakeCurrentItem());
  M.GetFieldValue("A0001X", V);
  EXPECT_EQ(V.AsString(), "");
  M.ItemTable()->First();
  M.GetDynPageCount("M0", Count);
  EXPECT_EQ(Count.AsInteger(), 1);
  M.BlankValues = false;
  EXPECT_TRUE(M.TakeCurrentItem());  // the values come back
  M.GetDynPageCount("M0", Count);
  EXPECT_EQ(Count.AsInteger(), 3);
}

TEST(TabulaModel, FormFileIsReadOnlyWhenItsNameChanges) {
  TTabulaFixture F;
  AddKinds(F);
  TTabulaModel M;
  M.OpenTables();
  std::string Path;
  ASSERT_TRUE(M.SelectKind("A"));
  ASSERT_TRUE(M.TakeFormFile(Path));
  EXPECT_EQ(Path, F.File("A.FRM"));
  ASSERT_TRUE(M.SelectKind("B"));  // the same form file: the pages stay
  EXPECT_FALSE(M.TakeFormFile(Path));
  ASSERT_TRUE(M.SelectKind("A"));
  M.SetActiveGrid(igJoinedItems);  // the joined kind's file does not exist
  ASSERT_TRUE(M.TakeFormFile(Path));
  EXPECT_EQ(Path, "");
  EXPECT_EQ(M.FormFileName(), "NINCS.FRM");
  M.SetActiveGrid(igItems);
  ASSERT_TRUE(M.TakeFormFile(Path));
  EXPECT_EQ(Path, F.File("A.FRM"));
}

TEST(TabulaModel, ButtonsFollowTheKindAndItsItems) {
  TTabulaFixture F;
  AddKinds(F);
  F.AddInstance("A", "2401-2412", "00001", {{"00001", "Kiss Anna"}, {"00002", "Nagy Béla"}});
  TTabulaModel M;
  M.OpenTables();
  ASSERT_TRUE(M.SelectKind("A"));
  TTabulaButtons B = M.Buttons();
  EXPECT_TRUE(B.Generate && B.Delete && B.Send && B.XmlExport);
  EXPECT_FALSE(B.ImpExport);  // no IMP template named
  EXPECT_TRUE(B.Export());
  ASSERT_EQ(B.FuncItems.size(), 1u);
  EXPECT_EQ(B.FuncItems[0].Caption, "Ellenőrzés & javítás");
  EXPECT_EQ(B.FuncItems[0].Tag, 4);
  M.SendAbev();  // no IMP template: nothing written, nothing started, nothing said
  EXPECT_EQ(M.ImpExport(), "");

  ASSERT_TRUE(M.SelectKind("B"));  // no instance: no items, SEND not ABEV, no programs
  B = M.Buttons();
  EXPECT_FALSE(B.Generate || B.Delete || B.Send || B.Export());
}

TEST(TabulaModel, JoinedInstanceIsFoundByTheInstancesComment) {
  TTabulaFixture F;
  AddKinds(F);
  F.AddInstance("A", "2401-2412", "00001", {{"00001", "Kiss Anna"}});
  F.AddInstance("A", "2301-2312", "00002", {{"00001", "Kiss Anna"}});
  F.AddInstance("J", "2401-2412", "00003", {{"00001", "Összesítő"}});
  TTabulaModel M;
  M.OpenTables();
  ASSERT_TRUE(M.SelectKind("A"));
  ASSERT_TRUE(LocateExact(*M.InstanceTable(), "Comment", {"2401-2412"}));
  TJoinedGroup G = M.InstanceScrolled();
  EXPECT_TRUE(G.Visible);
  EXPECT_EQ(G.Caption, "Összesítő lap");
  EXPECT_EQ(G.Sorsz, "00003");
  EXPECT_FALSE(M.JoinedItemTable()->IsEmpty());

  ASSERT_TRUE(LocateExact(*M.InstanceTable(), "Comment", {"2301-2312"}));
  G = M.InstanceScrolled();  // the joined kind has no such instance
  EXPECT_TRUE(G.Visible);
  EXPECT_EQ(G.Sorsz, "XXXXX");
  EXPECT_TRUE(M.JoinedItemTable()->IsEmpty());

  M.SetActiveGrid(igJoinedItems);
  ASSERT_TRUE(M.SelectKind("B"));  // no Join: the group hides, the items grid is active
  G = M.InstanceScrolled();
  EXPECT_FALSE(G.Visible);
  EXPECT_EQ(M.ActiveGrid(), igItems);
}

TEST(TabulaModel, FunctionParametersExpandWithoutTrimming) {
  TTabulaFixture F(true);
  AddKinds(F);
  F.AddInstance("A", "2401-2412", "00001", {{"00001", "Kiss Anna"}});
  TTabulaModel M;
  M.OpenTables();
  ASSERT_TRUE(M.SelectKind("A"));
  struct Case {
    std::string Template, Expected;
  } Cases[] = {
      // Values as the table holds them: padded to their fields' widths.
      {"'-k'||$Nyomt_ID", "-kA         "},
      {"$join_id||'|'||$CEG_ID", "J         |ALFA"},
      {"' x '||$Comment", " x 2401-2412           "},
      {"'||$Nincs||$", ""},  // a lone quote and unknown names give nothing
  };
  for (const Case& C : Cases) EXPECT_EQ(M.ExpandFuncParams(C.Template), C.Expected) << C.Template;
}

}  // namespace
}  // namespace vx
