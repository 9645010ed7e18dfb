// The built-in functions of the expression language: the name table that
// the compiler looks calls up in, and the bodies that the run dispatches to
// by id. Each body reads its arguments and writes its result through the
// running component; a wrong call records a run error (11, or 17 for the
// SYS... lookups, 13 for EVAL) with the function's detail text and leaves
// the result NIL.
#include <memory>

#include "core/ExprCode.h"
#include "core/ExprDictionary.h"
#include "core/ExprState.h"
#include "core/Expression.h"
#include "core/Picture.h"
#include "core/StrUtil.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/NumConv.h"
#include "rtl/Rounding.h"
#include "rtl/Variant.h"

namespace vx {

namespace {

// One row of the name table: the name FindBuiltinFunction compares and the id CallBuiltinFunction
// switches on. Ids may repeat, so aliases such as IF and IIF (both 7) share one body.
struct TBuiltin {
  std::string_view Name;
  uint8_t Id;
};

// In table order; the compiler takes the first match.
constexpr TBuiltin Builtins[] = {
    {"DATE", 1},           {"SUBSTR", 2},          {"EVAL", 3},            {"MAX", 4},
    {"MIN", 5},            {"VAL", 6},             {"IF", 7},              {"IIF", 7},
    {"ASC", 8},            {"STR", 9},             {"STRZERO", 10},        {"LEN", 11},
    {"TRANSFORM", 12},     {"POS", 13},            {"STRTRANS", 14},       {"DTOC", 15},
    {"CTOD", 16},          {"TRIM", 17},           {"ALLTRIM", 18},        {"LTRIM", 19},
    {"RTRIM", 20},         {"ROUND", 21},          {"SYSVALUE", 22},       {"SYSCAPTION", 23},
    {"SYSSHORTCAPTION", 24}, {"MEEXIST", 25},      {"MEDISPLAYCAPTION", 26}, {"MENAME", 27},
    {"MENEV", 27},         {"MEDISPLAYWIDTH", 28}, {"MEDISPLAYMASK", 29},  {"MEPICT", 30},
    {"MEREPORTCAPTION", 31}, {"MELIST", 32},       {"MEREPORTWIDTH", 33},  {"MEREPORTMASK", 34},
    {"MEDATATYPE", 35},    {"MEDEFAULTVALUE", 36}, {"MEMINVALUE", 37},     {"MEINIC", 37},
    {"MELOW", 38},         {"MEMAXVALUE", 39},     {"MEHIGHT", 40},        {"MESIZE", 41},
    {"MELEN", 42},         {"MEPRECISION", 43},    {"MEREADONLY", 44},     {"MEHIDDEN", 45},
    {"MEVISIBLE", 46},     {"MEDISABLED", 47},     {"MEDISABLE", 47},      {"MEENABLED", 48},
    {"MEENABLE", 48},      {"MEFLAG", 49},         {"MEJOINED", 50},       {"MEJOINTABLE", 51},
    {"MEJOINNAMEFIELD", 52}, {"MEJOINKODFIELD", 53}, {"SYSPARMBOOLEAN", 54}, {"SYSPARMSTRING", 55},
    {"SYSPARMNUMERIC", 56}, {"EMPTY", 57},         {"INTTOCODE", 58},      {"YEAR", 59},
    {"MONTH", 60},         {"DAY", 61},            {"PADR", 62},           {"PADL", 63},
    {"RIGHT", 64},         {"LEFT", 65},           {"ISACTIVE", 66},       {"INSTALLED", 67},
    {"CURRENTCOMPANY", 68}, {"CURRENTCOMPANYID", 69},
};
// Pins the table at 74 rows, so a name added or dropped without updating the count fails to
// compile.
static_assert(std::size(Builtins) == 74);

// The ME... functions (ids 26 to 53): the attribute each reads and the
// detail of its wrong call.
struct TMeFunction {
  // The enumerator's position also picks the result type in FieldAttribute: from efaReadOnly on a
  // logical, from efaDisplayWidth up to efaReadOnly an integer, and below efaDisplayWidth text.
  TExprFieldAttribute Attribute;
  const char* Detail;
};
// Indexed by Id - 26, so row order must follow the ids. Several ids read the same attribute and
// differ only in the detail text of their run error.
constexpr TMeFunction MeFunctions[] = {
    {efaDisplayCaption, "MeDisplayCaption"},  // 26
    {efaDisplayCaption, "MeName"},            // 27
    {efaDisplayWidth, "MeDisplayWidth"},      // 28
    {efaDisplayMask, "MeDisplayMask"},        // 29
    {efaDisplayMask, "MePict"},               // 30
    {efaReportCaption, "MeReportCaption"},    // 31
    {efaReportCaption, "MeList"},             // 32
    {efaReportWidth, "MeReportWidth"},        // 33
    {efaReportMask, "MeReportMask"},          // 34
    {efaDataType, "MeDataType"},              // 35
    {efaDefaultValue, "MeDefaultValue"},      // 36
    {efaMinValue, "MeMinValue"},              // 37
    {efaMinValue, "MeLow"},                   // 38
    {efaMaxValue, "MeMaxValue"},              // 39
    {efaMaxValue, "MeHight"},                 // 40
    {efaSize, "MeSize"},                      // 41
    {efaSize, "MeLen"},                       // 42
    {efaPrecision, "MePrecision"},            // 43
    {efaReadOnly, "MeReadOnly"},              // 44
    {efaHidden, "MeHidden"},                  // 45
    {efaVisible, "MeVisible"},                // 46
    {efaDisabled, "MeDisabled"},              // 47
    {efaEnabled, "MeEnabled"},                // 48
    {efaEnabled, "MeFlag"},                   // 49
    {efaHasJoin, "MeJoined"},                 // 50
    {efaJoinTable, "MeJoinTable"},            // 51
    {efaJoinNameField, "MeJoinNameField"},    // 52
    {efaJoinKey, "MeJoinKodField"},           // 53
};
// One row for each id from 26 to 53, 28 rows. A row added or dropped changes the size and fails to
// compile.
static_assert(std::size(MeFunctions) == 53 - 26 + 1);

// Widths and lengths that a call may ask for: a text of more would only
// exhaust memory.
constexpr int MaxWidth = 65535;

using E = TVxExpression;

// Integer (VxVtNumerikus) and extended both count as numbers for MAX, MIN, STR and STRZERO.
bool IsNumber(vxValueType T) { return T == VxVtNumerikus || T == VxVtExtended; }
// Widens an integer argument to long double so a mixed pair compares in one type. For MAX(2, 2.5),
// 2 is read as 2.0 and the extended 2.5 is returned.
long double NumberArg(const E& X, int I) {
  return X.ArgType(I) == VxVtNumerikus ? static_cast<long double>(X.ArgInteger(I)) : X.ArgExtended(I);
}
// Exactly Count arguments, the first Count of the given types.
bool Args(const E& X, std::initializer_list<vxValueType> Types) {
  // The count must match exactly, so an extra argument fails even when the leading types match.
  if (X.ArgCount() != static_cast<int>(Types.size())) return false;
  // Argument numbers start at 1 here.
  int I = 1;
  for (vxValueType T : Types)
    if (X.ArgType(I++) != T) return false;
  return true;
}
// An argument that may be left out (missing or NIL) or be an integer.
bool OptionalInteger(const E& X, int I) { return X.ArgType(I) == VxVtNil || X.ArgType(I) == VxVtNumerikus; }

// Without a dictionary this throws an Exception naming the function instead of recording a run
// error. Callers that check arguments first therefore report a wrong call before this can throw.
IExprDictionary& Dictionary(const char* Function) {
  IExprDictionary* D = ExprDictionary();
  if (D == nullptr) throw Exception(std::string("Nincs adatszótár a kifejezés függvényéhez: ") + Function);
  return *D;
}

// Puts a copy of a value in the result slot.
void ResultCopy(E& X, const tVxValue& V) {
  // A new value is filled by Assign and handed to SetResult, so the argument itself is never put
  // in the result slot.
  auto* Copy = new tVxValue;
  Copy->Assign(V);
  X.SetResult(Copy);
}

void Eval(E& X) {
  // The block becomes argument 0 and its own arguments 1 to N - 1.
  TExprState& S = ExprState();
  // Saved so that the guard below can put the count back on every way out: the error return, a
  // normal end, or an exception from Execute.
  const int Saved = S.ExprArgCount;
  // Lowering the shared count by one hides the block's own slot from the body. EVAL(b, x, y), with
  // 3 arguments, runs the body with a count of 2.
  --S.ExprArgCount;
  // Its destructor restores ExprArgCount when Eval leaves.
  struct Restore {
    int& Count;
    int Saved;
    ~Restore() { Count = Saved; }
  } Guard{S.ExprArgCount, Saved};
  // A first argument that is not a block gives run error 13. The guard has already been built, so
  // the count is still restored.
  if (X.ArgType(0) != VxVtBlock) return X.SetRunError(13, "eval");
  // Hold the block while it runs: its body may drop the value it came from.
  std::unique_ptr<tVxValue, TVxValueRelease> Hold(new tVxValue);
  Hold->Assign(X.Arg(0));
  // The block is run through the held copy. Hold is released only after the result is set.
  X.SetResult(Hold->AsBlock()->Execute());
}

// Two integers give an integer result. If either argument is extended, both are compared as long
// double and the result is extended.
void MaxMin(E& X, bool Max, const char* Detail) {
  // Exactly two numeric arguments are needed; anything else gives run error 11 with the given
  // detail.
  if (X.ArgCount() != 2 || !IsNumber(X.ArgType(1)) || !IsNumber(X.ArgType(2))) return X.SetRunError(11, Detail);
  if (X.ArgType(1) == VxVtNumerikus && X.ArgType(2) == VxVtNumerikus) {
    const int A = X.ArgInteger(1), B = X.ArgInteger(2);
    return X.SetResultInteger(Max ? std::max(A, B) : std::min(A, B));
  }
  const long double A = NumberArg(X, 1), B = NumberArg(X, 2);
  X.SetResultExtended(Max ? std::max(A, B) : std::min(A, B));
}

void SubStr(E& X) {
  if (X.ArgType(1) != VxVtString || !OptionalInteger(X, 2) || !OptionalInteger(X, 3))
    return X.SetRunError(11, "SUBSTR");
  // Copy takes its start and count directly from arguments 2 and 3, once their types have passed
  // the check.
  X.SetResultString(Copy(X.ArgString(1), X.ArgInteger(2), X.ArgInteger(3)));
}

void Iif(E& X) {
  // Only a logical condition is accepted; an integer or string condition is a wrong call.
  if (X.ArgType(1) != VxVtLog) return X.SetRunError(11, "IIF");
  // Argument 2 when true, argument 3 when false. The branch not taken is not read.
  const tVxValue& Chosen = X.Arg(X.ArgLogical(1) ? 2 : 3);
  // A chosen value of type VxVtNil, VxVtDim or VxVtBlock is not copied, and the result is NIL.
  // Every other type is copied into the result.
  switch (Chosen.ValueType()) {
    case VxVtNil:
    case VxVtDim:
    case VxVtBlock:
      return X.SetResultNil();
    default:
      ResultCopy(X, Chosen);
  }
}

// STR and STRZERO: the number's text, or its digits in a width.
bool StrText(E& X, std::string& Text) {
  // One to three arguments, the first numeric. A non-numeric second argument is not an error; it
  // just selects the display text.
  if (X.ArgCount() < 1 || X.ArgCount() > 3 || !IsNumber(X.ArgType(1))) return false;
  const bool IsInt = X.ArgType(1) == VxVtNumerikus;
  // A width is used only when argument 2 is an integer. Otherwise argument 3 is ignored and the
  // value's display text is returned.
  if (X.ArgCount() >= 2 && X.ArgType(2) == VxVtNumerikus) {
    const int Width = X.ArgInteger(2);
    // Decimals default to 0 when argument 3 is missing or not an integer. STR(5, 3) calls
    // FormatIntDigits(5, 3, 0).
    const int Decimals = X.ArgCount() == 3 && X.ArgType(3) == VxVtNumerikus ? X.ArgInteger(3) : 0;
    // Caps width and decimals at MaxWidth so the formatted text stays bounded. A larger request
    // fails as a wrong call.
    if (Width > MaxWidth || Decimals > MaxWidth) return false;
    Text = IsInt ? FormatIntDigits(X.ArgInteger(1), Width, Decimals)
                 : FormatFloatDigits(X.ArgExtended(1), Width, Decimals);
  } else {
    Text = X.Arg(1).DisplayText();
  }
  return true;
}

void Transform(E& X) {
  // Exactly two arguments, the second a picture string. The first may be of any type.
  if (X.ArgCount() != 2 || X.ArgType(2) != VxVtString) return X.SetRunError(11, "TransForm");
  const std::string& Picture = X.ArgString(2);
  switch (X.ArgType(1)) {
    case VxVtNumerikus:
      // TransformInt takes the value first, while TransformNumber and FormatDatePicture take the
      // picture first.
      return X.SetResultString(TransformInt(X.ArgInteger(1), Picture));
    case VxVtExtended:
      return X.SetResultString(TransformNumber(Picture, X.ArgExtended(1)));
    case VxVtString:
      return X.SetResultString(TransformString(X.ArgString(1), Picture));
    case VxVtDate:
      return X.SetResultString(FormatDatePicture(Picture, X.ArgDate(1)));
    case VxVtLog:
      // A logical value always gives an empty string, whatever the picture.
      return X.SetResultString({});
    default:
      // Any other type (NIL, block and so on) gives NIL, not a run error.
      return X.SetResultNil();
  }
}

// SYSCAPTION and SYSSHORTCAPTION: by ident or by code.
void Caption(E& X, bool Short, const char* Detail) {
  // One string argument looks the caption up by ident; one integer looks it up by code. The
  // dictionary is fetched only after the argument form is known, so a wrong call reports error 17
  // rather than throwing.
  if (Args(X, {VxVtString})) {
    IExprDictionary& D = Dictionary(Detail);
    return X.SetResultString(Short ? D.GetShortCaption(X.ArgString(1)) : D.GetCaption(X.ArgString(1)));
  }
  if (Args(X, {VxVtNumerikus})) {
    IExprDictionary& D = Dictionary(Detail);
    return X.SetResultString(Short ? D.GetShortCaptionByCode(X.ArgInteger(1)) : D.GetCaptionByCode(X.ArgInteger(1)));
  }
  X.SetRunError(17, Detail);
}

// MEEXIST and the field attributes: (field) or (table, field).
void FieldAttribute(E& X, int Id) {
  // Both forms are tested up front. Their counts differ, so at most one is true.
  const bool One = Args(X, {VxVtString});
  const bool Two = Args(X, {VxVtString, VxVtString});
  // MEEXIST has no row in MeFunctions and always answers with a logical.
  if (Id == 25) {
    if (!One && !Two) return X.SetRunError(11, "MeExist");
    IExprDictionary& D = Dictionary("MeExist");
    return X.SetResultLogical(One ? D.FieldExists(X.ArgString(1))
                                  : D.TableFieldExists(X.ArgString(1), X.ArgString(2)));
  }
  // Safe to index because the dispatcher sends only ids 25 to 53 here, and id 25 returned above.
  const TMeFunction& F = MeFunctions[Id - 26];
  if (!One && !Two) return X.SetRunError(11, F.Detail);
  IExprDictionary& D = Dictionary(F.Detail);
  // In the one-argument form the field is argument 1; in the two-argument form it is argument 2,
  // after the table.
  const std::string& Field = X.ArgString(One ? 1 : 2);
  // Read in both forms, but used only in the two-argument calls.
  const std::string& Table = X.ArgString(1);
  // The result type follows the attribute's position in the enum, as described at the Attribute
  // field.
  if (F.Attribute >= efaReadOnly)
    X.SetResultLogical(One ? D.GetFieldFlag(F.Attribute, Field) : D.GetTableFieldFlag(F.Attribute, Table, Field));
  else if (F.Attribute >= efaDisplayWidth)
    X.SetResultInteger(One ? D.GetFieldInteger(F.Attribute, Field)
                           : D.GetTableFieldInteger(F.Attribute, Table, Field));
  else
    X.SetResultString(One ? D.GetFieldText(F.Attribute, Field) : D.GetTableFieldText(F.Attribute, Table, Field));
}

void DatePart(E& X, int Part, const char* Detail) {
  if (!Args(X, {VxVtDate})) return X.SetRunError(11, Detail);
  int Year = 0, Month = 0, Day = 0;
  DecodeDate(X.ArgDate(1), Year, Month, Day);
  // Part 0 gives the year, 1 the month, and any other value the day.
  X.SetResultInteger(Part == 0 ? Year : Part == 1 ? Month : Day);
}

void Pad(E& X, bool Right, const char* Detail) {
  // Widths above MaxWidth are refused as wrong calls. Padding uses a single space character.
  if (!Args(X, {VxVtString, VxVtNumerikus}) || X.ArgInteger(2) > MaxWidth) return X.SetRunError(11, Detail);
  X.SetResultString(Right ? PadRStr(X.ArgString(1), X.ArgInteger(2), " ")
                          : PadLStr(X.ArgString(1), X.ArgInteger(2), " "));
}

void IsActive(E& X) {
  if (!Args(X, {VxVtString, VxVtString})) return X.SetRunError(11, "FuncActiveDate");
  // Today is formatted as yyyy.mm.dd, and both bounds are compared with it as text. Text order
  // matches date order only if the arguments use that same form.
  const std::string Today = FormatDatePicture("yyyy.mm.dd", Now());
  const std::string& From = X.ArgString(1);
  const std::string& To = X.ArgString(2);
  // A start after today means not yet active.
  if (CompareStr(From, Today) > 0) return X.SetResultLogical(false);
  // Active when the end is today or later, or when the end is empty or starts with a space. Either
  // of those counts as an open end.
  X.SetResultLogical(CompareStr(To, Today) >= 0 || To.empty() || To[0] == ' ');
}

void Installed(E& X) {
  // The dictionary is fetched before the arguments are checked, so without one this throws even
  // for a wrong call.
  IExprDictionary& D = Dictionary("Installed");
  // With no current database the answer is false before the arguments are checked, so a wrong call
  // then returns false, not error 11.
  if (!D.HasCurrentDatabase()) return X.SetResultLogical(false);
  if (!Args(X, {VxVtString})) return X.SetRunError(11, "Installed");
  // Trailing blanks are trimmed and a backslash is added when missing, so a folder given with or
  // without its final backslash builds the same path.
  std::string Folder = RTrimStr(D.CurrentDatabaseDirectory());
  if (Folder.empty() || Folder.back() != '\\') Folder += '\\';
  // The file name is a fixed prefix, then the argument, then ".db".
  X.SetResultLogical(FileExists(Folder + "VornelSys" + X.ArgString(1) + ".db"));
}

}  // namespace

// A linear search in table order; the first exact, case-sensitive match wins. Returns 0 when no
// name matches, so 0 never names a function.
int FindBuiltinFunction(std::string_view Name) {
  for (const TBuiltin& B : Builtins)
    if (B.Name == Name) return B.Id;
  return 0;
}

void CallBuiltinFunction(TVxExpression& X, int Id) {
  // Filled by StrText for STR and STRZERO.
  std::string Text;
  switch (Id) {
    case 1:
      // DATE never checks its arguments; it always returns the current date.
      return X.SetResultDate(Now());
    case 2:
      return SubStr(X);
    case 3:
      return Eval(X);
    case 4:
      return MaxMin(X, true, "Max");
    case 5:
      return MaxMin(X, false, "Min");
    case 6:
      if (!Args(X, {VxVtString})) return X.SetRunError(11, "Val");
      // VAL always yields an extended, even for integer text.
      return X.SetResultExtended(ValFloat(X.ArgString(1)));
    case 7:
      return Iif(X);
    case 8:
      if (!Args(X, {VxVtString})) return X.SetRunError(11, "ASC");
      // The first byte, read as unsigned so the result is 0 to 255. An empty string gives 0.
      return X.SetResultInteger(X.ArgString(1).empty() ? 0 : static_cast<unsigned char>(X.ArgString(1)[0]));
    case 9:
      if (!StrText(X, Text)) return X.SetRunError(11, "STR");
      return X.SetResultString(Text);
    case 10:
      if (!StrText(X, Text)) return X.SetRunError(11, "STR");
      // Every space becomes 0, so a formatted "  5" turns into "005".
      return X.SetResultString(ReplaceAllStr(Text, " ", "0"));
    case 11:
      if (!Args(X, {VxVtString})) return X.SetRunError(11, "LEN");
      // Counts bytes of the string.
      return X.SetResultInteger(static_cast<int>(X.ArgString(1).size()));
    case 12:
      return Transform(X);
    case 13:
      if (!Args(X, {VxVtString, VxVtString})) return X.SetRunError(11, "POS");
      return X.SetResultInteger(Pos(X.ArgString(1), X.ArgString(2)));
    case 14:
      if (!Args(X, {VxVtString, VxVtString, VxVtString})) return X.SetRunError(11, "StrTrans");
      return X.SetResultString(ReplaceAllStr(X.ArgString(1), X.ArgString(2), X.ArgString(3)));
    case 15:
      if (!Args(X, {VxVtDate})) return X.SetRunError(11, "Dtoc");
      // Always formatted as yyyy.mm.dd, the same form IsActive compares against.
      return X.SetResultString(FormatDatePicture("yyyy.mm.dd", X.ArgDate(1)));
    case 16:
      if (!Args(X, {VxVtString})) return X.SetRunError(11, "CtoD");
      return X.SetResultDate(DateFromYmdText(X.ArgString(1)));
    case 17:
    // TRIM and RTRIM share this body and its detail text.
    case 20:
      if (!Args(X, {VxVtString})) return X.SetRunError(11, "Rtrim");
      return X.SetResultString(RTrimStr(X.ArgString(1)));
    case 18:
      if (!Args(X, {VxVtString})) return X.SetRunError(11, "Alltrim");
      return X.SetResultString(AllTrimStr(X.ArgString(1)));
    case 19:
      if (!Args(X, {VxVtString})) return X.SetRunError(11, "Ltrim");
      return X.SetResultString(LTrimStr(X.ArgString(1)));
    case 21:
      // An integer is returned unchanged.
      if (Args(X, {VxVtNumerikus})) return X.SetResultInteger(X.ArgInteger(1));
      if (!Args(X, {VxVtExtended})) return X.SetRunError(11, "Round");
      // The integer's low 32 bits, as the platform stores a rounded real.
      return X.SetResultInteger(static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(Round(X.ArgExtended(1))))));
    case 22:
      if (!Args(X, {VxVtString})) return X.SetRunError(17, "SysValue");
      // The text is wrapped in a Variant, evaluated by the dictionary, and the Variant result is
      // stored. A wrong call uses error 17, as the caption lookups do.
      return X.SetResultVariant(Dictionary("SysValue").Evaluate(Variant(X.ArgString(1))));
    case 23:
      return Caption(X, false, "SysCaption");
    case 24:
      return Caption(X, true, "SysShortCaption");
    case 54:
      if (!Args(X, {VxVtString})) return X.SetRunError(11, "SYSPARMBOOLEAN");
      return X.SetResultLogical(Dictionary("SYSPARMBOOLEAN").GetParamBool(X.ArgString(1)));
    case 55:
      if (!Args(X, {VxVtString})) return X.SetRunError(11, "SysParmString");
      return X.SetResultString(Dictionary("SysParmString").GetParamText(X.ArgString(1)));
    case 56:
      if (!Args(X, {VxVtString})) return X.SetRunError(11, "SysParmInteger");
      // SYSPARMNUMERIC always yields an extended.
      return X.SetResultExtended(Dictionary("SysParmInteger").GetParamFloat(X.ArgString(1)));
    case 57:
      if (!Args(X, {VxVtString})) return X.SetRunError(11, "Empty");
      // Only a string is accepted; EMPTY of a number or date is a wrong call.
      return X.SetResultLogical(IsBlank(X.ArgString(1)));
    case 58: {
      if (!Args(X, {VxVtNumerikus})) return X.SetRunError(11, "IntToCode");
      // Below 10 the result is the decimal digit, so 7 gives "7".
      const int N = X.ArgInteger(1);
      // From 10 on one character, the number plus 65 (10 gives "K").
      return X.SetResultString(N < 10 ? IntToStr(N) : std::string(1, static_cast<char>(N + 65)));
    }
    case 59:
      return DatePart(X, 0, "YEAR");
    case 60:
      return DatePart(X, 1, "MONTH");
    case 61:
      return DatePart(X, 2, "DAY");
    case 62:
      return Pad(X, true, "Padr");
    case 63:
      return Pad(X, false, "Padl");
    case 64:
      if (!Args(X, {VxVtString, VxVtNumerikus})) return X.SetRunError(11, "Right");
      return X.SetResultString(RightStr(X.ArgString(1), X.ArgInteger(2)));
    case 65:
      if (!Args(X, {VxVtString, VxVtNumerikus})) return X.SetRunError(11, "Left");
      return X.SetResultString(LeftStr(X.ArgString(1), X.ArgInteger(2)));
    case 66:
      return IsActive(X);
    case 67:
      return Installed(X);
    case 68: {
      // Takes no arguments. With no current database the result is an empty string rather than an
      // error.
      if (X.ArgCount() != 0) return X.SetRunError(11, "CurrentCompany");
      IExprDictionary& D = Dictionary("CurrentCompany");
      return X.SetResultString(D.HasCurrentDatabase() ? D.GetCompanyIdent() : std::string());
    }
    case 69: {
      if (X.ArgCount() != 0) return X.SetRunError(11, "CurrentCompanyID");
      IExprDictionary& D = Dictionary("CurrentCompanyID");
      // Stays -1 when there is no database or CurrentCompanyCode reports failure.
      int Code = -1;
      if (!D.HasCurrentDatabase() || !D.CurrentCompanyCode(Code)) Code = -1;
      return X.SetResultInteger(Code);
    }
    default:
      // Ids 25 to 53 go to FieldAttribute. Any other id returns without setting a result or a run
      // error.
      if (Id >= 25 && Id <= 53) return FieldAttribute(X, Id);
      return;
  }
}

}  // namespace vx
