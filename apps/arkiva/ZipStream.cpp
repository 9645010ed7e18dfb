/*
 * Wraps a run-time file handle as a seekable stream for the archive code. Reads and writes loop in
 * chunks of at most 1 << 30 bytes, and a failed system call becomes EReadError or EWriteError
 * naming the file and the system's reason. TZipStream's Size and buffer helpers rest only on Read,
 * Write, Seek and Position.
 */
#include "arkiva/ZipStream.h"

#include <algorithm>
#include <unistd.h>

#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/OSErrors.h"

namespace vx {

// Seeks to the end to learn the size, then returns to the old position, so the caller's position
// is unchanged.
int64_t TZipStream::Size() {
  const int64_t pos = Position();
  const int64_t size = Seek(0, zsoEnd);
  Seek(pos, zsoBeginning);
  return size;
}

void TZipStream::ReadBuffer(void* Buffer, int64_t Count) {
  // Read stops short only at end of file, so a short count here means the data is truncated.
  if (Count > 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TZipStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

TZipFileStream::TZipFileStream(const std::string& FileName, unsigned Mode) : FPath(FileName) {
  // fmCreate goes to FileCreate; any other Mode opens an existing file with that mode.
  if (Mode == fmCreate) {
    FHandle = FileCreate(FileName);
    if (FHandle < 0)
      throw EFCreateError("Cannot create file \"" + FileName + "\". " + SysErrorMessage(GetLastOSError()));
  } else {
    FHandle = FileOpen(FileName, Mode);
    if (FHandle < 0) throw EFOpenError("Cannot open file \"" + FileName + "\". " + SysErrorMessage(GetLastOSError()));
  }
}

TZipFileStream::~TZipFileStream() { FileClose(FHandle); }

int64_t TZipFileStream::Read(void* Buffer, int64_t Count) {
  auto* p = static_cast<char*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    // Each call asks for at most 1 << 30 bytes so the count fits the int the run-time takes; a
    // larger Count is done in several calls.
    const int n = FileRead(FHandle, p + done, static_cast<int>(std::min<int64_t>(Count - done, 1 << 30)));
    if (n < 0) throw EReadError("Cannot read file \"" + FPath + "\". " + SysErrorMessage(GetLastOSError()));
    // A zero read is taken as end of file.
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t TZipFileStream::Write(const void* Buffer, int64_t Count) {
  const auto* p = static_cast<const char*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const int n = FileWrite(FHandle, p + done, static_cast<int>(std::min<int64_t>(Count - done, 1 << 30)));
    if (n < 0) throw EWriteError("Cannot write file \"" + FPath + "\". " + SysErrorMessage(GetLastOSError()));
    done += n;
  }
  return done;
}

int64_t TZipFileStream::Seek(int64_t Offset, TZipSeekOrigin Origin) {
  // A negative result raises EReadError, even when the seek serves a write.
  const int64_t pos = FileSeek(FHandle, Offset, Origin == zsoBeginning ? soFromBeginning
                                                : Origin == zsoCurrent ? soFromCurrent
                                                                       : soFromEnd);
  if (pos < 0) throw EReadError("Cannot read file \"" + FPath + "\". " + SysErrorMessage(GetLastOSError()));
  return pos;
}

int64_t TZipFileStream::Size() {
  const int64_t size = FileGetSize(FHandle);
  if (size < 0) throw EReadError("Cannot read file \"" + FPath + "\". " + SysErrorMessage(GetLastOSError()));
  return size;
}

void TZipFileStream::SetSize(int64_t NewSize) {
  const int64_t pos = Position();
  Seek(NewSize, zsoBeginning);
  const bool done = FileTruncate(FHandle);
  // The error code is saved before the Seek below, which could overwrite it.
  const int error = GetLastOSError();
  // The position is clipped to NewSize: at position 500, SetSize(200) leaves it at 200.
  Seek(std::min(pos, NewSize), zsoBeginning);
  if (!done) throw EWriteError("Cannot write file \"" + FPath + "\". " + SysErrorMessage(error));
}

void TZipFileStream::Flush() {
  // The run-time has no flush of its own; the handle is a Linux descriptor.
  if (::fsync(FHandle) != 0)
    throw EWriteError("Cannot write file \"" + FPath + "\". " + SysErrorMessage(GetLastOSError()));
}

}  // namespace vx
