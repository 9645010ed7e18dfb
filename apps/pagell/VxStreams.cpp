/*
 * Reads a file through a block buffer of BufferSize bytes, so single bytes, look-ahead and skips
 * stay in memory. FillBuffer and PeekBytes fetch the next bytes through ReadFromFile, the only
 * place that advances FFilePos. Seek drops the buffer and refills it from the new file position.
 */
#include "pagell/VxStreams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "rtl/ClassBuilder.h"
#include "core/PathUtil.h"
#include "rtl/FileHandles.h"
#include "rtl/OSErrors.h"

namespace vx {

// EIO and the permission errors get wording about reading; every other error number takes
// FileErrorReason's text.
std::string FileReadReason(int Error) {
  switch (Error) {
    case EIO: return "a lemez olvasási hibát jelzett (bemeneti/kimeneti hiba)";
    case EACCES:
    case EPERM: return "nincs hozzá olvasási jog";
    default: return FileErrorReason(Error);
  }
}

VX_CLASS_IMPL(TVxFileStreamBuff) {}

TVxFileStreamBuff::TVxFileStreamBuff(const std::string& AFileName, unsigned Mode) : TFileStream(AFileName, Mode) {
  FillBuffer();
}

TVxFileStreamBuff::TVxFileStreamBuff(TOnDisk, const std::string& DiskPath, unsigned Mode)
    : TFileStream(OnDisk, DiskPath, Mode) {
  FillBuffer();
}

int TVxFileStreamBuff::ReadFromFile(uint8_t* Target, int Count) {
  int Done = 0;
  // FileRead may return fewer bytes than asked, so the loop keeps reading until Count bytes are in
  // or a 0 return marks the end of the file.
  while (Done < Count) {
    const int N = FileRead(FHandle, Target + Done, Count - Done);
    if (N < 0) {
      const int Error = GetLastOSError();
      throw EReadError("A fájl nem olvasható: " + FileReadReason(Error) + ".", Error);
    }
    if (N == 0) break;
    Done += N;
  }
  // Adding only the bytes actually read keeps Position() equal to FFilePos minus the unread
  // buffered bytes.
  FFilePos += Done;
  return Done;
}

void TVxFileStreamBuff::FillBuffer() {
  FBufCount = ReadFromFile(FBuffer, BufferSize);
  FEof = FBufCount == 0;
  FBufPos = 0;
}

const uint8_t* TVxFileStreamBuff::PeekBytes(int N) {
  if (N < 1 || N > BufferSize) throw ERangeError("PeekBytes: " + std::to_string(N) + " bytes asked, 1 to 2048 allowed");
  // Only a full buffer can have bytes of the file behind it.
  if (FBufPos + N > FBufCount && FBufCount == BufferSize) {
    const int Tail = FBufCount - FBufPos;
    std::memmove(FBuffer, FBuffer + FBufPos, Tail);
    FBufCount = Tail + ReadFromFile(FBuffer + Tail, BufferSize - Tail);
    FBufPos = 0;
  }
  // FBufPos + N is at most 4096, so the zero padding stays inside the doubled array.
  if (FBufPos + N > FBufCount) std::memset(FBuffer + FBufCount, 0, FBufPos + N - FBufCount);
  return FBuffer + FBufPos;
}

void TVxFileStreamBuff::Skip(int N) {
  if (N < 0) throw ERangeError("Skip: a negative count " + std::to_string(N));
  FBufPos = static_cast<int>(std::min<int64_t>(int64_t{FBufPos} + N, FBufCount));
}

int64_t TVxFileStreamBuff::Seek(int64_t Offset, TSeekOrigin Origin) {
  // The system's file position is ahead of the logical one by the unread buffered bytes, so a
  // relative offset is first made absolute.
  if (Origin == soCurrent) {
    if (Offset == 0) return Position();
    Offset += Position();
    Origin = soBeginning;
  }
  const int64_t Result = THandleStream::Seek(Offset, Origin);
  // On failure the buffer and FFilePos are left as they were.
  if (Result < 0) return Result;
  FFilePos = Result;
  FillBuffer();
  return Result;
}

int TVxFileStreamBuff::Read(void* Buffer, int Count) {
  auto* Target = static_cast<uint8_t*>(Buffer);
  int Done = 0;
  while (Done < Count) {
    if (FBufPos >= FBufCount) {
      FillBuffer();
      if (FEof) break;
    }
    const int N = std::min(Count - Done, FBufCount - FBufPos);
    std::memcpy(Target + Done, FBuffer + FBufPos, N);
    FBufPos += N;
    Done += N;
  }
  return Done;
}

int64_t TVxFileStreamBuff::Size() { return FileGetSize(FHandle); }

}  // namespace vx
