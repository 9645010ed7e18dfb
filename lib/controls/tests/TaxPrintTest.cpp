// The reference form's two pages printed through the control printer: two
// images on one A4 sheet at 600 dpi, in black and white with the printed
// identifiers, to the recording target and to a PDF.
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "controls/VxDorodadudud.h"
#include "controls/VxPrintCtrls.h"
#include "rtl/Finally.h"
#include "testing/CupsServer.h"
#include "testing/TestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

TEST(TaxFormPrint, TwoChosenPagesOnOneSheet) {
  auto Form = NewTestForm(800, 1150);
  auto* Root = new TPanel(Form.get());
  Root->SetParent(Form.get());
  LoadFormFile(Root, vx::testing::ReadFileBytes(vx::testing::FixturePath("forms/tax1.frm")));
  auto* Pages = dynamic_cast<TNyPageControl*>(Root->FindComponent("NyPageControl1"));
  ASSERT_NE(Pages, nullptr);
  Pages->OnGetValue = [](const std::string& Ident, Variant& Value) { Value = Variant(Ident); };
  Pages->ReloadValues(true);
  SetPrintIdentFlag(true);
  TFinally Off([] { SetPrintIdentFlag(false); });

  TStrings* Chosen = new TStringList;
  TFinally FreeList([&] { delete Chosen; });
  ListFormPages(Chosen, Pages);
  ASSERT_EQ(Chosen->Count(), 2);
  TVxPrintCtrls Ctrls(nullptr);
  Ctrls.SetCtrlPerPage(2);
  Ctrls.SetPrintingDate(false);
  Ctrls.SetFrontColor(csBlackWhite);
  Ctrls.SetBackGroundColor(csBlackWhite);
  for (int I = 0; I < Chosen->Count(); ++I) {
    auto* Page = FindFormPage(Chosen->Objects(I));
    TPCtrlItem* Item = Ctrls.Add();
    Item->SetControl(Page);
    Item->SetOrientation(Page->Orientation() == nyLandscape ? poLandscape : poPortrait);
    Item->SetPrintScale(poPrintToFit);
  }

  // The images as painted for the job: black and white (the memo's border
  // too), the identifiers in their red.
  SetPrintColorStyles(csBlackWhite, csBlackWhite);
  auto Image = SnapshotControl(FindFormPage(Chosen->Objects(0)));
  SetPrintColorStyles(csColor, csColor);
  int Other = 0;
  for (int Y = 0; Y < Image->Height(); ++Y)
    for (int X = 0; X < Image->Width(); ++X) {
      TColor C = Image->Canvas()->Pixels(X, Y);
      Other += C != clBlack && C != clWhite && C != clRed;  // the identifiers keep their red
    }
  EXPECT_EQ(Other, 0);
  SaveBitmapAsPng(Image.get(), ShotFile("tax1-print-page1.png"));

  auto* Rec = new TRecordingPrinter({TPrinterSpec{"Recorder", 600, "A4"}});
  TPrinter* Old = SetPrinter(Rec);
  TFinally PutBack([&] { delete SetPrinter(Old); });
  Ctrls.Print();
  ASSERT_EQ(Rec->Jobs().size(), 1u);
  ASSERT_EQ(Rec->Jobs()[0].Pages.size(), 1u);
  auto Draws = Rec->Jobs()[0].Pages[0].Calls.Find("StretchDraw");
  ASSERT_EQ(Draws.size(), 2u);
  // Two a sheet print each image turned against its own orientation: the
  // upright first page turned a quarter in the lower half, the landscape
  // second page as it is in the upper half.
  EXPECT_EQ(Draws[0].Args.substr(0, Draws[0].Args.rfind(" #")), "(24, 3520, 4930, 6992), TBitmap 1074x760");
  EXPECT_EQ(Draws[1].Args.substr(0, Draws[1].Args.rfind(" #")), "(24, 24, 2467, 1753), TBitmap 1074x760");

  vx::testing::TempDir Dir;
  delete SetPrinter(new TPdfPrinter(Dir.Path().string(), {TPrinterSpec{"PDF", 600, "A4"}}));
  Ctrls.Print();
  auto* Pdf = static_cast<TPdfPrinter*>(vx::Printer());
  ASSERT_EQ(Pdf->Files().size(), 1u);
  EXPECT_EQ(vx::testing::ReadPdfInfo(Pdf->Files()[0]).Pages, 1);
  vx::testing::RenderPdfPage(Pdf->Files()[0], 1, 50, ShotFile("tax1-print.png"));
}

}  // namespace
}  // namespace vx
