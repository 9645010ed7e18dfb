/*
 * Connects the handle streams to the run-time file functions. THandleStream turns a refused read
 * or write into 0 bytes and passes a refused seek on as -1. TFileStream gets its handle in its
 * constructor, from a program path or from a disk path, and throws when no handle results. Its
 * destructor closes that handle.
 */
#include "rtl/FileStream.h"

#include "rtl/ClassBuilder.h"
#include "rtl/FileHandles.h"
#include "rtl/FilePaths.h"
#include "rtl/OSErrors.h"
#include "rtl/TextConv.h"

namespace vx {

VX_CLASS_IMPL(THandleStream) {}
VX_CLASS_IMPL(TFileStream) {}

int THandleStream::Read(void* Buffer, int Count) {
  const int Result = FileRead(FHandle, Buffer, Count);
  return Result < 0 ? 0 : Result;
}

int THandleStream::Write(const void* Buffer, int Count) {
  const int Result = FileWrite(FHandle, Buffer, Count);
  return Result < 0 ? 0 : Result;
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // Translates the stream's origin into FileSeek's origin constants: soBeginning becomes
  // soFromBeginning, soCurrent becomes soFromCurrent, and any other value becomes soFromEnd.
  const int From = Origin == soBeginning ? soFromBeginning : Origin == soCurrent ? soFromCurrent : soFromEnd;
  return FileSeek(FHandle, Offset, From);
}

void THandleStream::SetSize(int64_t NewSize) {
  // A refused seek must not let the truncation cut the file at the old position.
  if (Seek(NewSize, soBeginning) < 0 || !FileTruncate(FHandle)) RaiseLastOSError();
}

TFileStream::TFileStream(const std::string& AFileName, unsigned Mode) : THandleStream(-1), FFileName(AFileName) {
  const bool create = (Mode & fmCreate) == fmCreate;
  // FileCreate receives only the low eight bits of Mode, so the fmCreate test is made on the whole
  // of Mode before they are cut off.
  FHandle = create ? FileCreate(AFileName, Mode & 0xFF) : FileOpen(AFileName, Mode);
  if (FHandle >= 0) return;
  // Take the system's reason before anything else can change errno.
  const int error = GetLastOSError();
  const std::string reason = SysErrorMessage(error);
  // Both of these calls follow the capture of error, so the code they carry in the exception is
  // the one the failed open left.
  const std::string name = ExpandFileName(AFileName);
  if (create) throw EFCreateError("Cannot create file \"" + name + "\". " + reason);
  throw EFOpenError("Cannot open file \"" + name + "\". " + reason, error);
}

TFileStream::TFileStream(TOnDisk, const std::string& DiskPath, unsigned Mode)
    : THandleStream(FileOpenOnDisk(DiskPath, Mode)), FFileName(FileNameForDisplay(DiskPath)) {
  if (FHandle >= 0) return;
  const int error = GetLastOSError();
  throw EFOpenError("Cannot open file \"" + FFileName + "\". " + SysErrorMessage(error), error);
}

// Both constructors throw when no handle was got, and a destructor runs only after its constructor
// returned, so FHandle is an open handle here.
TFileStream::~TFileStream() { FileClose(FHandle); }

}  // namespace vx
