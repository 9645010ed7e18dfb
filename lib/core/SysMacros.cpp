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

// Len[X] (X 1-based, X >= From) is the length of the macro that opens at X,
// 0 when none opens there or it is not closed. Computed from the end of S, so
// that a nested opening is known before the macro around it: no recursion, and
// no unclosed opening is scanned more than once per position.
std::vector<int> MacroLengths(const std::string& S, int From) {
  int N = static_cast<int>(S.size());
  std::vector<int> Len(static_cast<size_t>(N) + 2, 0);
  auto At = [&S](int Pos) { return S[static_cast<size_t>(Pos - 1)]; };
  for (int X = N - 1; X >= From && X >= 1; --X) {
    if (At(X) != '(' || !IsMacroMark(At(X + 1))) continue;
    char M = At(X + 1);
    int Q = X + 3;
    while (Q <= N) {
      if (At(Q) == ')' && At(Q - 1) == M) {
        Len[static_cast<size_t>(X)] = Q - X + 1;
        break;
      }
      if (At(Q - 1) == '(' && IsMacroMark(At(Q))) {
        int Nested = Len[static_cast<size_t>(Q - 1)];
        Q += Nested > 0 ? Nested : 1;
      } else {
        ++Q;
      }
    }
  }
  return Len;
}

}  // namespace

int TSystemCtrlItem::MatchMacroEnd(const std::string& Text, int Position) {
  if (Position < 1 || Position >= static_cast<int>(Text.size())) return 0;
  return MacroLengths(Text, Position)[static_cast<size_t>(Position)];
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
  std::vector<int> Len = MacroLengths(S, 1);
  auto At = [&S](int Pos) { return S[static_cast<size_t>(Pos - 1)]; };
  int P = 1;
  while (P <= static_cast<int>(S.size())) {
    if (P == static_cast<int>(S.size())) {
      ++P;
    } else if (At(P) == '(' && At(P + 1) == '(') {
      // "((" is one literal "("; the one kept cannot open a macro.
      S.erase(static_cast<size_t>(P - 1), 1);
      ++P;
      Len = MacroLengths(S, P);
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
      Len = MacroLengths(S, P);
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
