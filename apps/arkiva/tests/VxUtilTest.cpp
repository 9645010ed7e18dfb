// Command-line options (read by a second run of this test program with
// arguments of its own) and dates read under a picture.
#include <gtest/gtest.h>

#include <string>

#include "arkiva/VxUtil.h"
#include "rtl/DateTime.h"
#include "rtl/Environment.h"
#include "rtl/FormatSettings.h"
#include "rtl/Process.h"
#include "rtl/ProgramPath.h"

namespace vx {
namespace {

// Runs only in the child started below, which gets the options.
TEST(CmdLineChild, ReadsTheOptions) {
  if (GetEnvironmentVariable("VX_CMDLINE_CHILD").empty()) GTEST_SKIP() << "runs as a child of CmdLine.Options";
  EXPECT_TRUE(HasCmdLineOption("/start"));  // given as /START
  EXPECT_EQ(GetCmdLineValue("/Group"), "Napi mentés");  // the first of two
  EXPECT_TRUE(HasCmdLineOption("/group"));
  EXPECT_FALSE(HasCmdLineOption("/Stop"));
  EXPECT_EQ(GetCmdLineValue("/Stop"), "");
  EXPECT_EQ(GetCmdLineValue("/Long").size(), 255u);
}

TEST(CmdLine, Options) {
  TProcess child;
  std::string command = "\"";
  command.append(ProgramFileName())
      .append("\" --gtest_filter=CmdLineChild.* \"/GroupNapi mentés\" /START /groupOther /Long")
      .append(300, 'x');
  child.SetCommandLine(command);
  child.Environment().SetValue("VX_CMDLINE_CHILD", "1");
  child.Start();
  std::string output;
  while (!child.WaitFor(50)) child.ReadOutput(output);
  while (child.ReadOutput(output) > 0) {
  }
  EXPECT_EQ(child.ExitCode(), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(StrToDateFmt, ReadsByThePictureAndNeverRaises) {
  const std::string shortDate = FormatSettings().ShortDateFormat;
  EXPECT_EQ(StrToDateFmt("2024.03.05", "yyyy.mm.dd"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDateFmt("05.03.2024", "dd.mm.yyyy"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDateFmt("2024.03.05 14:07", "yyyy.mm.dd"), EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0));
  EXPECT_EQ(StrToDateFmt("no date", "yyyy.mm.dd"), 0);
  EXPECT_EQ(StrToDateFmt("2024.02.30", "yyyy.mm.dd"), 0);
  EXPECT_EQ(FormatSettings().ShortDateFormat, shortDate);
}

}  // namespace
}  // namespace vx
