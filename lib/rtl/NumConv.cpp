#include "rtl/NumConv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#include "rtl/Exceptions.h"

namespace vx {
namespace {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// --- Val: integers ----------------------------------------------------------

// Reads an integer whose decimal form must lie in [-(Max+1), Max] and whose
// hexadecimal form may use 0..UMax (bit pattern kept).
void ValInteger(std::string_view S, int64_t& Value, int& Code, uint64_t Max, uint64_t UMax) {
  std::size_t i = 0, n = S.size();
  Value = 0;
  while (i < n && S[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
  bool hex = false;
  if (i < n && (S[i] == '$' || S[i] == 'x' || S[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  uint64_t limit = hex ? UMax : Max + (negative ? 1 : 0);
  uint64_t acc = 0;
  bool any = false;
  for (; i < n; ++i) {
    int digit = hex ? HexDigitValue(S[i]) : (IsDigit(S[i]) ? S[i] - '0' : -1);
    if (digit < 0) break;
    unsigned base = hex ? 16 : 10;
    if (acc > (limit - digit) / base) break;  // this digit would leave the range
    acc = acc * base + digit;
    any = true;
  }
  // The bit pattern of a hexadecimal value is kept; a decimal one is in range.
  int64_t magnitude = static_cast<int64_t>(acc);
  if (hex && UMax <= UINT32_MAX) magnitude = static_cast<int32_t>(static_cast<uint32_t>(acc));
  Value = negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(magnitude)) : magnitude;
  Code = (any && i == n) ? 0 : static_cast<int>(i) + 1;
}

// --- Reals as text --------------------------------------------------------------

// The scanned parts of a real written as text: Digits without the point,
// IntCount of them before it, and the exponent after "E".
struct TNumberText {
  bool Negative = false;
  std::string Digits;
  int IntCount = 0;
  long Exponent = 0;
};

// Scans sign, digits, Point and fraction, exponent from S[i]; stops at the
// first character that does not fit. Returns whether a number was read
// (at least one digit); i is left after the last character taken.
bool ScanNumber(std::string_view S, std::size_t& i, char Point, TNumberText& t) {
  std::size_t n = S.size();
  if (i < n && (S[i] == '+' || S[i] == '-')) t.Negative = S[i++] == '-';
  while (i < n && IsDigit(S[i])) t.Digits += S[i++];
  t.IntCount = static_cast<int>(t.Digits.size());
  if (i < n && S[i] == Point) {
    ++i;
    while (i < n && IsDigit(S[i])) t.Digits += S[i++];
  }
  if (t.Digits.empty()) return false;
  if (i < n && (S[i] == 'E' || S[i] == 'e')) {
    std::size_t j = i + 1;
    bool negExp = false;
    if (j < n && (S[j] == '+' || S[j] == '-')) negExp = S[j++] == '-';
    if (j < n && IsDigit(S[j])) {
      long e = 0;
      for (; j < n && IsDigit(S[j]); ++j) e = std::min(e * 10 + (S[j] - '0'), 100000L);
      t.Exponent = negExp ? -e : e;
      i = j;
    }
  }
  return true;
}

// The value of scanned text. False when it lies beyond the real range; a value
// too small for it becomes zero.
bool NumberValue(const TNumberText& t, long double& Value) {
  std::string text(1, '0');
  text.append(t.Digits, 0, t.IntCount);
  text += '.';
  text.append(t.Digits, t.IntCount);
  text += 'e';
  text.append(std::to_string(t.Exponent));
  long double v = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    std::size_t first = t.Digits.find_first_not_of('0');
    if (first != std::string::npos && t.IntCount - static_cast<long>(first) + t.Exponent > 0) return false;
    v = 0;
  } else if (result.ec != std::errc()) {
    return false;
  }
  Value = t.Negative ? -v : v;
  return true;
}

// Whole-text real in the settings' notation: blanks around it are allowed.
bool ScanWholeNumber(std::string_view S, char Point, TNumberText& t) {
  std::size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  if (!ScanNumber(S, i, Point, t)) return false;
  while (i < S.size() && S[i] == ' ') ++i;
  return i == S.size();
}

// --- Decimal digits of a value ------------------------------------------------

// value = 0.Digits × 10^Exponent; Digits has no leading or trailing zeros and is
// empty for zero (which then has Exponent 0 and no sign).
struct TDecimal {
  bool Negative = false;
  int Exponent = 0;
  std::string Digits;
  bool IsZero() const { return Digits.empty(); }
};

void Normalize(TDecimal& d) {
  std::size_t first = d.Digits.find_first_not_of('0');
  if (first == std::string::npos) {
    d = TDecimal();
    return;
  }
  d.Digits.erase(0, first);
  d.Exponent -= static_cast<int>(first);
  d.Digits.erase(d.Digits.find_last_not_of('0') + 1);
}

// The value rounded to 18 significant digits, as the class library's decimal
// conversion of an Extended gives them.
TDecimal DecimalOf(long double v) {
  TDecimal d;
  if (v == 0) return d;
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 17);
  std::string_view text(buf, result.ptr - buf);  // d.ddddddddddddddddde±x
  std::size_t e = text.find('e');
  d.Digits.assign(1, text[0]);
  d.Digits.append(text.substr(2, e - 2));
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  d.Exponent = exponent + 1;
  d.Negative = v < 0;
  Normalize(d);
  return d;
}

TDecimal DecimalOf(Currency c) {
  TDecimal d;
  int64_t s = c.Scaled();
  uint64_t magnitude = s < 0 ? 0 - static_cast<uint64_t>(s) : static_cast<uint64_t>(s);
  d.Digits = std::to_string(magnitude);
  d.Exponent = static_cast<int>(d.Digits.size()) - 4;
  d.Negative = s < 0;
  Normalize(d);
  return d;
}

// Keeps at most Precision significant digits and at most Decimals digits
// after the point; a dropped part of half or more rounds up the magnitude.
TDecimal Rounded(TDecimal d, int Precision, int Decimals) {
  if (d.IsZero()) return d;
  long keep = std::min<long>(Precision, static_cast<long>(d.Exponent) + Decimals);
  if (keep < 0) return TDecimal();
  if (keep >= static_cast<long>(d.Digits.size())) return d;
  bool up = d.Digits[keep] >= '5';
  d.Digits.resize(keep);
  if (up) {
    int i = static_cast<int>(keep) - 1;
    while (i >= 0 && d.Digits[i] == '9') d.Digits[i--] = '0';
    if (i >= 0) {
      ++d.Digits[i];
    } else {
      d.Digits.insert(d.Digits.begin(), '1');
      ++d.Exponent;
    }
  }
  Normalize(d);
  return d;
}

// Digits before the point ("" when none) and after it (with leading zeros).
std::string IntDigits(const TDecimal& d) {
  if (d.Exponent <= 0) return "";
  std::string s = d.Digits.substr(0, d.Exponent);
  s.resize(d.Exponent, '0');
  return s;
}

std::string FracDigits(const TDecimal& d) {
  if (d.Exponent >= static_cast<int>(d.Digits.size())) return "";
  if (d.Exponent < 0) return std::string(-d.Exponent, '0') + d.Digits;
  return d.Digits.substr(d.Exponent);
}

std::string Grouped(const std::string& digits, char Separator) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    out += digits[i];
    std::size_t right = digits.size() - 1 - i;
    if (right > 0 && right % 3 == 0) out += Separator;
  }
  return out;
}

std::string ExponentText(int e, bool PlusSign, int MinDigits) {
  std::string digits = std::to_string(e < 0 ? -e : e);
  if (static_cast<int>(digits.size()) < MinDigits) digits.insert(0, MinDigits - digits.size(), '0');
  return (e < 0 ? "-" : (PlusSign ? "+" : "")) + digits;
}

// "d,dddE±x" of a rounded decimal; the mantissa is padded with zeros to
// MantissaDigits (0: no padding).
std::string Scientific(const TDecimal& d, int MantissaDigits, bool PlusSign, int MinExpDigits, char Point) {
  std::string digits = d.IsZero() ? "0" : d.Digits;
  if (static_cast<int>(digits.size()) < MantissaDigits) digits.resize(MantissaDigits, '0');
  std::string out(1, digits[0]);
  if (digits.size() > 1) out += Point + digits.substr(1);
  return out + "E" + ExponentText(d.IsZero() ? 0 : d.Exponent - 1, PlusSign, MinExpDigits);
}

std::string Signed(const TDecimal& d, std::string text) { return d.Negative ? "-" + text : text; }

std::string GeneralText(const TDecimal& base, int Precision, int MinExpDigits, char Point) {
  TDecimal d = Rounded(base, Precision, 9999);
  if (d.IsZero()) return "0";
  if (d.Exponent > Precision || d.Exponent < -3) return Signed(d, Scientific(d, 0, false, MinExpDigits, Point));
  std::string ip = IntDigits(d), fp = FracDigits(d);
  return Signed(d, (ip.empty() ? "0" : ip) + (fp.empty() ? "" : Point + fp));
}

// The unsigned fixed-point text with Decimals decimals, thousand separators
// when Separator is not 0. False when the integer part needs more than
// Precision digits.
bool FixedText(const TDecimal& base, int Precision, int Decimals, char Point, char Separator, TDecimal& d,
               std::string& text) {
  d = Rounded(base, Precision, Decimals);
  if (d.Exponent > Precision) return false;
  std::string ip = IntDigits(d), fp = FracDigits(d);
  if (ip.empty()) ip.assign(1, '0');
  text = Separator ? Grouped(ip, Separator) : ip;
  if (Decimals > 0) {
    fp.resize(Decimals, '0');
    text += Point;
    text += fp;
  }
  return true;
}

std::string CurrencyText(const std::string& number, bool negative, const TFormatSettings& fs) {
  static const char* const kPositive[] = {"$1", "1$", "$ 1", "1 $"};
  static const char* const kNegative[] = {"($1)", "-$1", "$-1",  "$1-",  "(1$)", "-1$",  "1-$",  "1$-",
                                          "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
  const char* pattern = negative ? kNegative[fs.NegCurrFormat % 16] : kPositive[fs.CurrencyFormat % 4];
  std::string out;
  for (const char* p = pattern; *p; ++p) {
    if (*p == '$')
      out += fs.CurrencyString;
    else if (*p == '1')
      out += number;
    else
      out += *p;
  }
  return out;
}

std::string SpecialText(long double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

std::string FormatDecimal(const TDecimal& base, TFloatFormat Format, int Precision, int Digits,
                          const TFormatSettings& fs) {
  Precision = std::clamp(Precision, 1, 19);
  char point = fs.DecimalSeparator;
  switch (Format) {
    case ffExponent: {
      TDecimal d = Rounded(base, Precision, 9999);
      return Signed(d, Scientific(d, Precision, true, std::clamp(Digits, 0, 4), point));
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      int decimals = std::clamp(Digits, 0, 18);
      TDecimal d;
      std::string text;
      if (!FixedText(base, Precision, decimals, point, Format == ffFixed ? 0 : fs.ThousandSeparator, d, text))
        return GeneralText(base, Precision, 0, point);
      if (Format == ffCurrency) return CurrencyText(text, d.Negative, fs);
      return Signed(d, text);
    }
    case ffGeneral:
    default:
      return GeneralText(base, Precision, std::clamp(Digits, 0, 4), point);
  }
}

// --- Format pictures ---------------------------------------------------------

// The sections of a picture, split at ";" outside quoted text.
std::vector<std::string_view> Sections(std::string_view f) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';' && out.size() < 2) {
      out.push_back(f.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(f.substr(start));
  return out;
}

struct TPicture {
  int IntPlaces = 0;  // "0" and "#" before the decimal point
  int IntForced = 0;  // integer places from the leftmost "0" on
  int DecPlaces = 0;  // "0" and "#" after the decimal point
  int DecForced = 0;  // decimal places up to the last "0"
  bool Thousands = false;
  bool Scientific = false;
};

// Walks a section, calling Visit(kind, i, length) for each token: 'q' quoted
// text (without its quotes), '0'/'#' digit places, '.' the decimal point, ','
// a thousands mark, 'E' an exponent spec (length covers "E+" and its zeros),
// 'l' any other literal character. Tokens after an exponent are literals.
template <typename F>
void Tokens(std::string_view s, F Visit) {
  bool afterExponent = false;
  for (std::size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c == '\'' || c == '"') {
      std::size_t end = s.find(c, i + 1);
      if (end == std::string_view::npos) end = s.size();
      Visit('q', i + 1, end - i - 1);
      i = std::min(end + 1, s.size());
    } else if (!afterExponent && (c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      std::size_t j = i + 2;
      while (j < s.size() && j - (i + 2) < 4 && s[j] == '0') ++j;
      Visit('E', i, j - i);
      afterExponent = true;
      i = j;
    } else if (!afterExponent && (c == '0' || c == '#' || c == '.' || c == ',')) {
      Visit(c, i, 1);
      ++i;
    } else {
      Visit('l', i, 1);
      ++i;
    }
  }
}

TPicture Analyze(std::string_view s) {
  TPicture p;
  bool point = false;
  int leftmostZero = -1;
  Tokens(s, [&](char kind, std::size_t, std::size_t) {
    if (kind == '.') {
      point = true;
    } else if (kind == ',') {
      p.Thousands = true;
    } else if (kind == 'E') {
      p.Scientific = true;
    } else if (kind == '0' || kind == '#') {
      if (!point) {
        if (kind == '0' && leftmostZero < 0) leftmostZero = p.IntPlaces;
        ++p.IntPlaces;
      } else {
        ++p.DecPlaces;
        if (kind == '0') p.DecForced = p.DecPlaces;
      }
    }
  });
  p.IntForced = leftmostZero < 0 ? 0 : p.IntPlaces - leftmostZero;
  return p;
}

// The magnitude rounded as the section shows it (for choosing the section).
TDecimal SectionValue(const TDecimal& base, const TPicture& p, int Precision) {
  if (p.Scientific) return Rounded(base, std::max(1, p.IntPlaces + p.DecPlaces), 9999);
  return Rounded(base, Precision, p.DecPlaces);
}

std::string FormatSection(std::string_view s, const TDecimal& base, bool withMinus, int Precision,
                          const TFormatSettings& fs) {
  TPicture p = Analyze(s);
  TDecimal d = SectionValue(base, p, Precision);
  int exponent = 0;
  if (p.Scientific && !d.IsZero()) {
    exponent = d.Exponent - p.IntPlaces;
    d.Exponent = p.IntPlaces;
  }
  std::string ip = IntDigits(d), fp = FracDigits(d);
  if (static_cast<int>(ip.size()) < p.IntForced) ip.insert(0, p.IntForced - ip.size(), '0');
  if (static_cast<int>(fp.size()) < p.DecForced) fp.resize(p.DecForced, '0');
  const int extra = static_cast<int>(ip.size()) - p.IntPlaces;

  std::string out = withMinus && !d.IsZero() ? "-" : "";
  auto putInt = [&](int index) {
    out += ip[index];
    int right = static_cast<int>(ip.size()) - 1 - index;
    if (p.Thousands && right > 0 && right % 3 == 0) out += fs.ThousandSeparator;
  };
  int intSeen = 0, decSeen = 0;
  bool point = false;
  Tokens(s, [&](char kind, std::size_t i, std::size_t len) {
    switch (kind) {
      case 'q':
        out.append(s.substr(i, len));
        break;
      case 'l':
        out += s[i];
        break;
      case ',':
        break;
      case '.':
        if (point) break;  // only the first point counts
        point = true;
        if (p.IntPlaces == 0)
          for (int k = 0; k < static_cast<int>(ip.size()); ++k) putInt(k);
        if (!fp.empty()) out += fs.DecimalSeparator;
        break;
      case 'E':
        out += s[i];
        out += ExponentText(exponent, s[i + 1] == '+', std::max<int>(1, static_cast<int>(len) - 2));
        break;
      default:  // a digit place
        if (!point) {
          if (intSeen == 0)
            for (int k = 0; k < extra; ++k) putInt(k);
          int index = extra + intSeen++;
          if (index >= 0) putInt(index);
        } else if (decSeen < static_cast<int>(fp.size())) {
          out += fp[decSeen++];
        }
    }
  });
  return out;
}

// FormatFloat and FormatCurr over the decimal digits of the value; Precision
// is the number of significant digits the value carries (15 for a real).
std::string FormatPicture(std::string_view Format, const TDecimal& base, int Precision, const TFormatSettings& fs) {
  std::vector<std::string_view> sections = Sections(Format);
  TPicture p0 = Analyze(sections[0]);
  // An empty first section, or a value of more than 18 integer digits that a
  // picture cannot show, takes the general form.
  bool general = sections[0].empty() || (!p0.Scientific && base.Exponent > 18);
  bool zero = general ? base.IsZero() : SectionValue(base, p0, Precision).IsZero();
  if (zero && sections.size() > 2 && !sections[2].empty())
    return FormatSection(sections[2], TDecimal(), false, Precision, fs);
  TDecimal magnitude = base;
  magnitude.Negative = false;
  if (base.Negative && !zero && sections.size() > 1 && !sections[1].empty())
    return FormatSection(sections[1], magnitude, false, Precision, fs);
  if (general) return GeneralText(base, Precision, 0, fs.DecimalSeparator);
  return FormatSection(sections[0], magnitude, base.Negative, Precision, fs);
}

bool ParseFloat(std::string_view S, long double& Value, const TFormatSettings& fs) {
  TNumberText t;
  return ScanWholeNumber(S, fs.DecimalSeparator, t) && NumberValue(t, Value) && std::isfinite(Value);
}

[[noreturn]] void InvalidFloat(std::string_view S) {
  throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
}

}  // namespace

// --- Integers ---------------------------------------------------------------

int HexDigitValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

std::string IntToHex(int64_t Value, int Digits) {
  char buf[32];
  auto result = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(Value), 16);
  std::string s(buf, result.ptr);
  for (char& c : s) c = static_cast<char>(c >= 'a' ? c - 32 : c);
  if (static_cast<int>(s.size()) < Digits) s.insert(0, Digits - s.size(), '0');
  return s;
}

std::string IntToHex(unsigned Value, int Digits) { return IntToHex(static_cast<int64_t>(Value), Digits); }

std::string IntToHex(int Value, int Digits) { return IntToHex(static_cast<unsigned>(Value), Digits); }

void Val(std::string_view S, int64_t& Value, int& Code) { ValInteger(S, Value, Code, INT64_MAX, UINT64_MAX); }

void Val(std::string_view S, int& Value, int& Code) {
  int64_t v = 0;
  ValInteger(S, v, Code, INT32_MAX, UINT32_MAX);
  Value = static_cast<int>(v);
}

void Val(std::string_view S, long double& Value, int& Code) {
  std::size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  TNumberText t;
  Value = 0;
  bool any = ScanNumber(S, i, '.', t);
  if (any && !NumberValue(t, Value)) Value = t.Negative ? -HUGE_VALL : HUGE_VALL;
  Code = (any && i == S.size()) ? 0 : static_cast<int>(i) + 1;
}

void Val(std::string_view S, double& Value, int& Code) {
  long double v = 0;
  Val(S, v, Code);
  Value = static_cast<double>(v);
}

bool TryStrToInt(std::string_view S, int& Value) {
  int code = 0, v = 0;
  Val(S, v, code);
  if (code == 0) Value = v;
  return code == 0;
}

bool TryStrToInt64(std::string_view S, int64_t& Value) {
  int code = 0;
  int64_t v = 0;
  Val(S, v, code);
  if (code == 0) Value = v;
  return code == 0;
}

int StrToInt(std::string_view S) {
  int v = 0;
  if (!TryStrToInt(S, v)) throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
  return v;
}

int64_t StrToInt64(std::string_view S) {
  int64_t v = 0;
  if (!TryStrToInt64(S, v)) throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
  return v;
}

int StrToIntDef(std::string_view S, int Default) {
  int v = Default;
  return TryStrToInt(S, v) ? v : Default;
}

int64_t StrToInt64Def(std::string_view S, int64_t Default) {
  int64_t v = Default;
  return TryStrToInt64(S, v) ? v : Default;
}

// --- Reals ------------------------------------------------------------------

bool TryStrToFloat(std::string_view S, long double& Value, const TFormatSettings& Settings) {
  long double v = 0;
  if (!ParseFloat(S, v, Settings)) return false;
  Value = v;
  return true;
}

bool TryStrToFloat(std::string_view S, double& Value, const TFormatSettings& Settings) {
  long double v = 0;
  if (!ParseFloat(S, v, Settings) || std::fabs(v) > static_cast<long double>(__DBL_MAX__)) return false;
  Value = static_cast<double>(v);
  return true;
}

long double StrToFloat(std::string_view S, const TFormatSettings& Settings) {
  long double v = 0;
  if (!ParseFloat(S, v, Settings)) InvalidFloat(S);
  return v;
}

long double StrToFloatDef(std::string_view S, long double Default, const TFormatSettings& Settings) {
  long double v = 0;
  return ParseFloat(S, v, Settings) ? v : Default;
}

std::string FloatToStr(long double Value, const TFormatSettings& Settings) {
  return FloatToStrF(Value, ffGeneral, 15, 0, Settings);
}

std::string FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits,
                        const TFormatSettings& Settings) {
  if (!std::isfinite(Value)) return SpecialText(Value);
  return FormatDecimal(DecimalOf(Value), Format, std::min(Precision, 18), Digits, Settings);
}

std::string FormatFloat(std::string_view Format, long double Value, const TFormatSettings& Settings) {
  if (!std::isfinite(Value)) return SpecialText(Value);
  return FormatPicture(Format, DecimalOf(Value), 15, Settings);
}

// --- Currency ---------------------------------------------------------------

std::string CurrToStr(Currency Value, const TFormatSettings& Settings) {
  return CurrToStrF(Value, ffGeneral, 0, Settings);
}

std::string CurrToStrF(Currency Value, TFloatFormat Format, int Digits, const TFormatSettings& Settings) {
  return FormatDecimal(DecimalOf(Value), Format, 19, Digits, Settings);
}

std::string FormatCurr(std::string_view Format, Currency Value, const TFormatSettings& Settings) {
  return FormatPicture(Format, DecimalOf(Value), 19, Settings);
}

bool TryStrToCurr(std::string_view S, Currency& Value, const TFormatSettings& Settings) {
  TNumberText t;
  if (!ScanWholeNumber(S, Settings.DecimalSeparator, t)) return false;
  // Exact decimal arithmetic: the scaled integer is the digits up to four
  // places after the point; the rest decides the rounding.
  TDecimal d;
  d.Digits = t.Digits;
  d.Exponent = static_cast<int>(std::clamp<long>(t.IntCount + t.Exponent, -100000, 100000));
  Normalize(d);
  int scaledDigits = d.Exponent + 4;
  if (scaledDigits > 19) return false;
  unsigned __int128 scaled = 0;
  for (int k = 0; k < scaledDigits; ++k)
    scaled = scaled * 10 + (k < static_cast<int>(d.Digits.size()) ? d.Digits[k] - '0' : 0);
  if (scaledDigits >= 0 && scaledDigits < static_cast<int>(d.Digits.size())) {
    char next = d.Digits[scaledDigits];
    bool more = scaledDigits + 1 < static_cast<int>(d.Digits.size());
    if (next > '5' || (next == '5' && (more || scaled % 2 == 1))) ++scaled;
  }
  unsigned __int128 limit = static_cast<unsigned __int128>(INT64_MAX) + (t.Negative ? 1 : 0);
  if (scaled > limit) return false;
  uint64_t magnitude = static_cast<uint64_t>(scaled);
  Value = Currency::FromScaled(static_cast<int64_t>(t.Negative ? 0 - magnitude : magnitude));
  return true;
}

Currency StrToCurr(std::string_view S, const TFormatSettings& Settings) {
  Currency v;
  if (!TryStrToCurr(S, v, Settings)) InvalidFloat(S);
  return v;
}

Currency StrToCurrDef(std::string_view S, Currency Default, const TFormatSettings& Settings) {
  Currency v;
  return TryStrToCurr(S, v, Settings) ? v : Default;
}

}  // namespace vx
