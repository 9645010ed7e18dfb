// The date arithmetic and date-text conversion that the calendars and the
// date edits share: month lengths, the order of day, month and year taken
// from the short date format, the two-digit-year window, a tolerant reader
// of typed dates, and the display format and edit mask of a date edit.
//
// The locale is the program's fixed format settings (rtl/FormatSettings.h):
// with its short date format "yyyy.MM.dd." the order is year, month, day, the
// display format "YYYY/MM/DD" and the mask "!9999/99/99;1; ", so 31 January
// 2024 shows as 2024.01.31. The current year (and so the two-digit-year
// window) comes from the run-time's clock, which tests can set.
//
// Leap years are the run-time's IsLeapYear (rtl/DateTime.h).
//
// Main thread only (the format settings are read as they stand).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/DateTime.h"
#include "rtl/EnumType.h"
#include "rtl/Set.h"

namespace vx {

// The first day of the week and the weekend days of the calendars and date
// edits (Sun = 0).
VX_ENUM(TDayOfWeekName, Sun, Mon, Tue, Wed, Thu, Fri, Sat);
using TDaysOfWeek = Set<TDayOfWeekName>;

// The order in which a date's three numbers are written.
VX_ENUM(TVxDateOrder, doMDY, doDMY, doYMD);

// A year typed with at most two digits falls within the 100 years that start
// this many years before the current year (see WidenYear).
constexpr uint8_t CenturyWindow = 60;

// The date value that stands for no date; an empty text converts to it.
constexpr TDateTime EmptyDate = 0.0;

// True when the upper-cased short date format held "YYYY" when the program
// started; not recomputed when the settings change later.
extern const bool FourDigitYearFormat;

// Days in Month (1..12) of Year; February has 29 in a leap year.
int MonthDayCount(int Year, int Month);
// 1 <= Year <= 9999, 1 <= Month <= 12 and 1 <= Day <= the month's length.
// The arguments are taken as 16-bit unsigned numbers, as the readers hand
// them over (a negative field is out of range).
bool IsValidYMD(uint16_t Year, uint16_t Month, uint16_t Day);
// Value decodes into a valid year, month and day (false for values that are
// no date at all).
bool IsValidDateValue(TDateTime Value);
// The year of the clock's current local time.
int ThisYear();

// The order of a date format: the first of D (day first), E or Y (year
// first) and M (month first), letters in either case; doDMY when none occurs.
TVxDateOrder DateOrderOf(std::string_view Format);
// A year below 100 moved into the window: Base = ThisYear() - CenturyWindow,
// the year gets Base's century, and 100 more when it is still below Base
// (with the current year 2024, 64..99 give 1964..1999, 0..63 give
// 2000..2063). Larger years, and negative ones (a blank field), stay as they
// are.
int WidenYear(int Year);

// Reads a typed date from Pos (1-based) on: two or three numbers separated
// by the short date separator in the order of Format (two numbers: day and
// month, or month and day, of the current year), an optional trailing
// separator and blanks. True when the numbers make a valid date and the
// whole text was read; Pos then stands beyond its end.
bool ScanDateText(std::string_view Text, std::string_view Format, int& Pos, int& Year, int& Month, int& Day);
// The month whose long name begins with the first Count characters of Text
// (compared without regard to case, January first); 0 for none or an empty text.
int MonthByName(std::string_view Text, int Count);
// One field of a text typed under a picture format: the characters of Text
// at the places of the first run of Count copies of Letter in Format
// (letters in either case), blanks left out. Value is Default when the text
// is longer than the format or the format has no such run, Blank when
// nothing was collected, else the number (Count 1) or the month by name
// (Count above 1), -1 when that fails.
void PickMaskField(std::string_view Format, std::string_view Text, char Letter, int Count, int& Value, int Blank,
                   int Default);
// The date of a text typed under Format: first by the format's places, then,
// when those do not make a valid date, by ScanDateText.
bool ParseMaskedDate(std::string_view Format, std::string_view Text, int& Day, int& Month, int& Year);
// An empty text gives EmptyDate; otherwise the date ParseMaskedDate finds.
// False when none is found.
bool TryTextToDate(std::string_view Format, std::string_view Text, TDateTime& Date);
// TryTextToDate, raising EConvertError "''<Text>'' is not a valid date" when
// it fails (the current system's caption of that format rewords it).
TDateTime TextToDate(std::string_view Format, std::string_view Text);
// TryTextToDate, or the whole-day part of Default when it fails.
TDateTime TextToDateDef(std::string_view Format, std::string_view Text, TDateTime Default);

// The display format of the short date format's order: "MM/DD/YYYY",
// "DD/MM/YYYY" or "YYYY/MM/DD" ("YY" with two digits). "/" stands for the
// date separator.
std::string DateFormatFor(bool FourDigits);
// The edit mask of the same order ("!99/99/9999;1;", "!9999/99/99;1;",
// "!99/99/99;1;" with two digits) followed by BlanksChar.
std::string DateMaskFor(char BlanksChar, bool FourDigits);

}  // namespace vx
