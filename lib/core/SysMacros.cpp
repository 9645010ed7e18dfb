// The dictionary's macro language: TSystemCtrlItem::ExpandMacros and its helpers.

#include <vector>

#include "core/Expression.h"
#include "core/StrUtil.h"
#include "core/SysEntries.h"
#include "core/SysTables.h"
#include "core/SystemCtrlItem.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Format.h"

namespace vx {

namespace {

// Expansions nest through inner macros and through the dictionary texts,
// parameters and expressions that macros fetch. A chain deeper than this is a
// macro that fetches itself; it ends in an error rather than in a stack
// overflow or a hang.
constexpr int kMaxMacroDepth = 64;
int gMacroDepth = 0;

class TDepthGuard {
 public:
  explicit TDepthGuard(const std::string& Text) {
    if (gMacroDepth >= kMaxMacroDepth)
      throw Exception(Format("A makrók kifejtése túl mély (%d szint): egy makró önmagára hivatkozik (%s)",
                             {kMaxMacroDepth, LeftStr(Text, 100)}));
    ++gMacroDepth;
  }
  ~TDepthGuard() { --gMacroDepth; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;
};

bool IsMacroMark(char C) { return C == '#' || C == '%' || C == '&' || C == '$' || C == '~'; }

int MarkIndex(char C) {
  switch (C) {
    case '#': return 0;
    case '%': return 1;
    case '&': return 2;
    case '$': return 3;
    case '~': return 4;
    default: return -1;
  }
}

// Len[X] (X 1-based) is the length of the macro that opens at X, 0 when none
// opens there or it is not closed. One pass from the end: End[m][Q] is where
// the scan for a macro of mark m that reaches position Q stops (its closing
// ")"), 0 when it runs off the end. A nested opening at Q - 1 is measured
// before Q is reached, so the scan jumps over it in one step. Linear in the
// text, without recursion, whatever the openings and closings are.
std::vector<int> MacroLengths(const std::string& S) {
  const int N = static_cast<int>(S.size());
  auto At = [&S](int Pos) { return S[static_cast<size_t>(Pos - 1)]; };
  std::vector<int> Len(static_cast<size_t>(N) + 2, 0);
  std::vector<int> End[5];
  for (auto& E : End) E.assign(static_cast<size_t>(N) + 2, 0);
  auto EndAt = [&](int M, int Q) { return Q <= N ? End[M][static_cast<size_t>(Q)] : 0; };
  for (int Q = N; Q >= 2; --Q) {
    const int X = Q - 1;
    if (At(X) == '(' && IsMacroMark(At(Q))) {
      int Close = EndAt(MarkIndex(At(Q)), X + 3);
      Len[static_cast<size_t>(X)] = Close > 0 ? Close - X + 1 : 0;
    }
    for (int M = 0; M < 5; ++M) {
      int& E = End[M][static_cast<size_t>(Q)];
      if (At(Q) == ')' && MarkIndex(At(Q - 1)) == M)
        E = Q;
      else if (int Nested = Len[static_cast<size_t>(X)]; Nested > 0)
        E = EndAt(M, Q + Nested);
      else
        E = EndAt(M, Q + 1);
    }
  }
  return Len;
}

}  // namespace

int TSystemCtrlItem::MatchMacroEnd(const std::string& Text, int Position) {
  if (Position < 1 || Position >= static_cast<int>(Text.size())) return 0;
  return MacroLengths(Text)[static_cast<size_t>(Position)];
}

Variant TSystemCtrlItem::EvaluateMacroExpression(const std::string& Text) {
  TVxExpression Expression(nullptr);
  Variant Result;
  Expression.EvaluateToVariant(Text, Result);
  return Result;
}

void TSystemCtrlItem::ExpandMacros(const Variant& Value, const std::string& Context, Variant& Result) {
  if (!VarIsStr(Value)) {
    Result = Value;
    return;
  }
  std::string S = Value.AsString();
  if (S.empty()) {
    Result = Value;
    return;
  }
  TDepthGuard Guard(S);
  // A field macro with a table part sets the context for the rest of the text.
  std::string CurrentContext = Context;
  std::vector<int> Len = MacroLengths(S);
  auto At = [&S](int Pos) { return S[static_cast<size_t>(Pos - 1)]; };
  int P = 1;
  while (P <= static_cast<int>(S.size())) {
    if (P == static_cast<int>(S.size())) {
      ++P;
    } else if (At(P) == '(' && At(P + 1) == '(') {
      // "((" is one literal "("; the one kept cannot open a macro.
      S.erase(static_cast<size_t>(P - 1), 1);
      ++P;
      Len = MacroLengths(S);
    } else if (At(P) != '(' || !IsMacroMark(At(P + 1))) {
      ++P;
    } else if (int L = Len[static_cast<size_t>(P)]; L == 0) {
      ++P;
    } else {
      char Mark = At(P + 1);
      Variant Inner;
      ExpandMacros(Variant(S.substr(static_cast<size_t>(P + 1), static_cast<size_t>(L - 4))), CurrentContext, Inner);
      Variant V = MacroValue(Mark, VarToStr(Inner), CurrentContext);
      if (!VarIsStr(V) && P == 1 && static_cast<int>(RTrimStr(S).size()) == L) {
        Result = V;  // the text is this one macro: its value keeps its type
        return;
      }
      std::string Text = VarToStr(V);
      S.replace(static_cast<size_t>(P - 1), static_cast<size_t>(L), Text);
      P += static_cast<int>(Text.size());
      Len = MacroLengths(S);
    }
  }
  Result = S;
}

Variant TSystemCtrlItem::MacroValue(char Mark, const std::string& Text, std::string& Context) {
  switch (Mark) {
    case '~':
      return GetEnvVar(Text);
    case '&':
      return EvaluateMacroExpression(Text);
    case '#':
      return FParms->ParmByIdent(Text)->GetValue();
    case '%':
      return FCaptions->CaptionText(Text);
    default:
      break;
  }
  // "$": [TABLE:]FIELD.ATTRIBUTE; a name that is no attribute gives the text itself.
  std::string FieldPart = UpperCase(ExtractToken(Text, ".", 1));
  std::string AttrName = UpperCase(ExtractToken(Text, ".", 2));
  if (size_t Colon = FieldPart.find(':'); Colon != std::string::npos) {
    Context = FieldPart.substr(0, Colon);
    FieldPart = FieldPart.substr(Colon + 1);
  }
  TExprFieldAttribute Attr;
  if (!SysFieldAttributeByName(AttrName, Attr)) return Text;
  if (!Context.empty()) return FTables->FieldAttribute(Attr, Context, FieldPart);
  return FFields->FieldAttribute(Attr, FieldPart);
}

}  // namespace vx
