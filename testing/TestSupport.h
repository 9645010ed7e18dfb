// Small helpers shared by the test programs of every area: where the
// reference files are, the tests' own home, temporary folders that clean up
// after themselves, environment variables set for the length of a scope,
// and a full disk.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vx::testing {

// A reference file of the tests, below testing/fixtures/ of the checkout,
// e.g. FixturePath("clipper/people.dbf"). Read-only: copy it (TempDir::CopyIn)
// before anything opens it for writing.
std::filesystem::path FixturePath(const std::string& relative);

// A variable of the environment that names one of the user's own folders,
// and the folder that stands for it below the tests' own home.
struct TOwnStateVariable {
  const char* Name;
  const char* Folder;
};

// The user's own folders as the programs find them: HOME, the XDG folders
// of settings, state, caches, data and the session's runtime, and the
// settings store (VX_SETTINGS_DIR). In every test program they point into a
// private folder of its own run (mode 0700, below the system's temporary
// folder), set before anything else of the program runs and removed after
// its last test (testing/ownstate/OwnState.cpp, compiled into every program
// that links these helpers). So neither a test nor a
// program it starts reads or writes the user's own state (the sets of files
// being saved, settings, the trash, the session's locks), and what the user
// left there changes no test.
std::span<const TOwnStateVariable> OwnStateVariables();

// The first of OwnStateVariables that Env (a program's environment, as name
// and value; a name missing there keeps this process's value) leaves unset
// or points at a folder that is not below the system's temporary folder,
// where the tests' own folders lie: a program started so would use the
// user's own. Empty when there is none.
std::string ForeignStateVariable(const std::vector<std::pair<std::string, std::string>>& Env);

// A fresh, empty folder below the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Path() / name, as a string.
  std::string File(const std::string& name) const;
  // Copies a file into the folder (writable) and gives the copy's path.
  std::string CopyIn(const std::filesystem::path& source, const std::string& name = {}) const;

 private:
  std::filesystem::path path_;
};

// The whole content of a file, as bytes.
std::string ReadFileBytes(const std::filesystem::path& path);
// Writes bytes to a file, replacing it.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
// Every file in a folder and below it (its path, as a string) with its bytes.
std::map<std::string, std::string> ReadFilesBelow(const std::filesystem::path& folder);

// Sets (or with nullopt removes) an environment variable until the scope ends.
class ScopedEnv {
 public:
  ScopedEnv(std::string Name, std::optional<std::string> Value) : FName(std::move(Name)) {
    if (const char* old = std::getenv(FName.c_str())) FOld = old;
    if (Value) {
      ::setenv(FName.c_str(), Value->c_str(), 1);
    } else {
      ::unsetenv(FName.c_str());
    }
  }
  ~ScopedEnv() {
    if (FOld) {
      ::setenv(FName.c_str(), FOld->c_str(), 1);
    } else {
      ::unsetenv(FName.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string FName;
  std::optional<std::string> FOld;
};

// Makes the calling thread, and the threads it starts while the object lives,
// obey file permissions as an ordinary user does, also when the tests run as
// root: the capabilities that pass over permissions (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH, and CAP_FOWNER, which passes over a file's owner)
// leave the thread's effective set, and come back at the end. A test of a
// folder that may not be read needs it.
class ObeyFilePermissions {
 public:
  ObeyFilePermissions();
  ~ObeyFilePermissions();
  ObeyFilePermissions(const ObeyFilePermissions&) = delete;
  ObeyFilePermissions& operator=(const ObeyFilePermissions&) = delete;

 private:
  unsigned FSaved[2] = {0, 0};
};

// Makes the calling thread, and the threads it starts while the object
// lives, reach files as another user of this machine would: with the file
// system user and group ids Uid and Gid and no supplementary groups (and so,
// as the system does for any file system user id but 0, without the
// capabilities that pass over permissions). Files that the thread makes
// meanwhile belong to that user. It takes root: elsewhere Active() is false
// and nothing changes, and a test of a second user has none to be had.
class AsAnotherUser {
 public:
  explicit AsAnotherUser(unsigned Uid = 65534, unsigned Gid = 65534);
  ~AsAnotherUser();
  AsAnotherUser(const AsAnotherUser&) = delete;
  AsAnotherUser& operator=(const AsAnotherUser&) = delete;
  bool Active() const { return FActive; }

 private:
  bool FActive = false, FChanged = false;
  unsigned FUid = 0, FGid = 0;  // the ids before
  std::vector<unsigned> FGroups;
};

// A folder where writing stops early, as on a full disk. When the tests run
// as root and may mount, a tmpfs of that size is mounted on the folder (and
// taken away again); otherwise no file that this process, or a program it
// starts meanwhile, writes may grow past that size (RLIMIT_FSIZE for the
// object's life, with SIGXFSZ ignored so that the write fails with EFBIG
// instead of ending the process).
class TSmallDisk {
 public:
  TSmallDisk(const std::string& Folder, std::size_t Bytes);
  ~TSmallDisk();
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;

  // The system's error for a write that does not fit: ENOSPC or EFBIG.
  int FullError() const;

 private:
  std::string FFolder;
  bool FMounted = false;
  rlimit FOldLimit{};
  sighandler_t FOldHandler = SIG_DFL;
};

}  // namespace vx::testing
