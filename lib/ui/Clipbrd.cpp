/*
 * Maps the program's numbered clipboard formats onto Qt's QMimeData on the desktop clipboard.
 * Writes go through Change: outside Open and Close each one builds fresh data and replaces the
 * clipboard, while inside they gather in FPending, which the outermost Close hands over. Reads go
 * through Current, so while open they see the gathered data rather than the desktop's. CF_TEXT is
 * kept both as our own bytes and as Unicode text, CF_BITMAP as Qt image data, and every other
 * number only as our own bytes.
 */
#include "ui/Clipbrd.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "rtl/ClassBuilder.h"
#include "rtl/MemoryStream.h"
#include "ui/Graphics.h"
#include "ui/QtBridge.h"

namespace vx {

namespace {

// Our own bytes of a format, beside what the desktop understands.
QString FormatMime(TClipboardFormat Format) {
  // Format 49, for example, becomes "application/x-vx-clipboard-format-49".
  return QStringLiteral("application/x-vx-clipboard-format-%1").arg(Format);
}

QClipboard* DesktopClipboard() {
  // Qt's clipboard needs the application object to exist first.
  EnsureQtApplication();
  return QGuiApplication::clipboard();
}

}  // namespace

struct TClipboard::TPending {
  std::unique_ptr<QMimeData> Data = std::make_unique<QMimeData>();
};

VX_CLASS_IMPL(TClipboard) {}

TClipboard::TClipboard() = default;
TClipboard::~TClipboard() = default;

void TClipboard::Open() { ++FOpenCount; }

void TClipboard::Close() {
  // A Close without an Open is ignored, and only the outermost Close publishes; if nothing was set
  // meanwhile, the clipboard is left as it was.
  if (FOpenCount == 0 || --FOpenCount > 0) return;
  // setMimeData takes ownership of the data, hence release.
  if (FPending) DesktopClipboard()->setMimeData(FPending->Data.release());
  FPending.reset();
}

template <class F>
void TClipboard::Change(F Edit) {
  if (FOpenCount > 0) {
    if (!FPending) FPending = std::make_unique<TPending>();
    Edit(*FPending->Data);
    return;
  }
  auto Data = std::make_unique<QMimeData>();
  Edit(*Data);
  DesktopClipboard()->setMimeData(Data.release());
}

void TClipboard::Clear() {
  // Starting a new empty pending set makes the last Close publish empty data, which clears the
  // clipboard.
  if (FOpenCount > 0) FPending = std::make_unique<TPending>();
  else DesktopClipboard()->clear();
}

const QMimeData* TClipboard::Current() const {
  return FPending ? FPending->Data.get() : DesktopClipboard()->mimeData();
}

bool TClipboard::HasFormat(TClipboardFormat Format) const {
  const QMimeData* Data = Current();
  if (!Data) return false;
  // Plain text put there by another program also counts as CF_TEXT.
  if (Format == CF_TEXT) return Data->hasText() || Data->hasFormat(FormatMime(CF_TEXT));
  if (Format == CF_BITMAP) return Data->hasImage();
  return Data->hasFormat(FormatMime(Format));
}

std::string TClipboard::GetBuffer(TClipboardFormat Format) const {
  const QMimeData* Data = Current();
  if (!Data || Format == CF_BITMAP) return {};
  // Our own bytes come first, so text another of our programs put there reads back byte for byte.
  if (Data->hasFormat(FormatMime(Format))) {
    QByteArray Bytes = Data->data(FormatMime(Format));
    return std::string(Bytes.constData(), static_cast<size_t>(Bytes.size()));
  }
  // Desktop text gets the zero byte appended so that it has the same layout as our own CF_TEXT
  // bytes.
  if (Format == CF_TEXT && Data->hasText()) return FromQString(Data->text()) + '\0';
  return {};
}

void TClipboard::SetBuffer(TClipboardFormat Format, const void* Buffer, std::size_t Size) {
  QByteArray Bytes(static_cast<const char*>(Buffer), static_cast<qsizetype>(Size));
  Change([&](QMimeData& Data) {
    Data.setData(FormatMime(Format), Bytes);
    if (Format == CF_TEXT) {
      std::string_view Text(Bytes.constData(), Size);
      // The Unicode text stops at the first zero byte, while our own bytes keep everything after
      // it.
      Data.setText(ToQString(Text.substr(0, Text.find('\0'))));
    }
  });
}

std::string TClipboard::AsText() const {
  std::string Text = GetBuffer(CF_TEXT);
  return Text.substr(0, Text.find('\0'));
}

void TClipboard::SetAsText(const std::string& Value) {
  std::string Block = Value.substr(0, Value.find('\0'));
  // The + 1 includes the terminating zero that c_str provides, giving CF_TEXT its ending zero
  // byte.
  SetBuffer(CF_TEXT, Block.c_str(), Block.size() + 1);
}

void TClipboard::Assign(TPersistent* Source) {
  TGraphic* Graphic = dynamic_cast<TGraphic*>(Source);
  // A picture that holds no graphic leaves Graphic null and falls through to the inherited Assign.
  if (auto* P = dynamic_cast<TPicture*>(Source)) Graphic = P->Graphic();
  if (!Graphic) return inherited::Assign(Source);
  TBitmap Bitmap;
  Bitmap.Assign(Graphic);
  // copy() gives the image its own pixels apart from the local Bitmap.
  QImage Image = Bitmap.Image().copy();
  Change([&](QMimeData& Data) { Data.setImageData(Image); });
}

void TClipboard::AssignTo(TPersistent* Dest) {
  TBitmap* Bitmap = dynamic_cast<TBitmap*>(Dest);
  if (auto* P = dynamic_cast<TPicture*>(Dest)) Bitmap = P->Bitmap();
  if (!Bitmap) return inherited::AssignTo(Dest);
  const QMimeData* Data = Current();
  QImage Image = Data && Data->hasImage() ? qvariant_cast<QImage>(Data->imageData()) : QImage();
  // Throws before Dest is touched, so the bitmap keeps its old picture.
  if (Image.isNull()) throw EInvalidGraphic("The clipboard holds no picture");
  // Through a BMP file, so that the bitmap takes it as any loaded picture.
  QByteArray Bmp;
  QBuffer Buffer(&Bmp);
  Buffer.open(QIODevice::WriteOnly);
  // Converting to RGB32 drops any alpha channel before saving.
  Image.convertToFormat(QImage::Format_RGB32).save(&Buffer, "BMP");
  TMemoryStream Stream;
  Stream.WriteBuffer(Bmp.constData(), Bmp.size());
  // Rewinds so that LoadFromStream reads from the start of the BMP.
  Stream.SetPosition(0);
  Bitmap->LoadFromStream(&Stream);
}

namespace {
TClipboard*& TheClipboard() {
  static TClipboard* Instance = nullptr;
  return Instance;
}
}  // namespace

TClipboard* Clipboard() {
  // Never deleted.
  if (!TheClipboard()) TheClipboard() = new TClipboard;  // lives as long as the program
  return TheClipboard();
}

TClipboard* SetClipboard(TClipboard* NewClipboard) {
  TClipboard* Old = TheClipboard();
  // The previous object is not deleted; the caller gets it back and owns it.
  TheClipboard() = NewClipboard;
  return Old;
}

}  // namespace vx
