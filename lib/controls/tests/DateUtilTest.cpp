// The date utilities: month lengths, the order of a format, the two-digit
// year window moving with the clock, and typed texts read into dates under
// the program's Hungarian settings and under a day-month-year "/" locale.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controls/VxUtilDate.h"
#include "core/SysEntries.h"
#include "core/SystemCtrl.h"
#include "core/SystemCtrlItem.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"
#include "rtl/FormatSettings.h"

namespace vx {
namespace {

// Expected result of a text case; ExpectDates treats a Year of 0 (the all-zero {}) as "the text
// must fail", so year 0 is never expected as a real date.
struct YMD {
  int Year, Month, Day;
};

// The clock stands at 15 June of the year given; the settings are the
// program's own, or a day-month-year locale with "/".
class DateUtilTest : public ::testing::Test {
 protected:
  // WidenYear and the "current year" defaults read the installed clock, so each test runs against
  // Clock and not the machine's date; TearDown uninstalls it.
  void SetUp() override { SetClock(&Clock); }
  void TearDown() override {
    SetClock(nullptr);
    // The settings are global, so a DayMonthYearLocale call in one test would otherwise carry over
    // into the next.
    ResetFormatSettings();
  }
  // Half a day past the encoded date puts the clock at noon on 15 June, the middle of the year, so
  // the year under test is unambiguous.
  void SetYear(int Year) { Clock.Set(EncodeDate(Year, 6, 15) + 0.5); }
  static void DayMonthYearLocale() {
    FormatSettings().ShortDateFormat = "dd/MM/yyyy";
    FormatSettings().DateSeparator = '/';
  }
  // Tests that never call SetYear run in 2024, which is why "15/03" and two-number texts below
  // come out in 2024.
  TFixedClock Clock{EncodeDate(2024, 6, 15) + 0.5};
};

TEST_F(DateUtilTest, MonthLengthsAndValidDates) {
  struct Case {
    int Year, Month, Day;
    bool Valid;
  };
  // 1900 is not a leap year (a century not divisible by 400) while 2000 is. Years run from 1 to
  // 9999; -1 cast to uint16_t becomes 65535 and is rejected as out of range.
  for (const Case& C : std::vector<Case>{{2024, 2, 29, true},
                                         {2023, 2, 29, false},
                                         {1900, 2, 29, false},
                                         {2000, 2, 29, true},
                                         {2024, 4, 31, false},
                                         {2024, 12, 31, true},
                                         {2024, 13, 1, false},
                                         {2024, 1, 0, false},
                                         {0, 1, 1, false},
                                         {1, 1, 1, true},
                                         {9999, 12, 31, true},
                                         {10000, 1, 1, false},
                                         {-1, 1, 1, false}})
    EXPECT_EQ(IsValidYMD(static_cast<uint16_t>(C.Year), static_cast<uint16_t>(C.Month),
                         static_cast<uint16_t>(C.Day)),
              C.Valid)
        << C.Year << "-" << C.Month << "-" << C.Day;
  EXPECT_EQ(MonthDayCount(2024, 2), 29);
  EXPECT_EQ(MonthDayCount(2023, 2), 28);
  EXPECT_EQ(MonthDayCount(2023, 11), 30);
  EXPECT_TRUE(IsValidDateValue(EncodeDate(2024, 2, 29)));
  // EmptyDate is day zero, and it still counts as a valid date value.
  EXPECT_TRUE(IsValidDateValue(EmptyDate));  // 1899-12-30
  EXPECT_FALSE(IsValidDateValue(-700000.0));  // before the year 1
  EXPECT_FALSE(IsValidDateValue(3e6));        // after 9999
  EXPECT_FALSE(IsValidDateValue(std::numeric_limits<double>::quiet_NaN()));
}

TEST_F(DateUtilTest, OrderOfAFormat) {
  struct Case {
    const char* Format;
    TVxDateOrder Order;
  };
  // The first date letter decides the order: y, e or g first gives year-month-day, M first gives
  // month-day-year, and d first, a format without date letters, or an empty one all give
  // day-month-year.
  for (const Case& C : std::vector<Case>{{"yyyy.MM.dd.", doYMD},
                                         {"dd/MM/yyyy", doDMY},
                                         {"M/d/yy", doMDY},
                                         {"ee/MM/dd", doYMD},
                                         {"gg yy", doYMD},
                                         {"hh:nn", doDMY},
                                         {"", doDMY}})
    EXPECT_EQ(DateOrderOf(C.Format), C.Order) << C.Format;
}

TEST_F(DateUtilTest, TheTwoDigitYearWindowMovesWithTheClock) {
  struct Case {
    int Now, Typed, Year;
  };
  // Two-digit years land in the hundred years from sixty before to thirty-nine after the clock's
  // year. In 2024 the window is 1964..2063, so 64 gives 1964 and 63 gives 2063; in 2099 it is
  // 2039..2138, so 38 gives 2138. Values of 100 or more and negative ones come back unchanged.
  for (const Case& C : std::vector<Case>{{2024, 64, 1964},
                                         {2024, 99, 1999},
                                         {2024, 0, 2000},
                                         {2024, 63, 2063},
                                         {2050, 90, 1990},
                                         {2050, 89, 2089},
                                         {2099, 38, 2138},
                                         {2099, 39, 2039},
                                         {2024, 100, 100},
                                         {2024, 1999, 1999},
                                         {2024, -1, -1}}) {  // a blank field stays out of range
    // The window is read from the clock on each call, so the year must be set before every case.
    SetYear(C.Now);
    EXPECT_EQ(WidenYear(C.Typed), C.Year) << C.Typed << " in " << C.Now;
  }
}

TEST_F(DateUtilTest, MonthsByTheBeginningOfTheirName) {
  struct Case {
    const char* Text;
    int Count, Month;
  };
  // Only the first Count characters are matched, case-insensitively, accented capitals included.
  // An ambiguous prefix takes the earliest month ("j" gives January), and text that is no prefix
  // of a name, such as "febr." with its period, gives 0.
  for (const Case& C : std::vector<Case>{{"már", 3, 3},
                                         {"MÁJ", 3, 5},
                                         {"j", 1, 1},
                                         {"február", 7, 2},
                                         {"febr.", 5, 0},
                                         {"xyz", 3, 0},
                                         {"", 0, 0}})
    EXPECT_EQ(MonthByName(C.Text, C.Count), C.Month) << C.Text;
}

// Text -> date, or no date (Year 0), under the format given; the clock in 2024.
struct TextCase {
  const char* Format;
  const char* Text;
  YMD Date;  // {0, 0, 0}: fails
};

// Unexpected failure stops the test with ASSERT, so EncodeDate is never compared against a date
// that was never written.
void ExpectDates(const std::vector<TextCase>& Cases) {
  for (const TextCase& C : Cases) {
    TDateTime Date = -1;
    bool Ok = TryTextToDate(C.Format, C.Text, Date);
    if (C.Date.Year == 0) {
      EXPECT_FALSE(Ok) << C.Text << " under " << C.Format;
      continue;
    }
    ASSERT_TRUE(Ok) << C.Text << " under " << C.Format;
    EXPECT_EQ(Date, EncodeDate(C.Date.Year, C.Date.Month, C.Date.Day)) << C.Text << " under " << C.Format;
  }
}

TEST_F(DateUtilTest, TypedDatesUnderADayMonthYearLocale) {
  DayMonthYearLocale();
  // A missing year takes the clock's year, but a year field made of blanks fails. Leading zeros
  // still count as a two-digit year: 0099 widens like 99. A text longer than the format is read
  // field by field, ignoring blanks around the separators. Only one trailing separator is
  // accepted.
  ExpectDates({
      {"DD/MM/YYYY", "29/02/2024", {2024, 2, 29}},
      {"DD/MM/YYYY", "31/02/2024", {}},  // February has 29 days in 2024
      {"DD/MM/YYYY", "29/02/2023", {}},
      {"DD/MM/YYYY", "15/03", {2024, 3, 15}},  // two numbers: the current year
      {"DD/MM/YYYY", "15/03/    ", {}},      // a blank year is no year
      {"DD/MM/YYYY", "5/3/99", {1999, 3, 5}},
      {"DD/MM/YYYY", "5/3/63", {2063, 3, 5}},
      {"DD/MM/YYYY", "5/3/0099", {1999, 3, 5}},  // leading zeros: widened like two digits
      {"DD/MM/YYYY", "5.3.99", {}},              // not the locale's separator
      {"DD/MM/YYYY", "12345", {}},               // four digits read, then no separator
      {"DD/MM/YYYY", "1/1/12345", {}},           // the fifth digit is left over
      {"DD/MM/YYYY", "  /  /    ", {}},          // blanks and separators are not empty
      {"DD/MM/YYYY", "15 / 03 / 2024", {2024, 3, 15}},  // longer than the format: read freely
      {"DD/MM/YYYY", "15/03/2024/", {2024, 3, 15}},     // one trailing separator
      {"DD/MM/YYYY", "15/03/2024//", {}},
      {"DD/MM/YYYY", "15/03/2024 x", {}},  // trailing text
      {"DD/MM/YYYY", "15/03/2024x", {}},
      {"DD-MMM-YYYY", "15-már-2024", {2024, 3, 15}},  // a month name under MMM
      {"DD-MMM-YYYY", "15-MÁR-2024", {2024, 3, 15}},
      {"DD-MMM-YYYY", "15-xyz-2024", {}},
      {"MM/DD/YYYY", "03/15/2024", {2024, 3, 15}},
      {"DD/MM", "15/03", {2024, 3, 15}},  // no year in the format: the current one
  });
}

TEST_F(DateUtilTest, TypedDatesUnderTheProgramsSettings) {
  // Under the program's own settings the separator is '.', yet "/" in the format only marks field
  // places, so both "2024.01.31" and "2024/01/31" read. Two numbers are taken as month and day.
  ExpectDates({
      {"YYYY/MM/DD", "2024.01.31", {2024, 1, 31}},  // what the date edit's mask gives
      {"YYYY/MM/DD", "2024.02.30", {}},
      {"YYYY/MM/DD", "24.1.31", {2024, 1, 31}},
      {"YYYY/MM/DD", "1.31", {2024, 1, 31}},  // two numbers: month and day
      {"YYYY/MM/DD", "2024.01.31.", {2024, 1, 31}},
      {"YYYY/MM/DD", "    .  .  ", {}},
      {"YYYY/MM/DD", "2024/01/31", {2024, 1, 31}},  // the places of the format decide
  });
  TDateTime Date = 1;
  // An empty text succeeds and yields EmptyDate, while blanks and separators alone fail.
  EXPECT_TRUE(TryTextToDate("YYYY/MM/DD", "", Date));
  EXPECT_EQ(Date, EmptyDate);
}

TEST_F(DateUtilTest, ScanningStopsBehindTheDate) {
  DayMonthYearLocale();
  // Pos is 1-based. The text has 12 characters, so Pos 13 means the scan also passed the trailing
  // blank after the year.
  int Pos = 1, Year = 0, Month = 0, Day = 0;
  EXPECT_TRUE(ScanDateText(" 5 / 3 / 99 ", "DD/MM/YYYY", Pos, Year, Month, Day));
  EXPECT_EQ(Pos, 13);
  EXPECT_EQ((std::vector<int>{Year, Month, Day}), (std::vector<int>{1999, 3, 5}));
}

TEST_F(DateUtilTest, FieldsByTheirPlacesInTheFormat) {
  struct Case {
    const char* Format;
    const char* Text;
    char Letter;
    int Count, Value;
  };
  // The last two arguments of PickMaskField are the Blank (-2) and Default (99) results. Count 1
  // finds the DD, MM and YYYY runs here, but 3 finds no run in MM and gives Default. A field of
  // blanks, or one beyond the end of the text, gives Blank; a non-number gives -1; a text longer
  // than the format gives Default. Under MMM a partial name such as "áp " still finds April.
  for (const Case& C : std::vector<Case>{{"DD/MM/YYYY", "15/03/2024", 'y', 1, 2024},
                                         {"DD/MM/YYYY", "15/03/2024", 'M', 1, 3},
                                         {"DD/MM/YYYY", "1 /03/2024", 'd', 1, 1},    // blanks left out
                                         {"DD/MM/YYYY", "  /03/2024", 'd', 1, -2},   // nothing: Blank
                                         {"DD/MM/YYYY", "1x/03/2024", 'd', 1, -1},   // no number
                                         {"DD/MM/YYYY", "15/03", 'y', 1, -2},        // beyond the text: Blank
                                         {"DD/MM/YYYY", "15/03/2024 ", 'd', 1, 99},  // longer: Default
                                         {"DD/MM", "15/03", 'y', 1, 99},             // no such run: Default
                                         {"DD/MM/YYYY", "15/03/2024", 'm', 3, 99},
                                         {"DD-MMM-YYYY", "15-ápr-2024", 'm', 3, 4},
                                         {"DD-MMM-YYYY", "15-áp -2024", 'm', 3, 4},
                                         {"DD-MMM-YYYY", "15-xyz-2024", 'm', 3, -1}}) {
    int Value = 0;
    PickMaskField(C.Format, C.Text, C.Letter, C.Count, Value, -2, 99);
    EXPECT_EQ(Value, C.Value) << C.Text << " under " << C.Format << " for " << C.Letter;
  }
}

TEST_F(DateUtilTest, ConversionErrorsAndDefaults) {
  try {
    TextToDate("YYYY/MM/DD", "abc");
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& E) {
    // The message doubles the quotes around the text.
    EXPECT_STREQ(E.what(), "''abc'' is not a valid date");
  }
  EXPECT_EQ(TextToDate("YYYY/MM/DD", "2024.03.05"), EncodeDate(2024, 3, 5));
  // The default's time of day is dropped: 2020-01-02 plus 0.75 comes back as plain 2020-01-02.
  EXPECT_EQ(TextToDateDef("YYYY/MM/DD", "abc", EncodeDate(2020, 1, 2) + 0.75), EncodeDate(2020, 1, 2));
  EXPECT_EQ(TextToDateDef("YYYY/MM/DD", "2024.03.05", 7), EncodeDate(2024, 3, 5));

  // The current system's caption under the format text rewords the error.
  StartSystemCtrl();
  // StopSystemCtrl runs on every way out of the test, so the started system does not outlive it.
  TFinally Stop([] { StopSystemCtrl(); });
  // The caption's ident matches the untranslated message format, and its text replaces it; %s then
  // receives the raw text without the doubled quotes.
  auto* Caption = static_cast<TVxSysCaption*>(SystemCtrl()->CurrentSystem()->Captions()->Add());
  Caption->SetIdent("''%s'' is not a valid date");
  Caption->SetText("Hibás dátum: %s");
  try {
    TextToDate("YYYY/MM/DD", "2024.02.30");
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "Hibás dátum: 2024.02.30");
  }
}

TEST_F(DateUtilTest, DisplayFormatsAndEditMasks) {
  struct Case {
    const char* ShortDateFormat;
    const char* Four;
    const char* Two;
    const char* FourMask;
  };
  // The order comes from ShortDateFormat, and every field is widened to two or four letters:
  // M/d/yyyy becomes MM/DD/YYYY. The separators are always "/". The mask ends with the blank
  // character passed in.
  for (const Case& C : std::vector<Case>{{"yyyy.MM.dd.", "YYYY/MM/DD", "YY/MM/DD", "!9999/99/99;1; "},
                                         {"dd/MM/yyyy", "DD/MM/YYYY", "DD/MM/YY", "!99/99/9999;1; "},
                                         {"M/d/yyyy", "MM/DD/YYYY", "MM/DD/YY", "!99/99/9999;1; "}}) {
    FormatSettings().ShortDateFormat = C.ShortDateFormat;
    EXPECT_EQ(DateFormatFor(true), C.Four) << C.ShortDateFormat;
    EXPECT_EQ(DateFormatFor(false), C.Two) << C.ShortDateFormat;
    EXPECT_EQ(DateMaskFor(' ', true), C.FourMask) << C.ShortDateFormat;
    // With a two-digit year all three fields take two places, so the short mask is the same
    // whatever the order.
    EXPECT_EQ(DateMaskFor('_', false), "!99/99/99;1;_") << C.ShortDateFormat;
  }
  // The flag still holds after the loop has changed ShortDateFormat, so it does not follow later
  // changes to the settings.
  EXPECT_TRUE(FourDigitYearFormat);  // "yyyy.MM.dd." when the program started
}

}  // namespace
}  // namespace vx
