// The X tests' session: its server is its own and stays up. The server's
// report of its display number is read whole; where the number leads to
// another server, and where a number asked for is in use, the session goes
// on to the next numbers instead of asking for a free one again (which
// would name the same number). Stand-ins of Xvfb play the faults.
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

// Xvfb reports its number and then the line's end in a write of its own,
// and ends when that write finds the pipe closed: a session that closed its
// end after the number lost its server whenever it read between the two (on
// a loaded machine, attempt after attempt). The stand-in is Xvfb whose
// report goes through a helper: it holds the server still, writes the
// number, and once the session has read it gives a session that closes its
// end early a moment to show it; then it writes the line's end and lets the
// server go on, or, where the end is closed, ends the server before it can
// answer anyone. A session that reads the line whole never closes its end
// early, so it passes whatever that moment.
TEST(XSession, TheServersReportIsReadToTheLinesEnd) {
  if (!HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  TempDir Dir;
  const fs::path StandIn = Dir.Path() / "Xvfb";
  WriteFileBytes(StandIn, R"(#!/usr/bin/env python3
import fcntl, os, select, signal, struct, sys, termios, time
args = sys.argv[1:]
at = args.index("-displayfd") + 1
session = int(args[at])
r, w = os.pipe()
if os.fork() == 0:
    os.close(w)
    line = b""
    while not line.endswith(b"\n"):
        part = os.read(r, 16)
        if not part:
            os._exit(0)
        line += part
    server = os.getppid()
    os.kill(server, signal.SIGSTOP)
    os.write(session, line[:-1])
    while struct.unpack("i", fcntl.ioctl(session, termios.FIONREAD, b"0000"))[0]:
        time.sleep(0.005)
    closed = select.poll()
    closed.register(session, 0)
    if closed.poll(500):
        os.kill(server, signal.SIGKILL)
    else:
        os.write(session, b"\n")
        os.kill(server, signal.SIGCONT)
    os._exit(0)
os.close(r)
os.close(session)
os.set_inheritable(w, True)
args[at] = str(w)
os.execvp("Xvfb", ["Xvfb"] + args)
)");
  fs::permissions(StandIn, fs::perms::owner_all);
  TXSession X("", StandIn.string());
  EXPECT_FALSE(X.Display.empty());
}

}  // namespace
}  // namespace vx::testing
