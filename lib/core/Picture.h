// Picture formatting in the manner of the DOS suite's Clipper programs: an
// optional "@" group of function letters, then a template of placeholders and
// literals. One parser (ParseMask) feeds the string, number and date
// formatters that the expression language's TRANSFORM and STR, the controls
// and the programs use.
//
// The formatters never raise: a number that does not fit its template is
// shown as asterisks.
#pragma once

#include <string>
#include <string_view>

#include "rtl/Types.h"

namespace vx {

// The parsed form of a picture.
struct tMaskDescript {
  int TemplatePos = 1;       // where the template begins, after the "@" groups
  std::string Template;      // the whole picture
  char FillChar = ' ';       // "F": stands for blanks and rejected characters
  bool Upper = false;        // "U"
  bool Lower = false;        // "L"
  char ThousandsSep = 0;     // "E": group separator; 0 means no grouping
  char DecimalSep = ',';     // "D": shown at the decimal point
  unsigned char SystemFormat = 0;  // "S" 1, "A" 2, "T" 3: separators or formats of the system
  bool Insert = false;       // "R": literals are inserted, not put over value characters
  bool Justify = false;      // "J": trailing blanks of a string moved to its front
  bool PadToTemplate = false;  // "C": a short string padded with blanks first
  bool ShowPlus = false;     // "I": a sign for values that are not negative too
  char PlusSign = '+';       // "+"
  char MinusSign = '-';      // "-"
  bool Signed = true;        // "N" clears it: negative values show a sign
  bool NoLeadingZero = false;  // "M"
  bool BlankZero = false;    // "Q": exactly 0 shows blank
};

// The separators and date/time formats that the "S", "A" and "T" functions
// take from the system controller. The formats are written with the class
// library's FormatDateTime letters ("yyyy.MM.dd hh:mm.ss"), where "m" right
// after an hour means minutes.
struct TSystemFormats {
  char DecimalSeparator;
  char ThousandSeparator;
  std::string DateFormat;
  std::string TimeFormat;
  std::string DateTimeFormat;
};

// Gives the current system formats. The library's default provider answers
// the decimal separator of the format settings, a blank as thousands
// separator, "yyyy.MM.dd", "hh.mm.ss" and "yyyy.MM.dd hh:mm.ss"; the system
// controller installs its own.
using TSystemFormatsProvider = TSystemFormats (*)();
// Installs Provider (nullptr: the default) and returns the one it replaces.
TSystemFormatsProvider SetSystemFormatsProvider(TSystemFormatsProvider Provider);
TSystemFormats CurrentSystemFormats();

// Fills Mask from Picture; returns the template's start (also in TemplatePos),
// past the end when the picture holds only functions.
int ParseMask(tMaskDescript& Mask, std::string_view Picture);

// A text by a string template ("x", "9", "#", "0", "!", "A", "a", "B", "b",
// "\" and "=" escapes, literals). An empty picture returns Value.
std::string TransformString(std::string_view Value, std::string_view Picture);
// A number by a numeric template ("9", "#", "0" digits, "N" sign position,
// "." or "," the decimal point); without a template, as many digits as the
// value needs and two decimals. Rounds half to even.
std::string TransformNumber(std::string_view Picture, long double Value);
std::string TransformInt(int Value, std::string_view Picture);
// Len "9"s (the integer positions, the sign included for a negative value),
// then "." and Dec "9"s when Dec > 0.
std::string FormatIntDigits(int Value, int Len, int Dec);
std::string FormatFloatDigits(long double Value, int Len, int Dec);

// A date and time by picture tokens, matched without regard to case, the
// longer first: YYYY, YY (year), MMMM, MMM (long and short month name), MM, M
// (month), DDDD, DDD (long and short weekday name), DD, D (day), HH, H (hour
// 0..23), PP, P (minute), SS, S (second); every other character is copied, so
// "yyyy.mm.dd" is year, month, day and "hh:pp" hours and minutes. The "S",
// "A" and "T" functions, and an empty picture, take the system's date-and-time,
// date or time format, where "m" right after an hour is read as minutes. A
// value that is no date (not finite, beyond the year 9999) shows zeros.
std::string FormatDatePicture(std::string_view Picture, TDateTime Value);

}  // namespace vx
