#include "testing/dbf/FileStampMode.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "rtl/FileStamp.h"

namespace vx::testing {

namespace {

// Before any test of the program runs.
const bool CoarseRun = [] {
  const bool Coarse = std::getenv("VX_TEST_COARSE_FILE_STAMPS") != nullptr;
  if (Coarse) SetFineFileStampsUsed(false);
  return Coarse;
}();

// Whether the file system of Folder keeps change times that every change
// moves past one read before it, however soon after: watched on a file of
// its own, changed right after each of three readings.
bool ChangeTimesAreFine(const std::filesystem::path& Folder) {
  const std::filesystem::path Probe = Folder / (".change-times-" + std::to_string(::getpid()));
  const int Handle = ::open(Probe.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (Handle < 0) {
    ADD_FAILURE() << "cannot make " << Probe;
    return false;
  }
  // Coarse change times keep one value for a clock tick (milliseconds):
  // a change a few microseconds after a reading keeps the time read.
  bool Fine = true;
  for (int Round = 0; Round < 3 && Fine; ++Round) {
    struct stat Before, After;
    Fine = ::fstat(Handle, &Before) == 0 && ::pwrite(Handle, "x", 1, Round) == 1 && ::fstat(Handle, &After) == 0 &&
           (Before.st_ctim.tv_sec != After.st_ctim.tv_sec || Before.st_ctim.tv_nsec != After.st_ctim.tv_nsec);
  }
  ::close(Handle);
  std::filesystem::remove(Probe);
  return Fine;
}

}  // namespace

void ExpectTheRunsFileStamps(int Handle, const std::filesystem::path& Folder) {
  if (CoarseRun) {
    EXPECT_FALSE(FileStampsAreFine(Handle)) << "the coarse run takes fine stamps";
    return;
  }
  EXPECT_EQ(FileStampsAreFine(Handle), ChangeTimesAreFine(Folder))
      << "fine stamps are taken exactly where the file system keeps fine change times";
}

void PassTheStampMargin(const TFileStamp& Stamp) {
  const std::chrono::nanoseconds Settled(Stamp.ChangeSeconds * 1'000'000'000 + Stamp.ChangeNanoseconds +
                                         FileStampSettleMargin + 1'000'000);
  std::this_thread::sleep_until(
      std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(Settled)));
}

}  // namespace vx::testing
