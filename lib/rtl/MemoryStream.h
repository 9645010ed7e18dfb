// TMemoryStream: a stream over a growable block of memory. The position may
// stand beyond the end: reading there gives nothing, writing there fills the
// gap with zeros.
#pragma once

#include <string>
#include <vector>

#include "rtl/Stream.h"

namespace vx {

class TMemoryStream : public TStream {
  VX_CLASS(TMemoryStream, TStream)

 public:
  TMemoryStream() = default;

  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  // Zeros when growing; the position stays where it is.
  void SetSize(int64_t NewSize) override;

  // The content; valid until the next change of size.
  char* Memory() { return FData.data(); }
  const char* Memory() const { return FData.data(); }
  void Clear();
  // Replaces the content with the whole of Stream (from its beginning) or of a file.
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const std::string& FileName);
  // Writes the whole content to Stream at its position, or to a file (created or emptied).
  void SaveToStream(TStream* Stream);
  void SaveToFile(const std::string& FileName);

 private:
  std::vector<char> FData;
  int64_t FPosition = 0;
};

}  // namespace vx
