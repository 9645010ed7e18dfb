// The progress bar: its range rules, the number it shows, and the pixels of
// its parts, text and frames (painted offscreen, pictures kept for looking).
#include <gtest/gtest.h>

#include "arkiva/ui/VxProgress.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Forms.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

struct TBarFixture : ::testing::Test {
  TForm* Form = NewForm<TForm>(nullptr);
  TVxProgressBar* Bar = new TVxProgressBar(Form);
  TBarFixture() {
    Bar->SetParent(Form);
    Bar->SetBounds(0, 0, 150, 20);
    Form->SetClientWidth(150);
    Form->SetClientHeight(20);
  }
  ~TBarFixture() override { delete Form; }
  std::unique_ptr<TBitmap> Shot(const std::string& Name) {
    auto B = SnapshotControl(Form);
    SaveBitmapAsPng(B.get(), test::ShotFile(Name));
    return B;
  }
  static int32_t Rgb(TBitmap* B, int X, int Y) { return ColorToRGB(B->Canvas()->Pixels(X, Y)); }
};

TEST_F(TBarFixture, RangeAndPositionStayInOrder) {
  struct Case {
    const char* What;
    int64_t Min, Max, Position, WantMin, WantMax, WantPosition;
  };
  // Applied in the order Min, Max, Position on a fresh 0..100 bar at 50.
  const Case Cases[] = {
      {"position beyond Max is Max", 0, 100, 500, 0, 100, 100},
      {"position below Min is Min", 10, 100, 3, 10, 100, 10},
      {"Min above Max becomes Max", 300, 100, 50, 100, 100, 100},
      {"64-bit range", 0, int64_t{1} << 40, int64_t{1} << 39, 0, int64_t{1} << 40, int64_t{1} << 39},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    Bar->SetMax(100);
    Bar->SetMin(0);
    Bar->SetPosition(50);
    Bar->SetMin(C.Min);
    Bar->SetMax(C.Max);
    Bar->SetPosition(C.Position);
    EXPECT_EQ(Bar->Min(), C.WantMin);
    EXPECT_EQ(Bar->Max(), C.WantMax);
    EXPECT_EQ(Bar->Position(), C.WantPosition);
  }
  // Max below the current Min: Max and Position both become Min.
  Bar->SetMin(40);
  Bar->SetMax(100);
  Bar->SetPosition(70);
  Bar->SetMax(10);
  EXPECT_EQ(Bar->Max(), 40);
  EXPECT_EQ(Bar->Position(), 40);
  // OnPos changes the clamped value, and its answer is stored unclamped.
  Bar->SetMin(0);
  Bar->SetMax(100);
  std::vector<int64_t> Seen;
  Bar->OnPos = [&](TObject*, int64_t& Pos) {
    Seen.push_back(Pos);
    Pos = 150;
  };
  Bar->SetPosition(1000);
  EXPECT_EQ(Seen, std::vector<int64_t>{100});
  EXPECT_EQ(Bar->Position(), 150);
}

TEST_F(TBarFixture, TheTextShowsThePercentOrThePosition) {
  Bar->SetTextPrefix("Copy ");
  Bar->SetTextSuffix(" %");
  Bar->SetMax(0);
  EXPECT_EQ(Bar->DisplayText(), "Copy 0 %");  // an empty range
  Bar->SetMax(3);
  Bar->SetPosition(2);
  EXPECT_EQ(Bar->DisplayText(), "Copy 66 %");  // truncated, not rounded
  Bar->SetMax(400);
  Bar->SetPosition(100);
  Bar->SetPercentage(false);
  EXPECT_EQ(Bar->DisplayText(), "Copy 100 %");
  EXPECT_DOUBLE_EQ(static_cast<double>(Bar->Percent()), 100.0);
  Bar->OnText = [](TObject*, std::string& Text) { Text = "c:\\adat\\a.dbf"; };
  EXPECT_EQ(Bar->DisplayText(), "c:\\adat\\a.dbf");
}

TEST_F(TBarFixture, PartsFillTheirShareAndTheFrameIsDrawnLast) {
  Bar->SetDashFore(false);
  Bar->SetPosition(100);
  auto Full = Shot("progress-full.png");
  // Sunken frame: top and left in the button shadow, bottom and right in the highlight.
  EXPECT_EQ(Rgb(Full.get(), 0, 5), ColorToRGB(clBtnShadow));
  EXPECT_EQ(Rgb(Full.get(), 149, 5), ColorToRGB(clBtnHighlight));
  // One pixel of padding in the background colour, then the filled part to the right edge.
  EXPECT_EQ(Rgb(Full.get(), 1, 5), ColorToRGB(clBtnFace));
  EXPECT_EQ(Rgb(Full.get(), 2, 5), ColorToRGB(clHighlight));
  EXPECT_EQ(Rgb(Full.get(), 147, 5), ColorToRGB(clHighlight));

  // A quarter: the fill edge is Trunc(25 * 150 / 100) = 37 of the whole width.
  Bar->SetPosition(25);
  Bar->SetDashFore(true);
  auto Quarter = Shot("progress-quarter-dashed.png");
  EXPECT_EQ(Rgb(Quarter.get(), 35, 5), ColorToRGB(clHighlight));
  EXPECT_EQ(Rgb(Quarter.get(), 37, 5), ColorToRGB(clBtnFace));
  // Dashes of 10 with gaps of 2 from the inner start (2): gaps at 12-13, 24-25, 36-37.
  EXPECT_EQ(Rgb(Quarter.get(), 11, 5), ColorToRGB(clHighlight));
  EXPECT_EQ(Rgb(Quarter.get(), 12, 5), ColorToRGB(clBtnFace));
  EXPECT_EQ(Rgb(Quarter.get(), 13, 5), ColorToRGB(clBtnFace));
  EXPECT_EQ(Rgb(Quarter.get(), 14, 5), ColorToRGB(clHighlight));

  // Right to left fills from the right edge.
  Bar->SetDashFore(false);
  Bar->SetDirection(pdRightToLeft);
  auto Reversed = Shot("progress-right-to-left.png");
  EXPECT_EQ(Rgb(Reversed.get(), 113, 5), ColorToRGB(clHighlight));  // 150 - 37
  EXPECT_EQ(Rgb(Reversed.get(), 112, 5), ColorToRGB(clBtnFace));
}

TEST_F(TBarFixture, CentredTextChangesColourWhereItCrossesTheFill) {
  Bar->SetDashFore(false);
  Bar->SetTextShow(true);
  Bar->SetTextForeColor(clRed);
  Bar->SetTextBackColor(clYellow);
  Bar->SetTextPrefix("8888888888");
  Bar->SetPosition(50);
  auto B = Shot("progress-half-text.png");
  bool RedLeft = false, YellowLeft = false, RedRight = false, YellowRight = false;
  for (int Y = 0; Y < 20; ++Y)
    for (int X = 0; X < 150; ++X) {
      int32_t C = Rgb(B.get(), X, Y);
      bool Left = X < 75;
      if (C == ColorToRGB(clRed)) (Left ? RedLeft : RedRight) = true;
      if (C == ColorToRGB(clYellow)) (Left ? YellowLeft : YellowRight) = true;
    }
  EXPECT_TRUE(YellowLeft);
  EXPECT_FALSE(RedLeft);
  EXPECT_TRUE(RedRight);
  EXPECT_FALSE(YellowRight);
}

TEST_F(TBarFixture, StylesAndFramesGallery) {
  // Not asserted beyond the frame pixels: a picture of every style to look at.
  TForm* Gallery = NewForm<TForm>(nullptr);
  std::unique_ptr<TForm> Owner(Gallery);
  Gallery->SetClientWidth(330);
  Gallery->SetClientHeight(7 * 24);
  const TProgressStyle Styles[] = {gsNone, gsColor, gsGradient2, gsGradient3, gsBlending2, gsBlending3, gsBitmap};
  const TProgressBorders Borders[] = {gbNone, gbSingle, gbSunken, gbDeepSunken, gbRaised, gbFatRaised, gbSunken};
  TBitmap Tile;
  Tile.SetSize(4, 4);
  Tile.Canvas()->Brush()->SetColor(clGreen);
  Tile.Canvas()->FillRect(Rect(0, 0, 4, 4));
  Tile.Canvas()->SetPixels(1, 1, clWhite);
  for (int I = 0; I < 7; ++I) {
    for (int J = 0; J < 2; ++J) {
      auto* P = new TVxProgressBar(Gallery);
      P->SetParent(Gallery);
      P->SetBounds(J * 165, I * 24, 160, 20);
      P->BarFore()->SetStyle(Styles[I]);
      P->BarFore()->SetColor2(clWindow);
      P->BarFore()->SetColor3(clHighlight);
      P->BarFore()->SetOrientation(J ? goVertical : goHorizontal);
      P->BarFore()->SetBitmap(&Tile);
      P->BarFore()->SetDrawBitmap(dbTile);
      P->SetBorder(Borders[I]);
      P->SetDashFore(J == 1);
      P->SetTextShow(true);
      P->SetTextSuffix(" %");
      P->SetTextForeColor(clBlack);
      P->SetTextBackColor(clBlack);
      P->SetPosition(60);
    }
  }
  auto B = SnapshotControl(Gallery);
  SaveBitmapAsPng(B.get(), test::ShotFile("progress-gallery.png"));
  // gbDeepSunken (row 3): outer top in the shadow, inner top in the dark shadow.
  EXPECT_EQ(Rgb(B.get(), 80, 3 * 24), ColorToRGB(clBtnShadow));
  EXPECT_EQ(Rgb(B.get(), 80, 3 * 24 + 1), ColorToRGB(cl3DDkShadow));
}

}  // namespace
}  // namespace vx
