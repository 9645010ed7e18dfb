// The numeric and calculator edits: texts read as numbers, thousands put in,
// values kept within bounds, the characters a number takes, the value shown
// formatted without the focus, and the calculator worked from the edit's keys.
#include <gtest/gtest.h>

#include <QTest>

#include "pagell/ui/VxCurrEdit.h"
#include "pagell/ui/VxPickCalc.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

// Expected texts join digit groups with this byte; for example, 3000 is shown as "3", Nbsp, "000".
const std::string Nbsp = "\xA0";  // the thousands separator

// TextToValText trims spaces, reads "." as ",", turns an empty text into "0" and a lone "-" into
// "-0", and drops separators. FormatThousands groups the digits before the fraction or exponent in
// threes and keeps the sign; with false it returns the text unchanged.
TEST(NumEdit, TextsAreReadAsNumbersAndThousandsPutIn) {
  struct {
    const char* Text;
    std::string Val;
  } Reads[] = {{" 1.5 ", "1,5"}, {"1,5", "1,5"}, {"", "0"}, {"-", "-0"}, {"12\xA0" "345,6", "12345,6"}};
  for (auto C : Reads) EXPECT_EQ(TVxCustomNumEdit::TextToValText(C.Text), C.Val) << C.Text;
  struct {
    const char* Text;
    bool Thousands;
    std::string Formatted;
  } Formats[] = {{"-1234567,5", true, "-1" + Nbsp + "234" + Nbsp + "567,5"},
                 {"123", true, "123"},
                 {"+1234", true, "+1" + Nbsp + "234"},
                 {"1234E5", true, "1" + Nbsp + "234E5"},
                 {"1234567", false, "1234567"}};
  for (auto C : Formats) EXPECT_EQ(TVxCustomNumEdit::FormatThousands(C.Text, C.Thousands), C.Formatted) << C.Text;
}

// A TVxCalcEdit plus a plain TEdit, to which the focus can move away from it. Both are owned by
// the form.
class NumEditForm : public ::testing::Test {
 protected:
  NumEditForm() : Form(std::make_unique<TForm>(nullptr)) {
    Form->SetBounds(0, 0, 260, 160);
    Edit = new TVxCalcEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 120, 21);
    Other = new TEdit(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(10, 40, 120, 21);
  }
  // Shows the form before giving the edit the focus.
  void Focus() {
    Form->Show();
    Edit->SetFocus();
  }
  void Type(const std::string& Keys) { test::TypeText(Form.get(), Keys); }
  std::unique_ptr<TForm> Form;
  TVxCalcEdit* Edit;
  TEdit* Other;
};

// With 2000..60000 a value is brought to the nearer bound, and 0..0 leaves it alone. The crossed
// pairs give what the table shows: 1 becomes 5 with 5..0, 1 becomes -5 with 0..-5, and 100 stays
// 100 with 3..-5.
TEST_F(NumEditForm, ValuesStayWithinTheirBounds) {
  struct {
    long double Min, Max, Given, Kept;
  } Cases[] = {{2000, 60000, 100, 2000}, {2000, 60000, 70000, 60000}, {0, 0, -5, -5},
               {5, 0, 1, 5},             {0, -5, 1, -5},              {3, -5, 100, 100}};
  for (auto C : Cases) {
    Edit->SetMinValue(C.Min);
    Edit->SetMaxValue(C.Max);
    EXPECT_EQ(Edit->CheckValue(C.Given, false), C.Kept) << C.Min << ".." << C.Max << ": " << C.Given;
  }
  Edit->SetMinValue(2000);
  Edit->SetMaxValue(60000);
  try {
    // With true, an out-of-range value throws ERangeError, whose message gives both bounds with
    // two decimals.
    Edit->CheckValue(100, true);
    FAIL();
  } catch (const ERangeError& E) {
    EXPECT_EQ(E.Message(), "Határon kívüli érték (2000,00,60000,00)");
  }
}

// Without the focus the value is shown grouped; while editing it is shown plain. Typed text is
// read into the bounds. Leaving raises an error only when CheckOnExit is set.
TEST_F(NumEditForm, TheValueShowsFormattedWithoutTheFocus) {
  Edit->SetMinValue(2000);
  Edit->SetMaxValue(60000);
  Edit->SetValue(3000);
  Form->SetActiveControl(Other);
  Form->Show();
  EXPECT_EQ(Edit->GetText(), "3" + Nbsp + "000") << "the display format without the focus";
  Edit->SetFocus();
  EXPECT_EQ(Edit->GetText(), "3000") << "the edit picture while editing";
  Edit->SelectAll();
  Type("100");
  // Typing 100 with a 2000..60000 range leaves Value at 2000.
  EXPECT_EQ(Edit->Value(), 2000) << "read within the bounds";
  Other->SetFocus();  // leaving without CheckOnExit: no error
  EXPECT_EQ(Edit->Value(), 2000);
  EXPECT_EQ(Edit->GetText(), "2" + Nbsp + "000");

  Edit->SetCheckOnExit(true);
  Edit->SetFocus();
  Edit->SelectAll();
  Type("100");
  // With CheckOnExit set, leaving throws and the focus stays in the edit.
  EXPECT_THROW(Other->SetFocus(), ERangeError);
  EXPECT_TRUE(Edit->Focused()) << "the focus stays with the edit";
}

// Each case empties the edit, types Before and then Key. Taken means the text changed. A third
// decimal, letters and a second comma are refused. With bounds 0..10, "-" is taken but "-5" is
// not; with no bounds "-5" is taken.
TEST_F(NumEditForm, OnlyCharactersThatKeepANumberAreTaken) {
  Focus();
  struct {
    long double Min, Max;
    const char* Before;
    char Key;
    bool Taken;
  } Cases[] = {{0, 0, "1,25", '7', false},  {0, 0, "1,2", '5', true}, {0, 10, "", '-', true},
               {0, 10, "-", '5', false},    {0, 0, "-", '5', true},   {0, 0, "12", 'x', false},
               {0, 0, "1,5", ',', false},   {0, 0, "", '7', true}};
  for (auto C : Cases) {
    Edit->SetMinValue(C.Min);
    Edit->SetMaxValue(C.Max);
    Edit->SetText("");
    Type(C.Before);
    const std::string Before = Edit->GetText();
    Type(std::string(1, C.Key));
    EXPECT_EQ(Edit->GetText() != Before, C.Taken) << C.Before << " + " << C.Key;
  }
}

// EditButtonClick opens the calculator. "=", "%" and Enter close it and put the result into the
// edit: 12+30= gives 42 and 50+10% gives 55.
TEST_F(NumEditForm, TheCalculatorWorksFromTheEditsKeys) {
  Focus();
  struct {
    const char* Keys;
    long double Value;
  } Cases[] = {{"12+30=", 42}, {"50+10%", 55}, {"7*6\r", 42}, {"9q=", 3}};
  for (auto C : Cases) {
    Edit->SetValue(0);
    Edit->EditButtonClick();
    ASSERT_TRUE(Edit->IsPopupShown());
    Type(C.Keys);
    EXPECT_FALSE(Edit->IsPopupShown()) << C.Keys;
    EXPECT_EQ(Edit->Value(), C.Value) << C.Keys;
  }
  // An error shows in the edit until "C"; the value taken from it is 0.
  Edit->SetValue(5);
  Edit->EditButtonClick();
  Type("1/0=");
  // Dividing by zero keeps the calculator open with the error text in the edit.
  EXPECT_TRUE(Edit->IsPopupShown());
  EXPECT_EQ(Edit->GetText(), "Számolási hiba");
  Type("5");
  EXPECT_EQ(Edit->GetText(), "Számolási hiba") << "every key but C is ignored";
  Type("c15");
  EXPECT_EQ(Edit->GetText(), "15");
  SaveBitmapAsPng(SnapshotControl(Edit->Calculator(), true).get(), test::ShotFile("pagell-calculator.png"));
  // A second click of the button closes the calculator and takes its 15 as the value.
  Edit->EditButtonClick();
  EXPECT_EQ(Edit->Value(), 15);

  // Fifteen digits and no sixteenth; a minus in front does not count.
  Edit->EditButtonClick();
  // Sixteen digits typed, fifteen kept.
  Type("1234567890123456");
  EXPECT_EQ(Edit->GetText(), "123456789012345");
  // "_" puts a minus in front, and the minus does not count toward the fifteen digits.
  Type("c1_234567890123456");
  EXPECT_EQ(Edit->GetText(), "-123456789012345");
  // Escape closes the calculator without taking its text, so the value stays 15.
  QTest::keyClick(Form->Widget()->windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(Edit->IsPopupShown());
  EXPECT_EQ(Edit->Value(), 15) << "Esc keeps the value";
  SaveBitmapAsPng(SnapshotControl(Form.get()).get(), test::ShotFile("pagell-calc-edit.png"));
}

}  // namespace
}  // namespace vx
