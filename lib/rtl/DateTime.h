// Dates and times as the class library's run-time handles them. A TDateTime
// counts days since 1899-12-30; its fraction is the time of day. Before that
// day the whole part is negative while the time stays a positive fraction:
// -1.25 is 1899-12-29 06:00. Valid dates run from 0001-01-01 to 9999-12-31.
//
// Text conversions use the program's format settings (FormatSettings.h), and
// the current date and time come from a clock that tests can replace.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "rtl/FormatSettings.h"
#include "rtl/Types.h"

namespace vx {

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = 24 * 60;
constexpr int SecsPerDay = MinsPerDay * 60;
constexpr int MSecsPerDay = SecsPerDay * 1000;
// TTimeStamp.Date of 1899-12-30 (the days from 0001-01-01, counted from 1).
constexpr int DateDelta = 693594;

// --- Calendar -----------------------------------------------------------------

bool IsLeapYear(int Year);
// Days of Month (1..12) in Year; 0 for a month outside 1..12.
int DaysInAMonth(int Year, int Month);
// Days of the month that Value falls in.
int DaysInMonth(TDateTime Value);

// Year 1..9999, Month 1..12, Day 1..days of that month. EncodeDate raises
// EConvertError "Invalid argument to date encode" for anything else.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date);
TDateTime EncodeDate(int Year, int Month, int Day);
// TryEncodeDate giving the time stamp's day number (0001-01-01 is 1, below):
// the readers of stored dates need no floating point.
bool TryEncodeDayNumber(int Year, int Month, int Day, int& DayNumber);
// The calendar date of Value's whole part; all zero before 0001-01-01.
void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day);

// Hour 0..23, Min 0..59, Sec 0..59, MSec 0..999. EncodeTime raises
// EConvertError "Invalid argument to time encode" for anything else.
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
// The time of day of Value, rounded to the millisecond.
void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec);

// A date and a time of day as one value (Time subtracted from a negative Date).
TDateTime ComposeDateTime(TDateTime Date, TDateTime Time);

// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime Value);
// Value moved by NumberOfMonths months (negative: back); the day is cut to the
// last day of the new month, the time of day is kept. Raises EConvertError
// when the result leaves the years 1..9999.
TDateTime IncMonth(TDateTime Value, int NumberOfMonths = 1);

// --- Time stamps -------------------------------------------------------------
// The class library's split form: Date counts days from 0001-01-01 (that day
// is 1), Time the milliseconds since midnight. The dataset framework stores
// dates, times and date-times in these units.

struct TTimeStamp {
  int Time = 0;
  int Date = 0;
};

// The value rounded to the millisecond; a time that rounds to midnight moves
// to the next day.
TTimeStamp DateTimeToTimeStamp(TDateTime Value);
// Raises EConvertError "'<Date>.<Time>' is not a valid timestamp" for a Date
// below 1 or a Time outside 0..MSecsPerDay-1.
TDateTime TimeStampToDateTime(const TTimeStamp& TimeStamp);
// Date * MSecsPerDay + Time, and back. A value that is no date's (NaN,
// beyond the Integer day range) gives the invalid stamp {0, 0}.
double TimeStampToMSecs(const TTimeStamp& TimeStamp);
TTimeStamp MSecsToTimeStamp(double MSecs);

// --- Clock ------------------------------------------------------------------

// The source of Now, Date and Time. Implementations must be safe to call from
// any thread.
class TClock {
 public:
  virtual ~TClock() = default;
  virtual TDateTime Now() = 0;
};

// Makes Clock the source of the current time (nullptr: the system's local
// time, the default). The caller keeps Clock alive while it is set.
void SetClock(TClock* Clock);

// A clock that stands at a set time and moves only when told: for tests.
// While it lives it may be set; its destructor puts the system clock back if
// it is still the current one.
class TFixedClock : public TClock {
 public:
  explicit TFixedClock(TDateTime Now) : FNow(Now) {}
  ~TFixedClock() override;
  TFixedClock(const TFixedClock&) = delete;
  TFixedClock& operator=(const TFixedClock&) = delete;

  TDateTime Now() override { return FNow.load(); }
  void Set(TDateTime Now) { FNow.store(Now); }

 private:
  std::atomic<TDateTime> FNow;
};

// The current local date and time, the date alone, the time alone.
TDateTime Now();
TDateTime Date();
TDateTime Time();
// The year of Now().
int CurrentYear();

// --- Text ---------------------------------------------------------------------

// The class library's date-time pictures. Letters are matched without regard
// to case; a run of the same letter is one token:
//   c       ShortDateFormat, then " " and LongTimeFormat unless the time is 0:00:00
//   d dd    day (dd with a leading zero); ddd dddd short and long day name;
//           ddddd ShortDateFormat; dddddd LongDateFormat
//   m mm    month; mmm mmmm short and long month name; m and mm right after
//           an h token (literals between allowed) are minutes instead
//   yy yyyy two- and four-digit year (y counts as yy, yyy as yyyy)
//   h hh    hour, 12-hour when an am/pm token follows before the next h
//   n nn    minutes; s ss seconds; z zzz milliseconds
//   t tt    ShortTimeFormat, LongTimeFormat
//   am/pm a/p   "am"/"pm" or "a"/"p" in the letter case written
//   ampm    TimeAMString / TimePMString
//   /       DateSeparator; :  TimeSeparator
//   'x' "x" literal text; any other character is copied
// An empty Format means "c". Formats nest at most two levels deep.
std::string FormatDateTime(std::string_view Format, TDateTime Value,
                           const TFormatSettings& Settings = FormatSettings());
std::string DateToStr(TDateTime Value, const TFormatSettings& Settings = FormatSettings());
std::string TimeToStr(TDateTime Value, const TFormatSettings& Settings = FormatSettings());
std::string DateTimeToStr(TDateTime Value, const TFormatSettings& Settings = FormatSettings());

// Text to date and time. A date is three numbers, or two (month and day of
// the current year), separated by DateSeparator in the order of
// ShortDateFormat (its first D, M or Y decides), with blanks allowed around
// each and one more separator allowed at the end ("2008. 03. 05."). A year
// written with one or two digits falls within the 100 years that start
// TwoDigitYearCenturyWindow years before the current year. A time is
// hour[:min[:sec[,msec]]] with TimeSeparator and DecimalSeparator, and an
// optional TimeAMString/TimePMString (or "AM"/"PM") before or after it; an hour
// alone needs one of those. A date and time is a date followed by an optional
// time, or a time alone. Blanks may surround the whole text; nothing else may
// follow. The raising forms throw EConvertError "'<S>' is not a valid date",
// "... is not a valid time" or "... is not a valid date and time".
TDateTime StrToDate(std::string_view S, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToDateDef(std::string_view S, TDateTime Default, const TFormatSettings& Settings = FormatSettings());
bool TryStrToDate(std::string_view S, TDateTime& Value, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToTime(std::string_view S, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToTimeDef(std::string_view S, TDateTime Default, const TFormatSettings& Settings = FormatSettings());
bool TryStrToTime(std::string_view S, TDateTime& Value, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToDateTime(std::string_view S, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToDateTimeDef(std::string_view S, TDateTime Default,
                           const TFormatSettings& Settings = FormatSettings());
bool TryStrToDateTime(std::string_view S, TDateTime& Value, const TFormatSettings& Settings = FormatSettings());

}  // namespace vx
