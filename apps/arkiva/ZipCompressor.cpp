#include "arkiva/ZipCompressor.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

#include "arkiva/DeflateWorkers.h"
#include "rtl/FileHandles.h"
#include "rtl/FileStamp.h"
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
  DropReadAhead();
  FWorkers.reset();
  FThreads = threads;
}

TDeflateWorkers& TZipCompressor::Workers() {
  if (!FWorkers) FWorkers = std::make_unique<TDeflateWorkers>(FThreads);
  return *FWorkers;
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
                                    int64_t ExpectedSize, int Level, const TZipCompressProgress& Progress,
                                    const TZipReadAhead& Ahead) {
  int64_t reported = 0;
  if (const std::shared_ptr<TDeflateJob> ahead = Ahead ? TakeAhead(Ahead, Source, ExpectedSize, Level) : nullptr) {
    // The reports that reading the file would have given, in their order;
    // a file that changes meanwhile is read after all, as it would have been.
    bool unchanged = true;
    for (int64_t done = ReportBytes; unchanged && done < ExpectedSize; done += ReportBytes) {
      if (Progress) Progress(done, ExpectedSize);
      reported = done;
      unchanged = StillAsRead(*Ahead.FFile);
    }
    if (unchanged) {
      const uint64_t size = WriteWhole(*ahead, Out, Pos, Local);
      Source.Seek(ExpectedSize, soBeginning);
      return size;
    }
  }
  // Progress already reported from what was read ahead is not reported again.
  const TZipCompressProgress progress =
      reported == 0 || !Progress ? Progress : [&](int64_t Current, int64_t Total) {
        if (Current > reported) Progress(Current, Total);
      };
  if (ExpectedSize > SplitBytes) return WriteBlocks(Out, Pos, Local, Source, ExpectedSize, Level, progress);
  const std::shared_ptr<TDeflateJob> job = ReadWhole(Source, ExpectedSize, Level, progress);
  if (!job->Input.empty()) FDeflate->Deflate(*job);
  return WriteWhole(*job, Out, Pos, Local);
}

void TZipCompressor::Cancel(const std::shared_ptr<TDeflateJob>& Job) {
  if (FWorkers) FWorkers->Cancel(Job);
}

// --- Reading ahead ----------------------------------------------------------------

// What a worker found of a file it read ahead.
struct TZipFileStamp {
  bool Read = false;  // read whole, unchanged while read
  TFileStamp File;  // as it was read
};

// A file asked for ahead of its add.
struct TZipAheadFile {
  std::string DiskPath;
  int64_t Bytes = 0;                     // its size when asked for
  std::shared_ptr<TZipFileStamp> Stamp;  // filled by the worker that reads the file
  std::shared_ptr<TDeflateJob> Job;
};

namespace {

// Reads the whole file at DiskPath into Input, noting what it was.
bool LoadFile(const std::string& DiskPath, std::string& Input, TZipFileStamp& Stamp);

}  // namespace

bool TZipCompressor::ReadAhead(const std::string& DiskPath, int Level, TZipReadAhead& Ahead) {
  Ahead = {};
  if (FThreads <= 1) return false;
  const TFileStamp st = FileStampOnDisk(DiskPath);
  if (st.Kind != fkFile || st.Size > SplitBytes) return true;
  // A few files a thread, so that none waits for the next; no more bytes
  // than two of the largest entries a thread.
  if (!FAhead.empty() && (FAhead.size() >= 4 * static_cast<size_t>(FThreads) ||
                          FAheadBytes + st.Size > 2 * SplitBytes * FThreads))
    return false;
  auto file = std::make_shared<TZipAheadFile>();
  file->DiskPath = DiskPath;
  file->Bytes = st.Size;
  file->Stamp = std::make_shared<TZipFileStamp>();
  file->Job = std::make_shared<TDeflateJob>();
  file->Job->Level = Level;
  file->Job->Load = [DiskPath, stamp = file->Stamp](std::string& Input) { return LoadFile(DiskPath, Input, *stamp); };
  Workers().Submit(file->Job);
  FAhead.push_back(file);
  FAheadBytes += st.Size;
  Ahead.FFile = std::move(file);
  return true;
}

void TZipCompressor::DropReadAhead() {
  for (const std::shared_ptr<TZipAheadFile>& a : FAhead) Cancel(a->Job);
  FAhead.clear();
  FAheadBytes = 0;
}

std::shared_ptr<TDeflateJob> TZipCompressor::TakeAhead(const TZipReadAhead& Ahead, TStream& Source,
                                                       int64_t ExpectedSize, int Level) {
  const auto it = std::find(FAhead.begin(), FAhead.end(), Ahead.FFile);
  if (it == FAhead.end()) return nullptr;  // dropped already
  // Files asked for before this one were not added after all.
  for (auto p = FAhead.begin(); p != it; ++p) Cancel((*p)->Job);
  for (auto p = FAhead.begin(); p != it + 1; ++p) FAheadBytes -= (*p)->Bytes;
  FAhead.erase(FAhead.begin(), it + 1);

  const TZipAheadFile& file = *Ahead.FFile;
  Workers().Wait(*file.Job);
  if (file.Job->Error || !file.Stamp->Read || file.Job->Level != Level || Source.Position() != 0 ||
      ExpectedSize != file.Stamp->File.Size || !StillAsRead(file))
    return nullptr;
  return file.Job;
}

bool TZipCompressor::StillAsRead(const TZipAheadFile& File) {
  return FileStampOnDisk(File.DiskPath) == File.Stamp->File;
}

namespace {

bool LoadFile(const std::string& DiskPath, std::string& Input, TZipFileStamp& Stamp) {
  const int handle = FileOpenOnDisk(DiskPath, fmOpenRead | fmShareDenyNone);
  if (handle < 0) return false;
  Stamp.File = FileGetStamp(handle);
  bool read = Stamp.File.Kind == fkFile && Stamp.File.Size <= TZipCompressor::SplitBytes;
  if (read) {
    Input.resize(static_cast<size_t>(Stamp.File.Size));
    size_t done = 0;
    while (done < Input.size()) {
      const int n = FileRead(handle, Input.data() + done, static_cast<int>(Input.size() - done));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    read = done == Input.size() && FileGetStamp(handle) == Stamp.File;
  }
  FileClose(handle);
  Stamp.Read = read;
  return read;
}

}  // namespace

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
