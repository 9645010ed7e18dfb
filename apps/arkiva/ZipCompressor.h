// Writes one archive entry, its local header and its data, as the data is
// read: the data runs through zlib's raw deflate (no zlib header or Adler-32
// trailer) in blocks, so no entry is ever held whole in memory, and the CRC-32
// and sizes are filled into the header once the data has been written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "arkiva/ZipFormat.h"

namespace vx {

class TStream;

// Progress of compressing: input bytes consumed so far and the size expected.
// A handler may raise to abort the entry.
using TZipCompressProgress = std::function<void(int64_t Current, int64_t Total)>;

class TZipCompressor {
 public:
  TZipCompressor();
  ~TZipCompressor();
  TZipCompressor(const TZipCompressor&) = delete;
  TZipCompressor& operator=(const TZipCompressor&) = delete;

  // Input consumed between two progress reports.
  static constexpr int64_t ReportBytes = 1 << 20;

  // Writes the local record of one entry at Pos of Out: Local's name, extra
  // field, date, time and flags as given; the rest of Source (from its
  // position, ExpectedSize bytes at most: a file that grows meanwhile is
  // taken as it was when its entry began) as the data. Empty data is
  // stored (method 0, CRC 0); other data is deflated at Level (0 .. 9, or -1
  // for zlib's default) with method 8. A Zip64 extra block is reserved in the
  // header when the sizes may not fit 32 bits. Fills Local's method, CRC,
  // sizes and version, and returns the record's size. Raises what Source,
  // Out or Progress raise; the bytes written from Pos on are then garbage
  // that the caller cuts off.
  uint64_t WriteEntry(TStream& Out, uint64_t Pos, TLocalFile& Local, TStream& Source, int64_t ExpectedSize,
                      int Level, const TZipCompressProgress& Progress);

 private:
  struct TDeflate;
  std::unique_ptr<TDeflate> FDeflate;
  std::string FInput, FOutput;
};

}  // namespace vx
