// Code page tables: Windows-1250, DOS-852 and ISO-8859-2, each to and from
// Unicode, and the 256-entry OEM/ANSI conversions between 852 and 1250 that
// stand for the system's CharToOem and OemToChar.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vx {

enum class TCodePage { cp1250, cp852, iso8859_2 };

// The Unicode code point of a byte. A byte that the code page leaves undefined
// (five in 1250) maps to the C1 control of the same number, as Windows maps it,
// so that every byte survives a round trip.
char32_t CodePageToUnicode(TCodePage Page, unsigned char Byte);
// The byte of a code point; false when the code page lacks it.
bool UnicodeToCodePage(TCodePage Page, char32_t CodePoint, unsigned char& Byte);

// ANSI (1250) to OEM (852) and back, byte for byte. A character with no
// counterpart takes its nearest look-alike (box-drawing lines become "+", "-"
// and "|"; letters lose their accent), else "?".
char CharToOemChar(char Ansi);
char OemToCharChar(char Oem);
std::string CharToOem(std::string_view Ansi);
std::string OemToChar(std::string_view Oem);
// The buffer forms: convert Count bytes from Source to Dest (they may be the same buffer).
void CharToOemBuff(const char* Source, char* Dest, std::size_t Count);
void OemToCharBuff(const char* Source, char* Dest, std::size_t Count);

}  // namespace vx
