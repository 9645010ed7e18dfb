// Graphics held in memory: TGraphic, TBitmap with its canvas, TIcon, TPicture.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <map>
#include <mutex>
#include <new>

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/FileHandles.h"
#include "rtl/FilePaths.h"
#include "rtl/FileStream.h"
#include "rtl/Filer.h"
#include "rtl/MemoryStream.h"
#include "ui/Consts.h"
#include "ui/Graphics.h"
#include "ui/QtBridge.h"
#include "ui/Resources.h"

namespace vx {

namespace {

// The rest of a stream, as bytes.
QByteArray ReadRest(TStream* Stream) {
  int64_t Count = Stream->Size() - Stream->Position();
  // A position past the end gives an empty array rather than a negative size.
  if (Count < 0) Count = 0;
  // Left uninitialized because ReadBuffer fills every byte.
  QByteArray Data(static_cast<qsizetype>(Count), Qt::Uninitialized);
  if (Count > 0) Stream->ReadBuffer(Data.data(), Count);
  return Data;
}

// Decodes a picture of the given format; EInvalidGraphic when the bytes are
// not a valid picture of it.
QImage Decode(const QByteArray& Data, const char* Kind, const char* ErrorText) {
  QBuffer Buffer;
  Buffer.setData(Data);
  Buffer.open(QIODevice::ReadOnly);
  QImageReader Reader(&Buffer, Kind);
  // With content detection off, only the named format is accepted; bytes of another format fail
  // instead of loading.
  Reader.setDecideFormatFromContent(false);
  QImage Img;
  if (!Reader.read(&Img) || Img.isNull()) throw EInvalidGraphic(ErrorText);
  return Img;
}

// A picture read but too large for the memory left: the readers' error in
// place of the allocation failure (a bad_alloc, or a null image from Qt).
const char* const SPictureTooLarge = "Not enough memory to read the picture";

QImage Converted(const QImage& Img, QImage::Format Format) {
  QImage Result = Img.convertToFormat(Format);
  // A null result is taken to mean the conversion could not allocate.
  if (Result.isNull()) throw EOutOfMemory(SPictureTooLarge);
  return Result;
}

void WriteEncoded(TStream* Stream, const QImage& Img, const char* Kind) {
  // Encodes into memory first, so a failed encode throws before anything reaches Stream.
  QBuffer Buffer;
  Buffer.open(QIODevice::WriteOnly);
  QImageWriter Writer(&Buffer, Kind);
  if (!Writer.write(Img)) throw EInvalidGraphicOperation("Cannot save the picture: " + FromQString(Writer.errorString()));
  Stream->WriteBuffer(Buffer.data().constData(), Buffer.data().size());
}

// The black-and-white image of a picture: a pixel nearer white than black is white.
QImage ToMono(const QImage& Img) {
  QImage Mono(Img.size(), QImage::Format_Mono);
  // Index 0 is black and index 1 is white. A gray level of 127 maps to black and 128 to white.
  Mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  for (int Y = 0; Y < Img.height(); ++Y)
    for (int X = 0; X < Img.width(); ++X) Mono.setPixel(X, Y, GrayLevelOf(Img.pixel(X, Y)) >= 128 ? 1 : 0);
  return Mono;
}

uint32_t U32(const QByteArray& D, int At) {
  // Little-endian read; the caller must make sure bytes At..At+3 exist. For example, the bytes 36
  // 00 00 00 give 54.
  return static_cast<uint8_t>(D[At]) | (static_cast<uint8_t>(D[At + 1]) << 8) | (static_cast<uint8_t>(D[At + 2]) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(D[At + 3])) << 24);
}
uint16_t U16(const QByteArray& D, int At) {
  return static_cast<uint16_t>(static_cast<uint8_t>(D[At]) | (static_cast<uint8_t>(D[At + 1]) << 8));
}

// Checks a BMP file's headers against its size before anything decodes it
// (file header of 14 bytes: "BM", size, reserved, pixel data offset; then
// the info header: 12 bytes in the old form, 40 or more in the new), and
// gives its bits per pixel. Raises EInvalidGraphic for a damaged file.
int CheckBmp(const QByteArray& D) {
  auto Bad = [] { throw EInvalidGraphic("Bitmap image is not valid"); };
  // 26 bytes cover the file header plus the 12-byte old info header.
  if (D.size() < 26 || D[0] != 'B' || D[1] != 'M') Bad();
  uint32_t OffBits = U32(D, 10), HeaderSize = U32(D, 14);
  int64_t Width = 0, Height = 0;
  int Bits = 0;
  uint32_t Compression = 0;
  // The old header holds unsigned 16-bit width and height and the bit count at 24. The new one
  // holds signed 32-bit sizes, the bit count at 28 and the compression at 30.
  if (HeaderSize == 12) {
    Width = U16(D, 18);
    Height = U16(D, 20);
    Bits = U16(D, 24);
  } else if (HeaderSize >= 40 && D.size() >= 54) {
    Width = static_cast<int32_t>(U32(D, 18));
    Height = static_cast<int32_t>(U32(D, 22));
    Bits = U16(D, 28);
    Compression = U32(D, 30);
  } else {
    Bad();
  }
  // A negative height means the rows run top-down; only its size is checked.
  if (Height < 0) Height = -Height;
  // Each side is limited to 65535, and the pixel count to 2^28.
  if (Width <= 0 || Height <= 0 || Width > 65535 || Height > 65535 || Width * Height > (int64_t(1) << 28)) Bad();
  if (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 16 && Bits != 24 && Bits != 32) Bad();
  // The pixel data must start after both headers and inside the file.
  if (OffBits < 14 + HeaderSize || OffBits >= static_cast<uint32_t>(D.size())) Bad();
  // Uncompressed (0) and bit-field (3) data must hold every row padded to 4 bytes; for example,
  // width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes per row. Run-length data (1, 2) is
  // not size-checked, and any other compression is rejected.
  if (Compression == 0 || Compression == 3) {
    int64_t RowBytes = (Width * Bits + 31) / 32 * 4;
    if (RowBytes * Height > D.size() - static_cast<int64_t>(OffBits)) Bad();
  } else if (Compression != 1 && Compression != 2) {
    Bad();
  }
  return Bits;
}

// Guards the resource map for both RegisterBitmapResource and LoadFromResourceName.
std::mutex ResourceMutex;
std::map<std::string, std::function<void(TBitmap*)>, std::less<>>& Resources() {
  static std::map<std::string, std::function<void(TBitmap*)>, std::less<>> Map;
  return Map;
}

}  // namespace

// --- TGraphic ----------------------------------------------------------------------------------

VX_CLASS_IMPL(TGraphic) {}

void TGraphic::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  Changed();
}

void TGraphic::Changed() {
  // FModified is set before OnChange so handlers already see the graphic as modified.
  FModified = true;
  if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& FileName) {
  // Other programs may read the file while it loads but not write to it.
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&Stream);
}

void TGraphic::SaveToFile(const std::string& FileName) {
  TFileStream Stream(FileName, fmCreate);
  SaveToStream(&Stream);
}

// --- TBitmap --------------------------------------------------------------------------------------

VX_CLASS_IMPL(TBitmap) {}

// FImage is never null; a null QImage inside it means the bitmap holds no pixels.
TBitmap::TBitmap() : FImage(std::make_unique<QImage>()) {}

TBitmap::~TBitmap() = default;

QImage& TBitmap::Image() {
  // Ends any painter on the canvas and takes back rows changed through ScanLine. Every pixel
  // access must go through here, and a reference taken earlier must be fetched again after
  // ScanLine.
  if (FCanvas) FCanvas->FreeHandle();
  if (FScanImage) {
    // Rows written through ScanLine come back into the drawing image.
    *FImage = FScanImage->convertToFormat(DrawFormat);
    FScanImage.reset();
  }
  return *FImage;
}

// The const form casts away const because syncing the image changes members.
const QImage& TBitmap::Image() const { return const_cast<TBitmap*>(this)->Image(); }

void TBitmap::ImageChanged() {
  // Drops any scan copy so it cannot overwrite the new pixels at the next Image().
  FScanImage.reset();
  Changed();
}

void TBitmap::Assign(TPersistent* Source) {
  if (auto* B = dynamic_cast<TBitmap*>(Source)) {
    if (B == this) return;
    // Reading through B->Image() first flushes B's painter and ScanLine edits; copy() gives this
    // bitmap its own pixels.
    QImage Copy = B->Image().copy();
    Image() = Copy;
    FEmptySize = B->FEmptySize;
    FPixelFormat = B->FPixelFormat;
    FTransparentColor = B->FTransparentColor;
    FTransparentMode = B->FTransparentMode;
    SetTransparent(B->Transparent());
    ImageChanged();
    return;
  }
  if (auto* G = dynamic_cast<TGraphic*>(Source)) {
    // Any other graphic is drawn into the bitmap.
    SetSize(G->Width(), G->Height());
    Canvas()->FillRect(Rect(0, 0, G->Width(), G->Height()));
    Canvas()->Draw(0, 0, G);
    return;
  }
  if (auto* P = dynamic_cast<TPicture*>(Source)) {
    // A picture without a graphic leaves a 0 x 0 bitmap.
    if (P->Graphic()) Assign(P->Graphic());
    else SetSize(0, 0);
    return;
  }
  inherited::Assign(Source);
}

// While the pixels sit in the scan copy, FImage is null but the bitmap is not empty.
bool TBitmap::Empty() const { return FImage->isNull() && !FScanImage; }
int TBitmap::Width() const {
  // For an image with no pixels, FEmptySize keeps sizes such as 100 x 0.
  return FScanImage ? FScanImage->width() : FImage->isNull() ? FEmptySize.cx : FImage->width();
}
int TBitmap::Height() const {
  return FScanImage ? FScanImage->height() : FImage->isNull() ? FEmptySize.cy : FImage->height();
}
void TBitmap::SetWidth(int Value) { SetSize(Value, Height()); }
void TBitmap::SetHeight(int Value) { SetSize(Width(), Value); }

void TBitmap::SetSize(int AWidth, int AHeight) {
  AWidth = std::max(0, AWidth);
  AHeight = std::max(0, AHeight);
  // Negative sizes are clamped to 0, and the same size returns early. For example, SetSize(100, 0)
  // clears the pixels, stores FEmptySize = (100, 0), and Width() then reports 100.
  if (AWidth == Width() && AHeight == Height()) return;
  QImage& Old = Image();
  FEmptySize = {};
  if (AWidth == 0 || AHeight == 0) {
    Old = QImage();
    FEmptySize = {AWidth, AHeight};
  } else {
    QImage New(AWidth, AHeight, DrawFormat);
    if (New.isNull()) throw EOutOfMemory("Out of system resources");
    // New area is white; the old pixels are drawn at the top-left, so growing keeps the content
    // and shrinking crops it.
    New.fill(Qt::white);
    if (!Old.isNull()) {
      QPainter P(&New);
      P.drawImage(0, 0, Old);
    }
    Old = New;
  }
  ImageChanged();
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (FPixelFormat == Value) return;
  QImage& Img = Image();
  FPixelFormat = Value;
  // The pixels take the new format's colours at once.
  if (!Img.isNull() && Value == pf1bit) Img = ToMono(Img).convertToFormat(DrawFormat);
  ImageChanged();
}

void TBitmap::SetMonochrome(bool Value) {
  // Clearing Monochrome changes the format only when it is pf1bit, and then to pfDevice.
  if (Value) SetPixelFormat(pf1bit);
  else if (FPixelFormat == pf1bit) SetPixelFormat(pfDevice);
}

TColor TBitmap::TransparentColor() const {
  // In fixed mode an explicit colour is returned as is. Otherwise the bottom-left pixel is used,
  // and an empty bitmap gives clDefault.
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return FTransparentColor;
  const QImage& Img = Image();
  if (Img.isNull()) return clDefault;
  return FromQColor(QColor(Img.pixel(0, Img.height() - 1)));
}

void TBitmap::SetTransparentColor(TColor Value) {
  if (FTransparentColor == Value) return;
  FTransparentColor = Value;
  // clDefault switches to automatic mode; any other colour switches to fixed mode.
  FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
  if (FTransparentMode == Value) return;
  if (Value == tmAuto) FTransparentColor = clDefault;
  else if (FTransparentColor == clDefault) FTransparentColor = TransparentColor();
  FTransparentMode = Value;
  Changed();
}

TCanvas* TBitmap::Canvas() {
  // Created on first use and owned by the bitmap.
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
  return FCanvas.get();
}

void* TBitmap::ScanLine(int Row) {
  // The first call converts the whole image to FPixelFormat's layout and keeps it in FScanImage;
  // later calls reuse it. For example, pf24bit rows are 3 bytes per pixel in blue-green-red order,
  // and pf4bit also gets 8-bit indexed rows. A returned pointer holds only until Image() takes the
  // rows back.
  if (Row < 0 || Row >= Height()) throw EInvalidGraphicOperation("Scan line index out of range");
  if (!FScanImage) {
    QImage& Img = Image();
    switch (FPixelFormat) {
      case pf1bit: FScanImage = std::make_unique<QImage>(ToMono(Img)); break;
      case pf4bit:
      case pf8bit:
        FScanImage = std::make_unique<QImage>(
            Img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither));
        break;
      case pf15bit: FScanImage = std::make_unique<QImage>(Img.convertToFormat(QImage::Format_RGB555)); break;
      case pf16bit: FScanImage = std::make_unique<QImage>(Img.convertToFormat(QImage::Format_RGB16)); break;
      case pf24bit: FScanImage = std::make_unique<QImage>(Img.convertToFormat(QImage::Format_BGR888)); break;
      default: FScanImage = std::make_unique<QImage>(Img); break;
    }
    if (FScanImage->isNull()) {
      FScanImage.reset();
      throw EOutOfMemory("Out of system resources");
    }
    *FImage = QImage();  // the scan image holds the pixels until Image() takes them back
  }
  return FScanImage->scanLine(Row);
}

// Only forces the scan copy and the painter back into the image.
void TBitmap::Dormant() { Image(); }

void TBitmap::LoadFromStream(TStream* Stream) {
  QImage Img;
  int Bits = 0;
  // The headers are checked before decoding. An allocation failure anywhere in reading or decoding
  // becomes EOutOfMemory, and the pixel format follows the file's bit count.
  try {
    QByteArray Data = ReadRest(Stream);
    Bits = CheckBmp(Data);
    Img = Converted(Decode(Data, "BMP", "Bitmap image is not valid"), DrawFormat);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(SPictureTooLarge);
  }
  switch (Bits) {
    case 1: FPixelFormat = pf1bit; break;
    case 4: FPixelFormat = pf4bit; break;
    case 8: FPixelFormat = pf8bit; break;
    case 16: FPixelFormat = pf16bit; break;
    case 24: FPixelFormat = pf24bit; break;
    default: FPixelFormat = pf32bit; break;
  }
  // Image() is called here so the painter is ended and any scan copy is merged before the loaded
  // pixels replace it.
  Image() = std::move(Img);
  ImageChanged();
}

namespace {

// The sixteen colours of a 4-bit bitmap.
const QList<QRgb>& VgaPalette() {
  // A fixed table; 4-bit pixels are stored as indexes into it in this order.
  static const QList<QRgb> P{
      qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0), qRgb(0, 0, 128),   qRgb(128, 0, 128),
      qRgb(0, 128, 128),   qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0),
      qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
  return P;
}

void Put16(std::string& S, int V) {
  // Little-endian, low byte first.
  S += static_cast<char>(V & 0xFF);
  S += static_cast<char>((V >> 8) & 0xFF);
}
void Put32(std::string& S, uint32_t V) {
  for (int i = 0; i < 4; ++i) S += static_cast<char>((V >> (8 * i)) & 0xFF);
}

// A BMP file of the image at Bits per pixel (1, 4, 8: with a palette;
// 16: 5-5-5; 24, 32: blue, green, red first), rows bottom-up.
std::string EncodeBmp(const QImage& Source, int Bits) {
  // 1-bit images go through ToMono. 4-bit images are mapped onto the fixed 16-colour table and
  // 8-bit ones onto a table Qt picks, both as 8-bit indexed images. All other depths use
  // DrawFormat, whose rows the loop below reads as QRgb values.
  QImage Img;
  QList<QRgb> Palette;
  if (Bits == 1) {
    Img = ToMono(Source);
    Palette = Img.colorTable();
  } else if (Bits == 4) {
    Img = Source.convertToFormat(QImage::Format_Indexed8, VgaPalette(), Qt::ThresholdDither | Qt::AvoidDither);
    Palette = VgaPalette();
  } else if (Bits == 8) {
    Img = Source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    Palette = Img.colorTable();
  } else {
    Img = Source.convertToFormat(DrawFormat);
  }
  int W = Img.width(), H = Img.height();
  // Rows are padded to 4 bytes; for example, W = 10 at 4 bits gives (40 + 31) / 32 * 4 = 8.
  int RowBytes = (W * Bits + 31) / 32 * 4;
  // 2, 16 or 256 palette entries, 4 bytes each in blue, green, red, 0 order.
  int PaletteSize = Bits <= 8 ? (1 << Bits) : 0;
  uint32_t OffBits = 14 + 40 + 4 * PaletteSize;
  std::string S;
  S += "BM";
  Put32(S, OffBits + static_cast<uint32_t>(RowBytes) * H);
  Put32(S, 0);
  Put32(S, OffBits);
  Put32(S, 40);
  Put32(S, static_cast<uint32_t>(W));
  // A positive height marks bottom-up rows, which matches the loop running from H - 1.
  Put32(S, static_cast<uint32_t>(H));
  Put16(S, 1);
  Put16(S, Bits);
  Put32(S, 0);  // no compression
  Put32(S, static_cast<uint32_t>(RowBytes) * H);
  Put32(S, 3780);  // 96 dots per inch, in dots per metre
  Put32(S, 3780);
  // Colours used equals the palette size; 0 important colours follows.
  Put32(S, PaletteSize);
  Put32(S, 0);
  for (int i = 0; i < PaletteSize; ++i) {
    // Entries past the image's own colour table are written as black.
    QRgb C = i < Palette.size() ? Palette[i] : 0;
    S += static_cast<char>(qBlue(C));
    S += static_cast<char>(qGreen(C));
    S += static_cast<char>(qRed(C));
    S += '\0';
  }
  for (int Y = H - 1; Y >= 0; --Y) {
    std::string Line(RowBytes, '\0');
    const uchar* Src = Img.constScanLine(Y);
    for (int X = 0; X < W; ++X) {
      switch (Bits) {
        case 1:
          // Both Format_Mono and BMP put the leftmost pixel in the highest bit; unused bits stay
          // zero.
          if (Src[X / 8] & (0x80 >> (X % 8))) Line[X / 8] = static_cast<char>(Line[X / 8] | (0x80 >> (X % 8)));
          break;
        // An even X goes in the high nibble. For example, index 5 at X = 0 and index 9 at X = 1
        // give the byte 0x59.
        case 4: Line[X / 2] = static_cast<char>(Line[X / 2] | ((Src[X] & 0xF) << (X % 2 ? 0 : 4))); break;
        case 8: Line[X] = static_cast<char>(Src[X]); break;
        default: {
          QRgb C = reinterpret_cast<const QRgb*>(Src)[X];
          if (Bits == 16) {
            // Red takes bits 10 to 14; for example, white gives 31 << 10 | 31 << 5 | 31 = 0x7FFF.
            int V = ((qRed(C) >> 3) << 10) | ((qGreen(C) >> 3) << 5) | (qBlue(C) >> 3);
            Line[2 * X] = static_cast<char>(V & 0xFF);
            Line[2 * X + 1] = static_cast<char>(V >> 8);
          } else {
            // B is 3 or 4; for 32 bits the fourth byte stays 0 from the Line's fill.
            int B = Bits / 8;
            Line[B * X] = static_cast<char>(qBlue(C));
            Line[B * X + 1] = static_cast<char>(qGreen(C));
            Line[B * X + 2] = static_cast<char>(qRed(C));
          }
        }
      }
    }
    S += Line;
  }
  return S;
}

}  // namespace

void TBitmap::SaveToStream(TStream* Stream) {
  // An empty bitmap writes nothing. pf15bit and pf16bit both save as 16-bit 5-5-5, and any other
  // format saves as 32 bits.
  QImage& Img = Image();
  if (Img.isNull()) return;
  int Bits = 32;
  switch (FPixelFormat) {
    case pf1bit: Bits = 1; break;
    case pf4bit: Bits = 4; break;
    case pf8bit: Bits = 8; break;
    case pf15bit:
    case pf16bit: Bits = 16; break;
    case pf24bit: Bits = 24; break;
    default: Bits = 32; break;
  }
  std::string Data = EncodeBmp(Img, Bits);
  Stream->WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
}

void TBitmap::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // The last argument writes the property only for a bitmap with pixels.
  Filer->DefineBinaryProperty(
      "Data",
      [this](TStream* S) {
        // The length, then the BMP file; the length must fit what follows.
        int32_t Size = 0;
        S->ReadBuffer(&Size, 4);
        // A damaged length is rejected before M.SetSize allocates it.
        if (Size < 0 || Size > S->Size() - S->Position()) throw EInvalidGraphic("Bitmap image is not valid");
        TMemoryStream M;
        M.SetSize(Size);
        if (Size > 0) S->ReadBuffer(M.Memory(), Size);
        M.SetPosition(0);
        // A zero length clears the bitmap.
        if (Size == 0) SetSize(0, 0);
        else LoadFromStream(&M);
      },
      [this](TStream* S) {
        TMemoryStream M;
        SaveToStream(&M);
        int32_t Size = static_cast<int32_t>(M.Size());
        S->WriteBuffer(&Size, 4);
        if (Size > 0) S->WriteBuffer(M.Memory(), Size);
      },
      !Empty());
}

void TBitmap::LoadFromResourceName(const std::string& ResName) {
  // Names match case-insensitively. The callback is copied under the lock and called after the
  // lock is released, so it can itself call RegisterBitmapResource on the non-recursive mutex.
  // When no callback matches, the built-in bitmaps are tried, and EResNotFound is thrown when
  // neither has the name.
  std::function<void(TBitmap*)> Draw;
  {
    std::lock_guard<std::mutex> Guard(ResourceMutex);
    for (auto& [Name, Fn] : Resources())
      if (SameText(Name, ResName)) Draw = Fn;
  }
  if (Draw) Draw(this);
  else if (!DrawBuiltInBitmap(ResName, this)) throw EResNotFound("Resource " + ResName + " not found");
}

void RegisterBitmapResource(const std::string& ResName, std::function<void(TBitmap*)> Draw) {
  std::lock_guard<std::mutex> Guard(ResourceMutex);
  // Keys are stored upper-case; a null callback removes the name.
  if (Draw) Resources()[UpperCase(ResName)] = std::move(Draw);
  else Resources().erase(UpperCase(ResName));
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& R) {
  QPainter* P = ACanvas->Painter();
  if (!P || Empty()) return;
  // QImage is implicitly shared, so this copy costs nothing until it is written.
  QImage Img = Image();
  if (Transparent()) {
    // Pixels of the transparent colour let the canvas show through.
    QImage Masked = Img.convertToFormat(QImage::Format_ARGB32);
    // Alpha is ignored on both sides; matching pixels become fully transparent.
    QRgb Key = ToQRgb(TransparentColor()) | 0xFF000000u;
    for (int Y = 0; Y < Masked.height(); ++Y) {
      auto* Line = reinterpret_cast<QRgb*>(Masked.scanLine(Y));
      for (int X = 0; X < Masked.width(); ++X)
        if ((Line[X] | 0xFF000000u) == Key) Line[X] = 0;
    }
    P->save();
    P->setCompositionMode(QPainter::CompositionMode_SourceOver);
    P->drawImage(ToQRect(R), Masked);
    P->restore();
    return;
  }
  TCopyMode Mode = ACanvas->CopyMode();
  // cmSrcCopy replaces the target pixels, alpha included; other copy modes go through CopyRect
  // from a temporary bitmap.
  if (Mode == cmSrcCopy) {
    P->save();
    P->setCompositionMode(QPainter::CompositionMode_Source);
    P->drawImage(ToQRect(R), Img);
    P->restore();
  } else {
    TBitmap Source;
    Source.Image() = Img;
    ACanvas->CopyRect(R, Source.Canvas(), Rect(0, 0, Img.width(), Img.height()));
  }
}

// --- TBitmapCanvas ------------------------------------------------------------------------------

VX_CLASS_IMPL(TBitmapCanvas) {}

TBitmapCanvas::TBitmapCanvas(TBitmap* Bitmap) : FBitmap(Bitmap) {}

TBitmapCanvas::~TBitmapCanvas() { FreeHandle(); }

TSize TBitmapCanvas::DeviceSize() const { return {FBitmap->Width(), FBitmap->Height()}; }

// Without a scan copy the raw image is returned instead of calling FBitmap->Image(), which would
// end this canvas's own painter.
QImage* TBitmapCanvas::Image() {
  // Reading pixels is safe while the raster painter is active.
  return FBitmap->FScanImage ? &FBitmap->Image() : FBitmap->FImage.get();
}

void TBitmapCanvas::CreateHandle() {
  QImage& Img = FBitmap->Image();
  // An empty bitmap gets no painter, so the canvas has no painter until the bitmap has pixels.
  if (Img.isNull()) return;  // an empty bitmap has nothing to draw on
  FOwnPainter = std::make_unique<QPainter>(&Img);
  SetPainter(FOwnPainter.get());
}

// Does nothing without a painter. Otherwise the canvas is detached first, then painting is ended
// so all writes are in the image before Image() returns it.
void TBitmapCanvas::FreeHandle() {
  if (!FOwnPainter) return;
  SetPainter(nullptr);
  FOwnPainter->end();
  FOwnPainter.reset();
}

void TBitmapCanvas::Changed() {
  // Calls SetModified rather than TGraphic::Changed, so drawing on the canvas does not fire the
  // bitmap's OnChange here.
  inherited::Changed();
  FBitmap->SetModified(true);
}

// --- TIcon -----------------------------------------------------------------------------------------

VX_CLASS_IMPL(TIcon) {}

TIcon::TIcon() : FImage(std::make_unique<QImage>()) {}
TIcon::~TIcon() = default;

void TIcon::Assign(TPersistent* Source) {
  if (auto* I = dynamic_cast<TIcon*>(Source)) {
    *FImage = I->FImage->copy();
    Changed();
    return;
  }
  inherited::Assign(Source);
}

bool TIcon::Empty() const { return FImage->isNull(); }
int TIcon::Width() const { return FImage->width(); }
int TIcon::Height() const { return FImage->height(); }
// An icon's size comes only from its data, so both size setters throw.
void TIcon::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }
void TIcon::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

void TIcon::LoadFromStream(TStream* Stream) {
  try {
    *FImage = Converted(Decode(ReadRest(Stream), "ICO", "Icon image is not valid"), QImage::Format_ARGB32);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(SPictureTooLarge);
  }
  Changed();
}

void TIcon::SaveToStream(TStream* Stream) {
  // An empty icon writes nothing.
  if (!FImage->isNull()) WriteEncoded(Stream, *FImage, "ICO");
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& R) {
  QPainter* P = ACanvas->Painter();
  if (!P || Empty()) return;
  P->save();
  P->setCompositionMode(QPainter::CompositionMode_SourceOver);
  P->drawImage(ToQRect(R), *FImage);
  P->restore();
}

QImage& TIcon::Image() { return *FImage; }

// --- TPicture ---------------------------------------------------------------------------------------

namespace {

struct TFileFormat {
  // Stored lower-case without the dot.
  std::string Extension;
  std::string Description;
  TClass GraphicClass;
};

std::vector<TFileFormat>& FileFormats() {
  // Starts with bmp and ico; RegisterFileFormat adds to it or replaces entries.
  static std::vector<TFileFormat> Formats{
      {"bmp", SVBitmaps, TBitmap::StaticClass()},
      {"ico", SVIcons, TIcon::StaticClass()},
  };
  return Formats;
}

TGraphic* NewGraphic(TClass GraphicClass) {
  // An instance that is not a TGraphic is deleted before the throw; otherwise the caller owns the
  // result.
  TObject* Obj = GraphicClass->CreateInstance();
  auto* G = dynamic_cast<TGraphic*>(Obj);
  if (!G) {
    delete Obj;
    throw EInvalidGraphic("Invalid graphic class " + GraphicClass->ClassName());
  }
  return G;
}

}  // namespace

VX_CLASS_IMPL(TPicture) {}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::RegisterFileFormat(const std::string& Extension, const std::string& Description, TClass GraphicClass) {
  // The same extension in any case replaces the entry in place, keeping the list order.
  for (auto& F : FileFormats())
    if (SameText(F.Extension, Extension)) {
      F = {LowerCase(Extension), Description, GraphicClass};
      return;
    }
  FileFormats().push_back({LowerCase(Extension), Description, GraphicClass});
}

// Builds "<all> (*.bmp;*.ico)|*.bmp;*.ico" followed by "|<description> (*.ext)|*.ext" for each
// format whose class inherits from GraphicClass.
std::string GraphicFilter(TClass GraphicClass) {
  std::string Masks, Entries;
  for (const auto& F : FileFormats()) {
    if (!F.GraphicClass->InheritsFrom(GraphicClass)) continue;
    std::string Mask = "*." + F.Extension;
    Masks += (Masks.empty() ? "" : ";") + Mask;
    Entries += "|" + F.Description + " (" + Mask + ")|" + Mask;
  }
  return SAllFilter + (" (" + Masks + ")|") + Masks + Entries;
}

void TPicture::Changed(TObject*) {
  if (OnChange) OnChange(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
  // Makes a new instance of Value's class and copies Value into it, so the picture never takes
  // Value; the caller keeps it. A null Value clears the graphic, and the copy's OnChange is
  // forwarded to the picture.
  std::unique_ptr<TGraphic> New;
  if (Value) {
    New.reset(NewGraphic(Value->ClassType()));
    New->Assign(Value);
    New->OnChange = [this](TObject* S) { Changed(S); };
  }
  FGraphic = std::move(New);
  Changed(this);
}

void TPicture::Assign(TPersistent* Source) {
  if (Source == nullptr) {
    SetGraphic(nullptr);
  } else if (auto* P = dynamic_cast<TPicture*>(Source)) {
    SetGraphic(P->Graphic());
  } else if (auto* G = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(G);
  } else {
    inherited::Assign(Source);
  }
}

// Any other graphic is drawn into a new bitmap that replaces it, so pointers to the old graphic
// stop being valid.
TBitmap* TPicture::Bitmap() {
  if (auto* B = dynamic_cast<TBitmap*>(FGraphic.get())) return B;
  auto B = std::make_unique<TBitmap>();
  if (FGraphic) B->Assign(FGraphic.get());
  B->OnChange = [this](TObject* S) { Changed(S); };
  FGraphic = std::move(B);
  Changed(this);
  return static_cast<TBitmap*>(FGraphic.get());
}

TIcon* TPicture::Icon() {
  if (auto* I = dynamic_cast<TIcon*>(FGraphic.get())) return I;
  // A graphic that is not an icon is dropped without conversion, leaving an empty icon.
  FGraphic = std::make_unique<TIcon>();
  FGraphic->OnChange = [this](TObject* S) { Changed(S); };
  Changed(this);
  return static_cast<TIcon*>(FGraphic.get());
}

void TPicture::LoadFromFile(const std::string& FileName) {
  // The graphic is fully loaded before it replaces FGraphic, so a failed load leaves the picture
  // as it was.
  std::string Ext = ExtractFileExt(FileName);
  if (!Ext.empty() && Ext[0] == '.') Ext.erase(0, 1);
  TClass Kind = nullptr;
  for (const auto& F : FileFormats())
    if (SameText(F.Extension, Ext)) Kind = F.GraphicClass;
  if (!Kind) throw EInvalidGraphic("Unknown picture file extension (." + Ext + ")");
  std::unique_ptr<TGraphic> G(NewGraphic(Kind));
  G->LoadFromFile(FileName);
  G->OnChange = [this](TObject* S) { Changed(S); };
  FGraphic = std::move(G);
  Changed(this);
}

void TPicture::SaveToFile(const std::string& FileName) {
  // Saves nothing when there is no graphic.
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  Filer->DefineBinaryProperty(
      "Data", [this](TStream* S) { ReadData(S); }, [this](TStream* S) { WriteData(S); }, FGraphic != nullptr);
}

// Form files keep a picture as its graphic's class name (a short string),
// then the graphic's own data.
void TPicture::ReadData(TStream* Stream) {
  // The name is matched against the class names of the registered formats.
  uint8_t Len = 0;
  Stream->ReadBuffer(&Len, 1);
  std::string Name(Len, '\0');
  if (Len > 0) Stream->ReadBuffer(Name.data(), Len);
  TClass Kind = nullptr;
  for (const auto& F : FileFormats())
    if (SameText(F.GraphicClass->ClassName(), Name)) Kind = F.GraphicClass;
  if (!Kind) throw EInvalidGraphic("Unknown picture class " + Name);
  std::unique_ptr<TGraphic> G(NewGraphic(Kind));
  // A zero length leaves the new bitmap empty.
  if (auto* B = dynamic_cast<TBitmap*>(G.get())) {
    // A bitmap keeps its length-prefixed data here too.
    int32_t Size = 0;
    Stream->ReadBuffer(&Size, 4);
    if (Size < 0 || Size > Stream->Size() - Stream->Position()) throw EInvalidGraphic("Bitmap image is not valid");
    TMemoryStream M;
    M.SetSize(Size);
    if (Size > 0) Stream->ReadBuffer(M.Memory(), Size);
    M.SetPosition(0);
    if (Size > 0) B->LoadFromStream(&M);
  } else {
    G->LoadFromStream(Stream);
  }
  // Unlike LoadFromFile, this does not call Changed.
  G->OnChange = [this](TObject* S) { Changed(S); };
  FGraphic = std::move(G);
}

void TPicture::WriteData(TStream* Stream) {
  if (!FGraphic) return;
  const std::string& Name = FGraphic->ClassName();
  // The name is cut to 255 bytes so its length fits in one byte.
  uint8_t Len = static_cast<uint8_t>(std::min<size_t>(Name.size(), 255));
  Stream->WriteBuffer(&Len, 1);
  Stream->WriteBuffer(Name.data(), Len);
  if (dynamic_cast<TBitmap*>(FGraphic.get())) {
    TMemoryStream M;
    FGraphic->SaveToStream(&M);
    int32_t Size = static_cast<int32_t>(M.Size());
    Stream->WriteBuffer(&Size, 4);
    if (Size > 0) Stream->WriteBuffer(M.Memory(), Size);
  } else {
    FGraphic->SaveToStream(Stream);
  }
}

void RegisterGraphicsClasses() {
  RegisterClasses({TFont::StaticClass(), TPen::StaticClass(), TBrush::StaticClass(), TBitmap::StaticClass(),
                   TIcon::StaticClass(), TPicture::StaticClass()});
}

}  // namespace vx
