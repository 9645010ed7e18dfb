// The PKZIP format as Arkiva's archives use it: the records with their
// offsets, the two extra fields the writer knows (Zip64 and Info-ZIP's Unicode
// path), and the reading of an archive's directory, with the recovery scan of
// an archive whose end record is missing.
//
// All numbers are little-endian. Sizes and offsets are held at 64 bits; the
// Zip64 extra field and end records carry those that do not fit the 32-bit
// fields (which then hold 0xFFFFFFFF, or 0xFFFF for counts).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx {

class TStream;

constexpr uint32_t ZipLocalFileSignature = 0x04034B50;
constexpr uint32_t ZipCentralFileSignature = 0x02014B50;
constexpr uint32_t ZipEndOfDirectorySignature = 0x06054B50;
constexpr uint32_t Zip64EndOfDirectorySignature = 0x06064B50;
constexpr uint32_t Zip64LocatorSignature = 0x07064B50;
constexpr uint32_t ZipDataDescriptorSignature = 0x08074B50;

constexpr uint16_t ZipVersion = 20;       // PKZIP 2.0: stored and deflate
constexpr uint16_t Zip64Version = 45;     // needed to read Zip64 fields
constexpr uint16_t ZipMethodStored = 0;
constexpr uint16_t ZipMethodDeflate = 8;
constexpr uint16_t ZipFlagEncrypted = 0x0001;
constexpr uint16_t ZipFlagDescriptor = 0x0008;  // sizes and CRC follow the data
constexpr uint16_t ZipFlagUtf8 = 0x0800;        // name and comment are UTF-8

constexpr uint16_t Zip64ExtraId = 0x0001;
constexpr uint16_t ZipUnicodePathExtraId = 0x7075;

constexpr uint32_t ZipLocalHeaderSize = 30;
constexpr uint32_t ZipCentralHeaderSize = 46;
constexpr uint32_t ZipEndOfDirectorySize = 22;
constexpr uint32_t Zip64EndOfDirectorySize = 56;
constexpr uint32_t Zip64LocatorSize = 20;
constexpr uint32_t Zip32Max = 0xFFFFFFFF;
constexpr uint16_t Zip16Max = 0xFFFF;

// Local file header: 30 bytes, then the name, the extra field and the data.
//   0 signature 0x04034B50     4 version needed   6 flags     8 method
//  10 DOS time   12 DOS date   14 CRC-32          18 compressed size
//  22 uncompressed size        26 name length     28 extra field length
struct TLocalFile {
  uint16_t VersionNeeded = ZipVersion;
  uint16_t Flags = 0;
  uint16_t Method = ZipMethodStored;
  uint16_t Time = 0;
  uint16_t Date = 0;
  uint32_t Crc32 = 0;
  uint64_t CompressedSize = 0;
  uint64_t UncompressedSize = 0;
  std::string Name;   // as stored (code page 852, or UTF-8 with ZipFlagUtf8)
  std::string Extra;  // as stored
};

// Central directory header: 46 bytes, then the name, the extra field and the
// comment.
//   0 signature 0x02014B50     4 version made by (low byte the version,
//   high byte the host: 0 = DOS)                  6 version needed
//   8 flags     10 method      12 DOS time        14 DOS date
//  16 CRC-32    20 compressed size                24 uncompressed size
//  28 name length              30 extra field length
//  32 comment length           34 disk number start
//  36 internal attributes      38 external attributes (Windows attributes)
//  42 offset of the local header
struct TCentralDirectoryFile {
  uint16_t VersionMadeBy = ZipVersion;
  uint16_t VersionNeeded = ZipVersion;
  uint16_t Flags = 0;
  uint16_t Method = ZipMethodStored;
  uint16_t Time = 0;
  uint16_t Date = 0;
  uint32_t Crc32 = 0;
  uint64_t CompressedSize = 0;
  uint64_t UncompressedSize = 0;
  uint32_t DiskStart = 0;
  uint16_t InternalAttributes = 0;
  uint32_t ExternalAttributes = 0;
  uint64_t LocalOffset = 0;
  std::string Name;
  std::string Extra;  // every extra block but Zip64's, which is made anew on writing
  std::string Comment;
};

// End of central directory: 22 bytes, then the archive comment.
//   0 signature 0x06054B50     4 number of this disk
//   6 disk of the central directory               8 entries on this disk
//  10 entries in total         12 size of the central directory
//  16 offset of the central directory             20 comment length
// When a count or a size does not fit, the Zip64 end record (56 bytes) and its
// locator (20 bytes) come right before it:
//   Zip64 end: 0 signature 0x06064B50  4 size of the rest (44)  12 version made by
//   14 version needed  16 this disk  20 directory disk  24 entries on this disk
//   32 entries in total  40 directory size  48 directory offset
//   Locator: 0 signature 0x07064B50  4 disk of the Zip64 end  8 its offset
//   16 number of disks (1)
struct TZipEndOfDirectory {
  uint32_t DiskNumber = 0;
  uint32_t DirectoryDisk = 0;
  uint64_t EntriesOnDisk = 0;
  uint64_t EntriesTotal = 0;
  uint64_t DirectorySize = 0;
  uint64_t DirectoryOffset = 0;
  uint16_t CommentLength = 0;
};

// One entry as read from or written to an archive: its central record and the
// facts of its local record that moving the record needs.
struct TZipRecord {
  TCentralDirectoryFile Central;
  TLocalFile Local;                // without data
  uint32_t LocalHeaderSize = 0;    // 30 + name + extra of the local header
  uint32_t DescriptorSize = 0;     // the data descriptor behind the data, 0 when none
  bool LocalValid = false;         // the local header was found where the central record says

  // The bytes of the local record: header, data and descriptor.
  uint64_t RecordSize() const { return LocalHeaderSize + Central.CompressedSize + DescriptorSize; }
};

// --- Names ------------------------------------------------------------------

// The name of an entry in UTF-8: the UTF-8 name of a valid Unicode path field
// (its CRC-32 matches the stored name), else the stored name read as UTF-8
// when the UTF-8 flag is set, else read as code page 852.
std::string ZipUnicodeName(const TCentralDirectoryFile& Central);
// The Unicode path extra block for a stored name and its UTF-8 form.
std::string ZipUnicodePathField(const std::string& StoredName, const std::string& Utf8Name);

// --- Writing ----------------------------------------------------------------

// The local header of a new entry. With ReserveZip64 both sizes go into a
// Zip64 extra block placed first (the 32-bit fields then hold 0xFFFFFFFF), so
// that they can be filled in once known; VersionNeeded becomes 45.
std::string EncodeLocalHeader(const TLocalFile& Local, bool ReserveZip64);
// Position, inside an encoded local header, of the CRC-32 and of the Zip64
// sizes, for filling them in after the data.
constexpr uint32_t ZipLocalCrcOffset = 14;
uint32_t LocalZip64Offset(const TLocalFile& Local);
// The 12 bytes at ZipLocalCrcOffset (CRC-32, compressed and uncompressed
// size, or 0xFFFFFFFF for sizes held in the Zip64 block) and the 16 bytes of
// the Zip64 block's sizes.
std::string EncodeLocalSizes(uint32_t Crc32, uint64_t CompressedSize, uint64_t UncompressedSize, bool Zip64);
std::string EncodeZip64Sizes(uint64_t CompressedSize, uint64_t UncompressedSize);

// The central record, with a Zip64 block first in its extra field for the
// sizes and the offset that do not fit (version needed and made by then 45).
std::string EncodeCentralRecord(const TCentralDirectoryFile& Central);
// The end of the archive written at DirectoryEnd (just behind the central
// directory): the Zip64 end record and locator when needed, then the end
// record and the comment.
std::string EncodeEndRecords(const TZipEndOfDirectory& End, uint64_t DirectoryEnd, const std::string& Comment);

// --- Input and output ------------------------------------------------------------

// Reads up to Count bytes at In's position, fewer only at its end. Raises
// EReadError naming the file and the system's reason when a read fails
// (the class library's Read answers 0 alike at the end and on failure).
int64_t ReadZipBytes(TStream& In, void* Buffer, int64_t Count);
// Writes Count bytes at Out's position; raises EWriteError naming the file
// and the system's reason (a full disk, say) when they are not all written.
void WriteZipBytes(TStream& Out, const void* Buffer, int64_t Count);
// Copies Count bytes from FromPos of From to ToPos of To, which may be the
// same stream when ToPos is not above FromPos. Raises EReadError when From
// ends first, and what reading and writing raise.
void CopyZipBytes(TStream& From, uint64_t FromPos, TStream& To, uint64_t ToPos, uint64_t Count);

// --- Reading ----------------------------------------------------------------

// What reading an archive's directory found.
struct TZipDirectory {
  std::vector<TZipRecord> Records;  // in directory order
  TZipEndOfDirectory End;           // read, or synthesized by the recovery scan
  bool HasEndRecord = false;
  uint64_t EndPosition = 0;         // where the end record (or the Zip64 end) begins
  std::string Comment;              // the bytes behind the end record
  bool Valid = false;               // every entry the end record counts was read
  bool Damaged = false;             // synthesized, or a local header did not match
};

// Progress of reading: Current and Total records, once per central record and
// once per local header.
using TZipReadProgress = std::function<void(int Current, int Total)>;

// Reads the directory of the archive in Stream. Never raises for damaged
// content: a directory that cannot be read makes the result not Valid; read
// errors of the stream itself reach the caller.
void ReadZipDirectory(TStream& Stream, TZipDirectory& Directory, const TZipReadProgress& Progress = nullptr);

}  // namespace vx
