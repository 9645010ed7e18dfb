#include "arkiva/ZipCompressor.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <zlib.h>

#include "arkiva/DeflateWorkers.h"
#include "rtl/Stream.h"

namespace vx {

namespace {

// The preset dictionary of a block: the most deflate can reach back.
constexpr size_t WindowBytes = 32 * 1024;

// An upper bound of the deflated size of Size bytes cut in blocks: zlib's
// bound for one stream (raw deflate, 32 KiB window, memory level 8) and a
// sync flush's few bytes for each block.
uint64_t BlocksBound(uint64_t Size) {
  return Size + (Size >> 12) + (Size >> 14) + (Size >> 25) + 7 +
         (Size / TZipCompressor::ReportBytes + 1) * 16;
}

// An empty entry: stored, CRC 0, no data.
uint64_t WriteEmpty(TStream& Out, TLocalFile& Local) {
  Local.Method = ZipMethodStored;
  const std::string header = EncodeLocalHeader(Local, false);
  WriteZipBytes(Out, header.data(), static_cast<int64_t>(header.size()));
  return header.size();
}

}  // namespace

TZipCompressor::TZipCompressor() : FThreads(AvailableCores()), FDeflate(std::make_unique<TDeflateState>()) {}
TZipCompressor::~TZipCompressor() = default;

void TZipCompressor::SetThreads(int Threads) {
  const int threads = Threads > 0 ? Threads : AvailableCores();
  if (threads == FThreads) return;
  FWorkers.reset();
  FThreads = threads;
}

TDeflateWorkers& TZipCompressor::Workers() {
  if (!FWorkers) FWorkers = std::make_unique<TDeflateWorkers>(FThreads);
  return *FWorkers;
}

bool TZipCompressor::StartsAhead(int64_t ExpectedSize, int) const {
  return FThreads > 1 && ExpectedSize <= SplitBytes;
}

// The rest of Source, up to ExpectedSize bytes, in a job; Progress after each
// ReportBytes read while more is to come.
std::shared_ptr<TDeflateJob> TZipCompressor::ReadWhole(TStream& Source, int64_t ExpectedSize, int Level,
                                                       const TZipCompressProgress& Progress) {
  auto job = std::make_shared<TDeflateJob>();
  job->Level = Level;
  const int64_t limit = std::max<int64_t>(ExpectedSize, 0);
  job->Input.resize(static_cast<size_t>(limit));
  int64_t done = 0;
  while (done < limit) {
    const int64_t wanted = std::min(ReportBytes, limit - done);
    const int64_t n = ReadZipBytes(Source, job->Input.data() + done, wanted);
    done += n;
    if (n < wanted || done >= limit) break;
    if (Progress) Progress(done, ExpectedSize);
  }
  job->Input.resize(static_cast<size_t>(done));
  return job;
}

uint64_t TZipCompressor::WriteWhole(TDeflateJob& Job, TStream& Out, uint64_t Pos, TLocalFile& Local) {
  Local.Crc32 = 0;
  Local.CompressedSize = Local.UncompressedSize = 0;
  Out.SetPosition(static_cast<int64_t>(Pos));
  if (Job.Input.empty()) return WriteEmpty(Out, Local);
  Local.Method = ZipMethodDeflate;
  Local.Crc32 = Job.Crc;
  Local.CompressedSize = Job.Output.size();
  Local.UncompressedSize = Job.Input.size();
  // Written with one write: most entries are small.
  FOutput = EncodeLocalHeader(Local, false);
  const uint64_t headerSize = FOutput.size();
  FOutput += Job.Output;
  WriteZipBytes(Out, FOutput.data(), static_cast<int64_t>(FOutput.size()));
  return headerSize + Job.Output.size();
}

uint64_t TZipCompressor::WriteEntry(TStream& Out, uint64_t Pos, TLocalFile& Local, TStream& Source,
                                    int64_t ExpectedSize, int Level, const TZipCompressProgress& Progress) {
  if (ExpectedSize > SplitBytes) return WriteBlocks(Out, Pos, Local, Source, ExpectedSize, Level, Progress);
  const std::shared_ptr<TDeflateJob> job = ReadWhole(Source, ExpectedSize, Level, Progress);
  if (!job->Input.empty()) FDeflate->Deflate(*job);
  return WriteWhole(*job, Out, Pos, Local);
}

std::shared_ptr<TDeflateJob> TZipCompressor::StartEntry(TStream& Source, int64_t ExpectedSize, int Level,
                                                        const TZipCompressProgress& Progress) {
  std::shared_ptr<TDeflateJob> job = ReadWhole(Source, ExpectedSize, Level, Progress);
  if (job->Input.empty())
    job->Finished = true;
  else
    Workers().Submit(job);
  return job;
}

bool TZipCompressor::Finished(const TDeflateJob& Job) { return FWorkers ? FWorkers->Done(Job) : Job.Finished; }

uint64_t TZipCompressor::FinishEntry(TDeflateJob& Job, TStream& Out, uint64_t Pos, TLocalFile& Local) {
  if (FWorkers) FWorkers->Wait(Job);
  if (Job.Error) std::rethrow_exception(Job.Error);
  return WriteWhole(Job, Out, Pos, Local);
}

void TZipCompressor::Cancel(const std::shared_ptr<TDeflateJob>& Job) {
  if (FWorkers) FWorkers->Cancel(Job);
}

// A large entry: blocks read in the calling thread, deflated on the workers
// (a bounded number in flight), written in order as they come back.
uint64_t TZipCompressor::WriteBlocks(TStream& Out, uint64_t Pos, TLocalFile& Local, TStream& Source,
                                     int64_t ExpectedSize, int Level, const TZipCompressProgress& Progress) {
  const uint64_t limit = static_cast<uint64_t>(ExpectedSize);
  const bool parallel = FThreads > 1;
  const size_t inFlightMax = parallel ? 2 * static_cast<size_t>(FThreads) : 1;
  std::deque<std::shared_ptr<TDeflateJob>> inFlight;
  std::string window;  // the input's last 32 KiB so far
  uint64_t read = 0;
  bool ended = false;  // the block that ends the stream has been read

  auto readBlock = [&] {
    auto job = std::make_shared<TDeflateJob>();
    job->Level = Level;
    job->Dictionary = window;
    const uint64_t wanted = std::min<uint64_t>(ReportBytes, limit - read);
    job->Input.resize(wanted);
    const int64_t n = ReadZipBytes(Source, job->Input.data(), static_cast<int64_t>(wanted));
    job->Input.resize(static_cast<size_t>(n));
    read += static_cast<uint64_t>(n);
    // A short block, or none after a full one (the file shrank), ends it.
    ended = job->Last = static_cast<uint64_t>(n) < wanted || read >= limit;
    if (job->Input.size() >= WindowBytes) {
      window.assign(job->Input, job->Input.size() - WindowBytes, WindowBytes);
    } else {
      window += job->Input;
      if (window.size() > WindowBytes) window.erase(0, window.size() - WindowBytes);
    }
    return job;
  };
  auto start = [&](std::shared_ptr<TDeflateJob> Job) {
    if (parallel) {
      Workers().Submit(Job);
    } else {
      FDeflate->Deflate(*Job);
      Job->Finished = true;
    }
    inFlight.push_back(std::move(Job));
  };

  Local.Crc32 = 0;
  Local.CompressedSize = Local.UncompressedSize = 0;
  Out.SetPosition(static_cast<int64_t>(Pos));
  std::shared_ptr<TDeflateJob> first = readBlock();
  if (first->Input.empty()) return WriteEmpty(Out, Local);

  const bool zip64 = limit >= Zip32Max || BlocksBound(limit) >= Zip32Max;
  Local.Method = ZipMethodDeflate;
  if (zip64) Local.VersionNeeded = std::max(Local.VersionNeeded, Zip64Version);
  const std::string header = EncodeLocalHeader(Local, zip64);
  WriteZipBytes(Out, header.data(), static_cast<int64_t>(header.size()));

  uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  uint64_t consumed = 0, produced = 0;
  try {
    start(std::move(first));
    for (;;) {
      while (!ended && inFlight.size() < inFlightMax) start(readBlock());
      if (inFlight.empty()) break;
      const std::shared_ptr<TDeflateJob> job = std::move(inFlight.front());
      inFlight.pop_front();
      if (parallel) FWorkers->Wait(*job);
      if (job->Error) std::rethrow_exception(job->Error);
      WriteZipBytes(Out, job->Output.data(), static_cast<int64_t>(job->Output.size()));
      crc = static_cast<uint32_t>(crc32_combine(crc, job->Crc, static_cast<z_off_t>(job->Input.size())));
      consumed += job->Input.size();
      produced += job->Output.size();
      if ((!inFlight.empty() || !ended) && Progress) Progress(static_cast<int64_t>(consumed), ExpectedSize);
    }
  } catch (...) {
    for (const std::shared_ptr<TDeflateJob>& job : inFlight) Cancel(job);
    throw;
  }

  Local.Crc32 = crc;
  Local.CompressedSize = produced;
  Local.UncompressedSize = consumed;
  const std::string sizes = EncodeLocalSizes(crc, produced, consumed, zip64);
  Out.SetPosition(static_cast<int64_t>(Pos + ZipLocalCrcOffset));
  WriteZipBytes(Out, sizes.data(), static_cast<int64_t>(sizes.size()));
  if (zip64) {
    const std::string sizes64 = EncodeZip64Sizes(produced, consumed);
    Out.SetPosition(static_cast<int64_t>(Pos + LocalZip64Offset(Local)));
    WriteZipBytes(Out, sizes64.data(), static_cast<int64_t>(sizes64.size()));
  }
  return header.size() + produced;
}

}  // namespace vx
