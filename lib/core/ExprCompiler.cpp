// The expression compiler: one pass over the text, operator precedence with
// an explicit stack of pending entries, postfix byte code out (ExprCode.h).
//
// The pass is a state machine over what was read last; each step below
// names the states in which it is accepted. A code block's body is compiled
// by a nested pass over the same text that stops at the closing "}".
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/ExprCode.h"
#include "core/Expression.h"
#include "rtl/NumConv.h"

namespace vx {

// MatchOperator takes the first row of the wanted arity whose text matches at the cursor, so the
// longer texts stand before the shorter ones they begin with (">=" before ">", "<>" and "<="
// before "<"); the same "-" serves as negation or subtraction by its Prefix flag. Matching is
// exact, so only the lower-case word forms are operators.
const TExprOperator ExprOperators[24] = {
    {"-", poNegate, 0, true},       {"&", poMacro, 1, true},        {"!", poNot, 0, true},
    {"not", poNot, 0, true},        {".not.", poNot, 0, true},      {"*", ioMultiply, 1, false},
    {"/", ioDivide, 1, false},      {"%", ioRemainder, 1, false},   {"+", ioAdd, 2, false},
    {"-", ioSubtract, 2, false},    {"$", ioSubstring, 2, false},   {"=", ioEqual, 3, false},
    {":=", ioAssign, 5, false},     {"<>", ioNotEqual, 3, false},   {"!=", ioNotEqual, 3, false},
    {"#", ioNotEqual, 3, false},    {">=", ioGreaterEqual, 3, false}, {">", ioGreater, 3, false},
    {"<=", ioLessEqual, 3, false},  {"<", ioLess, 3, false},        {"and", ioAnd, 4, false},
    {".and.", ioAnd, 4, false},     {"or", ioOr, 4, false},         {".or.", ioOr, 4, false},
};

namespace {

// What was read last.
enum TState {
  // The numeric order matters: states 1 to 7 (stPrefixOp to stComma) expect an operand next,
  // states 8 to 14 have just ended a value, and Step and Run test these as ranges with < and <=.
  stPrefixOp = 1,   // a prefix operator
  stInfixOp = 2,    // an infix operator, or nothing yet
  stParen = 3,      // "(" of a parenthesis
  stCall = 4,       // "(" of a function call
  stArrayOpen = 5,  // "{" of an array constant
  stIndexOpen = 6,  // "["
  stComma = 7,      // ","
  stIndexClose = 8,   // "]"
  stArrayClose = 9,   // "}" of an array constant
  stParenClose = 10,  // ")"
  stNumber = 11,
  stString = 12,
  stDotLogical = 13,  // ".T." or ".F."
  stOperand = 14,     // a name, NIL, a logical word, a block, an alias reference, a reader's operand
};

// A pending entry on the compiler's stack: an operator waiting for its right side, a grouping
// parenthesis, or a call, array constant or index that counts its arguments until its closing
// bracket.
enum TEntryKind { ekOperator, ekParen, ekCall, ekArray, ekIndex };

struct TEntry {
  explicit TEntry(TEntryKind K) : Kind(K) {}
  TEntryKind Kind;
  const TExprOperator* Op = nullptr;  // ekOperator
  int Count = 0;                      // ekCall, ekArray, ekIndex
  int BuiltinId = 0;                  // ekCall: a built-in when above 0
  int UserIndex = -1;                 // ekCall: the registered user function, -1 when none yet
  std::string UserName;               // ekCall: the user function's name (first 10 characters)
};

bool IsNameStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsNameChar(char C) { return IsNameStart(C) || IsDigit(C); }

char UpperAscii(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

std::string UpperName(std::string_view Name) {
  std::string Result(Name);
  for (char& C : Result) C = UpperAscii(C);
  return Result;
}

// Compares ASCII letters case-insensitively, so "nil", "Nil" and "NIL" are the same name.
bool SameName(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (UpperAscii(A[I]) != UpperAscii(B[I])) return false;
  return true;
}

// One pass of the compiler over Text from Start to Terminator. Params is shared with the passes of
// enclosing code blocks and holds every parameter name in scope, upper-cased; Nesting counts the
// enclosing blocks.
class TCompiler {
 public:
  TCompiler(std::string_view Text, size_t Start, char Terminator, std::vector<std::string>& Params, int Nesting,
            TVxPostFix& Code)
      : FText(Text), FPos(Start), FStart(Start), FTerminator(Terminator), FParams(Params), FNesting(Nesting),
        FCode(Code) {}

  // Compiles from Start; returns the error code (0: success). Code is left
  // empty on an error.
  uint8_t Run();
  // Where the pass stopped (0-based offset into the text).
  size_t Cursor() const { return FPos; }

 private:
  bool AtEnd() const { return FPos >= FText.size(); }
  // Yields '\0' past the end, so lookahead needs no bounds check.
  char Ch(size_t At) const { return At < FText.size() ? FText[At] : '\0'; }
  char Ch() const { return Ch(FPos); }
  bool LooksAt(std::string_view S) const { return FText.substr(FPos, S.size()) == S; }
  void SkipBlanks() {
    while (Ch() == ' ' && !AtEnd()) ++FPos;
  }
  size_t SkipBlanksFrom(size_t At) const {
    while (At < FText.size() && FText[At] == ' ') ++At;
    return At;
  }
  // Only the first error is kept, so the reported code and cursor belong to the first failure.
  void Fail(uint8_t Code) {
    if (FError == 0) FError = Code;
  }

  void Step();
  void PushEntry(TEntry Entry);
  bool CallArrayIndexOpen() const { return FOpenCalls > 0; }
  // Pops and emits pending operators down to the nearest bracket entry.
  void PopOperatorsToBracket();
  // Emits and pops the top entry.
  void EmitTop();
  // Adds one argument to the top entry (a call, an array or an index).
  void CountArgument(TEntry& Entry);

  void CompileBlock(size_t After);
  void ReadString();
  void ReadNumber();
  void ReadName();
  bool TryReader();
  bool TryCall();
  const TExprOperator* MatchOperator(bool Prefix) const;

  // Code output; every write checks the size limit.
  bool Room(uint32_t N) {
    if (FCode.Size() + N > MaxCodeSize) {
      Fail(5);
      return false;
    }
    return true;
  }
  void EmitOp(uint8_t Opcode) {
    if (!Room(1)) return;
    FLastOp = FCode.Size();
    FCode.AppendByte(Opcode);
  }
  void EmitByte(uint8_t B) {
    if (Room(1)) FCode.AppendByte(B);
  }
  void EmitInteger(int32_t I) {
    if (Room(4)) FCode.AppendInteger(I);
  }
  void EmitCounted(std::string_view S) {
    if (!Room(static_cast<uint32_t>(S.size()) + 5)) return;
    FCode.AppendInteger(static_cast<int32_t>(S.size()));
    FCode.AppendString(S);
  }
  void EmitNil() { EmitOp(ocNil); }
  // FLastOp is the offset of the opcode written last; 0xFF matches no opcode, covering the case of
  // nothing written yet.
  uint8_t LastOpcode() const { return FLastOp < FCode.Size() ? FCode.Data()[FLastOp] : 0xFF; }

  std::string_view FText;
  size_t FPos;
  size_t FStart;
  char FTerminator;
  std::vector<std::string>& FParams;
  int FNesting;
  TVxPostFix& FCode;

  // Starting as after an infix operator makes the first token an operand or a prefix operator.
  int FState = stInfixOp;
  uint8_t FError = 0;
  std::vector<TEntry> FStack;
  // While this is above 0 the terminator character does not end the pass: in a block body "{|x|
  // {x,1}}" the first "}" closes the array, not the block.
  int FOpenCalls = 0;  // call, array and index entries pending
  uint32_t FLastOp = UINT32_MAX;
};

// Blank text gives error 12. After the loop a state below stIndexClose means the text ended
// expecting an operand ("1 +" gives 2); pending operators are then emitted and any bracket still
// open is reported (1 for parentheses and calls, 8 for an index, 7 for an array).
uint8_t TCompiler::Run() {
  FCode.Clear();
  FPos = FStart;
  SkipBlanks();
  if (AtEnd()) Fail(12);
  while (FError == 0 && !AtEnd()) {
    if (Ch() == FTerminator && !CallArrayIndexOpen()) break;
    Step();
    if (FError == 0) SkipBlanks();
  }
  if (FError == 0 && FState < stIndexClose) Fail(2);
  while (FError == 0 && !FStack.empty()) {
    switch (FStack.back().Kind) {
      case ekParen:
      case ekCall:
        Fail(1);
        break;
      case ekIndex:
        Fail(8);
        break;
      case ekArray:
        Fail(7);
        break;
      case ekOperator:
        EmitTop();
        break;
    }
  }
  if (FError != 0) FCode.Clear();
  return FError;
}

// More than 50 pending entries give error 5, the code used for every size limit.
void TCompiler::PushEntry(TEntry Entry) {
  if (static_cast<int>(FStack.size()) >= MaxPendingEntries) {
    Fail(5);
    return;
  }
  if (Entry.Kind == ekCall || Entry.Kind == ekArray || Entry.Kind == ekIndex) ++FOpenCalls;
  FStack.push_back(std::move(Entry));
}

void TCompiler::PopOperatorsToBracket() {
  while (FError == 0 && !FStack.empty() && FStack.back().Kind == ekOperator) EmitTop();
}

// A built-in call writes its id and argument count; a registered user function writes the count
// and its 4-byte index; any other name is written as text so it is found at run time. A grouping
// parenthesis writes nothing, its contents being postfix already.
void TCompiler::EmitTop() {
  TEntry& Top = FStack.back();
  switch (Top.Kind) {
    case ekOperator:
      EmitOp(Top.Op->Prefix ? ocPrefix : ocInfix);
      EmitByte(Top.Op->Code);
      break;
    case ekCall:
      if (Top.BuiltinId > 0) {
        EmitOp(ocCall);
        EmitByte(static_cast<uint8_t>(Top.BuiltinId));
        EmitByte(static_cast<uint8_t>(Top.Count));
      } else if (Top.UserIndex >= 0) {
        EmitOp(ocUserCall);
        EmitByte(static_cast<uint8_t>(Top.Count));
        EmitInteger(Top.UserIndex);
      } else {
        EmitOp(ocUserCallByName);
        EmitByte(static_cast<uint8_t>(Top.Count));
        EmitCounted(Top.UserName);
      }
      break;
    case ekArray:
      EmitOp(ocArray);
      EmitByte(static_cast<uint8_t>(Top.Count));
      break;
    case ekIndex:
      EmitOp(ocIndex);
      EmitByte(static_cast<uint8_t>(Top.Count));
      break;
    case ekParen:
      break;
  }
  if (Top.Kind == ekCall || Top.Kind == ekArray || Top.Kind == ekIndex) --FOpenCalls;
  FStack.pop_back();
}

void TCompiler::CountArgument(TEntry& Entry) {
  // Counts travel in one byte.
  if (Entry.Count >= 255)
    Fail(5);
  else
    ++Entry.Count;
}

const TExprOperator* TCompiler::MatchOperator(bool Prefix) const {
  for (const TExprOperator& Op : ExprOperators)
    if (Op.Prefix == Prefix && LooksAt(Op.Text)) return &Op;
  return nullptr;
}

// Reads one token per call. Brackets and commas are checked first against the state, then, if an
// operand is expected, the operand forms; otherwise only an infix operator may follow.
void TCompiler::Step() {
  const char C = Ch();
  const int S = FState;
  const bool OperandExpected = S <= stComma;

  if (C == '(' && OperandExpected) {
    PushEntry(TEntry(ekParen));
    ++FPos;
    FState = stParen;
    return;
  }
  // "{" followed, past blanks, by "|" opens a code block ("{ |x| x+1 }"); any other "{" opens an
  // array constant ("{1,2}").
  if (C == '{' && S >= stInfixOp && S <= stComma) {
    const size_t Bar = SkipBlanksFrom(FPos + 1);
    if (Ch(Bar) == '|') {
      CompileBlock(Bar + 1);
    } else {
      PushEntry(TEntry(ekArray));
      ++FPos;
      FState = stArrayOpen;
    }
    return;
  }
  // A "}" may follow "{" directly (an empty array, count 0), a value, or a comma; after a comma
  // the missing element is NIL, so "{1,}" compiles to 1, NIL, array of 2.
  if (C == '}' && (S == stArrayOpen || S >= stComma)) {
    if (S == stComma) EmitNil();
    PopOperatorsToBracket();
    if (FError != 0) return;
    if (FStack.empty() || FStack.back().Kind != ekArray) return Fail(7);
    if (S != stArrayOpen) CountArgument(FStack.back());
    EmitTop();
    ++FPos;
    FState = stArrayClose;
    return;
  }
  // An index may follow only a closing bracket, brace or parenthesis, as in "{10,20}[2]" or
  // "f()[1]".
  if (C == '[' && S >= stIndexClose && S <= stParenClose) {
    PushEntry(TEntry(ekIndex));
    ++FPos;
    FState = stIndexOpen;
    return;
  }
  // Each "]" counts the last value as an argument of the index entry; commas inside the brackets
  // add more.
  if (C == ']' && (S == stIndexClose || S >= stParenClose)) {
    PopOperatorsToBracket();
    if (FError != 0) return;
    if (FStack.empty() || FStack.back().Kind != ekIndex) return Fail(8);
    CountArgument(FStack.back());
    EmitTop();
    ++FPos;
    FState = stIndexClose;
    return;
  }
  // Closes a call or a grouping parenthesis. "f()" keeps count 0, "f(1,)" passes 1 and NIL (count
  // 2); a grouping entry is dropped without output.
  if (C == ')' && (S == stCall || S >= stComma)) {
    if (S == stComma) EmitNil();
    PopOperatorsToBracket();
    if (FError != 0) return;
    if (FStack.empty() || (FStack.back().Kind != ekParen && FStack.back().Kind != ekCall)) return Fail(1);
    if (FStack.back().Kind == ekCall) {
      if (S != stCall) CountArgument(FStack.back());
      EmitTop();
    } else {
      FStack.pop_back();
    }
    ++FPos;
    FState = stParenClose;
    return;
  }
  // A missing value before the comma becomes NIL, so "f(,2)" passes NIL and 2. A comma directly
  // inside a grouping parenthesis or at the top level, as in "1,2", gives error 4.
  if (C == ',' && S >= stParen) {
    if (S <= stComma) EmitNil();
    PopOperatorsToBracket();
    if (FError != 0) return;
    if (FStack.empty() || FStack.back().Kind == ekParen) return Fail(4);
    CountArgument(FStack.back());
    ++FPos;
    FState = stComma;
    return;
  }

  // Operand forms are tried in a fixed order: call, prefix operator, registered reader, string,
  // ".T."/".F.", number, name; a reader therefore sees the text before the literal and name rules.
  if (OperandExpected) {
    if (TryCall()) return;
    // No prefix operator directly after another: "- -1" gives error 2.
    if (S >= stInfixOp) {
      if (const TExprOperator* Op = MatchOperator(true)) {
        TEntry Entry(ekOperator);
        Entry.Op = Op;
        PushEntry(std::move(Entry));
        FPos += Op->Text.size();
        FState = stPrefixOp;
        return;
      }
    }
    if (TryReader()) return;
    if (C == '"' || C == '\'') return ReadString();
    if (C == '.' && (UpperAscii(Ch(FPos + 1)) == 'T' || UpperAscii(Ch(FPos + 1)) == 'F') && Ch(FPos + 2) == '.') {
      EmitOp(ocLogical);
      EmitByte(UpperAscii(Ch(FPos + 1)) == 'T' ? 1 : 0);
      FPos += 3;
      FState = stDotLogical;
      return;
    }
    if (IsDigit(C) || C == '.') return ReadNumber();
    if (IsNameStart(C)) return ReadName();
    return Fail(2);
  }

  const TExprOperator* Op = MatchOperator(false);
  if (Op == nullptr) return Fail(2);
  // The target must be the value just read (a name, a block parameter or an index result), not
  // NIL; a parameter or index opcode is rewritten in place to its by-reference form, otherwise
  // error 14.
  if (Op->Code == ioAssign) {
    if (!((S == stOperand || S == stIndexClose) && LastOpcode() != ocNil)) return Fail(14);
    // The target is pushed by reference. Names need no change: a variable
    // is always pushed by reference.
    if (LastOpcode() == ocParam) FCode.SetByte(FLastOp, ocParamRef);
    if (LastOpcode() == ocIndex) FCode.SetByte(FLastOp, ocIndexRef);
  }
  // Pending operators that bind at least as tightly are emitted first. "1+2*3" keeps "+" pending
  // at "*" and gives 1 2 3 * +; "8-2-1" pops the first "-" and gives 8 2 - 1 -, left to right.
  while (FError == 0 && !FStack.empty() && FStack.back().Kind == ekOperator &&
         FStack.back().Op->Precedence <= Op->Precedence)
    EmitTop();
  TEntry Entry(ekOperator);
  Entry.Op = Op;
  PushEntry(std::move(Entry));
  FPos += Op->Text.size();
  FState = stInfixOp;
}

// A name followed, past blanks, by "(" is a call. The name is looked up as a built-in in upper
// case; otherwise it is taken as a user function, recording its registered index and its first 10
// characters.
bool TCompiler::TryCall() {
  size_t End = FPos;
  while (End < FText.size() && IsNameChar(FText[End])) ++End;
  if (End == FPos) return false;
  const size_t Paren = SkipBlanksFrom(End);
  if (Ch(Paren) != '(') return false;
  const std::string_view Name = FText.substr(FPos, End - FPos);
  TEntry Entry(ekCall);
  Entry.BuiltinId = FindBuiltinFunction(UpperName(Name));
  if (Entry.BuiltinId == 0) {
    Entry.UserName = std::string(Name.substr(0, 10));
    Entry.UserIndex = ExprFunctions().IndexOf(Name);
  }
  PushEntry(std::move(Entry));
  FPos = Paren + 1;
  FState = stCall;
  return true;
}

// Offers up to 100 characters at the cursor to the readers, the last one first among the first
// 256; the first that accepts wins. Its Consumed count is clamped to 0 through the offered length,
// and its position byte is written before its operand text.
bool TCompiler::TryReader() {
  const TVxExprOperandusCtrls& Readers = ExprOperandusCtrls();
  if (Readers.Count() == 0) return false;
  const std::string Offered(FText.substr(FPos, 100));
  // The reader's position travels in one byte.
  for (int I = std::min(Readers.Count(), 256) - 1; I >= 0; --I) {
    TVxExprOperandusCtrl* Reader = Readers.Items(I);
    if (!Reader->OnParse) continue;
    std::string Operand;
    int Consumed = 0;
    if (!Reader->OnParse(Offered, Operand, Consumed)) continue;
    if (Consumed < 0) Consumed = 0;
    if (static_cast<size_t>(Consumed) > Offered.size()) Consumed = static_cast<int>(Offered.size());
    EmitOp(ocOperand);
    EmitCounted(std::string(1, static_cast<char>(I)) + Operand);
    FPos += Consumed;
    FState = stOperand;
    return true;
  }
  return false;
}

// Either quote may open a string and only the same quote closes it, with no escapes; the text
// between may be at most 254 characters, and a longer or unclosed string gives error 6.
void TCompiler::ReadString() {
  const char Quote = Ch();
  // The closing quote lies within the 255 characters after the opening one.
  const size_t Limit = std::min(FText.size(), FPos + 256);
  size_t Close = FPos + 1;
  while (Close < Limit && FText[Close] != Quote) ++Close;
  if (Close >= Limit) return Fail(6);
  EmitOp(ocString);
  EmitCounted(FText.substr(FPos + 1, Close - FPos - 1));
  FPos = Close + 1;
  FState = stString;
}

// Takes a run of digits and dots: no dot gives an integer, one dot a 10-byte real, two dots
// ("1.2.3") error 3. A leading or trailing dot is padded with a 0 first, so ".5" reads as "0.5"
// and "5." as "5.0"; Val's error code is not checked.
void TCompiler::ReadNumber() {
  size_t End = FPos;
  int Dots = 0;
  bool Digits = false;
  for (; End < FText.size() && (IsDigit(FText[End]) || FText[End] == '.'); ++End) {
    if (FText[End] == '.')
      ++Dots;
    else
      Digits = true;
  }
  if (Dots > 1) return Fail(3);
  // A lone "." is no number.
  if (!Digits) return Fail(2);
  const std::string_view Text = FText.substr(FPos, End - FPos);
  if (Dots == 0) {
    const int Value = StrToInt(Text);  // EConvertError beyond 32 bits
    EmitOp(ocInteger);
    EmitInteger(Value);
  } else {
    // "5." and ".5" are numbers; the decimal point is always ".".
    std::string Normal(Text);
    if (Normal.front() == '.') Normal.insert(Normal.begin(), '0');
    if (Normal.back() == '.') Normal.push_back('0');
    long double Value = 0;
    int Code = 0;
    Val(Normal, Value, Code);
    EmitOp(ocReal);
    if (Room(10)) FCode.AppendExtended(Value);
  }
  FPos = End;
  FState = stNumber;
}

// The blanks after the name are skipped before the alias check, so "CUST ->NAME" is an alias
// reference. Checked in order: NIL, the true and false words, block parameters (by their position
// among all names in scope), an alias, and otherwise a field or variable.
void TCompiler::ReadName() {
  size_t End = FPos;
  while (End < FText.size() && IsNameChar(FText[End])) ++End;
  const std::string_view Name = FText.substr(FPos, End - FPos);
  FPos = SkipBlanksFrom(End);
  FState = stOperand;

  if (SameName(Name, "NIL")) return EmitNil();
  static constexpr std::string_view TrueWords[] = {"True", "Yes", "Igen"};
  static constexpr std::string_view FalseWords[] = {"False", "No", "Nem"};
  for (std::string_view W : TrueWords)
    if (SameName(Name, W)) {
      EmitOp(ocLogical);
      return EmitByte(1);
    }
  for (std::string_view W : FalseWords)
    if (SameName(Name, W)) {
      EmitOp(ocLogical);
      return EmitByte(0);
    }
  const std::string Upper = UpperName(Name);
  for (size_t I = 0; I < FParams.size(); ++I)
    if (FParams[I] == Upper) {
      EmitOp(ocParam);
      return EmitByte(static_cast<uint8_t>(I));
    }
  // "CUST->NAME" or "CUST.NAME" writes opcode 19 with "CUST" and then opcode 6 with "NAME"; a
  // missing field name gives error 19.
  if (Ch() == '.' || LooksAt("->")) {
    EmitOp(ocAlias);
    EmitCounted(Name);
    FPos += Ch() == '.' ? 1 : 2;
    size_t FieldEnd = FPos;
    if (IsNameStart(Ch()))
      while (FieldEnd < FText.size() && IsNameChar(FText[FieldEnd])) ++FieldEnd;
    if (FieldEnd == FPos) return Fail(19);
    EmitOp(ocName);
    EmitCounted(FText.substr(FPos, FieldEnd - FPos));
    FPos = FieldEnd;
    return;
  }
  EmitOp(ocName);
  EmitCounted(Name);
}

// The parameter names are upper-cased and appended to the shared list so the body sees the outer
// ones too, and the list is cut back afterwards. "{|x| x}" writes 11, length 4, 14, 1, 12, 0 and a
// closing 0; the reserved Body.Size()+8 is opcode, length, bind pair and that 0.
void TCompiler::CompileBlock(size_t After) {
  if (FNesting >= MaxBlockNesting) return Fail(5);
  const size_t ParamsBefore = FParams.size();
  // The parameter names, up to the closing bar: names and single commas only.
  size_t P = After;
  std::string Name;
  bool Closed = false;
  while (P < FText.size()) {
    const char C = FText[P];
    if (IsNameChar(C)) {
      Name += UpperAscii(C);
    } else if (C == ',' && FText[P - 1] != ',') {
      FParams.push_back(Name);
      Name.clear();
    } else if (C == '|') {
      if (!Name.empty()) FParams.push_back(Name);
      Closed = true;
      ++P;
      break;
    } else {
      break;
    }
    ++P;
  }
  // Only this block's own parameters are bound by its opcode 14.
  const size_t Own = FParams.size() - ParamsBefore;
  // Positions and the count travel in one byte each.
  if (Closed && FParams.size() > 255) Fail(5);
  if (!Closed) Fail(2);
  if (FError != 0) {
    FParams.resize(ParamsBefore);
    FPos = P;
    return;
  }

  TVxPostFix Body;
  TCompiler Inner(FText, P, '}', FParams, FNesting + 1, Body);
  const uint8_t Error = Inner.Run();
  // Cut back whatever the body did, so later text outside the block no longer sees its parameters.
  FParams.resize(ParamsBefore);
  FPos = Inner.Cursor();
  if (Error != 0) return Fail(Error);
  // The inner pass also stops at the end of the text; then no "}" is there and error 2 follows.
  if (Ch() != '}') return Fail(2);
  ++FPos;

  if (!Room(Body.Size() + 8)) return;
  EmitOp(ocBlock);
  FCode.AppendInteger(static_cast<int32_t>(Body.Size() + 2));
  FCode.AppendByte(ocBind);
  FCode.AppendByte(static_cast<uint8_t>(Own));
  FCode.AppendBytes(Body.Data(), Body.Size());
  FCode.AppendByte(0);
  FState = stOperand;
}

}  // namespace

// Over 65535 characters gives error 5 with position 1. An exception from the pass, such as
// StrToInt's for an integer beyond 32 bits, clears the code before it goes on.
uint8_t TVxExpression::Compile(char Terminator, std::vector<std::string>& Params) {
  FCompileError = 0;
  if (FExpression.size() > MaxExpressionLength) {
    FCode.Clear();
    FPosition = 1;
    return FCompileError = 5;
  }
  TCompiler Compiler(FExpression, 0, Terminator, Params, 0, FCode);
  try {
    FCompileError = Compiler.Run();
  } catch (...) {
    FCode.Clear();
    throw;
  }
  // The 1-based place where the pass stopped, capped at 65535: a pass stopped at offset 4 gives 5.
  FPosition = static_cast<uint16_t>(std::min<size_t>(Compiler.Cursor() + 1, UINT16_MAX));
  return FCompileError;
}

// With no block parameters and '\0' as terminator, the whole text is compiled; the code is kept in
// FCode as for Compile.
uint8_t TVxExpression::CheckSyntax() {
  std::vector<std::string> Params;
  return Compile('\0', Params);
}

}  // namespace vx
