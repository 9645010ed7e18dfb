/*
 * Implements the compiled-code buffer, the error texts, the show-on-error evaluators and the view
 * that function bodies have of a call. TVxPostFix appends fixed-size little-endian items at its
 * end, grows to exactly the size needed, and bumps Version on every change so a plan made from
 * older bytes can tell it is stale. Function bodies read their arguments and write their result
 * through the process-wide value stack: during a call the result slot is the top, with the N
 * arguments directly below it.
 */
#include "core/Expression.h"

#include <cstring>

#include "core/ExprPlan.h"
#include "core/ExprState.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Exceptions.h"
#include "rtl/Prompt.h"
#include "rtl/Variant.h"

namespace vx {

// --- TVxPostFix ---------------------------------------------------------------

std::string TVxPostFix::Bytes() const { return std::string(reinterpret_cast<const char*>(FData.get()), FSize); }

void TVxPostFix::Clear() {
  FData.reset();
  FCapacity = 0;
  FSize = 0;
  // Bumping the version even when emptying means MadeFrom of an existing plan turns false.
  ++FVersion;
}

void TVxPostFix::SetCapacity(uint32_t N) {
  // Clamping to Size keeps every byte in use; N 0 with Size 0 frees the buffer.
  if (N < FSize) N = FSize;
  if (N == FCapacity) return;
  std::unique_ptr<uint8_t[]> Data(N > 0 ? new uint8_t[N] : nullptr);
  if (FSize > 0) std::memcpy(Data.get(), FData.get(), FSize);
  FData = std::move(Data);
  FCapacity = N;
}

uint8_t* TVxPostFix::Reserve(uint32_t N) {
  // Growth is exact, not doubled, so each append past Capacity reallocates; a pointer returned
  // earlier is invalid after the next growth.
  if (FSize + N > FCapacity) SetCapacity(FSize + N);
  uint8_t* P = FData.get() + FSize;
  FSize += N;
  // The version moves here, before the caller writes the reserved bytes.
  ++FVersion;
  return P;
}

void TVxPostFix::SetByte(uint32_t Offset, uint8_t B) {
  // An Offset at or beyond Size is ignored and leaves the version unchanged.
  if (Offset >= FSize) return;
  FData[Offset] = B;
  ++FVersion;
}

void TVxPostFix::AppendBytes(const void* P, uint32_t N) {
  if (N > 0) std::memcpy(Reserve(N), P, N);
}

void TVxPostFix::AppendByte(uint8_t B) { *Reserve(1) = B; }

void TVxPostFix::AppendInteger(int32_t I) {
  const auto U = static_cast<uint32_t>(I);
  // Shifting rather than copying the integer gives little-endian bytes on any host, e.g.
  // 0x01020304 becomes 04 03 02 01.
  const uint8_t Bytes[4] = {static_cast<uint8_t>(U), static_cast<uint8_t>(U >> 8), static_cast<uint8_t>(U >> 16),
                            static_cast<uint8_t>(U >> 24)};
  AppendBytes(Bytes, 4);
}

void TVxPostFix::AppendExtended(long double X) {
  // The first 10 bytes of an x86 long double are the 80-bit format.
  static_assert(sizeof(long double) >= 10);
  AppendBytes(&X, 10);
}

void TVxPostFix::AppendString(std::string_view S) {
  AppendBytes(S.data(), static_cast<uint32_t>(S.size()));
  AppendByte(0);
}

void TVxPostFix::Emit(std::initializer_list<TItem> Items) {
  for (const TItem& Item : Items) {
    // Boolean and character items share one path: each writes the low byte of FInteger.
    switch (Item.FKind) {
      case TItem::kInteger:
        AppendInteger(Item.FInteger);
        break;
      case TItem::kBoolean:
      case TItem::kChar:
        AppendByte(static_cast<uint8_t>(Item.FInteger));
        break;
      case TItem::kExtended:
        AppendExtended(Item.FExtended);
        break;
      case TItem::kString:
        AppendString(Item.FString);
        break;
    }
  }
}

// --- TVxExpression ------------------------------------------------------------

TVxExpression::TVxExpression(TComponent* AOwner) : TComponent(AOwner), FLocalVar(this), FBlockParams(this) {}

TVxExpression::~TVxExpression() {
  // Releases each value the runs kept between them; the plan goes with its unique_ptr.
  for (tVxValue* V : FKeptValues) V->Release();
}

VX_CLASS_IMPL(TVxExpression) {
  P.Prop("Expression", &TVxExpression::Expression, &TVxExpression::SetExpression);
  P.Prop("LocalVar", &TVxExpression::LocalVar);
}

const char* ExprErrorText(uint8_t Code) {
  static const char* const Texts[21] = {
      "Kezdő , záró zárójelek száma nem egyezik",
      "Szintaktikus hiba",
      "Szám konstans hiba",
      "Vessző csak függvényhíváson belül lehet",
      "Kifezejés fordítás belső hiba",
      "Szöveg konstans nincs lezárva",
      "Tömb konstans hibásan definiálva",
      "Hibás tömb index",
      "Hibás Code Blokk",
      "Argument error:",
      "Hibás paraméter:",
      "Nincs értelmezhető kifejezés",
      "Block típusú paraméter szükséges",
      "Értékadás bal operandus hiba",
      "Array access",
      "Körkörös hivatkozás !",
      "Nem létező függvény",
      "Nem létező változó",
      "Mező változó hiba",
      "Nem létező alias",
      "Nem létező mező",
  };
  // Codes are 1-based, so code 9 reads Texts[8]; 0 and anything above 21 give "".
  return Code >= 1 && Code <= 21 ? Texts[Code - 1] : "";
}

std::string TVxExpression::CompileErrorText() const {
  if (FCompileError == 0) return {};
  return std::string(ExprErrorText(FCompileError)) + " (" + FExpression + ")";
}

std::string TVxExpression::RunErrorText() const {
  // A detail with code 0 still produces text: "  :  detail (expr)", with nothing before the
  // separator.
  if (FRunError == 0 && FRunErrorDetail.empty()) return {};
  std::string Text = ExprErrorText(FRunError);
  if (!FRunErrorDetail.empty()) Text += "  :  " + FRunErrorDetail;
  return Text + " (" + FExpression + ")";
}

// --- Evaluating with a message ------------------------------------------------------

void ShowExpressionError(const std::string& Text, const std::string& Extra) {
  TPromptRequest Request;
  Request.Text = Extra.empty() ? Text : Text + "\r\n" + Extra;
  Request.DlgType = mtError;
  Request.Buttons = TMsgDlgButtons{mbCancel, mbIgnore};
  if (PromptUser(Request) == mrCancel) throw EAbort();
}

void TVxExpression::EvaluateWithMessage(const std::string& Text, const std::string& Extra, Variant& V) {
  V = Unassigned();
  SetExpression(Text);
  // After a compile error the code is not run and V stays unassigned, whether the user picks
  // Ignore or Cancel.
  if (CheckSyntax() != 0) return ShowExpressionError(CompileErrorText(), Extra);
  ExecuteToVariant(V);
  // ExecuteToVariant has already moved the register's error into FRunError, so this sees the run's
  // own error.
  if (FRunError != 0) ShowExpressionError(RunErrorText(), Extra);
}

void TVxExpression::EvaluateToVariant(const std::string& Text, Variant& V) {
  V = Unassigned();
  EvaluateWithMessage(Text, {}, V);
}

// --- Function bodies' view of the call ------------------------------------------

int TVxExpression::ArgCount() const { return ExprState().ExprArgCount; }

const tVxValue& TVxExpression::Arg(int I) const {
  const TExprState& S = ExprState();
  // Argument I of N lies N - I + 1 places below the result slot on top.
  const auto Index = static_cast<ptrdiff_t>(S.ExprStack.size()) - 1 - (S.ExprArgCount - I + 1);
  // Arguments outside the call, or a stack too shallow for them, read as the shared NIL rather
  // than another run's values.
  if (I < 0 || I > S.ExprArgCount || Index < 0) return *S.ExprNil;
  return *S.ExprStack[Index];
}

vxValueType TVxExpression::ArgType(int I) const { return Arg(I).ValueType(); }

tVxValue* TVxExpression::ResultSlot() {
  // Outside a call there is no slot, and the writes go nowhere.
  TExprState& S = ExprState();
  return S.ExprStack.empty() ? nullptr : S.ExprStack.back();
}

void TVxExpression::SetResult(tVxValue* V) {
  TExprState& S = ExprState();
  // With no slot the caller's reference is still consumed, so V is released instead of being
  // stored.
  if (S.ExprStack.empty()) {
    V->Release();
    return;
  }
  // The old result's reference is released before V takes the top slot, keeping one reference per
  // stacked value.
  S.ExprStack.back()->Release();
  S.ExprStack.back() = V;
}

void TVxExpression::SetResultNil() {
  if (tVxValue* R = ResultSlot()) R->SetNil();
}
void TVxExpression::SetResultInteger(int Value) {
  if (tVxValue* R = ResultSlot()) R->SetInteger(Value);
}
void TVxExpression::SetResultExtended(long double Value) {
  if (tVxValue* R = ResultSlot()) R->SetExtended(Value);
}
void TVxExpression::SetResultLogical(bool Value) {
  if (tVxValue* R = ResultSlot()) R->SetLogical(Value);
}
void TVxExpression::SetResultString(std::string Value) {
  if (tVxValue* R = ResultSlot()) R->SetString(std::move(Value));
}
void TVxExpression::SetResultDate(TDateTime Value) {
  if (tVxValue* R = ResultSlot()) R->SetDate(Value);
}

void TVxExpression::SetResultVariant(const Variant& V) {
  tVxValue* R = ResultSlot();
  if (R == nullptr) return;
  switch (V.Type()) {
    case varEmpty:
    case varNull:
      // Empty and null Variants become an empty string, not NIL; smallint, integer and single go
      // through AsInteger.
      return R->SetString({});
    case varSmallint:
    case varInteger:
    case varSingle:
      return R->SetInteger(V.AsInteger());
    case varDouble:
      return R->SetExtended(V.AsDouble());
    case varDate:
      return R->SetDate(V.AsDateTime());
    case varBoolean:
      return R->SetLogical(V.AsBoolean());
    case varString:
      return R->SetString(V.AsString());
    default:
      return R->SetNil();
  }
}

void TVxExpression::SetRunError(uint8_t Code, std::string Detail) {
  TExprState& S = ExprState();
  // The error goes into the process-wide register, not the component; FRunError gets it only
  // through ExecuteToString or ExecuteToVariant.
  S.ExprError = Code;
  S.ExprErrorDetail = std::move(Detail);
}

}  // namespace vx
