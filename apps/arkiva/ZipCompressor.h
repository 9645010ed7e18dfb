// Writes one archive entry, its local header and its data, as the data is
// read: the data runs through zlib's raw deflate (no zlib header or Adler-32
// trailer), and the CRC-32 and sizes are filled into the header once the data
// has been written.
//
// Deflating runs on every core (arkiva/DeflateWorkers.h). An entry of up to
// SplitBytes is read whole and deflated as one stream; a larger one is read
// and deflated in blocks of ReportBytes, a bounded number of them at a time,
// so no large entry is ever held whole in memory. Files can be opened, read
// and deflated ahead of their adds, on the deflating threads (ReadAhead), so
// that the next files are on their way while the ones before them are
// added, and the thread that adds has nothing to ask of the system for them
// but the write of their entries: the add takes the file's stream from its
// read-ahead (TakeSource) and the data read ahead with it. Every add still
// writes its entry before it returns, in the order of the adds. The bytes
// written depend on the data and the level only, never on the number of
// threads or on what was read ahead.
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
struct TZipAheadRead;

// The handle of a file read and deflated ahead of its add: what the add is
// given so that it takes that file. Empty when the file is not read ahead.
class TZipReadAhead {
 public:
  explicit operator bool() const { return FFile != nullptr; }

 private:
  friend class TZipCompressor;
  std::shared_ptr<TZipAheadFile> FFile;
};

// Opens the file of a read-ahead, on a deflating thread: the stream whose
// rest (from its position to its Size()) is the entry's data. What it
// raises is raised again where the add takes the file (TakeSource).
using TZipOpenSource = std::function<std::shared_ptr<TStream>()>;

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
  // Ahead, when given, is the read-ahead of the file (taken here when
  // TakeSource has not taken it). When Source is the stream it opened,
  // still where it was opened, and Level the one it was asked for, what was
  // read ahead is taken: of a file read whole, Progress gets the reports
  // that reading gave, in order, then what reading raised is raised, or the
  // entry is written and Source left after its data; a large file goes on
  // from the blocks started of it (what reading them raised is raised where
  // the next read would be). Otherwise Source is read here.
  uint64_t WriteEntry(TStream& Out, uint64_t Pos, TLocalFile& Local, TStream& Source, int64_t ExpectedSize,
                      int Level, const TZipCompressProgress& Progress, const TZipReadAhead& Ahead = {});

  // Starts opening a file with Open, reading it and deflating it at Level on
  // the workers, ahead of its add, and gives Ahead the handle that the add
  // takes (TakeSource, WriteEntry): a file of up to SplitBytes is read
  // whole; a larger one is only opened, and its first blocks are started
  // while the entry before it ends, when that is a large one too. Its
  // entry's bytes are the same as without. ExpectedSize is the size the
  // caller knows the file by (its folder listing's): it bounds what is held
  // ahead, and a small file found larger when opened is left for its add to
  // read. False when nothing more is taken for now (one thread, or as many
  // files and bytes ahead as are kept); true with an empty handle for a
  // file of no known size. The read-aheads asked for before the one an add
  // takes are dropped by that add: their files were not added after all.
  bool ReadAhead(TZipOpenSource Open, int64_t ExpectedSize, int Level, TZipReadAhead& Ahead);
  // Takes Ahead out of the read-aheads (with the ones asked for before it),
  // waits for it and gives the stream its Open made, where Open left it;
  // raises what Open raised. nullptr when Ahead was dropped (by an earlier
  // take of a later file, or DropReadAhead): the caller opens the file
  // itself.
  std::shared_ptr<TStream> TakeSource(const TZipReadAhead& Ahead);
  // Drops whatever was read ahead.
  void DropReadAhead();

 private:
  TDeflateWorkers& Workers();
  void Cancel(const std::shared_ptr<TDeflateJob>& Job);
  // Takes Ahead out of the read-aheads, with the ones asked for before it,
  // and waits for it. False when it was dropped instead.
  bool Take(const TZipReadAhead& Ahead);
  // Drops a file read ahead: its job, and the blocks started of it.
  void Drop(TZipAheadFile& File);
  // When the next file to be added is a large one, opened ahead: starts its
  // first blocks, as many as the blocks in flight (InFlight of the entry
  // being written) leave room for.
  void StartNextBlocks(size_t InFlight, int Level);
  uint64_t WriteBlocks(TStream& Out, uint64_t Pos, TLocalFile& Local, TStream& Source, int64_t ExpectedSize,
                       int Level, const TZipCompressProgress& Progress, TZipAheadRead* Ahead);
  uint64_t WriteWhole(TDeflateJob& Job, TStream& Out, uint64_t Pos, TLocalFile& Local);

  int FThreads;
  std::unique_ptr<TDeflateState> FDeflate;            // for the calling thread
  std::unique_ptr<TDeflateWorkers> FWorkers;          // started when first needed
  std::deque<std::shared_ptr<TZipAheadFile>> FAhead;  // in the order asked for
  int64_t FAheadBytes = 0;
  std::string FOutput;
};

}  // namespace vx
