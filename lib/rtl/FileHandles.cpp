#include "rtl/FileHandles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/FileLocks.h"
#include "rtl/PathMapper.h"
#include "rtl/ShareModes.h"

namespace vx {

namespace {

bool ValidMode(unsigned Mode) { return (Mode & 3) != 3 && (Mode & 0xF0) <= 0x40; }

void CloseKeepingErrno(int Fd) {
  int error = errno;
  ::close(Fd);
  errno = error;
}

// A create takes one share mode at most (share bits up to 0x40).
bool ValidCreateShare(unsigned Mode) {
  if ((Mode & 0xF0) <= 0x40) return true;
  errno = EINVAL;
  return false;
}

// Fd, opened read and write by a create, with Mode's share bits taken; -1
// (the handle closed) when it did not open or another open's share mode
// refuses them.
int WithCreateShare(int Fd, unsigned Mode) {
  if (Fd < 0) return -1;
  if (TakeShareMode(Fd, fmOpenReadWrite | (Mode & 0xF0))) return Fd;
  CloseKeepingErrno(Fd);
  return -1;
}

// FileOpenOnDisk with further open flags, giving the open's fstat.
int OpenOnDisk(const std::string& DiskPath, unsigned Mode, int Flags, struct stat& Status) {
  if (!ValidMode(Mode)) {
    errno = EINVAL;
    return -1;
  }
  int flags = ((Mode & 3) == fmOpenRead ? O_RDONLY : O_RDWR) | O_CLOEXEC | Flags;
  int fd;
  do fd = ::open(DiskPath.c_str(), flags); while (fd < 0 && errno == EINTR);
  // A lease that another holds on the file (a file server's client that
  // writes it) is waited for, as a plain open waits for it: only a pipe or
  // a device is not.
  if (fd < 0 && errno == EWOULDBLOCK && (Flags & O_NONBLOCK))
    do fd = ::open(DiskPath.c_str(), flags & ~O_NONBLOCK); while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  if (::fstat(fd, &Status) != 0) {
    CloseKeepingErrno(fd);
    return -1;
  }
  if (S_ISDIR(Status.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  if (!TakeShareMode(fd, Mode)) {
    CloseKeepingErrno(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int FileOpen(const std::string& FileName, unsigned Mode) { return FileOpenOnDisk(MapPath(FileName), Mode); }

int FileOpenOnDisk(const std::string& DiskPath, unsigned Mode) {
  struct stat st;
  return OpenOnDisk(DiskPath, Mode, 0, st);
}

int FileOpenOnDisk(const std::string& DiskPath, unsigned Mode, struct stat& Status) {
  return OpenOnDisk(DiskPath, Mode, O_NONBLOCK, Status);
}

int FileCreate(const std::string& FileName) { return FileCreate(FileName, fmShareExclusive); }

int FileCreate(const std::string& FileName, unsigned Mode) {
  if (!ValidCreateShare(Mode)) return -1;
  int fd;
  do fd = ::open(MapPath(FileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666); while (fd < 0 && errno == EINTR);
  // The share check comes before the file is emptied, so a refused create
  // leaves the other open's data alone.
  fd = WithCreateShare(fd, Mode);
  if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
    CloseKeepingErrno(fd);
    return -1;
  }
  return fd;
}

int FileOpenOrCreateOnDisk(const std::string& disk, unsigned Mode, bool& Created) {
  Created = false;
  if (!ValidCreateShare(Mode)) return -1;
  int fd;
  do fd = ::open(disk.c_str(), O_RDWR | O_CLOEXEC); while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ENOENT) {
    do fd = ::open(disk.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666); while (fd < 0 && errno == EINTR);
    Created = fd >= 0;
    // Made meanwhile by another, or a link to no file: opened, or made, as
    // FileCreate opens it, and not told as made here.
    if (fd < 0 && errno == EEXIST)
      do fd = ::open(disk.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666); while (fd < 0 && errno == EINTR);
  }
  return WithCreateShare(fd, Mode);
}

int FileRead(int Handle, void* Buffer, int Count) {
  if (Count < 0) {
    errno = EINVAL;
    return -1;
  }
  ssize_t done;
  do done = ::read(Handle, Buffer, static_cast<size_t>(Count)); while (done < 0 && errno == EINTR);
  return static_cast<int>(done);
}

int FileReadAt(int Handle, int64_t Offset, void* Buffer, int Count) {
  if (Count < 0 || Offset < 0) {
    errno = EINVAL;
    return -1;
  }
  ssize_t done;
  do done = ::pread(Handle, Buffer, static_cast<size_t>(Count), static_cast<off_t>(Offset));
  while (done < 0 && errno == EINTR);
  return static_cast<int>(done);
}

int FileWrite(int Handle, const void* Buffer, int Count) {
  if (Count < 0) {
    errno = EINVAL;
    return -1;
  }
  const char* p = static_cast<const char*>(Buffer);
  size_t left = static_cast<size_t>(Count);
  while (left > 0) {
    ssize_t done = ::write(Handle, p, left);
    if (done < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    p += done;
    left -= static_cast<size_t>(done);
  }
  return Count;
}

int FileWriteAt(int Handle, int64_t Offset, const void* Buffer, int Count) {
  if (Count < 0 || Offset < 0) {
    errno = EINVAL;
    return -1;
  }
  const char* p = static_cast<const char*>(Buffer);
  size_t left = static_cast<size_t>(Count);
  while (left > 0) {
    ssize_t done = ::pwrite(Handle, p, left, static_cast<off_t>(Offset));
    if (done < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    p += done;
    Offset += done;
    left -= static_cast<size_t>(done);
  }
  return Count;
}

int64_t FileSeek(int Handle, int64_t Offset, int Origin) {
  int whence;
  switch (Origin) {
    case soFromBeginning: whence = SEEK_SET; break;
    case soFromCurrent: whence = SEEK_CUR; break;
    case soFromEnd: whence = SEEK_END; break;
    default: errno = EINVAL; return -1;
  }
  return ::lseek(Handle, Offset, whence);
}

bool FileTruncate(int Handle) {
  off_t position = ::lseek(Handle, 0, SEEK_CUR);
  if (position < 0) return false;
  int result;
  do result = ::ftruncate(Handle, position); while (result != 0 && errno == EINTR);
  return result == 0;
}

void FileClose(int Handle) {
  if (Handle < 0) return;
  ForgetFileLocks(Handle);
  ::close(Handle);
}

int64_t FileGetSize(int Handle) {
  // The size alone: a reading of the change time would make the file's next
  // change take a fine one (rtl/FileStamp.h), which costs that write more.
  struct statx sx;
  if (::statx(Handle, "", AT_EMPTY_PATH, STATX_SIZE, &sx) == 0 && (sx.stx_mask & STATX_SIZE) != 0)
    return static_cast<int64_t>(sx.stx_size);
  // A system that refuses statx.
  struct stat st;
  if (::fstat(Handle, &st) != 0) return -1;
  return st.st_size;
}

}  // namespace vx
