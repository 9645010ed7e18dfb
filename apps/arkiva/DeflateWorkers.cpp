#include "arkiva/DeflateWorkers.h"

#include <algorithm>
#include <sched.h>
#include <zlib.h>

#include "rtl/Exceptions.h"

namespace vx {

struct TDeflateState::TStream {
  static constexpr int None = -2;
  z_stream Z{};
  int Level = None;
  // Where a flushed piece is deflated before its bytes are copied out.
  std::string Room;

  ~TStream() {
    if (Level != None) deflateEnd(&Z);
  }
  z_stream& Start(int NewLevel) {
    if (Level == NewLevel) {
      deflateReset(&Z);
      return Z;
    }
    if (Level != None) deflateEnd(&Z);
    Level = None;
    Z = z_stream{};
    if (deflateInit2(&Z, NewLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw EOutOfMemory("Cannot start the deflate compressor");
    Level = NewLevel;
    return Z;
  }
};

TDeflateState::TDeflateState() : FStream(std::make_unique<TStream>()) {}
TDeflateState::~TDeflateState() = default;

void TDeflateState::Deflate(TDeflateJob& Job) {
  z_stream& z = FStream->Start(Job.Level);
  Job.InputSize = Job.Input.size();
  const auto* input = reinterpret_cast<const Bytef*>(Job.Input.data());
  Job.Crc = static_cast<uint32_t>(crc32_z(crc32(0, nullptr, 0), input, Job.Input.size()));
  if (!Job.Dictionary.empty() &&
      deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(Job.Dictionary.data()),
                           static_cast<uInt>(Job.Dictionary.size())) != Z_OK)
    throw Exception("Deflate compression failed");
  z.next_in = const_cast<Bytef*>(input);
  z.avail_in = static_cast<uInt>(Job.Input.size());
  const int flush = Job.Last ? Z_FINISH : Z_SYNC_FLUSH;
  // A flush that fills its room to the last byte would be written twice
  // when deflate is called again, so a flushed piece has room for the most
  // it can give: this thread's, kept from piece to piece, its bytes copied
  // out after. A stream's end is written alike whatever the room, so its
  // room is what most data deflate to, grown when more comes. Either way a
  // piece that waits for its turn holds no more than its deflated bytes.
  std::string& room = Job.Last ? Job.Output : FStream->Room;
  room.resize(Job.Last ? Job.Input.size() / 2 + 1024 : std::max(room.size(), deflateBound(&z, Job.Input.size()) + 16));
  size_t used = 0;
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(room.data() + used);
    z.avail_out = static_cast<uInt>(room.size() - used);
    const int rc = deflate(&z, flush);
    if (rc == Z_STREAM_ERROR) throw Exception("Deflate compression failed");
    used = room.size() - z.avail_out;
    // A flush is complete when deflate leaves output room unused.
    if (Job.Last ? rc == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0) break;
    if (z.avail_out == 0) room.resize(room.size() * 2);
  }
  if (Job.Last) {
    Job.Output.resize(used);
    if (Job.DropInput) Job.Output.shrink_to_fit();
  } else {
    Job.Output.assign(room, 0, used);
  }
  if (Job.DropInput) std::string().swap(Job.Input);
}

TDeflateWorkers::TDeflateWorkers(int Threads) {
  for (int i = 0; i < Threads; ++i) FThreads.emplace_back([this] { Run(); });
}

TDeflateWorkers::~TDeflateWorkers() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStopping = true;
    FQueue.clear();
  }
  FWork.notify_all();
  for (std::thread& t : FThreads) t.join();
}

void TDeflateWorkers::Submit(std::shared_ptr<TDeflateJob> Job) {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FQueue.push_back(std::move(Job));
  }
  FWork.notify_one();
}

void TDeflateWorkers::Wait(const TDeflateJob& Job) {
  std::unique_lock<std::mutex> lock(FMutex);
  FFinished.wait(lock, [&] { return Job.Finished; });
}

bool TDeflateWorkers::Done(const TDeflateJob& Job) {
  std::lock_guard<std::mutex> lock(FMutex);
  return Job.Finished;
}

void TDeflateWorkers::Cancel(const std::shared_ptr<TDeflateJob>& Job) {
  std::lock_guard<std::mutex> lock(FMutex);
  const auto it = std::find(FQueue.begin(), FQueue.end(), Job);
  if (it != FQueue.end()) FQueue.erase(it);
}

void TDeflateWorkers::Run() {
  TDeflateState state;
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    FWork.wait(lock, [this] { return FStopping || !FQueue.empty(); });
    if (FQueue.empty()) return;
    std::shared_ptr<TDeflateJob> job = std::move(FQueue.front());
    FQueue.pop_front();
    lock.unlock();
    try {
      if (!job->Load || job->Load(job->Input)) state.Deflate(*job);
    } catch (...) {
      job->Error = std::current_exception();
    }
    lock.lock();
    job->Finished = true;
    FFinished.notify_all();
  }
}

int AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::max(1u, std::thread::hardware_concurrency());
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace vx
