// The tests' own home: a test program, and every program it starts, finds
// the user's folders in a private folder of its run, never the user's own;
// a program whose environment would lead it to the user's own is not
// started, and the test fails.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/TestSupport.h"
#include "testing/xsession/XSession.h"

namespace vx::testing {
namespace {

namespace fs = std::filesystem;

std::string UsersHome() {
  const passwd* User = ::getpwuid(::getuid());
  return User && User->pw_dir ? User->pw_dir : "/root";
}

TEST(OwnState, TheUsersFoldersAreTheRunsOwn) {
  const fs::path Home = fs::weakly_canonical(UsersHome());
  for (const char* Name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                           "XDG_RUNTIME_DIR", "VX_SETTINGS_DIR"}) {
    SCOPED_TRACE(Name);
    const char* Value = std::getenv(Name);
    ASSERT_NE(Value, nullptr);
    const fs::path Folder = fs::weakly_canonical(Value);
    const fs::path FromHome = Folder.lexically_relative(Home);
    EXPECT_TRUE(FromHome.empty() || *FromHome.begin() == "..") << Folder << " is the user's own";
    struct stat Status;
    ASSERT_EQ(::stat(Folder.c_str(), &Status), 0) << Folder;
    EXPECT_TRUE(S_ISDIR(Status.st_mode));
    EXPECT_EQ(Status.st_mode & 0777, 0700u) << Folder;
    EXPECT_EQ(Status.st_uid, ::getuid());
  }
}

TEST(OwnState, AProgramThatWouldUseTheUsersOwnFoldersIsNotStarted) {
  const std::string Home = UsersHome();
  TempDir Own;
  struct Case {
    const char* What;
    std::vector<std::pair<std::string, std::string>> Env;
    std::string Foreign;  // empty: it may start
  } Cases[] = {
      {"the run's own", {}, ""},
      {"a test's own folder", {{"XDG_STATE_HOME", Own.File("state")}}, ""},
      {"the user's state", {{"XDG_STATE_HOME", Home + "/.local/state"}}, "XDG_STATE_HOME"},
      {"the user's home", {{"HOME", Home}}, "HOME"},
      {"the session's runtime folder",
       {{"XDG_RUNTIME_DIR", "/run/user/" + std::to_string(::getuid())}},
       "XDG_RUNTIME_DIR"},
      {"a relative folder", {{"VX_SETTINGS_DIR", "settings"}}, "VX_SETTINGS_DIR"},
      {"the temporary folder itself", {{"XDG_CACHE_HOME", fs::temp_directory_path().string()}}, "XDG_CACHE_HOME"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(ForeignStateVariable(C.Env), C.Foreign);
  }
  {
    ScopedEnv Unset("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(ForeignStateVariable({}), "XDG_DATA_HOME") << "unset: the program would take ~/.local/share";
  }

  // The session's programs: one that would use the user's state is never
  // started, and the test that asked fails, naming the variable.
  if (!HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession X("");
  ASSERT_FALSE(X.Display.empty());
  ScopedEnv UsersHome("HOME", Home);
  std::unique_ptr<TXProgram> Program;
  EXPECT_NONFATAL_FAILURE(Program = std::make_unique<TXProgram>(X, "/usr/bin/true"), "HOME");
  EXPECT_EQ(Program->Pid(), -1);
}

}  // namespace
}  // namespace vx::testing
