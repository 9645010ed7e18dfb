// The program's format settings: separators, date and time formats, currency
// layout and the month and day names that every number, date and Variant
// conversion of the run-time reads. They are the fixed values of a Hungarian
// Windows installation, never the process locale, so the programs behave the
// same on every machine.
//
// There is one process-wide object (`FormatSettings()`), read and written from
// the main thread only, as the class library's global settings are. Code that
// changes a value for one conversion puts the old value back afterwards; tests
// return to the fixed values with `ResetFormatSettings()`.
#pragma once

#include <array>
#include <string>

namespace vx {

struct TFormatSettings {
  // Currency: CurrencyFormat 0..3 places the symbol ("$1", "1$", "$ 1",
  // "1 $"); NegCurrFormat 0..15 is the class library's table of negative
  // layouts (8 is "-1 $").
  std::string CurrencyString;
  unsigned char CurrencyFormat = 0;
  unsigned char NegCurrFormat = 0;
  unsigned char CurrencyDecimals = 0;
  char ThousandSeparator = 0;
  char DecimalSeparator = 0;
  char DateSeparator = 0;
  char TimeSeparator = 0;
  char ListSeparator = 0;
  std::string ShortDateFormat;
  std::string LongDateFormat;
  std::string TimeAMString;
  std::string TimePMString;
  std::string ShortTimeFormat;
  std::string LongTimeFormat;
  std::array<std::string, 12> ShortMonthNames;  // January first
  std::array<std::string, 12> LongMonthNames;
  std::array<std::string, 7> ShortDayNames;  // Sunday first
  std::array<std::string, 7> LongDayNames;
  // Two-digit years read as dates fall within the 100 years that start this
  // many years before the current year (0: the current century).
  int TwoDigitYearCenturyWindow = 0;
  // The system locale's far-east flag.
  bool FarEast = false;
};

// The fixed Hungarian values (a fresh copy each call).
TFormatSettings HungarianFormatSettings();

// The process-wide settings every conversion reads by default.
TFormatSettings& FormatSettings();

// Puts the fixed Hungarian values back into the process-wide settings.
void ResetFormatSettings();

}  // namespace vx
