/*
 * Tests the TDateTime calendar, where the whole part counts days from 1899-12-30 and the fraction
 * is the time of day. They cover encoding and decoding over 0001-01-01..9999-12-31, calendar
 * helpers, timestamps, the clock that SetClock can replace, and formatting and parsing under the
 * default settings. The default settings write dates as "2008.03.05." and use "de."/"du." for
 * am/pm. The DateParsing fixture fixes the clock at 2024-06-15, so a date given without a year
 * takes 2024, and two-digit years fall in a window around it. At composes a date and a time in one
 * call.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/FormatSettings.h"

namespace vx {
namespace {

TDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
  return ComposeDateTime(EncodeDate(y, m, d), EncodeTime(h, n, s, ms));
}

TEST(DateTime, EncodingLimits) {
  // Day 0 is 1899-12-30, so 1899-12-31 is 1 and 1900-01-01 is 2.
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
  struct Bad { int Y, M, D; };
  // Years outside 1..9999, Feb 29 in non-leap years (1900 included), and months or days out of
  // range.
  const Bad bad[] = {{0, 1, 1},   {10000, 1, 1}, {2001, 2, 29}, {1900, 2, 29}, {2000, 2, 30},
                     {2000, 13, 1}, {2000, 0, 1},  {2000, 1, 0},  {2000, 4, 31}, {-1, 1, 1}};
  for (const auto& b : bad) {
    TDateTime d = 123;
    EXPECT_FALSE(TryEncodeDate(b.Y, b.M, b.D, d)) << b.Y << "-" << b.M << "-" << b.D;
    // A failed Try call leaves its output untouched, so the 123 survives.
    EXPECT_EQ(d, 123);
    int n = 123;
    EXPECT_FALSE(TryEncodeDayNumber(b.Y, b.M, b.D, n)) << b.Y << "-" << b.M << "-" << b.D;
    EXPECT_EQ(n, 123);
  }
  try {
    EncodeDate(2001, 2, 29);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to date encode");
  }
  TDateTime leap = 0;
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, leap));

  // The time is the fraction of a day: 12 hours is 0.5 and 6 hours is 0.25.
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  TDateTime t = 0;
  EXPECT_TRUE(TryEncodeTime(23, 59, 59, 999, t));
  // Each field one past its largest value, or negative, fails.
  for (auto [h, n, s, ms] : {std::array{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}})
    EXPECT_FALSE(TryEncodeTime(h, n, s, ms, t)) << h << ":" << n << ":" << s << "." << ms;
  try {
    EncodeTime(24, 0, 0, 0);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to time encode");
  }
}

TEST(DateTime, EveryDayDecodesBackToItself) {
  for (int day = -693593; day <= 2958465; ++day) {
    int y, m, d;
    DecodeDate(day, y, m, d);
    TDateTime back = 0;
    ASSERT_TRUE(TryEncodeDate(y, m, d, back)) << day;
    ASSERT_EQ(back, day);
    int number = 0;
    ASSERT_TRUE(TryEncodeDayNumber(y, m, d, number)) << day;
    ASSERT_EQ(number, day + DateDelta);
  }
  int y, m, d;
  DecodeDate(-693594, y, m, d);  // the day before 0001-01-01
  // For a day before the range, only the sum of the three outputs is checked, and it must be 0.
  EXPECT_EQ(y + m + d, 0);
}

TEST(DateTime, NegativeDatesKeepAPositiveTime) {
  // -1.25 is 1899-12-29 06:00: the whole part counts back, the time forward.
  int y, m, d, h, n, s, ms;
  // The whole part -1 gives 1899-12-29, and the fraction 0.25 counts forward from there to 06:00,
  // not back.
  DecodeDate(-1.25, y, m, d);
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(At(1899, 12, 29, 6), -1.25);
  EXPECT_EQ(DateTimeToStr(-1.25), "1899.12.29. 6:00:00");
  EXPECT_EQ(StrToDateTime("1899.12.29. 6:00"), -1.25);
  // A time that rounds to midnight moves to the next day, in either direction.
  EXPECT_EQ(DateToStr(0.9999999999), "1899.12.31.");
  EXPECT_EQ(TimeToStr(0.9999999999), "0:00:00");
  EXPECT_EQ(DateToStr(-1.9999999999), "1899.12.28.");
}

TEST(DateTime, CalendarHelpers) {
  // 1900 divides by 100 but not by 400, so it is not a leap year.
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(2023, 2), 28);
  // An invalid month gives 0 rather than throwing.
  EXPECT_EQ(DaysInAMonth(2023, 13), 0);
  EXPECT_EQ(DaysInMonth(At(2023, 4, 10, 12)), 30);

  // Days are numbered 1 = Sunday through 7 = Saturday; -1.25 falls on 1899-12-29, a Friday, so it
  // gives 6.
  EXPECT_EQ(DayOfWeek(0), 7);                   // 1899-12-30 was a Saturday
  EXPECT_EQ(DayOfWeek(-1.25), 6);
  EXPECT_EQ(DayOfWeek(At(2024, 1, 1, 23)), 2);  // Monday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1);
  EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);

  struct Case { TDateTime From; int Months; TDateTime To; };
  // IncMonth clamps the day to the target month's last day, keeps the time, crosses years both
  // ways, and works across day 0.
  const Case cases[] = {{At(2024, 1, 31, 10, 30), 1, At(2024, 2, 29, 10, 30)},
                        {At(2023, 1, 31), 1, At(2023, 2, 28)},
                        {At(2024, 3, 31), -1, At(2024, 2, 29)},
                        {At(2024, 5, 15), 12, At(2025, 5, 15)},
                        {At(2024, 1, 15), -13, At(2022, 12, 15)},
                        {At(1899, 12, 29, 6), 1, At(1900, 1, 29, 6)},
                        {At(1900, 1, 29, 6), -1, At(1899, 12, 29, 6)}};
  for (const auto& c : cases) EXPECT_EQ(IncMonth(c.From, c.Months), c.To) << DateTimeToStr(c.From) << " " << c.Months;
  // Leaving the 0001..9999 range in either direction throws EConvertError.
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1)), EConvertError);
  EXPECT_THROW(IncMonth(EncodeDate(1, 1, 1), -1), EConvertError);
}

TEST(DateTime, TimeStamps) {
  // Date holds the day number, DateDelta for day 0, and Time holds milliseconds since midnight, so
  // noon is MSecsPerDay / 2.
  TTimeStamp ts = DateTimeToTimeStamp(At(1899, 12, 30, 12));
  EXPECT_EQ(ts.Date, DateDelta);
  EXPECT_EQ(ts.Time, MSecsPerDay / 2);
  EXPECT_EQ(DateTimeToTimeStamp(EncodeDate(1, 1, 1)).Date, 1);
  EXPECT_EQ(TimeStampToDateTime(DateTimeToTimeStamp(-1.25)), -1.25);
  TDateTime t = At(2008, 3, 5, 14, 7, 9, 45);
  EXPECT_EQ(TimeStampToDateTime(MSecsToTimeStamp(TimeStampToMSecs(DateTimeToTimeStamp(t)))), t);
  try {
    // An all-zero timestamp has no valid day number, since day numbers start at 1.
    TimeStampToDateTime(TTimeStamp{});
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'0.0' is not a valid timestamp");
  }
  // Timestamps whose fields are out of range are rejected, and so are millisecond counts that are
  // NaN or too large.
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{MSecsPerDay, 5}), EConvertError);
  EXPECT_THROW(TimeStampToDateTime(MSecsToTimeStamp(std::nan(""))), EConvertError);
  EXPECT_THROW(TimeStampToDateTime(MSecsToTimeStamp(1e300)), EConvertError);
}

TEST(DateTime, SettableClock) {
  {
    TFixedClock clock(At(2024, 3, 5, 14, 7, 9));
    // While installed, Now, Date, Time and CurrentYear read the fixed clock, and Set changes them
    // at once.
    SetClock(&clock);
    EXPECT_EQ(Now(), At(2024, 3, 5, 14, 7, 9));
    EXPECT_EQ(Date(), EncodeDate(2024, 3, 5));
    // Compared with a tolerance, because Time is the fractional part of the stored value.
    EXPECT_NEAR(Time(), EncodeTime(14, 7, 9, 0), 1e-9);
    EXPECT_EQ(CurrentYear(), 2024);
    clock.Set(At(2030, 1, 1));
    EXPECT_EQ(CurrentYear(), 2030);
  }  // the fixed clock takes itself out when it goes
  // With the fixed clock gone, Now is the real time again.
  EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
  EXPECT_LT(Now(), EncodeDate(9999, 1, 1));
}

TEST(DateTime, FormatDateTimeTokens) {
  const TDateTime t = At(2008, 3, 5, 14, 7, 9, 45);  // a Wednesday
  struct Case { const char* Format; TDateTime Value; const char* Text; };
  // "c" and "" print the short date plus the long time, and drop the time when it is zero to the
  // second. Midnight prints "12 am" on a 12-hour clock, and year 1 prints "01" for "yy".
  const Case cases[] = {
      {"yyyy.mm.dd", t, "2008.03.05"},
      {"c", t, "2008.03.05. 14:07:09"},
      {"", t, "2008.03.05. 14:07:09"},
      {"c", EncodeDate(2008, 3, 5), "2008.03.05."},
      {"c", At(2008, 3, 5, 0, 0, 0, 500), "2008.03.05."},  // milliseconds alone do not show the time
      {"ddddd", t, "2008.03.05."},
      {"dddddd", t, "2008. március 5."},
      {"d/m/yy", t, "5.3.08"},
      {"dd mmm mmmm", t, "05 márc. március"},
      {"ddd dddd", t, "Sze szerda"},
      {"DDD, YYYY", t, "Sze, 2008"},
      {"h:mm", t, "14:07"},  // m right after h is minutes
      {"hh:nn:ss.zzz", t, "14:07:09.045"},
      {"h:n:s z", At(2008, 3, 5, 4, 5, 6, 7), "4:5:6 7"},
      {"mm/yyyy", t, "03.2008"},
      {"hh \"h\" mm", t, "14 h 07"},
      {"hh:mm am/pm", t, "02:07 pm"},
      {"h AM/PM", t, "2 PM"},
      {"h a/p", t, "2 p"},
      {"h A/P", At(2008, 3, 5, 9), "9 A"},
      {"h ampm", t, "2 du."},
      {"h:mm ampm", At(2008, 3, 5, 9, 7), "9:07 de."},
      {"h am/pm", EncodeDate(2008, 3, 5), "12 am"},
      {"h am/pm", At(2008, 3, 5, 12), "12 pm"},
      {"h 'am/pm'", t, "14 am/pm"},  // quoted: not a 12-hour clock
      {"t", t, "14:07"},
      {"tt", t, "14:07:09"},
      {"'Dátum: 'yyyy", t, "Dátum: 2008"},
      {"y yyy", t, "08 2008"},
      {"yyyy yy", EncodeDate(1, 1, 1), "0001 01"},
      {"x!", t, "x!"},
  };
  // Every case uses the default settings.
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.Format, c.Value), c.Text) << c.Format;
  EXPECT_EQ(DateToStr(t), "2008.03.05.");
  EXPECT_EQ(TimeToStr(t), "14:07:09");
  EXPECT_EQ(DateTimeToStr(t), "2008.03.05. 14:07:09");

  // Formats that name each other end instead of recursing for ever.
  TFormatSettings loop = HungarianFormatSettings();
  // Each format names the other, so expanding one would recurse; the test only requires that this
  // does not throw.
  loop.ShortDateFormat = "c";
  loop.LongTimeFormat = "ddddd";
  EXPECT_NO_THROW(FormatDateTime("c", t, loop));
}

class DateParsing : public ::testing::Test {
 protected:
  // The clock is installed before each test and removed after it, so later tests see the real
  // time.
  void SetUp() override { SetClock(&FClock); }
  void TearDown() override { SetClock(nullptr); }
  TFixedClock FClock{ComposeDateTime(EncodeDate(2024, 6, 15), EncodeTime(10, 0, 0, 0))};
};

TEST_F(DateParsing, DatesInTheShortDateOrder) {
  struct Case { const char* S; TDateTime Value; };
  // Two-digit years fall in 1974..2073 around the fixed year 2024: 74 gives 1974, 73 gives 2073, 0
  // gives 2000. Four digits are taken literally, as in 0030. A date with two parts takes the
  // current year. Trailing dots and spaces around the parts are allowed.
  const Case cases[] = {{"2008.03.05.", EncodeDate(2008, 3, 5)},    {"2008.03.05", EncodeDate(2008, 3, 5)},
                        {" 2008. 03. 05. ", EncodeDate(2008, 3, 5)}, {"2008.3.5", EncodeDate(2008, 3, 5)},
                        {"08.03.05", EncodeDate(2008, 3, 5)},        {"74.01.01", EncodeDate(1974, 1, 1)},
                        {"73.12.31", EncodeDate(2073, 12, 31)},      {"0030.01.01", EncodeDate(30, 1, 1)},
                        {"03.05", EncodeDate(2024, 3, 5)},           {"03.05.", EncodeDate(2024, 3, 5)},
                        {"9999.12.31", EncodeDate(9999, 12, 31)},    {"0001.01.01", EncodeDate(1, 1, 1)},
                        {"0.01.01", EncodeDate(2000, 1, 1)}};
  for (const auto& c : cases) EXPECT_EQ(StrToDate(c.S), c.Value) << c.S;
  // Refused: a missing part, an impossible day, the wrong separator, trailing text or a time, a
  // five-digit year, and an empty part.
  for (const char* bad : {"", "2008", "2008.02.30", "2008-03-05", "2008.03.05.x", "12345.01.01", "2008.03.05. 12:00",
                          "2008..05"}) {
    try {
      StrToDate(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid date");
    }
  }
  // The Def variants return the given default instead of throwing.
  EXPECT_EQ(StrToDateDef("x", -5), -5);

  TFormatSettings dmy = HungarianFormatSettings();
  dmy.ShortDateFormat = "dd/mm/yyyy";
  dmy.DateSeparator = '/';
  // The order of the parts follows ShortDateFormat, and the separator is taken from DateSeparator.
  EXPECT_EQ(StrToDate("05/03/2008", dmy), EncodeDate(2008, 3, 5));
  EXPECT_EQ(StrToDate("05/03", dmy), EncodeDate(2024, 3, 5));
  dmy.ShortDateFormat = "M/d/yy";
  EXPECT_EQ(StrToDate("3/5/08", dmy), EncodeDate(2008, 3, 5));
}

TEST_F(DateParsing, TimesAndDateTimes) {
  struct Case { const char* S; TDateTime Value; };
  // Milliseconds follow a comma, and the am/pm marker may stand before or after the time: "12 PM"
  // is noon and "12 am" is midnight.
  const Case times[] = {{"14:07", EncodeTime(14, 7, 0, 0)},         {"14:07:09", EncodeTime(14, 7, 9, 0)},
                        {"14:07:09,045", EncodeTime(14, 7, 9, 45)}, {"2:07 du.", EncodeTime(14, 7, 0, 0)},
                        {"du. 2:07", EncodeTime(14, 7, 0, 0)},      {"12 PM", EncodeTime(12, 0, 0, 0)},
                        {"12 am", EncodeTime(0, 0, 0, 0)},          {"9 de.", EncodeTime(9, 0, 0, 0)},
                        {" 0:00 ", 0}};
  for (const auto& c : times) EXPECT_EQ(StrToTime(c.S), c.Value) << c.S;
  // Refused: 24 hours, hours outside 1..12 with a marker, 60 minutes, a trailing colon, and text
  // after the time.
  for (const char* bad : {"", "14", "24:00", "13 du.", "0 am", "14:60", "14:07:", "14:07 x"}) {
    try {
      StrToTime(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid time");
    }
  }
  // StrToDateTime also accepts a date alone or a time alone.
  const Case dateTimes[] = {{"2008.03.05. 14:07:09", At(2008, 3, 5, 14, 7, 9)},
                            {"2008.03.05.", EncodeDate(2008, 3, 5)},
                            {"2008.03.05 2:07 du.", At(2008, 3, 5, 14, 7)},
                            {"14:07", EncodeTime(14, 7, 0, 0)}};
  for (const auto& c : dateTimes) EXPECT_EQ(StrToDateTime(c.S), c.Value) << c.S;
  try {
    StrToDateTime("2008.03.05. x");
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'2008.03.05. x' is not a valid date and time");
  }
  EXPECT_EQ(StrToTimeDef("x", 0.5), 0.5);
  EXPECT_EQ(StrToDateTimeDef("x", 1), 1);
  // What the program writes, it reads back.
  for (TDateTime v : {At(1, 1, 1, 0, 0, 1), At(9999, 12, 31, 23, 59, 59), At(1899, 12, 29, 6)})
    EXPECT_EQ(StrToDateTime(DateTimeToStr(v)), v) << DateTimeToStr(v);
}

}  // namespace
}  // namespace vx
