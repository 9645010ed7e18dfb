/*
 * Turns typed date text into date values and builds the display format and edit mask of a date
 * edit. TryTextToDate hands the text to ParseMaskedDate. That function first takes the month, day
 * and year from the places of the picture format through PickMaskField and widens a short year
 * with WidenYear. When those fields make no valid date it rescans the text as separated numbers
 * with ScanDateText. TextToDate and TextToDateDef wrap that result with an exception or a
 * fallback. DateOrderOf, read from the current format settings at each call, fixes the field order
 * for scanning and for DateFormatFor and DateMaskFor.
 */
#include "controls/VxUtilDate.h"

#include <algorithm>
#include <cmath>

#include "core/SysEntries.h"
#include "core/SystemCtrl.h"
#include "core/SystemCtrlItem.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/FormatSettings.h"
#include "rtl/NumConv.h"
#include "rtl/Variant.h"

namespace vx {

namespace {

// Pos is 1-based and gives 0 when the text is absent, so any match counts.
bool ComputeFourDigitYearFormat() { return Pos("YYYY", UpperCase(FormatSettings().ShortDateFormat)) > 0; }

// The text's character at Pos (1-based); Pos must lie inside the text.
char At(std::string_view Text, int Pos) { return Text[static_cast<size_t>(Pos - 1)]; }
int Len(std::string_view Text) { return static_cast<int>(Text.size()); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

void SkipBlanks(std::string_view Text, int& Pos) {
  while (Pos <= Len(Text) && At(Text, Pos) == ' ') ++Pos;
}

// Decimal digits after blanks while fewer than MaxLen were read and the value
// is below 1000: at most four significant digits (leading zeros do not count).
bool ReadNumber(std::string_view Text, int MaxLen, int& Pos, int& Number) {
  SkipBlanks(Text, Pos);
  uint16_t Value = 0;
  int Digits = 0;
  // The value cap ends the read early: "20245" reads 2024 and leaves Pos on the "5", which later
  // makes ScanDateText fail because text is left over.
  while (Pos <= Len(Text) && IsDigit(At(Text, Pos)) && Digits < MaxLen && Value < 1000) {
    Value = static_cast<uint16_t>(Value * 10 + (At(Text, Pos) - '0'));
    ++Digits;
    ++Pos;
  }
  Number = Value;
  // False when no digit follows the blanks; Number is then 0.
  return Digits > 0;
}

bool ReadSeparator(std::string_view Text, int& Pos, char Separator) {
  // The blanks are consumed even when no separator follows, so a failed call can still move Pos.
  SkipBlanks(Text, Pos);
  if (Pos > Len(Text) || At(Text, Pos) != Separator) return false;
  ++Pos;
  return true;
}

// Code page 1250 has no double-byte characters, so every character is one step.
void SkipToDigit(std::string_view Text, int& Pos) {
  while (Pos <= Len(Text) && !IsDigit(At(Text, Pos))) ++Pos;
}

bool StartsWithText(std::string_view Text, int Pos, std::string_view Prefix) {
  // An empty prefix never matches, so an empty AM or PM string cannot stop the skip; the length
  // check keeps the substring inside Text.
  if (Prefix.empty() || Len(Text) - Pos + 1 < Len(Prefix)) return false;
  return AnsiSameText(Text.substr(static_cast<size_t>(Pos - 1), Prefix.size()), Prefix);
}

// The far-east locales write text (day names, an era) after the date:
// skipped up to the time of day.
void SkipFarEastTail(std::string_view Text, int& Pos) {
  const TFormatSettings& FS = FormatSettings();
  // A time format that starts with a digit lets the skip simply run to the next digit.
  if (!FS.ShortTimeFormat.empty() && IsDigit(FS.ShortTimeFormat[0])) {
    SkipToDigit(Text, Pos);
    return;
  }
  // Whole words are skipped until one starts with the AM or PM string, or the text ends.
  while (Pos <= Len(Text) && !StartsWithText(Text, Pos, FS.TimeAMString) &&
         !StartsWithText(Text, Pos, FS.TimePMString)) {
    while (Pos <= Len(Text) && At(Text, Pos) != ' ') ++Pos;
    SkipBlanks(Text, Pos);
  }
}

// The format text of the conversion error, or the current system's caption
// under that very text.
std::string InvalidDateFormat() {
  std::string Fmt = "''%s'' is not a valid date";
  TSystemCtrl* Ctrl = SystemCtrl();
  TSystemCtrlItem* Current = Ctrl != nullptr ? Ctrl->CurrentSystem() : nullptr;
  // The caption replaces the message only when the ident is known and its text is not empty; with
  // no controller or no current system the plain format is used.
  if (Current != nullptr && Current->Captions()->FindByIdent(Fmt) >= 0) {
    std::string Caption = Current->Captions()->CaptionText(Fmt);
    if (!Caption.empty()) return Caption;
  }
  return Fmt;
}

}  // namespace

const bool FourDigitYearFormat = ComputeFourDigitYearFormat();

int MonthDayCount(int Year, int Month) { return DaysInAMonth(Year, Month); }

bool IsValidYMD(uint16_t Year, uint16_t Month, uint16_t Day) {
  // The short-circuit keeps MonthDayCount from being called with a month outside 1..12; a negative
  // field cast to 16 bits, such as -1 becoming 65535, fails the range checks.
  return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= MonthDayCount(Year, Month);
}

bool IsValidDateValue(TDateTime Value) {
  // Values far outside the years 1..9999 (and NaN) decode to nothing.
  if (!(std::fabs(Value) < 1e7)) return false;
  int Year = 0, Month = 0, Day = 0;
  DecodeDate(Value, Year, Month, Day);
  return IsValidYMD(static_cast<uint16_t>(Year), static_cast<uint16_t>(Month), static_cast<uint16_t>(Day));
}

int ThisYear() { return CurrentYear(); }

TVxDateOrder DateOrderOf(std::string_view Format) {
  for (char C : Format) {
    // For example "yyyy.MM.dd." gives doYMD from its first letter, while letters such as 'g' are
    // passed over.
    switch (AnsiUpperChar(C)) {
      case 'D':
        return doDMY;
      case 'E':
      case 'Y':
        return doYMD;
      case 'M':
        return doMDY;
      default:
        break;
    }
  }
  return doDMY;
}

int WidenYear(int Year) {
  if (Year >= 100 || Year < 0) return Year;
  int Base = ThisYear() - CenturyWindow;
  // With ThisYear 2024, Base is 1964 and its century 1900: 70 becomes 1970, while 30 becomes 1930,
  // which is below Base and so turns into 2030.
  Year += Base / 100 * 100;
  if (Year < Base) Year += 100;
  return Year;
}

bool ScanDateText(std::string_view Text, std::string_view Format, int& Pos, int& Year, int& Month, int& Day) {
  const TFormatSettings& FS = FormatSettings();
  Year = Month = Day = 0;
  const TVxDateOrder Order = DateOrderOf(Format);
  // A format that opens with an era ('g') has leading era text in Text that must be skipped.
  if (!FS.ShortDateFormat.empty() && FS.ShortDateFormat[0] == 'g') SkipToDigit(Text, Pos);
  int N1 = 0, N2 = 0, N3 = 0;
  const int Unlimited = 0x7fffffff;
  // The first number, one separator and the second number are required. Unlimited digits still end
  // at the 1000 cap of ReadNumber.
  if (!ReadNumber(Text, Unlimited, Pos, N1) || !ReadSeparator(Text, Pos, FS.DateSeparator) ||
      !ReadNumber(Text, Unlimited, Pos, N2))
    return false;
  // A third number is optional, but once a second separator is read it must follow. With doDMY and
  // '.', "31.01.24" gives Day 31, Month 1, Year WidenYear(24).
  if (ReadSeparator(Text, Pos, FS.DateSeparator)) {
    if (!ReadNumber(Text, Unlimited, Pos, N3)) return false;
    switch (Order) {
      case doMDY:
        Year = N3, Month = N1, Day = N2;
        break;
      case doDMY:
        Year = N3, Month = N2, Day = N1;
        break;
      case doYMD:
        Year = N1, Month = N2, Day = N3;
        break;
    }
    Year = WidenYear(Year);
  } else {
    Year = ThisYear();
    // For doMDY and doYMD alike, two numbers are read as month then day.
    if (Order == doDMY) Day = N1, Month = N2;
    else Month = N1, Day = N2;
  }
  // This consumes the trailing separator of formats like "yyyy.MM.dd.", so "2024.01.31." is read
  // to its end.
  ReadSeparator(Text, Pos, FS.DateSeparator);
  SkipBlanks(Text, Pos);
  if (FS.FarEast && FS.ShortDateFormat.find("ddd") != std::string::npos) SkipFarEastTail(Text, Pos);
  // The date must be valid and every character consumed.
  return IsValidYMD(static_cast<uint16_t>(Year), static_cast<uint16_t>(Month), static_cast<uint16_t>(Day)) &&
         Pos > Len(Text);
}

int MonthByName(std::string_view Text, int Count) {
  if (Text.empty()) return 0;
  const TFormatSettings& FS = FormatSettings();
  for (int M = 1; M <= 12; ++M) {
    const std::string& Name = FS.LongMonthNames[static_cast<size_t>(M - 1)];
    if (Name.empty()) continue;
    // The first matching month wins, so an ambiguous prefix gives the earliest month.
    if (AnsiSameText(Copy(Text, 1, Count), Copy(Name, 1, Count))) return M;
  }
  return 0;
}

void PickMaskField(std::string_view Format, std::string_view Text, char Letter, int Count, int& Value, int Blank,
                   int Default) {
  Value = Default;
  Letter = AnsiUpperChar(Letter);
  // A text longer than the format leaves Value at Default.
  if (Len(Text) > Len(Format)) return;
  const std::string Upper = AnsiUpperCase(Format);
  // For example, Format "DD/MM/YYYY" with 'Y' and Count 1 finds Start 7.
  int Start = Pos(std::string(static_cast<size_t>(Count), Letter), Upper);
  if (Start == 0) return;
  // End is capped at the shorter length so At stays inside Text.
  const int End = std::min(Len(Upper), Len(Text));
  std::string Collected;
  // Collection follows only the run of Letter: in "31/01/2024" under "DD/MM/YYYY", 'M' collects
  // "01", which gives 1.
  for (int P = Start; P <= End && Upper[static_cast<size_t>(P - 1)] == Letter; ++P) {
    if (At(Text, P) != ' ' && Collected.size() < 20) Collected += At(Text, P);
  }
  if (Collected.empty()) {
    Value = Blank;
  } else if (Count == 1) {
    // Text that is not a number gives -1, which IsValidYMD rejects.
    Value = StrToIntDef(Collected, -1);
  } else {
    Value = MonthByName(Collected, Len(Collected));
    if (Value == 0) Value = -1;
  }
}

bool ParseMaskedDate(std::string_view Format, std::string_view Text, int& Day, int& Month, int& Year) {
  // Only a format without an "MMM" run leaves Month at 0 and falls back to digits; a failed or
  // blank name gives -1 and is not retried.
  PickMaskField(Format, Text, 'm', 3, Month, -1, 0);
  if (Month == 0) PickMaskField(Format, Text, 'm', 1, Month, -1, 0);
  // A format without a day or year place takes day 1 and the current year.
  PickMaskField(Format, Text, 'd', 1, Day, -1, 1);
  PickMaskField(Format, Text, 'y', 1, Year, -1, ThisYear());
  Year = WidenYear(Year);
  if (IsValidYMD(static_cast<uint16_t>(Year), static_cast<uint16_t>(Month), static_cast<uint16_t>(Day)))
    return true;
  int P = 1;
  // The fallback rescans the whole text and overwrites all three fields.
  return ScanDateText(Text, Format, P, Year, Month, Day);
}

bool TryTextToDate(std::string_view Format, std::string_view Text, TDateTime& Date) {
  if (Text.empty()) {
    Date = EmptyDate;
    return true;
  }
  int Day = 0, Month = 0, Year = 0;
  if (!ParseMaskedDate(Format, Text, Day, Month, Year)) return false;
  // TryEncodeDate makes the final check and builds the value.
  return TryEncodeDate(Year, Month, Day, Date);
}

TDateTime TextToDate(std::string_view Format, std::string_view Text) {
  TDateTime Date = EmptyDate;
  // The offending text fills the %s of the message or its caption.
  if (!TryTextToDate(Format, Text, Date)) throw EConvertError(vx::Format(InvalidDateFormat(), {std::string(Text)}));
  return Date;
}

TDateTime TextToDateDef(std::string_view Format, std::string_view Text, TDateTime Default) {
  TDateTime Date = EmptyDate;
  if (TryTextToDate(Format, Text, Date)) return Date;
  // The cast truncates toward zero: 45321.75 gives 45321 and -1.5 gives -1.
  return static_cast<TDateTime>(static_cast<long long>(Default));  // Trunc
}

std::string DateFormatFor(bool FourDigits) {
  switch (DateOrderOf(FormatSettings().ShortDateFormat)) {
    case doMDY:
      return FourDigits ? "MM/DD/YYYY" : "MM/DD/YY";
    case doYMD:
      return FourDigits ? "YYYY/MM/DD" : "YY/MM/DD";
    case doDMY:
    default:
      return FourDigits ? "DD/MM/YYYY" : "DD/MM/YY";
  }
}

std::string DateMaskFor(char BlanksChar, bool FourDigits) {
  std::string Mask;
  // The two-digit mask is the same for every order; only the four-digit mask puts the long year
  // first for doYMD.
  if (!FourDigits) Mask = "!99/99/99;1;";
  else if (DateOrderOf(FormatSettings().ShortDateFormat) == doYMD) Mask = "!9999/99/99;1;";
  else Mask = "!99/99/9999;1;";
  return Mask + BlanksChar;
}

}  // namespace vx
