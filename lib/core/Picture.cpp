#include "core/Picture.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "core/StrUtil.h"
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

TSystemFormatsProvider gFormatsProvider = nullptr;

// The digits of |Value| rounded to Decimals places, an exact half of the
// binary value going to the even neighbour. False for NaN and the infinities.
bool RoundedDigits(long double Value, int Decimals, std::string& IntPart, std::string& FracPart) {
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

}  // namespace

TSystemFormatsProvider SetSystemFormatsProvider(TSystemFormatsProvider Provider) {
  TSystemFormatsProvider previous = gFormatsProvider;
  gFormatsProvider = Provider;
  return previous;
}

TSystemFormats CurrentSystemFormats() { return gFormatsProvider ? gFormatsProvider() : DefaultSystemFormats(); }

int ParseMask(tMaskDescript& Mask, std::string_view Picture) {
  Mask = tMaskDescript{};
  Mask.DecimalSep = RegionalDecimalSeparator();
  Mask.Template = std::string(Picture);
  const int n = Len(Picture);
  int p = 1;
  auto at = [&](int i) { return Picture[static_cast<std::size_t>(i - 1)]; };
  while (p <= n && at(p) == '@') {
    ++p;
    while (p <= n && at(p) != ' ' && at(p) != ';') {
      const char code = at(p++);
      // The letters that take the next character as their argument, whatever it is.
      if (std::string_view("FED+-").find(code) != std::string_view::npos) {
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
  const std::string tpl = start > Len(Picture) ? std::string(Value.size(), 'x')
                                               : std::string(Picture.substr(static_cast<std::size_t>(start - 1)));
  std::string value(Value);
  const int takes = TemplateTakes(tpl, mask.Insert);
  if (mask.PadToTemplate && Len(value) < takes) value.append(static_cast<std::size_t>(takes - Len(value)), ' ');
  if (mask.Justify) {
    const std::string trimmed = RTrimStr(value);
    value = std::string(value.size() - trimmed.size(), ' ') + trimmed;
  }

  std::string out;
  std::size_t i = 0;  // read position in value
  for (std::size_t t = 0; t < tpl.size() && i < value.size(); ++t) {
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
        if ((tc == '\\' || tc == '=') && hasNext) {
          o = tpl[++t];
          consumes = tc == '=';
        } else {
          o = tc;
          consumes = !mask.Insert;
        }
        break;
    }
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
  std::string pic = ReplaceAllStr(Picture, ",", ".");
  if (!pic.empty() && pic.back() == '.') pic.pop_back();

  tMaskDescript mask;
  int start = ParseMask(mask, pic);
  const bool negative = Value < 0;
  if (start > Len(pic)) {
    start = Len(pic) + 1;
    // As many digits as the value rounded to an integer has, its minus sign included.
    std::string whole, unused;
    const bool finite = RoundedDigits(Value, 0, whole, unused);
    pic.append(finite ? whole.size() + (negative && whole != "0" ? 1 : 0) : 1, '9');
    pic += ".99";
  }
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
    if (second != std::string::npos) end = second;
  }
  int intDigits = 0, decDigits = 0;
  for (std::size_t i = first; i < (point == std::string::npos ? end : point); ++i) intDigits += IsDigitPosition(pic[i]);
  if (point != std::string::npos)
    for (std::size_t i = point + 1; i < end; ++i) decDigits += IsDigitPosition(pic[i]);

  const bool hasSignPosition = pic.find('N', first) < end;
  const bool floatingSign = !hasSignPosition && (mask.ShowPlus || negative) && mask.Signed;
  if (floatingSign) --intDigits;

  std::string intPart, fracPart;
  const bool finite = RoundedDigits(Value, decDigits, intPart, fracPart);
  const char sign = negative ? mask.MinusSign : mask.PlusSign;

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
    if (mask.ThousandsSep != 0 && ++groupCount == 3 && pos - 1 > first && pic[pos - 2] != '.') {
      groupCount = 0;
      rev += digitsLeft > 0 ? mask.ThousandsSep : ' ';
    }
  }
  const std::string out(rev.rbegin(), rev.rend());
  return ReplaceAllStr(ReplaceAllStr(out, " .", "0."), " ,", "0,");
}

std::string TransformInt(int Value, std::string_view Picture) { return TransformNumber(Picture, Value); }

std::string FormatIntDigits(int Value, int Len, int Dec) { return FormatFloatDigits(Value, Len, Dec); }

std::string FormatFloatDigits(long double Value, int Len, int Dec) {
  std::string picture = RepeatChar('9', Len);
  if (Dec > 0) {
    picture += '.';
    picture.append(static_cast<std::size_t>(Dec), '9');
  }
  return TransformNumber(picture, Value);
}

}  // namespace vx
