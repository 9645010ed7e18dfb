// Writes one archive entry, its local header and its data, as the data is
// read: the data runs through zlib's raw deflate (no zlib header or Adler-32
// trailer), and the CRC-32 and sizes are filled into the header once the data
// has been written.
//
// Deflating runs on every core (arkiva/DeflateWorkers.h). An entry of up to
// SplitBytes is read whole and deflated as one stream; a larger one is read
// and deflated in blocks of ReportBytes, a bounded number of them at a time,
// so no large entry is ever held whole in memory. Files can be read and
// deflated ahead of their adds (ReadAhead), so that reading and deflating the
// next small files overlaps the adds before them, while every add still
// writes its entry before it returns: the add is given the handle of its
// file's read-ahead and takes that data while the file is as it was read.
// The bytes written depend on the data and the level only, never on the
// number of threads.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "arkiva/ZipFormat.h"

namespace vx {

class TStream;
struct TDeflateJob;
class TDeflateState;
class TDeflateWorkers;
struct TZipAheadFile;

// The handle of a file read and deflated ahead of its add: what the add is
// given so that it takes that data. Empty when the file is not read ahead.
class TZipReadAhead {
 public:
  explicit operator bool() const { return FFile != nullptr; }

 private:
  friend class TZipCompressor;
  std::shared_ptr<TZipAheadFile> FFile;
};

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
  //
  // Ahead, when given, is the read-ahead of the file that Source reads: its
  // data is taken instead of Source's when Source stands at its start, the
  // file at the read-ahead's path is still the one read, unchanged, with
  // ExpectedSize bytes, and the level is the same. Progress then gets the
  // reports that reading would have given, and while the file stays as it
  // was read through them, the entry is written from that data and Source
  // is left at its end. Otherwise Source is read as without Ahead (the
  // reports already given are not given again).
  uint64_t WriteEntry(TStream& Out, uint64_t Pos, TLocalFile& Local, TStream& Source, int64_t ExpectedSize,
                      int Level, const TZipCompressProgress& Progress, const TZipReadAhead& Ahead = {});

  // Starts reading the file at DiskPath (a Linux path) and deflating it at
  // Level on the workers, ahead of its add, and gives Ahead the handle that
  // the add takes (WriteEntry). False when nothing more is taken for now
  // (one thread, or as many files and bytes ahead as are kept); true with an
  // empty handle for a file that is not read ahead (a large or missing one).
  // The read-aheads asked for before the one an add takes are dropped by
  // that add: their files were not added after all.
  bool ReadAhead(const std::string& DiskPath, int Level, TZipReadAhead& Ahead);
  // Drops whatever was read ahead.
  void DropReadAhead();

 private:
  TDeflateWorkers& Workers();
  void Cancel(const std::shared_ptr<TDeflateJob>& Job);
  // Takes Ahead out of the read-aheads (with the ones asked for before it)
  // and waits for it; its job when Source may take its data (see
  // WriteEntry), else nullptr.
  std::shared_ptr<TDeflateJob> TakeAhead(const TZipReadAhead& Ahead, TStream& Source, int64_t ExpectedSize,
                                         int Level);
  // The file at File's path is still the one read ahead, unchanged.
  static bool StillAsRead(const TZipAheadFile& File);
  std::shared_ptr<TDeflateJob> ReadWhole(TStream& Source, int64_t ExpectedSize, int Level,
                                         const TZipCompressProgress& Progress);
  uint64_t WriteBlocks(TStream& Out, uint64_t Pos, TLocalFile& Local, TStream& Source, int64_t ExpectedSize,
                       int Level, const TZipCompressProgress& Progress);
  uint64_t WriteWhole(TDeflateJob& Job, TStream& Out, uint64_t Pos, TLocalFile& Local);

  int FThreads;
  std::unique_ptr<TDeflateState> FDeflate;            // for the calling thread
  std::unique_ptr<TDeflateWorkers> FWorkers;          // started when first needed
  std::deque<std::shared_ptr<TZipAheadFile>> FAhead;  // in the order asked for
  int64_t FAheadBytes = 0;
  std::string FOutput;
};

}  // namespace vx
