// The engine's own expression language: the record filter of a table, and
// the key expression and FOR condition of each index. SQL-like with xBase
// additions: comparisons, LIKE, IN, IS [NOT] NULL, AND/OR/NOT and their
// dotted forms, .T. and .F., the four arithmetic operators and 33 functions.
//
// TVxDbfExprParser scans and parses a text into a tree of TDBFExprNode,
// checks its types, evaluates it against the dataset's current record (or
// against given key values) and turns a key expression's value into the
// fixed-width key string an NTX index stores: numbers as zero-filled text
// with negatives complemented, dates as yyyymmdd, logicals as T or F.
//
// Numbers, dates and logicals are read as the DOS programs read them. A
// blank N field counts as 0, a blank L field as false and a blank D field
// as the empty date, which lies below every date and whose YEAR, MONTH and
// DAY are 0 (the field's own value stays Null: IS NULL asks the field). In
// arithmetic the empty date is day 0 of the DOS programs' calendar, whose
// day numbers are Julian day numbers (DbfDayZero): D2 - BORN is D2's day
// number, BORN + 1 is day 1, a day without a year (YEAR 0, DTOS 00000000),
// BORN - 1 a day before day 0, which has no date at all (DTOS blank), and
// a result of day 0 is the empty date again; a date plus or minus a number
// is a date, moved by the number's whole days (BORN - 9.2 is BORN - 9).
// Beside such a day the empty date compares as day 0 (BORN - 1 < BORN <
// BORN + 1). A number
// written as a literal is a number wherever it stands (QTY = 1 + 2 is QTY
// 3): the number an N field holding its text reads as, compared with other
// numbers as that field is; beside a text it is its text as
// written, beside a logical the truth of its number, on either side of a
// comparison. Arithmetic is the DOS programs', whole numbers kept apart
// from reals (doubles): an N field without decimals, an integer literal
// within 64 bits, YEAR, MONTH, DAY and a date minus a date are whole; an
// N field with decimals is a real, blank or not (0.00), and so is an N
// field whose text passes 64 bits. A sum or difference of two whole
// numbers is exact while it fits 64 bits; a product of two is exact where
// both fit 32 bits, else computed as a double, and is the whole number
// that double holds where it fits 64 bits; past 64 bits either is a real,
// and so is anything a real takes part in. Two whole numbers compare
// exactly; a whole number beside a real, in arithmetic and in a
// comparison, is the double nearest it, as the DOS programs hold it: the
// number itself within 2^53, past it another (9007199254740995 is
// 9007199254740996 there, and equals 9007199254740995.0). In a condition,
// a sum, difference or product of numbers whose decimals are known (N
// fields, literals) is the decimal number exact arithmetic makes of them,
// held as the Double its text reads as (TDBFExprNode::ExactDecimals), so
// that AMT + NEG = 0.6 holds where the two fields hold 0.40 and 0.200;
// where that number's digits pass the 53 bits of a double (a whole number
// past 2^53 beside a real), it is the double computed. A number that becomes
// text (a key, STR's) is the Double the DOS programs compute. Every number
// carries the width and decimals the DOS programs give it (Widths of
// numbers, below): STR and STRZERO without a width write it in them, and so
// does a number key.
//
// Errors of the text are raised as EDatabaseError with fixed English texts
// ("Filter expression incorrectly terminated" and the like),
// followed by the expression and the table; conversion errors while
// evaluating are the Variant's. An expression nests at most
// DbfMaxExprNesting levels (parentheses, arguments and chains of operators
// alike): parsing and evaluating recurse once a level, and a deeper text is
// refused with "Expression is nested too deeply" instead of overflowing the
// stack. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/DbTypes.h"
#include "rtl/EnumType.h"
#include "rtl/Variant.h"

namespace vx {

class TDataSet;
class TField;

// Tokens of the expression text.
enum TExprToken : uint8_t {
  etEnd, etSymbol, etName, etLiteral, etLParen, etRParen, etEQ, etNE, etGE, etLE, etGT, etLT,
  etADD, etSUB, etMUL, etDIV, etComma, etLIKE, etISNULL, etISNOTNULL, etIN
};

// Node kinds.
enum TExprNodeKind : uint8_t { enField, enConst, enOperator, enFunc };

// Operator codes carried by operator nodes.
enum TDbfExprOperator : uint8_t {
  coNone = 0,
  coIsBlank = 1, coNotBlank = 2, coEqual = 3, coNotEqual = 4, coGreater = 5, coLess = 6,
  coGreaterEqual = 7, coLessEqual = 8, coNot = 9, coAnd = 10, coOr = 11,
  coAdd = 16, coSubtract = 17, coMultiply = 18, coDivide = 19,
  coLike = 30, coIn = 31, coAssign = 37,
};

// Whether a subtree depends on the record, is an aggregate, or is constant.
enum TExprScopeKind : uint8_t { skField = 0, skAgg = 1, skConst = 2 };

constexpr int DbfMaxExprNesting = 1024;
// The widest text a function builds from a width (STR, STRZERO, SPACE): a
// wider one would only exhaust memory.
constexpr int DbfMaxWidth = 65535;

// How UPPER folds letters: ufLocale every small letter of the code page,
// ufAscii only a to z (as the DOS programs' indexes are built), ufAuto as
// the index in question was built (see TVxNtxIndex::UpperFold).
VX_ENUM(TDbfUpperFold, ufAuto, ufLocale, ufAscii);

// Parser options (flags).
constexpr uint8_t poExtSyntax = 1;    // arithmetic and function calls
constexpr uint8_t poAggregate = 2;    // an aggregate expression is expected
constexpr uint8_t poDefaultExpr = 4;  // a default-value expression for FieldName

struct TDBFExprNode {
  TExprNodeKind Kind = enConst;
  bool Partial = false;
  TDbfExprOperator Operator = coNone;
  // Field: the name as written; constant: the value; function: the name.
  Variant Data;
  TDBFExprNode* Left = nullptr;
  TDBFExprNode* Right = nullptr;
  TFieldType DataType = ftUnknown;
  // Field: the field's size; otherwise 0.
  int DataSize = 0;
  // The width and decimals the DOS programs give a number (Widths of
  // numbers, below), set as the text is parsed or, where the value
  // decides (a computed number, the branch an IIF takes), as it is
  // evaluated; a text or date field's its width, a date computed 8. 0
  // where no width is known: such a number is written as long as it is.
  int Width = 0;
  int Decimals = 0;
  // Function arguments, or the values of an IN list.
  std::vector<TDBFExprNode*> Args;
  TExprScopeKind ScopeKind = skField;
  TField* Field = nullptr;
  // Levels of the subtree, this node included (at most DbfMaxExprNesting).
  int Height = 1;
  // A numeric literal keeps its text as written as Data (the literal
  // beside a text, and a literal that reads as no number) and, when the
  // text reads as a number, that number, read once when the expression is
  // parsed: Value as the number it is (an integer where it is written as
  // one and fits 64 bits, else the real an N field of that text reads as),
  // Number the same exactly as a long double (a comparison with a number
  // reads it without a Variant on every record).
  bool HasNumber = false;
  long double Number = 0;
  Variant Value;
  // A number that holds its decimal digits exactly has this many decimals:
  // an N field its defined ones, a numeric literal those it is written
  // with, a sum, difference or product of such numbers those the DOS
  // programs give it (DbfComputedDecimals); DbfMaxExactDecimals at most.
  // -1 for any other value (a quotient, a function's value, a binary real)
  // and for a number that becomes text (a key, STR's): the DOS programs
  // compute those in doubles.
  int ExactDecimals = -1;
};

constexpr int DbfMaxExactDecimals = 18;

// --- Widths of numbers ---------------------------------------------------------
// Every number carries the width and decimals the DOS programs give it
// (TDBFExprNode::Width and Decimals): STR without a width and STRZERO write
// it in them, and a new index takes its key size and decimals from the key
// of a blank record. They are made by this rule, in one place (the widths
// of numbers in DbfExprParser.cpp) for the parser and the evaluator:
//   a field              its definition's
//   YEAR; MONTH, DAY     5; 3
//   IIF, IF              the branch taken's
//   a literal            written as an integer: 10, or its digits and one
//                        more where they are 10 or more (123456789012: 13);
//                        with a point: 10 before it, or its digits there
//                        where they are more, then the point and the
//                        decimals written (12.345: 14 with 3, 9999999999.5:
//                        12 with 1); an exponent moves the point
//   a computed number    10 before the point, 20 where it is above
//   (sum, difference,    9,999,999,999 or below -999,999,999; then the point
//   product, quotient;   and its decimals: a sum's or difference's the larger
//   a literal with a     of its operands', a product's their sum, a
//   sign)                quotient's 2 (a literal with a sign: those written);
//                        a product of two whole numbers that is a real
//                        (past 64 bits): a quotient's 2
// A quotient of two integer literals that divides exactly is worked out as
// the text is read, as the DOS programs' compiler does: the literal of its
// value (1234567890123/3 is 411522630041, 13 wide).
struct TDbfNumberDigits {
  int Width = 0;
  int Decimals = 0;
};
// The decimals of the result of Operator on numbers of those decimals;
// RealOfWholes where both are whole numbers and the result is a real.
int DbfComputedDecimals(TDbfExprOperator Operator, int Left, int Right, bool RealOfWholes);
// A computed number's, from its value and decimals.
TDbfNumberDigits DbfComputedDigits(double Value, int Decimals);

// The node builder: makes the nodes of one expression and owns them.
class TVxDbfFilterExpr {
 public:
  TVxDbfFilterExpr(TDataSet* DataSet, TFilterOptions Options, uint8_t ParserOptions, std::string FieldName);
  TVxDbfFilterExpr(const TVxDbfFilterExpr&) = delete;
  TVxDbfFilterExpr& operator=(const TVxDbfFilterExpr&) = delete;

  // A new node with the given values. A field node (Kind enField) looks its
  // field up by Data and takes its type and size; an unknown name raises the
  // dataset's "Field '%s' not found".
  TDBFExprNode* NewNode(TExprNodeKind Kind, TDbfExprOperator Operator, const Variant& Data, TDBFExprNode* Left,
                        TDBFExprNode* Right);
  // The dataset's field of the upper-cased name; raises when there is none.
  TField* FindDataSetField(const std::string& Name) const;

  TDataSet* DataSet() const { return FDataSet; }
  TFilterOptions Options() const { return FOptions; }
  uint8_t ParserOptions() const { return FParserOptions; }
  const std::string& FieldName() const { return FFieldName; }

 private:
  TDataSet* FDataSet;
  TFilterOptions FOptions;
  uint8_t FParserOptions;
  std::string FFieldName;
  std::vector<std::unique_ptr<TDBFExprNode>> FNodes;
};

class TVxDbfExprParser {
 public:
  // Stores the dataset; parses Text as a filter when it is not empty.
  TVxDbfExprParser(TDataSet* DataSet, uint8_t ParserOptions, TFilterOptions Options, const std::string& FieldName,
                   const std::string& Text);
  ~TVxDbfExprParser();
  TVxDbfExprParser(const TVxDbfExprParser&) = delete;
  TVxDbfExprParser& operator=(const TVxDbfExprParser&) = delete;

  // Parses a filter with every check and evaluates it once on the current
  // record. The previous expression is discarded first; after an error the
  // parser holds none.
  void SetFilterExpr(const std::string& Text, TFilterOptions Options, const std::string& FieldName,
                     uint8_t ParserOptions);
  // Parses a key or FOR expression; only checks that the text ends where the
  // expression does.
  void SetKeyExpr(const std::string& Text, TFilterOptions Options, const std::string& FieldName,
                  uint8_t ParserOptions);

  // --- Evaluation ---------------------------------------------------------------
  // The value of the expression on the current record (Null without one).
  Variant Evaluate();
  Variant EvaluateNode(TDBFExprNode* Node);
  // Whether the expression holds on the current record: the Boolean of
  // Evaluate's value, reached without boxing each condition into a Variant
  // (a filter's test on every record). LastValue is left as it was.
  bool EvaluateCondition();
  // The key string of the current record.
  std::string KeyString();
  // The key string of Values for the fields named in FieldNames (";"
  // separated); the fields the names leave out count as Null. A PadChar other
  // than a blank pads texts for this call.
  void KeyStringFromValues(const std::string& FieldNames, const Variant& Values, std::string& Key, char PadChar);
  // The key string of values given for the expression's own fields, by
  // place: Values[i] is the value of the field that KeyFieldNames names
  // i-th (a field named twice takes the value of its first place), and the
  // fields past Count count as Null. It is the key KeyStringFromValues
  // gives for KeyFieldNames and an array of these values, made without
  // parsing anything: the expression's fields are found once per
  // expression, a key that is one text field is the value's text padded to
  // the field's size, and one of a number field given a number is written
  // straight from the number.
  void KeyStringFromKeyValues(const Variant* Values, int Count, std::string& Key);
  // The same two keys made only as far as the values go, for a search of
  // the keys that begin with them and for a range. Where some field has no
  // value, Key is the text of the key's joined parts (DbfJoinedParts) from
  // the first on, up to the first part that reads such a field, which is
  // never evaluated; where that is the first part, the whole key with such
  // fields Null and the blanks at its end cut. True when every field has a
  // value: Key is then the whole key.
  bool KeyPrefixFromValues(const std::string& FieldNames, const Variant& Values, std::string& Key);
  bool KeyPrefixFromKeyValues(const Variant* Values, int Count, std::string& Key);
  // The number of the expression's field nodes (the names of KeyFieldNames).
  int KeyFieldNodeCount();
  // How many of the expression's fields, from the first on, are among
  // FieldNames (whole names, without regard to case); FieldCount receives the
  // number of all field nodes.
  int CoveredFieldCount(const std::string& FieldNames, int& FieldCount);
  // The upper-cased name of every field node followed by ";", in text order.
  std::string KeyFieldNames();
  // Root's decimals as the last key evaluation left them.
  int KeyDecimals() const;
  // The key size and decimals of the index the keys are made for: a number
  // key is written in them, and is asterisks when it does not fit, as STR
  // writes a number too wide (a key is never cut); a shorter text key is
  // padded with blanks to the size, as the index stores it. Size 0, as
  // made: in Root's width and decimals, which a blank record's key gives a
  // new index.
  void SetKeySize(int Size, int Decimals);
  int KeySize() const { return FKeySize; }
  int KeySizeDecimals() const { return FKeyDecimals; }

  // The fold UPPER uses (ufLocale unless set). With ufAuto a text whose two
  // folds differ asks Resolver which one to take (ufLocale when there is
  // none).
  void SetUpperFold(TDbfUpperFold Fold, std::function<TDbfUpperFold()> Resolver = nullptr);
  TDbfUpperFold UpperFold() const { return FUpperFold; }

  TDBFExprNode* Root() const { return FRoot; }
  const Variant& LastValue() const { return FLastValue; }
  const std::string& LastKey() const { return FLastKey; }
  const std::string& Text() const { return FText; }
  bool KeyMode() const { return FKeyMode; }
  void SetKeyMode(bool Value) { FKeyMode = Value; }
  // Named in error texts after the expression (the table's file).
  const std::string& TableName() const { return FTableName; }
  void SetTableName(const std::string& Value) { FTableName = Value; }

 private:
  // Scanning and parsing.
  void Reset(const std::string& Text, TFilterOptions Options, const std::string& FieldName, uint8_t ParserOptions);
  void Parse(bool AsFilter);
  // The checks of a filter tree; the tree to keep.
  TDBFExprNode* CheckFilter(TDBFExprNode* Tree);
  void ScanToken();
  [[noreturn]] void Error(const std::string& Message) const;
  [[noreturn]] void ErrorFmt(const char* Message, const std::string& Arg) const;
  std::string QuotedToken() const;
  // " in expression "..." of table "..."": where an error of the text arose.
  std::string WhereText() const;
  bool IsKeyword(const char* Word) const;
  static bool IsFunctionName(const std::string& Name);
  TDBFExprNode* ParseOr();
  TDBFExprNode* ParseAnd();
  TDBFExprNode* ParseNot();
  TDBFExprNode* ParseRelation();
  TDBFExprNode* ParseSum();
  TDBFExprNode* ParseProduct();
  TDBFExprNode* ParsePrimary();
  // The constant node of a numeric literal written as Text.
  TDBFExprNode* NumberLiteral(const std::string& Text);
  // The literal of Left / Right where both are integer literals and the
  // quotient is a whole number, as the DOS programs' compiler works it
  // out; nullptr for any other quotient.
  TDBFExprNode* ExactQuotient(TDBFExprNode* Left, TDBFExprNode* Right);
  // Appends a function argument or an IN value to Node.
  void AddArgument(TDBFExprNode* Node, TDBFExprNode* Arg);
  void SetFunctionType(TDBFExprNode* Node);
  void CheckArithmetic(TDBFExprNode* Node);
  void CombineScope(TDBFExprNode* Node, TDBFExprNode* Left, TDBFExprNode* Right);
  void CheckArithmeticAllowed() const;

  // Evaluation helpers.
  Variant FieldValue(TDBFExprNode* Node);
  // While the expression reads given values: whether a value is given
  // for Field, and which (into Value when it is not null).
  bool GivenValue(const TField* Field, Variant* Value) const;
  // Whether every field of the subtree at Node has a value given.
  bool AllGiven(const TDBFExprNode* Node) const;
  // The key made as far as the given values go (KeyPrefixFromValues),
  // while the expression reads them.
  bool GivenPrefix(std::string& Key);
  // A value given for a number, date or logical field (Field), as the
  // field would hold it: see the definition.
  Variant GivenFieldValue(const Variant& Value, const TField* Field) const;
  // Runs M while the expression reads Values for its own fields, by place
  // (KeyStringFromKeyValues), or for the fields FieldNames names
  // (KeyStringFromValues); gives what M gives.
  template <typename Make>
  auto WithOwnValues(const Variant* Values, int Count, Make&& M);
  template <typename Make>
  auto WithNamedValues(const std::string& FieldNames, const Variant& Values, char PadChar, Make&& M);
  Variant OperatorValue(TDBFExprNode* Node);
  // The Boolean of Node's value; conditions (AND, OR, NOT, comparisons) are
  // decided without a Variant.
  bool Holds(TDBFExprNode* Node);
  bool ComparisonHolds(TDBFExprNode* Node);
  // The relation of a numeric field's value and a numeric literal's, as
  // numbers compare in a condition (see the top), the value read from the
  // record as its field reads it, without a Variant; false when the field
  // is Null, is not an integer or real field, or the expression reads given
  // key values.
  bool FieldRelation(const TDBFExprNode* Node, const TDBFExprNode* Literal, TVariantRelationship& Relation) const;
  Variant FunctionValue(TDBFExprNode* Node);
  Variant Argument(TDBFExprNode* Node, size_t Index);
  // A width argument of the function Name (or its decimals, which make the
  // text as long); raises EDatabaseError naming the function, what was
  // asked and the expression for one above DbfMaxWidth.
  int CheckedWidth(int64_t Width, const std::string& Name, bool Decimals = false) const;
  bool Compare(TDBFExprNode* Node, const Variant& L, const Variant& R);
  bool CompareValues(TDBFExprNode* Node, const Variant& L, const Variant& R);
  static bool RelationHolds(TDbfExprOperator Operator, TVariantRelationship Relation);
  bool PartialEqual(TDBFExprNode* Node, const Variant& L, const Variant& R) const;
  std::string MakeKey(const Variant& Value) const;
  // For a key that is one number field (FRoot), and a value of Values[0]
  // that FieldValue takes as a number without rounding or a range check of
  // its own: MakeKey's key of FieldValue's value, written into Key without
  // a Variant between; false for any other value and field, whose key the
  // evaluator makes.
  bool NumberFieldKey(const Variant& Value, std::string& Key) const;
  // The width and decimals a number key is written in (SetKeySize).
  int KeyNumberWidth() const;
  int KeyNumberDecimals() const;
  std::string FoldUpper(const std::string& Text);

  TDataSet* FDataSet;
  std::unique_ptr<TVxDbfFilterExpr> FBuilder;
  TFilterOptions FOptions;
  uint8_t FParserOptions = 0;
  std::string FFieldName;
  std::string FText;
  size_t FSourcePos = 0;
  size_t FTokenStart = 0;
  std::string FTokenString;
  TExprToken FToken = etEnd;
  TExprToken FPrevToken = etEnd;
  // Levels of ParseOr being run (parentheses, arguments, IN lists).
  int FNesting = 0;
  bool FNumericLiteral = false;
  bool FKeyMode = false;
  std::vector<TField*> FKeyFields;
  Variant FKeyValues;
  bool FValuesMode = false;
  // The field of each field node in the order of the text, found once per
  // expression (OwnFields), and the values KeyStringFromKeyValues gives
  // for them while it runs.
  const std::vector<TField*>& OwnFields();
  std::vector<TField*> FOwnFields;
  bool FOwnFieldsFound = false;
  const Variant* FOwnValues = nullptr;
  int FOwnValueCount = -1;  // -1: the values are FKeyValues for FKeyFields
  char FPadChar = ' ';
  TDBFExprNode* FRoot = nullptr;
  Variant FLastValue;
  std::string FLastKey;
  std::string FTableName;
  int FKeySize = 0;
  int FKeyDecimals = 0;
  TDbfUpperFold FUpperFold = ufLocale;
  std::function<TDbfUpperFold()> FUpperFoldResolver;
};

// The names of a ";"-separated field list, blanks trimmed and upper-cased;
// empty names are left out.
std::vector<std::string> DbfSplitFieldNames(const std::string& FieldNames);
// The upper-cased names of the field nodes of the subtree at Node, in the
// order of the text.
std::vector<std::string> DbfFieldNamesOf(const TDBFExprNode* Node);
// The operands of a text expression built by joining texts with "+", in
// the order of the text (CITY + STR(AMOUNT, 12, 2): CITY and the STR); a
// node that joins nothing is its own one part.
void DbfJoinedParts(TDBFExprNode* Node, std::vector<TDBFExprNode*>& Parts);

// A value sought through a D, L or N field (a time or date-time field as a
// D one), as FindKey, SetRange and Locate give it: into Held as the field
// holds it, a date (a number its day, a text the date it reads as), a
// logical (a number its truth, the text "True" or "False") or a number (a
// text the number it reads as; for an integer field a real rounded as the
// DOS programs' SEEK rounds it, 2.5 to 3, unless it passes 64 bits or is no
// finite number: it stays the real, which no value of the field equals);
// false for a value that is none, which cannot be sought: NaN, an infinity
// or a number past the days a date holds as a date or a logical, a logical
// as a date, a date as a logical, a text that reads as none (as a logical:
// any text but "True" and "False"), and a date as a number. Values of
// other types are the Variant's conversion's, which raises for them.
// Other fields: Held is Value, but a date, which is false (a text field's
// key holds no date's text).
bool DbfSoughtValue(const Variant& Value, TFieldType FieldType, Variant& Held);
// The refusal of a value sought through Field that it cannot hold (a text
// that is no number through an N field, DbfSoughtValue's false): raises
// EDatabaseError "Field 'BORN': 'abc' is not a date" (a number, a logical
// value, a text: "Field 'NAME': 2024.02.29. is not a text"; for a date
// that is no day, through a field that is no D field: "Field 'QTY': the
// date 1E300 cannot be sought"), Where after it (the key expression and
// its table).
[[noreturn]] void DbfRefuseSought(const Variant& Value, const TField* Field, const std::string& Where);

// The LIKE test: Pattern's AnySeq matches any run of characters, AnyChar any
// one; each segment takes its first fit (no backtracking). Null on either side
// does not match.
bool DbfVarLike(const Variant& Value, const Variant& Pattern, bool CaseInsensitive, char AnySeq, char AnyChar);

// Day 0 of the DOS programs' calendar, whose day numbers are Julian day
// numbers (2004-03-15 is day 2,453,080): what a blank date counts as in
// arithmetic.
constexpr TDateTime DbfDayZero = -2415019;

// Key pieces: yyyymmdd, yyyymmddhhnnss, hhnnss, as the DOS programs write
// them: a day before day 1 of their calendar (DbfDayZero) is blanks; a
// later day before 0001-01-01 has the date 00000000; a day past
// 9999-12-31 the last four digits of its year (10313-09-22: 03130922).
std::string DbfDateKey(TDateTime D);
std::string DbfDateTimeKey(TDateTime D);
std::string DbfTimeKey(TDateTime D);
// Every character c becomes the one of code 92 - c, so that negative numbers
// sort below positive ones and among themselves by value.
std::string DbfComplementDigits(const std::string& S);

}  // namespace vx
