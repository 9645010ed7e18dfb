// Writes one archive entry, its local header and its data, as the data is
// read: the data runs through zlib's raw deflate (no zlib header or Adler-32
// trailer), and the CRC-32 and sizes are filled into the header once the data
// has been written.
//
// Deflating runs on every core (arkiva/DeflateWorkers.h). An entry of up to
// SplitBytes is read whole and deflated as one stream; a larger one is read
// and deflated in blocks of ReportBytes, a bounded number of them at a time,
// so no large entry is ever held whole in memory. Small entries can be
// started ahead of their writing (StartEntry), so that reading the next files
// overlaps deflating the ones before. The bytes written depend on the data
// and the level only, never on the number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "arkiva/ZipFormat.h"

namespace vx {

class TStream;
struct TDeflateJob;
class TDeflateState;
class TDeflateWorkers;

// Progress of compressing: input bytes consumed so far and the size expected.
// A handler may raise to abort the entry.
using TZipCompressProgress = std::function<void(int64_t Current, int64_t Total)>;

class TZipCompressor {
 public:
  TZipCompressor();
  ~TZipCompressor();
  TZipCompressor(const TZipCompressor&) = delete;
  TZipCompressor& operator=(const TZipCompressor&) = delete;

  // Input consumed between two progress reports; the block of a large entry.
  static constexpr int64_t ReportBytes = 1 << 20;
  // Entries larger than this are deflated in blocks.
  static constexpr int64_t SplitBytes = 4 << 20;

  // The threads that deflate; 0 (the default) is one a core this process may
  // use. With one, everything runs in the calling thread.
  int Threads() const { return FThreads; }
  void SetThreads(int Threads);

  // Writes the local record of one entry at Pos of Out: Local's name, extra
  // field, date, time and flags as given; the rest of Source (from its
  // position, ExpectedSize bytes at most: a file that grows meanwhile is
  // taken as it was when its entry began) as the data. Empty data is
  // stored (method 0, CRC 0); other data is deflated at Level (0 .. 9, or -1
  // for zlib's default) with method 8. A Zip64 extra block is reserved in the
  // header when the sizes may not fit 32 bits. Fills Local's method, CRC,
  // sizes and version, and returns the record's size. Progress is called in
  // the calling thread, in order. Raises what Source, Out or Progress raise;
  // the bytes written from Pos on are then garbage that the caller cuts off.
  uint64_t WriteEntry(TStream& Out, uint64_t Pos, TLocalFile& Local, TStream& Source, int64_t ExpectedSize,
                      int Level, const TZipCompressProgress& Progress);

  // Whether an entry of ExpectedSize bytes at Level is better started ahead
  // of its writing: there are threads to deflate it while the caller goes on,
  // and it is small enough to be held whole.
  bool StartsAhead(int64_t ExpectedSize, int Level) const;
  // Reads the rest of Source as WriteEntry does (Progress alike) and starts
  // deflating it on the workers. Raises what Source or Progress raise;
  // nothing is started then.
  std::shared_ptr<TDeflateJob> StartEntry(TStream& Source, int64_t ExpectedSize, int Level,
                                          const TZipCompressProgress& Progress);
  // Whether the data of a started entry is deflated (FinishEntry will not wait).
  bool Finished(const TDeflateJob& Job);
  // Waits for a started entry's data and writes its record at Pos of Out as
  // WriteEntry does. Raises what deflating or Out raised.
  uint64_t FinishEntry(TDeflateJob& Job, TStream& Out, uint64_t Pos, TLocalFile& Local);
  // Gives up a started entry: its deflating stops when it has not begun.
  void Cancel(const std::shared_ptr<TDeflateJob>& Job);

 private:
  TDeflateWorkers& Workers();
  std::shared_ptr<TDeflateJob> ReadWhole(TStream& Source, int64_t ExpectedSize, int Level,
                                         const TZipCompressProgress& Progress);
  uint64_t WriteBlocks(TStream& Out, uint64_t Pos, TLocalFile& Local, TStream& Source, int64_t ExpectedSize,
                       int Level, const TZipCompressProgress& Progress);
  uint64_t WriteWhole(TDeflateJob& Job, TStream& Out, uint64_t Pos, TLocalFile& Local);

  int FThreads;
  std::unique_ptr<TDeflateState> FDeflate;    // for the calling thread
  std::unique_ptr<TDeflateWorkers> FWorkers;  // started when first needed
  std::string FOutput;
};

}  // namespace vx
