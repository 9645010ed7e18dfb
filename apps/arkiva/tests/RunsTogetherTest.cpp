// Runs side by side, as several Arkiva programs make them. In each round two
// processes run two sets (a zip set and a copy set) and three more run a
// third set (built in a work folder, copied out and duplicated), all started
// at once, while one source file is rewritten shorter and shorter and another
// one grows. After every round every run's history line is there and every
// log and error line; each archive and copy holds the files as they were at
// one moment: the changing files whole as one moment left them, or left out
// by a run that says they changed while it was saved and ends "Stopped"; and
// a folder named in Greek is saved under its own name. A round takes about a
// second of compression, so the test makes 6 rounds; the environment
// variable ARKIVA_ROUNDS sets another count (60 for a run by hand).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "arkiva/VxThreadSave.h"
#include "arkiva/tests/ZipTestSupport.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using vx::testing::ArchiveFiles;
using vx::testing::RandomBytes;
using vx::testing::ReadFileBytes;
using vx::testing::ScopedEnv;
using vx::testing::TempDir;
using vx::testing::WriteFileBytes;

// UTF-8 text: the names files have on the disk (narrow literals are code page 1250).
std::string U8(const char8_t* S) { return reinterpret_cast<const char*>(S); }

// The shrinking file's versions: each begins with its number, and they get
// shorter, from 2 MiB down to 1.25 MiB, then start over. Above 1 MiB, since
// the zip writer reads a file in steps of 1 MiB with its compression between
// them, which gives a change time to fall inside a read.
std::string ShrinkingVersion(int Version) {
  char head[17];
  std::snprintf(head, sizeof head, "version %08d", Version);
  const size_t size = (8 - static_cast<size_t>(Version % 4)) << 18;
  return std::string(head, 16) + RandomBytes(size - 16, 7000 + static_cast<unsigned>(Version));
}

// The growing file: the first block, then more blocks appended, the same
// bytes in every round.
constexpr size_t GrowBlock = 8 << 10;
constexpr int MaxGrowth = 64;  // blocks appended in a round at most
std::string GrowingBlock(int Block) {
  return RandomBytes(Block == 0 ? 256 << 10 : GrowBlock, 9000 + static_cast<unsigned>(Block));
}

class RunsTogetherTest : public ::testing::Test {
 protected:
  RunsTogetherTest() {
    fs::create_directories(Dir.File("prog"));
    for (int i = 0; i < 5; ++i) Put("adat/" + std::to_string(i) + ".txt", RandomBytes(20000, static_cast<unsigned>(i)));
    Put("adat/" + Greek + "/level.txt", "a letter in a Greek folder");
    Put("adat/shrinks.bin", ShrinkingVersion(0));
    for (int i = 0; i <= MaxGrowth; ++i) FGrowing += GrowingBlock(i);
  }

  std::string Disk(const std::string& Name) { return Dir.File("c/" + Name); }
  void Put(const std::string& Name, const std::string& Bytes) {
    fs::create_directories(fs::path(Disk(Name)).parent_path());
    WriteFileBytes(Disk(Name), Bytes);
  }

  // The child's part: its set runs once; each log line writes "L" to Report,
  // each error "E".
  [[noreturn]] static void RunSet(const std::string& Name, int Go, int Report) {
    TVxThreadSave engine(nullptr);
    TVxSavePauses pauses;
    pauses.Poll = pauses.Busy = 1;
    pauses.Folder = pauses.File = pauses.Progress = 0;
    engine.SetPauses(pauses);
    engine.SetLogFilename("c:\\Log.Txt");
    engine.SetErrorFilename("c:\\Error.Txt");
    TVxThreadSaveTask* set = engine.Saving()->Add();
    set->SetName(Name);
    set->AddFiles()->Add()->SetName("C:\\adat");
    if (Name == "Masik") {
      set->DefineOutput()->SetPackMode(tmCopy);
      set->DefineOutput()->SetOutputFolder("c:\\masolat");
    } else if (Name == "Kozos") {
      set->DefineOutput()->SetTemp("c:\\munka");
      set->DefineOutput()->SetDuplicateFolder("c:\\dup");
    }
    auto tell = [Report](char What) {
      if (::write(Report, &What, 1) != 1) ::_exit(3);
    };
    engine.OnLogEvent = [tell](TObject*, const std::string&) { tell('L'); };
    engine.OnErrorEvent = [tell](TObject*, const std::string&) { tell('E'); };
    engine.OnAfterBackup = [](TObject*, TVxThreadActiveTask*) { ::_exit(0); };
    set->RunNow();
    char go;
    if (::read(Go, &go, 1) != 0) ::_exit(4);  // the parent closes the pipe: all start
    engine.Resume();
    for (;;) ::pause();
  }

  // One round: the five runs at once while the two files change. The log
  // and error lines the runs reported.
  void RunRound(std::mt19937& Random, size_t& LogLines, size_t& ErrorLines) {
    WriteFileBytes(Disk("adat/grows.bin"), GrowingBlock(0));
    int go[2], report[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(report), 0);
    std::vector<pid_t> children;
    for (const std::string name : {"Egyik", "Masik", "Kozos", "Kozos", "Kozos"}) {
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(go[1]);
        ::close(report[0]);
        RunSet(name, go[0], report[1]);
      }
      children.push_back(child);
    }
    ::close(go[0]);
    ::close(report[1]);

    std::atomic<bool> done{false};
    const unsigned seed = Random();
    std::thread changer([&, seed] {
      std::mt19937 random(seed);
      int grown = 0;
      while (!done) {
        ShrinkingAt = ShrinkingAt + 1;
        WriteFileBytes(Disk("adat/shrinks.bin"), ShrinkingVersion(ShrinkingAt));
        if (grown < MaxGrowth) std::ofstream(Disk("adat/grows.bin"), std::ios::app) << GrowingBlock(++grown);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 5000));
      }
    });
    ::close(go[1]);
    char what;
    while (::read(report[0], &what, 1) == 1) (what == 'E' ? ErrorLines : LogLines) += 1;
    ::close(report[0]);
    for (const pid_t child : children) {
      int status = 0;
      ::waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a run did not end well: " << status;
    }
    done = true;
    changer.join();
  }

  // Whether the saved bytes of a changing file are what it held at one moment.
  bool OneMoment(const std::string& File, const std::string& Data) {
    if (Data.empty()) return true;
    std::string whole;
    if (File == "grows.bin") {
      whole = FGrowing;
    } else {
      if (Data.size() < 16) return std::string("version ").compare(0, Data.size(), Data, 0, 8) == 0;
      const int version = std::atoi(Data.substr(8, 8).c_str());
      if (Data.compare(0, 8, "version ") != 0 || version > ShrinkingAt) return false;
      whole = ShrinkingVersion(version);
    }
    return Data.size() <= whole.size() && whole.compare(0, Data.size(), Data) == 0;
  }

  // Checks an archive or a copied folder's files (by their names below
  // C/adat/) after a round; Ok: its last run said "Ok".
  void CheckSaved(const std::string& What, const std::map<std::string, std::string>& Files, bool Ok) {
    SCOPED_TRACE(What);
    for (int i = 0; i < 5; ++i) {
      const std::string name = std::to_string(i) + ".txt";
      EXPECT_TRUE(Files.count(name) && Files.at(name) == RandomBytes(20000, static_cast<unsigned>(i))) << name;
    }
    EXPECT_TRUE(Files.count(Greek + "/level.txt") && Files.at(Greek + "/level.txt") == "a letter in a Greek folder");
    for (const std::string changing : {"shrinks.bin", "grows.bin"}) {
      const auto found = Files.find(changing);
      if (found == Files.end())
        EXPECT_FALSE(Ok) << changing << " is missing from a run that said \"Ok\"";
      else
        EXPECT_TRUE(OneMoment(changing, found->second)) << changing << " is a mix of moments";
    }
  }

  // The archive's files below C/adat/, by their names there.
  std::map<std::string, std::string> Archive(const std::string& Name) {
    std::string fault;
    std::map<std::string, std::string> files;
    for (auto& [name, data] : ArchiveFiles(Disk(Name), fault))
      if (name.rfind("C/adat/", 0) == 0) files[name.substr(7)] = std::move(data);
    EXPECT_EQ(fault, "") << Name;
    return files;
  }
  std::map<std::string, std::string> Copies() {
    std::map<std::string, std::string> files;
    const fs::path folder = Disk("masolat/C/adat");
    for (const auto& e : fs::recursive_directory_iterator(folder))
      if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadFileBytes(e.path().string());
    return files;
  }

  // The history lines of a set, oldest first.
  std::vector<std::string> History(const std::string& Set) {
    const std::string text = ReadFileBytes(Dir.File("prog/arkiva_tests.Ini"));
    std::vector<std::string> lines;
    size_t at = text.find("[" + Set + "]\r\n");
    if (at == std::string::npos) return lines;
    at = text.find("\r\n", at) + 2;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos && end > at; at = end + 2)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }

  const std::string Greek = U8(u8"Ελληνικά");
  TempDir Dir;
  ScopedEnv DriveC{"VX_DRIVE_C", Dir.File("c")};
  ScopedEnv ProgramDir{"VX_PROGRAM_DIR", Dir.File("prog")};
  std::atomic<int> ShrinkingAt{0};  // the shrinking file's latest version
  std::string FGrowing;             // all the growing file ever holds
};

TEST_F(RunsTogetherTest, EveryLineStaysAndEveryArchiveHoldsOneMoment) {
  const char* rounds = std::getenv("ARKIVA_ROUNDS");
  const int count = rounds ? std::atoi(rounds) : 6;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  size_t logLines = 0, errorLines = 0, stopped = 0, reread = 0;
  const std::map<std::string, size_t> runs = {{"Egyik", 1}, {"Masik", 1}, {"Kozos", 3}};
  const std::string allowed[] = {"The file \"C:\\adat\\shrinks.bin\" changed while it was saved",
                                 "The file \"C:\\adat\\grows.bin\" changed while it was saved"};
  for (int round = 1; round <= count && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RunRound(random, logLines, errorLines);

    size_t stoppedNow = 0;
    for (const auto& [set, perRound] : runs) {
      const std::vector<std::string> lines = History(set);
      ASSERT_EQ(lines.size(), perRound * static_cast<size_t>(round)) << set;
      for (size_t i = lines.size() - perRound; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].rfind("History=Ok;", 0) == 0 || lines[i].rfind("History=Stopped;", 0) == 0) << lines[i];
        stoppedNow += lines[i].rfind("History=Stopped;", 0) == 0;
      }
    }
    const std::string log = ReadFileBytes(Disk("Log.Txt"));
    const std::string errors = fs::exists(Disk("Error.Txt")) ? ReadFileBytes(Disk("Error.Txt")) : "";
    size_t logged = 0;
    for (size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at + 2)) ++logged;
    EXPECT_EQ(logged, logLines) << "log lines written against lines reported";
    size_t erred = 0;
    for (size_t at = 0, end; (end = errors.find("\r\n", at)) != std::string::npos; at = end + 2, ++erred) {
      const std::string text = errors.substr(at + 20, end - at - 20);  // after "yyyy.mm.dd hh:pp:ss "
      EXPECT_TRUE(text == allowed[0] || text == allowed[1]) << text;
    }
    EXPECT_EQ(erred, errorLines) << "error lines written against errors reported";
    stopped += stoppedNow;
    EXPECT_LE(stopped, errorLines) << "a run ended \"Stopped\" without saying why";

    auto lastOk = [&](const std::string& Set) { return History(Set).back().rfind("History=Ok;", 0) == 0; };
    CheckSaved("Egyik.Zip", Archive("mentes/Egyik.Zip"), lastOk("Egyik"));
    CheckSaved("Kozos.Zip", Archive("mentes/Kozos.Zip"), lastOk("Kozos"));
    CheckSaved("the duplicate of Kozos.Zip", Archive("dup/Kozos.Zip"), lastOk("Kozos"));
    CheckSaved("the copies", Copies(), lastOk("Masik"));
    EXPECT_EQ(ReadFileBytes(Disk("mentes/Kozos.Zip")), ReadFileBytes(Disk("dup/Kozos.Zip")));
  }
  const std::string log = ReadFileBytes(Disk("Log.Txt"));
  for (size_t at = log.find("- Changed, read again -"); at != std::string::npos;
       at = log.find("- Changed, read again -", at + 1))
    ++reread;
  std::printf("%d rounds: %zu log lines, %zu files read again, %zu errors, %zu runs \"Stopped\"\n", count, logLines,
              reread, errorLines, stopped);
}

}  // namespace
}  // namespace vx
