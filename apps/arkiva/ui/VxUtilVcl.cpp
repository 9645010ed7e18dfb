/*
 * Moves memory and string streams to and from the clipboard: string streams pass through a memory
 * stream copy, and reads open the clipboard around a single buffer fetch and return the data
 * rewound to position 0.
 */
#include "arkiva/ui/VxUtilVcl.h"

#include <cstdint>

#include "rtl/Exceptions.h"
#include "rtl/MemoryStream.h"
#include "rtl/StringStream.h"

namespace vx {

void ClipboardSetStream(TClipboardFormat Format, TMemoryStream* Stream) {
  int64_t Size = Stream->Size();
  // Sizes above UINT32_MAX are refused before the clipboard is touched.
  if (Size > static_cast<int64_t>(UINT32_MAX)) throw ERangeError("Range check error");
  Clipboard()->SetBuffer(Format, Stream->Memory(), static_cast<size_t>(Size));
}

void ClipboardSetStringStream(TClipboardFormat Format, TStringStream* Stream) {
  TMemoryStream Copy;
  const std::string& Data = Stream->DataString();
  Copy.Write(Data.data(), static_cast<int>(Data.size()));
  ClipboardSetStream(Format, &Copy);
}

std::unique_ptr<TMemoryStream> ClipboardGetStream(TClipboardFormat Format) {
  auto Stream = std::make_unique<TMemoryStream>();
  Clipboard()->Open();
  try {
    std::string Data = Clipboard()->GetBuffer(Format);
    Stream->Write(Data.data(), static_cast<int>(Data.size()));
  } catch (...) {
    Clipboard()->Close();
    throw;
  }
  Clipboard()->Close();
  Stream->SetPosition(0);
  return Stream;
}

void ClipboardGetStringStream(TClipboardFormat Format, TStringStream* Stream) {
  std::unique_ptr<TMemoryStream> Data = ClipboardGetStream(Format);
  // Emptying first makes the clipboard data replace the old content rather than overlay it.
  Stream->SetSize(0);
  Stream->Write(Data->Memory(), static_cast<int>(Data->Size()));
  Stream->SetPosition(0);
}

std::string ClipboardGetText() {
  TStringStream Text;
  ClipboardGetStringStream(CF_TEXT, &Text);
  return Text.DataString();
}

}  // namespace vx
