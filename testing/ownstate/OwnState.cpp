// Compiled into every program that links the tests' helpers (an object of
// a static library that nothing calls would be left out): before anything
// else of the program runs, the user's folders point into a private folder
// of this run, so that neither the test nor a program it starts reads or
// writes the user's own (see OwnStateVariables, TestSupport.h).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "testing/TestSupport.h"

namespace vx::testing {

namespace {

namespace fs = std::filesystem;

class TOwnState {
 public:
  TOwnState() {
    std::string Pattern = (fs::temp_directory_path() / "vxhome-XXXXXX").string();
    if (!::mkdtemp(Pattern.data())) {
      // Nothing may run on the user's own folders: the run ends here.
      std::perror("the tests' own home folder cannot be made");
      std::_Exit(2);
    }
    FRoot = Pattern;
    FOwner = ::getpid();
    for (const TOwnStateVariable& Variable : OwnStateVariables()) {
      const fs::path Folder = FRoot / Variable.Folder;
      std::error_code Error;
      fs::create_directories(Folder, Error);
      // The runtime folder is the user's alone, as the system makes it.
      if (Error || ::chmod(Folder.c_str(), 0700) != 0) {
        std::perror(Folder.c_str());
        std::_Exit(2);
      }
      ::setenv(Variable.Name, Folder.c_str(), 1);
    }
  }
  ~TOwnState() {
    // A forked child that ends normally leaves the folder to its parent.
    if (::getpid() != FOwner) return;
    std::error_code Error;
    fs::remove_all(FRoot, Error);
  }
  TOwnState(const TOwnState&) = delete;
  TOwnState& operator=(const TOwnState&) = delete;

 private:
  fs::path FRoot;
  pid_t FOwner = -1;
};

// Made before the program's other static objects, which may ask for a folder.
__attribute__((init_priority(101))) TOwnState GOwnState;

}  // namespace

}  // namespace vx::testing
