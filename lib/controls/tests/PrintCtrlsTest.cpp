// The control printer on the recording printer: where each image lands, how
// many sheets, turned images, the time stamp, the print colour styles during
// a job and after it (also when it fails), controls that go away.
#include <gtest/gtest.h>

#include <cstdio>

#include "ControlsTestSupport.h"
#include "controls/VxPrintCtrls.h"
#include "rtl/ClassBuilder.h"
#include "rtl/DateTime.h"

namespace vx {
namespace {

using namespace vx::test;

// Puts a recording printer (A4, 600 dpi, no unprintable edges) in the
// global printer's place for the test's time.
struct TRecorderInPlace {
  TRecordingPrinter* Rec;
  TPrinter* Old;
  explicit TRecorderInPlace(TPrinterOrientation Orientation = poPortrait) {
    Rec = new TRecordingPrinter({TPrinterSpec{"Recorder", 600, "A4"}});
    Old = SetPrinter(Rec);
    Rec->SetOrientation(Orientation);
  }
  ~TRecorderInPlace() { delete SetPrinter(Old); }
  // The destination rectangles of the images drawn on a page, with their sizes.
  std::vector<std::string> Draws(size_t Job, size_t Page) const {
    std::vector<std::string> Out;
    for (const TCanvasCall& C : Rec->Jobs().at(Job).Pages.at(Page).Calls.Find("StretchDraw")) {
      std::string A = C.Args;
      Out.push_back(A.substr(0, A.rfind(" #")));  // without the pixels' hash
    }
    return Out;
  }
};

// A control that fills itself with the back style of its colour.
class TSwatch : public TCustomControl {
  VX_CLASS(TSwatch, TCustomControl)

 public:
  TSwatch(TComponent* AOwner, int W, int H) : TCustomControl(AOwner) {
    SetBounds(0, 0, W, H);
    SetColor(clRed);
  }
  explicit TSwatch(TComponent* AOwner) : TSwatch(AOwner, 10, 10) {}

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(StyleBackColor(this, Color()));
    Canvas()->FillRect(ClientRect());
  }
};

VX_CLASS_IMPL(TSwatch) {}

TEST(PrintCtrls, ImagesLandInsideTheMarginsOneMillimetreIn) {
  TRecorderInPlace P;
  auto Form = NewTestForm(300, 300);
  auto* Square = new TSwatch(Form.get(), 96, 96);
  Square->SetParent(Form.get());
  auto* Wide = new TSwatch(Form.get(), 200, 100);
  Wide->SetParent(Form.get());
  TVxPrintCtrls Printer(nullptr);
  Printer.SetPrintingDate(false);
  Printer.Add()->SetControl(Square);                                  // proportional: 96 px make an inch
  Printer.Add()->SetControl(Wide);
  Printer.Items()->Items(1)->SetPrintScale(poPrintToFit);             // as wide as the area
  Printer.Add()->SetControl(Wide);
  Printer.Items()->Items(2)->SetPrintScale(poPrintToFit);
  Printer.Items()->Items(2)->SetAlignment(taCenter);
  Printer.Print();
  ASSERT_EQ(P.Rec->Jobs().size(), 1u);
  const auto& Job = P.Rec->Jobs()[0];
  ASSERT_EQ(Job.Pages.size(), 3u);
  EXPECT_EQ(Job.Printable, Rect(0, 0, 4958, 7017));  // A4 at 600 dpi
  // Left and top 24 pixels in (1 mm at 600 dpi); the right edge 24 pixels
  // in as well (the area counts each margin once).
  EXPECT_EQ(P.Draws(0, 0), (std::vector<std::string>{"(24, 24, 624, 624), TBitmap 96x96"}));
  EXPECT_EQ(P.Draws(0, 1), (std::vector<std::string>{"(24, 24, 4934, 2479), TBitmap 200x100"}));

  // Margins of 10 (left), 5 (top), 20 (right) and 15 (bottom) millimetres.
  P.Rec->Clear();
  Printer.SetLeftMargo(10);
  Printer.SetTopMargo(5);
  Printer.SetRightMargo(20);
  Printer.SetBottomMargo(15);
  Printer.Items()->Delete(0);
  Printer.Print();
  EXPECT_EQ(P.Draws(0, 0), (std::vector<std::string>{"(260, 142, 4462, 2243), TBitmap 200x100"}));
  EXPECT_EQ(4958 - 4462, 496);  // 21 mm
}

TEST(PrintCtrls, SeveralImagesASheet) {
  TRecorderInPlace P;
  auto Form = NewTestForm(300, 300);
  auto* Tall = new TSwatch(Form.get(), 100, 141);
  Tall->SetParent(Form.get());
  TVxPrintCtrls Printer(nullptr);
  Printer.SetPrintingDate(false);
  // Three a sheet, five items: sheet 1 holds three quarters, sheet 2 two.
  Printer.SetCtrlPerPage(3);
  for (int I = 0; I < 5; ++I) Printer.Add()->SetControl(Tall);
  Printer.Print();
  ASSERT_EQ(P.Rec->Jobs()[0].Pages.size(), 2u);
  EXPECT_EQ(P.Draws(0, 0), (std::vector<std::string>{"(24, 24, 649, 905), TBitmap 100x141",
                                                     "(2491, 24, 3116, 905), TBitmap 100x141",
                                                     "(24, 3520, 649, 4401), TBitmap 100x141"}));
  EXPECT_EQ(P.Draws(0, 1).size(), 2u);

  // Two portrait images a portrait sheet: both turned, the first of each
  // pair in the lower half, the second in the upper half.
  P.Rec->Clear();
  Printer.SetCtrlPerPage(2);
  Printer.Items()->Delete(4);
  Printer.Items()->Delete(3);
  Printer.Items()->Delete(2);
  for (int I = 0; I < 2; ++I) Printer.Items()->Items(I)->SetPrintScale(poPrintToFit);
  Printer.Print();
  ASSERT_EQ(P.Rec->Jobs()[0].Pages.size(), 1u);
  EXPECT_EQ(P.Draws(0, 0), (std::vector<std::string>{"(24, 3520, 4920, 6992), TBitmap 141x100",
                                                     "(24, 24, 4920, 3496), TBitmap 141x100"}));
}

TEST(PrintCtrls, ALandscapeImageOnAPortraitSheetIsTurnedAndPlacedByItsLayout) {
  TRecorderInPlace P;
  auto Form = NewTestForm(300, 300);
  auto* Wide = new TSwatch(Form.get(), 200, 100);
  Wide->SetParent(Form.get());
  TVxPrintCtrls Printer(nullptr);
  Printer.SetPrintingDate(false);
  TPCtrlItem* Item = Printer.Add();
  Item->SetControl(Wide);
  Item->SetOrientation(poLandscape);
  Item->SetLayout(plBottom);  // across, once turned
  Printer.Print();
  // 100 x 200 turned, 625 x 1250 printer pixels, pushed to the right edge.
  EXPECT_EQ(P.Draws(0, 0), (std::vector<std::string>{"(4309, 24, 4934, 1274), TBitmap 100x200"}));
  // On a landscape sheet it is not turned.
  P.Rec->Clear();
  P.Rec->SetOrientation(poLandscape);
  Printer.Print();
  EXPECT_EQ(P.Draws(0, 0), (std::vector<std::string>{"(24, 4309, 1274, 4934), TBitmap 200x100"}));
}

TEST(PrintCtrls, AMissingControlLeavesItsSlotEmpty) {
  TRecorderInPlace P;
  auto Form = NewTestForm(300, 300);
  auto* A = new TSwatch(Form.get());
  A->SetParent(Form.get());
  auto* B = new TSwatch(Form.get());
  B->SetParent(Form.get());
  TVxPrintCtrls Printer(nullptr);
  Printer.SetCtrlPerPage(2);
  std::vector<std::string> Log;
  for (TWinControl* C : {static_cast<TWinControl*>(A), static_cast<TWinControl*>(B), static_cast<TWinControl*>(A)}) {
    TPCtrlItem* I = Printer.Add();
    I->SetControl(C);
    I->OnBeforePrint = [&Log, I](TObject* Sender) { Log.push_back("before " + std::to_string(I->Index()) + (Sender == I ? "" : "?")); };
    I->OnAfterPrint = [&Log, I](TObject*) { Log.push_back("after " + std::to_string(I->Index())); };
  }
  delete A;  // both items that named it now name none
  EXPECT_EQ(Printer.Items()->Items(0)->Control(), nullptr);
  EXPECT_EQ(Printer.Items()->Items(1)->Control(), B);
  EXPECT_EQ(Printer.Items()->Items(2)->Control(), nullptr);
  Printer.Print();
  EXPECT_EQ(Log, (std::vector<std::string>{"before 0", "after 0", "before 1", "after 1", "before 2", "after 2"}));
  ASSERT_EQ(P.Rec->Jobs()[0].Pages.size(), 2u);
  EXPECT_EQ(P.Draws(0, 0).size(), 1u);
  EXPECT_EQ(P.Draws(0, 1).size(), 0u);
  // An item that lets its control go stops watching it only when no other item names it.
  Printer.Items()->Items(0)->SetControl(B);
  Printer.Items()->Items(1)->SetControl(nullptr);
  delete B;
  EXPECT_EQ(Printer.Items()->Items(0)->Control(), nullptr);
}

TEST(PrintCtrls, StylesHoldForTheJobAndComeBackAfterItAlsoWhenItFails) {
  TRecorderInPlace P;
  auto Form = NewTestForm(300, 300);
  auto* Red = new TSwatch(Form.get());
  Red->SetParent(Form.get());
  SetPrintColorStyles(csGray, csColor);
  TVxPrintCtrls Printer(nullptr);
  Printer.SetPrintingDate(false);
  Printer.SetFrontColor(csBlackWhite);
  Printer.SetBackGroundColor(csBlackWhite);
  Printer.SetTitle("Bevallás");
  TPCtrlItem* Item = Printer.Add();
  Item->SetControl(Red);
  TVxColorStyle Front = csColor, Back = csColor;
  Item->OnBeforePrint = [&](TObject*) { GetPrintColorStyles(Front, Back); };
  Printer.Print();
  EXPECT_EQ(Front, csBlackWhite);
  EXPECT_EQ(Back, csBlackWhite);
  EXPECT_EQ(P.Rec->Jobs()[0].Title, "Bevallás");
  // The red swatch printed white: the image drawn has the pixels of a white one.
  TBitmap White;
  White.SetSize(10, 10);
  White.Canvas()->Brush()->SetColor(clWhite);
  White.Canvas()->FillRect(Rect(0, 0, 10, 10));
  TRecordingPrinter Check({TPrinterSpec{}});
  Check.BeginDoc();
  Check.Canvas()->StretchDraw(Rect(0, 0, 1, 1), &White);
  Check.EndDoc();
  auto Hash = [](const TRecordingPrinter* R) {
    std::string A = R->Jobs()[0].Pages[0].Calls.Find("StretchDraw").at(0).Args;
    return A.substr(A.rfind('#'));
  };
  EXPECT_EQ(Hash(P.Rec), Hash(&Check));
  GetPrintColorStyles(Front, Back);
  EXPECT_EQ(Front, csGray);
  EXPECT_EQ(Back, csColor);

  // A failing item ends the job with the error, the styles put back.
  Item->OnBeforePrint = [](TObject*) { throw EPrinter("papír elakadt"); };
  try {
    Printer.Print();
    FAIL() << "no error";
  } catch (const EPrinter& E) {
    EXPECT_EQ(E.Message(), "papír elakadt");
  }
  EXPECT_FALSE(P.Rec->Printing());
  EXPECT_TRUE(P.Rec->Jobs().back().Ended);
  GetPrintColorStyles(Front, Back);
  EXPECT_EQ(Front, csGray);
  EXPECT_EQ(Back, csColor);
  SetPrintColorStyles(csColor, csColor);
}

TEST(PrintCtrls, TheTimeStamp) {
  TFixedClock Clock(EncodeDate(2024, 3, 5) + EncodeTime(9, 7, 0, 0));
  SetClock(&Clock);
  TBitmap Image;
  Image.SetSize(300, 60);
  Image.Canvas()->Brush()->SetColor(clYellow);
  Image.Canvas()->FillRect(Rect(0, 0, 300, 60));
  StampPrintTime(&Image);
  SetClock(nullptr);
  TFont Default;
  TBitmap Measure;
  Measure.Canvas()->SetFont(&Default);
  TSize S = Measure.Canvas()->TextExtent("Nyomtatva : 2024:03:05 09:07");
  // White behind the text, flush with the bottom-right corner; yellow beyond it.
  EXPECT_EQ(Image.Canvas()->Pixels(299 - S.cx + 1, 59), clWhite);
  EXPECT_EQ(Image.Canvas()->Pixels(299 - S.cx, 59), clYellow);
  EXPECT_EQ(Image.Canvas()->Pixels(299, 59 - S.cy), clYellow);
  int Dark = 0;
  for (int Y = 60 - S.cy; Y < 60; ++Y)
    for (int X = 300 - S.cx; X < 300; ++X) Dark += Image.Canvas()->Pixels(X, Y) == clBlack;
  EXPECT_GT(Dark, 50);

  // Without PrintingDate the printed image is the control's alone.
  TRecorderInPlace P;
  auto Form = NewTestForm(300, 300);
  auto* Swatch = new TSwatch(Form.get(), 300, 60);
  Swatch->SetParent(Form.get());
  TVxPrintCtrls Printer(nullptr);
  Printer.Add()->SetControl(Swatch);
  Printer.Print();
  Printer.SetPrintingDate(false);
  Printer.Print();
  auto Hash = [&](size_t Job) { return P.Rec->Jobs()[Job].Pages[0].Calls.Find("StretchDraw")[0].Args; };
  EXPECT_NE(Hash(0), Hash(1));
  auto Plain = ControlImage(Swatch);
  EXPECT_EQ(Plain->Canvas()->Pixels(299, 59), clRed);
}

}  // namespace
}  // namespace vx
