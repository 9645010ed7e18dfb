/*
 * Reads a file being backed up through a stream that fixes the file's size and last write when it
 * is opened and serves reads by offset from the stream's own position. At the end of the data it
 * checks, by the handle, that the file has not changed, and then closes it. CopyToTarget drains
 * such a stream block by block into a work file beside the target, stamps the work file with the
 * source's last write, flushes it to disk and renames it over the target. Any failure removes the
 * work file.
 */
#include "arkiva/BackupFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "arkiva/FileOperations.h"
#include "arkiva/WorkFiles.h"
#include "rtl/ClassBuilder.h"
#include "rtl/DiskFiles.h"
#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/Files.h"
#include "rtl/OSErrors.h"

namespace vx {

VX_CLASS_IMPL(TVxSourceStream) {}

TVxSourceStream::TVxSourceStream(const std::string& DiskPath, const std::string& Name)
    : THandleStream(-1), FName(Name) {
  struct stat st {};
  FHandle = FileOpenOnDisk(DiskPath, fmOpenRead | fmShareDenyNone, st);
  if (FHandle < 0) throw EFOpenError("Cannot open file \"" + Name + "\". " + SysErrorMessage(GetLastOSError()));
  // A pipe would have no end, a device may never give one.
  if (!S_ISREG(st.st_mode)) {
    FileClose(FHandle);
    throw EFOpenError("Cannot open file \"" + Name + "\". It is a pipe, a socket or a device, not a file.");
  }
  FSize = st.st_size;
  FModified = st.st_mtim;
  FileInfoOfStatus(st, DiskPath, FAttributes, FTime);
}

TVxSourceStream::~TVxSourceStream() { FileClose(FHandle); }

int TVxSourceStream::Read(void* Buffer, int Count) {
  // This is what is left below the size fixed at open, capped by Count. With FSize 10, FPosition 8
  // and Count 4096 it is 2. A negative Count, or a position at or past the end, gives 0.
  const int wanted = static_cast<int>(std::clamp<int64_t>(FSize - FPosition, 0, std::max(Count, 0)));
  // At the end of a file read whole and let go.
  if (wanted == 0 && FHandle < 0) return 0;
  const int n = wanted == 0 ? 0 : FileReadAt(FHandle, FPosition, Buffer, wanted);
  if (n < 0) {
    FFailed = true;
    throw EReadError("Cannot read file \"" + FName + "\". " + SysErrorMessage(GetLastOSError()));
  }
  FPosition += n;
  // The end of what was there, reached or found early: whatever changed the
  // file while it was read has left its mark by now.
  if (n < wanted || FPosition == FSize) {
    CheckUnchanged(n == wanted);
    FileClose(FHandle);
    FHandle = -1;
  }
  return n;
}

int64_t TVxSourceStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // Positions count from 0, from the current offset or from the size fixed at open: soEnd with
  // Offset -3 on a 10-byte file gives 7. A position past the end is kept, and reads there give 0.
  const int64_t position = (Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : FSize) + Offset;
  if (position < 0) {
    errno = EINVAL;
    return -1;
  }
  return FPosition = position;
}

void TVxSourceStream::CheckUnchanged(bool Complete) {
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) {
    FFailed = true;
    throw EReadError("Cannot read file \"" + FName + "\". " + SysErrorMessage(errno));
  }
  // Both the seconds and the nanoseconds of the last write must match, so a change within the same
  // second is still caught.
  if (Complete && st.st_size == FSize && st.st_mtim.tv_sec == FModified.tv_sec &&
      st.st_mtim.tv_nsec == FModified.tv_nsec)
    return;
  FFailed = true;
  throw EVxFileChanged("The file \"" + FName + "\" changed while it was saved");
}

int TVxSourceStream::Write(const void*, int) { return 0; }

namespace {

[[noreturn]] void RaiseCreate(const std::string& Name, const std::string& Reason) {
  throw EFCreateError("Cannot create file \"" + Name + "\". " + Reason);
}

[[noreturn]] void RaiseWrite(const std::string& Name, int Error) {
  // A call that fails without setting errno may leave it at 0; EIO is then reported so that the
  // message still gives a reason.
  throw EWriteError("Cannot write file \"" + Name + "\". " + SysErrorMessage(Error != 0 ? Error : EIO));
}

}  // namespace

void CopyToTarget(TVxSourceStream& Source, const std::string& TargetDisk, const std::string& TargetName,
                  const std::string& Prefix, TObject* Progress) {
  const std::string folder = FolderOfDiskPath(TargetDisk);
  if (!ForceDiskDirectories(folder)) RaiseCreate(TargetName, SysErrorMessage(GetLastOSError()));
  // The copy that replaces a target keeps its permissions; a read-only
  // target (its owner may not write it) is not replaced.
  struct stat target {};
  const bool replaces = ::stat(TargetDisk.c_str(), &target) == 0;
  if (replaces && !(target.st_mode & S_IWUSR)) RaiseCreate(TargetName, "The file is read-only.");

  std::string work;
  int fd = CreateWorkFile(folder, Prefix, work);
  if (fd < 0) RaiseCreate(TargetName, SysErrorMessage(GetLastOSError()));
  try {
    // 07777 keeps the permission bits with setuid, setgid and sticky, and drops the file-type bits
    // of st_mode.
    if (replaces) ::fchmod(fd, target.st_mode & 07777);
    const int64_t total = std::max<int64_t>(0, Source.Size() - Source.Position());
    SetProgressProp(Progress, "Max", total);
    SetProgressProp(Progress, "Min", 0);
    SetProgressProp(Progress, "Position", 0);
    std::vector<char> buffer(CopyBlockSize);
    int64_t done = 0;
    for (;;) {
      const int n = Source.Read(buffer.data(), CopyBlockSize);
      if (n > 0 && FileWrite(fd, buffer.data(), n) != n) RaiseWrite(TargetName, errno);
      done += n;
      SetProgressProp(Progress, "Position", done);
      // A block shorter than CopyBlockSize, 0 included, is the source's last one. A file of
      // exactly two blocks therefore takes a third read that returns 0.
      if (n < CopyBlockSize) break;
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, Source.Modified()};
    if (::futimens(fd, times) != 0 || ::fsync(fd) != 0) RaiseWrite(TargetName, errno);
    // fd is cleared before the result is checked, so the handler does not close it a second time.
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) RaiseWrite(TargetName, errno);
    if (::rename(work.c_str(), TargetDisk.c_str()) != 0) RaiseCreate(TargetName, SysErrorMessage(errno));
  } catch (...) {
    // The work file is removed on every failure, a failed rename included, so the target is left
    // as it was.
    if (fd >= 0) FileClose(fd);
    ::unlink(work.c_str());
    throw;
  }
}

}  // namespace vx
