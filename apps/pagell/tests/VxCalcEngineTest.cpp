// The calculator's arithmetic: key sequences and the display they leave.
#include <gtest/gtest.h>

#include "pagell/VxCalcEngine.h"

namespace vx {
namespace {

// Keys as typed: "\b" Backspace, "\r" Enter, "\x1b" Esc.
std::string Type(TVxCalcEngine& Calc, const std::string& Keys) {
  // Feeds each character as one key and returns the display left behind.
  for (char Key : Keys) Calc.CalcKey(Key);
  return Calc.Display();
}

// "%" takes a percentage of the first operand: 50+10% adds 5, giving 55, and 200*10% gives 20. "q"
// is the square root, "R" the reciprocal, "_" changes the sign, and at most 15 digits are kept.
TEST(VxCalcEngine, KeySequencesLeaveTheirDisplay) {
  struct Case {
    const char* Keys;
    const char* Display;
  };
  const Case Cases[] = {
      {"12+30=", "42"},
      {"50+10%", "55"},
      {"50-10%", "45"},
      {"200*10%", "20"},
      {"7*6\r", "42"},
      {"10/4=", "2,5"},
      {"1,5+1.5=", "3"},  // "." is the decimal separator too
      {"12,+1=", "13"},
      {"1/3=", "0,333333333333333"},
      {"2+3*4=", "20"},  // left to right, as the keys come
      {"9q", "3"},
      {"4R", "0,25"},
      {"5_", "-5"},
      {"123\b", "12"},
      {"5\b", "0"},
      {"5_\b", "0"},
      {"1/0=", "Számolási hiba"},
      {"1/0=5+", "Számolási hiba"},  // only a clear key leaves the error
      {"1/0=C", "0"},
      {"1/0=\x1b", "0"},
      {"3_Q", "Számolási hiba"},
      {"0R", "Számolási hiba"},
      {"123456789012345", "123456789012345"},
      {"1234567890123456", "123456789012345"},  // no sixteenth digit
      {"1_23456789012345", "-123456789012345"},  // a minus does not count
      {"1_234567890123456", "-123456789012345"},
      {"42=C", "0"},
  };
  for (const Case& C : Cases) {
    // Each case gets a fresh engine, so no state carries over between cases.
    TVxCalcEngine Calc;
    EXPECT_EQ(Type(Calc, C.Keys), C.Display) << C.Keys;
  }
}

TEST(VxCalcEngine, AResultBeyondTheRangeOfNumbersIsAnError) {
  TVxCalcEngine Calc;
  // The paste handler fills in the text and returns true; 1E308 times 10 leaves the range of
  // numbers, which yields the error, csError and a value of 0.
  Calc.OnPaste = [](std::string& Text) {
    Text = "1E308";
    return true;
  };
  Calc.CalcKey(TVxCalcEngine::KeyPaste);
  EXPECT_EQ(Calc.Display(), "1E308");
  EXPECT_EQ(Type(Calc, "*10="), "Számolási hiba");
  EXPECT_EQ(Calc.Status(), csError);
  EXPECT_EQ(Calc.DisplayValue(), 0);
}

TEST(VxCalcEngine, TheClipboardAndBeepsGoThroughEvents) {
  TVxCalcEngine Calc;
  std::string Copied;
  int Beeps = 0, Results = 0, Errors = 0;
  Calc.OnCopy = [&](const std::string& Text) { Copied = Text; };
  Calc.OnBeep = [&] { ++Beeps; };
  Calc.OnResult = [&] { ++Results; };
  Calc.OnError = [&] { ++Errors; };
  Type(Calc, "1,25");
  Calc.CalcKey(TVxCalcEngine::KeyCopy);
  EXPECT_EQ(Copied, "1,25");

  Calc.OnPaste = [](std::string& Text) {
    Text = "not a number";
    return true;
  };
  Calc.CalcKey(TVxCalcEngine::KeyPaste);
  // Text that is not a number leaves the display at 0.
  EXPECT_EQ(Calc.Display(), "0");

  // Only the refused sixteenth digit beeps.
  Type(Calc, "1234567890123456");
  EXPECT_EQ(Beeps, 1);
  // "=", Enter and "%" each count as one result, giving 3.
  Type(Calc, "+1=\r%");
  EXPECT_EQ(Results, 3);
  Type(Calc, "/0=");
  EXPECT_EQ(Errors, 1);
  EXPECT_EQ(Beeps, 2);
  Calc.SetBeepOnError(false);
  Type(Calc, "C1/0=");
  EXPECT_EQ(Beeps, 2);

  // Setting the key to 0 drops it, so "C192" leaves "12".
  Calc.OnCalcKey = [](char& Key) {
    if (Key == '9') Key = 0;
  };
  EXPECT_EQ(Type(Calc, "C192"), "12");
}

}  // namespace
}  // namespace vx
