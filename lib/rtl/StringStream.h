// TStringStream: a stream over a string (code page 1250 bytes or any data).
// The position stays within the string.
#pragma once

#include <string>

#include "rtl/Stream.h"

namespace vx {

class TStringStream : public TStream {
  VX_CLASS(TStringStream, TStream)

 public:
  explicit TStringStream(std::string AString = {}) : FDataString(std::move(AString)) {}

  int Read(void* Buffer, int Count) override;
  // Overwrites from the position and extends the string where the write goes
  // past its end.
  int Write(const void* Buffer, int Count) override;
  // Clamped to 0 .. the string's length.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return static_cast<int64_t>(FDataString.size()); }
  void SetSize(int64_t NewSize) override;

  // Up to Count bytes from the position.
  std::string ReadString(int Count);
  void WriteString(const std::string& AString);
  const std::string& DataString() const { return FDataString; }

 private:
  std::string FDataString;
  int64_t FPosition = 0;
};

}  // namespace vx
