// Timing of a set of files put in place together: one large file and two
// small ones written over the earlier set in a folder, again and again
// (each round changes a byte, so that every file differs from the one it
// replaces). Gives the time of a whole set (Add of each file, then Commit)
// as the minimum, median and maximum of the rounds.
//
//   rtl_fileset_bench [--large-mb N] [--rounds N] [folder]
//
// The folder (a new one below the system's temporary folder when none is
// given) is left with the last set in it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rtl/DiskFileSets.h"

int main(int argc, char** argv) {
  std::size_t LargeMb = 64;
  int Rounds = 10;
  std::string Folder;
  for (int i = 1; i < argc; ++i) {
    const std::string Arg = argv[i];
    if (Arg == "--large-mb" && i + 1 < argc) LargeMb = std::strtoul(argv[++i], nullptr, 10);
    else if (Arg == "--rounds" && i + 1 < argc) Rounds = std::atoi(argv[++i]);
    else if (!Arg.starts_with("-") && Folder.empty()) Folder = Arg;
    else {
      std::fprintf(stderr, "usage: %s [--large-mb N] [--rounds N] [folder]\n", argv[0]);
      return 2;
    }
  }
  if (Folder.empty()) {
    std::string Made = (std::filesystem::temp_directory_path() / "vx-fileset-bench-XXXXXX").string();
    if (!::mkdtemp(Made.data())) {
      std::perror("mkdtemp");
      return 1;
    }
    Folder = Made;
  }
  std::filesystem::create_directories(Folder);
  std::string Large(LargeMb << 20, '\0');
  for (std::size_t i = 0; i < Large.size(); ++i) Large[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::string Small(4096, 's'), List(300, 'l');
  std::vector<double> Times;
  // Round 0 writes the first set, which later rounds replace.
  for (int Round = 0; Round <= Rounds; ++Round) {
    Large[Round % Large.size()] ^= 1;
    Small[Round % Small.size()] ^= 1;
    List[Round % List.size()] ^= 1;
    const auto Start = std::chrono::steady_clock::now();
    vx::TAtomicDiskFileSet Set;
    if (!Set.Add(Folder + "/large.dbf", Large) || !Set.Add(Folder + "/small.xml", Small) ||
        !Set.Add(Folder + "/list.txt", List) || !Set.Commit()) {
      std::perror("the set");
      return 1;
    }
    const std::chrono::duration<double, std::milli> Took = std::chrono::steady_clock::now() - Start;
    if (Round > 0) Times.push_back(Took.count());
  }
  std::sort(Times.begin(), Times.end());
  std::printf("a set of %zu MB and two small files over the earlier set, %d rounds: min %.1f ms, median %.1f ms, "
              "max %.1f ms (%s)\n",
              LargeMb, Rounds, Times.front(), Times[Times.size() / 2], Times.back(), Folder.c_str());
  return 0;
}
