// TCustomJPEGImage and TVxJpegImage: image controls that hold the bytes of a
// JPEG file and show them decoded by libjpeg. The decoder's options follow
// the published properties (colour count and quantization, inverse DCT,
// dithering, grey output, smooth up-sampling); every change of one of them
// decodes again. A decode reports its progress through OnProgress in steps
// of ProgressStep percent; a decode that met damaged data raises
// EJPEGException and the picture keeps what it showed before.
//
// A control read from a form keeps the picture stored there until a file
// name or a decoder option is set afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "rtl/Exceptions.h"
#include "ui/ExtCtrls.h"

namespace vx {

class TMemoryStream;

VX_DECLARE_EXCEPTION(EJPEGException, Exception);

VX_ENUM(TNumOfColors, _16, _256, TrueColor);
VX_ENUM(TDCTMethod, Integ, FastInteg, FloatingPoint);
VX_ENUM(TDither, None, FS, Ordered);

// What the decoder is told, from the component's properties.
struct TJpegDecodeOptions {
  TNumOfColors NumOfColors = _256;
  TDCTMethod DCTMethod = Integ;
  TDither Dither = FS;
  bool FastProcessing = false;
  bool GrayScale = false;
  bool NoSmooth = false;
  bool OnePass = false;
};

// The largest picture decoded, in pixels: 100 megapixels, a tenth of a
// gigabyte per byte of a pixel. A frame header that claims more is refused
// before anything is set up for it.
constexpr uint64_t MaxJpegPixels = 100'000'000;

// Decodes a whole JPEG file's bytes into Bitmap (24 bits a pixel; quantized
// pictures keep their reduced colours). Progress gets the share of scan lines
// done, in percent, after each chunk read. Damaged data raises
// EJPEGException with the decoder's text; data the decoder could read only
// with warnings raises EJPEGException "There are warnings" at the first
// warning; a picture larger than MaxJpegPixels, or one that finds no memory,
// raises EJPEGException saying so. Bitmap is changed only when the decode
// succeeds.
void DecodeJpeg(const void* Data, size_t Size, const TJpegDecodeOptions& Options, TBitmap* Bitmap,
                const std::function<void(int Percent)>& Progress);

class TCustomJPEGImage : public TImage {
  VX_CLASS(TCustomJPEGImage, TImage)

 public:
  explicit TCustomJPEGImage(TComponent* AOwner);
  ~TCustomJPEGImage() override;

  TNumOfColors NumOfColors() const { return FOptions.NumOfColors; }
  void SetNumOfColors(TNumOfColors Value);
  TDCTMethod DCTMethod() const { return FOptions.DCTMethod; }
  void SetDCTMethod(TDCTMethod Value);
  TDither Dither() const { return FOptions.Dither; }
  void SetDither(TDither Value);
  bool FastProcessing() const { return FOptions.FastProcessing; }
  void SetFastProcessing(bool Value);
  bool GrayScale() const { return FOptions.GrayScale; }
  void SetGrayScale(bool Value);
  bool NoSmooth() const { return FOptions.NoSmooth; }
  void SetNoSmooth(bool Value);
  bool OnePass() const { return FOptions.OnePass; }
  void SetOnePass(bool Value);
  int ProgressStep() const { return FProgressStep; }
  void SetProgressStep(int Value);
  // Kept and streamed; decoding does not use them.
  int Quality() const { return FQuality; }
  void SetQuality(int Value);
  bool Progressive() const { return FProgressive; }
  void SetProgressive(bool Value) { FProgressive = Value; }

  TNotifyEvent OnProgress;

  // The JPEG source bytes.
  TMemoryStream* Source() const { return FSource.get(); }
  // Decodes the source into the picture (an empty source clears it).
  void DecompressImage();

 protected:
  void ChangeOption(auto& Field, auto Value) {
    Field = Value;
    DecompressImage();
  }

 private:
  TJpegDecodeOptions FOptions;
  int FProgressStep = 10;
  int FQuality = 75;
  bool FProgressive = false;
  std::unique_ptr<TMemoryStream> FSource;
};

class TVxJpegImage : public TCustomJPEGImage {
  VX_CLASS(TVxJpegImage, TCustomJPEGImage)

 public:
  using TCustomJPEGImage::TCustomJPEGImage;
  const std::string& FileName() const { return FFileName; }
  // Reads the whole file into the source (empty: clears it) and decodes it;
  // a file that cannot be opened raises the stream's open error.
  void SetFileName(const std::string& Value);

 private:
  std::string FFileName;
};

void RegisterJpegClasses();

}  // namespace vx
