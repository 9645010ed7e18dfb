// The clipboard (Clipboard()): the desktop's clipboard in the program's terms.
//
// Formats are numbered as the class library numbers them. CF_TEXT is text in
// code page 1250 ending with a zero byte; on the desktop's clipboard it is
// Unicode text that other programs read and write. Data put under CF_TEXT
// travels byte for byte besides that text, so that another of our programs
// reads back exactly the bytes (Arkiva's copied sets are UTF-8 bytes under
// CF_TEXT). CF_BITMAP is a picture. Any other format number travels as bytes
// of our own kind, which only our programs read.
//
// Each Set... call replaces what the clipboard held, unless the calls stand
// between Open and Close: the clipboard then gets all their formats together
// at the last Close. Line ends are left as they come (desktop programs give
// "\n" where Windows programs gave "\r\n").
//
// Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "rtl/Persistent.h"

class QMimeData;

namespace vx {

using TClipboardFormat = unsigned;
constexpr TClipboardFormat CF_TEXT = 1;
constexpr TClipboardFormat CF_BITMAP = 2;

class TClipboard : public TPersistent {
  VX_CLASS(TClipboard, TPersistent)

 public:
  TClipboard();
  ~TClipboard() override;

  // Nested: the formats set meanwhile reach the clipboard at the last Close.
  void Open();
  void Close();
  // Empties the clipboard (or what the open clipboard gathered so far).
  void Clear();

  bool HasFormat(TClipboardFormat Format) const;

  // The text up to its first zero byte; "" when the clipboard holds none.
  // Characters of another program's text that code page 1250 lacks read "?".
  std::string AsText() const;
  void SetAsText(const std::string& Value);

  // Puts Size bytes under Format (a zero byte ends CF_TEXT's text).
  void SetBuffer(TClipboardFormat Format, const void* Buffer, std::size_t Size);
  // The whole data of Format: for CF_TEXT the text's bytes and its ending
  // zero byte (and anything that followed it when our program put it there);
  // "" when the clipboard does not hold the format. CF_BITMAP reads "" here:
  // pictures come through AssignTo.
  std::string GetBuffer(TClipboardFormat Format) const;

  // A TGraphic or TPicture puts its picture on the clipboard (CF_BITMAP).
  void Assign(TPersistent* Source) override;

 protected:
  // A TBitmap or TPicture takes the clipboard's picture; EInvalidGraphic
  // "The clipboard holds no picture" when it has none.
  void AssignTo(TPersistent* Dest) override;

 private:
  struct TPending;
  std::unique_ptr<TPending> FPending;  // what the open clipboard gathered
  int FOpenCount = 0;
  // What reads see: the formats gathered while open, else the desktop's.
  const QMimeData* Current() const;
  template <class F>
  void Change(F Edit);
};

// The program's clipboard object, made on first use.
TClipboard* Clipboard();
// Puts another object in its place and answers the previous one (the caller owns it).
TClipboard* SetClipboard(TClipboard* NewClipboard);

}  // namespace vx
