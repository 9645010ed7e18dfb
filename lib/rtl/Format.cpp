/*
 * Implements Format with one TFormatter per call, which walks the format text with a cursor (FPos)
 * and a running argument index (FArgIndex). Run copies plain text, Directive parses index, flags,
 * width and precision, and Convert and Real turn one argument into text before the padding is
 * added. A width or precision given as "*" consumes arguments in the order they appear, before the
 * directive's own value. Every error raises EConvertError through FormatError.
 */
#include "rtl/Format.h"

#include <climits>

#include "rtl/Exceptions.h"
#include "rtl/NumConv.h"

namespace vx {
namespace {

[[noreturn]] void FormatError(const std::string& Fmt, const char* Text) {
  // The class library quotes at most the first 31 characters of the format.
  std::string message = Text;
  // Puts the format, cut to 31 characters, in place of the message's "%s"; Text must contain one.
  message.replace(message.find("%s"), 2, Fmt.substr(0, 31));
  throw EConvertError(message);
}

// Booleans are ordinal for VarIsOrdinal but fit no integer directive.
bool IsInteger(const Variant& V) { return VarIsOrdinal(V) && V.Type() != varBoolean; }
bool IsReal(const Variant& V) { return V.Type() == varSingle || V.Type() == varDouble || V.Type() == varDate; }
// Integers the class library passes as Int64: Int64 itself and LongWord.
bool IsWide(const Variant& V) { return V.Type() == varInt64 || V.Type() == varLongWord; }

class TFormatter {
 public:
  TFormatter(const std::string& Fmt, const std::vector<Variant>& Args, const TFormatSettings& Settings)
      : FFmt(Fmt), FArgs(Args), FSettings(Settings) {}

  // Only a "%" starts a directive; "%%" gives one "%" without reading an argument.
  std::string Run() {
    std::string out;
    for (FPos = 0; FPos < FFmt.size();) {
      char c = FFmt[FPos++];
      if (c != '%') {
        out += c;
      } else if (FPos < FFmt.size() && FFmt[FPos] == '%') {
        out += '%';
        ++FPos;
      } else {
        out += Directive();
      }
    }
    return out;
  }

 private:
  [[noreturn]] void Invalid() { FormatError(FFmt, "Format '%s' invalid or incompatible with argument"); }

  const Variant& NextArg() {
    // An index set by "n:" may point past the end or, from a negative "*", below 0; both raise "No
    // argument".
    if (FArgIndex < 0 || FArgIndex >= static_cast<long>(FArgs.size())) FormatError(FFmt, "No argument for format '%s'");
    return FArgs[FArgIndex++];
  }

  bool AtNumber() const {
    return FPos < FFmt.size() && (FFmt[FPos] == '*' || (FFmt[FPos] >= '0' && FFmt[FPos] <= '9'));
  }

  // The decimal number or "*" (the next argument, an integer) at FPos.
  long Number() {
    if (FFmt[FPos] == '*') {
      ++FPos;
      const Variant& arg = NextArg();
      if (!IsInteger(arg)) Invalid();
      int64_t v = arg.AsInt64();
      // Clamped to plus or minus INT_MAX, keeping the sign that a negative width needs.
      return v < -INT_MAX ? -INT_MAX : v > INT_MAX ? INT_MAX : static_cast<long>(v);
    }
    long v = 0;
    while (FPos < FFmt.size() && FFmt[FPos] >= '0' && FFmt[FPos] <= '9') {
      v = v * 10 + (FFmt[FPos++] - '0');
      // Checked after each digit, so a long run of digits stops before v can overflow.
      if (v > INT_MAX) Invalid();
    }
    return v;
  }

  bool Take(char c) {
    if (FPos >= FFmt.size() || FFmt[FPos] != c) return false;
    ++FPos;
    return true;
  }

  std::string Directive() {
    bool left = false;
    long width = 0, precision = -1;
    bool haveNumber = AtNumber();
    long first = haveNumber ? Number() : 0;
    // A number followed by ":" is an argument index: "%1:s" reads argument 1 and the next
    // directive reads argument 2.
    if (haveNumber && Take(':')) {
      FArgIndex = first;
      haveNumber = false;
    }
    // A leading number was the width, so no "-" is looked for after it.
    if (haveNumber) {
      width = first;
    } else {
      left = Take('-');
      if (AtNumber()) width = Number();
    }
    if (width < 0) {  // a negative width from "*" aligns left, as "-" does
      left = true;
      width = -width;
    }
    if (Take('.')) {
      precision = AtNumber() ? Number() : 0;
      // A negative "*" precision counts as none given.
      if (precision < 0) precision = -1;
    }
    if (FPos >= FFmt.size()) Invalid();
    char type = FFmt[FPos++];
    // Lower-case letters are folded to upper case; other characters stay as they are and end in
    // Invalid.
    if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 32);
    std::string text = Convert(type, NextArg(), precision);
    // Example: "%-5d" with 42 gives "42" and three blanks; text at least width long is never cut.
    if (width > static_cast<long>(text.size())) text.insert(left ? text.size() : 0, width - text.size(), ' ');
    return text;
  }

  std::string Convert(char Type, const Variant& Arg, long Precision) {
    switch (Type) {
      case 'D':
      case 'U':
      case 'X': {
        if (!IsInteger(Arg)) Invalid();
        int64_t v = Arg.AsInt64();
        std::string digits;
        bool negative = false;
        if (Type == 'X') {
          // Arguments other than Int64 and LongWord are narrowed to int first.
          digits = IsWide(Arg) ? IntToHex(v, 1) : IntToHex(static_cast<int>(v), 1);
        } else if (Type == 'U') {
          // Example: an Integer -1 gives 4294967295, an Int64 -1 gives 18446744073709551615.
          digits = std::to_string(IsWide(Arg) ? static_cast<uint64_t>(v) : static_cast<uint32_t>(v));
        } else {
          negative = v < 0;
          // The magnitude is taken in unsigned arithmetic, so the smallest Int64 does not
          // overflow; precision zeros go between sign and digits: "%.4d" with -7 gives "-0007".
          digits = std::to_string(negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
        }
        if (Precision > static_cast<long>(digits.size())) digits.insert(0, Precision - digits.size(), '0');
        return negative ? "-" + digits : digits;
      }
      case 'P': {
        if (!IsInteger(Arg)) Invalid();
        return IntToHex(Arg.AsInt64(), 8);
      }
      case 'S': {
        if (!VarIsStr(Arg)) Invalid();
        std::string s = Arg.AsString();
        // Precision only shortens; a shorter string is not padded here.
        if (Precision >= 0 && Precision < static_cast<long>(s.size())) s.resize(Precision);
        return s;
      }
      case 'E':
      case 'F':
      case 'G':
      case 'N':
      case 'M':
        return Real(Type, Arg, Precision);
    }
    // Reached by any type letter the cases above do not handle.
    Invalid();
  }

  std::string Real(char Type, const Variant& Arg, long Precision) {
    bool currency = Arg.Type() == varCurrency;
    if (!currency && !IsReal(Arg)) Invalid();
    // A Currency argument keeps its own value through AsCurrency; other reals pass through double.
    long double value = currency ? Arg.AsCurrency().AsExtended() : static_cast<long double>(Arg.AsDouble());
    int digits = static_cast<int>(Precision);
    switch (Type) {
      case 'E':
        return FloatToStrF(value, ffExponent, Precision < 0 ? 15 : digits, 3, FSettings);
      case 'G':
        return FloatToStrF(value, ffGeneral, Precision < 0 ? 15 : digits, 0, FSettings);
      default: {
        TFloatFormat format = Type == 'F' ? ffFixed : Type == 'N' ? ffNumber : ffCurrency;
        // Without a precision, f and n show 2 decimals and m the settings' CurrencyDecimals.
        if (Precision < 0) digits = Type == 'M' ? FSettings.CurrencyDecimals : 2;
        if (currency) return CurrToStrF(Arg.AsCurrency(), format, digits, FSettings);
        // 18 significant digits, as the class library reads an Extended, with digits as the number
        // of decimals.
        return FloatToStrF(value, format, 18, digits, FSettings);
      }
    }
  }

  // References to the caller's objects: a TFormatter must not outlive the Format call that builds
  // it.
  const std::string& FFmt;
  const std::vector<Variant>& FArgs;
  const TFormatSettings& FSettings;
  std::size_t FPos = 0;
  // Advanced by NextArg and set by an index directive.
  long FArgIndex = 0;
};

}  // namespace

std::string Format(const std::string& Fmt, const std::vector<Variant>& Args, const TFormatSettings& Settings) {
  return TFormatter(Fmt, Args, Settings).Run();
}

}  // namespace vx
