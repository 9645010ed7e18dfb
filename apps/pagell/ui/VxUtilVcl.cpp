/*
 * Loads bitmaps of built-in pictures by name or by system id, returning nullptr when loading
 * throws, and raises EResNotFound with message 397 naming a missing picture.
 */
#include "pagell/ui/VxUtilVcl.h"

#include "core/MessageTable.h"
#include "rtl/Format.h"
#include "ui/Graphics.h"
#include "ui/Resources.h"

namespace vx {

std::unique_ptr<TBitmap> CreateBitmapFromResource(const std::string& ResName) {
  auto Bitmap = std::make_unique<TBitmap>();
  try {
    Bitmap->LoadFromResourceName(ResName);
  } catch (const Exception&) {
    return nullptr;
  }
  return Bitmap;
}

std::unique_ptr<TBitmap> CreateBitmapFromResource(int Id) {
  auto Bitmap = std::make_unique<TBitmap>();
  try {
    LoadSystemBitmap(Bitmap.get(), Id);
  } catch (const Exception&) {
    return nullptr;
  }
  return Bitmap;
}

void RaiseResNotFound(const std::string& ResName) { throw EResNotFound(Format(GetMessageText(397), {ResName})); }

// The id goes in as decimal text, so both overloads share one message.
void RaiseResNotFound(int Id) { RaiseResNotFound(std::to_string(Id)); }

}  // namespace vx
