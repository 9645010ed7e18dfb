// Scanning, parsing and type checking of the engine's expressions; the
// evaluation is in DbfExprEval.cpp.
#include "dbf/DbfExprParser.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "data/DataSet.h"
#include "data/DbConsts.h"
#include "data/Field.h"
#include "data/FieldDefs.h"
#include "dbf/DbfFieldCodec.h"
#include "dbf/DbfFieldDefs.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Exceptions.h"
#include "rtl/FormatSettings.h"
#include "rtl/NumConv.h"

namespace vx {

namespace {

// Numeric field types. CheckFilter, SetFunctionType and CheckArithmetic use this to put two
// operands in the same family, so any two of these types mix freely.
bool IsNumericType(TFieldType t) {
  switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftAutoInc:
    case ftLargeint: return true;
    default: return false;
  }
}

// Date and time types. Text operands are retyped to one of these when they meet a temporal
// operand, so a quoted value compares or subtracts as a date.
bool IsTemporalType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime; }

// Text types, GUIDs included. String concatenation with + and the text-to-temporal retyping rules
// use this.
bool IsTextType(TFieldType t) { return t == ftString || t == ftFixedChar || t == ftWideString || t == ftGuid; }

// Types that ParseRelation refuses in a comparison. The exceptions are IS NULL / IS NOT NULL, and
// LIKE when the left side is in the blob range.
bool IsNotComparable(TFieldType t) {
  switch (t) {
    case ftBytes: case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob: return true;
    default: return false;
  }
}

// The decimals an N field holds exactly: none for an integer field, the
// definition's (its precision) for a real one; -1 for a real field without
// them (a binary real) and other types.
int FieldExactDecimals(const TField* Field) {
  switch (Field->DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: return 0;
    case ftFloat: {
      // The definition is looked up by field name in the owning data set's FieldDefs. A field with
      // no data set gets -1.
      const TFieldDef* def = Field->DataSet() ? Field->DataSet()->FieldDefs()->Find(Field->FieldName()) : nullptr;
      // Only a precision from 1 up to DbfMaxExactDecimals counts as exact. Zero, a negative value
      // or a larger precision gives -1, and the value is then handled as a plain double.
      return def && def->Precision() > 0 && def->Precision() <= DbfMaxExactDecimals ? def->Precision() : -1;
    }
    default: return -1;
  }
}

// The decimals a numeric literal is written with ("1.50": 2); -1 for one
// with an exponent.
int LiteralExactDecimals(const std::string& Text) {
  // Any exponent ("2E3", "1.5e-2") makes the decimals unknowable from the text, so the literal
  // gets no exact decimals.
  if (Text.find_first_of("Ee") != std::string::npos) return -1;
  const size_t point = Text.find('.');
  // The digits after the point are counted. "1.50" has its point at 1 of 4 characters, giving
  // 4-1-1 = 2. "15" has no point, giving 0.
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(Text.size() - point - 1);
  // A literal written with more decimals than DbfMaxExactDecimals is treated like one with an
  // exponent.
  return decimals <= DbfMaxExactDecimals ? decimals : -1;
}

// The number at Node, a key's or STR's, becomes text: it is computed as the
// DOS programs compute it, in doubles, without exact decimals, through its
// arithmetic and the branches of IIF.
void InDoubles(TDBFExprNode* Node) {
  // Only the four arithmetic operators are walked, which relies on coAdd..coDivide being
  // contiguous in the enum. Comparisons, logic and other functions stop the walk, so their
  // operands keep their exact decimals.
  if (Node->Kind == enOperator && Node->Operator >= coAdd && Node->Operator <= coDivide) {
    Node->ExactDecimals = -1;
    InDoubles(Node->Left);
    InDoubles(Node->Right);
  } else if (Node->Kind == enFunc && Node->Args.size() >= 3 &&
             (SameText(VarToStr(Node->Data), "IIF") || SameText(VarToStr(Node->Data), "IF"))) {
    // Args[0] is the condition and is left alone. Only the two branches, whose value becomes the
    // result, are forced into doubles.
    InDoubles(Node->Args[1]);
    InDoubles(Node->Args[2]);
  }
}

// The same for the first argument of every STR and STRZERO below Node.
void TextsInDoubles(TDBFExprNode* Node) {
  // The walk covers Left, Right and every argument, so a STR nested anywhere (in an IIF branch, or
  // inside another function) is found.
  if (Node == nullptr) return;
  if (Node->Kind == enFunc && !Node->Args.empty() &&
      (SameText(VarToStr(Node->Data), "STR") || SameText(VarToStr(Node->Data), "STRZERO")))
    InDoubles(Node->Args[0]);
  TextsInDoubles(Node->Left);
  TextsInDoubles(Node->Right);
  for (TDBFExprNode* Arg : Node->Args) TextsInDoubles(Arg);
}

// The number a numeric literal is wherever it stands: an integer where it
// is written as one and fits 64 bits (an Integer within 32), else the real
// an N field holding the same text reads as (Number, the text read by the
// locale's rules, where it holds none).
Variant LiteralValue(const std::string& Text, long double Number) {
  int64_t whole = 0;
  // The whole-number reading is tried first, so "42" becomes Integer 42 and "3000000000" becomes a
  // 64-bit integer. A real is produced only when that reading fails.
  if (DbfReadNumber(Text, whole)) {
    if (whole >= INT32_MIN && whole <= INT32_MAX) return Variant(static_cast<int>(whole));
    return Variant(static_cast<long long>(whole));
  }
  double real = 0;
  // When neither reading succeeds, the locale-parsed Number passed in by NumberLiteral is used.
  return Variant(DbfReadNumber(Text, real) ? real : static_cast<double>(Number));
}

// This relies on ftBlob..ftTypedBinary being one contiguous run of the enum, plus the two Oracle
// LOB types. ParseRelation lets LIKE accept these.
bool IsBlobRange(TFieldType t) { return (t >= ftBlob && t <= ftTypedBinary) || t == ftOraBlob || t == ftOraClob; }

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// The point and brackets count as identifier characters. That is why ".AND." is read as one word
// by the dotted branch of ScanToken, and why a name such as A.B stays a single symbol.
bool IsIdentChar(unsigned char c) { return c == '.' || IsDigit(c) || IsLetter(c) || c == '[' || c == ']' || c == '_'; }
bool IsExponent(unsigned char c) { return c == 'E' || c == 'e'; }

// The longest string literal kept; the rest is dropped.
constexpr size_t MaxLiteral = 256;

// These are the only words ParsePrimary turns into a function call, matched case-insensitively. A
// call also needs poExtSyntax and a '(' after the word; otherwise the word is taken as a field
// name.
const char* const FunctionNames[] = {
    "UPPER", "LOWER", "SUBSTRING", "SUBSTR", "ALLTRIM", "TRIM", "TRIMLEFT", "LTRIM", "TRIMRIGHT", "RTRIM", "DTOS",
    "DTTOS", "STR", "YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND", "GETDATE", "DATE", "TIME", "IF", "IIF",
    "LEFT", "RIGHT", "SPACE", "STRZERO", "SUM", "MIN", "MAX", "AVG", "COUNT"};

}  // namespace

// --- Widths of numbers --------------------------------------------------------

namespace {

// A field's: its definition's (the decimals of a number field with
// decimals only; a text or date field's width).
TDbfNumberDigits FieldDigits(const TField* Field) {
  // The engine's own definition hangs off EngineData. When it is missing, the width falls back to
  // Field->Size() and the decimals to 0.
  const auto* Def = static_cast<const TVxDbfFieldDef*>(Field->EngineData());
  // Only float and currency fields report their definition's decimals; an integer or text field
  // always gets 0 decimals.
  const bool Decimals = Def && (Field->DataType() == ftFloat || Field->DataType() == ftCurrency);
  return {Def ? Def->len : Field->Size(), Decimals ? Def->dec : 0};
}

// A function's own: YEAR 5, MONTH and DAY 3; none for the others.
TDbfNumberDigits FunctionDigits(const std::string& Name) {
  if (SameText(Name, "YEAR")) return {5, 0};
  if (SameText(Name, "MONTH") || SameText(Name, "DAY")) return {3, 0};
  return {};
}

// A literal's, from its text as written and its value.
TDbfNumberDigits LiteralDigits(std::string_view Text, double Value) {
  // The text is split into mantissa and exponent at the first E. Without one, Mantissa is the
  // whole text and Exponent stays 0.
  const size_t Mark = Text.find_first_of("Ee");
  const std::string_view Mantissa = Text.substr(0, Mark);
  int Exponent = 0;
  if (Mark != std::string::npos) {
    std::string_view Rest = Text.substr(Mark + 1);
    if (!Rest.empty() && Rest[0] == '+') Rest.remove_prefix(1);
    // from_chars leaves Exponent at 0 when the digits do not parse. The clamp keeps the later
    // additions within DbfMaxWidth.
    std::from_chars(Rest.data(), Rest.data() + Rest.size(), Exponent);
    Exponent = std::clamp(Exponent, -DbfMaxWidth, DbfMaxWidth);
  }
  int Whole = 0, Fraction = 0;
  bool Point = false, Leading = true;
  // Leading zeros before the point are not counted, so "007" has Whole 1. Every digit after the
  // point counts toward Fraction, including trailing zeros.
  for (const char c : Mantissa) {
    if (c == '.') {
      Point = true;
    } else if (c >= '0' && c <= '9') {
      if (Point) {
        ++Fraction;
      } else if (c != '0' || !Leading) {
        Leading = false;
        ++Whole;
      }
    }
  }
  // An exponent moves digits between the two parts. "1.25E1" has Fraction 2 and Exponent 1, giving
  // 1 decimal, and its Whole of 1 becomes 2.
  const int Decimals = std::clamp(Fraction - Exponent, 0, DbfMaxWidth);
  // A literal that starts with '-' gets its width from its value instead, as computed numbers do.
  // For example, -5 gives {10, 0}.
  if (!Text.empty() && Text[0] == '-') return DbfComputedDigits(Value, Decimals);
  Whole = std::clamp(Whole + Exponent, 0, DbfMaxWidth);
  const bool Integer = !Point && Mark == std::string::npos;
  // An integer literal is at least 10 wide, and one more than its digit count from 10 digits up
  // ("123" gives 10; "12345678901" gives 12). A real literal is at least 10 plus the point and
  // decimals, so "1.25E1" gives 10+2 = 12 with 1 decimal.
  return {(Integer ? (Whole >= 10 ? Whole + 1 : 10) : std::max(10, Whole)) + (Decimals > 0 ? Decimals + 1 : 0),
          Decimals};
}

}  // namespace

// Multiplication adds the operands' decimals, capped at DbfMaxWidth (1.5*2.25 gives 3), unless
// RealOfWholes asks for 2. Division always gives 2. Addition and subtraction keep the larger, so
// 1.5+2.25 gives 2.
int DbfComputedDecimals(TDbfExprOperator Operator, int Left, int Right, bool RealOfWholes) {
  switch (Operator) {
    case coMultiply: return RealOfWholes ? 2 : std::min(Left + Right, DbfMaxWidth);
    case coDivide: return 2;
    default: return std::max(Left, Right);
  }
}

TDbfNumberDigits DbfComputedDigits(double Value, int Decimals) {
  // The asymmetric bounds make most values 10 wide; anything beyond them is 20 wide. A value of
  // 123.45 with 2 decimals gives 10+3 = 13.
  const int Whole = Value > 9999999999.0 || Value < -999999999.0 ? 20 : 10;
  return {Whole + (Decimals > 0 ? Decimals + 1 : 0), Decimals};
}

// --- Node builder -------------------------------------------------------------

namespace {

// Both the node height from NewNode/AddArgument and the recursion depth from ParseOr are checked
// against the same limit, failing with a DatabaseError.
void CheckNesting(int Levels) {
  if (Levels > DbfMaxExprNesting) DatabaseError("Expression is nested too deeply");
}

}  // namespace

TVxDbfFilterExpr::TVxDbfFilterExpr(TDataSet* DataSet, TFilterOptions Options, uint8_t ParserOptions,
                                   std::string FieldName)
    : FDataSet(DataSet), FOptions(Options), FParserOptions(ParserOptions), FFieldName(std::move(FieldName)) {}

// Every node is owned by FNodes, and the raw pointer returned lives as long as this builder. The
// parser's Reset replaces the builder, which frees the whole previous tree at once.
TDBFExprNode* TVxDbfFilterExpr::NewNode(TExprNodeKind Kind, TDbfExprOperator Operator, const Variant& Data,
                                        TDBFExprNode* Left, TDBFExprNode* Right) {
  auto node = std::make_unique<TDBFExprNode>();
  node->Kind = Kind;
  node->Operator = Operator;
  node->Data = Data;
  node->Left = Left;
  node->Right = Right;
  // Height counts levels from the leaves: a leaf is 1, and a node over two leaves is 2. Arguments
  // added later through AddArgument raise it further.
  node->Height = 1 + std::max(Left ? Left->Height : 0, Right ? Right->Height : 0);
  CheckNesting(node->Height);
  // A field reference is resolved and typed immediately. Comparison and arithmetic checks further
  // up the tree can then read DataType, width and exact decimals without another lookup.
  if (Kind == enField) {
    TField* field = FindDataSetField(VarToStr(Data));
    node->Field = field;
    node->DataType = field->DataType();
    node->DataSize = field->Size();
    node->ExactDecimals = FieldExactDecimals(field);
    const TDbfNumberDigits digits = FieldDigits(field);
    node->Width = digits.Width;
    node->Decimals = digits.Decimals;
  }
  FNodes.push_back(std::move(node));
  return FNodes.back().get();
}

TField* TVxDbfFilterExpr::FindDataSetField(const std::string& Name) const {
  // The name is upper-cased before the data set lookup, so field names in expressions are matched
  // in upper case.
  return FDataSet->FieldByName(UpperCase(Name));
}

// --- Parser -------------------------------------------------------------------

TVxDbfExprParser::TVxDbfExprParser(TDataSet* DataSet, uint8_t ParserOptions, TFilterOptions Options,
                                   const std::string& FieldName, const std::string& Text)
    : FDataSet(DataSet), FOptions(Options), FParserOptions(ParserOptions), FFieldName(FieldName) {
  // The builder must exist before parsing because every node comes from it. A non-empty text is
  // parsed as a filter right away.
  FBuilder = std::make_unique<TVxDbfFilterExpr>(DataSet, Options, ParserOptions, FieldName);
  if (!Text.empty()) SetFilterExpr(Text, Options, FieldName, ParserOptions);
}

TVxDbfExprParser::~TVxDbfExprParser() = default;

void TVxDbfExprParser::Reset(const std::string& Text, TFilterOptions Options, const std::string& FieldName,
                             uint8_t ParserOptions) {
  // Everything from a previous parse is dropped. FRoot is cleared before the builder is replaced,
  // since replacing the builder frees the nodes it points into.
  FParserOptions = ParserOptions;
  FOptions = Options;
  FRoot = nullptr;
  FBuilder = std::make_unique<TVxDbfFilterExpr>(FDataSet, Options, ParserOptions, FieldName);
  FText = Text;
  FFieldName = FieldName;
  FSourcePos = 0;
  FTokenStart = 0;
  FToken = etEnd;
  FPrevToken = etEnd;
  FTokenString.clear();
  FOwnFields.clear();
  FOwnFieldsFound = false;
}

void TVxDbfExprParser::SetFilterExpr(const std::string& Text, TFilterOptions Options, const std::string& FieldName,
                                     uint8_t ParserOptions) {
  // Any exception clears FRoot before rethrowing, so a failed filter leaves no tree behind.
  Reset(Text, Options, FieldName, ParserOptions);
  try {
    Parse(true);
  } catch (...) {
    FRoot = nullptr;
    throw;
  }
}

void TVxDbfExprParser::SetKeyExpr(const std::string& Text, TFilterOptions Options, const std::string& FieldName,
                                  uint8_t ParserOptions) {
  Reset(Text, Options, FieldName, ParserOptions);
  try {
    // A key expression skips CheckFilter and is not evaluated at parse time; only its tree is
    // kept.
    Parse(false);
  } catch (...) {
    FRoot = nullptr;
    throw;
  }
}

void TVxDbfExprParser::Parse(bool AsFilter) {
  TDBFExprNode* tree = nullptr;
  try {
    // The first token is scanned here. Each parse level then expects FToken to already hold its
    // first token, and leaves the one after its own text in FToken.
    ScanToken();
    // A text that is empty or only blanks gives no tree and no error.
    if (FToken != etEnd) tree = ParseOr();
    // Anything left after a complete expression fails, such as "A = 1 = 2": ParseRelation takes
    // one comparison and leaves the second '=' unread.
    if (tree != nullptr && FToken != etEnd) Error("Filter expression incorrectly terminated");
    if (tree != nullptr) {
      // The root is forced into doubles for a key's number, and every STR/STRZERO argument below
      // it as well.
      InDoubles(tree);
      TextsInDoubles(tree);
    }
    if (AsFilter && tree != nullptr) tree = CheckFilter(tree);
  } catch (EDatabaseError& E) {
    // The text may come from a DOS program's index or filter: say which.
    E.SetMessage(E.Message() + WhereText());
    throw;
  }
  // FRoot is set only once every check has passed.
  FRoot = tree;
  if (AsFilter) {
    FLastValue = Null();
    // A filter is evaluated once right after parsing. The result is kept in FLastValue, which is
    // Null for an empty expression.
    if (tree != nullptr) FLastValue = EvaluateNode(tree);
  }
}

TDBFExprNode* TVxDbfExprParser::CheckFilter(TDBFExprNode* Tree) {
  // With poAggregate the root must be an aggregate; without it, any aggregate at the root is
  // refused.
  if (FParserOptions & poAggregate) {
    if (Tree->ScopeKind != skAgg) Error("Expression is not an aggregate expression");
  } else if (Tree->ScopeKind == skAgg) {
    Error("Aggregate expressions not allowed in filters");
  }
  if (FParserOptions & poDefaultExpr) {
    // For a default value, a node for the target field is built, and the expression is checked
    // against that field's type.
    TDBFExprNode* field = FBuilder->NewNode(enField, coNone, Variant(FFieldName), nullptr, nullptr);
    // A text default for a date, time or boolean field is retyped to the field's type, so a quoted
    // value can serve as a date default.
    if ((IsTemporalType(field->DataType) || field->DataType == ftBoolean) && IsTextType(Tree->DataType))
      Tree->DataType = field->DataType;
    bool same = (IsTemporalType(field->DataType) && IsTemporalType(Tree->DataType)) ||
                (IsNumericType(field->DataType) && IsNumericType(Tree->DataType)) ||
                (IsTextType(field->DataType) && IsTextType(Tree->DataType)) ||
                (field->DataType == ftBoolean && Tree->DataType == ftBoolean);
    if (!same) Error("Type mismatch in expression");
    // The result is an assign node with the value as Left and the target field as Right.
    Tree = FBuilder->NewNode(enOperator, coAssign, Unassigned(), Tree, field);
  }
  // An ordinary filter must yield a boolean. "QTY + 1" alone fails here, while "QTY > 1" passes.
  if (!(FParserOptions & (poAggregate | poDefaultExpr)) && Tree->DataType != ftBoolean)
    Error("Incorrectly formed filter expression");
  return Tree;
}

void TVxDbfExprParser::Error(const std::string& Message) const { DatabaseError(Message); }

// Only the first "%s" is replaced. A message without one is raised unchanged.
void TVxDbfExprParser::ErrorFmt(const char* Message, const std::string& Arg) const {
  std::string text(Message);
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, Arg);
  DatabaseError(text);
}

std::string TVxDbfExprParser::WhereText() const {
  // For text A>1 of table T this gives: in expression "A>1" of table "T". The table part is added
  // only when a table name is set.
  std::string where = " in expression \"" + FText + "\"";
  if (!FTableName.empty()) where += " of table \"" + FTableName + "\"";
  return where;
}

std::string TVxDbfExprParser::QuotedToken() const {
  // At the end of the text the token string is empty, so messages read "... but nothing found".
  return FTokenString.empty() ? std::string("nothing") : "'" + FTokenString + "'";
}

// Only etSymbol tokens count. A bracketed [OR] (etName) or a quoted 'OR' (etLiteral) is never
// taken as a keyword.
bool TVxDbfExprParser::IsKeyword(const char* Word) const { return FToken == etSymbol && SameText(FTokenString, Word); }

bool TVxDbfExprParser::IsFunctionName(const std::string& Name) {
  for (const char* f : FunctionNames)
    if (SameText(Name, f)) return true;
  return false;
}

void TVxDbfExprParser::ScanToken() {
  // The previous token decides whether a '-' is subtraction or the sign of a literal.
  FPrevToken = FToken;
  FTokenString.clear();
  const std::string& s = FText;
  const size_t n = s.size();
  size_t p = FSourcePos;
  // Reads past the end return 0, so lookahead such as at(p+1) needs no bounds checks.
  auto at = [&](size_t i) -> unsigned char { return i < n ? static_cast<unsigned char>(s[i]) : 0; };
  while (p < n && at(p) <= ' ') ++p;
  if (at(p) == '/' && at(p + 1) == '*') {
    size_t star = s.find('*', p + 2);
    if (star == std::string::npos) ErrorFmt("Invalid filter expression character: '%s'", "");
    if (at(star + 1) != '/') ErrorFmt("Invalid filter expression character: '%s'", s.substr(star + 1, 1));
    p = star + 2;
    while (p < n && at(p) <= ' ') ++p;
  }
  FTokenStart = p;
  const unsigned char c = at(p);
  auto simple = [&](TExprToken t, size_t len) {
    FToken = t;
    FTokenString = s.substr(p, len);
    p += len;
  };
  if (p >= n) {
    FToken = etEnd;
  } else if (c == '!') {
    FToken = etSymbol;
    FTokenString = "NOT";
    ++p;
  } else if (c == '\'' || c == '"') {
    const char quote = static_cast<char>(c);
    std::string text;
    ++p;
    for (;;) {
      if (p >= n) Error("Unterminated string constant");
      if (s[p] == quote) {
        if (p + 1 < n && s[p + 1] == quote) {
          // Characters beyond MaxLiteral are dropped, but scanning still runs to the closing quote
          // so the following tokens stay in place.
          if (text.size() < MaxLiteral) text.push_back(quote);
          p += 2;
          continue;
        }
        ++p;
        break;
      }
      if (text.size() < MaxLiteral) text.push_back(s[p]);
      ++p;
    }
    FToken = etLiteral;
    FTokenString = text;
    // A quoted literal is always text, even when it holds digits; ParsePrimary relies on this flag
    // to choose between a text and a number node.
    FNumericLiteral = false;
  } else if (c == '(') {
    simple(etLParen, 1);
  } else if (c == ')') {
    simple(etRParen, 1);
  } else if (c == '*') {
    simple(etMUL, 1);
  } else if (c == '+') {
    simple(etADD, 1);
  } else if (c == ',') {
    simple(etComma, 1);
  } else if (c == '/') {
    simple(etDIV, 1);
  } else if (c == '=') {
    simple(etEQ, 1);
  } else if (c == '<') {
    // Two-character operators are checked first, so "<=" and "<>" never split into '<' followed by
    // another token.
    if (at(p + 1) == '=') {
      simple(etLE, 2);
    } else if (at(p + 1) == '>') {
      simple(etNE, 2);
    } else {
      simple(etLT, 1);
    }
  } else if (c == '>') {
    if (at(p + 1) == '=') {
      simple(etGE, 2);
    } else {
      simple(etGT, 1);
    }
  } else if (c == '-' || IsDigit(c)) {
    // After an operand (symbol, name, literal or ')') a '-' is the subtraction operator. Elsewhere
    // it starts a numeric literal, so in "A > -5" the minus belongs to the literal.
    if (FPrevToken == etSymbol || FPrevToken == etName || FPrevToken == etLiteral || FPrevToken == etRParen) {
      simple(etSUB, 1);
    } else {
      // Digits, points and an exponent; after the first character a sign
      // belongs to the number only right after the E of an exponent
      // (2.5E-3): anywhere else it is an operator (1+QTY, 999999-QTY).
      size_t e = p + 1;
      while (e < n && (IsDigit(at(e)) || at(e) == '.' || IsExponent(at(e)) ||
                       ((at(e) == '+' || at(e) == '-') && IsExponent(at(e - 1)))))
        ++e;
      FToken = etLiteral;
      FTokenString = s.substr(p, e - p);
      FNumericLiteral = true;
      p = e;
    }
  } else if (c == '.') {
    // A word starting with '.' runs over identifier characters, which include points. ".AND." is
    // read whole and mapped to AND.
    size_t e = p + 1;
    while (e < n && IsIdentChar(at(e))) ++e;
    std::string word = s.substr(p, e - p);
    static const char* const dotted[][2] = {{".T.", "TRUE"}, {".F.", "FALSE"}, {".AND.", "AND"},
                                            {".OR.", "OR"},  {".XOR.", "XOR"},  {".NOT.", "NOT"}};
    // The dotted forms are matched case-insensitively (".t." is TRUE). Other text starting with a
    // point stays a symbol with its own spelling.
    for (auto& d : dotted)
      if (SameText(word, d[0])) {
        word = d[1];
        break;
      }
    FToken = etSymbol;
    FTokenString = word;
    p = e;
  } else if (IsLetter(c) || c == '_' || (c >= 0x81 && c <= 0xFE)) {
    size_t e = p + 1;
    while (e < n && IsIdentChar(at(e))) ++e;
    FTokenString = s.substr(p, e - p);
    FToken = etSymbol;
    p = e;
    // This skips blanks and then consumes letters, moving p. The words after IS are therefore
    // eaten along with it.
    auto nextWord = [&] {
      while (p < n && at(p) <= ' ') ++p;
      size_t b = p;
      while (p < n && IsLetter(at(p))) ++p;
      return s.substr(b, p - b);
    };
    if (SameText(FTokenString, "LIKE")) {
      FToken = etLIKE;
    } else if (SameText(FTokenString, "IN")) {
      FToken = etIN;
    } else if (SameText(FTokenString, "IS")) {
      std::string w = nextWord();
      if (SameText(w, "NULL")) {
        FToken = etISNULL;
      } else if (SameText(w, "NOT") && SameText(nextWord(), "NULL")) {
        FToken = etISNOTNULL;
      } else {
        Error("Invalid use of keyword");
      }
    }
  } else if (c == '[') {
    // A bracketed name may hold blanks or other characters; it ends at the first ']'.
    size_t close = s.find(']', p + 1);
    if (close == std::string::npos) Error("Unterminated field name");
    FToken = etName;
    FTokenString = s.substr(p + 1, close - p - 1);
    p = close + 1;
  } else {
    ErrorFmt("Invalid filter expression character: '%s'", std::string(1, static_cast<char>(c)));
  }
  FSourcePos = p;
}

void TVxDbfExprParser::CheckArithmeticAllowed() const {
  // Without poExtSyntax the four arithmetic operators are refused as soon as they are met.
  if (!(FParserOptions & poExtSyntax)) Error("Arithmetic in filter expressions not supported");
}

TDBFExprNode* TVxDbfExprParser::ParseOr() {
  // The guard decrements FNesting even when parsing throws. Each parenthesis, function argument
  // and IN item passes through here, so FNesting counts those levels.
  struct TLevel {
    int& Nesting;
    ~TLevel() { --Nesting; }
  } level{++FNesting};
  CheckNesting(FNesting);
  TDBFExprNode* left = ParseAnd();
  // Operators fold to the left: A OR B OR C becomes (A OR B) OR C. The same holds for AND, sums
  // and products below.
  while (IsKeyword("OR")) {
    ScanToken();
    TDBFExprNode* right = ParseAnd();
    TDBFExprNode* node = FBuilder->NewNode(enOperator, coOr, Unassigned(), left, right);
    node->DataType = ftBoolean;
    CombineScope(node, left, right);
    left = node;
  }
  return left;
}

TDBFExprNode* TVxDbfExprParser::ParseAnd() {
  TDBFExprNode* left = ParseNot();
  while (IsKeyword("AND")) {
    ScanToken();
    TDBFExprNode* right = ParseNot();
    TDBFExprNode* node = FBuilder->NewNode(enOperator, coAnd, Unassigned(), left, right);
    node->DataType = ftBoolean;
    CombineScope(node, left, right);
    left = node;
  }
  return left;
}

TDBFExprNode* TVxDbfExprParser::ParseNot() {
  // NOT is followed by a single relation, so it binds tighter than AND and OR but looser than a
  // comparison: NOT A = 1 negates A = 1.
  if (!IsKeyword("NOT")) return ParseRelation();
  ScanToken();
  TDBFExprNode* operand = ParseRelation();
  TDBFExprNode* node = FBuilder->NewNode(enOperator, coNot, Unassigned(), operand, nullptr);
  node->DataType = ftBoolean;
  CombineScope(node, operand, nullptr);
  return node;
}

TDBFExprNode* TVxDbfExprParser::ParseRelation() {
  TDBFExprNode* left = ParseSum();
  TDbfExprOperator op;
  switch (FToken) {
    case etEQ: op = coEqual; break;
    case etNE: op = coNotEqual; break;
    case etGE: op = coGreaterEqual; break;
    case etLE: op = coLessEqual; break;
    case etGT: op = coGreater; break;
    case etLT: op = coLess; break;
    case etLIKE: op = coLike; break;
    case etISNULL: op = coIsBlank; break;
    case etISNOTNULL: op = coNotBlank; break;
    case etIN: op = coIn; break;
    default: return left;
  }
  ScanToken();
  // IN takes a parenthesised, comma-separated list of full expressions stored as Args. The left
  // operand remains Left.
  if (op == coIn) {
    if (FToken != etLParen) ErrorFmt("'(' expected but %s found", QuotedToken());
    ScanToken();
    TDBFExprNode* node = FBuilder->NewNode(enOperator, coIn, Unassigned(), left, nullptr);
    node->DataType = ftBoolean;
    if (FToken == etRParen) Error("IN predicate list may not be empty");
    do {
      TDBFExprNode* value = ParseOr();
      // Each item of a date list is retyped to the left side's temporal type, so quoted dates
      // compare as dates.
      if (IsTemporalType(left->DataType)) value->DataType = left->DataType;
      AddArgument(node, value);
      if (FToken != etComma && FToken != etRParen) ErrorFmt("')' or ',' expected but %s found", QuotedToken());
      if (FToken == etComma) ScanToken();
    } while (FToken != etRParen && FToken != etEnd);
    if (FToken != etRParen) ErrorFmt("')' expected but %s found", QuotedToken());
    ScanToken();
    // The node's scope comes from the left operand only; the list items do not take part.
    CombineScope(node, left, nullptr);
    return node;
  }
  // IS NULL and IS NOT NULL take no right operand.
  TDBFExprNode* right = (op == coIsBlank || op == coNotBlank) ? nullptr : ParseSum();
  TDBFExprNode* node = FBuilder->NewNode(enOperator, op, Unassigned(), left, right);
  if (right != nullptr) {
    // A constant compared with a field takes the field's type and size, so in QTY = 5 the literal
    // is typed as QTY.
    if (left->Kind == enField && right->Kind == enConst) {
      right->DataType = left->DataType;
      right->DataSize = left->DataSize;
    } else if (right->Kind == enField && left->Kind == enConst) {
      left->DataType = right->DataType;
      left->DataSize = right->DataSize;
    }
  }
  // LIKE is the only comparison a blob-range field may take part in. Its constant pattern is
  // treated as a string.
  if (IsBlobRange(left->DataType) && op == coLike) {
    if (right != nullptr && right->Kind == enConst) right->DataType = ftString;
  } else if (op != coIsBlank && op != coNotBlank) {
    if (IsNotComparable(left->DataType) || (right != nullptr && IsNotComparable(right->DataType)))
      Error("Type mismatch in expression");
  }
  node->DataType = ftBoolean;
  if (right != nullptr) {
    // A text operand facing a temporal one is retyped to that temporal type, so the comparison is
    // done on dates.
    if (IsTemporalType(left->DataType) && IsTextType(right->DataType)) {
      right->DataType = left->DataType;
    } else if (IsTemporalType(right->DataType) && IsTextType(left->DataType)) {
      left->DataType = right->DataType;
    }
  }
  CombineScope(node, left, right);
  return node;
}

TDBFExprNode* TVxDbfExprParser::ParseSum() {
  TDBFExprNode* left = ParseProduct();
  // Subtraction is left-associative: 10-3-2 is (10-3)-2, which is 5.
  while (FToken == etADD || FToken == etSUB) {
    CheckArithmeticAllowed();
    TDbfExprOperator op = FToken == etADD ? coAdd : coSubtract;
    ScanToken();
    TDBFExprNode* right = ParseProduct();
    TDBFExprNode* node = FBuilder->NewNode(enOperator, op, Unassigned(), left, right);
    CheckArithmetic(node);
    CombineScope(node, left, right);
    left = node;
  }
  return left;
}

TDBFExprNode* TVxDbfExprParser::ParseProduct() {
  TDBFExprNode* left = ParsePrimary();
  while (FToken == etMUL || FToken == etDIV) {
    CheckArithmeticAllowed();
    TDbfExprOperator op = FToken == etMUL ? coMultiply : coDivide;
    ScanToken();
    TDBFExprNode* right = ParsePrimary();
    if (op == coDivide) {
      // A division of two whole literals that divides evenly is folded into one literal: 12/4
      // becomes "3", with 0 exact decimals. Otherwise a normal divide node is built, and a divide
      // node never gets exact decimals.
      if (TDBFExprNode* quotient = ExactQuotient(left, right)) {
        left = quotient;
        continue;
      }
    }
    TDBFExprNode* node = FBuilder->NewNode(enOperator, op, Unassigned(), left, right);
    CheckArithmetic(node);
    CombineScope(node, left, right);
    left = node;
  }
  return left;
}

void TVxDbfExprParser::AddArgument(TDBFExprNode* Node, TDBFExprNode* Arg) {
  Node->Args.push_back(Arg);
  // The parent's height grows to one more than its tallest argument. The nesting limit is checked
  // again here because arguments arrive after the node is built.
  Node->Height = std::max(Node->Height, Arg->Height + 1);
  CheckNesting(Node->Height);
}

TDBFExprNode* TVxDbfExprParser::ParsePrimary() {
  TDBFExprNode* node = nullptr;
  switch (FToken) {
    case etSymbol: {
      // The raw text is looked ahead, skipping blanks, for '(' without scanning a token. This is
      // how a function call is told apart from a field of the same name.
      size_t next = FSourcePos;
      while (next < FText.size() && static_cast<unsigned char>(FText[next]) <= ' ') ++next;
      bool call = (FParserOptions & poExtSyntax) && next < FText.size() && FText[next] == '(' &&
                  IsFunctionName(FTokenString);
      if (call) {
        std::string name = FTokenString;
        // The two scans consume the function name and the '('.
        ScanToken();
        ScanToken();
        // COUNT(*) gets its own name, so SetFunctionType can accept it without arguments.
        if (SameText(name, "COUNT") && FToken == etMUL) {
          name = "COUNT(*)";
          ScanToken();
        }
        node = FBuilder->NewNode(enFunc, coNone, Variant(name), nullptr, nullptr);
        if (FToken != etRParen) {
          do {
            AddArgument(node, ParseOr());
            if (FToken != etComma && FToken != etRParen)
              ErrorFmt("')' or ',' expected but %s found", QuotedToken());
            if (FToken == etComma) ScanToken();
          } while (FToken != etRParen && FToken != etEnd);
        }
        SetFunctionType(node);
      } else if (SameText(FTokenString, "NULL")) {
        node = FBuilder->NewNode(enConst, coNone, Null(), nullptr, nullptr);
        node->ScopeKind = skConst;
      } else if (SameText(FTokenString, "True") || SameText(FTokenString, "False")) {
        node = FBuilder->NewNode(enConst, coNone, Variant(SameText(FTokenString, "True")), nullptr, nullptr);
        node->ScopeKind = skConst;
      } else {
        // Any other word is taken as a field name. NewNode resolves it against the data set.
        node = FBuilder->NewNode(enField, coNone, Variant(FTokenString), nullptr, nullptr);
      }
      break;
    }
    case etName: node = FBuilder->NewNode(enField, coNone, Variant(FTokenString), nullptr, nullptr); break;
    case etLiteral:
      if (FNumericLiteral) {
        node = NumberLiteral(FTokenString);
      } else {
        node = FBuilder->NewNode(enConst, coNone, Variant(FTokenString), nullptr, nullptr);
        node->DataType = ftString;
        node->ScopeKind = skConst;
      }
      break;
    case etLParen:
      ScanToken();
      // A parenthesised expression adds no node of its own. The closing ')' is consumed by the
      // scan at the end.
      node = ParseOr();
      if (FToken != etRParen) ErrorFmt("')' expected but %s found", QuotedToken());
      break;
    default: ErrorFmt("Expression expected but %s found", QuotedToken());
  }
  // Every case leaves its last token (name, literal, ')' of a call or group) in FToken; this scan
  // moves past it.
  ScanToken();
  return node;
}

TDBFExprNode* TVxDbfExprParser::NumberLiteral(const std::string& Text) {
  // The text as written stays the literal's text; whether it is a number
  // is asked with the locale's decimal separator for ".".
  std::string Local = Text;
  const char Separator = FormatSettings().DecimalSeparator;
  if (Separator != '.') std::replace(Local.begin(), Local.end(), '.', Separator);
  // The node's Data keeps the text exactly as written. The width and exact-decimals rules and
  // ExactQuotient all read it back.
  TDBFExprNode* Node = FBuilder->NewNode(enConst, coNone, Variant(Text), nullptr, nullptr);
  Node->DataType = ftFloat;
  Node->ScopeKind = skConst;
  long double Read = 0;
  // When the text does not read as a number (for example "1.2.3"), HasNumber is false and value,
  // number, width and decimals are left unset.
  Node->HasNumber = TryStrToFloat(Local, Read);
  if (Node->HasNumber) {
    Node->ExactDecimals = LiteralExactDecimals(Text);
    Node->Value = LiteralValue(Text, Read);
    // Number mirrors Value as a long double, whether Value is an integer or a double.
    Node->Number = VarIsOrdinal(Node->Value) ? static_cast<long double>(Node->Value.AsInt64())
                                             : static_cast<long double>(Node->Value.AsDouble());
    const TDbfNumberDigits Digits = LiteralDigits(Text, static_cast<double>(Node->Number));
    Node->Width = Digits.Width;
    Node->Decimals = Digits.Decimals;
  }
  return Node;
}

TDBFExprNode* TVxDbfExprParser::ExactQuotient(TDBFExprNode* Left, TDBFExprNode* Right) {
  // Only unsigned literals made of digits alone qualify. "-12", "12.0" and "1E2" are never folded.
  auto Integer = [](const TDBFExprNode* Node) {
    return Node->Kind == enConst && Node->HasNumber && VarIsOrdinal(Node->Value) &&
           VarToStr(Node->Data).find_first_not_of("0123456789") == std::string::npos;
  };
  if (!Integer(Left) || !Integer(Right)) return nullptr;
  const int64_t Dividend = Left->Value.AsInt64(), Divisor = Right->Value.AsInt64();
  // A zero divisor or a remainder declines the fold: 7/2 and 5/0 both stay ordinary divisions.
  if (Divisor == 0 || Dividend % Divisor != 0) return nullptr;
  return NumberLiteral(std::to_string(Dividend / Divisor));
}

void TVxDbfExprParser::SetFunctionType(TDBFExprNode* Node) {
  Node->DataType = ftString;
  const std::string name = VarToStr(Node->Data);
  // Only COUNT(*) and GETDATE may have no arguments.
  if (Node->Args.empty() && name != "COUNT(*)" && !SameText(name, "GETDATE")) Error("Type mismatch in expression");
  // By default a function takes its first argument's scope. Aggregates and GETDATE override it
  // below.
  if (!Node->Args.empty()) Node->ScopeKind = Node->Args[0]->ScopeKind;
  auto is = [&](const char* f) { return SameText(name, f); };
  if (is("SUM") || is("AVG")) {
    Node->DataType = ftFloat;
    Node->ScopeKind = skAgg;
  } else if (is("MIN") || is("MAX")) {
    // MIN and MAX keep their argument's type, so MAX(DATEFLD) is a date.
    Node->DataType = Node->Args[0]->DataType;
    Node->ScopeKind = skAgg;
  } else if (is("COUNT") || name == "COUNT(*)") {
    Node->DataType = ftInteger;
    Node->ScopeKind = skAgg;
  } else if (is("YEAR") || is("MONTH") || is("DAY") || is("HOUR") || is("MINUTE") || is("SECOND")) {
    Node->DataType = ftInteger;
    Node->Width = FunctionDigits(name).Width;
  } else if ((is("IIF") || is("IF")) && Node->Args.size() >= 3) {
    // The type of its branches, where they agree (numbers of any kind are
    // numbers); a text else, as designed.
    const TFieldType a = Node->Args[1]->DataType, b = Node->Args[2]->DataType;
    // Two numeric branches of any kinds give a float, two temporal or two text branches give the
    // first branch's type, and any other mix stays text.
    if (IsNumericType(a) && IsNumericType(b)) {
      Node->DataType = ftFloat;
    } else if ((IsTemporalType(a) && IsTemporalType(b)) || (IsTextType(a) && IsTextType(b))) {
      Node->DataType = a;
    }
  } else if (is("GETDATE")) {
    Node->DataType = ftDateTime;
    Node->ScopeKind = skConst;
  } else if (is("DATE")) {
    Node->DataType = ftDate;
  } else if (is("TIME")) {
    Node->DataType = ftTime;
  }
}

void TVxDbfExprParser::CheckArithmetic(TDBFExprNode* Node) {
  TDBFExprNode* l = Node->Left;
  TDBFExprNode* r = Node->Right;
  const TFieldType lt = l->DataType, rt = r->DataType;
  const TDbfExprOperator op = Node->Operator;
  if (IsNumericType(lt) && IsNumericType(rt)) {
    Node->DataType = ftFloat;
    // Exact decimals carry through +, - and * only when both operands have them. For example,
    // 1.5*2.25 gives 3 when that is within DbfMaxExactDecimals; otherwise the node has none.
    if (l->ExactDecimals >= 0 && r->ExactDecimals >= 0 && op != coDivide) {
      const int decimals = DbfComputedDecimals(op, l->ExactDecimals, r->ExactDecimals, false);
      if (decimals <= DbfMaxExactDecimals) Node->ExactDecimals = decimals;
    }
  } else if (IsTextType(lt) && IsTextType(rt) && op == coAdd) {
    Node->DataType = ftString;
  } else if (IsTemporalType(lt) && IsNumericType(rt) && (op == coAdd || op == coSubtract)) {
    // A date plus or minus days is a date, its key 8 characters.
    Node->DataType = op == coAdd && lt != ftDate ? ftDateTime : lt;
    // A date plus or minus a number stays a date. A time or date-time plus a number becomes a
    // date-time, while minus keeps the left type.
    if (lt == ftDate) Node->Width = 8;
  } else if (IsTemporalType(lt) && IsTemporalType(rt) && op == coSubtract) {
    // Subtracting two temporal values gives a number.
    Node->DataType = ftFloat;
  } else if (IsTextType(lt) && IsTemporalType(rt) && op == coSubtract) {
    // In 'text' - DATEFLD the text is retyped to the date type, so the difference is computed
    // between dates.
    l->DataType = rt;
    Node->DataType = ftFloat;
  } else if (l->Kind == enConst && IsTextType(lt) && IsNumericType(rt)) {
    // A text constant combined with a number is taken as a date-time.
    l->DataType = ftDateTime;
  } else {
    Error("Type mismatch in expression");
  }
}

void TVxDbfExprParser::CombineScope(TDBFExprNode* Node, TDBFExprNode* Left, TDBFExprNode* Right) {
  // A node without operands keeps the scope it was given.
  if (Left == nullptr && Right == nullptr) return;
  if (Right == nullptr || Left == nullptr) {
    Node->ScopeKind = (Left ? Left : Right)->ScopeKind;
    return;
  }
  const TExprScopeKind l = Left->ScopeKind, r = Right->ScopeKind;
  // A record-varying operand cannot be combined with an aggregate: SUM(QTY) + QTY fails, while
  // SUM(QTY) + 1 is an aggregate.
  if ((l == skField && r == skAgg) || (l == skAgg && r == skField))
    Error("Operation cannot mix aggregate value with record-varying value");
  if (l == skConst && r == skConst) {
    Node->ScopeKind = skConst;
  } else if (l == skAgg || r == skAgg) {
    Node->ScopeKind = skAgg;
  } else {
    Node->ScopeKind = skField;
  }
}

// --- LIKE ---------------------------------------------------------------------

namespace {

bool SegmentAt(const std::string& value, size_t pos, const std::string& seg, char anyChar) {
  // A segment running past the end of the value never matches. AnyChar in the segment matches any
  // one character.
  if (pos + seg.size() > value.size()) return false;
  for (size_t i = 0; i < seg.size(); ++i)
    if (seg[i] != anyChar && seg[i] != value[pos + i]) return false;
  return true;
}

// The pattern is cut at every AnySeq. The first segment must match at the very start of the value,
// and each later one is searched forward from where the previous ended, taking the first place it
// fits.
bool DbfMatchMask(const std::string& value, const std::string& pattern, char anySeq, char anyChar) {
  size_t pos = 0;
  size_t start = 0;
  bool first = true;
  for (;;) {
    size_t cut = pattern.find(anySeq, start);
    std::string seg = pattern.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    if (!seg.empty()) {
      if (first) {
        if (!SegmentAt(value, pos, seg, anyChar)) return false;
      } else {
        while (!SegmentAt(value, pos, seg, anyChar)) {
          // The search gives up once the segment could no longer fit after the current position.
          if (pos + seg.size() >= value.size()) return false;
          ++pos;
        }
      }
      pos += seg.size();
    }
    if (cut == std::string::npos) break;
    first = false;
    start = cut + 1;
  }
  // The match succeeds when the segments used up the whole value, or when the pattern ends in
  // AnySeq. For example, "ABCD" against A%D matches "A" at 0, finds "D" at 3, and ends at 4.
  return pos == value.size() || (!pattern.empty() && pattern.back() == anySeq);
}

}  // namespace

bool DbfVarLike(const Variant& Value, const Variant& Pattern, bool CaseInsensitive, char AnySeq, char AnyChar) {
  // A Null on either side never matches.
  if (VarIsNull(Value) || VarIsNull(Pattern)) return false;
  std::string v = Value.AsString(), p = Pattern.AsString();
  // Case-insensitive matching upper-cases both sides by the locale's rules before comparing.
  if (CaseInsensitive) {
    v = AnsiUpperCase(v);
    p = AnsiUpperCase(p);
  }
  // An empty value matches only a pattern that is a single AnySeq. Neither an empty pattern nor a
  // lone AnyChar matches it.
  if (v.empty()) return p.size() == 1 && p[0] == AnySeq;
  return DbfMatchMask(v, p, AnySeq, AnyChar);
}

}  // namespace vx
