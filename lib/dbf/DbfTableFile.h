// The layout of a table file (dBASE III with the engine's extensions), as the
// engine reads and writes it. All integers are little-endian.
//
//   offset 0          32 bytes   header (below)
//   offset 32         32 each    field descriptors, in field order; the
//                                nested list of an `E` dataset field (subtype
//                                60 or 61) follows its parent descriptor at
//                                once and ends with a 32-byte entry whose
//                                first byte is 0x0D
//   after the last    1          0x0D, end of the top-level list (only this
//                                byte is looked at; anything may follow)
//   next              1          0x1A in a table written by CreateTable
//   header length     rec. len.  records, numbered from 1; byte 0 of each is
//                                the deletion flag: ' ' live, '*' deleted
//   end               1          0x1A end-of-file mark
//
// Header: 0 version (0x03, 0x07, 0x83, 0x8B read; 0x03 and 0x83 written),
// 1-3 date of creation (year - 1900, month, day), 4 record count (u32),
// 8 header length (u16), 10 record length (u16, deletion byte included),
// 12-31 zero.
//
// Descriptor: 0-10 name (zero-filled, at most 10 characters), 11 type letter,
// 12 `E` subtype (zero for other types), 16 length (C and `E` 26-29: 16-17
// as u16), 17 decimals, the rest zero.
#pragma once

#include <cstdint>
#include <string>

#include "dbf/DbfFieldDefs.h"

namespace vx {

constexpr int DbfHeaderSize = 32;
constexpr int DbfDescriptorSize = 32;
constexpr unsigned char DbfEndOfList = 0x0D;
constexpr unsigned char DbfEndOfFile = 0x1A;
constexpr unsigned char DbfLiveMark = ' ';
constexpr unsigned char DbfDeletedMark = '*';

// The 32 header bytes.
struct TDbfHeader {
  unsigned char Bytes[DbfHeaderSize] = {};

  uint8_t Version() const { return Bytes[0]; }
  uint32_t RecordCount() const;
  void SetRecordCount(uint32_t Value);
  uint16_t HeaderLength() const;
  void SetHeaderLength(uint16_t Value);
  uint16_t RecordLength() const;
  void SetRecordLength(uint16_t Value);
};

// The version bytes the engine opens.
bool DbfVersionAccepted(uint8_t Version);

// Reads the descriptor lists from the header bytes Header[0 .. Size) into
// Defs (cleared first): names trimmed and upper-cased, offsets in the record
// from 1 and in the header from 32, storage, width and decimals set. Size is
// the header length, or less when the file is shorter. A list must end
// within it, every descriptor must lie wholly inside it and the fields must
// fit the header's record length; otherwise Exception with the reason.
void DbfReadFieldDescriptors(const unsigned char* Header, int Size, TVxDbfFieldDefs& Defs);

// The header bytes CreateTable writes for Defs, from offset 0 through the
// 0x0D and 0x1A that end it, with the date of creation given; the header
// length counts all of them. Raises Exception with the engine's texts
// ("TVxSmartDbf.CreateTable: You should define one field at least to create
// table!", "Field_type incarect!", "Extend_type incarect!"), and for a record
// or header longer than 65,535 bytes or an `N` width above 255.
std::string DbfBuildHeader(const TVxDbfFieldDefs& Defs, int Year, int Month, int Day);

}  // namespace vx
