// The dictionary's macro language: a table of texts and what they expand to,
// typed results, the field macro's table context, expression errors, and the
// depth limit that ends a macro cycle.

#include <cstdlib>

#include "core/MessageTable.h"
#include "rtl/TextConv.h"
#include "testing/core/DictionaryTestSupport.h"

namespace vx::testing {
namespace {

class MacroLanguageTest : public DictionaryTest {
 protected:
  void SetUp() override {
    DictionaryTest::SetUp();
    AddParm("P", 5);
    AddParm("TEXT", "szöveg");
    AddCaption("CAP", 1, "P");
    TVxSysDataTable* Partner = AddTable("PARTNER");
    TVxSysField* Nev = AddField(Partner->Fields(), "NEV", "N");
    Nev->SetDisplayCaption("Partner neve");
    Nev->SetSize(30);
    AddField(System().Fields(), "NEV", "N")->SetSize(12);
    setenv("VX_MACRO_TEST", AnsiToUtf8("környezet").c_str(), 1);  // the environment is UTF-8
  }
  void TearDown() override {
    unsetenv("VX_MACRO_TEST");
    DictionaryTest::TearDown();
  }
};

TEST_F(MacroLanguageTest, ExpandsTextsAsTheTableSays) {
  struct Case {
    const char* Text;
    Variant Expected;  // with its type
  } Cases[] = {
      // A text that is one macro keeps the value's type; anything around it makes a string.
      {"(#P#)", 5},
      {"(#P#)   ", 5},
      {" (#P#)", " 5"},
      {"x(#P#)y", "x5y"},
      {"(#TEXT#)", "szöveg"},
      {"(&1+2&)", 3},
      {"(&.T.&)", true},
      {"[(&1+2&)]", "[3]"},
      {"(%CAP%)", "P"},
      {"(#(%CAP%)#)", 5},  // inner macros first: the caption names the parameter
      {"(~VX_MACRO_TEST~)", "környezet"},
      {"<(~VX_MACRO_TEST_UNSET~)>", "<>"},
      // "((" is one literal "(", which cannot open a macro.
      {"((#P#)", "(#P#)"},
      {"a((b", "a(b"},
      {"(((#P#)", "(5"},
      // Unclosed openings stay; closed macros around and after them expand.
      {"(#P# and (#P#)", "(#P# and 5"},
      {"(%A (#P#)", "(%A 5"},
      {"(&LEN(\"(%X\")&)", 3},
      {"(#", "(#"},
      {"(", "("},
      {"()", "()"},
      // Field attributes, with and without a table part.
      {"($NEV.SIZE$)", 12},
      {"($PARTNER:NEV.NAME$)/($NEV.SIZE$)", "Partner neve/30"},
      {"($partner:nev.len$)", 30},
      {"($NEV$)", "NEV"},
      {"($NEV.CAPTION$)", "NEV.CAPTION"},
      {"($NOFIELD.CAPTION$)", "NOFIELD.CAPTION"},
  };
  for (const Case& C : Cases) {
    Variant Result = Expand(C.Text);
    EXPECT_EQ(VarType(Result), VarType(C.Expected)) << C.Text;
    EXPECT_EQ(VarToStr(Result), VarToStr(C.Expected)) << C.Text;
  }
  EXPECT_TRUE(Prompts.Requests().empty());
}

TEST_F(MacroLanguageTest, ContextAndValuesThatAreNotTexts) {
  EXPECT_EQ(Expand("($NEV.SIZE$)", "PARTNER"), Variant(30));
  EXPECT_EQ(Expand("($NEV.SIZE$)", "NOTABLE"), Variant(12));  // falls back to the system's field
  Variant Result;
  System().ExpandMacros(Variant(7), "", Result);
  EXPECT_EQ(Result, Variant(7));
  System().ExpandMacros(Variant(""), "", Result);
  EXPECT_EQ(Result, Variant(""));
  EXPECT_EQ(SystemCtrl()->Evaluate(Variant(2.5)), Variant(2.5));
}

TEST_F(MacroLanguageTest, MissingEntriesRaise) {
  EXPECT_EQ(RaisedMessage([&] { Expand("a(#NOPARM#)"); }), "Nem létező paraméter (NOPARM)");
  EXPECT_EQ(RaisedMessage([&] { Expand("(%NOCAP%)"); }), "A NOCAP felirat nem található");
  EXPECT_EQ(RaisedMessage([&] { Expand("($NOFIELD.SIZE$)"); }), "Nincs meg a NOFIELD mező az installban");
}

TEST_F(MacroLanguageTest, ExpressionErrorsAskTheUser) {
  // Ignore (the box's default when nobody answers) drops the macro.
  EXPECT_EQ(Expand("a(&1+&)b"), Variant("ab"));
  ASSERT_EQ(Prompts.Requests().size(), 1u);
  Prompts.QueueAnswer(mrCancel);
  EXPECT_THROW(Expand("a(&1+&)b"), EAbort);
}

TEST_F(MacroLanguageTest, MatchMacroEndMeasuresNestedMacros) {
  struct Case {
    const char* Text;
    int Position;
    int Length;
  } Cases[] = {
      {"(##)", 1, 4},          {"(#P#)", 1, 5},       {"x(#P#)", 2, 5},     {"(#(%C%)#)", 1, 9},
      {"(#(%C#)", 1, 7},       {"(#(#P#)", 1, 0},     {"(#P#", 1, 0},       {"(#", 1, 0},
      {"(#P#)", 3, 0},         {"", 1, 0},            {"(#P#)", 0, 0},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(TSystemCtrlItem::MatchMacroEnd(C.Text, C.Position), C.Length) << C.Text << " at " << C.Position;
}

TEST_F(MacroLanguageTest, ManyUnclosedOpeningsStayFast) {
  // Each unclosed opening is measured once: a long run of them neither
  // recurses deeply nor rescans the text for every opening.
  std::string Text;
  for (int i = 0; i < 20000; ++i) Text += "(#";
  EXPECT_EQ(Expand(Text), Variant(Text));
  EXPECT_EQ(Expand(Text + "(#P#)"), Variant(Text + "5"));
}

TEST_F(MacroLanguageTest, AMacroCycleEndsInTheDepthError) {
  AddParm("LOOP", "x(&SYSPARMSTRING(\"LOOP\")&)");
  std::string Message = RaisedMessage([&] { SystemCtrl()->GetParamText("LOOP"); });
  EXPECT_NE(Message.find("A makrók kifejtése túl mély"), std::string::npos) << Message;
  // Two parameters that fetch each other, and a caption that does through an expression.
  AddParm("A", "(&SYSPARMSTRING(\"B\")&)");
  AddParm("B", "(&SYSPARMSTRING(\"A\")&)");
  EXPECT_NE(RaisedMessage([&] { Expand("(&SYSPARMSTRING(\"A\")&)"); }).find("túl mély"), std::string::npos);
  // The dictionary still works afterwards.
  EXPECT_EQ(Expand("(#P#)"), Variant(5));
}

}  // namespace
}  // namespace vx::testing
