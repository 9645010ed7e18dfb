/*
 * Formats strings, numbers and dates through picture strings. Each picture has an optional run of
 * "@" function groups, which ParseMask reads into a tMaskDescript, followed by a template.
 * TransformString maps value characters through template codes one by one. TransformNumber lays
 * the rounded digits into digit positions from right to left, adding the sign, decimal point and
 * thousands groups, and prints stars on overflow. FormatDatePicture replaces date and time tokens
 * with parts of the value. The system formats used by "@S", "@A" and "@T" come from a provider set
 * with SetSystemFormatsProvider, or from built-in defaults while none is set.
 */
#include "core/Picture.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "core/StrUtil.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"

namespace vx {
namespace {

inline int Len(std::string_view s) { return static_cast<int>(s.size()); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsDigitPosition(char c) { return c == '9' || c == '#' || c == '0'; }

char RegionalDecimalSeparator() { return FormatSettings().DecimalSeparator; }

TSystemFormats DefaultSystemFormats() {
  return {RegionalDecimalSeparator(), ' ', "yyyy.MM.dd", "hh.mm.ss", "yyyy.MM.dd hh:mm.ss"};
}

// Shared by all callers; nullptr means DefaultSystemFormats.
TSystemFormatsProvider gFormatsProvider = nullptr;

// The digits of |Value| rounded to Decimals places, an exact half of the
// binary value going to the even neighbour. False for NaN and the infinities.
bool RoundedDigits(long double Value, int Decimals, std::string& IntPart, std::string& FracPart) {
  // to_chars in fixed form gives the decimal digits of the exact binary value, rounded, without
  // the sign. For example -3.456 with 2 decimals gives IntPart "3" and FracPart "46"; with 0
  // decimals there is no point and FracPart is empty.
  if (!std::isfinite(Value)) return false;
  // The largest long double has 4933 integer digits.
  std::vector<char> text(5000 + static_cast<std::size_t>(Decimals));
  const auto res = std::to_chars(text.data(), text.data() + text.size(), std::fabs(Value), std::chars_format::fixed,
                                 Decimals);
  if (res.ec != std::errc()) return false;
  const std::string_view digits(text.data(), static_cast<std::size_t>(res.ptr - text.data()));
  const std::size_t point = digits.find('.');
  IntPart = std::string(digits.substr(0, point));
  FracPart = point == std::string_view::npos ? std::string() : std::string(digits.substr(point + 1));
  return true;
}

// How many value characters a string template consumes.
int TemplateTakes(std::string_view Tpl, bool Insert) {
  // A "\" skips its next character and consumes nothing; "=" consumes one. Code letters consume
  // one, and literals consume one unless Insert is set. "99-99" takes 4 with Insert and 5 without.
  int n = 0;
  for (std::size_t i = 0; i < Tpl.size(); ++i) {
    const char c = Tpl[i];
    const bool hasNext = i + 1 < Tpl.size();
    if (c == '\\' && hasNext) {
      ++i;
    } else if (c == '=' && hasNext) {
      ++i;
      ++n;
    } else if (std::string_view("x9#0!AaBbcC").find(c) != std::string_view::npos) {
      ++n;
    } else if (!Insert) {
      ++n;
    }
  }
  return n;
}

// The system's formats are written with FormatDateTime's letters, where "m"
// or "mm" right after an hour means minutes; our tokens read "MM" as the
// month, so those runs become "p" and "pp".
std::string PictureOfSystemFormat(std::string_view Format) {
  std::string out;
  bool afterHour = false;
  // afterHour is reset only by the next letter run, so in "hh:mm:ss" the "mm" still follows the
  // hour and the result is "hh:pp:ss". Runs of three or more M stay as month names.
  for (std::size_t i = 0; i < Format.size();) {
    const char c = Format[i];
    const char upper = HunUpperChar(c);
    if (upper < 'A' || upper > 'Z') {
      out += c;
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < Format.size() && HunUpperChar(Format[i + run]) == upper) ++run;
    if (upper == 'M' && afterHour && run <= 2)
      out.append(run, 'p');
    else
      out.append(Format.substr(i, run));
    afterHour = upper == 'H';
    i += run;
  }
  return out;
}

struct TDateParts {
  int Year = 0, Month = 0, Day = 0, DayOfWeek = 0, Hour = 0, Min = 0, Sec = 0;
};

TDateParts DecodeParts(TDateTime Value) {
  TDateParts p;
  // 9999-12-31 is day 2958465; beyond it (or not a number) there is no date.
  if (!std::isfinite(Value) || std::fabs(Value) >= 2958466.0) return p;
  int msec = 0;
  DecodeDate(Value, p.Year, p.Month, p.Day);
  DecodeTime(Value, p.Hour, p.Min, p.Sec, msec);
  // The weekday is set only for positive years; otherwise it stays 0 and dayName gives empty.
  if (p.Year > 0) p.DayOfWeek = DayOfWeek(Value);
  return p;
}

}  // namespace

TSystemFormatsProvider SetSystemFormatsProvider(TSystemFormatsProvider Provider) {
  // Returns the previous provider so a caller can put it back.
  TSystemFormatsProvider previous = gFormatsProvider;
  gFormatsProvider = Provider;
  return previous;
}

TSystemFormats CurrentSystemFormats() { return gFormatsProvider ? gFormatsProvider() : DefaultSystemFormats(); }

int ParseMask(tMaskDescript& Mask, std::string_view Picture) {
  // Reset on every call, with DecimalSep defaulting to the regional separator before any "@D"
  // overrides it.
  Mask = tMaskDescript{};
  Mask.DecimalSep = RegionalDecimalSeparator();
  Mask.Template = std::string(Picture);
  const int n = Len(Picture);
  int p = 1;
  auto at = [&](int i) { return Picture[static_cast<std::size_t>(i - 1)]; };
  // Groups repeat, each being "@" plus letters up to a blank or ";". With "@E_ 999", E takes "_"
  // as the thousands separator and the template starts at position 5. The return value is the
  // 1-based start, or length+1 when no template follows.
  while (p <= n && at(p) == '@') {
    ++p;
    while (p <= n && at(p) != ' ' && at(p) != ';') {
      const char code = at(p++);
      // The letters that take the next character as their argument, whatever it is.
      if (std::string_view("FED+-").find(code) != std::string_view::npos) {
        // A letter that takes an argument but ends the picture is dropped.
        if (p > n) break;
        const char arg = at(p++);
        switch (code) {
          case 'F': Mask.FillChar = arg; break;
          case 'E': Mask.ThousandsSep = arg; break;
          case 'D': Mask.DecimalSep = arg; break;
          case '+': Mask.PlusSign = arg; break;
          default: Mask.MinusSign = arg; break;
        }
        continue;
      }
      switch (code) {
        case 'U': Mask.Upper = true; break;
        case 'L': Mask.Lower = true; break;
        case 'R': Mask.Insert = true; break;
        case 'J': Mask.Justify = true; break;
        case 'C': Mask.PadToTemplate = true; break;
        case 'S': Mask.SystemFormat = 1; break;
        case 'A': Mask.SystemFormat = 2; break;
        case 'T': Mask.SystemFormat = 3; break;
        case 'I': Mask.ShowPlus = true; break;
        case 'N': Mask.Signed = false; break;
        case 'M': Mask.NoLeadingZero = true; break;
        case 'Q': Mask.BlankZero = true; break;
        default: break;  // other characters of a group mean nothing
      }
    }
    if (p <= n) ++p;  // the blank or ";" that ended the group
  }
  Mask.TemplatePos = p;
  return p;
}

std::string TransformString(std::string_view Value, std::string_view Picture) {
  if (Picture.empty()) return std::string(Value);
  tMaskDescript mask;
  const int start = ParseMask(mask, Picture);
  // Without a template every value character passes through "x", so only the fill and case
  // functions apply.
  const std::string tpl = start > Len(Picture) ? std::string(Value.size(), 'x')
                                               : std::string(Picture.substr(static_cast<std::size_t>(start - 1)));
  std::string value(Value);
  const int takes = TemplateTakes(tpl, mask.Insert);
  // Pads with blanks up to what the template consumes, so the template is filled out to its end.
  if (mask.PadToTemplate && Len(value) < takes) value.append(static_cast<std::size_t>(takes - Len(value)), ' ');
  // Moves trailing blanks to the front, right-justifying the value within its length.
  if (mask.Justify) {
    const std::string trimmed = RTrimStr(value);
    value = std::string(value.size() - trimmed.size(), ' ') + trimmed;
  }

  std::string out;
  std::size_t i = 0;  // read position in value
  // Stops when either the template or the value runs out, so a short value gives a short result.
  // Template "99-99" with "1234" gives "12-4", because the literal "-" consumes "3"; with "@R" the
  // same gives "12-34".
  for (std::size_t t = 0; t < tpl.size() && i < value.size(); ++t) {
    // Blanks in the value become the fill character before any template test.
    const char c = value[i] == ' ' ? mask.FillChar : value[i];
    const char tc = tpl[t];
    const bool hasNext = t + 1 < tpl.size();
    bool consumes = true;
    char o;
    switch (tc) {
      case 'x': o = c; break;
      case '9': o = IsDigit(c) ? c : mask.FillChar; break;
      case '#': o = IsDigit(c) || c == '+' || c == '-' || c == '.' ? c : mask.FillChar; break;
      case '0': o = IsDigit(c) ? c : '0'; break;
      case '!': o = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? c : mask.FillChar; break;
      case 'A': o = HunUpperChar(c); o = IsDigit(o) || (o >= 'A' && o <= 'Z') ? o : mask.FillChar; break;
      case 'a': o = HunLowerChar(c); o = IsDigit(o) || (o >= 'a' && o <= 'z') ? o : mask.FillChar; break;
      case 'B': o = HunUpperChar(c); o = o >= 'A' && o <= 'Z' ? o : mask.FillChar; break;
      case 'b': o = HunLowerChar(c); o = o >= 'a' && o <= 'z' ? o : mask.FillChar; break;
      default:
        // "\" prints the next template character and keeps the value character; "=" prints it in
        // place of one value character.
        if ((tc == '\\' || tc == '=') && hasNext) {
          o = tpl[++t];
          consumes = tc == '=';
        } else {
          o = tc;
          consumes = !mask.Insert;
        }
        break;
    }
    // Upper and Lower apply to literals as well as to value characters.
    if (mask.Upper)
      o = HunUpperChar(o);
    else if (mask.Lower)
      o = HunLowerChar(o);
    out += o;
    if (consumes) ++i;
  }
  return out;
}

std::string TransformNumber(std::string_view Picture, long double Value) {
  // A "," in the picture becomes ".", including inside the "@" groups, and a trailing point is
  // dropped.
  std::string pic = ReplaceAllStr(Picture, ",", ".");
  if (!pic.empty() && pic.back() == '.') pic.pop_back();

  tMaskDescript mask;
  int start = ParseMask(mask, pic);
  const bool negative = Value < 0;
  // With no template, one "9" is used per digit of the value rounded to an integer, plus one for a
  // minus sign, then ".99". For example, -12.345 gets "999.99".
  if (start > Len(pic)) {
    start = Len(pic) + 1;
    // As many digits as the value rounded to an integer has, its minus sign included.
    std::string whole, unused;
    const bool finite = RoundedDigits(Value, 0, whole, unused);
    pic.append(finite ? whole.size() + (negative && whole != "0" ? 1 : 0) : 1, '9');
    pic += ".99";
  }
  // "@S" takes both separators from the system formats, overriding "@E" and "@D".
  if (mask.SystemFormat == 1) {
    const TSystemFormats formats = CurrentSystemFormats();
    mask.ThousandsSep = formats.ThousandSeparator;
    mask.DecimalSep = formats.DecimalSeparator;
  }

  // The template runs from `start` to `end` (exclusive, 0-based); `point` is
  // the index of its decimal point or npos.
  const std::size_t first = static_cast<std::size_t>(start - 1);
  std::size_t point = pic.find('.', first);
  std::size_t end = pic.size();
  if (point != std::string::npos) {
    const std::size_t second = pic.find('.', point + 1);
    // A second point ends the template, so anything after it is ignored.
    if (second != std::string::npos) end = second;
  }
  int intDigits = 0, decDigits = 0;
  for (std::size_t i = first; i < (point == std::string::npos ? end : point); ++i) intDigits += IsDigitPosition(pic[i]);
  if (point != std::string::npos)
    for (std::size_t i = point + 1; i < end; ++i) decDigits += IsDigitPosition(pic[i]);

  // An "N" fixes where the sign goes. Without one, a shown sign floats left of the digits and
  // takes one integer position.
  const bool hasSignPosition = pic.find('N', first) < end;
  const bool floatingSign = !hasSignPosition && (mask.ShowPlus || negative) && mask.Signed;
  if (floatingSign) --intDigits;

  std::string intPart, fracPart;
  const bool finite = RoundedDigits(Value, decDigits, intPart, fracPart);
  const char sign = negative ? mask.MinusSign : mask.PlusSign;

  // Overflow repeats the template with every digit position as "*": "99.9" with 123.4 gives
  // "**.*".
  if (!finite || Len(intPart) > intDigits) {
    std::string stars;
    for (std::size_t i = first; i < end; ++i) stars += IsDigitPosition(pic[i]) ? '*' : pic[i];
    return stars;
  }

  // Built from right to left into `rev`, reversed at the end.
  const bool blankZero = mask.BlankZero && Value == 0;
  std::string rev;
  std::size_t pos = end;  // one past the position being written, walking left
  if (point != std::string::npos) {
    int f = Len(fracPart);
    // FracPart has exactly decDigits digits, so reading it from its end lines up with the digit
    // positions walked from the right.
    for (; pos > point + 1; --pos) {
      const char tc = pic[pos - 1];
      if (!IsDigitPosition(tc))
        rev += tc;
      else if (blankZero)
        rev += tc == '0' ? '0' : mask.FillChar;
      else
        rev += f > 0 ? fracPart[static_cast<std::size_t>(--f)] : '0';
    }
    rev += blankZero ? mask.FillChar : mask.DecimalSep;
    pos = point;
  }

  // A zero integer part writes no digits, leaving the leading zero to the rules below.
  int digitsLeft = intPart == "0" ? 0 : Len(intPart);  // digits of the integer part not yet written
  bool signPending = true;
  int groupCount = 0;
  for (; pos > first; --pos) {
    const char tc = pic[pos - 1];
    if (tc == 'N' && (mask.ShowPlus || negative)) {
      rev += sign;
    } else if (tc != 'N' && !IsDigitPosition(tc)) {
      rev += tc;
    } else if (digitsLeft > 0) {
      rev += intPart[static_cast<std::size_t>(--digitsLeft)];
    } else if (!mask.BlankZero && !mask.NoLeadingZero && (rev.empty() || rev.back() == mask.DecimalSep)) {
      rev += '0';
    } else if (signPending && floatingSign) {
      rev += sign;
      signPending = false;
    } else {
      rev += tc == '0' ? '0' : mask.FillChar;
    }
    // Every third position written, not counting separators, adds a separator when more positions
    // lie left and the next is not ".". It is the thousands separator while digits remain, else a
    // blank. "@E_ 9999999" with 1234567 gives "1_234_567".
    if (mask.ThousandsSep != 0 && ++groupCount == 3 && pos - 1 > first && pic[pos - 2] != '.') {
      groupCount = 0;
      rev += digitsLeft > 0 ? mask.ThousandsSep : ' ';
    }
  }
  const std::string out(rev.rbegin(), rev.rend());
  // A blank just before the point becomes "0", so " .5" reads "0.5".
  return ReplaceAllStr(ReplaceAllStr(out, " .", "0."), " ,", "0,");
}

std::string TransformInt(int Value, std::string_view Picture) { return TransformNumber(Picture, Value); }

std::string FormatIntDigits(int Value, int Len, int Dec) { return FormatFloatDigits(Value, Len, Dec); }

std::string FormatFloatDigits(long double Value, int Len, int Dec) {
  // Len nines, and a point and Dec nines when Dec is positive; (3.14, 5, 2) uses "99999.99".
  std::string picture = RepeatChar('9', Len);
  if (Dec > 0) {
    picture += '.';
    picture.append(static_cast<std::size_t>(Dec), '9');
  }
  return TransformNumber(picture, Value);
}
std::string FormatDatePicture(std::string_view Picture, TDateTime Value) {
  tMaskDescript mask;
  const int start = ParseMask(mask, Picture);
  // An empty picture uses the system date-and-time format, as "@S" does.
  if (Picture.empty()) mask.SystemFormat = 1;
  std::string tpl;
  if (mask.SystemFormat >= 1 && mask.SystemFormat <= 3) {
    const TSystemFormats formats = CurrentSystemFormats();
    tpl = PictureOfSystemFormat(mask.SystemFormat == 1   ? formats.DateTimeFormat
                                : mask.SystemFormat == 2 ? formats.DateFormat
                                                         : formats.TimeFormat);
  } else if (start <= Len(Picture)) {
    tpl = std::string(Picture.substr(static_cast<std::size_t>(start - 1)));
  }

  const TDateParts p = DecodeParts(Value);
  const TFormatSettings& fs = FormatSettings();
  auto number = [](int value, int digits) { return ZeroPadInt(value, digits); };
  auto monthName = [&](bool longName) {
    if (p.Month < 1) return std::string();
    return (longName ? fs.LongMonthNames : fs.ShortMonthNames)[static_cast<std::size_t>(p.Month - 1)];
  };
  auto dayName = [&](bool longName) {
    if (p.DayOfWeek < 1) return std::string();
    return (longName ? fs.LongDayNames : fs.ShortDayNames)[static_cast<std::size_t>(p.DayOfWeek - 1)];
  };
  struct Token {
    std::string_view Text;
    int Kind;
  };
  // Longer tokens come first so "MMMM" wins over "MM". Matching ignores case, so "mm" means the
  // month here and minutes are written only with P or PP.
  static constexpr Token kTokens[] = {{"YYYY", 0}, {"YY", 1},  {"MMMM", 2}, {"MMM", 3}, {"MM", 4}, {"M", 5},
                                      {"DDDD", 6}, {"DDD", 7}, {"DD", 8},   {"D", 9},   {"HH", 10}, {"H", 11},
                                      {"PP", 12},  {"P", 13},  {"SS", 14},  {"S", 15}};
  std::string out;
  for (std::size_t i = 0; i < tpl.size();) {
    const Token* match = nullptr;
    for (const Token& t : kTokens) {
      if (tpl.size() - i < t.Text.size()) continue;
      if (UpperCase(std::string_view(tpl).substr(i, t.Text.size())) == t.Text) {
        match = &t;
        break;
      }
    }
    if (match == nullptr) {
      // Characters that start no token are copied unchanged.
      out += tpl[i++];
      continue;
    }
    switch (match->Kind) {
      case 0: out += number(p.Year, 4); break;
      case 1: out += number(p.Year % 100, 2); break;
      case 2: out += monthName(true); break;
      case 3: out += monthName(false); break;
      case 4: out += number(p.Month, 2); break;
      case 5: out += std::to_string(p.Month); break;
      case 6: out += dayName(true); break;
      case 7: out += dayName(false); break;
      case 8: out += number(p.Day, 2); break;
      case 9: out += std::to_string(p.Day); break;
      case 10: out += number(p.Hour, 2); break;
      case 11: out += std::to_string(p.Hour); break;
      case 12: out += number(p.Min, 2); break;
      case 13: out += std::to_string(p.Min); break;
      case 14: out += number(p.Sec, 2); break;
      default: out += std::to_string(p.Sec); break;
    }
    i += match->Text.size();
  }
  return out;
}

}  // namespace vx
