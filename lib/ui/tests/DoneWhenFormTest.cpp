// The form of the visual layer's acceptance: panels aligned top, left and
// client, labels, an edit, a control that paints itself and a page that is
// not showing, rendered to PNG and printed in the paint-copy state.
#include <gtest/gtest.h>

#include <QImage>

#include "rtl/ClassBuilder.h"
#include "rtl/Rounding.h"
#include "testing/CupsServer.h"
#include "testing/TestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/DrawUtils.h"
#include "ui/Printers.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;
namespace fs = std::filesystem;

// Paints a few shapes; records whether it painted for print.
class TSketch : public TCustomControl {
  VX_CLASS(TSketch, TCustomControl)

 public:
  explicit TSketch(TComponent* AOwner) : TCustomControl(AOwner) { SetColor(clWindow); }
  int PrintPaints = 0;
  int ScreenPaints = 0;

 protected:
  void Paint() override {
    bool Print = ControlState().Contains(csPaintCopy);
    (Print ? PrintPaints : ScreenPaints)++;
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    C->Brush()->SetColor(Print ? clWhite : clInfoBk);
    C->FillRect(R);
    C->Pen()->SetColor(clNavy);
    C->Brush()->SetColor(clYellow);
    C->Ellipse(10, 10, 70, 50);
    C->Brush()->SetStyle(bsDiagCross);
    C->Brush()->SetColor(clRed);
    C->Rectangle(80, 10, 140, 50);
    C->Pen()->SetColor(clGreen);
    C->MoveTo(10, 60);
    C->LineTo(140, 90);
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetStyle({fsBold});
    C->TextOut(10, 95, Print ? "nyomtatás" : "képernyő");
  }
};

VX_CLASS_IMPL(TSketch) {}

struct TDoneWhenForm {
  TForm* Form;
  TTestPanel* Top;
  TTestPanel* Left;
  TTestPanel* Client;
  TTestEdit* Edit;
  TSketch* Sketch;
  TTestPanel* HiddenPage;
  TSketch* HiddenSketch;
};

TDoneWhenForm BuildForm() {
  TDoneWhenForm F{};
  F.Form = new TForm(nullptr);
  F.Form->SetCaption("Árvíztűrő tükörfúrógép");
  F.Form->SetClientSize(400, 260);
  F.Top = new TTestPanel(F.Form);
  F.Top->SetParent(F.Form);
  F.Top->SetAlign(alTop);
  F.Top->SetCaption("Felső panel");
  F.Left = new TTestPanel(F.Form);
  F.Left->SetParent(F.Form);
  F.Left->SetWidth(120);
  F.Left->SetAlign(alLeft);
  F.Client = new TTestPanel(F.Form);
  F.Client->SetParent(F.Form);
  F.Client->SetAlign(alClient);
  auto* L1 = new TTestLabel(F.Form);
  L1->SetParent(F.Left);
  L1->SetBounds(8, 8, 100, 13);
  L1->SetCaption("Név:");
  F.Edit = new TTestEdit(F.Form);
  F.Edit->SetParent(F.Left);
  F.Edit->SetBounds(8, 24, 100, 21);
  F.Edit->SetText("Kovács");
  auto* L2 = new TTestLabel(F.Form);
  L2->SetParent(F.Left);
  L2->SetBounds(8, 56, 100, 40);
  L2->SetCaption("Hosszabb felirat, amely tördelve fér ki");
  F.Sketch = new TSketch(F.Form);
  F.Sketch->SetParent(F.Client);
  F.Sketch->SetBounds(10, 10, 150, 115);
  F.HiddenPage = new TTestPanel(F.Form);
  F.HiddenPage->SetParent(F.Client);
  F.HiddenPage->SetBounds(10, 130, 250, 80);
  F.HiddenPage->SetCaption("Rejtett lap");
  F.HiddenPage->SetColor(clAqua);
  F.HiddenPage->PrintColor = clWhite;
  F.HiddenPage->SetVisible(false);
  F.HiddenSketch = new TSketch(F.Form);
  F.HiddenSketch->SetParent(F.HiddenPage);
  F.HiddenSketch->SetBounds(100, 5, 145, 70);
  F.HiddenSketch->SetColor(clWhite);
  F.Form->AfterConstruction();
  return F;
}

TEST(DoneWhenForm, LaysOutAndRendersWithTheHiddenPageLeftOut) {
  TDoneWhenForm F = BuildForm();
  std::unique_ptr<TForm> Owner(F.Form);
  EXPECT_EQ(F.Top->BoundsRect(), Rect(0, 0, 400, 41));
  EXPECT_EQ(F.Left->BoundsRect(), Rect(0, 41, 120, 260));
  EXPECT_EQ(F.Client->BoundsRect(), Rect(120, 41, 400, 260));

  auto Shot = SnapshotControl(F.Form, true);
  SaveBitmapAsPng(Shot.get(), ShotFile("done-when-form.png"));
  auto Client = SnapshotControl(F.Form);
  TCanvas* C = Client->Canvas();
  // The classic face colour of the panels, exact.
  EXPECT_EQ(C->Pixels(200, 20), clSilver);
  // The hidden page is not drawn: the client panel shows where it would be.
  TPoint PageAt = {120 + 10 + 5, 41 + 130 + 40};
  EXPECT_EQ(C->Pixels(PageAt.X, PageAt.Y), clSilver);
  // The sketch painted for print (the snapshot is a paint-copy).
  EXPECT_GE(F.Sketch->PrintPaints, 1);
  EXPECT_EQ(C->Pixels(120 + 10 + 100, 41 + 10 + 60), clWhite);
}

TEST(DoneWhenForm, HiddenPagePaintsForPrint) {
  TDoneWhenForm F = BuildForm();
  std::unique_ptr<TForm> Owner(F.Form);
  TBitmap B;
  B.SetSize(F.HiddenPage->Width(), F.HiddenPage->Height());
  F.HiddenPage->PaintTo(B.Canvas(), 0, 0);
  SaveBitmapAsPng(&B, ShotFile("done-when-hidden-page.png"));
  EXPECT_EQ(B.Canvas()->Pixels(20, 40), clWhite);      // the print colour, not clAqua
  EXPECT_EQ(B.Canvas()->Pixels(0, 0), clWhite);        // the bevel's highlight
  EXPECT_EQ(B.Canvas()->Pixels(249, 79), clGray);      // the bevel's shadow
  EXPECT_GE(F.HiddenSketch->PrintPaints, 1);
  EXPECT_EQ(F.HiddenSketch->ScreenPaints, 0);
  // The paint-copy state lasts only while printing.
  EXPECT_FALSE(F.HiddenSketch->ControlState().Contains(csPaintCopy));
  EXPECT_FALSE(F.HiddenPage->Showing());
}

// Where the page image lands on the sheet: one inch in, at the screen size
// turned into the printer's pixels, as the control printer places it.
TRect ImagePlace(TWinControl* Page, int Dpi) {
  return Bounds(Dpi, Dpi, MulDiv(Page->Width(), Dpi, 96), MulDiv(Page->Height(), Dpi, 96));
}
constexpr TPoint DirectAt = {600, 2400};

// Prints the hidden page on one sheet: as the programs print a page, painted
// into a bitmap in the paint-copy state and stretched onto the page at the
// printer's resolution; below it painted straight onto the page's canvas, at
// device pixels.
std::unique_ptr<TBitmap> PrintHiddenPage(TPrinter* P, TDoneWhenForm& F) {
  auto Image = std::make_unique<TBitmap>();
  Image->SetSize(F.HiddenPage->Width(), F.HiddenPage->Height());
  F.HiddenPage->PaintTo(Image->Canvas(), 0, 0);
  P->SetTitle("Rejtett lap");
  P->BeginDoc();
  TCanvas* C = P->Canvas();
  C->Font()->SetName("Arial");
  C->Font()->SetSize(12);
  C->TextOut(600, 300, "Rejtett lap nyomtatva");
  C->StretchDraw(ImagePlace(F.HiddenPage, GetDeviceCaps(P->Handle(), LOGPIXELSX)), Image.get());
  F.HiddenPage->PaintTo(C, DirectAt.X, DirectAt.Y);
  P->EndDoc();
  return Image;
}

// The image's pixels that the sheet's picture (at Dpi, the printer's at 600)
// does not show where they were stretched to: the centres of every third
// pixel inside an area of one colour (a viewer may smooth the edges).
int StretchMismatches(const QImage& Sheet, int Dpi, TBitmap* Image, const TRect& Place) {
  int Bad = 0;
  const QImage& I = Image->Image();
  auto Colour = [&](int X, int Y) { return I.pixel(X, Y) & 0xFFFFFF; };
  for (int Y = 1; Y + 1 < I.height(); Y += 3)
    for (int X = 1; X + 1 < I.width(); X += 3) {
      bool Plain = true;
      for (int DY = -1; DY <= 1; ++DY)
        for (int DX = -1; DX <= 1; ++DX) Plain = Plain && Colour(X + DX, Y + DY) == Colour(X, Y);
      if (!Plain) continue;
      double PX = (Place.Left + (X + 0.5) * Place.Width() / I.width()) * Dpi / 600.0;
      double PY = (Place.Top + (Y + 0.5) * Place.Height() / I.height()) * Dpi / 600.0;
      if ((Sheet.pixel(static_cast<int>(PX), static_cast<int>(PY)) & 0xFFFFFF) != Colour(X, Y)) ++Bad;
    }
  return Bad;
}

TEST(DoneWhenForm, HiddenPagePrintsToTheRecordingTarget) {
  TDoneWhenForm F = BuildForm();
  std::unique_ptr<TForm> Owner(F.Form);
  TRecordingPrinter P;
  auto Image = PrintHiddenPage(&P, F);
  EXPECT_EQ(F.HiddenSketch->ScreenPaints, 0);
  EXPECT_FALSE(F.HiddenPage->ControlState().Contains(csPaintCopy));
  ASSERT_EQ(P.Jobs().size(), 1u);
  const TCanvasRecording& Calls = P.Jobs()[0].Pages[0].Calls;
  ASSERT_EQ(Calls.Calls().size(), 3u) << P.Text();
  EXPECT_EQ(Calls.Calls()[1].Call, "StretchDraw");
  EXPECT_EQ(Calls.Calls()[1].Args.rfind("(600, 600, 2163, 1100), TBitmap 250x80 #", 0), 0u) << Calls.Calls()[1].Args;
  EXPECT_EQ(Calls.Calls()[2].Text(), "PaintTo(TTestPanel \"\", 600, 2400)");

  auto Sheet = P.PageBitmap(0, 0, 150);
  SaveBitmapAsPng(Sheet.get(), ShotFile("done-when-recorded-sheet.png"));
  EXPECT_EQ(StretchMismatches(Sheet->Image(), 150, Image.get(), ImagePlace(F.HiddenPage, 600)), 0);
  // Painted straight at device pixels: small, but there, in print colours.
  int Dark = 0;
  for (int Y = DirectAt.Y / 4; Y < (DirectAt.Y + 80) / 4; ++Y)
    for (int X = DirectAt.X / 4; X < (DirectAt.X + 250) / 4; ++X) Dark += Sheet->Canvas()->Pixels(X, Y) != clWhite;
  EXPECT_GT(Dark, 20);
}

TEST(DoneWhenForm, HiddenPagePrintsToThePdfTarget) {
  TDoneWhenForm F = BuildForm();
  std::unique_ptr<TForm> Owner(F.Form);
  testing::TempDir Dir;
  TPdfPrinter P(Dir.Path().string());
  auto Image = PrintHiddenPage(&P, F);
  ASSERT_EQ(P.Files().size(), 1u);
  fs::copy_file(P.Files()[0], ShotFile("done-when-hidden-page.pdf"), fs::copy_options::overwrite_existing);
  testing::PdfInfo Info = testing::ReadPdfInfo(P.Files()[0]);
  ASSERT_EQ(Info.Pages, 1);
  EXPECT_NEAR(Info.PageSizes[0].Width, 595, 1);
  EXPECT_EQ(testing::PdfTextLines(P.Files()[0]), std::vector<std::string>{"Rejtett lap nyomtatva"});
  // The page image is in the file as it was painted, to be drawn unsmoothed.
  std::vector<testing::PdfImage> Images = testing::ExtractPdfImages(P.Files()[0], Dir.Path() / "images");
  ASSERT_GE(Images.size(), 1u);
  EXPECT_EQ(Images[0].Width, 250);
  EXPECT_EQ(Images[0].Height, 80);
  EXPECT_FALSE(Images[0].Interpolate);
  QImage Embedded(QString::fromStdString(Images[0].File.string()));
  EXPECT_EQ(Embedded.convertToFormat(QImage::Format_RGB32), Image->Image().convertToFormat(QImage::Format_RGB32));
  // The sheet as a viewer draws it: the image stretched into its place.
  std::string Png = ShotFile("done-when-pdf-sheet.png");
  testing::RenderPdfPage(P.Files()[0], 1, 150, Png);
  QImage Sheet(QString::fromStdString(Png));
  ASSERT_FALSE(Sheet.isNull());
  EXPECT_EQ(StretchMismatches(Sheet, 150, Image.get(), ImagePlace(F.HiddenPage, 600)), 0);
}

}  // namespace
}  // namespace vx
