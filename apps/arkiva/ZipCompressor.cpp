#include "arkiva/ZipCompressor.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>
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

// Reads the rest of Source, up to Limit bytes, into Input; Step after each
// ReportBytes read while more is to come.
void ReadInput(TStream& Source, int64_t Limit, std::string& Input, const std::function<void(int64_t Done)>& Step) {
  Limit = std::max<int64_t>(Limit, 0);
  Input.resize(static_cast<size_t>(Limit));
  // An empty file's stream is read too: that read is the one that reaches
  // its end, where a file's stream checks it and lets its handle go.
  if (Limit == 0) Source.Read(Input.data(), 0);
  int64_t done = 0;
  while (done < Limit) {
    const int64_t wanted = std::min(TZipCompressor::ReportBytes, Limit - done);
    const int64_t n = ReadZipBytes(Source, Input.data() + done, wanted);
    done += n;
    if (n < wanted || done >= Limit) break;
    Step(done);
  }
  Input.resize(static_cast<size_t>(done));
}

// The blocks of a large entry, read in order, each primed with the 32 KiB
// of the data before it.
class TBlockReader {
 public:
  TBlockReader(uint64_t Limit, int Level, bool DropInput) : FLimit(Limit), FLevel(Level), FDropInput(DropInput) {}

  // The bytes read so far.
  uint64_t Read() const { return FRead; }
  // The block that ends the stream has been read.
  bool Ended() const { return FEnded; }
  // The next block of Source, up to the limit.
  std::shared_ptr<TDeflateJob> Next(TStream& Source) {
    auto job = std::make_shared<TDeflateJob>();
    job->Level = FLevel;
    job->DropInput = FDropInput;  // waits for its turn as its deflated bytes only
    job->Dictionary = FWindow;
    const uint64_t wanted = std::min<uint64_t>(TZipCompressor::ReportBytes, FLimit - FRead);
    job->Input.resize(wanted);
    const int64_t n = ReadZipBytes(Source, job->Input.data(), static_cast<int64_t>(wanted));
    job->Input.resize(static_cast<size_t>(n));
    FRead += static_cast<uint64_t>(n);
    // A short block, or none after a full one (the file shrank), ends it.
    FEnded = job->Last = static_cast<uint64_t>(n) < wanted || FRead >= FLimit;
    if (job->Input.size() >= WindowBytes) {
      FWindow.assign(job->Input, job->Input.size() - WindowBytes, WindowBytes);
    } else {
      FWindow += job->Input;
      if (FWindow.size() > WindowBytes) FWindow.erase(0, FWindow.size() - WindowBytes);
    }
    return job;
  }

 private:
  uint64_t FLimit, FRead = 0;
  int FLevel;
  bool FDropInput;
  bool FEnded = false;
  std::string FWindow;  // the input's last 32 KiB so far
};

}  // namespace

// What the thread that reads a file ahead found of it; shared with the job
// that reads it, which may outlive the file's place among the read-aheads.
// Once that job is done, the thread that adds has it alone.
struct TZipAheadRead {
  std::shared_ptr<TStream> Source;  // as Open made it; nullptr when Open raised
  int64_t Start = 0;                // its position then
  bool Whole = false;               // its rest read whole into the job's input
  int Steps = 0;                    // the progress reports that reading passed
  std::exception_ptr Error;         // what Open or reading raised
  // A large file, which the read-ahead only opens: the first blocks that
  // the thread that adds started while the entry before it ended, and
  // where reading them left off (Source stays at Start meanwhile).
  std::optional<TBlockReader> Blocks;
  std::vector<std::shared_ptr<TDeflateJob>> Started;  // (empty, it costs nothing: most files have none)
  int64_t Resume = 0;
};

// A file asked for ahead of its add.
struct TZipAheadFile {
  int64_t Bytes = 0;   // what it may hold, by its size as the caller knew it
  bool Large = false;  // by that size
  bool Taken = false;  // by its add (else waiting, or dropped)
  std::shared_ptr<TZipAheadRead> Read;
  std::shared_ptr<TDeflateJob> Job;
};

TZipCompressor::TZipCompressor() : FThreads(AvailableCores()), FDeflate(std::make_unique<TDeflateState>()) {}
TZipCompressor::~TZipCompressor() = default;

void TZipCompressor::SetThreads(int Threads) {
  const int threads = Threads > 0 ? Threads : AvailableCores();
  if (threads == FThreads) return;
  DropReadAhead();
  FWorkers.reset();
  FThreads = threads;
}

TDeflateWorkers& TZipCompressor::Workers() {
  if (!FWorkers) FWorkers = std::make_unique<TDeflateWorkers>(FThreads);
  return *FWorkers;
}

uint64_t TZipCompressor::WriteWhole(TDeflateJob& Job, TStream& Out, uint64_t Pos, TLocalFile& Local) {
  Local.Crc32 = 0;
  Local.CompressedSize = Local.UncompressedSize = 0;
  Out.SetPosition(static_cast<int64_t>(Pos));
  if (Job.InputSize == 0) return WriteEmpty(Out, Local);
  Local.Method = ZipMethodDeflate;
  Local.Crc32 = Job.Crc;
  Local.CompressedSize = Job.Output.size();
  Local.UncompressedSize = Job.InputSize;
  // Written with one write: most entries are small.
  FOutput = EncodeLocalHeader(Local, false);
  const uint64_t headerSize = FOutput.size();
  FOutput += Job.Output;
  WriteZipBytes(Out, FOutput.data(), static_cast<int64_t>(FOutput.size()));
  return headerSize + Job.Output.size();
}

uint64_t TZipCompressor::WriteEntry(TStream& Out, uint64_t Pos, TLocalFile& Local, TStream& Source,
                                    int64_t ExpectedSize, int Level, const TZipCompressProgress& Progress,
                                    const TZipReadAhead& Ahead) {
  if (Ahead && Take(Ahead)) {
    TZipAheadRead& read = *Ahead.FFile->Read;
    TDeflateJob& job = *Ahead.FFile->Job;
    if (read.Source.get() == &Source && Source.Position() == read.Start && job.Level == Level) {
      if (read.Blocks) return WriteBlocks(Out, Pos, Local, Source, ExpectedSize, Level, Progress, &read);
      if (read.Whole || read.Error) {
        for (int step = 1; step <= read.Steps; ++step)
          if (Progress) Progress(step * ReportBytes, ExpectedSize);
        if (read.Error) std::rethrow_exception(read.Error);
        if (job.Error) std::rethrow_exception(job.Error);
        const uint64_t size = WriteWhole(job, Out, Pos, Local);
        Source.Seek(static_cast<int64_t>(job.InputSize), soCurrent);
        return size;
      }
    }
  }
  if (ExpectedSize > SplitBytes) return WriteBlocks(Out, Pos, Local, Source, ExpectedSize, Level, Progress, nullptr);
  TDeflateJob job;
  job.Level = Level;
  ReadInput(Source, ExpectedSize, job.Input, [&](int64_t Done) {
    if (Progress) Progress(Done, ExpectedSize);
  });
  if (!job.Input.empty()) FDeflate->Deflate(job);
  return WriteWhole(job, Out, Pos, Local);
}

void TZipCompressor::Cancel(const std::shared_ptr<TDeflateJob>& Job) {
  if (FWorkers) FWorkers->Cancel(Job);
}

// --- Reading ahead ----------------------------------------------------------------

bool TZipCompressor::ReadAhead(TZipOpenSource Open, int64_t ExpectedSize, int Level, TZipReadAhead& Ahead) {
  Ahead = {};
  if (FThreads <= 1) return false;
  if (ExpectedSize < 0) return true;
  // A large file is only opened ahead, and holds its handle until its add:
  // one besides the next to be added.
  const bool large = ExpectedSize > SplitBytes;
  if (large && std::any_of(FAhead.begin() + (FAhead.empty() ? 0 : 1), FAhead.end(),
                           [](const std::shared_ptr<TZipAheadFile>& File) { return File->Large; }))
    return false;
  // Files enough that the other threads keep busy while one deflates a
  // larger one (64 a thread: more, waiting with their deflated bytes, cost
  // memory and gained no speed on the sets measured), and no more bytes
  // than two of the largest files read whole a thread.
  const int64_t bytes = large ? 0 : ExpectedSize;
  if (!FAhead.empty() && (FAhead.size() >= 64 * static_cast<size_t>(FThreads) ||
                          FAheadBytes + bytes > 2 * SplitBytes * FThreads))
    return false;
  auto file = std::make_shared<TZipAheadFile>();
  file->Bytes = bytes;
  file->Large = large;
  file->Read = std::make_shared<TZipAheadRead>();
  file->Job = std::make_shared<TDeflateJob>();
  file->Job->Level = Level;
  file->Job->DropInput = true;
  file->Job->Load = [Open = std::move(Open), ExpectedSize, read = file->Read](std::string& Input) {
    try {
      read->Source = Open();
      TStream& source = *read->Source;
      read->Start = source.Position();
      // A large file is read in blocks by the thread that adds; one grown
      // since the caller knew it by its add, so that what is kept ahead
      // stays within its bounds.
      const int64_t size = source.Size() - read->Start;
      if (size > SplitBytes || size > ExpectedSize) return false;
      try {
        ReadInput(source, size, Input, [&](int64_t) { ++read->Steps; });
        read->Whole = true;
      } catch (...) {
        read->Error = std::current_exception();
      }
      // Its add finds it where it was opened, and takes what was read.
      source.Seek(read->Start, soBeginning);
      return read->Whole;
    } catch (...) {
      read->Error = std::current_exception();
      return false;
    }
  };
  Workers().Submit(file->Job);
  FAhead.push_back(file);
  FAheadBytes += bytes;
  Ahead.FFile = std::move(file);
  return true;
}

void TZipCompressor::Drop(TZipAheadFile& File) {
  Cancel(File.Job);
  for (const std::shared_ptr<TDeflateJob>& block : File.Read->Started) Cancel(block);
}

void TZipCompressor::StartNextBlocks(size_t InFlight, int Level) {
  if (FAhead.empty() || !FAhead.front()->Large || !Workers().Done(*FAhead.front()->Job)) return;
  TZipAheadRead& read = *FAhead.front()->Read;
  if (!read.Source || read.Whole || read.Error || FAhead.front()->Job->Level != Level) return;
  TStream& source = *read.Source;
  if (!read.Blocks) {
    const int64_t size = source.Size() - read.Start;
    if (size <= SplitBytes) return;
    read.Blocks.emplace(size, Level, true);
    read.Resume = read.Start;
  }
  const size_t inFlightMax = 2 * static_cast<size_t>(FThreads);
  try {
    source.Seek(read.Resume, soBeginning);
    while (!read.Blocks->Ended() && InFlight + read.Started.size() < inFlightMax) {
      std::shared_ptr<TDeflateJob> block = read.Blocks->Next(source);
      if (read.Blocks->Read() == 0) break;  // an empty entry
      Workers().Submit(block);
      read.Started.push_back(std::move(block));
    }
  } catch (...) {
    read.Error = std::current_exception();  // raised where its add reads next
  }
  read.Resume = source.Position();
  source.Seek(read.Start, soBeginning);
}

void TZipCompressor::DropReadAhead() {
  for (const std::shared_ptr<TZipAheadFile>& a : FAhead) Drop(*a);
  FAhead.clear();
  FAheadBytes = 0;
}

bool TZipCompressor::Take(const TZipReadAhead& Ahead) {
  TZipAheadFile& file = *Ahead.FFile;
  const auto it = std::find(FAhead.begin(), FAhead.end(), Ahead.FFile);
  if (it != FAhead.end()) {
    // Files asked for before this one were not added after all.
    for (auto p = FAhead.begin(); p != it; ++p) Drop(**p);
    for (auto p = FAhead.begin(); p != it + 1; ++p) FAheadBytes -= (*p)->Bytes;
    FAhead.erase(FAhead.begin(), it + 1);
    Workers().Wait(*file.Job);
    file.Taken = true;
  }
  return file.Taken;
}

std::shared_ptr<TStream> TZipCompressor::TakeSource(const TZipReadAhead& Ahead) {
  if (!Ahead || !Take(Ahead)) return nullptr;
  const TZipAheadRead& read = *Ahead.FFile->Read;
  if (!read.Source && read.Error) std::rethrow_exception(read.Error);
  return read.Source;
}

// A large entry: blocks read in the calling thread (the first ones, when
// Ahead is given, maybe while the entry before it ended), deflated on the
// workers (a bounded number in flight), written in order as they come back.
uint64_t TZipCompressor::WriteBlocks(TStream& Out, uint64_t Pos, TLocalFile& Local, TStream& Source,
                                     int64_t ExpectedSize, int Level, const TZipCompressProgress& Progress,
                                     TZipAheadRead* Ahead) {
  const uint64_t limit = static_cast<uint64_t>(ExpectedSize);
  const bool parallel = FThreads > 1;
  const size_t inFlightMax = parallel ? 2 * static_cast<size_t>(FThreads) : 1;
  std::deque<std::shared_ptr<TDeflateJob>> inFlight;
  TBlockReader reader(limit, Level, parallel);
  std::exception_ptr readError;  // what reading ahead raised, for the read that follows
  if (Ahead) {
    reader = std::move(*Ahead->Blocks);
    inFlight.assign(Ahead->Started.begin(), Ahead->Started.end());
    Ahead->Started.clear();
    readError = std::exchange(Ahead->Error, nullptr);
    Source.Seek(Ahead->Resume, soBeginning);
  }
  auto readBlock = [&] {
    if (readError) std::rethrow_exception(readError);
    return reader.Next(Source);
  };
  auto start = [&](std::shared_ptr<TDeflateJob> Job) {
    if (parallel) {
      Workers().Submit(Job);
    } else {
      FDeflate->Deflate(*Job);
    }
    inFlight.push_back(std::move(Job));
  };

  Local.Crc32 = 0;
  Local.CompressedSize = Local.UncompressedSize = 0;
  Out.SetPosition(static_cast<int64_t>(Pos));
  std::shared_ptr<TDeflateJob> first = inFlight.empty() && !reader.Ended() ? readBlock() : nullptr;
  if (reader.Read() == 0) return WriteEmpty(Out, Local);

  const bool zip64 = limit >= Zip32Max || BlocksBound(limit) >= Zip32Max;
  Local.Method = ZipMethodDeflate;
  if (zip64) Local.VersionNeeded = std::max(Local.VersionNeeded, Zip64Version);
  const std::string header = EncodeLocalHeader(Local, zip64);
  WriteZipBytes(Out, header.data(), static_cast<int64_t>(header.size()));

  uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  uint64_t consumed = 0, produced = 0;
  try {
    if (first) start(std::move(first));
    for (;;) {
      while (!reader.Ended() && inFlight.size() < inFlightMax) start(readBlock());
      // While this entry's last blocks are deflated, the next one's first.
      if (parallel && reader.Ended()) StartNextBlocks(inFlight.size(), Level);
      if (inFlight.empty()) break;
      const std::shared_ptr<TDeflateJob> job = std::move(inFlight.front());
      inFlight.pop_front();
      if (parallel) FWorkers->Wait(*job);
      if (job->Error) std::rethrow_exception(job->Error);
      WriteZipBytes(Out, job->Output.data(), static_cast<int64_t>(job->Output.size()));
      crc = static_cast<uint32_t>(crc32_combine(crc, job->Crc, static_cast<z_off_t>(job->InputSize)));
      consumed += job->InputSize;
      produced += job->Output.size();
      if ((!inFlight.empty() || !reader.Ended()) && Progress) Progress(static_cast<int64_t>(consumed), ExpectedSize);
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
