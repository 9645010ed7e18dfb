#include "arkiva/ZipStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rtl/Exceptions.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

std::string Reason(int Error) { return Utf8ToAnsi(std::strerror(Error)); }

}  // namespace

int64_t TZipStream::Size() {
  const int64_t pos = Position();
  const int64_t size = Seek(0, zsoEnd);
  Seek(pos, zsoBeginning);
  return size;
}

void TZipStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count > 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TZipStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

TZipFileStream::TZipFileStream(const std::string& DiskPath, TZipFileMode Mode) : FPath(DiskPath) {
  int flags = O_CLOEXEC;
  switch (Mode) {
    case zfmOpenRead: flags |= O_RDONLY; break;
    case zfmOpenReadWrite: flags |= O_RDWR; break;
    case zfmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  FHandle = ::open(DiskPath.c_str(), flags, 0666);
  if (FHandle < 0) {
    const int error = errno;
    const std::string name = FileNameFromDisk(DiskPath);
    if (Mode == zfmCreate) throw EFCreateError("Cannot create file \"" + name + "\". " + Reason(error));
    throw EFOpenError("Cannot open file \"" + name + "\". " + Reason(error));
  }
  struct stat st {};
  if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(FHandle);
    FHandle = -1;
    throw EFOpenError("Cannot open file \"" + FileNameFromDisk(DiskPath) + "\". " + Reason(EISDIR));
  }
}

TZipFileStream::~TZipFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TZipFileStream::Read(void* Buffer, int64_t Count) {
  auto* p = static_cast<char*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const ssize_t n = ::read(FHandle, p + done, static_cast<size_t>(Count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EReadError("Cannot read file \"" + FileNameFromDisk(FPath) + "\". " + Reason(errno));
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t TZipFileStream::Write(const void* Buffer, int64_t Count) {
  const auto* p = static_cast<const char*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(Count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EWriteError("Cannot write file \"" + FileNameFromDisk(FPath) + "\". " + Reason(errno));
    }
    done += n;
  }
  return done;
}

int64_t TZipFileStream::Seek(int64_t Offset, TZipSeekOrigin Origin) {
  const int whence = Origin == zsoBeginning ? SEEK_SET : Origin == zsoCurrent ? SEEK_CUR : SEEK_END;
  const off_t pos = ::lseek(FHandle, Offset, whence);
  if (pos < 0) throw EReadError("Cannot seek in file \"" + FileNameFromDisk(FPath) + "\". " + Reason(errno));
  return pos;
}

int64_t TZipFileStream::Size() {
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) throw EReadError("Cannot read file \"" + FileNameFromDisk(FPath) + "\". " + Reason(errno));
  return st.st_size;
}

void TZipFileStream::SetSize(int64_t NewSize) {
  if (::ftruncate(FHandle, NewSize) != 0)
    throw EWriteError("Cannot write file \"" + FileNameFromDisk(FPath) + "\". " + Reason(errno));
}

void TZipFileStream::Flush() {
  if (::fsync(FHandle) != 0)
    throw EWriteError("Cannot write file \"" + FileNameFromDisk(FPath) + "\". " + Reason(errno));
}

}  // namespace vx
