/*
 * Implements TMemoryStream over a byte vector and a separate position that Seek sets without
 * limits. Read and Write copy at that position and advance it, and Write grows the vector as
 * needed. The file methods open a file stream and hand it to the stream methods.
 */
#include "rtl/MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "rtl/ClassBuilder.h"
#include "rtl/FileHandles.h"
#include "rtl/FileStream.h"

namespace vx {

VX_CLASS_IMPL(TMemoryStream) {}

int TMemoryStream::Read(void* Buffer, int Count) {
  // Seek can leave the position negative; Read and Write then do nothing and return 0.
  if (FPosition < 0 || Count <= 0) return 0;
  int64_t Available = Size() - FPosition;
  if (Available <= 0) return 0;
  int N = static_cast<int>(std::min<int64_t>(Count, Available));
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<std::size_t>(N));
  FPosition += N;
  return N;
}

int TMemoryStream::Write(const void* Buffer, int Count) {
  if (FPosition < 0 || Count <= 0) return 0;
  int64_t End = FPosition + Count;
  // Writing past the end zero-fills the gap: size 4, position 10, 2 bytes give size 12 with bytes
  // 4 to 9 zero.
  if (End > Size()) FData.resize(static_cast<std::size_t>(End), '\0');
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<std::size_t>(Count));
  FPosition = End;
  return Count;
}

// Neither clamped nor checked, so the result may be negative or beyond Size.
int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning: FPosition = Offset; break;
    case soCurrent: FPosition += Offset; break;
    case soEnd: FPosition = Size() + Offset; break;
  }
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  FData.resize(static_cast<std::size_t>(std::max<int64_t>(NewSize, 0)), '\0');
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  // The source is rewound, but this stream's own position is left unchanged.
  Stream->SetPosition(0);
  int64_t Count = Stream->Size();
  SetSize(Count);
  if (Count != 0) Stream->ReadBuffer(FData.data(), Count);
}

void TMemoryStream::SaveToStream(TStream* Stream) {
  // Writes from the source's current position; this stream's own position does not move.
  if (!FData.empty()) Stream->WriteBuffer(FData.data(), Size());
}

}  // namespace vx

namespace vx {

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&Stream);
}

void TMemoryStream::SaveToFile(const std::string& FileName) {
  TFileStream Stream(FileName, fmCreate);
  SaveToStream(&Stream);
}

}  // namespace vx
