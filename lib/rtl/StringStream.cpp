/*
 * Keeps a byte string and a position into it. Read, ReadString and Seek never move the position
 * past the end. Write and SetSize grow or cut the string, and SetSize pulls the position back when
 * the string shrinks below it.
 */
#include "rtl/StringStream.h"

#include <algorithm>
#include <cstring>

#include "rtl/ClassBuilder.h"

namespace vx {

VX_CLASS_IMPL(TStringStream) {}

int TStringStream::Read(void* Buffer, int Count) {
  if (Count <= 0) return 0;
  // Copies at most Count of the bytes left after the position: with 10 bytes and position 7,
  // Read(Buffer, 5) copies 3 and returns 3.
  int N = static_cast<int>(std::min<int64_t>(Count, Size() - FPosition));
  std::memcpy(Buffer, FDataString.data() + FPosition, static_cast<std::size_t>(N));
  FPosition += N;
  return N;
}

int TStringStream::Write(const void* Buffer, int Count) {
  if (Count <= 0) return 0;
  int64_t End = FPosition + Count;
  // A write past the end grows the string first, so the memcpy stays inside it.
  if (End > Size()) FDataString.resize(static_cast<std::size_t>(End));
  std::memcpy(FDataString.data() + FPosition, Buffer, static_cast<std::size_t>(Count));
  FPosition = End;
  return Count;
}

int64_t TStringStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : Size();
  FPosition = std::clamp<int64_t>(Base + Offset, 0, Size());
  return FPosition;
}

void TStringStream::SetSize(int64_t NewSize) {
  FDataString.resize(static_cast<std::size_t>(std::max<int64_t>(NewSize, 0)));
  FPosition = std::min(FPosition, Size());
}

std::string TStringStream::ReadString(int Count) {
  int N = static_cast<int>(std::clamp<int64_t>(Count, 0, Size() - FPosition));
  std::string Result = FDataString.substr(static_cast<std::size_t>(FPosition), static_cast<std::size_t>(N));
  FPosition += N;
  return Result;
}

void TStringStream::WriteString(const std::string& AString) { WriteBuffer(AString.data(), static_cast<int64_t>(AString.size())); }

}  // namespace vx
