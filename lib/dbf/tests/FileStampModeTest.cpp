// The engine's shared opens trust a file's stamp at once where change times
// are fine (FileStampsAreFine), and only past a margin elsewhere. CTest runs
// this program a second time with VX_TEST_COARSE_FILE_STAMPS set, so that
// every test of other programs writing beneath a shared open also takes the
// way of systems with coarse change times.
#include <gtest/gtest.h>

#include <cstdlib>

#include "rtl/FileHandles.h"
#include "rtl/FileStamp.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

const bool CoarseStamps = [] {
  const bool Coarse = std::getenv("VX_TEST_COARSE_FILE_STAMPS") != nullptr;
  if (Coarse) SetFineFileStampsUsed(false);
  return Coarse;
}();

TEST(FileStampMode, TheCoarseRunTakesNoFineStamps) {
  testing::TempDir Dir;
  testing::WriteFileBytes(Dir.File("x.ntx"), "x");
  const int Handle = FileOpenOnDisk(Dir.File("x.ntx"), fmOpenRead);
  ASSERT_GE(Handle, 0);
  if (CoarseStamps) {
    EXPECT_FALSE(FileStampsAreFine(Handle));
  }
  FileClose(Handle);
}

}  // namespace
}  // namespace vx
