/*
 * Gathers stateless string, search, padding, token and conversion helpers, most of them working in
 * 1-based positions. MatchAt is the shared comparer. PosForwardImpl, PosBackward, ReplaceAll and
 * CountSubStr step through the text with it, and after a match they skip the whole match, so
 * occurrences never overlap. Case folding in searches covers ASCII letters only. HunUpperChar and
 * HunLowerChar add the accented pairs from the tables. OemToAnsiHun maps bytes through two
 * parallel tables by position.
 */
#include "core/StrUtil.h"

#include <cstring>

#include "rtl/AnsiStrings.h"
#include "rtl/DateTime.h"
#include "rtl/Environment.h"
#include "rtl/NumConv.h"

namespace vx {
namespace {

inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
inline int Len(std::string_view s) { return static_cast<int>(s.size()); }

// Whether Sub occurs at the 1-based position P of S without running past Limit.
bool MatchAt(std::string_view S, std::string_view Sub, int P, int Limit, bool IgnoreCase) {
  // A match may not cross Limit or the end of S: for S "abcd", Sub "cd", P 3 and Limit 3, the end
  // 4 exceeds 3 and the result is false.
  if (Sub.empty() || P < 1 || P + Len(Sub) - 1 > Limit || P + Len(Sub) - 1 > Len(S)) return false;
  for (std::size_t i = 0; i < Sub.size(); ++i) {
    char a = S[static_cast<std::size_t>(P - 1) + i], b = Sub[i];
    if (IgnoreCase ? AsciiUpper(a) != AsciiUpper(b) : a != b) return false;
  }
  return true;
}

// EndPos 0 means the whole string; an EndPos past the end is cut to the length.
int SearchLimit(std::string_view S, int EndPos) { return EndPos != 0 ? IntMin(EndPos, Len(S)) : Len(S); }

int PosForwardImpl(std::string_view S, std::string_view Sub, int N, int StartPos, int EndPos, bool IgnoreCase) {
  if (Sub.empty()) return 0;
  const int limit = SearchLimit(S, EndPos);
  int remaining = N;
  // A StartPos below 1 starts at 1. For "aaaa", "aa" and N 2, the first match is at 1, the scan
  // skips to 3 and returns 3. An N below 1 never reaches 1 and gives 0.
  for (int p = IntMax(1, StartPos); p <= limit;) {
    if (MatchAt(S, Sub, p, limit, IgnoreCase)) {
      if (remaining == 1) return p;
      --remaining;
      p += Len(Sub);
    } else {
      ++p;
    }
  }
  return 0;
}

std::string ReplaceAll(std::string_view S, std::string_view Old, std::string_view New, bool IgnoreCase) {
  // An empty Old would never advance the scan, so S comes back unchanged.
  if (Old.empty()) return std::string(S);
  std::string out;
  out.reserve(S.size());
  // Replacements are not scanned again, so replacing "a" with "aa" in "aa" gives "aaaa".
  for (int p = 1; p <= Len(S);) {
    if (MatchAt(S, Old, p, Len(S), IgnoreCase)) {
      out.append(New);
      p += Len(Old);
    } else {
      out += S[static_cast<std::size_t>(p - 1)];
      ++p;
    }
  }
  return out;
}

// The first (or with Backward the last) occurrence of Sub within the first
// Len bytes of Buf.
bool SearchBuffer(const void* Buf, std::string_view Sub, int Len, int& Offset, bool Backward) {
  Offset = 0;
  // Offset is a 0-based byte offset, unlike the 1-based Pos helpers, and stays 0 when nothing is
  // found.
  if (Buf == nullptr || Sub.empty() || Len < static_cast<int>(Sub.size())) return false;
  const std::string_view hay(static_cast<const char*>(Buf), static_cast<std::size_t>(Len));
  const std::size_t at = Backward ? hay.rfind(Sub) : hay.find(Sub);
  if (at == std::string_view::npos) return false;
  Offset = static_cast<int>(at);
  return true;
}

// The DOS-to-Windows letter tables: position n of the one stands for position
// n of the other. The last three map further DOS codes to Ő, Á and Ó.
constexpr char kDosLetters[] =
    "\xA0\xB5\x82\x90\xA1\xD6\xA2\xE0\x8B\x8A\xA3\xE9\xFB\xEB\x94\x99\x81\x9A\x93\x8F\x95";
constexpr char kWinLetters[] =
    "\xE1\xC1\xE9\xC9\xED\xCD\xF3\xD3\xF5\xD5\xFA\xDA\xFB\xDB\xF6\xD6\xFC\xDC\xD5\xC1\xD3";
// Each table holds 21 letters plus the terminating NUL; OemToAnsiHun passes 21 so the NUL is never
// translated.
static_assert(sizeof(kDosLetters) == 22 && sizeof(kWinLetters) == 22);

// Lower and upper halves of the nine Hungarian accented case pairs.
constexpr char kHunLower[] = "\xE1\xE9\xED\xF3\xF5\xF6\xFA\xFB\xFC";
constexpr char kHunUpper[] = "\xC1\xC9\xCD\xD3\xD5\xD6\xDA\xDB\xDC";

}  // namespace

int IntMax(int A, int B) { return A > B ? A : B; }
int IntMin(int A, int B) { return A < B ? A : B; }
// Lo is checked first: ClampInt(5, 1, 3) gives 3 and ClampInt(0, 1, 3) gives 1.
int ClampInt(int V, int Lo, int Hi) { return V < Lo ? Lo : IntMin(V, Hi); }
std::string IifStr(bool Cond, std::string_view A, std::string_view B) { return std::string(Cond ? A : B); }
std::string IfThenStr(bool Cond, std::string_view A, std::string_view B) { return IifStr(Cond, A, B); }
int IifInt(bool Cond, int A, int B) { return Cond ? A : B; }

// Only the blank character is trimmed, not tabs.
std::string RTrimStr(std::string_view S) {
  std::size_t n = S.size();
  while (n > 0 && S[n - 1] == ' ') --n;
  return std::string(S.substr(0, n));
}

std::string LTrimStr(std::string_view S) {
  std::size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  return std::string(S.substr(i));
}

std::string AllTrimStr(std::string_view S) { return LTrimStr(RTrimStr(S)); }

bool IsBlank(std::string_view S) {
  // Any byte up to the blank, tabs and control characters included, counts as blank, and an empty
  // string is blank.
  for (char c : S)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

bool AllCharsInSet(std::string_view S, const CharSet& Chars) {
  for (char c : S)
    if (!Chars.Contains(c)) return false;
  return true;
}

int CountChar(char C, std::string_view S) {
  int n = 0;
  for (char c : S) n += c == C;
  return n;
}

int CountSubStr(std::string_view S, std::string_view Sub) {
  if (Sub.empty()) return 0;
  int n = 0;
  for (int p = 1; p <= Len(S);) {
    if (MatchAt(S, Sub, p, Len(S), false)) {
      ++n;
      p += Len(Sub);
    } else {
      ++p;
    }
  }
  return n;
}

std::string RepeatChar(char C, int N) { return StringOfChar(C, N); }

std::string ZeroPadInt(int N, int Width) {
  std::string s = std::to_string(N);
  if (Len(s) < Width) s.insert(0, static_cast<std::size_t>(Width - Len(s)), '0');
  return s;
}

std::string BufToStr(const void* P, int N) {
  if (P == nullptr || N <= 0) return {};
  return std::string(static_cast<const char*>(P), static_cast<std::size_t>(N));
}

std::string LeftStr(std::string_view S, int N) {
  if (N <= 0) return {};
  return std::string(S.substr(0, static_cast<std::size_t>(N)));
}

std::string RightStr(std::string_view S, int N) {
  // Unlike RightChars, an N longer than S gives an empty string, not all of S.
  if (N < 1 || N > Len(S)) return {};
  return std::string(S.substr(S.size() - static_cast<std::size_t>(N)));
}

std::string RightChars(std::string_view S, int N) {
  if (N <= 0) return {};
  if (N >= Len(S)) return std::string(S);
  return std::string(S.substr(S.size() - static_cast<std::size_t>(N)));
}

std::string MidStr(std::string_view S, int From, int Count) {
  From = ClampInt(From, 1, Len(S));
  // A range running past the end gives an empty string rather than a shorter one: MidStr("abc", 2,
  // 5) checks 2+5-1=6 > 3 and returns "".
  if (From < 1 || Count < 0 || static_cast<long long>(From) + Count - 1 > Len(S)) return {};
  return std::string(S.substr(static_cast<std::size_t>(From - 1), static_cast<std::size_t>(Count)));
}

std::string ReplaceRange(std::string_view S, std::string_view Sub, int Pos, int Count) {
  // rest is the count of characters after the replaced range: ReplaceRange("abcdef", "X", 3, 2)
  // has rest 6-3-2+1=2 and gives "ab" + "X" + "ef".
  const long long rest = static_cast<long long>(Len(S)) - Pos - Count + 1;
  // Out-of-range counts give RightStr's empty result without an int overflow.
  const int right = rest < 1 || rest > Len(S) ? 0 : static_cast<int>(rest);
  return LeftStr(S, Pos <= 1 ? 0 : Pos - 1) + std::string(Sub) + RightStr(S, right);
}

std::string PadLStr(std::string_view S, int N, std::string_view Fill) {
  if (Len(S) >= N) return LeftStr(S, N);
  std::string out(S);
  if (Fill.empty()) return out;
  while (Len(out) + Len(Fill) <= N) out.insert(0, Fill);
  return out;
}

std::string PadRStr(std::string_view S, int N, std::string_view Fill) {
  // A longer S keeps its last N characters, where PadLStr keeps the first N.
  if (Len(S) >= N) return RightChars(S, N);
  std::string out(S);
  if (Fill.empty()) return out;
  while (Len(out) + Len(Fill) <= N) out.append(Fill);
  return out;
}

std::string PadCStr(std::string_view S, int N, std::string_view Fill) {
  std::string out(S);
  bool atEnd = true;
  if (Len(out) > N) {
    const int target = IntMax(N, 0);
    // Trimming alternates between the end and the front: "abcde" to 3 drops "e", then "a", giving
    // "bcd".
    while (Len(out) > target) {
      if (atEnd)
        out.pop_back();
      else
        out.erase(0, 1);
      atEnd = !atEnd;
    }
  } else if (!Fill.empty()) {
    // Padding alternates the same way and can overshoot with a longer Fill. PadCStr("a", 4, "xy")
    // reaches "xyaxy", and the final PadRStr keeps its last 4, "yaxy".
    while (Len(out) < N) {
      if (atEnd)
        out.append(Fill);
      else
        out.insert(0, Fill);
      atEnd = !atEnd;
    }
  }
  return PadRStr(out, N, Fill);
}

int PosNth(std::string_view S, std::string_view Sub, int N, int StartPos, int EndPos) {
  return PosForwardImpl(S, Sub, N, StartPos, EndPos, false);
}

int PosForward(std::string_view S, std::string_view Sub, int N, int StartPos, int EndPos) {
  return PosForwardImpl(S, Sub, N, StartPos, EndPos, true);
}

int PosBackward(std::string_view S, std::string_view Sub, int N, int StartPos, int EndPos) {
  if (Sub.empty()) return 0;
  const int limit = SearchLimit(S, EndPos);
  const int first = IntMax(1, StartPos);
  int remaining = N;
  // Starts at the last position where Sub still fits before limit and moves left, ignoring case; a
  // match skips back by the whole length.
  for (int p = limit - Len(Sub) + 1; p >= first;) {
    if (MatchAt(S, Sub, p, limit, true)) {
      if (remaining == 1) return p;
      --remaining;
      p -= Len(Sub);
    } else {
      --p;
    }
  }
  return 0;
}

std::string ReplaceAllStr(std::string_view S, std::string_view Old, std::string_view New) {
  return ReplaceAll(S, Old, New, false);
}

std::string ReplaceAllText(std::string_view S, std::string_view Old, std::string_view New) {
  return ReplaceAll(S, Old, New, true);
}

std::string ExtractToken(std::string_view S, std::string_view Sep, int N) {
  if (N < 1 || S.empty()) return {};
  int start = 1;
  if (N > 1) {
    // Tokens are 1-based and the separator is matched with case: for "a;b;c" and N 2, p is 2,
    // start 3 and next 4, giving "b".
    const int p = PosNth(S, Sep, N - 1, 1, 0);
    if (p == 0) return {};
    start = p + Len(Sep);
  }
  // A separator at the very end leaves an empty last token: "a;" with N 2 gives "".
  if (start > Len(S)) return {};
  const int next = PosNth(S, Sep, 1, start, 0);
  const int end = next == 0 ? Len(S) + 1 : next;
  return std::string(S.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start)));
}

std::string ExtractNextWord(std::string_view S, int& Pos, const CharSet& Delims) {
  if (Pos > Len(S)) return {};
  if (Pos < 1) Pos = 1;
  int i = Pos;
  while (i <= Len(S) && !Delims.Contains(S[static_cast<std::size_t>(i - 1)])) ++i;
  std::string word(S.substr(static_cast<std::size_t>(Pos - 1), static_cast<std::size_t>(i - Pos)));
  // Pos moves past the delimiter, or to Len+1 at the end so the next call returns "". A Pos
  // standing on a delimiter gives an empty word.
  Pos = i <= Len(S) ? i + 1 : i;
  return word;
}

int ValInt(std::string_view S) {
  int64_t value = 0;
  int code = 0;
  Val(S, value, code);
  // The error code is ignored. Only the low 32 bits of the 64-bit result are kept, so 4294967297
  // gives 1.
  return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

long double ValFloat(std::string_view S) {
  long double value = 0;
  int code = 0;
  // Commas become points first, so "3,5" reads as 3.5.
  Val(ReplaceAllStr(S, ",", "."), value, code);
  return value;
}

TDateTime DateFromYmdText(std::string_view S) {
  TDateTime date = 0;
  // The text is read at fixed positions, year 1-4, month 6-7 and day 9-10, whatever the
  // separators. A date that cannot be encoded gives 0.
  if (!TryEncodeDate(ValInt(Copy(S, 1, 4)), ValInt(Copy(S, 6, 2)), ValInt(Copy(S, 9, 2)), date)) return 0;
  return date;
}

std::string YesNoText(bool B) { return B ? "Igen" : "Nem"; }

bool IsYesText(std::string_view S) {
  return SameText(S, "igen") || SameText(S, "True") || SameText(S, "Yes") || S == "1";
}

std::string TranslateChars(std::string_view S, std::string_view FromChars, std::string_view ToChars) {
  std::string out;
  out.reserve(S.size());
  for (char c : S) {
    // The first occurrence in FromChars decides; a character found there past the end of ToChars
    // is dropped from the result.
    const std::size_t at = FromChars.find(c);
    if (at == std::string_view::npos)
      out += c;
    else if (at < ToChars.size())
      out += ToChars[at];
  }
  return out;
}

std::string OemToAnsiHun(std::string_view S) {
  return TranslateChars(S, std::string_view(kDosLetters, 21), std::string_view(kWinLetters, 21));
}

std::string OemToAnsiStr(std::string_view S) { return OemToAnsiHun(S); }

char HunUpperChar(char C) {
  if (C >= 'a' && C <= 'z') return static_cast<char>(C - 32);
  // memchr looks at the 9 letters only, so the table's terminating NUL is never mapped.
  if (const char* p = static_cast<const char*>(std::memchr(kHunLower, C, 9))) return kHunUpper[p - kHunLower];
  return C;
}

char HunLowerChar(char C) {
  if (C >= 'A' && C <= 'Z') return static_cast<char>(C + 32);
  if (const char* p = static_cast<const char*>(std::memchr(kHunUpper, C, 9))) return kHunLower[p - kHunUpper];
  return C;
}

bool FindInBuffer(const void* Buf, std::string_view Sub, int Len, int& Offset) {
  return SearchBuffer(Buf, Sub, Len, Offset, false);
}

bool FindInBufferBack(const void* Buf, std::string_view Sub, int Len, int& Offset) {
  return SearchBuffer(Buf, Sub, Len, Offset, true);
}

void ParseCommandLine(std::string_view CmdLine, std::string& Prog, std::string& Params) {
  Prog.clear();
  Params.clear();
  // A NUL byte ends the line, as it ends a C string.
  CmdLine = CmdLine.substr(0, CmdLine.find('\0'));
  const size_t N = CmdLine.size();
  auto Above32 = [&](size_t I) { return I < N && static_cast<unsigned char>(CmdLine[I]) > 32; };
  size_t I = 0;
  for (bool First = true;; First = false) {
    for (;;) {
      while (I < N && !Above32(I)) ++I;
      // A pair of quotes standing as an empty argument is skipped along with the blanks.
      if (I + 1 < N && CmdLine[I] == '"' && CmdLine[I + 1] == '"') I += 2;
      else break;
    }
    std::string Param;
    while (Above32(I)) {
      if (CmdLine[I] == '"') {
        // Quotes may open in the middle of an argument and are removed, so a"b c"d gives the one
        // argument "ab cd"; an unclosed quote runs to the end.
        const size_t Close = CmdLine.find('"', I + 1);
        const size_t End = Close == std::string_view::npos ? N : Close;
        Param.append(CmdLine.substr(I + 1, End - I - 1));
        I = End == N ? N : End + 1;
      } else {
        Param += CmdLine[I++];
      }
    }
    // The argument is empty only when the line is used up, which ends the parse.
    if (Param.empty()) return;
    if (First) {
      Prog = Param;
      continue;
    }
    if (!Params.empty()) Params += ' ';
    // Arguments after the program are joined again with single blanks, and any argument holding a
    // blank is put back in quotes.
    Params += Param.find(' ') != std::string::npos ? '"' + Param + '"' : Param;
  }
}

std::string GetEnvVar(std::string_view Name) { return GetEnvironmentVariable(Name); }

}  // namespace vx
