/*
 * Converts between the header bytes of a table file and the tree of field definitions.
 * DbfReadFieldDescriptors walks the descriptor lists with DescriptorReader, which recurses into
 * the nested list after each dataset field and assigns record and header offsets as it goes, then
 * checks the top-level fields against the header's record length. DbfBuildHeader runs HeaderWriter
 * over the same tree to emit the descriptors, the end marks and the 0x1A, summing the record
 * length and noting whether any field needs a memo file. It then puts the 32-byte TDbfHeader in
 * front of them.
 */
#include "dbf/DbfTableFile.h"

#include <cstring>

#include "dbf/DbfFieldCodec.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Exceptions.h"

namespace vx {

namespace {

// Little-endian, as every integer in the header is.
uint16_t LoadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void StoreU16(unsigned char* p, unsigned v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// Only these two subtypes are followed by a nested descriptor list, both when reading and when
// writing.
bool IsDataSetField(char type, TVxDbfType ext) {
  return type == 'E' && (ext == dbftDBFDataSet || ext == dbftDBFDataSet_NB);
}

// Kinds whose length takes bytes 16-17 as a u16; every other kind reads its length from byte 16
// alone and its decimals from byte 17.
bool HasLengthWord(char type, TVxDbfType ext) {
  return type == 'C' || (type == 'E' && ext >= dbftString && ext <= dbftWideString);
}

// Nested tables cannot nest deeper than this in a sound file; the limit keeps
// a crafted header from exhausting the stack.
constexpr int MaxNesting = 16;

class DescriptorReader {
 public:
  DescriptorReader(const unsigned char* header, int size) : h_(header), size_(size) {}

  // Reads one list starting at header offset `at`; returns the offset after
  // its end mark entry.
  int ReadList(TVxDbfFieldDefs& defs, int at, int recordOffset, int depth) {
    // The top-level list is depth 0, so up to 17 levels of lists are accepted before this throws.
    if (depth > MaxNesting) throw Exception("nested field lists are too deep");
    for (;;) {
      // The bytes ran out before an entry starting with 0x0D was found.
      if (at >= size_) throw Exception("the field descriptor list has no end mark");
      const unsigned char* e = h_ + at;
      // The end mark is tested before the whole-entry bound, so a top-level 0x0D as the last
      // header byte is accepted even though the returned offset then passes Size; the top-level
      // caller ignores the return.
      if (e[0] == DbfEndOfList) return at + DbfDescriptorSize;
      if (at + DbfDescriptorSize > size_) throw Exception("a field descriptor lies beyond the header");
      TVxDbfFieldDef& item = defs.Add();
      char name[12] = {};
      std::memcpy(name, e, 11);
      // An 11-character name has no room for its terminator: a damaged entry, cut to 10.
      item.SetName(UpperCase(Trim(std::string(name, strnlen(name, 10)))));
      const char type = static_cast<char>(e[11]);
      const TVxDbfType ext = type == 'E' ? DbfTypeOfByte(e[12]) : dbftUndefined;
      item.Setfield_type(type);
      item.Setextend_type(ext);
      // Example: a C field with bytes 16-17 = 0x2C 0x01 is 300 long, a width one byte could not
      // hold.
      const int length = HasLengthWord(type, ext) ? LoadU16(e + 16) : e[16];
      TDbfFieldLayout layout = DbfFieldLayout(type, ext, length, e[17]);
      item.len = static_cast<uint16_t>(layout.Width);
      item.dec = static_cast<uint16_t>(layout.Decimals);
      // Records the field's offset in the record and its descriptor's offset in the header;
      // storage, not width, is what advances recordOffset.
      item.SetPlacement(recordOffset, at, layout.Storage);
      at += DbfDescriptorSize;
      // The nested list begins right after this descriptor, and its record offsets continue after
      // the parent's storage; `at` resumes after the nested end entry.
      if (IsDataSetField(type, ext)) at = ReadList(item.DBFFieldDefs(), at, recordOffset + layout.Storage, depth + 1);
      recordOffset += layout.Storage;
    }
  }

 private:
  const unsigned char* h_;
  int size_;
};

class HeaderWriter {
 public:
  std::string bytes;
  int recordLength = 1;
  bool memo = false;

  // Appends the descriptors of defs in order, each dataset field followed by its own list; an
  // empty list at any level is refused.
  void WriteList(const TVxDbfFieldDefs& defs, bool topLevel) {
    if (defs.Count() == 0)
      throw Exception("TVxSmartDbf.CreateTable: You should define one field at least to create table!");
    unsigned char last[DbfDescriptorSize] = {};
    for (int i = 0; i < defs.Count(); ++i) {
      const TVxDbfFieldDef& item = defs[i];
      const char type = item.field_type();
      const TVxDbfType ext = item.extend_type();
      // Nested descriptors count too: their records end in bytes no field covers.
      recordLength += DbfFieldStorageSize(type, ext, item.len);
      unsigned char e[DbfDescriptorSize] = {};
      std::memcpy(e, item.Image(), 11);
      e[11] = static_cast<unsigned char>(type);
      switch (type) {
        // C stores the full 16-bit width in bytes 16-17.
        case 'C': StoreU16(e + 16, item.len); break;
        case 'N':
          if (item.len > 255 || item.dec > 255)
            throw Exception("TVxSmartDbf.CreateTable: Field " + item.Name() + ": width and decimals must be <= 255");
          e[16] = static_cast<unsigned char>(item.len);
          e[17] = static_cast<unsigned char>(item.dec);
          break;
        // Fixed widths whatever len holds: D 8, L 1 and the memo reference 10.
        case 'D': e[16] = 8; break;
        case 'L': e[16] = 1; break;
        case 'M':
          e[16] = 10;
          memo = true;
          break;
        case 'E':
          e[12] = ext;
          if (ext >= dbftString && ext <= dbftWideString) {
            StoreU16(e + 16, item.len);
          } else if (ext == dbftBCD) {
            e[16] = static_cast<unsigned char>(item.len);
            e[17] = static_cast<unsigned char>(item.dec);
          }
          // Any subtype kept in the memo file makes the table need one, which picks version 0x83
          // below.
          if ((ext >= dbftClob && ext <= dbftFmtMemo) || (ext >= dbftClob_NB && ext <= dbftFmtMemo_NB) ||
              ext == dbftDBFDataSet || ext == dbftDBFDataSet_NB)
            memo = true;
          break;
        default: throw Exception("Field_type incarect!");
      }
      bytes.append(reinterpret_cast<const char*>(e), DbfDescriptorSize);
      std::memcpy(last, e, DbfDescriptorSize);
      if (IsDataSetField(type, ext)) WriteList(item.DBFFieldDefs(), false);
    }
    // The top level ends with the single 0x0D byte; a nested list ends with a full 32-byte entry.
    if (topLevel) {
      bytes.push_back(static_cast<char>(DbfEndOfList));
    } else {
      last[0] = DbfEndOfList;  // the rest of the entry repeats the list's last descriptor
      bytes.append(reinterpret_cast<const char*>(last), DbfDescriptorSize);
    }
  }
};

}  // namespace

uint32_t TDbfHeader::RecordCount() const {
  // Bytes[7] is widened before the 24-bit shift so that a set high bit does not land in the sign
  // of an int.
  return Bytes[4] | Bytes[5] << 8 | Bytes[6] << 16 | uint32_t(Bytes[7]) << 24;
}

void TDbfHeader::SetRecordCount(uint32_t Value) {
  for (int i = 0; i < 4; ++i) Bytes[4 + i] = static_cast<unsigned char>(Value >> (8 * i));
}

uint16_t TDbfHeader::HeaderLength() const { return LoadU16(Bytes + 8); }
void TDbfHeader::SetHeaderLength(uint16_t Value) { StoreU16(Bytes + 8, Value); }
uint16_t TDbfHeader::RecordLength() const { return LoadU16(Bytes + 10); }
void TDbfHeader::SetRecordLength(uint16_t Value) { StoreU16(Bytes + 10, Value); }

// Only these four version bytes open; the writer produces just 0x03 and 0x83.
bool DbfVersionAccepted(uint8_t Version) {
  return Version == 0x03 || Version == 0x07 || Version == 0x83 || Version == 0x8B;
}

void DbfReadFieldDescriptors(const unsigned char* Header, int Size, TVxDbfFieldDefs& Defs) {
  Defs.Clear();
  if (Size < DbfHeaderSize) throw Exception("the header is shorter than 32 bytes");
  const int recordLength = LoadU16(Header + 10);
  // A zero record length cannot hold even the deletion byte.
  if (recordLength < 1) throw Exception("the record length is 0");
  DescriptorReader(Header, Size).ReadList(Defs, DbfHeaderSize, 1, 0);
  int end = 1;
  // Only top-level storage is summed, plus 1 for the deletion byte. Example: C 10 and N 5 need 16,
  // so a record length of 15 is refused.
  for (int i = 0; i < Defs.Count(); ++i) end += Defs[i].Storage();
  if (end > recordLength)
    throw Exception("the fields take " + std::to_string(end) + " bytes, the record length is " +
                    std::to_string(recordLength));
}

std::string DbfBuildHeader(const TVxDbfFieldDefs& Defs, int Year, int Month, int Day) {
  HeaderWriter w;
  w.WriteList(Defs, true);
  w.bytes.push_back(static_cast<char>(DbfEndOfFile));
  // Example: two plain fields give 32 + 2 x 32 + 1 (0x0D) + 1 (0x1A) = 98 bytes.
  const size_t headerLength = DbfHeaderSize + w.bytes.size();
  if (headerLength > 0xFFFF) throw Exception("TVxSmartDbf.CreateTable: the header would exceed 65535 bytes");
  if (w.recordLength > 0xFFFF) throw Exception("TVxSmartDbf.CreateTable: the record would exceed 65535 bytes");
  TDbfHeader h;
  // Bytes 4-7 stay zero, so a new header reports no records; bytes 12-31 stay zero too.
  h.Bytes[0] = w.memo ? 0x83 : 0x03;
  h.Bytes[1] = static_cast<unsigned char>(Year - 1900);
  h.Bytes[2] = static_cast<unsigned char>(Month);
  h.Bytes[3] = static_cast<unsigned char>(Day);
  h.SetHeaderLength(static_cast<uint16_t>(headerLength));
  h.SetRecordLength(static_cast<uint16_t>(w.recordLength));
  return std::string(reinterpret_cast<const char*>(h.Bytes), DbfHeaderSize) + w.bytes;
}

}  // namespace vx
