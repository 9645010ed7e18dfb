/*
 * Converts between the text notation of stored components and the binary stream that TReader and
 * TWriter handle. The text notation is object ... end blocks holding properties, sets, lists,
 * collections, strings and binary data. From text to binary, a tokenizer feeds a recursive-descent
 * converter that writes each construct through TWriter as soon as it is recognised. From binary to
 * text, a recursive walk over TReader's values appends indented text. ObjectBinaryToText then
 * converts its own text back and compares the bytes with the input, refusing a stream its text
 * would not reproduce. The string overloads wrap both directions in string streams.
 */
#include "rtl/ObjectText.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "rtl/AnsiStrings.h"
#include "rtl/CodePages.h"
#include "rtl/Component.h"
#include "rtl/Exceptions.h"
#include "rtl/NumConv.h"
#include "rtl/Reader.h"
#include "rtl/Stream.h"
#include "rtl/StringStream.h"
#include "rtl/TextConv.h"
#include "rtl/Writer.h"

namespace vx {

namespace {

// --- Text to binary ---------------------------------------------------------------------

// A real of the text, exactly: a denormal extended too, which from_chars
// reports as out of range. False for text that is no real, or a value beyond
// the extended range (or too small for a denormal).
bool ParseReal(const std::string& Number, long double& Value) {
  const char* First = Number.data();
  const char* Last = First + Number.size();
  // from_chars reads the C format whatever the process locale is, and the usual case ends here
  // with the whole text matched.
  auto [End, Error] = std::from_chars(First, Last, Value);
  if (Error == std::errc() && End == Last) return true;
  // Only an out-of-range result that still covers the whole text gets a second try; any other
  // error or trailing text fails.
  if (Error != std::errc::result_out_of_range || End != Last) return false;
  // strtold_l with the classic C locale keeps "." as the decimal point; the locale is created once
  // and then reused.
  static const locale_t Classic = newlocale(LC_ALL_MASK, "C", nullptr);
  char* Stop = nullptr;
  const long double X = strtold_l(First, &Stop, Classic);
  // On underflow past the smallest denormal strtold gives 0, and on overflow an infinity, so both
  // are refused; a nonzero finite result is a denormal.
  if (Stop != Last || X == 0 || !std::isfinite(X)) return false;
  Value = X;
  return true;
}

// toChar covers any single character that starts no other token; TokenChar holds it.
enum TToken { toEOF, toSymbol, toString, toInteger, toFloat, toChar };

// Splits the text into the notation's tokens.
class TTextParser {
 public:
  // The first token is read at once, so Token() is valid right after construction.
  explicit TTextParser(std::string Text) : FText(std::move(Text)) { NextToken(); }

  TToken Token() const { return FToken; }
  char TokenChar() const { return FChar; }
  const std::string& TokenString() const { return FTokenString; }
  int64_t TokenInt() const { return FInt; }
  long double TokenFloat() const { return FFloat; }
  // The suffix of a real (s, c, d) or 0.
  char FloatType() const { return FFloatType; }
  bool TokenWide() const { return FWide; }
  const std::u16string& TokenWideString() const { return FWideString; }
  // The integer text of a real without fraction or exponent (exact currencies).
  bool TokenWhole() const { return FWhole; }

  bool IsSymbol(const char* Name) const { return FToken == toSymbol && SameText(FTokenString, Name); }
  bool IsChar(char C) const { return FToken == toChar && FChar == C; }

  // Every parse failure is an EParserError naming the 1-based line, which SkipBlanks, ReadHex and
  // nothing else advance.
  [[noreturn]] void Error(const std::string& What) const {
    throw EParserError(What + " on line " + IntToStr(FLine));
  }
  void CheckChar(char C) const {
    if (!IsChar(C)) Error(std::string("'") + C + "' expected");
  }
  void CheckSymbol() const {
    if (FToken != toSymbol) Error("Identifier expected");
  }

  // Hexadecimal digits up to "}" (the opening "{" is the current token); the
  // token after the "}" becomes current.
  std::string ReadHex() {
    std::string Bytes;
    // High holds a pending high nibble, or -1 when none is pending; two digits make one byte, so
    // "4 1" gives 0x41.
    int High = -1;
    for (;;) {
      if (FPos >= FText.size()) Error("'}' expected");
      char C = FText[FPos++];
      if (C == '}') break;
      if (C == '\n') ++FLine;
      // Blanks and control characters between digits are skipped, so the data may span lines.
      if (static_cast<unsigned char>(C) <= ' ') continue;
      int Digit = HexDigitValue(C);
      if (Digit < 0) Error("Invalid binary value");
      if (High < 0) {
        High = Digit;
      } else {
        Bytes += static_cast<char>(High * 16 + Digit);
        High = -1;
      }
    }
    // An odd number of digits leaves a nibble over and is refused.
    if (High >= 0) Error("Invalid binary value");
    NextToken();
    return Bytes;
  }

  // A letter or underscore starts a symbol, a quote or # a string, and a digit or $ a number; any
  // other character is a single-character token.
  void NextToken() {
    SkipBlanks();
    // Cleared first, so a char token or EOF never carries the previous token's text.
    FTokenString.clear();
    if (FPos >= FText.size()) {
      FToken = toEOF;
      return;
    }
    char C = FText[FPos];
    if (IsAlpha(C)) {
      std::size_t Start = FPos;
      while (FPos < FText.size() && (IsAlpha(FText[FPos]) || IsDigit(FText[FPos]))) ++FPos;
      FTokenString = FText.substr(Start, FPos - Start);
      FToken = toSymbol;
    } else if (C == '\'' || C == '#') {
      ScanString();
    } else if (IsDigit(C) || C == '$' || (C == '-' && FPos + 1 < FText.size() && (IsDigit(FText[FPos + 1]) || FText[FPos + 1] == '$'))) {
      ScanNumber();
    } else {
      FToken = toChar;
      FChar = C;
      ++FPos;
    }
  }

 private:
  // ASCII only: bytes above 127 are neither letters nor digits, so they become char tokens.
  static bool IsAlpha(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
  static bool IsDigit(char C) { return C >= '0' && C <= '9'; }

  void SkipBlanks() {
    // Every byte up to and including the space counts as blank, control characters too.
    while (FPos < FText.size() && static_cast<unsigned char>(FText[FPos]) <= ' ') {
      if (FText[FPos] == '\n') ++FLine;
      ++FPos;
    }
  }

  // Quoted pieces and #n codes, as long as they follow each other directly.
  void ScanString() {
    // The flag lets the wide case convert only quoted bytes through the code page, while #n codes
    // stay Unicode codes.
    std::vector<std::pair<char32_t, bool>> Chars;  // (code, is a code page byte)
    FWide = false;
    while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
      if (FText[FPos] == '\'') {
        ++FPos;
        for (;;) {
          // A quoted piece must close on its own line.
          if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r') Error("Unterminated string");
          char C = FText[FPos++];
          if (C == '\'') {
            // Two quotes inside a piece stand for one quote character.
            if (FPos < FText.size() && FText[FPos] == '\'') {
              ++FPos;
            } else {
              break;
            }
          }
          Chars.push_back({static_cast<unsigned char>(C), true});
        }
      } else {
        ++FPos;
        uint64_t Code = 0;
        bool Hex = FPos < FText.size() && FText[FPos] == '$';
        if (Hex) ++FPos;
        std::size_t Start = FPos;
        while (FPos < FText.size() && (Hex ? HexDigitValue(FText[FPos]) >= 0 : IsDigit(FText[FPos]))) {
          // HexDigitValue also serves the decimal case, since the digits 0-9 give their own value.
          Code = Code * (Hex ? 16 : 10) + static_cast<uint64_t>(HexDigitValue(FText[FPos++]));
          // Checked after each digit, so Code never exceeds 0x10FFFF by much and cannot overflow.
          if (Code > 0x10FFFF) Error("Invalid character code");
        }
        if (FPos == Start) Error("Invalid character code");
        // Any code above 255 makes the whole string wide: 'a'#337 is wide, while 'a'#233 stays
        // bytes.
        if (Code > 255) FWide = true;
        Chars.push_back({static_cast<char32_t>(Code), false});
      }
    }
    FToken = toString;
    FWideString.clear();
    if (!FWide) {
      // With no wide code, each quoted byte and each #n code up to 255 becomes one byte as it
      // stands.
      for (auto [Code, IsByte] : Chars) FTokenString += static_cast<char>(Code);
      return;
    }
    std::u32string Unicode;
    for (auto [Code, IsByte] : Chars)
      Unicode += IsByte ? CodePageToUnicode(TCodePage::cp1250, static_cast<unsigned char>(Code)) : Code;
    FWideString = Utf32ToUtf16(Unicode);
  }

  void ScanNumber() {
    std::size_t Start = FPos;
    bool Negative = FText[FPos] == '-';
    if (Negative) ++FPos;
    FFloatType = 0;
    FWhole = true;
    // After an optional minus, $ reads hexadecimal; the minus negates in unsigned arithmetic, so
    // the pattern wraps.
    if (FText[FPos] == '$') {
      ++FPos;
      uint64_t Value = 0;
      std::size_t Digits = FPos;
      while (FPos < FText.size() && HexDigitValue(FText[FPos]) >= 0) {
        // At most 16 digits, the width of 64 bits; a 17th digit is refused before it is added.
        if (FPos - Digits >= 16) Error("Integer value too large");
        Value = Value * 16 + static_cast<uint64_t>(HexDigitValue(FText[FPos++]));
      }
      if (FPos == Digits) Error("Invalid integer value");
      // The cast keeps the bit pattern: $FFFFFFFFFFFFFFFF gives -1, and -$8000000000000000 gives
      // INT64_MIN.
      FInt = static_cast<int64_t>(Negative ? 0 - Value : Value);
      FToken = toInteger;
      return;
    }
    while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    bool Real = false;
    // A dot counts as a fraction only when a digit follows it, so in "1." the dot becomes a char
    // token.
    if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsDigit(FText[FPos + 1])) {
      Real = true;
      FWhole = false;
      ++FPos;
      while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    }
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      std::size_t Mark = FPos++;
      if (FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-')) ++FPos;
      if (FPos < FText.size() && IsDigit(FText[FPos])) {
        Real = true;
        FWhole = false;
        while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
      } else {
        // An E with no digits after its optional sign is no exponent, so reading goes back to the
        // E, which starts the next token.
        FPos = Mark;
      }
    }
    // Number holds the sign, digits, fraction and exponent, but not the suffix letter.
    std::string Number = FText.substr(Start, FPos - Start);
    // A suffix letter in either case makes even a whole number a real: 5c is a currency and 2s a
    // single.
    if (FPos < FText.size() && std::string_view("cCdDsS").find(FText[FPos]) != std::string_view::npos) {
      // OR-ing 0x20 lowers an ASCII capital, so FloatType is always lower case.
      FFloatType = static_cast<char>(FText[FPos] | 0x20);
      ++FPos;
      Real = true;
    }
    FTokenString = Number;
    if (Real) {
      if (!ParseReal(Number, FFloat)) Error("Invalid floating point value " + Number);
      FToken = toFloat;
    } else {
      // A decimal integer must fit int64; from_chars reports a larger one as an error.
      auto [End, Error] = std::from_chars(Number.data(), Number.data() + Number.size(), FInt);
      if (Error != std::errc() || End != Number.data() + Number.size()) this->Error("Invalid integer value " + Number);
      FToken = toInteger;
    }
  }

  std::string FText;
  std::size_t FPos = 0;
  int FLine = 1;
  TToken FToken = toEOF;
  char FChar = 0;
  std::string FTokenString;
  std::u16string FWideString;
  bool FWide = false;
  int64_t FInt = 0;
  long double FFloat = 0;
  char FFloatType = 0;
  // FWhole stays true for a real with neither fraction nor exponent, such as 15c, so ConvertFloat
  // can read its digits exactly.
  bool FWhole = false;
};

// Recursive descent over the parser's tokens; on entry to each method the current token is the
// first one not yet consumed.
class TTextToBinary {
 public:
  TTextToBinary(TTextParser& Parser, TWriter& Writer) : P(Parser), W(Writer) {}

  // Writes the prefix, class name and name, then the properties and a list end, then the children
  // and a second list end.
  void ConvertObject(int Depth) {
    // The depth cap bounds the recursion for deeply nested text.
    if (Depth > 256) P.Error("Objects nested too deep");
    TFilerFlags Flags;
    if (P.IsSymbol("inherited"))
      Flags.Include(ffInherited);
    else if (P.IsSymbol("inline"))
      Flags.Include(ffInline);
    else if (!P.IsSymbol("object"))
      P.Error("'object' expected");
    P.NextToken();
    P.CheckSymbol();
    std::string Name = P.TokenString(), ClassName;
    P.NextToken();
    if (P.IsChar(':')) {
      P.NextToken();
      P.CheckSymbol();
      ClassName = P.TokenString();
      P.NextToken();
    } else {
      // Without a colon, the single identifier is the class name and the object name is written
      // empty.
      ClassName = std::move(Name);
      // Cleared because a moved-from string has unspecified contents.
      Name.clear();
    }
    int Position = 0;
    // An order modifier [n] sets the child-position flag and puts its value into the prefix.
    if (P.IsChar('[')) {
      Position = static_cast<int>(OrderModifier());
      Flags.Include(ffChildPos);
    }
    // Names longer than 255 bytes are refused before anything of this object is written.
    if (Name.size() > 255 || ClassName.size() > 255) P.Error("Identifier too long");
    W.WritePrefix(Flags, Position);
    W.WriteStr(ClassName);
    W.WriteStr(Name);
    while (!IsObjectStart() && !P.IsSymbol("end")) ConvertProperty(Depth);
    W.WriteListEnd();
    while (IsObjectStart()) ConvertObject(Depth + 1);
    W.WriteListEnd();
    if (!P.IsSymbol("end")) P.Error("'end' expected");
    P.NextToken();
  }

 private:
  bool IsObjectStart() const { return P.IsSymbol("object") || P.IsSymbol("inherited") || P.IsSymbol("inline"); }

  // Called with [ as the current token; consumes through ] and returns an integer that must fit 32
  // bits.
  int64_t OrderModifier() {
    P.NextToken();
    if (P.Token() != toInteger) P.Error("Integer expected");
    int64_t Result = P.TokenInt();
    if (Result < INT32_MIN || Result > INT32_MAX) P.Error("Integer value too large");
    P.NextToken();
    P.CheckChar(']');
    P.NextToken();
    return Result;
  }

  void ConvertProperty(int Depth) {
    P.CheckSymbol();
    std::string Name = P.TokenString();
    P.NextToken();
    // Dotted names such as Font.Style are joined and written as one name.
    while (P.IsChar('.')) {
      P.NextToken();
      P.CheckSymbol();
      Name += "." + P.TokenString();
      P.NextToken();
    }
    if (Name.size() > 255) P.Error("Property name too long");
    W.WriteStr(Name);
    P.CheckChar('=');
    P.NextToken();
    ConvertValue(Depth + 1);
  }

  void ConvertValue(int Depth) {
    if (Depth > 256) P.Error("Values nested too deep");
    switch (P.Token()) {
      case toSymbol: {
        // A reference to a component of another owner is a dotted name.
        std::string Ident = P.TokenString();
        P.NextToken();
        while (P.IsChar('.')) {
          P.NextToken();
          P.CheckSymbol();
          Ident += "." + P.TokenString();
          P.NextToken();
        }
        if (Ident.size() > 255) P.Error("Identifier too long");
        // False, True, nil and any other identifier all go through WriteIdent as one dotted name.
        W.WriteIdent(Ident);
        return;
      }
      case toString:
        ConvertString();
        return;
      case toInteger:
        W.WriteInteger(P.TokenInt());
        P.NextToken();
        return;
      case toFloat:
        ConvertFloat();
        P.NextToken();
        return;
      case toChar:
        break;
      case toEOF:
        // Error does not return, so the toEOF case never reaches the character switch below.
        P.Error("Unexpected end of file");
    }
    switch (P.TokenChar()) {
      case '[': {
        P.NextToken();
        // A set is its element names followed by an empty name as terminator, so [] writes only
        // the terminator.
        W.WriteValue(vaSet);
        if (!P.IsChar(']')) {
          for (;;) {
            P.CheckSymbol();
            W.WriteStr(P.TokenString());
            P.NextToken();
            if (P.IsChar(']')) break;
            P.CheckChar(',');
            P.NextToken();
          }
        }
        W.WriteStr("");
        P.NextToken();
        return;
      }
      case '(':
        P.NextToken();
        W.WriteListBegin();
        while (!P.IsChar(')')) ConvertValue(Depth + 1);
        W.WriteListEnd();
        P.NextToken();
        return;
      case '{': {
        // ReadHex consumes through } and reads the following token, so no NextToken is needed
        // here.
        std::string Bytes = P.ReadHex();
        W.WriteBinary(Bytes.data(), static_cast<int>(Bytes.size()));
        return;
      }
      case '<':
        P.NextToken();
        W.WriteValue(vaCollection);
        while (!P.IsChar('>')) {
          if (!P.IsSymbol("item")) P.Error("'item' expected");
          P.NextToken();
          // An item's [n] is written as a plain integer before its property list.
          if (P.IsChar('[')) W.WriteInteger(OrderModifier());
          W.WriteListBegin();
          while (!P.IsSymbol("end")) ConvertProperty(Depth + 1);
          W.WriteListEnd();
          P.NextToken();
        }
        W.WriteListEnd();
        P.NextToken();
        return;
      default:
        P.Error("Invalid property value");
    }
  }

  // Pieces joined by "+"; wide when any piece is.
  void ConvertString() {
    // Pieces gather as bytes until the first wide piece; then the bytes so far, and every later
    // byte piece, go through AnsiToUtf16, so 'a' + #337 becomes one wide string.
    std::string Bytes;
    std::u16string Wide;
    bool IsWide = false;
    for (;;) {
      if (P.TokenWide()) {
        if (!IsWide) Wide = AnsiToUtf16(Bytes);
        IsWide = true;
        Wide += P.TokenWideString();
      } else if (IsWide) {
        Wide += AnsiToUtf16(P.TokenString());
      } else {
        Bytes += P.TokenString();
      }
      P.NextToken();
      if (!P.IsChar('+')) break;
      P.NextToken();
      // After a + only a string may follow.
      if (P.Token() != toString) P.Error("String expected");
    }
    if (IsWide)
      W.WriteWideString(Wide);
    else
      W.WriteString(Bytes);
  }

  void ConvertFloat() {
    long double Value = P.TokenFloat();
    switch (P.FloatType()) {
      case 's':
        // The s suffix narrows the value to a float.
        W.WriteSingle(static_cast<float>(Value));
        break;
      case 'd':
        W.WriteDate(static_cast<TDateTime>(Value));
        break;
      case 'c': {
        // The text holds the value times 10000.
        int64_t Scaled;
        if (P.TokenWhole()) {
          // The whole text, sign included, is parsed as int64 directly, so the scaled value is
          // exact across the whole int64 range.
          auto [End, Error] = std::from_chars(P.TokenString().data(), P.TokenString().data() + P.TokenString().size(), Scaled);
          // An int64 overflow of the digits is refused.
          if (Error != std::errc()) P.Error("Invalid currency value");
        } else {
          // Other reals must lie within about 9.2e18 before rounding; the negated comparison
          // refuses NaN as well.
          if (!(std::fabs(Value) < 9.2e18L)) P.Error("Invalid currency value");
          // llround rounds halves away from zero: 2.5c is stored as the scaled value 3.
          Scaled = static_cast<int64_t>(std::llround(Value));
        }
        W.WriteCurrency(Currency::FromScaled(Scaled));
        break;
      }
      default:
        // Without a suffix the real is written as an extended.
        W.WriteFloat(Value);
    }
  }

  TTextParser& P;
  TWriter& W;
};

// --- Binary to text -------------------------------------------------------------------------

// What the text notation reads back as the same name: an identifier (Plain),
// or identifiers joined by dots: a property name of an object, which is none
// of the words that start or end an object; one of a collection item, which
// is not "end"; an identifier value, which is none of the words of the values
// False, True, nil and Null.
enum class TNameKind { Plain, Property, ItemProperty, Value };

bool IsTextName(const std::string& S, TNameKind Kind) {
  auto Alpha = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; };
  auto Digit = [](char C) { return C >= '0' && C <= '9'; };
  bool Start = true;
  for (char C : S) {
    // Start is true at the beginning and right after a dot. A name part must begin with a letter
    // or underscore, with digits only later. A dot is allowed between parts only, and never in
    // Plain names.
    if (C == '.' && Kind != TNameKind::Plain && !Start) {
      Start = true;
    } else if (Alpha(C) || (Digit(C) && !Start)) {
      Start = false;
    } else {
      return false;
    }
  }
  if (Start) return false;  // empty, or ends with a dot
  auto IsOneOf = [&S](std::initializer_list<const char*> Words) {
    for (const char* Word : Words)
      if (SameText(S, Word)) return true;
    return false;
  };
  // The reserved words are compared with the whole name, ignoring case, so a dotted name like
  // Object.End passes.
  if (Kind == TNameKind::Property) return !IsOneOf({"object", "inherited", "inline", "end"});
  if (Kind == TNameKind::ItemProperty) return !IsOneOf({"end"});
  if (Kind == TNameKind::Value) return !IsOneOf({"False", "True", "nil", "Null"});
  return true;
}

// Walks the binary stream through TReader recursively, appending text indented by two spaces per
// level to a string the caller owns.
class TBinaryToText {
 public:
  TBinaryToText(TReader& Reader, std::string& Out) : R(Reader), Out(Out) {}

  void ConvertObject(int Level) {
    TFilerFlags Flags;
    int Position = 0;
    R.ReadPrefix(Flags, Position);
    Indent(Level);
    // When both flags are set, inherited wins over inline.
    Out += Flags.Contains(ffInherited) ? "inherited " : Flags.Contains(ffInline) ? "inline " : "object ";
    std::string ClassName = CheckedName(R.ReadStr(), TNameKind::Plain, "class name");
    std::string Name = R.ReadStr();
    // An empty name writes only the class, which the parser reads back as an unnamed object.
    if (!Name.empty()) Out += CheckedName(Name, TNameKind::Plain, "component name") + ": ";
    Out += ClassName;
    if (Flags.Contains(ffChildPos)) Out += " [" + IntToStr(Position) + "]";
    Out += '\n';
    while (!R.EndOfList()) ConvertProperty(Level + 1);
    R.ReadListEnd();
    while (!R.EndOfList()) {
      // Children are allowed up to level 256, the same depth the parser accepts.
      if (Level >= 256) throw EReadError("Invalid stream format: nesting too deep");
      ConvertObject(Level + 1);
    }
    R.ReadListEnd();
    Indent(Level);
    Out += "end\n";
  }

 private:
  void Indent(int Level) { Out.append(static_cast<std::size_t>(Level) * 2, ' '); }
  void NewLine(int Level) {
    Out += '\n';
    Indent(Level);
  }

  // Name when the text notation reads it back; else EReadError.
  static const std::string& CheckedName(const std::string& Name, TNameKind Kind, const char* What) {
    if (!IsTextName(Name, Kind))
      throw EReadError("Invalid stream format: the " + std::string(What) + " '" + Name + "' has no text form");
    return Name;
  }

  void ConvertProperty(int Level, TNameKind Kind = TNameKind::Property) {
    Indent(Level);
    Out += CheckedName(R.ReadStr(), Kind, "property name") + " = ";
    ConvertValue(Level);
    Out += '\n';
  }

  void ConvertValue(int Level) {
    // Values may nest deeper than objects, since properties start one level below their object and
    // lists add more.
    if (Level > 300) throw EReadError("Invalid stream format: nesting too deep");
    // NextValue only looks at the type; each case consumes the tag itself.
    switch (R.NextValue()) {
      case vaList:
        R.ReadValue();
        Out += '(';
        while (!R.EndOfList()) {
          NewLine(Level + 1);
          ConvertValue(Level + 1);
        }
        R.ReadListEnd();
        Out += ')';
        break;
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64:
        // All integer widths print as plain decimals, and the width is not kept in the text.
        Out += IntToStr(R.ReadInt64());
        break;
      case vaExtended:
        // Printed without a suffix, so the parser writes it back as an extended.
        Out += FloatText(R.ReadFloat(), false);
        break;
      case vaDouble: {
        R.ReadValue();
        double V;
        R.Read(&V, 8);
        // A double prints like an extended, with no suffix, so the text reads back as an extended.
        Out += FloatText(V, false);
        break;
      }
      case vaSingle: {
        R.ReadValue();
        float V;
        R.Read(&V, 4);
        Out += FloatText(V, true) + 's';
        break;
      }
      case vaDate: {
        R.ReadValue();
        double V;
        R.Read(&V, 8);
        Out += FloatText(V, true) + 'd';
        break;
      }
      case vaCurrency: {
        R.ReadValue();
        int64_t Scaled;
        R.Read(&Scaled, 8);
        // A currency prints as its scaled int64 with a c, the form the parser reads back exactly:
        // 1.5 is held as 15000 and written 15000c.
        Out += IntToStr(Scaled) + 'c';
        break;
      }
      case vaString: {
        R.ReadValue();
        ConvertBytes(R.ReadStr(), Level);
        break;
      }
      case vaLString: {
        R.ReadValue();
        std::string S(static_cast<std::size_t>(R.ReadCount()), '\0');
        R.Read(S.data(), static_cast<int>(S.size()));
        ConvertBytes(S, Level);
        break;
      }
      case vaWString: {
        R.ReadValue();
        int64_t Count = R.ReadCount();
        std::u16string Units;
        for (int64_t I = 0; I < Count; ++I) {
          unsigned char B[2];
          R.Read(B, 2);
          // Each UTF-16 unit is assembled from two bytes, the low byte first.
          Units += static_cast<char16_t>(B[0] | (B[1] << 8));
        }
        ConvertUnicode(Utf16ToUtf32(Units), Level);
        break;
      }
      case vaUTF8String: {
        R.ReadValue();
        std::string S(static_cast<std::size_t>(R.ReadCount()), '\0');
        R.Read(S.data(), static_cast<int>(S.size()));
        ConvertUnicode(Utf8ToUtf32(S), Level);
        break;
      }
      case vaIdent:
        // Checked as a Value name, so an identifier spelled like False or nil is refused rather
        // than read back as that value.
        Out += CheckedName(R.ReadIdent(), TNameKind::Value, "identifier");
        break;
      case vaFalse:
      case vaTrue:
      case vaNil:
      case vaNull:
        // The four fixed values print as the word that ReadIdent gives for them.
        Out += R.ReadIdent();
        break;
      case vaBinary: {
        R.ReadValue();
        ConvertBinary(Level);
        break;
      }
      case vaSet: {
        R.ReadValue();
        Out += '[';
        bool First = true;
        // Names are read until the empty terminator name; First controls the comma between
        // elements.
        for (std::string Name; !(Name = R.ReadStr()).empty(); First = false) {
          if (!First) Out += ", ";
          Out += CheckedName(Name, TNameKind::Plain, "set element");
        }
        Out += ']';
        break;
      }
      case vaCollection: {
        R.ReadValue();
        Out += '<';
        while (!R.EndOfList()) {
          NewLine(Level + 1);
          Out += "item";
          TValueType T = R.NextValue();
          // Only an 8-, 16- or 32-bit integer in front of the item's list is taken as its order
          // modifier.
          if (T == vaInt8 || T == vaInt16 || T == vaInt32) Out += " [" + IntToStr(R.ReadInteger()) + "]";
          Out += '\n';
          R.ReadListBegin();
          while (!R.EndOfList()) ConvertProperty(Level + 2, TNameKind::ItemProperty);
          R.ReadListEnd();
          Indent(Level + 1);
          Out += "end";
        }
        R.ReadListEnd();
        Out += '>';
        break;
      }
    }
  }

  static std::string FloatText(long double Value, bool Suffixed) {
    // NaN and the infinities have no form in the notation.
    if (!std::isfinite(Value)) throw EReadError("Invalid property value: a real that is not a number");
    char Buffer[64];
    // to_chars gives the shortest text that reads back as the same value.
    auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    std::string Text(Buffer, End);
    // A real must read back as a real, not as an integer.
    if (!Suffixed && Text.find_first_of(".e") == std::string::npos) Text += ".0";
    return Text;
  }

  // Code page text: printable bytes in quotes, the others as #n, in pieces of 64.
  void ConvertBytes(const std::string& S, int Level) {
    std::vector<std::pair<char32_t, bool>> Chars;  // (code, printable)
    // Bytes below the space are not printable, so they are written as #n.
    for (char C : S) Chars.push_back({static_cast<unsigned char>(C), static_cast<unsigned char>(C) >= ' '});
    WritePieces(Chars, Level);
  }

  // A wide string's #n are Unicode codes, so every character has a form; a
  // character above 255 is always one, which keeps the string wide.
  void ConvertUnicode(const std::u32string& S, int Level) {
    std::vector<std::pair<char32_t, bool>> Chars;
    for (char32_t U : S) {
      unsigned char B;
      // A character from the space to 255 that has a code page 1250 byte is quoted as that byte,
      // which the parser maps back through cp1250; any other character is written as #n.
      if (U >= ' ' && U <= 255 && UnicodeToCodePage(TCodePage::cp1250, U, B))
        Chars.push_back({B, true});
      else
        Chars.push_back({U, false});
    }
    WritePieces(Chars, Level);
  }

  void WritePieces(const std::vector<std::pair<char32_t, bool>>& Chars, int Level) {
    constexpr std::size_t LineLength = 64;
    if (Chars.empty()) {
      Out += "''";
      return;
    }
    // A string longer than one piece starts on a new line of its own.
    if (Chars.size() > LineLength) NewLine(Level + 1);
    bool InQuotes = false;
    for (std::size_t I = 0; I < Chars.size(); ++I) {
      // Every 64 characters the piece closes and continues after " +" on a new line; 130
      // characters give pieces of 64, 64 and 2.
      if (I > 0 && I % LineLength == 0) {
        if (InQuotes) Out += '\'';
        InQuotes = false;
        Out += " +";
        NewLine(Level + 1);
      }
      auto [Code, Printable] = Chars[I];
      if (Printable) {
        // Quotes open and close as printable and coded characters alternate: a, a tab, then b
        // gives 'a'#9'b'.
        if (!InQuotes) Out += '\'';
        InQuotes = true;
        // A quote inside the text is doubled.
        if (Code == '\'') Out += '\'';
        Out += static_cast<char>(Code);
      } else {
        if (InQuotes) Out += '\'';
        InQuotes = false;
        Out += '#' + IntToStr(Code);
      }
    }
    if (InQuotes) Out += '\'';
  }

  void ConvertBinary(int Level) {
    constexpr int BytesPerLine = 32;
    int64_t Count = R.ReadCount();
    // Data of 32 bytes or more goes on separate lines of 32 bytes each: 40 bytes give lines of 32
    // and 8.
    bool MultiLine = Count >= BytesPerLine;
    Out += '{';
    while (Count > 0) {
      if (MultiLine) NewLine(Level + 1);
      int N = static_cast<int>(std::min<int64_t>(Count, BytesPerLine));
      unsigned char Buffer[BytesPerLine];
      R.Read(Buffer, N);
      // Each byte becomes two upper-case hexadecimal digits.
      for (int I = 0; I < N; ++I) Out += IntToHex(static_cast<int>(Buffer[I]), 2);
      Count -= N;
    }
    Out += '}';
  }

  TReader& R;
  std::string& Out;
};

std::string ReadRest(TStream* Input) {
  // Reads from the current position to the end; a position past the end gives empty text.
  int64_t Size = Input->Size() - Input->Position();
  std::string Text(static_cast<std::size_t>(Size < 0 ? 0 : Size), '\0');
  Input->ReadBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  return Text;
}

}  // namespace

void ObjectTextToBinary(TStream* Input, TStream* Output) {
  TTextParser Parser(ReadRest(Input));
  TWriter Writer(Output);
  // The signature is written first, before any object data.
  Writer.WriteSignature();
  TTextToBinary Converter(Parser, Writer);
  Converter.ConvertObject(0);
  // Any tokens after the top object's end are refused.
  if (Parser.Token() != toEOF) Parser.Error("End of file expected");
  // Flushes what TWriter still holds into Output before the writer goes away.
  Writer.FlushBuffer();
}

void ObjectBinaryToText(TStream* Input, TStream* Output) {
  // The position is kept so that the input can be read again for the comparison below.
  const int64_t Start = Input->Position();
  std::string Text;
  {
    TReader Reader(Input);
    Reader.ReadSignature();
    TBinaryToText Converter(Reader, Text);
    Converter.ConvertObject(0);
  }
  // The text must give the same stream back. Names and values that the
  // notation cannot hold are refused above with their own message; this
  // catches every other encoding the notation has no form for (an integer
  // or a string in a wider type than it needs, a wide string of code page
  // characters, a double, a real that is no canonical extended ...).
  std::string Back;
  try {
    Back = ObjectTextToBinary(Text);
  } catch (const EParserError& E) {
    // Parser errors while reading the text back are reported as errors of the stream.
    throw EReadError("Invalid stream format: its text form does not read back (" + E.Message() + ")");
  }
  Input->SetPosition(Start);
  std::string Stream(Back.size(), '\0');
  // Read may return fewer bytes than asked; the string is cut to what came, so a short input shows
  // as a mismatch at its end.
  Stream.resize(static_cast<std::size_t>(Input->Read(Stream.data(), static_cast<int>(Stream.size()))));
  const auto Differ = std::mismatch(Back.begin(), Back.end(), Stream.begin(), Stream.end());
  if (Differ.first != Back.end())
    throw EReadError("Invalid stream format: the value at byte " + IntToStr(Differ.first - Back.begin()) +
                     " has no text form that gives the same stream back");
  // The text is written only after the check, so Output receives nothing for a stream that is
  // refused.
  Output->WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

// Both string overloads wrap their argument and result in TStringStreams and run the stream
// version.
std::string ObjectTextToBinary(const std::string& Text) {
  TStringStream Input(Text), Output;
  ObjectTextToBinary(&Input, &Output);
  return Output.DataString();
}

std::string ObjectBinaryToText(const std::string& Binary) {
  TStringStream Input(Binary), Output;
  ObjectBinaryToText(&Input, &Output);
  return Output.DataString();
}

}  // namespace vx
