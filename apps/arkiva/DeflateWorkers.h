// Raw deflate of pieces of data on threads of their own, so that the zip
// writer keeps every core busy: the blocks that a large entry is cut into,
// and small files opened and read (by the same threads) ahead of their adds.
//
// A block of a large entry is primed with the 32 KiB that precede it as a
// preset dictionary (so matches reach back across the cut as in one stream)
// and ends with a sync flush, on a byte boundary with the final bit clear;
// the last block ends the stream. Laid end to end, the blocks' outputs are
// one valid raw deflate stream, within a fraction of a per cent of what one
// stream over the whole data gives. A piece is deflated the same way on
// whatever thread, so the bytes never depend on the number of threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vx {

// One piece of data to deflate, and what deflating it gave.
struct TDeflateJob {
  // When set, runs on the worker before deflating, to fill Input (reading a
  // file ahead); false leaves the job undeflated.
  std::function<bool(std::string& Input)> Load;
  std::string Input;
  // Up to 32 KiB of the data just before Input in the same stream; empty for
  // the first piece.
  std::string Dictionary;
  int Level = 9;      // 1 .. 9, or -1 for zlib's default
  bool Last = true;   // ends the stream (else a sync flush ends the piece)
  // Let Input go once deflated: a piece that waits for its turn then holds
  // only its deflated bytes.
  bool DropInput = false;

  // Results, to be read once the job is done.
  std::string Output;
  uint64_t InputSize = 0;  // the size of Input deflated
  uint32_t Crc = 0;   // CRC-32 of Input alone
  std::exception_ptr Error;
  bool Finished = false;  // guarded by the workers that run the job
};

// The deflate state of one thread, kept from piece to piece (setting up
// zlib's state for level 9 costs more than deflating a small file).
class TDeflateState {
 public:
  TDeflateState();
  ~TDeflateState();
  TDeflateState(const TDeflateState&) = delete;
  TDeflateState& operator=(const TDeflateState&) = delete;

  // Deflates Job's input into its output and CRC; raises EOutOfMemory when
  // zlib cannot start, Exception when deflate fails.
  void Deflate(TDeflateJob& Job);

 private:
  struct TStream;
  std::unique_ptr<TStream> FStream;
};

// A fixed number of threads that deflate jobs in the order they are handed
// in. Jobs are shared with the caller: one the caller stops waiting for is
// still finished or dropped safely.
class TDeflateWorkers {
 public:
  explicit TDeflateWorkers(int Threads);
  // Drops the jobs not yet started and waits for the running ones.
  ~TDeflateWorkers();
  TDeflateWorkers(const TDeflateWorkers&) = delete;
  TDeflateWorkers& operator=(const TDeflateWorkers&) = delete;

  int Threads() const { return static_cast<int>(FThreads.size()); }

  void Submit(std::shared_ptr<TDeflateJob> Job);
  // Waits until Job is done.
  void Wait(const TDeflateJob& Job);
  // Whether Job is done, without waiting.
  bool Done(const TDeflateJob& Job);
  // Takes Job out of the queue when it has not started yet (it then never
  // will); one that runs goes on and is dropped when done.
  void Cancel(const std::shared_ptr<TDeflateJob>& Job);

 private:
  void Run();

  std::mutex FMutex;
  std::condition_variable FWork, FFinished;
  std::deque<std::shared_ptr<TDeflateJob>> FQueue;
  bool FStopping = false;
  std::vector<std::thread> FThreads;
};

// The cores this process may run on (its CPU affinity), at least 1.
int AvailableCores();

}  // namespace vx
