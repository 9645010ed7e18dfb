// Field attributes: stored and evaluated values, the re-entry guard, the table
// context of the evaluation, and the lookups by field and by table and field.

#include "rtl/StringList.h"
#include "testing/core/DictionaryTestSupport.h"

namespace vx::testing {
namespace {

using SysFieldsTest = DictionaryTest;

// A field freshly added to the system list allows filtering, sorting, grouping and a column, has
// sums off, and is neither read-only, hidden nor disabled, so it reports itself visible.
TEST_F(SysFieldsTest, NewFieldHasItsDefaults) {
  TVxSysField* Field = System().Fields()->Add();
  EXPECT_TRUE(Field->EnableFilter());
  EXPECT_TRUE(Field->EnableSorting());
  EXPECT_TRUE(Field->EnableGroup());
  EXPECT_TRUE(Field->EnableColumn());
  EXPECT_FALSE(Field->EnableSumma());
  EXPECT_FALSE(Field->ReadOnly());
  EXPECT_FALSE(Field->Hidden());
  EXPECT_FALSE(Field->Disabled());
  EXPECT_TRUE(Field->Visible());
  // Code, Ident and Name live in the record too.
  Field->SetCode(3);
  Field->SetIdent("NEV");
  Field->SetName("Név");
  EXPECT_EQ(Field->GetContainer()->Code, 3);
  EXPECT_EQ(Field->GetContainer()->Ident, "NEV");
  EXPECT_EQ(Field->GetContainer()->Name, "Név");
}

// Each attribute has its own re-entry mark, so a macro that reaches the attribute being evaluated
// is answered without evaluating it again, while other attributes of the same field still evaluate
// fully.
TEST_F(SysFieldsTest, SelfReferenceIsCutShortPerAttribute) {
  TVxSysField* Field = AddField(System().Fields(), "NEV", "Név");
  Field->SetDisplayCaption("[($NEV.NAME$)]");
  Field->SetSizeExpr("(&($NEV.SIZE$)+5&)");
  Field->SetDisplayMask("($NEV.DISPLAYWIDTH$)x");
  Field->SetDisplayWidthExpr("(&LEN(\"($NEV.NAME$)\")&)");
  // Inside the display caption, ($NEV.NAME$) reaches that same caption, is cut short and answers
  // the field's name "Név", giving "[Név]".
  EXPECT_EQ(Field->EvalDisplayCaption(), "[Név]");
  // The size expression asks its own SIZE, which is cut short and answers 0 (the unset size, as in
  // the lookup test below), so 0+5 gives 5.
  EXPECT_EQ(Field->EvalSize(), 5);
  // Different attributes of the same field evaluate normally: the width is the
  // length of "[Név]".
  EXPECT_EQ(Field->EvalDisplayMask(), "5x");
  // The lookup by ident ignores case ("nev" finds "NEV") and returns the width as a number, not as
  // text.
  EXPECT_EQ(System().GetFieldAttribute(efaDisplayWidth, "nev"), Variant(5));
}

// The display caption comes from the caption with the field's caption code and the report caption
// from that caption's short text (the fourth argument), unless the field stores its own; with no
// caption code both stay empty.
TEST_F(SysFieldsTest, CaptionsFallBackToTheCaptionCode) {
  TVxSysField* Field = AddField(System().Fields(), "NEV", "Név");
  EXPECT_EQ(Field->EvalDisplayCaption(), "");
  Field->SetCaptionCode(5);
  // A caption code that names no caption raises the caption list's not-found text instead of
  // answering empty.
  EXPECT_EQ(RaisedMessage([&] { Field->EvalDisplayCaption(); }), "A 5 felirat nem található");
  AddCaption("C5", 5, "Teljes név", "Név");
  EXPECT_EQ(Field->EvalDisplayCaption(), "Teljes név");
  EXPECT_EQ(Field->EvalReportCaption(), "Név");
  Field->SetReportCaption("Lista");
  EXPECT_EQ(Field->EvalReportCaption(), "Lista");
}

TEST_F(SysFieldsTest, NumbersAndFlagsTakeTheirExpressionsOverTheStoredValues) {
  TVxSysField* Field = AddField(System().Fields(), "KOD", "Kód");
  Field->SetSize(8);
  Field->SetHidden(false);
  EXPECT_EQ(Field->EvalSize(), 8);
  Field->SetSizeExpr("(&2*6&)");
  // A size expression wins over the stored size 8: 2*6 gives 12.
  EXPECT_EQ(Field->EvalSize(), 12);

  // Hidden by its expression: Visible is False and DisabledExpr, which could
  // not be evaluated, is not asked.
  Field->SetHiddenExpr("(&.T.&)");
  Field->SetDisabledExpr("(#NOPARM#)");
  EXPECT_TRUE(Field->EvalHidden());
  EXPECT_FALSE(Field->EvalVisible());
  Field->SetHiddenExpr("(&!(&.T.&)&)");  // the loader's form for "not hidden"
  // Once the field is not hidden, visibility depends on DisabledExpr, whose unknown parameter now
  // raises.
  EXPECT_EQ(RaisedMessage([&] { Field->EvalVisible(); }), "Nem létező paraméter (NOPARM)");
  Field->SetDisabledExpr("(&.T.&)");
  // A true DisabledExpr makes the field invisible even though it is not hidden.
  EXPECT_FALSE(Field->EvalVisible());
  EXPECT_TRUE(Field->IsEnabled());  // the stored Disabled, not the expression
  // A text that is no Boolean raises; the mark is clear again afterwards.
  Field->SetReadOnlyExpr("abc");
  EXPECT_THROW(Field->EvalReadOnly(), Exception);
  Field->SetReadOnlyExpr("(&.F.&)");
  EXPECT_FALSE(Field->EvalReadOnly());
}

// JoinKeyField answers only when a join table is set; it is then the join key, or the field's Name
// ("Partner", not its ident "PKOD") when the key is empty.
TEST_F(SysFieldsTest, JoinKeyFieldNeedsAJoinTable) {
  TVxSysField* Field = AddField(System().Fields(), "PKOD", "Partner");
  Field->SetJoinKey("KOD");
  EXPECT_EQ(Field->JoinKeyField(), "");
  EXPECT_FALSE(Field->IsJoined());
  Field->SetJoinTable("PARTNER");
  EXPECT_EQ(Field->JoinKeyField(), "KOD");
  Field->SetJoinKey("");
  EXPECT_EQ(Field->JoinKeyField(), "Partner");
  EXPECT_TRUE(System().GetFieldAttribute(efaHasJoin, "PKOD").AsBoolean());
}

// TRecordingLink collects the codes it is told in Told. SetVisible(false) on an already hidden
// field stores nothing new and so stays silent, and the expression setters do not notify either.
TEST_F(SysFieldsTest, SettersNotifyOnlyStoredValueChanges) {
  TRecordingLink Link;
  TVxSysField* Field = System().Fields()->Add();
  Field->SetHidden(true);
  Link.Told.clear();
  Field->SetVisible(false);
  EXPECT_TRUE(Link.Told.empty());
  Field->SetSizeExpr("(&1&)");
  Field->SetHiddenExpr("(&.F.&)");
  EXPECT_TRUE(Link.Told.empty());
  // SetVisible(true) clears Hidden and is the one real change, told once with 16.
  Field->SetVisible(true);
  EXPECT_FALSE(Field->Hidden());
  EXPECT_EQ(Link.Told, (std::vector<int>{16}));

  TStringList Lines;
  Lines.Add("A");
  Field->SetFilterStrings(&Lines);
  // Handing the field its own filter list still notifies and keeps the content, so the copy does
  // not clear its source first.
  Field->SetFilterStrings(Field->FilterStrings());
  EXPECT_EQ(Link.Told, (std::vector<int>{16, 16}));
  EXPECT_EQ(Field->FilterStrings()->Text(), "A\r\n");
}

// Macros in a table field's attributes resolve against that table's fields first, so KOD below is
// the table's KOD with size 6, not the system KOD.
TEST_F(SysFieldsTest, TableFieldsEvaluateInTheirTablesContext) {
  TVxSysDataTable* Table = AddTable("PARTNER");
  TVxSysField* Kod = AddField(Table->Fields(), "KOD", "Partnerkód");
  Kod->SetSize(6);
  TVxSysField* Nev = AddField(Table->Fields(), "NEV", "Partner neve");
  // "((" is a literal "(", so "(((" is one before a macro.
  Nev->SetDisplayCaption("($NEV.NAME$) ((($KOD.SIZE$))");
  AddField(System().Fields(), "NEV", "Rendszer név")->SetDisplayCaption("rendszer: ($KOD.NAME$)");
  AddField(System().Fields(), "KOD", "K")->SetDisplayCaption("Rendszer kód");

  TVxSysTables* Tables = System().Tables();
  // NEV.NAME is the caption's own self-reference and answers "Partner neve"; ((( gives "("
  // followed by the table KOD's size 6, giving "Partner neve (6)".
  EXPECT_EQ(Tables->FieldAttribute(efaDisplayCaption, "PARTNER", "NEV").AsString(), "Partner neve (6)");
  // Table and field idents are matched without regard to case.
  EXPECT_TRUE(Tables->FieldExists("partner", "kod"));
  EXPECT_FALSE(Tables->FieldExists("NOTABLE", "NEV"));
  // No such table: the system-wide field, evaluated without a table context.
  EXPECT_EQ(SystemCtrl()->GetTableFieldDisplayCaption("NOTABLE", "NEV"), "rendszer: Rendszer kód");
  EXPECT_EQ(SystemCtrl()->GetTableFieldSize("PARTNER", "KOD"), 6);
  // CIM is in neither the table nor the system list, so the field list's not-found text is raised.
  EXPECT_EQ(RaisedMessage([&] { SystemCtrl()->GetTableFieldSize("PARTNER", "CIM"); }),
            "Nincs meg a CIM mező az installban");
}

// Every name below must map to an attribute; PICTURE and PICT alias the display mask, LIST the
// report caption, LOW and HIGH the limits, LEN the size, and NAME the display caption.
TEST_F(SysFieldsTest, LookupsReachEveryAttributeByName) {
  TVxSysField* Field = AddField(System().Fields(), "F", "Mező");
  Field->SetDisplayMask("@!");
  Field->SetReportMask("@R");
  Field->SetDataType("ftString");
  Field->SetDefaultValue("x");
  Field->SetMinValue("1");
  Field->SetMaxValue("9");
  Field->SetReportWidth(20);
  Field->SetDisplayWidth(10);
  Field->SetPrecision(2);
  Field->SetReadOnly(true);
  Field->SetDisabled(true);
  Field->SetJoinNameField("NEV");
  struct Case {
    const char* Name;
    Variant Value;
  } Cases[] = {
      {"DISPLAYCAPTION", ""},    {"NAME", ""},         {"DISPLAYMASK", "@!"}, {"PICTURE", "@!"},
      {"PICT", "@!"},            {"DISPLAYWIDTH", 10}, {"REPORTCAPTION", ""}, {"LIST", ""},
      {"REPORTMASK", "@R"},      {"REPORTWIDTH", 20},  {"DEFAULTVALUE", "x"}, {"MINVALUE", "1"},
      {"LOW", "1"},              {"MAXVALUE", "9"},    {"HIGH", "9"},         {"DATATYPE", "ftString"},
      {"SIZE", 0},               {"LEN", 0},           {"PRECISION", 2},      {"READONLY", true},
      {"HIDDEN", false},         {"DISABLED", true},   {"VISIBLE", false},    {"ENABLED", false},
      {"FLAG", false},
  };
  for (const Case& C : Cases) {
    TExprFieldAttribute Attr;
    ASSERT_TRUE(SysFieldAttributeByName(C.Name, Attr)) << C.Name;
    Variant Value = System().GetFieldAttribute(Attr, "F");
    // The Variant type is compared as well, so a width must come back as a number and a mask as
    // text.
    EXPECT_EQ(VarType(Value), VarType(C.Value)) << C.Name;
    EXPECT_EQ(Value, C.Value) << C.Name;
  }
  EXPECT_EQ(SystemCtrl()->GetFieldJoinNameField("F"), "NEV");
  TExprFieldAttribute Attr;
  // CAPTION is not among the accepted names, so the lookup reports failure.
  EXPECT_FALSE(SysFieldAttributeByName("CAPTION", Attr));
}

// Reload empties both the field objects and the records under them, which Containers counts.
TEST_F(SysFieldsTest, ReloadingAFieldListDropsTheRecords) {
  TVxSysFields* Fields = System().Fields();
  Fields->Add();
  Fields->Add();
  EXPECT_EQ(Fields->Containers()->Count(), 2);
  Fields->Reload();
  EXPECT_EQ(Fields->Count(), 0);
  EXPECT_EQ(Fields->Containers()->Count(), 0);
}

}  // namespace
}  // namespace vx::testing
