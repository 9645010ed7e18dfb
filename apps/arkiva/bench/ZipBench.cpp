// Timing of the zip writer: zips a folder of mixed files (one large file of
// table-like text and many small files) with TVxZip at level 9 (ctMaximum,
// what the backup worker uses) and at level 6 (ctNormal), beside zlib's own
// deflate of the same data and Info-ZIP's zip -9 and -6, and prints the
// throughputs. Run by hand:
//   arkiva_zip_bench [--large-mb N] [--small N] [--keep] [folder]
// Without a folder it makes one in the temporary folder and removes it after.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>
#include <zlib.h>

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

double WithVxZip(const Files& F, vx::TZipCompressionType Type, const std::string& Archive) {
  const auto start = Clock::now();
  vx::TVxZip zip(nullptr);
  zip.SetCompressionType(Type);
  zip.SetSaveDriveName(true);
  zip.CreateArchive(Archive);
  for (const std::string& path : F.Paths) zip.AddFile(vx::FileNameFromDisk(path));
  zip.Close();
  return Seconds(start);
}

double WithInfoZip(const fs::path& Folder, int Level, const std::string& Archive) {
  fs::remove(Archive);
  const std::string command = "cd '" + Folder.parent_path().string() + "' && zip -q -r -" + std::to_string(Level) +
                              " '" + Archive + "' '" + Folder.filename().string() + "'";
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "zip failed: %s\n", command.c_str());
  return Seconds(start);
}

void Print(const char* What, double Seconds, uint64_t In, uint64_t Out) {
  std::printf("%-28s %8.2f s %9.1f MB/s  archive %8.1f MB (%.1f%%)\n", What, Seconds, In / 1048576.0 / Seconds,
              Out / 1048576.0, 100.0 * Out / In);
}

}  // namespace

int main(int argc, char** argv) {
  int largeMb = 300, smallCount = 20000;
  bool keep = false;
  fs::path folder;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--large-mb" && i + 1 < argc) largeMb = std::atoi(argv[++i]);
    else if (a == "--small" && i + 1 < argc) smallCount = std::atoi(argv[++i]);
    else if (a == "--keep") keep = true;
    else folder = a;
  }
  const bool made = folder.empty();
  const fs::path work = fs::temp_directory_path() / ("arkiva-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);
  if (made) {
    folder = work / "adatok";
    std::printf("Making %d MB of table text and %d small files in %s ...\n", largeMb, smallCount, folder.c_str());
    MakeFolder(folder, largeMb, smallCount);
  }
  const Files files = ListFiles(folder);
  std::printf("%zu files, %.1f MB\n", files.Paths.size(), files.Bytes / 1048576.0);
  for (const std::string& p : files.Paths) ReadAll(p);  // into the page cache

  const std::string archive = (work / "bench.zip").string();
  for (int level : {9, 6}) {
    uint64_t zlibOut = 0;
    const double zlib = ZlibOnly(files, level, zlibOut);
    const double ours = WithVxZip(files, level == 9 ? vx::ctMaximum : vx::ctNormal, archive);
    const uint64_t oursOut = fs::file_size(archive);
    const double info = WithInfoZip(folder, level, archive);
    const uint64_t infoOut = fs::file_size(archive);
    std::printf("\nLevel %d\n", level);
    Print("zlib deflate + CRC only", zlib, files.Bytes, zlibOut);
    Print("TVxZip", ours, files.Bytes, oursOut);
    Print(level == 9 ? "Info-ZIP zip -9" : "Info-ZIP zip -6", info, files.Bytes, infoOut);
    std::printf("TVxZip over zlib alone: %+.1f%%\n", 100.0 * (ours - zlib) / zlib);
  }
  if (!keep) fs::remove_all(work);
  return 0;
}
