// The two ways the DBF engine's shared opens take files' stamps, and which
// one a test run takes. Where change times are fine (FileStampsAreFine) a
// stamp read is trusted at once, elsewhere only past its margin. CTest runs
// the DBF tests a second time with VX_TEST_COARSE_FILE_STAMPS set: every
// test program linked with this library then uses coarse stamps for all
// its files from its start (the switch is compiled into each program, not
// into a test file that could go missing), so that every test of other
// programs writing beneath a shared open takes both ways.
#pragma once

#include <filesystem>

#include "rtl/FileStamp.h"

namespace vx::testing {

// Checks that the open file Handle (in Folder) takes the stamps of this
// run: never fine ones in the coarse run, and in the normal run fine ones
// exactly where its file system keeps fine change times.
void ExpectTheRunsFileStamps(int Handle, const std::filesystem::path& Folder);
// Waits until the change time of Stamp lies further back than the margin
// (FileStampIsSettled): a stamp read then is settled on any file system.
void PassTheStampMargin(const TFileStamp& Stamp);

}  // namespace vx::testing
