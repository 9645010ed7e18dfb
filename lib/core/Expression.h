// TVxExpression: the library's xBase-style expression component. It holds an
// expression text, compiles it (CheckSyntax) into compact postfix byte code
// (TVxPostFix) and runs that code (Execute and its wrappers) on the process-
// wide value stack against the default dataset, the component's own and the
// global variables, the built-in and registered functions, code blocks and
// arrays.
//
// Compile and run errors are codes in the component (the 21 texts of
// ExprErrorText); only EvaluateWithMessage and EvaluateToVariant show them.
// Nothing of the language crashes: malformed text ends in a compile error,
// a bad run in a run error, a platform fault in its exception.
//
// All of it runs on one thread (the main thread); runs may nest (EVAL, the
// macro operator, functions that evaluate other expressions).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ExprRegistry.h"
#include "core/VxValue.h"
#include "rtl/Component.h"

namespace vx {

struct TExprPlan;
class Variant;

// A growable byte buffer holding compiled code; at most 65535 bytes are
// ever kept for one expression (the compiler enforces it).
class TVxPostFix {
 public:
  TVxPostFix() = default;
  TVxPostFix(const TVxPostFix&) = delete;
  TVxPostFix& operator=(const TVxPostFix&) = delete;

  const uint8_t* Data() const { return FData.get(); }
  uint32_t Capacity() const { return FCapacity; }
  uint32_t Size() const { return FSize; }
  // Changes with every change of the bytes and never comes back to an
  // earlier value: what was made from the code holds while it stays.
  uint64_t Version() const { return FVersion; }
  // The bytes in use, as a string (handy for comparing code).
  std::string Bytes() const;

  // Releases the bytes: Size and Capacity 0.
  void Clear();
  // Reallocates to exactly N bytes (never below Size).
  void SetCapacity(uint32_t N);
  // N new bytes at the end (growing Capacity to exactly Size + N when short),
  // to be written at once.
  uint8_t* Reserve(uint32_t N);
  // Overwrites the byte at Offset (below Size).
  void SetByte(uint32_t Offset, uint8_t B);
  void AppendBytes(const void* P, uint32_t N);
  void AppendByte(uint8_t B);
  void AppendInteger(int32_t I);        // 4 bytes, little-endian
  void AppendExtended(long double X);   // 10 bytes, the 80-bit format
  void AppendString(std::string_view S);  // the characters and a byte 0

  // One item of Emit: integer 4 bytes, Boolean 1 byte, character 1 byte,
  // extended 10 bytes, string its characters and a byte 0. Other integer
  // types are refused so that a byte is never written as 4 bytes by mistake.
  class TItem {
   public:
    TItem(int32_t I) : FKind(kInteger), FInteger(I) {}
    TItem(bool B) : FKind(kBoolean), FInteger(B) {}
    TItem(char C) : FKind(kChar), FInteger(static_cast<unsigned char>(C)) {}
    TItem(long double X) : FKind(kExtended), FExtended(X) {}
    TItem(std::string_view S) : FKind(kString), FString(S) {}
    TItem(const char* S) : FKind(kString), FString(S) {}
    template <typename T>
    TItem(T) = delete;

   private:
    friend class TVxPostFix;
    enum { kInteger, kBoolean, kChar, kExtended, kString } FKind;
    int32_t FInteger = 0;
    long double FExtended = 0;
    std::string_view FString;
  };
  void Emit(std::initializer_list<TItem> Items);

 private:
  std::unique_ptr<uint8_t[]> FData;
  uint32_t FCapacity = 0;
  uint32_t FSize = 0;
  uint64_t FVersion = 0;
};

class TVxExpression : public TComponent {
  VX_CLASS(TVxExpression, TComponent)

 public:
  // No errors, empty text and code, no variables.
  explicit TVxExpression(TComponent* AOwner = nullptr);
  ~TVxExpression() override;

  // --- Text, code and errors ----------------------------------------------
  const std::string& Expression() const { return FExpression; }
  // Stores the text; does not compile (the old code stays until CheckSyntax).
  void SetExpression(const std::string& Value) { FExpression = Value; }
  // Code of the last run error (0: none) and its detail text.
  uint8_t RunError() const { return FRunError; }
  const std::string& RunErrorDetail() const { return FRunErrorDetail; }
  // Code of the last compile error (0: none).
  uint8_t CompileError() const { return FCompileError; }
  // After a compile, the 1-based position in Expression where it stopped.
  uint16_t Position() const { return FPosition; }
  TVxPostFix& Code() { return FCode; }
  const TVxPostFix& Code() const { return FCode; }
  // The component's own variables, searched before the global ExprVariables;
  // the caller adds them before running.
  TVxExprVariables* LocalVar() { return &FLocalVar; }
  // The parameters bound while this component runs as a code block.
  TVxExprVariables* BlockParams() { return &FBlockParams; }

  // --- Compiling ------------------------------------------------------------
  // Compiles Expression into Code and returns CompileError (0 = success).
  // On an error Code is left empty. An integer constant beyond 32 bits raises
  // EConvertError, as the platform's integer parser does.
  uint8_t CheckSyntax();
  // The compiler proper: compiles Expression up to Terminator (character 0
  // for a whole expression), with Params the names of the enclosing code
  // blocks' parameters (upper case; left as it was given).
  uint8_t Compile(char Terminator, std::vector<std::string>& Params);
  // '' without a compile error; else the error's text, " (", Expression, ")".
  std::string CompileErrorText() const;
  // '' without a run error and detail; else the error's text (none for a code
  // outside 1..21), "  :  " and the detail when there is one, then " (",
  // Expression, ")".
  std::string RunErrorText() const;

  // --- Running --------------------------------------------------------------
  // Runs Code and returns the result, which the caller owns and releases.
  // Clears RunError but not the process-wide error register: an error of
  // the run stays there until ExecuteToString/ExecuteToVariant moves it into
  // the component. Exceptions of the platform (datasets, user functions)
  // pass through; the stack is left as the run found it.
  tVxValue* Execute();
  // Execute; Text := the result's DisplayText; a run error moves into
  // RunError and RunErrorDetail, and the register is cleared.
  void ExecuteToString(std::string& Text);
  // As ExecuteToString, with the result's ToVariant(V) (V keeps its content
  // for a NIL, array or block result).
  void ExecuteToVariant(Variant& V);
  // V := unassigned; compiles Text and runs it to V; a compile or run error
  // is shown by ShowExpressionError with Extra (Cancel raises EAbort).
  void EvaluateWithMessage(const std::string& Text, const std::string& Extra, Variant& V);
  void EvaluateToVariant(const std::string& Text, Variant& V);

  // --- For function bodies (built-in and registered) -------------------------
  // Valid while the function runs: the arguments of the call (1-based) and
  // the result slot on top of the value stack.
  int ArgCount() const;
  // The tag of argument I; VxVtNil beyond ArgCount.
  vxValueType ArgType(int I) const;
  // The argument value (a shared NIL beyond ArgCount). The stack keeps it.
  const tVxValue& Arg(int I) const;
  // The payload read as that type: the zero value of the type when the
  // argument has another tag or is missing (check ArgType first).
  const std::string& ArgString(int I) const { return Arg(I).AsString(); }
  int ArgInteger(int I) const { return Arg(I).AsInteger(); }
  long double ArgExtended(int I) const { return Arg(I).AsExtended(); }
  bool ArgLogical(int I) const { return Arg(I).AsLogical(); }
  TDateTime ArgDate(int I) const { return Arg(I).AsDate(); }
  // Puts V into the result slot (taking over the caller's reference).
  void SetResult(tVxValue* V);
  void SetResultNil();
  void SetResultInteger(int Value);
  void SetResultExtended(long double Value);
  void SetResultLogical(bool Value);
  void SetResultString(std::string Value);
  void SetResultDate(TDateTime Value);
  // By the Variant's type: empty or null → ''; small integer, integer,
  // single → integer; double → real; date → date; Boolean → logical;
  // string → string; anything else → NIL.
  void SetResultVariant(const Variant& V);
  // Records a run error (a later call overwrites an earlier one); the run
  // stops after the current instruction.
  void SetRunError(uint8_t Code, std::string Detail);

 private:
  friend class TExprRun;
  static tVxValue* ResultSlot();

  std::string FExpression;
  uint8_t FRunError = 0;
  std::string FRunErrorDetail;
  uint8_t FCompileError = 0;
  uint16_t FPosition = 0;
  TVxPostFix FCode;
  TVxExprVariables FLocalVar;
  TVxExprVariables FBlockParams;
  // For a block created inside another block's run: how many of the first
  // BlockParams are the enclosing blocks' parameters it captured.
  int FCapturedParams = 0;
  // What runs keep between them, so that a run neither decodes the code
  // again nor allocates: the plan of the code (made by the first run of new
  // code) and the values the steps make, in the order they make them, each
  // taken again by the next run while nobody else holds it.
  std::unique_ptr<TExprPlan> FPlan;
  std::vector<tVxValue*> FKeptValues;
  // Runs of this component in progress (a block that runs itself, a
  // function that evaluates through the same component).
  int FRuns = 0;
};

// The text of an expression error code 1..21; '' for any other code.
const char* ExprErrorText(uint8_t Code);

// Shows Text (then CR LF and Extra when Extra is not empty) in an error box
// with Cancel and Ignore. Cancel raises EAbort; Ignore returns.
void ShowExpressionError(const std::string& Text, const std::string& Extra);

}  // namespace vx
