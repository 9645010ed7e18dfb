/*
 * Reads and writes the records of a ZIP archive. Little-endian field helpers encode local headers,
 * central records and end records, adding Zip64 blocks when a size, offset or count reaches its
 * 16- or 32-bit maximum, and decode them back. ReadZipDirectory finds the end record near the
 * file's end, reads the central directory through a buffered sequential reader, then checks each
 * entry's local header and data descriptor against the room before the directory. When no end
 * record is found it scans local headers from offset 0 instead, finding unknown data lengths by
 * inflating or by searching for a descriptor, and marks the result damaged. ReadZipBytes and
 * WriteZipBytes wrap stream I/O and raise the system's error when a read or write fails.
 */
#include "arkiva/ZipFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <zlib.h>

#include "rtl/Exceptions.h"
#include "rtl/FileStream.h"
#include "rtl/OSErrors.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

// --- Little-endian fields -------------------------------------------------------

uint16_t Get16(const char* p) {
  // Bytes are taken unsigned so that a high byte is not sign-extended into the upper bits; bytes
  // 0x34, 0x12 give 0x1234.
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
// Built from two 16-bit halves, low half first; Get64 does the same from two 32-bit halves.
uint32_t Get32(const char* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }
uint64_t Get64(const char* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }

// Appends the low byte, then the high byte; Put32 and Put64 build on it the same way.
void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, static_cast<uint16_t>(v >> 16));
}
void Put64(std::string& s, uint64_t v) {
  Put32(s, static_cast<uint32_t>(v & 0xFFFFFFFF));
  Put32(s, static_cast<uint32_t>(v >> 32));
}

// A value at or above the field's maximum is written as the maximum itself, which tells readers to
// take the real value from the Zip64 block.
uint32_t Clip32(uint64_t v) { return v >= Zip32Max ? Zip32Max : static_cast<uint32_t>(v); }
uint16_t Clip16(uint64_t v) { return v >= Zip16Max ? Zip16Max : static_cast<uint16_t>(v); }

// CRC-32 of a whole string as zlib computes it; ties a Unicode path block to the stored name it
// was made for.
uint32_t Crc32Of(const std::string& s) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// An extra block is a 2-byte id, a 2-byte length and the data; data too long for that length
// raises rather than being cut.
void PutBlock(std::string& s, uint16_t Id, const std::string& Data) {
  if (Data.size() > Zip16Max) throw Exception("Zip extra field too long");
  Put16(s, Id);
  Put16(s, static_cast<uint16_t>(Data.size()));
  s += Data;
}

// The data of the first extra block with that id; false when there is none or
// the field is malformed before it.
bool FindBlock(const std::string& Extra, uint16_t Id, std::string& Data) {
  size_t p = 0;
  // The walk stops when fewer than 4 bytes remain, so a trailing 1 to 3 bytes are ignored.
  while (p + 4 <= Extra.size()) {
    const uint16_t id = Get16(Extra.data() + p);
    const uint16_t size = Get16(Extra.data() + p + 2);
    // A declared size that runs past the field means nothing after it can be trusted.
    if (p + 4 + size > Extra.size()) return false;
    if (id == Id) {
      Data.assign(Extra, p + 4, size);
      return true;
    }
    p += 4 + size;
  }
  return false;
}

// Extra without the blocks of that id (a malformed tail is kept as it is).
std::string WithoutBlock(const std::string& Extra, uint16_t Id) {
  std::string out;
  size_t p = 0;
  while (p + 4 <= Extra.size()) {
    const uint16_t size = Get16(Extra.data() + p + 2);
    if (p + 4 + size > Extra.size()) break;
    // Blocks of other ids are copied whole, their 4-byte header included.
    if (Get16(Extra.data() + p) != Id) out.append(Extra, p, 4 + size);
    p += 4 + size;
  }
  // At p there is either nothing or a tail too short or overrunning, which is kept byte for byte.
  out.append(Extra, p, std::string::npos);
  return out;
}

// --- Reading helpers ------------------------------------------------------------

// Reads exactly Count bytes at Pos; false when the stream ends first.
bool ReadAt(TStream& S, uint64_t Pos, void* Buffer, size_t Count) {
  // Positions first: callers read at unrelated offsets of the same stream.
  S.SetPosition(static_cast<int64_t>(Pos));
  // ReadZipBytes comes back short only at the stream's end (errors raise), so a short count means
  // the stream ended.
  return ReadZipBytes(S, Buffer, static_cast<int64_t>(Count)) == static_cast<int64_t>(Count);
}

std::string StreamName(TStream& S) {
  // Error messages name a file stream by its file name and any other stream by its class name.
  const auto* file = dynamic_cast<const TFileStream*>(&S);
  return file ? file->FileName() : S.ClassName();
}

bool ReadStringAt(TStream& S, uint64_t Pos, size_t Count, std::string& Out) {
  Out.resize(Count);
  // A count of 0 succeeds without positioning or reading the stream.
  return Count == 0 || ReadAt(S, Pos, Out.data(), Count);
}

// Sequential reading through a buffer, for the central directory.
class TSequentialReader {
 public:
  // Reads the range from Pos up to Limit in chunks of up to 64 KiB; FFirst is the first unread
  // byte of FBuffer.
  TSequentialReader(TStream& Stream, uint64_t Pos, uint64_t Limit) : FStream(Stream), FPos(Pos), FLimit(Limit) {}

  bool Read(void* Buffer, size_t Count) {
    auto* out = static_cast<char*>(Buffer);
    while (Count > 0) {
      // Refills only once the buffer is used up; on false Buffer may be partly filled.
      if (FFirst == FBuffer.size() && !Fill()) return false;
      const size_t n = std::min(Count, FBuffer.size() - FFirst);
      std::memcpy(out, FBuffer.data() + FFirst, n);
      FFirst += n;
      out += n;
      Count -= n;
    }
    return true;
  }
  bool ReadString(size_t Count, std::string& Out) {
    Out.resize(Count);
    return Count == 0 || Read(Out.data(), Count);
  }

 private:
  bool Fill() {
    if (FPos >= FLimit) return false;
    // With 100 KiB left, the first fill takes 65536 bytes and the second 36864.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(FLimit - FPos, 1 << 16));
    FBuffer.resize(n);
    // Positioned on every fill, so the reader does not depend on where the stream was left in
    // between.
    FStream.SetPosition(static_cast<int64_t>(FPos));
    const int64_t got = ReadZipBytes(FStream, FBuffer.data(), static_cast<int64_t>(n));
    FBuffer.resize(static_cast<size_t>(got));
    FFirst = 0;
    FPos += static_cast<uint64_t>(got);
    // A fill that gets no bytes reports the end, so Read stops instead of looping.
    return got > 0;
  }

  TStream& FStream;
  uint64_t FPos, FLimit;
  std::string FBuffer;
  size_t FFirst = 0;
};

// Applies a Zip64 extra block to the fields that hold their maximum. False
// when the block is missing or too short for them.
bool ApplyZip64(const std::string& Extra, uint64_t& Uncompressed, uint64_t& Compressed, uint64_t* Offset,
                uint32_t* Disk) {
  // Only fields that hold exactly their maximum are replaced, in the order uncompressed,
  // compressed, offset, disk, and the block holds only those; when only the compressed size is
  // Zip32Max, it is the block's first 8 bytes.
  const bool wantU = Uncompressed == Zip32Max, wantC = Compressed == Zip32Max;
  const bool wantO = Offset && *Offset == Zip32Max, wantD = Disk && *Disk == Zip16Max;
  // No field at its maximum: no block is needed, and a missing one is no failure.
  if (!wantU && !wantC && !wantO && !wantD) return true;
  std::string data;
  if (!FindBlock(Extra, Zip64ExtraId, data)) return false;
  size_t p = 0;
  auto take64 = [&](uint64_t& v) {
    if (p + 8 > data.size()) return false;
    v = Get64(data.data() + p);
    p += 8;
    return true;
  };
  if (wantU && !take64(Uncompressed)) return false;
  if (wantC && !take64(Compressed)) return false;
  if (wantO && !take64(*Offset)) return false;
  // The disk number is stored in 4 bytes, not 8.
  if (wantD) {
    if (p + 4 > data.size()) return false;
    *Disk = Get32(data.data() + p);
  }
  return true;
}

bool DecodeLocalHeader(const char* h, TLocalFile& L) {
  // Only the 32-bit sizes are read here; ReadLocalHeader widens them from a Zip64 block.
  if (Get32(h) != ZipLocalFileSignature) return false;
  L.VersionNeeded = Get16(h + 4);
  L.Flags = Get16(h + 6);
  L.Method = Get16(h + 8);
  L.Time = Get16(h + 10);
  L.Date = Get16(h + 12);
  L.Crc32 = Get32(h + 14);
  L.CompressedSize = Get32(h + 18);
  L.UncompressedSize = Get32(h + 22);
  return true;
}

// Reads the local header at Offset into R.Local and R.LocalHeaderSize; false
// when there is none.
bool ReadLocalHeader(TStream& S, uint64_t Offset, TZipRecord& R) {
  char h[ZipLocalHeaderSize];
  if (!ReadAt(S, Offset, h, sizeof h) || !DecodeLocalHeader(h, R.Local)) return false;
  // The name and extra lengths follow the fields decoded above.
  const uint16_t nameLen = Get16(h + 26), extraLen = Get16(h + 28);
  std::string both;
  // Name and extra field are read in one go and then split; the sum is computed in int, so 65535 +
  // 65535 does not wrap.
  if (!ReadStringAt(S, Offset + ZipLocalHeaderSize, nameLen + extraLen, both)) return false;
  R.Local.Name = both.substr(0, nameLen);
  R.Local.Extra = both.substr(nameLen);
  R.LocalHeaderSize = ZipLocalHeaderSize + nameLen + extraLen;
  // Its result is ignored: a local header without a usable Zip64 block keeps the sizes as they
  // were read.
  ApplyZip64(R.Local.Extra, R.Local.UncompressedSize, R.Local.CompressedSize, nullptr, nullptr);
  return true;
}

// The size of the data descriptor at Pos (behind an entry's data): with or
// without its signature, with 8-byte sizes when the local header has Zip64
// sizes. Fills the CRC and sizes it holds.
bool ReadDescriptor(TStream& S, uint64_t Pos, bool Zip64, uint32_t& Size, uint32_t& Crc, uint64_t& Compressed,
                    uint64_t& Uncompressed) {
  char d[24];
  // The body is the CRC and two sizes: 4 + 4 + 4 bytes, or 4 + 8 + 8 with Zip64 sizes.
  const size_t body = Zip64 ? 20 : 12;
  if (!ReadAt(S, Pos, d, 4)) return false;
  // The descriptor's signature is optional, so its presence is judged from the first four bytes;
  // with it and 32-bit sizes, Size comes out 16.
  const bool signature = Get32(d) == ZipDataDescriptorSignature;
  const uint64_t start = signature ? Pos + 4 : Pos;
  if (!ReadAt(S, start, d, body)) return false;
  Crc = Get32(d);
  Compressed = Zip64 ? Get64(d + 4) : Get32(d + 4);
  Uncompressed = Zip64 ? Get64(d + 12) : Get32(d + 8);
  Size = static_cast<uint32_t>(body + (signature ? 4 : 0));
  return true;
}

// The length of the raw deflate data that starts at Pos, found by inflating
// it (the output is dropped); false when it is not valid deflate data.
bool FindDeflateEnd(TStream& S, uint64_t Pos, uint64_t FileSize, uint64_t& Length) {
  z_stream z{};
  // Negative window bits select raw deflate, which is what ZIP entries carry.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  std::string in(1 << 16, '\0'), out(1 << 16, '\0');
  uint64_t fed = 0;
  int rc = Z_OK;
  S.SetPosition(static_cast<int64_t>(Pos));
  while (rc == Z_OK) {
    if (z.avail_in == 0) {
      // Feeding stops at FileSize; a stream that has not ended by then gives no Z_STREAM_END,
      // hence false.
      if (Pos + fed >= FileSize) break;
      const int64_t n = ReadZipBytes(S, in.data(), static_cast<int64_t>(in.size()));
      if (n <= 0) break;
      fed += static_cast<uint64_t>(n);
      z.next_in = reinterpret_cast<Bytef*>(in.data());
      z.avail_in = static_cast<uInt>(n);
    }
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR with no input left only means inflate could make no progress; as Z_OK it sends
    // the loop back to read more.
    if (rc == Z_BUF_ERROR && z.avail_in == 0) rc = Z_OK;  // wants more input
  }
  // total_in counts only the bytes inflate consumed, so input read past the stream's end is left
  // out: that count is the compressed length.
  Length = z.total_in;
  inflateEnd(&z);
  // Bad data, or a file that ends first, gives false.
  return rc == Z_STREAM_END;
}

// The length of stored data of unknown size that starts at Pos: up to the
// first data descriptor signature whose compressed size is that distance.
bool FindStoredEnd(TStream& S, uint64_t Pos, uint64_t FileSize, uint64_t& Length) {
  // Each 64 KiB window is read with 11 bytes more, so that a 12-byte match (signature, CRC, size)
  // starting near the window's end is still whole.
  const size_t chunk = 1 << 16;
  std::string buf;
  for (uint64_t at = Pos; at < FileSize; at += chunk) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(FileSize - at, chunk + 11));
    if (!ReadStringAt(S, at, n, buf)) return false;
    for (size_t i = 0; i + 12 <= buf.size() && i < chunk; ++i) {
      // The match needs the signature and, 8 bytes on, a compressed size equal to its distance
      // from Pos: a descriptor at Pos + 500 must hold 500.
      if (Get32(buf.data() + i) == ZipDataDescriptorSignature && Get32(buf.data() + i + 8) == at + i - Pos) {
        Length = at + i - Pos;
        return true;
      }
    }
  }
  return false;
}

// Finds the end record: the last signature, searching backwards from 22
// bytes before the end over the room a comment of up to 65,535 bytes (and a
// little trailing data) needs, whose comment lies inside the file.
bool FindEndRecord(TStream& S, uint64_t FileSize, uint64_t& Pos) {
  // A file shorter than an end record cannot hold one.
  if (FileSize < ZipEndOfDirectorySize) return false;
  // Covers the end record, the longest comment and 1046 bytes more, or the whole file when it is
  // smaller.
  const uint64_t span = std::min<uint64_t>(FileSize, ZipEndOfDirectorySize + 65535 + 1046);
  const uint64_t base = FileSize - span;
  std::string tail;
  if (!ReadStringAt(S, base, static_cast<size_t>(span), tail)) return false;
  // i is decremented before use, so the first place tried is the last where a whole end record
  // fits.
  for (size_t i = tail.size() - ZipEndOfDirectorySize + 1; i-- > 0;) {
    // A one-byte check before the full 32-bit compare skips most positions cheaply.
    if (tail[i] != 'P' || Get32(tail.data() + i) != ZipEndOfDirectorySignature) continue;
    // A candidate whose comment would run past the file is skipped, so a signature inside data or
    // a comment is less likely taken.
    if (i + ZipEndOfDirectorySize + Get16(tail.data() + i + 20) > tail.size()) continue;
    Pos = base + i;
    return true;
  }
  return false;
}

void ReadEndRecord(TStream& S, uint64_t Pos, TZipDirectory& D) {
  char e[ZipEndOfDirectorySize];
  ReadAt(S, Pos, e, sizeof e);
  TZipEndOfDirectory& E = D.End;
  E.DiskNumber = Get16(e + 4);
  E.DirectoryDisk = Get16(e + 6);
  E.EntriesOnDisk = Get16(e + 8);
  E.EntriesTotal = Get16(e + 10);
  E.DirectorySize = Get32(e + 12);
  E.DirectoryOffset = Get32(e + 16);
  E.CommentLength = Get16(e + 20);
  D.EndPosition = Pos;
  ReadStringAt(S, Pos + ZipEndOfDirectorySize, E.CommentLength, D.Comment);

  // A field at its maximum means the real values may be in Zip64 records, reached through the
  // locator just before the end record.
  const bool wants64 = E.EntriesOnDisk == Zip16Max || E.EntriesTotal == Zip16Max || E.DirectorySize == Zip32Max ||
                       E.DirectoryOffset == Zip32Max;
  if (!wants64 || Pos < Zip64LocatorSize) return;
  char l[Zip64LocatorSize], z[Zip64EndOfDirectorySize];
  if (!ReadAt(S, Pos - Zip64LocatorSize, l, sizeof l) || Get32(l) != Zip64LocatorSignature) return;
  // The locator's 8-byte field at offset 8 gives the Zip64 end record's position.
  const uint64_t at = Get64(l + 8);
  // The Zip64 end record must lie before the locator; otherwise the 32-bit values stay.
  if (at > Pos - Zip64LocatorSize || !ReadAt(S, at, z, sizeof z) || Get32(z) != Zip64EndOfDirectorySignature) return;
  E.DiskNumber = Get32(z + 16);
  E.DirectoryDisk = Get32(z + 20);
  E.EntriesOnDisk = Get64(z + 24);
  E.EntriesTotal = Get64(z + 32);
  E.DirectorySize = Get64(z + 40);
  E.DirectoryOffset = Get64(z + 48);
  // EndPosition then marks the Zip64 end record, where the directory has to end.
  D.EndPosition = at;
}

bool ReadCentralRecord(TSequentialReader& In, TCentralDirectoryFile& C) {
  char h[ZipCentralHeaderSize];
  // Name, extra field and comment follow the fixed part, in that order, with their lengths at 28,
  // 30 and 32.
  if (!In.Read(h, sizeof h) || Get32(h) != ZipCentralFileSignature) return false;
  C.VersionMadeBy = Get16(h + 4);
  C.VersionNeeded = Get16(h + 6);
  C.Flags = Get16(h + 8);
  C.Method = Get16(h + 10);
  C.Time = Get16(h + 12);
  C.Date = Get16(h + 14);
  C.Crc32 = Get32(h + 16);
  C.CompressedSize = Get32(h + 20);
  C.UncompressedSize = Get32(h + 24);
  C.DiskStart = Get16(h + 34);
  C.InternalAttributes = Get16(h + 36);
  C.ExternalAttributes = Get32(h + 38);
  C.LocalOffset = Get32(h + 42);
  std::string extra;
  if (!In.ReadString(Get16(h + 28), C.Name) || !In.ReadString(Get16(h + 30), extra) ||
      !In.ReadString(Get16(h + 32), C.Comment))
    return false;
  // Unlike a local header, a central record whose fields at their maximum have no Zip64 values is
  // rejected.
  if (!ApplyZip64(extra, C.UncompressedSize, C.CompressedSize, &C.LocalOffset, &C.DiskStart)) return false;
  // The Zip64 block is dropped now that its values are in the fields; EncodeCentralRecord builds
  // it again from them when needed.
  C.Extra = WithoutBlock(extra, Zip64ExtraId);
  return true;
}

// Whether the record's header, data and descriptor take at most Room bytes.
// Sizes come from the file: each is compared with what is left, so that no
// sum of them can wrap around.
bool RecordFits(const TZipRecord& R, uint64_t Room) {
  // Room 1000, header 100, compressed 850, descriptor 60: 900 are left, 850 fit, the 60 do not fit
  // the 50 after them, so false.
  if (R.LocalHeaderSize > Room) return false;
  Room -= R.LocalHeaderSize;
  return R.Central.CompressedSize <= Room && R.DescriptorSize <= Room - R.Central.CompressedSize;
}

// Reads the local header of a record found in the directory and measures its
// data descriptor. False when the header is missing or its record does not
// fit in Limit.
bool CheckLocalRecord(TStream& S, TZipRecord& R, uint64_t Limit) {
  if (!ReadLocalHeader(S, R.Central.LocalOffset, R)) return false;
  R.DescriptorSize = 0;
  // The room runs from the record's start to Limit; an offset past Limit leaves 0.
  const uint64_t room = Limit - std::min(Limit, R.Central.LocalOffset);
  // Checked before the descriptor is read, so that dataEnd is known to lie inside Limit.
  if (!RecordFits(R, room)) return false;
  const uint64_t dataEnd = R.Central.LocalOffset + R.LocalHeaderSize + R.Central.CompressedSize;
  if (R.Local.Flags & ZipFlagDescriptor) {
    std::string dummy;
    uint32_t size = 0, crc = 0;
    uint64_t c = 0, u = 0;
    // Whether the descriptor holds 8-byte sizes is judged by a Zip64 block in the local extra
    // field.
    if (!ReadDescriptor(S, dataEnd, FindBlock(R.Local.Extra, Zip64ExtraId, dummy), size, crc, c, u)) return false;
    R.DescriptorSize = size;
  }
  // Checked again, now with the descriptor's size.
  return RecordFits(R, room);
}

// The recovery scan: local headers one after another from the start.
void ScanLocalHeaders(TStream& S, uint64_t FileSize, TZipDirectory& D) {
  // The scan stops at the first place where no whole header, data and descriptor are found.
  uint64_t pos = 0;
  for (;;) {
    TZipRecord R;
    if (!ReadLocalHeader(S, pos, R)) break;
    const uint64_t dataStart = pos + R.LocalHeaderSize;
    std::string dummy;
    const bool zip64 = FindBlock(R.Local.Extra, Zip64ExtraId, dummy);
    if (R.Local.Flags & ZipFlagDescriptor) {
      uint64_t length = R.Local.CompressedSize;
      // A descriptor-flagged header with compressed size 0 has its length found from the data: by
      // inflating deflate data, else by searching for the descriptor.
      if (length == 0) {
        const bool found = R.Local.Method == ZipMethodDeflate ? FindDeflateEnd(S, dataStart, FileSize, length)
                                                              : FindStoredEnd(S, dataStart, FileSize, length);
        if (!found) break;
      }
      uint32_t size = 0;
      uint64_t compressed = 0;
      // The descriptor must agree with the length found; its CRC and uncompressed size replace the
      // header's.
      if (!ReadDescriptor(S, dataStart + length, zip64, size, R.Local.Crc32, compressed, R.Local.UncompressedSize) ||
          compressed != length)
        break;
      R.Local.CompressedSize = length;
      R.DescriptorSize = size;
    }
    TCentralDirectoryFile& C = R.Central;
    C.CompressedSize = R.Local.CompressedSize;
    // A record that runs past the file ends the scan.
    if (!RecordFits(R, FileSize - pos)) break;

    C.VersionMadeBy = ZipVersion;
    C.VersionNeeded = R.Local.VersionNeeded;
    C.Flags = R.Local.Flags;
    C.Method = R.Local.Method;
    C.Time = R.Local.Time;
    C.Date = R.Local.Date;
    C.Crc32 = R.Local.Crc32;
    C.UncompressedSize = R.Local.UncompressedSize;
    // A name ending in "/" gets 0x10, any other name 0x20.
    C.ExternalAttributes = !R.Local.Name.empty() && R.Local.Name.back() == '/' ? 0x10 : 0x20;
    C.LocalOffset = pos;
    C.Name = R.Local.Name;
    C.Extra = WithoutBlock(R.Local.Extra, Zip64ExtraId);
    R.LocalValid = true;
    // Adds what each recovered record's central record takes (no comment), for a directory written
    // later.
    D.End.DirectorySize += ZipCentralHeaderSize + C.Name.size() + C.Extra.size();
    pos = dataStart + R.Local.CompressedSize + R.DescriptorSize;
    D.Records.push_back(std::move(R));
  }
  // What follows the last whole record (a broken directory, or nothing) is
  // where a new directory goes.
  D.End.DirectoryOffset = pos;
  D.End.EntriesOnDisk = D.End.EntriesTotal = D.Records.size();
  D.EndPosition = pos;
  // Anything recovered by the scan is marked damaged, since no end record was found.
  D.Valid = !D.Records.empty();
  D.Damaged = D.Valid;
}

}  // namespace

// --- Names ------------------------------------------------------------------

std::string ZipUnicodeName(const TCentralDirectoryFile& Central) {
  std::string data;
  // The Unicode path block is used only with version byte 1 and a CRC that matches the stored
  // name, so a name changed since the block was written falls back.
  if (FindBlock(Central.Extra, ZipUnicodePathExtraId, data) && data.size() >= 5 && data[0] == 1 &&
      Get32(data.data() + 1) == Crc32Of(Central.Name))
    return data.substr(5);
  if (Central.Flags & ZipFlagUtf8) return Central.Name;
  // Without the UTF-8 flag the name is converted from the OEM code page.
  return OemToUtf8(Central.Name);
}

std::string ZipUnicodePathField(const std::string& StoredName, const std::string& Utf8Name) {
  std::string data;
  // Block data: version byte 1, the CRC of the stored name, then the UTF-8 name.
  data += '\x01';
  Put32(data, Crc32Of(StoredName));
  data += Utf8Name;
  std::string block;
  PutBlock(block, ZipUnicodePathExtraId, data);
  return block;
}

// --- Writing ----------------------------------------------------------------

std::string EncodeZip64Sizes(uint64_t CompressedSize, uint64_t UncompressedSize) {
  std::string s;
  // Uncompressed first, as in a Zip64 block, though the parameters list the compressed size first.
  Put64(s, UncompressedSize);
  Put64(s, CompressedSize);
  return s;
}

std::string EncodeLocalSizes(uint32_t Crc32, uint64_t CompressedSize, uint64_t UncompressedSize, bool Zip64) {
  std::string s;
  Put32(s, Crc32);
  // With Zip64 both sizes are set to the maximum, sending readers to the Zip64 block; the CRC is
  // always the real one.
  Put32(s, Zip64 ? Zip32Max : static_cast<uint32_t>(CompressedSize));
  Put32(s, Zip64 ? Zip32Max : static_cast<uint32_t>(UncompressedSize));
  return s;
}

uint32_t LocalZip64Offset(const TLocalFile& Local) {
  // Where the data of the reserved Zip64 block starts: fixed part, name, then the block's 4-byte
  // id and length; this holds because EncodeLocalHeader puts that block first.
  return ZipLocalHeaderSize + static_cast<uint32_t>(Local.Name.size()) + 4;
}

std::string EncodeLocalHeader(const TLocalFile& Local, bool ReserveZip64) {
  std::string extra;
  // Reserved first, so that WriteBlocks can overwrite its 16 bytes once the sizes are known.
  if (ReserveZip64) PutBlock(extra, Zip64ExtraId, EncodeZip64Sizes(Local.CompressedSize, Local.UncompressedSize));
  extra += Local.Extra;
  if (extra.size() > Zip16Max || Local.Name.size() > Zip16Max) throw Exception("Zip entry name too long");
  std::string s;
  s.reserve(ZipLocalHeaderSize + Local.Name.size() + extra.size());
  Put32(s, ZipLocalFileSignature);
  Put16(s, ReserveZip64 ? std::max(Local.VersionNeeded, Zip64Version) : Local.VersionNeeded);
  Put16(s, Local.Flags);
  Put16(s, Local.Method);
  Put16(s, Local.Time);
  Put16(s, Local.Date);
  s += EncodeLocalSizes(Local.Crc32, Local.CompressedSize, Local.UncompressedSize, ReserveZip64);
  Put16(s, static_cast<uint16_t>(Local.Name.size()));
  Put16(s, static_cast<uint16_t>(extra.size()));
  s += Local.Name;
  s += extra;
  return s;
}

std::string EncodeCentralRecord(const TCentralDirectoryFile& C) {
  std::string z64;
  // Each field at or over its maximum adds its value (8 bytes, 4 for the disk), in the order
  // ApplyZip64 reads them.
  if (C.UncompressedSize >= Zip32Max) Put64(z64, C.UncompressedSize);
  if (C.CompressedSize >= Zip32Max) Put64(z64, C.CompressedSize);
  if (C.LocalOffset >= Zip32Max) Put64(z64, C.LocalOffset);
  if (C.DiskStart >= Zip16Max) Put32(z64, C.DiskStart);
  std::string extra;
  uint16_t madeBy = C.VersionMadeBy, needed = C.VersionNeeded;
  if (!z64.empty()) {
    PutBlock(extra, Zip64ExtraId, z64);
    needed = std::max(needed, Zip64Version);
    // Only the low byte of version made by is raised; the high byte is kept.
    madeBy = static_cast<uint16_t>((madeBy & 0xFF00) | std::max<uint16_t>(madeBy & 0xFF, Zip64Version));
  }
  extra += C.Extra;
  if (extra.size() > Zip16Max || C.Name.size() > Zip16Max || C.Comment.size() > Zip16Max)
    throw Exception("Zip entry name too long");
  std::string s;
  s.reserve(ZipCentralHeaderSize + C.Name.size() + extra.size() + C.Comment.size());
  Put32(s, ZipCentralFileSignature);
  Put16(s, madeBy);
  Put16(s, needed);
  Put16(s, C.Flags);
  Put16(s, C.Method);
  Put16(s, C.Time);
  Put16(s, C.Date);
  Put32(s, C.Crc32);
  Put32(s, Clip32(C.CompressedSize));
  Put32(s, Clip32(C.UncompressedSize));
  Put16(s, static_cast<uint16_t>(C.Name.size()));
  Put16(s, static_cast<uint16_t>(extra.size()));
  Put16(s, static_cast<uint16_t>(C.Comment.size()));
  Put16(s, Clip16(C.DiskStart));
  Put16(s, C.InternalAttributes);
  Put32(s, C.ExternalAttributes);
  Put32(s, Clip32(C.LocalOffset));
  s += C.Name;
  s += extra;
  s += C.Comment;
  return s;
}

std::string EncodeEndRecords(const TZipEndOfDirectory& E, uint64_t DirectoryEnd, const std::string& Comment) {
  if (Comment.size() > Zip16Max) throw Exception("Zip comment too long");
  std::string s;
  const bool zip64 = E.EntriesOnDisk >= Zip16Max || E.EntriesTotal >= Zip16Max || E.DirectorySize >= Zip32Max ||
                     E.DirectoryOffset >= Zip32Max;
  if (zip64) {
    Put32(s, Zip64EndOfDirectorySignature);
    // The record's size without its signature and this 8-byte size field, hence 12 less.
    Put64(s, Zip64EndOfDirectorySize - 12);
    Put16(s, Zip64Version);
    Put16(s, Zip64Version);
    Put32(s, E.DiskNumber);
    Put32(s, E.DirectoryDisk);
    Put64(s, E.EntriesOnDisk);
    Put64(s, E.EntriesTotal);
    Put64(s, E.DirectorySize);
    Put64(s, E.DirectoryOffset);
    Put32(s, Zip64LocatorSignature);
    Put32(s, E.DiskNumber);
    // The locator points at DirectoryEnd, which the caller passes as where the Zip64 end record is
    // written.
    Put64(s, DirectoryEnd);
    Put32(s, 1);
  }
  Put32(s, ZipEndOfDirectorySignature);
  // Clipped values in the classic record send readers to the Zip64 records.
  Put16(s, Clip16(E.DiskNumber));
  Put16(s, Clip16(E.DirectoryDisk));
  Put16(s, Clip16(E.EntriesOnDisk));
  Put16(s, Clip16(E.EntriesTotal));
  Put32(s, Clip32(E.DirectorySize));
  Put32(s, Clip32(E.DirectoryOffset));
  Put16(s, static_cast<uint16_t>(Comment.size()));
  s += Comment;
  return s;
}

// --- Input and output ------------------------------------------------------------

int64_t ReadZipBytes(TStream& In, void* Buffer, int64_t Count) {
  auto* p = static_cast<char*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    // Cleared so that a zero return with errno still 0 counts as the stream's end, not an error.
    errno = 0;
    // Chunks of at most 1 GiB keep the count within Read's int.
    const int n = In.Read(p + done, static_cast<int>(std::min<int64_t>(Count - done, 1 << 30)));
    if (n <= 0) {
      if (errno != 0)
        throw EReadError("Cannot read file \"" + StreamName(In) + "\". " + SysErrorMessage(errno));
      break;
    }
    done += n;
  }
  return done;
}

void WriteZipBytes(TStream& Out, const void* Buffer, int64_t Count) {
  const auto* p = static_cast<const char*>(Buffer);
  while (Count > 0) {
    errno = 0;
    const int chunk = static_cast<int>(std::min<int64_t>(Count, 1 << 30));
    const int n = Out.Write(p, chunk);
    if (n <= 0) {
      // A failed write that set no errno is reported as EIO, so the message has a reason.
      const int error = errno != 0 ? errno : EIO;
      throw EWriteError("Cannot write file \"" + StreamName(Out) + "\". " + SysErrorMessage(error));
    }
    p += n;
    Count -= n;
  }
}

void CopyZipBytes(TStream& From, uint64_t FromPos, TStream& To, uint64_t ToPos, uint64_t Count) {
  // At most 1 MiB, smaller for a small count; a count of 0 allocates nothing and skips the loop.
  std::string buffer(static_cast<size_t>(std::min<uint64_t>(Count, 1 << 20)), '\0');
  while (Count > 0) {
    const int64_t n = static_cast<int64_t>(std::min<uint64_t>(Count, buffer.size()));
    // Both positions are set on every chunk, so the copy does not rely on where either stream was
    // left.
    From.SetPosition(static_cast<int64_t>(FromPos));
    // A source shorter than Count raises instead of copying less.
    if (ReadZipBytes(From, buffer.data(), n) != n) throw EReadError("Stream read error");
    To.SetPosition(static_cast<int64_t>(ToPos));
    WriteZipBytes(To, buffer.data(), n);
    FromPos += static_cast<uint64_t>(n);
    ToPos += static_cast<uint64_t>(n);
    Count -= static_cast<uint64_t>(n);
  }
}

// --- Reading ----------------------------------------------------------------

void ReadZipDirectory(TStream& S, TZipDirectory& D, const TZipReadProgress& Progress) {
  // Reset first, so an archive whose directory cannot be read has no records and Valid false.
  D = TZipDirectory();
  const uint64_t fileSize = static_cast<uint64_t>(S.Size());
  uint64_t endPos = 0;
  if (!FindEndRecord(S, fileSize, endPos)) {
    // No end record: the directory is rebuilt from the local headers instead.
    ScanLocalHeaders(S, fileSize, D);
    return;
  }
  D.HasEndRecord = true;
  ReadEndRecord(S, endPos, D);

  // The directory must lie before the end record, and each of its records
  // takes at least 46 bytes: a count or a size beyond that is damage, not a
  // reason to read (or reserve) further.
  const TZipEndOfDirectory& E = D.End;
  // With the directory at 1000 and the end record at 1500, its size may be at most 500 and the
  // count at most 500 / 46, so 10.
  if (E.DirectoryOffset > D.EndPosition || E.DirectorySize > D.EndPosition - E.DirectoryOffset ||
      E.EntriesOnDisk > E.DirectorySize / ZipCentralHeaderSize)
    return;
  const int total = static_cast<int>(E.EntriesOnDisk);
  TSequentialReader in(S, E.DirectoryOffset, D.EndPosition);
  for (int i = 0; i < total; ++i) {
    TZipRecord R;
    if (!ReadCentralRecord(in, R.Central)) break;
    D.Records.push_back(std::move(R));
    // Progress runs twice over the entries, once for the central records and once for the local
    // checks.
    if (Progress) Progress(i, total);
  }
  // Valid only when every record the end record announces was read.
  D.Valid = D.Records.size() == E.EntriesOnDisk;
  if (!D.Valid) return;

  for (int i = 0; i < total; ++i) {
    TZipRecord& R = D.Records[static_cast<size_t>(i)];
    // A record is checked against the directory's offset, since the local records must end before
    // it.
    R.LocalValid = CheckLocalRecord(S, R, E.DirectoryOffset);
    if (!R.LocalValid) D.Damaged = true;
    if (Progress) Progress(i, total);
  }
}

}  // namespace vx
