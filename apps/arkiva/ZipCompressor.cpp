#include "arkiva/ZipCompressor.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

#include "rtl/Stream.h"
#include "rtl/Exceptions.h"

namespace vx {

namespace {

constexpr size_t OutputBlock = 1 << 18;

}  // namespace

// One deflate state, kept from entry to entry (zlib's state for level 9 is a
// few hundred kilobytes; setting it up for each of many small files costs
// more than compressing them).
struct TZipCompressor::TDeflate {
  static constexpr int None = -2;
  z_stream Z{};
  int Level = None;

  ~TDeflate() {
    if (Level != None) deflateEnd(&Z);
  }
  void Start(int NewLevel) {
    if (Level == NewLevel) {
      deflateReset(&Z);
      return;
    }
    if (Level != None) deflateEnd(&Z);
    Level = None;
    Z = z_stream{};
    if (deflateInit2(&Z, NewLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw EOutOfMemory("Cannot start the deflate compressor");
    Level = NewLevel;
  }
};

TZipCompressor::TZipCompressor() : FDeflate(std::make_unique<TDeflate>()) {}
TZipCompressor::~TZipCompressor() = default;

uint64_t TZipCompressor::WriteEntry(TStream& Out, uint64_t Pos, TLocalFile& Local, TStream& Source,
                                    int64_t ExpectedSize, int Level, const TZipCompressProgress& Progress) {
  FInput.resize(ReportBytes);
  const uint64_t limit = static_cast<uint64_t>(std::max<int64_t>(ExpectedSize, 0));
  auto readSome = [&](uint64_t Done) {
    return ReadZipBytes(Source, FInput.data(), static_cast<int64_t>(std::min<uint64_t>(ReportBytes, limit - Done)));
  };
  int64_t n = readSome(0);
  Local.Crc32 = 0;
  Local.CompressedSize = Local.UncompressedSize = 0;
  Out.SetPosition(static_cast<int64_t>(Pos));
  if (n == 0) {
    Local.Method = ZipMethodStored;
    const std::string header = EncodeLocalHeader(Local, false);
    WriteZipBytes(Out, header.data(), static_cast<int64_t>(header.size()));
    return header.size();
  }

  z_stream& z = FDeflate->Z;
  FDeflate->Start(Level);
  const bool zip64 = limit >= Zip32Max || deflateBound(&z, limit) >= Zip32Max;
  Local.Method = ZipMethodDeflate;
  if (zip64) Local.VersionNeeded = std::max(Local.VersionNeeded, Zip64Version);

  // The header goes first into the output block: a small entry is then
  // written whole, its header completed in memory, with one write.
  const std::string header = EncodeLocalHeader(Local, zip64);
  const size_t headerSize = header.size();
  const size_t capacity = headerSize + OutputBlock;
  if (FOutput.size() < capacity) FOutput.resize(capacity);
  std::memcpy(FOutput.data(), header.data(), headerSize);
  size_t used = headerSize;
  bool flushed = false;
  uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  uint64_t consumed = 0, produced = 0;

  auto deflateSome = [&](int Flush) {
    z.next_out = reinterpret_cast<Bytef*>(FOutput.data() + used);
    z.avail_out = static_cast<uInt>(capacity - used);
    const int rc = deflate(&z, Flush);
    if (rc == Z_STREAM_ERROR) throw Exception("Deflate compression failed");
    const size_t made = capacity - used - z.avail_out;
    used += made;
    produced += made;
    if (used == capacity) {
      WriteZipBytes(Out, FOutput.data(), static_cast<int64_t>(used));
      used = 0;
      flushed = true;
    }
    return rc;
  };

  for (;;) {
    crc = static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(FInput.data()), static_cast<uInt>(n)));
    consumed += static_cast<uint64_t>(n);
    z.next_in = reinterpret_cast<Bytef*>(FInput.data());
    z.avail_in = static_cast<uInt>(n);
    while (z.avail_in > 0) deflateSome(Z_NO_FLUSH);
    if (n < ReportBytes || consumed >= limit) break;
    if (Progress) Progress(static_cast<int64_t>(consumed), ExpectedSize);
    n = readSome(consumed);
    if (n == 0) break;
  }
  while (deflateSome(Z_FINISH) != Z_STREAM_END) {
  }

  Local.Crc32 = crc;
  Local.CompressedSize = produced;
  Local.UncompressedSize = consumed;
  const std::string sizes = EncodeLocalSizes(crc, produced, consumed, zip64);
  const std::string sizes64 = zip64 ? EncodeZip64Sizes(produced, consumed) : std::string();
  const uint32_t at64 = LocalZip64Offset(Local);
  if (!flushed) {
    std::memcpy(FOutput.data() + ZipLocalCrcOffset, sizes.data(), sizes.size());
    std::memcpy(FOutput.data() + at64, sizes64.data(), sizes64.size());
    WriteZipBytes(Out, FOutput.data(), static_cast<int64_t>(used));
  } else {
    WriteZipBytes(Out, FOutput.data(), static_cast<int64_t>(used));
    Out.SetPosition(static_cast<int64_t>(Pos + ZipLocalCrcOffset));
    WriteZipBytes(Out, sizes.data(), static_cast<int64_t>(sizes.size()));
    if (zip64) {
      Out.SetPosition(static_cast<int64_t>(Pos + at64));
      WriteZipBytes(Out, sizes64.data(), static_cast<int64_t>(sizes64.size()));
    }
  }
  return headerSize + produced;
}

}  // namespace vx
