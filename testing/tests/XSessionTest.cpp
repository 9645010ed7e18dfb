// The X tests' session: its server is its own. Where the display number the
// server reports leads to another server, and where a number it is asked
// for is in use, the session goes on to the next numbers instead of asking
// for a free one again (which would name the same number).
#include "testing/xsession/XSession.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/TestSupport.h"

namespace vx::testing {
namespace {

namespace fs = std::filesystem;

TEST(XSession, ANumberThatLeadsToAnotherServerIsLeftForTheNextOnes) {
  if (!HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TXSession Foreign("");
  ASSERT_FALSE(Foreign.Display.empty());
  const int Number = std::stoi(Foreign.Display.substr(1));
  // A stand-in of Xvfb. Asked to pick a free number, it reports the foreign
  // server's, as a server would whose number leads elsewhere, and stays; the
  // next number is in use (it ends at once, as Xvfb does then); any other
  // number is Xvfb's own.
  TempDir Dir;
  const fs::path StandIn = Dir.Path() / "Xvfb";
  WriteFileBytes(StandIn, "#!/bin/sh\n"
                          "case \"$1\" in\n"
                          "  -displayfd) echo " + std::to_string(Number) + " >&$2; exec sleep 600;;\n"
                          "  :" + std::to_string(Number + 1) + ") exit 1;;\n"
                          "esac\n"
                          "exec Xvfb \"$@\"\n");
  fs::permissions(StandIn, fs::perms::owner_all);
  TXSession X("", StandIn.string());
  ASSERT_FALSE(X.Display.empty());
  EXPECT_GT(std::stoi(X.Display.substr(1)), Number + 1) << X.Display;
  // Each session sees its own screen: a window shown on one is not on the other.
  const int Before = Foreign.TopWindows();
  TXProgram Window(X, "/usr/bin/env", {}, (Dir.Path() / "xmessage.err").string(), {"xmessage", "x"});
  EXPECT_TRUE(WaitFor([&] { return X.TopWindows() == 1; }));
  EXPECT_EQ(Foreign.TopWindows(), Before);
}

}  // namespace
}  // namespace vx::testing
