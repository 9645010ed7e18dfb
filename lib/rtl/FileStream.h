// THandleStream, a stream over a run-time file handle (rtl/FileHandles.h),
// and TFileStream, which opens a file by name and owns its handle.
// One stream is used by one thread at a time.
#pragma once

#include <string>

#include "rtl/Stream.h"

namespace vx {

class THandleStream : public TStream {
  VX_CLASS(THandleStream, TStream)

 public:
  explicit THandleStream(int AHandle) : FHandle(AHandle) {}

  int Handle() const { return FHandle; }
  // FileRead and FileWrite: the bytes moved, 0 when the system refuses (its
  // reason stays in errno, rtl/OSErrors.h).
  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  // FileSeek: the new position, -1 when the system refuses.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // Cuts or grows the file to NewSize and moves the position there; raises
  // EOSError when the system refuses.
  void SetSize(int64_t NewSize) override;

 protected:
  int FHandle;
};

// Marks the constructors that take a path on the disk (UTF-8, or the bytes a
// name holds that is not; not mapped) instead of a program path.
struct TOnDisk {};
inline constexpr TOnDisk OnDisk{};

class TFileStream : public THandleStream {
  VX_CLASS(TFileStream, THandleStream)

 public:
  // Mode is fmCreate (creating or emptying the file, optionally with share
  // bits) or an access and share mode of FileOpen. Raises EFCreateError
  // "Cannot create file "<name>". <reason>" or EFOpenError "Cannot open file
  // "<name>". <reason>", the name expanded (its ErrorCode the system's
  // error number).
  TFileStream(const std::string& AFileName, unsigned Mode);
  // Opens (never creates) the file at a path on the disk, found by a folder
  // listing (TSearchRec::DiskName): for names that code page 1250 cannot
  // hold. FileName and the error's text give the path as FileNameForDisplay
  // shows it.
  TFileStream(TOnDisk, const std::string& DiskPath, unsigned Mode);
  ~TFileStream() override;

  const std::string& FileName() const { return FFileName; }

 private:
  std::string FFileName;
};

}  // namespace vx
