// The core's small string, token, number-text and code-page helpers, shared by
// the expression language, the macro language, the INI dialect, the dictionary
// loader, the controls and the programs.
//
// Text is code page 1250 bytes; positions count from 1 and lengths count
// bytes. Every helper returns a new string and none raises an error: edge
// cases (negative counts, positions past the end) give the result each
// function documents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/Set.h"
#include "rtl/Types.h"

namespace vx {

// --- Numbers and choices ----------------------------------------------------
int IntMax(int A, int B);
int IntMin(int A, int B);
// Lo when V < Lo, else the smaller of V and Hi (so Lo wins when Lo > Hi).
int ClampInt(int V, int Lo, int Hi);
std::string IifStr(bool Cond, std::string_view A, std::string_view B);
std::string IfThenStr(bool Cond, std::string_view A, std::string_view B);
int IifInt(bool Cond, int A, int B);

// --- Trimming, blanks and counting -----------------------------------------
// Only the space character (32) is trimmed; tabs and other controls stay.
std::string RTrimStr(std::string_view S);
std::string LTrimStr(std::string_view S);
std::string AllTrimStr(std::string_view S);
// True when every byte is 32 or below (True for an empty string).
bool IsBlank(std::string_view S);
// True when every byte is in Chars (True for an empty string).
bool AllCharsInSet(std::string_view S, const CharSet& Chars);
int CountChar(char C, std::string_view S);
// Occurrences of Sub, left to right without overlap, case-sensitive; 0 for an empty Sub.
int CountSubStr(std::string_view S, std::string_view Sub);

// --- Building and cutting ---------------------------------------------------
// N copies of C; empty for N <= 0.
std::string RepeatChar(char C, int N);
// N in decimal with "0" prepended up to Width; the minus sign counts and the
// zeros go before it (-5 at 3 gives "0-5"); a longer text is never cut.
std::string ZeroPadInt(int N, int Width);
// The N bytes at P (empty for N <= 0).
std::string BufToStr(const void* P, int N);
// The first N bytes; all of S when shorter; empty for N <= 0.
std::string LeftStr(std::string_view S, int N);
// The last N bytes; empty when N < 1 or N is greater than the length (not S itself).
std::string RightStr(std::string_view S, int N);
// The last N bytes; all of S when N is at least its length; empty for N <= 0.
std::string RightChars(std::string_view S, int N);
// Count bytes from From (From first clamped into 1..length); empty when the
// range runs past the end of S or Count is negative: the range is never shortened.
std::string MidStr(std::string_view S, int From, int Count);
// The Count bytes from Pos replaced by Sub, built from LeftStr and RightStr
// (their edge rules apply).
std::string ReplaceRange(std::string_view S, std::string_view Sub, int Pos, int Count);
// Padding with whole copies of Fill. PadLStr prepends, PadRStr appends, as long
// as the result stays at most N long (a longer Fill may leave it shorter). A
// string of N or more bytes is cut: PadLStr keeps its first N bytes, PadRStr
// its last N. An empty Fill leaves a short string as it is.
std::string PadLStr(std::string_view S, int N, std::string_view Fill);
std::string PadRStr(std::string_view S, int N, std::string_view Fill);
// Centres S: a longer string loses one byte at a time, end first, then start;
// a shorter one gets one copy of Fill at a time, end first, then start, until
// it is at least N long; the result then goes through PadRStr(result, N, Fill).
std::string PadCStr(std::string_view S, int N, std::string_view Fill);

// --- Search, replace and tokens ---------------------------------------------
// Position of the N-th occurrence of Sub in S between StartPos (at least 1)
// and EndPos (0: the end of S; never past it); occurrences counted do not
// overlap. 0 when absent, for N <= 0 and for an empty Sub.
// PosNth compares bytes; PosForward and PosBackward fold the ASCII letters.
// PosBackward counts from the end and searches backward.
int PosNth(std::string_view S, std::string_view Sub, int N, int StartPos, int EndPos);
int PosForward(std::string_view S, std::string_view Sub, int N, int StartPos, int EndPos);
int PosBackward(std::string_view S, std::string_view Sub, int N, int StartPos, int EndPos);
// Every occurrence of Old replaced by New, left to right without overlap.
// ReplaceAllStr is case-sensitive, ReplaceAllText folds the ASCII letters. An
// empty Old leaves S unchanged.
std::string ReplaceAllStr(std::string_view S, std::string_view Old, std::string_view New);
std::string ReplaceAllText(std::string_view S, std::string_view Old, std::string_view New);
// Token N (from 1) of S cut at the occurrences of Sep (case-sensitive); empty
// for N < 1, an empty S, or a token beyond the last separator.
std::string ExtractToken(std::string_view S, std::string_view Sep, int N);
// The text from Pos up to the next byte of Delims (or the end); Pos moves
// past that one delimiter (or to one past the end). When Pos lies past the
// end the result is empty and Pos stays.
std::string ExtractNextWord(std::string_view S, int& Pos, const CharSet& Delims);

// --- Conversions ------------------------------------------------------------
// The integer that the start of S spells (the run-time's Val: leading spaces,
// a sign, decimal digits or hexadecimal after "$", "x" or "0x"), read as 64
// bits; the low 32 bits are returned. What follows the number is ignored; 0
// when there is none.
int ValInt(std::string_view S);
// Every "," taken as "." first; then the number that the start of S spells
// (sign, digits, fraction, exponent); 0 when there is none.
long double ValFloat(std::string_view S);
// The date of characters 1-4 (year), 6-7 (month) and 9-10 (day), each read by
// ValInt, as in "2008.12.31"; 0 when they make no valid date.
TDateTime DateFromYmdText(std::string_view S);
std::string YesNoText(bool B);  // "Igen" or "Nem"
// True for "igen", "True" or "Yes" in any ASCII case, or exactly "1".
bool IsYesText(std::string_view S);
// Each byte that occurs in FromChars is replaced by the byte at the same
// position of ToChars (the first occurrence decides); dropped when ToChars is
// shorter than that.
std::string TranslateChars(std::string_view S, std::string_view FromChars, std::string_view ToChars);
// The Hungarian letters of DOS (code page 852) text, and nothing else, become
// code page 1250 letters; box-drawing and every other byte pass unchanged.
// This is deliberately not the full OEM conversion (rtl's OemToChar).
std::string OemToAnsiHun(std::string_view S);
std::string OemToAnsiStr(std::string_view S);
// The case partner by the Hungarian pairs (A-Z and Á É Í Ó Ő Ö Ú Ű Ü); any
// other byte unchanged.
char HunUpperChar(char C);
char HunLowerChar(char C);

// --- Buffers ----------------------------------------------------------------
// Whether Sub occurs within the first Len bytes of Buf. Offset is set to 0,
// then to the 0-based offset of the first (FindInBuffer) or last
// (FindInBufferBack) occurrence. False for an empty Sub or a shorter buffer.
bool FindInBuffer(const void* Buf, std::string_view Sub, int Len, int& Offset);
bool FindInBufferBack(const void* Buf, std::string_view Sub, int Len, int& Offset);

// --- Command lines ----------------------------------------------------------
// Splits a command line into the program and its parameters. Parameters are
// read one after another: bytes 1 to 32 before a parameter are skipped, and
// so is a pair of double quotes at its start; a parameter then runs over
// bytes above 32, where a double quote opens a run up to the next double
// quote (blanks included) and the quotes are dropped. Reading stops at the
// first empty parameter. Prog is the first parameter; Params the others
// joined by single blanks, each one that holds a blank in double quotes.
void ParseCommandLine(std::string_view CmdLine, std::string& Prog, std::string& Params);

// --- Environment ------------------------------------------------------------
// The value of the environment variable Name (whole, whatever its length);
// empty when it is not set.
std::string GetEnvVar(std::string_view Name);

}  // namespace vx
