// Timing of the zip writer: zips a folder of mixed files (one large file of
// table-like text and many small files, or with --libraries the set of the
// figures: a table of 1,000,000 records and copies of the system's library
// files) with TVxZip at level 9 (ctMaximum, what the backup worker uses) and
// at level 6 (ctNormal), in one thread and on every core the process may
// use, beside zlib's own deflate of the same data, Info-ZIP's zip -9 and -6,
// and tar piped into pigz on as many threads, where pigz is installed. Each
// measurement is repeated, the contenders taking turns within a round, and
// reported as the least, median and greatest time with the median's
// throughput; the speed-up of all cores over one thread is given per round,
// and the processor time each used (all threads; a child's for Info-ZIP
// and pigz). Run by hand:
//   arkiva_zip_bench [--large-mb N] [--small N] [--libraries] [--runs N]
//                    [--levels 9,6] [--threads N] [--only LIST]
//                    [--archives FOLDER] [--keep] [folder]
// --only names the contenders to run (zlib, one, all, infozip, pigz);
// --archives keeps each contender's last archive there, as
// <level>-<contender>.zip (.tar.gz for pigz), to compare builds by.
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

#include "arkiva/BackupFiles.h"
#include "arkiva/DeflateWorkers.h"
#include "arkiva/VxZip.h"
#include "rtl/Files.h"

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

// The set of the figures: a table of 1,000,000 records of 69 bytes (a
// dBASE table's rows of names, towns, amounts and dates, 69 MB) and, in 200
// folders of 100, copies of the files of /usr/lib: every third file under
// 250,000 bytes and every fifth over 4 MiB, in the order of their paths, up
// to 20,000 files in all (about 250 MB, a few of them over 4 MiB).
void MakeLibrariesFolder(const fs::path& Folder) {
  const char* names[] = {"Kovács", "Nagy", "Tóth", "Szabó", "Horváth", "Varga", "Kiss", "Molnár"};
  const char* cities[] = {"Pécs", "Érd", "Budapest", "Szeged", "Győr", ""};
  fs::create_directories(Folder / "tabla");
  {
    std::ofstream table(Folder / "tabla" / "PEOPLE.DBF", std::ios::binary);
    std::string rows;
    uint32_t seed = 1;
    char row[80];
    for (long r = 1; r <= 1000000; ++r) {
      seed = seed * 1103515245 + 12345;
      const std::string name = std::string(names[seed % 8]) + " " + std::to_string(r);
      std::snprintf(row, sizeof row, "%c%-20.20s%-12s%12.2f%5d%04u%02u%02u%c          ", seed % 17 ? ' ' : '*',
                    name.c_str(), cities[(seed >> 8) % 6], ((seed >> 4) % 2000000) / 100.0 - 10000,
                    static_cast<int>((seed >> 12) % 199) - 99, 1950 + (seed >> 7) % 70, 1 + (seed >> 9) % 12,
                    1 + (seed >> 11) % 28, (seed >> 5) % 2 ? 'T' : 'F');
      rows += row;
      if (rows.size() >= (1 << 20)) {
        table << rows;
        rows.clear();
      }
    }
    table << rows;
  }
  std::vector<std::pair<std::string, uintmax_t>> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator("/usr/lib", fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file(error) && !it->is_symlink(error) && ::access(it->path().c_str(), R_OK) == 0)
      found.emplace_back(it->path().string(), it->file_size(error));
  std::sort(found.begin(), found.end());
  std::vector<std::string> small, large;
  for (const auto& [path, size] : found) {
    if (size < 250000) small.push_back(path);
    if (size > (4u << 20) && size < 8000000) large.push_back(path);
  }
  std::vector<std::string> picked;
  for (size_t i = 2; i < small.size() && picked.size() < 19994; i += 3) picked.push_back(small[i]);
  for (size_t i = 4; i < large.size() && picked.size() < 20000; i += 5) picked.push_back(large[i]);
  for (size_t i = 0; i < picked.size(); ++i) {
    const fs::path dir = Folder / "konyvtar" / ("k" + std::to_string(1000 + i / 100).substr(1));
    fs::create_directories(dir);
    const std::string name = std::to_string(100000 + i).substr(1) + "-" + fs::path(picked[i]).filename().string();
    fs::copy_file(picked[i], dir / name);
  }
}

struct Files {
  std::vector<std::string> Paths;
  std::vector<int64_t> Sizes;  // as listed
  uint64_t Bytes = 0;
};

Files ListFiles(const fs::path& Folder) {
  Files f;
  for (const auto& e : fs::recursive_directory_iterator(Folder))
    if (e.is_regular_file()) f.Paths.push_back(e.path().string());
  std::sort(f.Paths.begin(), f.Paths.end());
  for (const std::string& path : f.Paths) {
    f.Sizes.push_back(static_cast<int64_t>(fs::file_size(path)));
    f.Bytes += f.Sizes.back();
  }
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
// are opened, read and deflated ahead while one is added, and each add
// takes the stream its read-ahead opened.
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
    for (ahead = std::max(ahead, i); ahead < F.Paths.size(); ++ahead) {
      const std::string& path = F.Paths[ahead];
      auto open = [path] { return std::make_shared<vx::TVxSourceStream>(path, path); };
      if (!zip.ReadAhead(open, F.Sizes[ahead], handles[ahead])) break;
    }
    const vx::TZipReadAhead handle = std::move(handles[i]);
    auto source = std::static_pointer_cast<vx::TVxSourceStream>(zip.TakeSource(handle));
    if (!source) source = std::make_shared<vx::TVxSourceStream>(F.Paths[i], F.Paths[i]);
    zip.AddItemUtf8(F.Paths[i], source->Attributes(), source.get(), vx::FileDateToDateTime(source->Time()), handle);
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

// tar of the folder piped into pigz at Level on Threads threads.
double WithPigz(const fs::path& Folder, int Level, int Threads, const std::string& Archive, uint64_t& Out) {
  const std::string command = "tar -cf - -C '" + Folder.parent_path().string() + "' '" +
                              Folder.filename().string() + "' | pigz -" + std::to_string(Level) + " -p " +
                              std::to_string(Threads) + " > '" + Archive + "'";
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "tar | pigz failed: %s\n", command.c_str());
  const double seconds = Seconds(start);
  Out = fs::file_size(Archive);
  return seconds;
}

bool HasPigz() { return std::system("command -v pigz > /dev/null 2>&1") == 0; }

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
  std::string Key;  // what --only names it by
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

// The timing of the named contender, nullptr when it did not run.
const Timing* Find(const std::vector<Timing>& Timings, const std::string& Key) {
  for (const Timing& t : Timings)
    if (t.Key == Key) return &t;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  int largeMb = 300, smallCount = 20000, runs = 5, threads = 0;
  std::vector<int> levels = {9, 6};
  std::string only = "zlib,one,all,infozip,pigz";
  bool keep = false, libraries = false;
  fs::path folder, archives;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--large-mb" && i + 1 < argc) {
      largeMb = std::atoi(argv[++i]);
    } else if (a == "--small" && i + 1 < argc) {
      smallCount = std::atoi(argv[++i]);
    } else if (a == "--libraries") {
      libraries = true;
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--threads" && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (a == "--levels" && i + 1 < argc) {
      levels.clear();
      std::stringstream list(argv[++i]);
      for (std::string level; std::getline(list, level, ',');) levels.push_back(std::atoi(level.c_str()));
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (a == "--archives" && i + 1 < argc) {
      archives = argv[++i];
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
    if (libraries) {
      std::printf("Making a table of 1,000,000 records and copies of /usr/lib's files in %s ...\n", folder.c_str());
      MakeLibrariesFolder(folder);
    } else {
      std::printf("Making %d MB of table text and %d small files in %s ...\n", largeMb, smallCount, folder.c_str());
      MakeFolder(folder, largeMb, smallCount);
    }
  }
  if (!archives.empty()) fs::create_directories(archives);
  const Files files = ListFiles(folder);
  auto wanted = [&](const std::string& Key) { return ("," + only + ",").find("," + Key + ",") != std::string::npos; };
  const bool pigz = HasPigz();
  std::printf("%zu files, %.1f MB; %d rounds; all cores: %d threads; load average %s\n", files.Paths.size(),
              files.Bytes / 1048576.0, runs, threads, LoadAverage().c_str());
  if (wanted("pigz"))
    std::printf(pigz ? "tar | pigz: pigz found, measured on %d threads\n"
                     : "tar | pigz: pigz not found, not measured\n",
                threads);
  // Into the page cache, a piece at a time: the process's peak memory is the contenders'.
  std::vector<char> piece(1 << 20);
  for (const std::string& p : files.Paths)
    for (std::ifstream in(p, std::ios::binary); in.read(piece.data(), piece.size()) || in.gcount() > 0;) {
    }

  for (int level : levels) {
    const vx::TZipCompressionType type = level == 9 ? vx::ctMaximum : level == 1 ? vx::ctFast : vx::ctNormal;
    const std::string all = std::to_string(threads) + " threads";
    // Each contender's archive: in the work folder, or kept in --archives.
    auto out = [&](const std::string& Key, const char* Extension) {
      return ((archives.empty() ? work : archives) / (std::to_string(level) + "-" + Key + Extension)).string();
    };
    std::vector<Timing> timings = {
        {"zlib", "zlib deflate + CRC only", [&](uint64_t& Out) { return ZlibOnly(files, level, Out); }, {}, {}, {}, 0},
        {"one", "TVxZip, one thread",
         [&](uint64_t& Out) { return WithVxZip(files, type, 1, out("one", ".zip"), Out); }, {}, {}, {}, 0},
        {"all", "TVxZip, " + all,
         [&](uint64_t& Out) { return WithVxZip(files, type, threads, out("all", ".zip"), Out); }, {}, {}, {}, 0},
        {"infozip", "Info-ZIP zip -" + std::to_string(level),
         [&](uint64_t& Out) { return WithInfoZip(folder, level, out("infozip", ".zip"), Out); }, {}, {}, {}, 0},
        {"pigz", "tar | pigz -" + std::to_string(level) + ", " + all,
         [&](uint64_t& Out) { return WithPigz(folder, level, threads, out("pigz", ".tar.gz"), Out); }, {}, {}, {}, 0},
    };
    std::erase_if(timings, [&](const Timing& T) {
      return !wanted(T.Key) || (T.Key == "pigz" && !pigz);
    });
    for (int round = 0; round < runs; ++round) {
      for (Timing& t : timings) {
        const double before = ProcessorSeconds(), callerBefore = ProcessorSeconds(RUSAGE_THREAD);
        t.Times.push_back(t.Run(t.Out));
        t.Processor.push_back(ProcessorSeconds() - before);
        t.Caller.push_back(ProcessorSeconds(RUSAGE_THREAD) - callerBefore);
      }
    }
    std::printf("\nLevel %d\n", level);
    for (const Timing& t : timings) Print(t, files.Bytes);
    const Timing *zlib = Find(timings, "zlib"), *one = Find(timings, "one"), *cores = Find(timings, "all"),
                 *piped = Find(timings, "pigz");
    if (one && cores) {
      std::vector<double> speedUps;
      for (int round = 0; round < runs; ++round) speedUps.push_back(one->Times[round] / cores->Times[round]);
      std::printf("%d threads over one: min %.2fx  median %.2fx  max %.2fx (per round)\n", threads,
                  *std::min_element(speedUps.begin(), speedUps.end()), Median(speedUps),
                  *std::max_element(speedUps.begin(), speedUps.end()));
      // On a machine that gives the process fewer cores than it has threads
      // the elapsed times cannot show the spread; the processor times bound it.
      const double processor = Median(cores->Processor), caller = Median(cores->Caller);
      std::printf("%d threads on %d idle cores at most %.2fx one thread's processor time (its calling thread's "
                  "share %.0f%%)\n",
                  threads, threads, Median(one->Processor) / std::max(caller, processor / threads),
                  100.0 * caller / processor);
    }
    if (zlib && one)
      std::printf("TVxZip, one thread, over zlib alone: %+.1f%% (medians)\n",
                  100.0 * (Median(one->Times) - Median(zlib->Times)) / Median(zlib->Times));
    if (cores && piped)
      std::printf("TVxZip, %s, over tar | pigz: %.2fx the time (medians)\n", all.c_str(),
                  Median(cores->Times) / Median(piped->Times));
  }
  std::printf("\nload average %s\n", LoadAverage().c_str());
  if (!keep) fs::remove_all(work);
  return 0;
}
