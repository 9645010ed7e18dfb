// Pagell's part of the library's window helpers: bitmaps of the program's
// built-in pictures by name, and the error for a picture that is missing.
#pragma once

#include <memory>
#include <string>

namespace vx {

class TBitmap;

// A new bitmap of the program's built-in picture ResName (ui/Resources.h),
// or of the predefined system bitmap Id; nullptr when there is none (any
// failure gives none).
std::unique_ptr<TBitmap> CreateBitmapFromResource(const std::string& ResName);
std::unique_ptr<TBitmap> CreateBitmapFromResource(int Id);
// Raises EResNotFound with message 397 ("Resource nincs (%s)") naming the
// picture, or its number.
[[noreturn]] void RaiseResNotFound(const std::string& ResName);
[[noreturn]] void RaiseResNotFound(int Id);

}  // namespace vx
