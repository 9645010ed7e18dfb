// The one place where program text crosses to and from Unicode.
//
// Program text is code page 1250 ("ANSI"); DOS data is code page 852 ("OEM").
// Linux file names, environment values, process arguments, Qt strings and XML
// documents are Unicode. Every conversion between the two worlds goes through
// these functions, so that nothing is converted twice or through Latin-1.
// A character that the target code page lacks becomes "?"; a byte sequence
// that is not valid UTF-8 becomes one "?" per bad byte.
#pragma once

#include <string>
#include <string_view>

#include "rtl/CodePages.h"

namespace vx {

// Code page 1250 text to UTF-8 and back.
std::string AnsiToUtf8(std::string_view Ansi);
std::string Utf8ToAnsi(std::string_view Utf8);

// Code page 852 text (DOS data) to UTF-8 and back.
std::string OemToUtf8(std::string_view Oem);
std::string Utf8ToOem(std::string_view Utf8);

// Any of the supported code pages to UTF-8 and back.
std::string CodePageToUtf8(std::string_view Text, TCodePage Page);
std::string Utf8ToCodePage(std::string_view Utf8, TCodePage Page);

// Code page 1250 text to UTF-16 and back (for the user-interface layer's Qt strings).
std::u16string AnsiToUtf16(std::string_view Ansi);
std::string Utf16ToAnsi(std::u16string_view Utf16);
// Utf16 in code page 1250 only when the code page holds every character of
// it: true and Ansi set; else false and Ansi untouched, so that a text the
// user typed can be refused instead of kept with "?" in its letters' place
// ("?" is also a wildcard, and the letters are lost).
bool TryUtf16ToAnsi(std::u16string_view Utf16, std::string& Ansi);

// Unicode between its encoding forms, for readers of streams that hold UTF-8
// or UTF-16 text character by character. UTF-8: a bad byte becomes "?", as
// above. UTF-16: a surrogate pair becomes its code point, a lone surrogate
// stays as its own code; code points above U+FFFF become pairs.
std::u32string Utf8ToUtf32(std::string_view Utf8);
std::u32string Utf16ToUtf32(std::u16string_view Utf16);
std::u16string Utf32ToUtf16(std::u32string_view Utf32);
std::string Utf32ToUtf8(std::u32string_view Utf32);

// The offset of the first byte of Text that is not part of well-formed UTF-8
// (overlong forms, surrogates and code points beyond U+10FFFF are not);
// std::string_view::npos when the whole text is.
std::size_t InvalidUtf8Offset(std::string_view Text);

// File names: the program's name (code page 1250) as the disk spells it
// (UTF-8), and a name read from the disk as the program sees it.
inline std::string FileNameToDisk(std::string_view Name) { return AnsiToUtf8(Name); }
inline std::string FileNameFromDisk(std::string_view DiskName) { return Utf8ToAnsi(DiskName); }
// A name read from the disk as logs and messages show it, in code page 1250:
// characters the code page has stand as themselves, any other as "<U+XXXX>"
// and a byte that is not UTF-8 as "<xNN>" (hexadecimal), so that a name that
// FileNameFromDisk would give as "??.txt" still reads as what it is.
std::string FileNameForDisplay(std::string_view DiskName);
// Whether Text holds a character written out as FileNameForDisplay writes
// those that code page 1250 lacks: "<U+", four to six hexadecimal digits, ">".
bool HoldsWrittenOutCharacter(std::string_view Text);

}  // namespace vx
