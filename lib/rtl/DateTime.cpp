/*
 * Converts between calendar dates, clock times and TDateTime, whose whole part is a day number
 * offset by DateDelta and whose fraction is the time of day, and formats and parses them as text.
 * Decoding goes through DateTimeToTimeStamp, which rounds to the millisecond and splits a value
 * into a day number from 0001-01-01 and milliseconds of the day. Now asks the clock set with
 * SetClock and otherwise reads local system time; CurrentYear, and so the parsing of two-digit
 * years and year-less dates, follows it. FormatDateTime walks its format token by token; the StrTo
 * functions scan text with the settings' separators.
 */
#include "rtl/DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "rtl/Exceptions.h"
#include "rtl/Rounding.h"

namespace vx {
namespace {

// TTimeStamp.Date (1 = 0001-01-01) to the calendar date, by the 400-, 100-
// and 4-year cycles of the Gregorian calendar.
void DateFromDays(int64_t Days, int& Year, int& Month, int& Day) {
  // Zero and negative day numbers decode to 0-0-0; FormatDateTime then skips the day of week.
  if (Days <= 0) {
    Year = Month = Day = 0;
    return;
  }
  int64_t d = Days - 1;  // days since 0001-01-01
  // For Days 146097: d is 146096, the century count 4 is cut to 3 leaving 36524, 24 four-year
  // cycles leave 1460, the year count 4 is cut to 3, and the 365 days left land on 400-12-31.
  int64_t y = 1 + 400 * (d / 146097);
  d %= 146097;
  int64_t c = d / 36524;
  if (c == 4) c = 3;  // the last day of a 400-year cycle
  y += 100 * c;
  d -= c * 36524;
  y += 4 * (d / 1461);
  d %= 1461;
  int64_t one = d / 365;
  if (one == 4) one = 3;  // the last day of a leap cycle
  y += one;
  d -= one * 365;
  Year = static_cast<int>(y);
  // Month lengths are taken off until the remaining days fit; d counts from 0, hence the +1.
  Month = 1;
  while (d >= DaysInAMonth(Year, Month)) d -= DaysInAMonth(Year, Month++);
  Day = static_cast<int>(d) + 1;
}

[[noreturn]] void ConvertError(std::string Message) { throw EConvertError(std::move(Message)); }

// --- The real clock -------------------------------------------------------------

TDateTime SystemNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  TDateTime date = 0, time = 0;
  // tm_year counts from 1900 and tm_mon from 0.
  TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
  // A leap second (tm_sec 60) is read as the last second of the minute.
  TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                static_cast<int>(ts.tv_nsec / 1000000), time);
  return ComposeDateTime(date, time);
}

// The clock Now uses; null means the system clock. SetClock stores it, and a TFixedClock clears it
// on destruction only while it still holds that clock.
std::atomic<TClock*> gClock{nullptr};

// --- FormatDateTime ---------------------------------------------------------------

struct TParts {
  // DayOfWeek is 1 to 7, or 0 when the date did not decode; names are indexed by it less one.
  int Year, Month, Day, DayOfWeek, Hour, Min, Sec, MSec;
};

// ASCII only, so comparisons ignore case just for a-z.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool StartsWithText(std::string_view s, std::size_t i, std::string_view what) {
  // Case-insensitive match of what at s[i]; i must not exceed s.size(), or the unsigned
  // subtraction wraps.
  if (s.size() - i < what.size()) return false;
  for (std::size_t k = 0; k < what.size(); ++k)
    if (Upper(s[i + k]) != Upper(what[k])) return false;
  return true;
}

// Zero-pads but never cuts: 7 with 2 digits gives 07, 2024 with 2 gives 2024.
void AppendNumber(std::string& out, int value, int digits) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < digits) out.append(digits - text.size(), '0');
  out += text;
}

// Whether an am/pm token follows the h at i before the next h: the first
// "a" outside quotes decides.
bool TwelveHourClock(std::string_view f, std::size_t i) {
  // A quote of either kind flips quoted; a later h run means this h has no marker of its own.
  bool quoted = false;
  for (; i < f.size(); ++i) {
    char c = f[i];
    if (c == '\'' || c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == 'a' || c == 'A')) {
      return StartsWithText(f, i, "AM/PM") || StartsWithText(f, i, "A/P") || StartsWithText(f, i, "AMPM");
    } else if (!quoted && (c == 'h' || c == 'H')) {
      return false;
    }
  }
  return false;
}

void AppendFormat(std::string& out, std::string_view f, const TParts& p, const TFormatSettings& fs, int level) {
  // Only letter tokens update lastToken, so separators between h and m keep the minutes reading.
  char lastToken = ' ';
  auto nested = [&](std::string_view inner) {
    // Nesting stops two levels down, so a settings format that names itself, such as a short date
    // format containing ddddd, cannot recurse without end.
    if (level < 2) AppendFormat(out, inner, p, fs, level + 1);
  };
  for (std::size_t i = 0; i < f.size();) {
    char starter = f[i];
    if (starter == '\'' || starter == '"') {
      // A quoted run is copied without its quotes; an unclosed quote copies the rest of the
      // format.
      std::size_t end = f.find(starter, i + 1);
      if (end == std::string_view::npos) end = f.size();
      out.append(f.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    // A run is of one character as written, so yY is two one-letter runs.
    std::size_t count = 1;
    while (i + count < f.size() && f[i + count] == starter) ++count;
    char token = Upper(starter);
    if (token >= 'A' && token <= 'Z') {
      // An m run after an h token means minutes: hh:mm gives minutes, mm/dd the month.
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    switch (token) {
      case 'Y':
        // y and yy give two digits (2005 gives 05); longer runs give the full year, padded to
        // four.
        if (count <= 2)
          AppendNumber(out, p.Year % 100, 2);
        else
          AppendNumber(out, p.Year, 4);
        break;
      case 'M':
        // Month 0, from an undecodable value, writes no name.
        if (count == 1)
          AppendNumber(out, p.Month, 1);
        else if (count == 2)
          AppendNumber(out, p.Month, 2);
        else if (p.Month >= 1)
          out += (count == 3 ? fs.ShortMonthNames : fs.LongMonthNames)[p.Month - 1];
        break;
      case 'D':
        // d and dd pad to their length; ddd and dddd give day names, ddddd the short date format,
        // longer runs the long date format.
        if (count <= 2)
          AppendNumber(out, p.Day, static_cast<int>(count));
        else if (count <= 4 && p.DayOfWeek >= 1)
          out += (count == 3 ? fs.ShortDayNames : fs.LongDayNames)[p.DayOfWeek - 1];
        else if (count == 5)
          nested(fs.ShortDateFormat);
        else if (count > 5)
          nested(fs.LongDateFormat);
        break;
      case 'H': {
        int hour = p.Hour;
        // With a marker after the h run, 0 becomes 12 and 13 becomes 1.
        if (TwelveHourClock(f, i + count)) {
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        AppendNumber(out, hour, count == 1 ? 1 : 2);
        break;
      }
      case 'N':
        AppendNumber(out, p.Min, count == 1 ? 1 : 2);
        break;
      case 'S':
        AppendNumber(out, p.Sec, count == 1 ? 1 : 2);
        break;
      case 'Z':
        // z and zz give milliseconds unpadded, zzz and longer three digits.
        AppendNumber(out, p.MSec, count <= 2 ? 1 : 3);
        break;
      case 'T':
        nested(count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat);
        break;
      case 'C':
        nested(fs.ShortDateFormat);
        // Only hours, minutes and seconds count, so 00:00:00.500 prints the date alone.
        if (p.Hour != 0 || p.Min != 0 || p.Sec != 0) {
          out += ' ';
          nested(fs.LongTimeFormat);
        }
        break;
      case 'A': {
        bool pm = p.Hour >= 12;
        // AM/PM and A/P copy the letters as written in the format, the second half for hours 12
        // and later; AMPM uses the settings' strings. Each advances by its own length, so the run
        // count is unused; any other a is copied alone.
        if (StartsWithText(f, i, "AM/PM")) {
          out.append(f.substr(pm ? i + 3 : i, 2));
          i += 5;
        } else if (StartsWithText(f, i, "A/P")) {
          out += f[pm ? i + 2 : i];
          i += 3;
        } else if (StartsWithText(f, i, "AMPM")) {
          out += pm ? fs.TimePMString : fs.TimeAMString;
          i += 4;
        } else {
          out += f[i];
          i += 1;
        }
        continue;
      }
      case '/':
        // Separators come from the settings, once per character of the run.
        out.append(count, fs.DateSeparator);
        break;
      case ':':
        out.append(count, fs.TimeSeparator);
        break;
      default:
        // Other characters, letters without a meaning included, are copied as written.
        out.append(count, starter);
    }
    i += count;
  }
}

// --- Scanning dates and times ---------------------------------------------------

struct TScanner {
  // Every read skips spaces first, so blanks may stand between any two parts of the text.
  std::string_view S;
  std::size_t Pos = 0;

  void SkipBlanks() {
    while (Pos < S.size() && S[Pos] == ' ') ++Pos;
  }
  bool AtEnd() {
    SkipBlanks();
    return Pos == S.size();
  }
  bool Char(char c) {
    SkipBlanks();
    if (Pos < S.size() && S[Pos] == c) {
      ++Pos;
      return true;
    }
    return false;
  }
  // Up to four digits; Digits is how many were written.
  bool Number(int& Value, int& Digits) {
    SkipBlanks();
    std::size_t start = Pos;
    Value = 0;
    while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9' && Pos - start < 4) Value = Value * 10 + (S[Pos++] - '0');
    Digits = static_cast<int>(Pos - start);
    if (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9') return false;  // five digits or more
    return Digits > 0;
  }
  bool Text(std::string_view what) {
    SkipBlanks();
    // An empty text never matches, so empty am/pm settings do not match everywhere.
    if (what.empty() || !StartsWithText(S, Pos, what)) return false;
    Pos += what.size();
    return true;
  }
};

enum TDateOrder { doMDY, doDMY, doYMD };

TDateOrder DateOrder(std::string_view format) {
  // The first d, m, y or e of the short date format decides: dd/mm/yyyy reads day first,
  // yyyy-mm-dd year first; none of them reads month first.
  for (char c : format) {
    switch (Upper(c)) {
      case 'D':
        return doDMY;
      case 'M':
        return doMDY;
      case 'Y':
      case 'E':
        return doYMD;
    }
  }
  return doMDY;
}

bool ScanDate(TScanner& sc, const TFormatSettings& fs, TDateTime& Value) {
  int n1, n2, n3 = 0, l1, l2, l3 = 0;
  char sep = fs.DateSeparator;
  // A date is two or three numbers joined by the settings' date separator.
  if (!sc.Number(n1, l1) || !sc.Char(sep) || !sc.Number(n2, l2)) return false;
  bool three = false;
  if (sc.Char(sep)) {
    // The position is restored only when no third number follows, leaving the trailing separator
    // consumed.
    std::size_t back = sc.Pos;
    three = sc.Number(n3, l3);
    if (three)
      sc.Char(sep);  // a closing separator, as in "2008.03.05."
    else
      sc.Pos = back;  // "03.05.": the separator closed a two-number date
  }
  int year, month, day, yearDigits = 4;
  TDateOrder order = DateOrder(fs.ShortDateFormat);
  // Two numbers take the current year; the year-first order reads them as month then day.
  if (!three) {
    year = CurrentYear();
    if (order == doDMY) {
      day = n1;
      month = n2;
    } else {
      month = n1;
      day = n2;
    }
  } else if (order == doMDY) {
    month = n1, day = n2, year = n3, yearDigits = l3;
  } else if (order == doDMY) {
    day = n1, month = n2, year = n3, yearDigits = l3;
  } else {
    year = n1, month = n2, day = n3, yearDigits = l1;
  }
  // One- or two-digit years use the century window: with year 2024 and window 50, base is 1974, so
  // 30 becomes 1930 and then 2030, while 80 becomes 1980. Window 0 puts them in the current
  // century.
  if (yearDigits <= 2) {
    int base = CurrentYear() - fs.TwoDigitYearCenturyWindow;
    year += base / 100 * 100;
    if (fs.TwoDigitYearCenturyWindow > 0 && year < base) year += 100;
  }
  return TryEncodeDate(year, month, day, Value);
}

// "am"/"pm" marks: 0 none, 1 am, 2 pm.
int ScanAmPm(TScanner& sc, const TFormatSettings& fs) {
  // The settings' strings are tried before plain AM and PM, each ignoring case.
  if (sc.Text(fs.TimeAMString) || sc.Text("AM")) return 1;
  if (sc.Text(fs.TimePMString) || sc.Text("PM")) return 2;
  return 0;
}

bool ScanTime(TScanner& sc, const TFormatSettings& fs, TDateTime& Value) {
  // The marker may precede the hour or follow the numbers.
  int ampm = ScanAmPm(sc, fs);
  int hour, min = 0, sec = 0, msec = 0, digits;
  if (!sc.Number(hour, digits)) return false;
  bool minutes = sc.Char(fs.TimeSeparator);
  if (minutes) {
    if (!sc.Number(min, digits)) return false;
    if (sc.Char(fs.TimeSeparator)) {
      if (!sc.Number(sec, digits)) return false;
      // The fraction is a plain number of up to four digits: 10:20:30.5 gives 5 milliseconds, and
      // a value above 999 fails in TryEncodeTime.
      if (sc.Char(fs.DecimalSeparator) && !sc.Number(msec, digits)) return false;
    }
  }
  if (ampm == 0) ampm = ScanAmPm(sc, fs);
  // A lone hour needs a marker: 9 fails, 9 pm gives 21:00.
  if (!minutes && ampm == 0) return false;
  if (ampm != 0) {
    // With a marker the hour must be 1 to 12; 12 am becomes 0, 12 pm stays 12.
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    if (ampm == 2) hour += 12;
  }
  return TryEncodeTime(hour, min, sec, msec, Value);
}

}  // namespace

// --- Calendar -----------------------------------------------------------------

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

int DaysInAMonth(int Year, int Month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 0 for a month outside 1 to 12.
  if (Month < 1 || Month > 12) return 0;
  return Month == 2 && IsLeapYear(Year) ? 29 : kDays[Month - 1];
}

int DaysInMonth(TDateTime Value) {
  int y, m, d;
  DecodeDate(Value, y, m, d);
  return DaysInAMonth(y, m);
}

bool TryEncodeDayNumber(int Year, int Month, int Day, int& DayNumber) {
  // Days of the year before each month, in a common and in a leap year.
  static const int kBefore[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                     {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1) return false;
  // In range: the year's arithmetic in unsigned, which needs no sign fixes.
  const unsigned y = static_cast<unsigned>(Year);
  const int* before = kBefore[y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)];
  // The row difference is the month's length, 29 for a leap February.
  if (Day > before[Month] - before[Month - 1]) return false;
  // The days before the year, from 0001-01-01 on.
  const unsigned p = y - 1;
  // Leap days before the year are p/4 - p/100 + p/400: 0001-01-01 gives 1, 0002-01-01 gives 366.
  DayNumber = static_cast<int>(p * 365 + p / 4 - p / 100 + p / 400) + before[Month - 1] + Day;
  return true;
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) {
  int days = 0;
  if (!TryEncodeDayNumber(Year, Month, Day, days)) return false;
  // Day number DateDelta becomes 0; earlier days are negative.
  Date = static_cast<TDateTime>(days - DateDelta);
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime date = 0;
  if (!TryEncodeDate(Year, Month, Day, date)) ConvertError("Invalid argument to date encode");
  return date;
}

void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day) {
  DateFromDays(DateTimeToTimeStamp(Value).Date, Year, Month, Day);
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time) {
  if (Hour < 0 || Hour >= 24 || Min < 0 || Min >= 60 || Sec < 0 || Sec >= 60 || MSec < 0 || MSec >= 1000)
    return false;
  // The milliseconds, at most 86399999, fit int before the division; 12:00 gives 0.5.
  Time = static_cast<TDateTime>(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TDateTime time = 0;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, time)) ConvertError("Invalid argument to time encode");
  return time;
}

void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec) {
  int ms = DateTimeToTimeStamp(Value).Time;
  Hour = ms / 3600000;
  Min = ms / 60000 % 60;
  Sec = ms / 1000 % 60;
  MSec = ms % 1000;
}

TDateTime ComposeDateTime(TDateTime Date, TDateTime Time) { return Date < 0 ? Date - Time : Date + Time; }

int DayOfWeek(TDateTime Value) {
  int days = DateTimeToTimeStamp(Value).Date;
  // The +7 keeps the result 1 to 7 for negative day numbers; multiples of 7 give 1.
  return (days % 7 + 7) % 7 + 1;
}

TDateTime IncMonth(TDateTime Value, int NumberOfMonths) {
  int year, month, day;
  DecodeDate(Value, year, month, day);
  // Months count from January of year 0; the floor division keeps negative counts on the right
  // year, and the day is clamped: 2024-01-31 plus one month gives 2024-02-29.
  int64_t months = static_cast<int64_t>(year) * 12 + (month - 1) + NumberOfMonths;
  int64_t newYear = months >= 0 ? months / 12 : (months - 11) / 12;
  if (newYear < 1 || newYear > 9999) ConvertError("Invalid argument to date encode");
  int newMonth = static_cast<int>(months - newYear * 12) + 1;
  int newDay = std::min(day, DaysInAMonth(static_cast<int>(newYear), newMonth));
  TDateTime result = EncodeDate(static_cast<int>(newYear), newMonth, newDay);
  // The time of day carries over.
  return ComposeDateTime(result, std::fabs(Value - std::trunc(Value)));
}

// --- Time stamps -------------------------------------------------------------

TTimeStamp DateTimeToTimeStamp(TDateTime Value) {
  // Rounds to the millisecond before splitting, so a value just short of midnight moves to the
  // next day. 1.5 gives day DateDelta + 1 and 43200000; -1.25 gives DateDelta - 1 and 21600000.
  int64_t ms = Round(static_cast<long double>(Value) * MSecsPerDay);
  int64_t days = ms / MSecsPerDay;  // towards zero: the whole part of the value
  TTimeStamp ts;
  int64_t date = DateDelta + days;
  // Day numbers outside int are clamped to its limits.
  ts.Date = static_cast<int>(date < INT32_MIN ? INT32_MIN : date > INT32_MAX ? INT32_MAX : date);
  ts.Time = static_cast<int>((ms < 0 ? -ms : ms) % MSecsPerDay);
  return ts;
}

TDateTime TimeStampToDateTime(const TTimeStamp& TimeStamp) {
  // Day numbers below 1 and times outside one day are refused, quoting date.time.
  if (TimeStamp.Date <= 0 || TimeStamp.Time < 0 || TimeStamp.Time >= MSecsPerDay)
  {
    std::string text(1, '\'');
    text.append(std::to_string(TimeStamp.Date)).append(1, '.').append(std::to_string(TimeStamp.Time));
    ConvertError(text.append("' is not a valid timestamp"));
  }
  return ComposeDateTime(TimeStamp.Date - DateDelta, static_cast<TDateTime>(TimeStamp.Time) / MSecsPerDay);
}

double TimeStampToMSecs(const TTimeStamp& TimeStamp) {
  return static_cast<double>(TimeStamp.Date) * MSecsPerDay + TimeStamp.Time;
}

TTimeStamp MSecsToTimeStamp(double MSecs) {
  TTimeStamp ts;
  double days = std::trunc(MSecs / MSecsPerDay);
  // A value no date can have (read from a damaged file, say) gives the
  // invalid stamp 0.0, which TimeStampToDateTime refuses.
  if (!std::isfinite(days) || std::fabs(days) > INT32_MAX) return ts;
  ts.Date = static_cast<int>(days);
  ts.Time = static_cast<int>(MSecs - days * MSecsPerDay);
  return ts;
}

// --- Clock ------------------------------------------------------------------

void SetClock(TClock* Clock) { gClock.store(Clock); }

// Clears the clock only while it is still this one, so a clock installed later stays.
TFixedClock::~TFixedClock() {
  TClock* self = this;
  gClock.compare_exchange_strong(self, nullptr);
}

TDateTime Now() {
  TClock* clock = gClock.load();
  return clock ? clock->Now() : SystemNow();
}

// trunc goes toward zero, keeping the day part of negative values; Time takes the absolute
// fraction, matching ComposeDateTime.
TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  TDateTime now = Now();
  return std::fabs(now - std::trunc(now));
}

// Follows the installed clock, so a fixed clock also fixes two-digit year windows.
int CurrentYear() {
  int y, m, d;
  DecodeDate(Now(), y, m, d);
  return y;
}

// --- Text ---------------------------------------------------------------------

std::string FormatDateTime(std::string_view Format, TDateTime Value, const TFormatSettings& Settings) {
  TParts p{};
  DecodeDate(Value, p.Year, p.Month, p.Day);
  DecodeTime(Value, p.Hour, p.Min, p.Sec, p.MSec);
  // Year 0 means no day of week, so name tokens print nothing.
  p.DayOfWeek = p.Year > 0 ? DayOfWeek(Value) : 0;
  std::string out;
  // An empty format prints as c.
  AppendFormat(out, Format.empty() ? std::string_view("c") : Format, p, Settings, 0);
  return out;
}

std::string DateToStr(TDateTime Value, const TFormatSettings& Settings) {
  // ddddd is the short date format, tt the long time format, and c the date plus long time unless
  // at midnight.
  return FormatDateTime("ddddd", Value, Settings);
}

std::string TimeToStr(TDateTime Value, const TFormatSettings& Settings) { return FormatDateTime("tt", Value, Settings); }

std::string DateTimeToStr(TDateTime Value, const TFormatSettings& Settings) {
  return FormatDateTime("c", Value, Settings);
}

bool TryStrToDate(std::string_view S, TDateTime& Value, const TFormatSettings& Settings) {
  TScanner sc{S};
  TDateTime date = 0;
  // The whole text must be used, trailing blanks aside; Value is written only on success.
  if (!ScanDate(sc, Settings, date) || !sc.AtEnd()) return false;
  Value = date;
  return true;
}

bool TryStrToTime(std::string_view S, TDateTime& Value, const TFormatSettings& Settings) {
  TScanner sc{S};
  TDateTime time = 0;
  if (!ScanTime(sc, Settings, time) || !sc.AtEnd()) return false;
  Value = time;
  return true;
}

bool TryStrToDateTime(std::string_view S, TDateTime& Value, const TFormatSettings& Settings) {
  TScanner sc{S};
  TDateTime date = 0, time = 0;
  // A date may be followed by a time; text that does not start with a date is read whole as a
  // time, but a date followed by a bad time fails.
  if (ScanDate(sc, Settings, date)) {
    if (!sc.AtEnd() && (!ScanTime(sc, Settings, time) || !sc.AtEnd())) return false;
    Value = ComposeDateTime(date, time);
    return true;
  }
  return TryStrToTime(S, Value, Settings);
}

TDateTime StrToDate(std::string_view S, const TFormatSettings& Settings) {
  TDateTime v = 0;
  // The StrTo functions raise EConvertError quoting the text; the Def ones return Default instead.
  if (!TryStrToDate(S, v, Settings)) ConvertError("'" + std::string(S) + "' is not a valid date");
  return v;
}

TDateTime StrToTime(std::string_view S, const TFormatSettings& Settings) {
  TDateTime v = 0;
  if (!TryStrToTime(S, v, Settings)) ConvertError("'" + std::string(S) + "' is not a valid time");
  return v;
}

TDateTime StrToDateTime(std::string_view S, const TFormatSettings& Settings) {
  TDateTime v = 0;
  if (!TryStrToDateTime(S, v, Settings)) ConvertError("'" + std::string(S) + "' is not a valid date and time");
  return v;
}

TDateTime StrToDateDef(std::string_view S, TDateTime Default, const TFormatSettings& Settings) {
  TDateTime v = 0;
  return TryStrToDate(S, v, Settings) ? v : Default;
}

TDateTime StrToTimeDef(std::string_view S, TDateTime Default, const TFormatSettings& Settings) {
  TDateTime v = 0;
  return TryStrToTime(S, v, Settings) ? v : Default;
}

TDateTime StrToDateTimeDef(std::string_view S, TDateTime Default, const TFormatSettings& Settings) {
  TDateTime v = 0;
  return TryStrToDateTime(S, v, Settings) ? v : Default;
}

}  // namespace vx
