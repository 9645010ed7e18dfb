#include "arkiva/ui/JpgImg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/FileHandles.h"
#include "rtl/FileStream.h"
#include "rtl/MemoryStream.h"

namespace vx {

namespace {

// libjpeg's error manager with a way back: its standard handler ends the
// process on an error, ours jumps back to the decode, which raises. The
// first warning ends the decode the same way: a picture read with warnings
// is refused anyway, so the rest of a damaged file (a cut file whose frame
// claims a large picture decodes to the end as grey) is not worth the time.
struct TErrorManager {
  jpeg_error_mgr Pub;
  std::jmp_buf Back;
  char Text[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr Info) {
  auto* Err = reinterpret_cast<TErrorManager*>(Info->err);
  Err->Pub.format_message(Info, Err->Text);
  std::longjmp(Err->Back, 1);
}

// Level -1 is a warning; the others are trace messages, which are dropped.
void EmitMessage(j_common_ptr Info, int Level) {
  if (Level >= 0) return;
  auto* Err = reinterpret_cast<TErrorManager*>(Info->err);
  std::snprintf(Err->Text, sizeof Err->Text, "There are warnings");
  std::longjmp(Err->Back, 1);
}

// Comment segments are skipped: the two-byte big-endian length, then the
// rest of the segment, refilling the input whenever it runs empty.
boolean SkipComment(j_decompress_ptr Info) {
  jpeg_source_mgr* Src = Info->src;
  auto NextByte = [&](int& Byte) -> bool {
    if (Src->bytes_in_buffer == 0 && !Src->fill_input_buffer(Info)) return false;
    Byte = *Src->next_input_byte++;
    --Src->bytes_in_buffer;
    return true;
  };
  int Hi = 0, Lo = 0;
  if (!NextByte(Hi) || !NextByte(Lo)) return FALSE;
  long Rest = ((Hi << 8) | Lo) - 2;
  while (Rest > 0) {
    if (Src->bytes_in_buffer == 0 && !Src->fill_input_buffer(Info)) return FALSE;
    long Take = std::min<long>(Rest, static_cast<long>(Src->bytes_in_buffer));
    Src->next_input_byte += Take;
    Src->bytes_in_buffer -= static_cast<size_t>(Take);
    Rest -= Take;
  }
  return TRUE;
}

void SetDecompressOptions(jpeg_decompress_struct& Info, const TJpegDecodeOptions& O) {
  switch (O.NumOfColors) {
    case _16:
      Info.quantize_colors = TRUE;
      Info.desired_number_of_colors = 16;
      break;
    case _256:
      Info.quantize_colors = TRUE;
      Info.desired_number_of_colors = 256;
      break;
    case TrueColor: Info.quantize_colors = FALSE; break;
  }
  Info.dct_method = O.DCTMethod == Integ ? JDCT_ISLOW : O.DCTMethod == FastInteg ? JDCT_IFAST : JDCT_FLOAT;
  Info.dither_mode = O.Dither == None ? JDITHER_NONE : O.Dither == FS ? JDITHER_FS : JDITHER_ORDERED;
  if (O.FastProcessing) {
    Info.two_pass_quantize = FALSE;
    Info.dither_mode = JDITHER_ORDERED;
    if (!Info.quantize_colors) Info.desired_number_of_colors = 216;
    Info.dct_method = JDCT_IFAST;
    Info.do_fancy_upsampling = FALSE;
  }
  if (O.GrayScale) Info.out_color_space = JCS_GRAYSCALE;
  if (O.NoSmooth) Info.do_fancy_upsampling = FALSE;
  if (O.OnePass) Info.two_pass_quantize = FALSE;
}

// The decoded picture as rows of blue, green, red. It lives outside the
// decoder's frame, so that an error's jump back leaves nothing behind.
struct TDecoded {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
};

// The libjpeg part. It holds no object with a destructor, since an error
// leaves it by a long jump: the output lives in Out, the scan-line buffer in
// the decoder's own pool. It answers false with the text to raise in Err.
bool RunDecoder(const void* Data, size_t Size, const TJpegDecodeOptions& Options, TDecoded& Out, TErrorManager& Err,
                const std::function<void(int)>& Progress) {
  jpeg_decompress_struct Info;
  Info.err = jpeg_std_error(&Err.Pub);
  Err.Pub.error_exit = ErrorExit;
  Err.Pub.emit_message = EmitMessage;
  if (setjmp(Err.Back)) {
    jpeg_destroy_decompress(&Info);
    return false;
  }
  jpeg_create_decompress(&Info);
  jpeg_set_marker_processor(&Info, JPEG_COM, SkipComment);
  jpeg_mem_src(&Info, static_cast<const unsigned char*>(Data), static_cast<unsigned long>(Size));
  SetDecompressOptions(Info, Options);
  jpeg_read_header(&Info, TRUE);
  // Reading the header resets the decoder's parameters.
  SetDecompressOptions(Info, Options);
  // The frame's claim is checked before the decoder sets up its buffers,
  // whose size follows the picture's (whole-picture ones for progressive
  // files and two-pass quantization).
  jpeg_calc_output_dimensions(&Info);
  const uint64_t Pixels = uint64_t{Info.output_width} * Info.output_height;
  if (Pixels > MaxJpegPixels) {
    std::snprintf(Err.Text, sizeof Err.Text, "The picture is too large: %u x %u pixels (at most %llu megapixels)",
                  Info.output_width, Info.output_height,
                  static_cast<unsigned long long>(MaxJpegPixels / 1000000));
    jpeg_destroy_decompress(&Info);
    return false;
  }
  jpeg_start_decompress(&Info);
  try {
    Out.Width = static_cast<int>(Info.output_width);
    Out.Height = static_cast<int>(Info.output_height);
    const size_t RowBytes = static_cast<size_t>(Out.Width) * 3;
    // Address space for the whole picture, memory only for the rows decoded:
    // a damaged file stops at its first warning having used little.
    Out.Pixels.reserve(RowBytes * Out.Height);
    const int Components = Info.output_components;
    JSAMPARRAY Rows = (*Info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&Info), JPOOL_IMAGE,
                                                Info.output_width * static_cast<JDIMENSION>(Components),
                                                static_cast<JDIMENSION>(Info.rec_outbuf_height));
    while (Info.output_scanline < Info.output_height) {
      JDIMENSION Got = jpeg_read_scanlines(&Info, Rows, static_cast<JDIMENSION>(Info.rec_outbuf_height));
      for (JDIMENSION R = 0; R < Got; ++R) {
        const JSAMPLE* In = Rows[R];
        Out.Pixels.resize(Out.Pixels.size() + RowBytes);
        uint8_t* Px = Out.Pixels.data() + Out.Pixels.size() - RowBytes;
        for (int X = 0; X < Out.Width; ++X, Px += 3) {
          int Red, Green, Blue;
          if (Info.quantize_colors) {
            int Index = In[X];
            Red = Info.colormap[0][Index];
            bool Grey = Info.out_color_components == 1;
            Green = Grey ? Red : Info.colormap[1][Index];
            Blue = Grey ? Red : Info.colormap[2][Index];
          } else if (Components == 1) {
            Red = Green = Blue = In[X];
          } else {
            Red = In[X * 3];
            Green = In[X * 3 + 1];
            Blue = In[X * 3 + 2];
          }
          Px[0] = static_cast<uint8_t>(Blue);
          Px[1] = static_cast<uint8_t>(Green);
          Px[2] = static_cast<uint8_t>(Red);
        }
      }
      if (Progress) Progress(static_cast<int>(static_cast<int64_t>(Info.output_scanline) * 100 / Info.output_height));
    }
    jpeg_finish_decompress(&Info);
  } catch (...) {
    jpeg_destroy_decompress(&Info);
    throw;
  }
  jpeg_destroy_decompress(&Info);
  return true;
}

}  // namespace

void DecodeJpeg(const void* Data, size_t Size, const TJpegDecodeOptions& Options, TBitmap* Bitmap,
                const std::function<void(int Percent)>& Progress) {
  TDecoded Out;
  TErrorManager Err{};
  try {
    if (!RunDecoder(Data, Size, Options, Out, Err, Progress)) throw EJPEGException(Err.Text);
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(Out.Width, Out.Height);
    for (int Y = 0; Y < Out.Height; ++Y)
      std::memcpy(Bitmap->ScanLine(Y), Out.Pixels.data() + static_cast<size_t>(Y) * Out.Width * 3,
                  static_cast<size_t>(Out.Width) * 3);
  } catch (const std::bad_alloc&) {
    throw EJPEGException("Not enough memory to decode the picture");
  }
}

// --- The components --------------------------------------------------------------------------

VX_CLASS_IMPL(TCustomJPEGImage) {}

VX_CLASS_IMPL(TVxJpegImage) {
  using J = TCustomJPEGImage;
  P.Prop("NumOfColors", &J::NumOfColors, &J::SetNumOfColors).Default(_256);
  P.Prop("DCTMethod", &J::DCTMethod, &J::SetDCTMethod).Default(Integ);
  P.Prop("Dither", &J::Dither, &J::SetDither).Default(FS);
  P.Prop("FastProcessing", &J::FastProcessing, &J::SetFastProcessing).Default(false);
  P.Prop("GrayScale", &J::GrayScale, &J::SetGrayScale).Default(false);
  P.Prop("NoSmooth", &J::NoSmooth, &J::SetNoSmooth).Default(false);
  P.Prop("OnePass", &J::OnePass, &J::SetOnePass).Default(false);
  P.Prop("ProgressStep", &J::ProgressStep, &J::SetProgressStep).Default(10);
  P.Prop("Quality", &J::Quality, &J::SetQuality).Default(75);
  P.Prop("Progressive", &J::Progressive, &J::SetProgressive).Default(false);
  P.Prop("OnProgress", &J::OnProgress);
  P.Prop("FileName", &TVxJpegImage::FileName, &TVxJpegImage::SetFileName);
}

TCustomJPEGImage::TCustomJPEGImage(TComponent* AOwner)
    : TImage(AOwner), FSource(std::make_unique<TMemoryStream>()) {}

TCustomJPEGImage::~TCustomJPEGImage() = default;

void TCustomJPEGImage::SetNumOfColors(TNumOfColors Value) { ChangeOption(FOptions.NumOfColors, Value); }
void TCustomJPEGImage::SetDCTMethod(TDCTMethod Value) { ChangeOption(FOptions.DCTMethod, Value); }
void TCustomJPEGImage::SetDither(TDither Value) { ChangeOption(FOptions.Dither, Value); }
void TCustomJPEGImage::SetFastProcessing(bool Value) { ChangeOption(FOptions.FastProcessing, Value); }
void TCustomJPEGImage::SetGrayScale(bool Value) { ChangeOption(FOptions.GrayScale, Value); }
void TCustomJPEGImage::SetNoSmooth(bool Value) { ChangeOption(FOptions.NoSmooth, Value); }
void TCustomJPEGImage::SetOnePass(bool Value) { ChangeOption(FOptions.OnePass, Value); }

void TCustomJPEGImage::SetProgressStep(int Value) { FProgressStep = std::clamp(Value, 1, 100); }
void TCustomJPEGImage::SetQuality(int Value) { FQuality = std::clamp(Value, 0, 100); }

void TCustomJPEGImage::DecompressImage() {
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) return;
  if (FSource->Size() == 0) {
    Picture()->SetGraphic(nullptr);
    Invalidate();
    return;
  }
  TBitmap Decoded;
  int Last = -1;
  DecodeJpeg(FSource->Memory(), static_cast<size_t>(FSource->Size()), FOptions, &Decoded, [&](int Percent) {
    if (Percent != Last && Percent % FProgressStep == 0 && Percent > 0) {
      Last = Percent;
      if (OnProgress) OnProgress(this);
    }
  });
  Picture()->Bitmap()->Assign(&Decoded);
  Invalidate();
}

void TVxJpegImage::SetFileName(const std::string& Value) {
  FFileName = Value;
  if (Value.empty()) {
    Source()->Clear();
  } else {
    TFileStream File(Value, fmOpenRead | fmShareDenyWrite);
    Source()->LoadFromStream(&File);
  }
  DecompressImage();
}

void RegisterJpegClasses() { RegisterClasses({TVxJpegImage::StaticClass()}); }

}  // namespace vx
