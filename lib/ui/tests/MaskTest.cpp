// Edit masks: the engine by a table of masks, values and results; the
// masked edit with real keys (typing over literals, refusals, Backspace,
// Esc, validation when the edit is left).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWindow>

#include "rtl/Prompt.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Mask.h"
#include "ui/QtBridge.h"

namespace vx {
namespace {

using namespace vx::test;

TEST(EditMask, FormatsValuesIntoTheMaskAndReadsTheTextBack) {
  struct {
    const char* Mask;
    const char* Value;
    const char* EditText;
    const char* Text;
  } Cases[] = {
      // The date edits' mask: "/" is the locale's ".", "!" fits from the right, literals saved, blank " ".
      {"!9999/99/99;1; ", "", "    .  .  ", "    .  .  "},
      {"!9999/99/99;1; ", "2024.01.31", "2024.01.31", "2024.01.31"},
      {"!9999/99/99;1; ", "20240131", "2024.01.31", "2024.01.31"},
      {"!9999/99/99;1; ", "2024.1.5", "2024. 1. 5", "2024. 1. 5"},
      {"!99/99/9999;1; ", "5.3.2024", " 5. 3.2024", " 5. 3.2024"},
      // Without "!" the value fills from the left; its separators still find their literals.
      {"9999/99/99;1;_", "2024.1.5", "2024.1_.5_", "2024.1 .5 "},
      // Literals left out of the text; "_" is a literal blank; "*" shows the blanks.
      {"(000)_000-0000;0;*", "5551234567", "(555) 123-4567", "5551234567"},
      {"(000)_000-0000;0;*", "555", "(555) ***-****", "555       "},
      {"00:00;1;_", "1230", "12:30", "12:30"},
      // Case: ">" upper, "<" lower, "<>" as typed; letters of code page 1250 too.
      {">LL<ll;0;_", "abCD", "ABcd", "ABcd"},
      {">LLL;0;_", "őrü", "ŐRÜ", "ŐRÜ"},
      {"<>LLL;0;_", "aBc", "aBc", "aBc"},
      // "\" makes a picture character literal.
      {"\\A999;1;_", "A12", "A12_", "A12 "},
      // "#" takes a sign; "!" puts the missing optional characters in front.
      {"##9;0;_", "-5", "-5_", "-5 "},
      {"!##9;0;_", "-5", "_-5", " -5"},
      // A character that does not fit leaves its position blank.
      {"aaa;0;_", "a1!", "a1_", "a1 "},
      {"000;0;_", "1x3", "1_3", "1 3"},
      // "c" takes anything; a blank in the value is a blank.
      {"ccc;0; ", "x y", "x y", "x y"},
      // Without the further fields the literals are saved and the blank is "_".
      {"99-99", "12", "12-__", "12-  "},
  };
  for (const auto& C : Cases) {
    TEditMask M(C.Mask);
    std::string Edit = M.Format(C.Value);
    EXPECT_EQ(Edit, C.EditText) << C.Mask << " <- " << C.Value;
    EXPECT_EQ(M.TextOf(Edit), C.Text) << C.Mask << " <- " << C.Value;
    EXPECT_EQ(FormatMaskText(C.Mask, C.Value), C.EditText) << C.Mask;
    // The text formats back to the same edit text.
    EXPECT_EQ(M.Format(M.TextOf(Edit)), Edit) << C.Mask << " <- " << C.Value;
  }
  EXPECT_EQ(FormatMaskText("", "as is"), "as is");
}

TEST(EditMask, PositionsRequiredCharactersAndTheCursor) {
  TEditMask Date("!9999/99/99;1; ");
  EXPECT_EQ(Date.Length(), 10);
  EXPECT_TRUE(Date.Reverse());
  EXPECT_TRUE(Date.SaveLiterals());
  EXPECT_EQ(Date.BlankChar(), ' ');
  EXPECT_TRUE(Date.IsLiteral(4));
  EXPECT_EQ(Date.LiteralChar(4), '.');
  EXPECT_EQ(Date.NextInput(4), 5);
  EXPECT_EQ(Date.PrevInput(5), 3);
  EXPECT_EQ(Date.NextInput(10), 10);
  EXPECT_EQ(Date.PrevInput(0), -1);
  EXPECT_EQ(Date.FirstMissing("    .  .  "), -1);  // "9" is optional

  TEditMask Code("000-LLA;0;_");
  struct {
    const char* EditText;
    int Missing;
  } Cases[] = {{"123-ABC", -1}, {"12_-ABC", 2}, {"123-A_C", 5}, {"___-___", 0}, {"12", 2}};
  for (const auto& C : Cases) EXPECT_EQ(Code.FirstMissing(C.EditText), C.Missing) << C.EditText;

  char Ch = 'a';
  EXPECT_FALSE(Code.InputChar(0, Ch));
  EXPECT_FALSE(Code.InputChar(3, Ch));  // a literal
  Ch = '\xF5';                          // ő
  EXPECT_TRUE(Code.InputChar(4, Ch));
  Ch = '7';
  EXPECT_TRUE(Code.InputChar(6, Ch));
  EXPECT_EQ(Code.Fit("12x-ab7zz"), "12_-ab7");
}

// A form with a masked edit and a plain edit after it.
struct TMaskForm {
  std::unique_ptr<TForm> Form;
  TMaskEdit* Edit;
  TEdit* Next;
  int Changes = 0;
  explicit TMaskForm(const std::string& Mask) : Form(std::make_unique<TForm>(nullptr)) {
    Form->SetClientSize(200, 80);
    Edit = new TMaskEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 120, 21);
    Edit->SetEditMask(Mask);
    Edit->OnChange = [this](TObject*) { ++Changes; };
    Next = new TEdit(Form.get());
    Next->SetParent(Form.get());
    Next->SetBounds(10, 40, 120, 21);
    Form->AfterConstruction();
    Form->Show();
    Edit->SetFocus();
  }
};

TEST(MaskEdit, TypingSkipsLiteralsAndRefusesWhatDoesNotFit) {
  TMaskForm F("!9999/99/99;1; ");
  EXPECT_EQ(F.Edit->EditText(), "    .  .  ");
  F.Edit->SetSelStart(0);
  TypeText(F.Form.get(), "2024");
  EXPECT_EQ(F.Edit->SelStart(), 5);  // over the literal
  TypeText(F.Form.get(), "x");       // not a digit: refused
  TypeText(F.Form.get(), "0131");
  EXPECT_EQ(F.Edit->EditText(), "2024.01.31");
  EXPECT_EQ(F.Edit->Text(), "2024.01.31");
  EXPECT_TRUE(F.Edit->Modified());
  EXPECT_EQ(F.Changes, 8);
  // The arrows pass over literals.
  for (int I = 0; I < 3; ++I) PressKey(F.Form.get(), Qt::Key_Left);
  EXPECT_EQ(F.Edit->SelStart(), 6);
  PressKey(F.Form.get(), Qt::Key_Left);
  PressKey(F.Form.get(), Qt::Key_Left);
  EXPECT_EQ(F.Edit->SelStart(), 3);
  PressKey(F.Form.get(), Qt::Key_Right);
  EXPECT_EQ(F.Edit->SelStart(), 5);
  // Backspace blanks the input position before the caret.
  PressKey(F.Form.get(), Qt::Key_Backspace);
  EXPECT_EQ(F.Edit->EditText(), "202 .01.31");
  EXPECT_EQ(F.Edit->SelStart(), 3);
  // A typed separator jumps past its literal.
  F.Edit->SetSelStart(0);
  TypeText(F.Form.get(), "1.");
  EXPECT_EQ(F.Edit->SelStart(), 5);
  // Delete blanks the position at the caret.
  PressKey(F.Form.get(), Qt::Key_Delete);
  EXPECT_EQ(F.Edit->EditText(), "102 . 1.31");
  // Esc gives back the text the edit had when it was entered.
  PressKey(F.Form.get(), Qt::Key_Escape);
  EXPECT_EQ(F.Edit->EditText(), "    .  .  ");
  EXPECT_FALSE(F.Edit->Modified());
}

// Typing a separator after the digits before it: typing already passed over
// that literal, so the separator stays there (it once jumped on to the next
// literal and the digits after it were lost). A click into an edit that holds
// nothing starts the typing at the first input position, wherever it lands.
TEST(MaskEdit, ASeparatorAfterItsLiteralAndAClickIntoBlanks) {
  const struct {
    const char* Typed;
    int Click;  // -1: the caret at 0; else the x of a click into the blank edit
    const char* Shows;
  } Cases[] = {
      {"12-34-56", -1, "12-34-56"},
      {"123456", -1, "12-34-56"},
      {"1-34-56", -1, "1_-34-56"},
      {"12-34-56", 100, "12-34-56"},
      {"123456", 40, "12-34-56"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Typed) + " at " + std::to_string(C.Click));
    TMaskForm F("99-99-99;1;_");
    if (C.Click < 0) {
      F.Edit->SetSelStart(0);
    } else {
      F.Next->SetFocus();
      ClickAt(F.Edit, C.Click, 10);
      EXPECT_TRUE(F.Edit->Focused());
    }
    TypeText(F.Form.get(), C.Typed);
    EXPECT_EQ(F.Edit->EditText(), C.Shows);
  }
}

TEST(MaskEdit, TextSetByCodeAndNewMasksFitTheValue) {
  TMaskForm F("!9999/99/99;1; ");
  F.Edit->SetText("2024.2.9");
  EXPECT_EQ(F.Edit->EditText(), "2024. 2. 9");
  EXPECT_FALSE(F.Edit->Modified());
  EXPECT_EQ(F.Changes, 1);
  F.Edit->SetText("2024.2.9");  // the same: no change
  EXPECT_EQ(F.Changes, 1);
  F.Edit->SetEditMask("");  // without a mask the text stays as it read
  EXPECT_EQ(F.Edit->Text(), "2024. 2. 9");
  F.Edit->SetEditMask("9999/99/99;0;_");
  EXPECT_EQ(F.Edit->EditText(), "2024._2._9");
  EXPECT_EQ(F.Edit->Text(), "2024 2 9");
}

TEST(MaskEdit, LeavingWithARequiredPositionBlankRaisesAndKeepsTheFocus) {
  TPromptRecorder Prompts;
  TMaskForm F("000;0;_");
  TypeText(F.Form.get(), "12");
  PressKey(F.Form.get(), Qt::Key_Tab);
  ASSERT_EQ(Prompts.Requests().size(), 1u);
  EXPECT_EQ(Prompts.Requests()[0].Text, "Invalid input value.  Use escape key to abandon changes.");
  EXPECT_TRUE(F.Edit->Focused());
  EXPECT_EQ(F.Form->ActiveControl(), F.Edit);
  EXPECT_EQ(F.Edit->SelStart(), 2);
  // Complete, it can be left; ValidateEdit by code raises EDBEditError.
  TypeText(F.Form.get(), "3");
  PressKey(F.Form.get(), Qt::Key_Tab);
  EXPECT_TRUE(F.Next->Focused());
  F.Edit->SetText("1");
  F.Edit->SetModified(true);
  EXPECT_THROW(F.Edit->ValidateEdit(), EDBEditError);
  EXPECT_TRUE(F.Edit->Focused());
}

TEST(MaskEdit, PasteTypesThroughTheMask) {
  TMaskForm F("(000)_000-0000;0;_");
  QApplication::clipboard()->setText("555-1234567");
  F.Edit->SetSelStart(0);
  QTest::keyClick(F.Form->Widget()->windowHandle(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(F.Edit->EditText(), "(555) 123-4567");
  EXPECT_EQ(F.Edit->Text(), "5551234567");
  // ReadOnly: nothing is typed or pasted.
  F.Edit->SetReadOnly(true);
  F.Edit->SetSelStart(1);
  TypeText(F.Form.get(), "9");
  EXPECT_EQ(F.Edit->Text(), "5551234567");
}

}  // namespace
}  // namespace vx
