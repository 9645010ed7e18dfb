// Timing of a set of files put in place together: one large file and two
// small ones written over the earlier set in a folder, again and again
// (each round changes a byte, so that every file differs from the one it
// replaces). Gives the time of a whole set (Add of each file, then Commit)
// as the minimum, median and maximum of the rounds.
//
//   rtl_fileset_bench [--large-mb N] [--rounds N] [--small] [--others N] [folder]
//
// --small: the set is one small file, for counting a save's system calls
// (strace -c, without -f: only the saving process is counted).
// --others N: N sets that another writer left in the folder, which still
// runs (a process that lives as long as the bench), each of another file;
// they are made by a process of their own, so that strace without -f
// counts none of that.
//
// The folder (a new one below the system's temporary folder when none is
// given) is left with the last set in it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rtl/Checksum64.h"
#include "rtl/DiskFileSets.h"
#include "rtl/DiskFiles.h"
#include "rtl/FileSetForms.h"
#include "rtl/WriterMarks.h"

namespace {

// Leaves Count sets of another writer in Folder, each of a file of its
// own with its kept earlier file, as a writer that ran into an error and
// could not put them back leaves them; the writer runs on (its process id:
// Writer) until the bench ends. False when they cannot be made.
bool LeaveOtherSets(const std::string& Folder, int Count, pid_t& Writer) {
  int Pipe[2];
  if (::pipe(Pipe) != 0) return false;
  Writer = ::fork();
  if (Writer == 0) {
    ::close(Pipe[0]);
    for (int i = 0; i < Count; ++i) {
      const std::string Mark = vx::NewWriterMark(), File = Folder + "/other" + std::to_string(i) + ".xml";
      const std::string Earlier = "earlier " + std::to_string(i), New = "new " + std::to_string(i);
      vx::TFileSetEntry F;
      F.Target = File;
      F.Temporary = vx::TemporaryPath(File, Mark, 255);
      F.Earlier = vx::TKeptFileIdentity{'-', {}, Earlier.size(), vx::Checksum64(Earlier)};
      F.Kept = vx::KeptPath(File, Mark, F.Earlier, 255);
      F.New = {New.size(), vx::Checksum64(New)};
      vx::TSetRecord Record;
      Record.Files = {F};
      Record.Folders = {{Folder, vx::MountFolderOf(Folder)}};
      // Written plainly: a save of this process would put its own sets back.
      std::ofstream(File, std::ios::binary) << New;
      std::ofstream(F.Kept, std::ios::binary) << Earlier;
      std::ofstream(Folder + "/" + std::string(vx::SetRecordMark) + Mark, std::ios::binary) << vx::RecordText(Record);
    }
    const char Made = 'm';
    if (::write(Pipe[1], &Made, 1) != 1) ::_exit(1);
    ::close(Pipe[1]);
    for (;;) ::pause();
  }
  ::close(Pipe[1]);
  char Made = 0;
  const bool Read = Writer > 0 && ::read(Pipe[0], &Made, 1) == 1;
  ::close(Pipe[0]);
  return Read && Made == 'm';
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t LargeMb = 64;
  int Rounds = 10, Others = 0;
  bool Small = false;
  std::string Folder;
  for (int i = 1; i < argc; ++i) {
    const std::string Arg = argv[i];
    if (Arg == "--large-mb" && i + 1 < argc) LargeMb = std::strtoul(argv[++i], nullptr, 10);
    else if (Arg == "--rounds" && i + 1 < argc) Rounds = std::atoi(argv[++i]);
    else if (Arg == "--others" && i + 1 < argc) Others = std::atoi(argv[++i]);
    else if (Arg == "--small") Small = true;
    else if (!Arg.starts_with("-") && Folder.empty()) Folder = Arg;
    else {
      std::fprintf(stderr, "usage: %s [--large-mb N] [--rounds N] [--small] [--others N] [folder]\n", argv[0]);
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
  pid_t Writer = -1;
  if (Others > 0 && !LeaveOtherSets(Folder, Others, Writer)) {
    std::perror("the other sets");
    return 1;
  }
  std::string Large(Small ? 0 : LargeMb << 20, '\0');
  for (std::size_t i = 0; i < Large.size(); ++i) Large[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::string Little(4096, 's'), List(300, 'l');
  std::vector<double> Times;
  // Round 0 writes the first set, which later rounds replace.
  for (int Round = 0; Round <= Rounds; ++Round) {
    if (!Large.empty()) Large[Round % Large.size()] ^= 1;
    Little[Round % Little.size()] ^= 1;
    List[Round % List.size()] ^= 1;
    const auto Start = std::chrono::steady_clock::now();
    vx::TAtomicDiskFileSet Set;
    const bool Added = Small ? Set.Add(Folder + "/small.xml", Little)
                             : Set.Add(Folder + "/large.dbf", Large) && Set.Add(Folder + "/small.xml", Little) &&
                                   Set.Add(Folder + "/list.txt", List);
    if (!Added || !Set.Commit()) {
      std::perror("the set");
      return 1;
    }
    const std::chrono::duration<double, std::milli> Took = std::chrono::steady_clock::now() - Start;
    if (Round > 0) Times.push_back(Took.count());
  }
  if (Writer > 0) {
    ::kill(Writer, SIGKILL);
    ::waitpid(Writer, nullptr, 0);
  }
  std::sort(Times.begin(), Times.end());
  if (Times.empty()) return 0;
  std::printf("a set of %s over the earlier set, %d rounds, %d other sets: min %.2f ms, median %.2f ms, "
              "max %.2f ms (%s)\n",
              Small ? "one small file" : (std::to_string(LargeMb) + " MB and two small files").c_str(), Rounds, Others,
              Times.front(), Times[Times.size() / 2], Times.back(), Folder.c_str());
  return 0;
}
