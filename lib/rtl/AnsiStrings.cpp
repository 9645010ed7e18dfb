/*
 * Implements the 1-based, byte-counting string routines over code page 1250 text by mapping each
 * byte through lookup tables. It uses the case tables for the Ansi case routines, a
 * collation-weight table for the ordered comparisons, and plain ASCII arithmetic for UpperCase,
 * LowerCase and CompareText. Every mapping keeps the length and byte positions of its input, and
 * StringReplace relies on this when it searches a folded copy but copies text from the original.
 * Out-of-range positions are clamped or answered with 0 or an empty string rather than raising.
 */
#include "rtl/AnsiStrings.h"

#include <algorithm>
#include <cstdint>

namespace vx {
namespace {

#include "rtl/CodePageTables.inc"

// The cast keeps bytes above 127 from turning negative when they index the 256-entry tables.
inline unsigned char U(char c) { return static_cast<unsigned char>(c); }
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

template <typename F>
std::string MapBytes(std::string_view S, F f) {
  std::string out(S);
  for (char& c : out) c = f(c);
  return out;
}

int Sign(int v) { return (v > 0) - (v < 0); }

// Compares by collation weight; when IgnoreCase is false and the weights are
// equal throughout, the first case difference decides (small before capital).
int Collate(std::string_view a, std::string_view b, bool IgnoreCase) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    int wa = kAnsiCollation[U(a[i])], wb = kAnsiCollation[U(b[i])];
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  // Weights decide first over the common prefix and only then does length, so "ab" sorts after "a"
  // whatever the case. Case breaks ties only between strings of equal length and equal weights.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  if (IgnoreCase) return 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    // A byte counts as a capital when the lower-case table maps it to another byte. When exactly
    // one side is a capital, that side sorts after, so for equal weights a small letter comes
    // before its capital.
    bool upperA = kAnsiLower[U(a[i])] != U(a[i]);
    bool upperB = kAnsiLower[U(b[i])] != U(b[i]);
    if (upperA != upperB) return upperA ? 1 : -1;
    return U(a[i]) < U(b[i]) ? -1 : 1;  // same weight, same case: keep a stable order
  }
  return 0;
}

}  // namespace

std::string UpperCase(std::string_view S) { return MapBytes(S, AsciiUpper); }
std::string LowerCase(std::string_view S) { return MapBytes(S, AsciiLower); }
char AnsiUpperChar(char C) { return static_cast<char>(kAnsiUpper[U(C)]); }
char AnsiLowerChar(char C) { return static_cast<char>(kAnsiLower[U(C)]); }
std::string AnsiUpperCase(std::string_view S) { return MapBytes(S, AnsiUpperChar); }
std::string AnsiLowerCase(std::string_view S) { return MapBytes(S, AnsiLowerChar); }

int CompareStr(std::string_view S1, std::string_view S2) { return Sign(S1.compare(S2)); }

int CompareText(std::string_view S1, std::string_view S2) {
  std::size_t n = std::min(S1.size(), S2.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Only a to z are folded: "abc" against "ABD" compares 'C' (67) with 'D' (68) and gives -1,
    // while accented letters compare by their raw bytes.
    unsigned char a = U(AsciiUpper(S1[i])), b = U(AsciiUpper(S2[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return S1.size() == S2.size() ? 0 : (S1.size() < S2.size() ? -1 : 1);
}

bool SameStr(std::string_view S1, std::string_view S2) { return S1 == S2; }
bool SameText(std::string_view S1, std::string_view S2) {
  return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

int AnsiCompareStr(std::string_view S1, std::string_view S2) { return Collate(S1, S2, false); }
int AnsiCompareText(std::string_view S1, std::string_view S2) { return Collate(S1, S2, true); }
bool AnsiSameStr(std::string_view S1, std::string_view S2) { return S1 == S2; }
bool AnsiSameText(std::string_view S1, std::string_view S2) { return AnsiCompareText(S1, S2) == 0; }

int Pos(std::string_view Sub, std::string_view S, int Offset) {
  // Offset is 1-based and must lie within S: Pos("b", "abc") finds index 1 and answers 2.
  if (Sub.empty() || Offset < 1 || static_cast<std::size_t>(Offset) > S.size()) return 0;
  std::size_t p = S.find(Sub, static_cast<std::size_t>(Offset - 1));
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string Copy(std::string_view S, int Index, int Count) {
  // A start below 1 is moved to 1 without shortening Count, so Copy("abc", 0, 2) is "ab". substr
  // clamps a Count that runs past the end.
  if (Index < 1) Index = 1;
  if (Count <= 0 || static_cast<std::size_t>(Index) > S.size()) return {};
  return std::string(S.substr(static_cast<std::size_t>(Index - 1), static_cast<std::size_t>(Count)));
}

void Delete(std::string& S, int Index, int Count) {
  if (Index < 1 || Count <= 0 || static_cast<std::size_t>(Index) > S.size()) return;
  S.erase(static_cast<std::size_t>(Index - 1), static_cast<std::size_t>(Count));
}

void Insert(std::string_view Sub, std::string& S, int Index) {
  if (Index < 1) Index = 1;
  std::size_t at = std::min(static_cast<std::size_t>(Index - 1), S.size());
  S.insert(at, Sub);
}

std::string StringOfChar(char C, int Count) { return Count > 0 ? std::string(static_cast<std::size_t>(Count), C) : std::string(); }

std::string TrimLeft(std::string_view S) {
  std::size_t i = 0;
  while (i < S.size() && U(S[i]) <= ' ') ++i;
  return std::string(S.substr(i));
}

std::string TrimRight(std::string_view S) {
  std::size_t n = S.size();
  while (n > 0 && U(S[n - 1]) <= ' ') --n;
  return std::string(S.substr(0, n));
}

std::string Trim(std::string_view S) { return TrimLeft(TrimRight(S)); }

std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags) {
  if (OldPattern.empty()) return std::string(S);
  const bool ignoreCase = Flags.Contains(rfIgnoreCase);
  // Both sides are folded by the same byte-for-byte map, so a match position in hay is also the
  // position in S, and the unfolded original text is what gets copied out.
  std::string hay = ignoreCase ? AnsiUpperCase(S) : std::string(S);
  std::string pat = ignoreCase ? AnsiUpperCase(OldPattern) : std::string(OldPattern);
  std::string out;
  std::size_t from = 0;
  while (true) {
    std::size_t p = hay.find(pat, from);
    if (p == std::string::npos) break;
    out.append(S.substr(from, p - from));
    out.append(NewPattern);
    // The search resumes after the whole match, so inserted text is never searched again:
    // replacing "a" by "aa" in "aa" with rfReplaceAll gives "aaaa".
    from = p + pat.size();
    if (!Flags.Contains(rfReplaceAll)) break;
  }
  out.append(S.substr(from));
  return out;
}

std::string AnsiQuotedStr(std::string_view S, char Quote) {
  std::string out(1, Quote);
  for (char c : S) {
    out += c;
    if (c == Quote) out += c;
  }
  out += Quote;
  return out;
}

std::string QuotedStr(std::string_view S) { return AnsiQuotedStr(S, '\''); }

std::string AnsiDequotedStr(std::string_view S, char Quote) {
  // As the class library: the quoted text at the start of S; S itself when S
  // does not start with Quote, or when the quote is never closed.
  if (S.empty() || S[0] != Quote) return std::string(S);
  std::string out;
  for (std::size_t i = 1; i < S.size(); ++i) {
    if (S[i] != Quote) {
      out += S[i];
    } else if (i + 1 < S.size() && S[i + 1] == Quote) {
      out += Quote;
      ++i;
    } else {
      return out;  // closing quote
    }
  }
  return std::string(S);
}

}  // namespace vx
