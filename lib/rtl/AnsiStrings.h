// String routines of the class library's run-time over code page 1250 text:
// case mapping and comparison (ASCII-only and by the Hungarian order), and the
// small substring, trimming, quoting and replacing routines the system uses.
// Positions count from 1 and lengths count bytes, as in the class library.
#pragma once

#include <string>
#include <string_view>

#include "rtl/Set.h"

namespace vx {

// --- Case mapping ---------------------------------------------------------
// ASCII letters only.
std::string UpperCase(std::string_view S);
std::string LowerCase(std::string_view S);
// Every letter of code page 1250 that has a partner of the other case.
std::string AnsiUpperCase(std::string_view S);
std::string AnsiLowerCase(std::string_view S);
char AnsiUpperChar(char C);
char AnsiLowerChar(char C);

// --- Comparison -----------------------------------------------------------
// Byte order. The result is below, at or above zero.
int CompareStr(std::string_view S1, std::string_view S2);
// Byte order with the ASCII letters folded to upper case.
int CompareText(std::string_view S1, std::string_view S2);
bool SameStr(std::string_view S1, std::string_view S2);
bool SameText(std::string_view S1, std::string_view S2);

// The Hungarian order of code page 1250 ("under the locale"): symbols, then
// digits, then letters, each accented letter right after its base letter
// (o ó ö ő, u ú ü ű); capital and small letters are equal at first and the
// small one comes first when nothing else differs. Double letters (cs, sz ...)
// are not treated as letters.
int AnsiCompareStr(std::string_view S1, std::string_view S2);
// The same order with case ignored.
int AnsiCompareText(std::string_view S1, std::string_view S2);
bool AnsiSameStr(std::string_view S1, std::string_view S2);
bool AnsiSameText(std::string_view S1, std::string_view S2);

// --- Substrings and searching -----------------------------------------------
// 1-based position of Sub in S, 0 when absent (also for an empty Sub).
int Pos(std::string_view Sub, std::string_view S, int Offset = 1);
// Count bytes from position Index; out-of-range parts are clamped as the
// class library clamps them (Index below 1 counts from 1).
std::string Copy(std::string_view S, int Index, int Count);
// Removes Count bytes from position Index; inserts Sub before position Index.
void Delete(std::string& S, int Index, int Count);
void Insert(std::string_view Sub, std::string& S, int Index);
std::string StringOfChar(char C, int Count);

// --- Trimming -------------------------------------------------------------
// Remove leading and/or trailing bytes up to and including the blank (<= ' ').
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);

// --- Replacing and quoting --------------------------------------------------
enum TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = Set<TReplaceFlag>;
// rfIgnoreCase matches under the code page 1250 case folding.
std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags);
// S between Quote characters, each Quote inside doubled.
std::string AnsiQuotedStr(std::string_view S, char Quote);
std::string QuotedStr(std::string_view S);
// The inverse of AnsiQuotedStr: when S starts with Quote, the text up to the
// closing Quote with doubled quotes made single; S unchanged when it does not
// start with Quote or the quote is never closed.
std::string AnsiDequotedStr(std::string_view S, char Quote);

}  // namespace vx
