// The JPEG picture: decoding with the component's options, its progress
// steps, and damaged files that end in a clear error with the picture kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

#include <jpeglib.h>

#include "arkiva/ui/JpgImg.h"
#include "testing/TestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

// A W x H JPEG: left half red, right half blue, with a comment segment.
std::vector<unsigned char> MakeJpeg(int W, int H) {
  jpeg_compress_struct C;
  jpeg_error_mgr Err;
  C.err = jpeg_std_error(&Err);
  jpeg_create_compress(&C);
  unsigned char* Out = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&C, &Out, &Size);
  C.image_width = static_cast<JDIMENSION>(W);
  C.image_height = static_cast<JDIMENSION>(H);
  C.input_components = 3;
  C.in_color_space = JCS_RGB;
  jpeg_set_defaults(&C);
  jpeg_set_quality(&C, 90, TRUE);
  jpeg_start_compress(&C, TRUE);
  const char Comment[] = "Arkiva test picture";
  jpeg_write_marker(&C, JPEG_COM, reinterpret_cast<const JOCTET*>(Comment), sizeof Comment - 1);
  std::vector<unsigned char> Row(static_cast<size_t>(W) * 3);
  for (int X = 0; X < W; ++X) {
    bool Left = X < W / 2;
    Row[X * 3] = Left ? 220 : 20;
    Row[X * 3 + 1] = 20;
    Row[X * 3 + 2] = Left ? 20 : 220;
  }
  while (C.next_scanline < C.image_height) {
    JSAMPROW P = Row.data();
    jpeg_write_scanlines(&C, &P, 1);
  }
  jpeg_finish_compress(&C);
  std::vector<unsigned char> Bytes(Out, Out + Size);
  jpeg_destroy_compress(&C);
  free(Out);
  return Bytes;
}

// The smallest file whose frame claims W x H: one grey component, a
// quantization table, the frame, the scan header and the end, but no scan
// data (the decoder takes its standard Huffman tables).
std::vector<unsigned char> HeaderOnlyJpeg(int W, int H) {
  std::vector<unsigned char> B = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  B.insert(B.end(), 64, 1);
  const unsigned char Frame[] = {0xFF, 0xC0, 0x00, 0x0B, 0x08, static_cast<unsigned char>(H >> 8),
                                 static_cast<unsigned char>(H), static_cast<unsigned char>(W >> 8),
                                 static_cast<unsigned char>(W), 0x01, 0x01, 0x11, 0x00};
  const unsigned char Scan[] = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0xFF, 0xD9};
  B.insert(B.end(), std::begin(Frame), std::end(Frame));
  B.insert(B.end(), std::begin(Scan), std::end(Scan));
  return B;
}

struct TJpegFixture : ::testing::Test {
  testing::TempDir Dir;
  TVxJpegImage* Image = new TVxJpegImage(nullptr);
  ~TJpegFixture() override { delete Image; }
  std::string Write(const std::string& Name, const std::vector<unsigned char>& Bytes) {
    std::string Path = Dir.File(Name);
    testing::WriteFileBytes(Path, std::string(Bytes.begin(), Bytes.end()));
    return Path;
  }
  int32_t Pixel(int X, int Y) { return ColorToRGB(Image->Picture()->Bitmap()->Canvas()->Pixels(X, Y)); }
};

TEST_F(TJpegFixture, ProgressComesInWholeStepsNeverAtZero) {
  std::string Path = Write("a.jpg", MakeJpeg(64, 200));
  for (int Step : {10, 25, 30}) {
    SCOPED_TRACE(Step);
    Image->SetProgressStep(Step);
    int Count = 0;
    Image->OnProgress = [&](TObject*) { ++Count; };
    Image->SetFileName(Path);
    EXPECT_EQ(Count, 100 / Step);
    Image->SetFileName("");
  }
}

TEST_F(TJpegFixture, OptionsReachTheDecoderAndDecodeAgain) {
  Image->SetNumOfColors(TrueColor);
  Image->SetFileName(Write("a.jpg", MakeJpeg(64, 32)));
  ASSERT_EQ(Image->Picture()->Width(), 64);
  int32_t Red = Pixel(8, 16), Blue = Pixel(56, 16);
  EXPECT_GT(GetRValue(Red), 180);
  EXPECT_LT(GetBValue(Red), 60);
  EXPECT_GT(GetBValue(Blue), 180);
  // Full colour is not dithered: the flat half stays flat.
  for (int X = 2; X < 28; X += 5) EXPECT_NEAR(GetRValue(Pixel(X, 10)), GetRValue(Red), 6) << X;
  SaveBitmapAsPng(Image->Picture()->Bitmap(), test::ShotFile("jpeg-colour.png"));

  Image->SetGrayScale(true);  // decodes again, as grey
  for (int32_t C : {Pixel(8, 16), Pixel(56, 16)}) {
    EXPECT_EQ(GetRValue(C), GetGValue(C));
    EXPECT_EQ(GetGValue(C), GetBValue(C));
  }
  SaveBitmapAsPng(Image->Picture()->Bitmap(), test::ShotFile("jpeg-grey.png"));

  // Sixteen colours, dithered or not, fast or not: every pixel is one of the palette's.
  Image->SetGrayScale(false);
  for (bool Fast : {false, true}) {
    Image->SetFastProcessing(Fast);
    Image->SetNumOfColors(_16);
    std::set<int32_t> Colours;
    for (int Y = 0; Y < 32; ++Y)
      for (int X = 0; X < 64; ++X) Colours.insert(Pixel(X, Y));
    EXPECT_LE(Colours.size(), 16u);
  }
}

TEST_F(TJpegFixture, DamagedFilesGiveClearErrorsAndKeepThePicture) {
  std::vector<unsigned char> Good = MakeJpeg(256, 256);
  Image->SetFileName(Write("good.jpg", Good));
  ASSERT_EQ(Image->Picture()->Width(), 256);

  // Cut inside the scan data: the decoder fills the rest and warns.
  std::vector<unsigned char> Cut(Good.begin(), Good.end() - 200);
  std::vector<unsigned char> Junk = {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'};
  std::vector<unsigned char> BadHeader = Good;
  BadHeader[20] = 0xFF;  // inside the first segment's data: its length no longer fits
  BadHeader[21] = 0xD9;
  struct Case {
    const char* Name;
    std::vector<unsigned char> Bytes;
    const char* Text;
  } Cases[] = {
      {"cut.jpg", Cut, "There are warnings"},
      {"junk.jpg", Junk, "Not a JPEG file"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    try {
      Image->SetFileName(Write(C.Name, C.Bytes));
      ADD_FAILURE() << "no error";
    } catch (const EJPEGException& E) {
      EXPECT_NE(std::string(E.Message()).find(C.Text), std::string::npos) << E.Message();
    }
    EXPECT_EQ(Image->Picture()->Width(), 256);  // the earlier picture stays
  }
  // Whatever a damaged header does, it ends in the component's error, never a crash.
  EXPECT_THROW(Image->SetFileName(Write("header.jpg", BadHeader)), EJPEGException);

  EXPECT_THROW(Image->SetFileName(Dir.File("missing.jpg")), Exception);
  Image->SetFileName("");
  EXPECT_EQ(Image->Picture()->Width(), 0);
}

// A frame that claims a huge picture is refused before the decoder or the
// component sets anything up for it; one within the bound is decoded up to
// its first warning (it has no data), never to a gigabyte of grey rows.
TEST_F(TJpegFixture, ClaimedSizeIsCheckedBeforeDecoding) {
  Image->SetFileName(Write("good.jpg", MakeJpeg(32, 16)));
  struct Case {
    int W, H;
    const char* Text;
  } Cases[] = {
      {65000, 65000, "The picture is too large: 65000 x 65000 pixels (at most 100 megapixels)"},
      {10001, 10000, "too large"},
      {10000, 10000, "There are warnings"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.W << " x " << C.H);
    const std::string Name = std::to_string(C.W) + "x" + std::to_string(C.H) + ".jpg";
    try {
      Image->SetFileName(Write(Name, HeaderOnlyJpeg(C.W, C.H)));
      ADD_FAILURE() << "no error";
    } catch (const EJPEGException& E) {
      EXPECT_NE(std::string(E.Message()).find(C.Text), std::string::npos) << E.Message();
    }
    EXPECT_EQ(Image->Picture()->Width(), 32);
  }
}

}  // namespace
}  // namespace vx
