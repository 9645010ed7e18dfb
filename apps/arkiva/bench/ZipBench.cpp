// Timing of the zip writer: zips a folder of mixed files (one large file of
// table-like text and many small files) with TVxZip at level 9 (ctMaximum,
// what the backup worker uses) and at level 6 (ctNormal), in one thread and
// on every core the process may use, beside zlib's own deflate of the same
// data and Info-ZIP's zip -9 and -6. Each measurement is repeated, the
// contenders taking turns within a round, and reported as the least, median
// and greatest time with the median's throughput; the speed-up of all cores
// over one thread is given per round, and the processor time each used
// (all threads; a child's for Info-ZIP). Run by hand:
//   arkiva_zip_bench [--large-mb N] [--small N] [--runs N] [--levels 9,6]
//                    [--threads N] [--keep] [folder]
// Without a folder it makes one in the temporary folder and removes it after.
// The machine's load average is printed before and after: on a shared
// machine, compare figures taken alternately with the build to compare.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include "arkiva/DeflateWorkers.h"
#include "arkiva/VxZip.h"
#include "rtl/TextConv.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point Start) { return std::chrono::duration<double>(Clock::now() - Start).count(); }

void MakeFolder(const fs::path& Folder, int LargeMb, int SmallCount) {
  std::mt19937 random(42);
  const char* names[] = {"Kovács", "Nagy", "Szabó", "Tóth", "Varga", "Kiss", "Molnár", "Németh"};
  fs::create_directories(Folder);
  {
    std::ofstream big(Folder / "forgalom.csv", std::ios::binary);
    std::string row;
    const uint64_t target = uint64_t(LargeMb) << 20;
    uint64_t written = 0;
    for (long i = 0; written < target; ++i) {
      row = std::to_string(i) + ";" + names[random() % 8] + " " + names[random() % 8] + ";2024." +
            std::to_string(1 + random() % 12) + "." + std::to_string(1 + random() % 28) + ";" +
            std::to_string(random() % 1000000) + "," + std::to_string(random() % 100) + ";" +
            std::to_string(random() % 5000) + ";Budapest\r\n";
      big << row;
      written += row.size();
    }
  }
  for (int i = 0; i < SmallCount; ++i) {
    const fs::path dir = Folder / ("mappa" + std::to_string(i / 100));
    if (i % 100 == 0) fs::create_directories(dir);
    std::ofstream out(dir / ("file" + std::to_string(i) + (i % 4 == 3 ? ".bin" : ".txt")), std::ios::binary);
    const size_t size = 100 + random() % 8000;
    std::string data;
    if (i % 4 == 3) {
      for (size_t k = 0; k < size; ++k) data += static_cast<char>(random());
    } else {
      while (data.size() < size) data += std::string(names[random() % 8]) + " " + std::to_string(random() % 10000) + "\n";
    }
    out << data;
  }
}

struct Files {
  std::vector<std::string> Paths;
  uint64_t Bytes = 0;
};

Files ListFiles(const fs::path& Folder) {
  Files f;
  for (const auto& e : fs::recursive_directory_iterator(Folder)) {
    if (!e.is_regular_file()) continue;
    f.Paths.push_back(e.path().string());
    f.Bytes += e.file_size();
  }
  std::sort(f.Paths.begin(), f.Paths.end());
  return f;
}

std::string ReadAll(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// zlib alone: raw deflate of every file at Level, data already in memory
// (read beforehand, untimed), one deflate state reused. Returns seconds.
double ZlibOnly(const Files& F, int Level, uint64_t& Out) {
  z_stream z{};
  deflateInit2(&z, Level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(1 << 18, '\0');
  double total = 0;
  Out = 0;
  for (const std::string& path : F.Paths) {
    const std::string data = ReadAll(path);
    const auto start = Clock::now();
    deflateReset(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int rc;
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      rc = deflate(&z, Z_FINISH);
      Out += out.size() - z.avail_out;
    } while (rc != Z_STREAM_END);
    crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    total += Seconds(start);
  }
  deflateEnd(&z);
  return total;
}

// The files into an archive as the backup worker adds them: the next files
// are read ahead while one is added.
double WithVxZip(const Files& F, vx::TZipCompressionType Type, int Threads, const std::string& Archive,
                 uint64_t& Out) {
  const auto start = Clock::now();
  vx::TVxZip zip(nullptr);
  zip.SetThreads(Threads);
  zip.SetCompressionType(Type);
  zip.SetSaveDriveName(true);
  zip.CreateArchive(Archive);
  std::vector<vx::TZipReadAhead> handles(F.Paths.size());
  size_t ahead = 0;
  for (size_t i = 0; i < F.Paths.size(); ++i) {
    for (ahead = std::max(ahead, i); ahead < F.Paths.size() && zip.ReadAhead(F.Paths[ahead], handles[ahead]);
         ++ahead) {
    }
    const vx::TZipReadAhead handle = std::move(handles[i]);
    const std::string name = vx::FileNameFromDisk(F.Paths[i]);
    zip.AddFileAs(name, name, handle);
  }
  zip.Close();
  const double seconds = Seconds(start);
  Out = fs::file_size(Archive);
  return seconds;
}

double WithInfoZip(const fs::path& Folder, int Level, const std::string& Archive, uint64_t& Out) {
  fs::remove(Archive);
  const std::string command = "cd '" + Folder.parent_path().string() + "' && zip -q -r -" + std::to_string(Level) +
                              " '" + Archive + "' '" + Folder.filename().string() + "'";
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "zip failed: %s\n", command.c_str());
  const double seconds = Seconds(start);
  Out = fs::file_size(Archive);
  return seconds;
}

double ProcessorSeconds(int Who) {
  struct rusage u {};
  getrusage(Who, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor seconds used so far by this process and by its finished children.
double ProcessorSeconds() { return ProcessorSeconds(RUSAGE_SELF) + ProcessorSeconds(RUSAGE_CHILDREN); }

// The times of one contender over the rounds: elapsed, processor time over
// all its threads, and the calling thread's share of it (the part that does
// not spread over the cores); and its archive's size.
struct Timing {
  std::string Name;
  std::function<double(uint64_t&)> Run;
  std::vector<double> Times, Processor, Caller;
  uint64_t Out = 0;
};

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  const size_t n = V.size();
  return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

void Print(const Timing& T, uint64_t In) {
  const double median = Median(T.Times);
  std::printf("%-24s min %6.2f  median %6.2f  max %6.2f s  %6.1f MB/s  processor %6.2f s (calling thread %6.2f)  "
              "archive %6.1f MB (%.2f%%)\n",
              T.Name.c_str(), *std::min_element(T.Times.begin(), T.Times.end()), median,
              *std::max_element(T.Times.begin(), T.Times.end()), In / 1048576.0 / median, Median(T.Processor),
              Median(T.Caller), T.Out / 1048576.0, 100.0 * T.Out / In);
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
  int largeMb = 300, smallCount = 20000, runs = 5, threads = 0;
  std::vector<int> levels = {9, 6};
  bool keep = false;
  fs::path folder;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--large-mb" && i + 1 < argc) {
      largeMb = std::atoi(argv[++i]);
    } else if (a == "--small" && i + 1 < argc) {
      smallCount = std::atoi(argv[++i]);
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--threads" && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (a == "--levels" && i + 1 < argc) {
      levels.clear();
      std::stringstream list(argv[++i]);
      for (std::string level; std::getline(list, level, ',');) levels.push_back(std::atoi(level.c_str()));
    } else if (a == "--keep") {
      keep = true;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    } else {
      folder = a;
    }
  }
  if (threads <= 0) threads = vx::AvailableCores();
  const bool made = folder.empty();
  const fs::path work = fs::temp_directory_path() / ("arkiva-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);
  if (made) {
    folder = work / "adatok";
    std::printf("Making %d MB of table text and %d small files in %s ...\n", largeMb, smallCount, folder.c_str());
    MakeFolder(folder, largeMb, smallCount);
  }
  const Files files = ListFiles(folder);
  std::printf("%zu files, %.1f MB; %d rounds; all cores: %d threads; load average %s\n", files.Paths.size(),
              files.Bytes / 1048576.0, runs, threads, LoadAverage().c_str());
  for (const std::string& p : files.Paths) ReadAll(p);  // into the page cache

  const std::string archive = (work / "bench.zip").string();
  for (int level : levels) {
    const vx::TZipCompressionType type = level == 9 ? vx::ctMaximum : level == 1 ? vx::ctFast : vx::ctNormal;
    std::vector<Timing> timings = {
        {"zlib deflate + CRC only", [&](uint64_t& Out) { return ZlibOnly(files, level, Out); }, {}, {}, {}, 0},
        {"TVxZip, one thread", [&](uint64_t& Out) { return WithVxZip(files, type, 1, archive, Out); }, {}, {}, {}, 0},
        {"TVxZip, " + std::to_string(threads) + " threads",
         [&](uint64_t& Out) { return WithVxZip(files, type, threads, archive, Out); }, {}, {}, {}, 0},
        {"Info-ZIP zip -" + std::to_string(level),
         [&](uint64_t& Out) { return WithInfoZip(folder, level, archive, Out); }, {}, {}, {}, 0},
    };
    std::vector<double> speedUps;
    for (int round = 0; round < runs; ++round) {
      for (Timing& t : timings) {
        const double before = ProcessorSeconds(), callerBefore = ProcessorSeconds(RUSAGE_THREAD);
        t.Times.push_back(t.Run(t.Out));
        t.Processor.push_back(ProcessorSeconds() - before);
        t.Caller.push_back(ProcessorSeconds(RUSAGE_THREAD) - callerBefore);
      }
      speedUps.push_back(timings[1].Times.back() / timings[2].Times.back());
    }
    std::printf("\nLevel %d\n", level);
    for (const Timing& t : timings) Print(t, files.Bytes);
    std::printf("%d threads over one: min %.2fx  median %.2fx  max %.2fx (per round)\n", threads,
                *std::min_element(speedUps.begin(), speedUps.end()), Median(speedUps),
                *std::max_element(speedUps.begin(), speedUps.end()));
    // On a machine that gives the process fewer cores than it has threads
    // the elapsed times cannot show the spread; the processor times bound it.
    const double processor = Median(timings[2].Processor), caller = Median(timings[2].Caller);
    std::printf("%d threads on %d idle cores at most %.2fx one thread's processor time (its calling thread's share "
                "%.0f%%)\n",
                threads, threads, Median(timings[1].Processor) / std::max(caller, processor / threads),
                100.0 * caller / processor);
    std::printf("TVxZip, one thread, over zlib alone: %+.1f%% (medians)\n",
                100.0 * (Median(timings[1].Times) - Median(timings[0].Times)) / Median(timings[0].Times));
  }
  std::printf("\nload average %s\n", LoadAverage().c_str());
  if (!keep) fs::remove_all(work);
  return 0;
}
