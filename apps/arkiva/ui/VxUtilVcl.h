// Streams and text on the clipboard and back, for Arkiva's copied sets.
#pragma once

#include <memory>
#include <string>

#include "ui/Clipbrd.h"

namespace vx {

class TMemoryStream;
class TStringStream;

// The whole stream under Format (the clipboard holds a copy); a stream of
// 4 GiB or more raises ERangeError.
void ClipboardSetStream(TClipboardFormat Format, TMemoryStream* Stream);
void ClipboardSetStringStream(TClipboardFormat Format, TStringStream* Stream);
// The data of Format as a new stream at position 0 (empty when the
// clipboard holds no such data); the caller owns it.
std::unique_ptr<TMemoryStream> ClipboardGetStream(TClipboardFormat Format);
// The same into Stream (replacing its content), rewound.
void ClipboardGetStringStream(TClipboardFormat Format, TStringStream* Stream);
// The CF_TEXT data whole: it ends with the text's zero byte (and whatever
// the data held after it); callers drop what they do not want.
std::string ClipboardGetText();

}  // namespace vx
