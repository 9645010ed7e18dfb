// The print preview's behaviour on the recording printer: pages recorded in
// the first pass and drawn one at a time, stepping and zooming with the
// buttons' states and the status texts, printing ranges, pictures of pages.
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <fstream>

#include "pagell/ui/VxDosprintPreview.h"
#include "pagellsample/PrintFileWriter.h"
#include "rtl/FilePaths.h"
#include "rtl/Thread.h"
#include "testing/DialogScript.h"
#include "testing/CupsServer.h"
#include "testing/TestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using printfile::Dos;
using Buttons = TVxDosPrintPreview::TButtons;

class Preview : public ::testing::Test {
 protected:
  Preview() { FOld = SetPrinter(FRecorder); }
  ~Preview() override { delete SetPrinter(FOld); }

  // A print file of Pages sheets, each with its number.
  std::string Sheets(int Pages) {
    std::string Bytes;
    for (int i = 1; i <= Pages; ++i) Bytes += Dos("\r\nLap " + std::to_string(i) + " árvíztűrő\f");
    const std::string File = FDir.File("lap" + std::to_string(Pages) + ".lst");
    testing::WriteFileBytes(File, Bytes);
    return File;
  }

  testing::TempDir FDir;
  TRecordingPrinter* FRecorder = new TRecordingPrinter();
  TPrinter* FOld;
};

Buttons Expect(bool First, bool Next, bool ZoomIn, bool ZoomOut, bool Pages) {
  Buttons B;
  B.First = B.Prior = First;
  B.Next = B.Last = Next;
  B.ZoomIn = ZoomIn;
  B.ZoomOut = ZoomOut;
  B.Print = B.PrinterSetup = B.ImageVisible = Pages;
  return B;
}

TEST_F(Preview, TheFirstPassDrawsPageOneAndCountsEveryPage) {
  TVxDosPrint R(nullptr);
  std::vector<std::string> Counted;
  TVxDosPrintPreview P(&R);
  P.OnChange = [&](TObject*) { Counted.push_back(P.PageText()); };
  P.OpenFile(Sheets(3));
  EXPECT_EQ(Counted, (std::vector<std::string>{"Lap : 1/1", "Lap : 1/2", "Lap : 1/3", "Lap : 1/3"}));
  // A4 at 96 dpi, in a panel 32 pixels larger.
  EXPECT_EQ(P.PageImage()->Width(), 793);
  EXPECT_EQ(P.PageImage()->Height(), 1123);
  EXPECT_EQ(P.PanelSize(), (TSize{825, 1155}));
  EXPECT_EQ(TVxDosPrintPreview::PanelPlace({1000, 600}, P.PanelSize()), (TPoint{88, 0}));

  // Page 3 alone; a page beyond the recorded ones draws nothing.
  TCanvasRecording Calls;
  P.PageImage()->Canvas()->SetRecorder(&Calls);
  R.RenderPage(3);
  R.RenderPage(4);
  R.RenderPage(0);
  P.PageImage()->Canvas()->SetRecorder(nullptr);
  ASSERT_EQ(Calls.Find("ExtTextOut").size(), 1u) << Calls.Text();
  EXPECT_EQ(Calls.Find("ExtTextOut")[0].Args.substr(0, 31), "0, 0, 0, nil, \"Lap 3 árvíztűrő\"") << "page 3, once";
  EXPECT_EQ(Calls.Find("FillRect").size(), 1u) << "one white sheet";
  EXPECT_TRUE(R.PrintableWidth() > 0);
}

// The pixels of drawn pages are pinned: the sample of every feature at the
// preview's 96 dots an inch and at 300 (312 %), and a listing framed in box
// characters, page by page. A change of what a page looks like shows here;
// the pictures of a failing case go to the shot folder to be looked at, and
// its new sum is printed.
TEST_F(Preview, PageImagesStayPixelForPixel) {
  auto Sum = [](const TBitmap* B) {
    const QImage& Image = B->Image();
    uint64_t H = 1469598103934665603ull;  // FNV-1a over each row's pixels, two at a time
    for (int Y = 0; Y < Image.height(); ++Y) {
      const uchar* Row = Image.constScanLine(Y);
      for (int X = 0; X < Image.width(); X += 2) {
        uint64_t Pixels = 0;
        std::memcpy(&Pixels, Row + X * 4, X + 1 < Image.width() ? 8 : 4);
        H = (H ^ Pixels) * 1099511628211ull;
      }
    }
    return H;
  };
  const std::string Sample = FDir.File("minta.lst"), Framed = FDir.File("keretes.lst"), Boxes = FDir.File("vonal.lst");
  testing::WriteFileBytes(Sample, printfile::FeatureSample().Bytes);
  testing::WriteFileBytes(Framed, printfile::FramedListing(2));
  // Every box character beside and below each other, forwards and backwards.
  const std::string Box = "\x10\x11\xB3\xB4\xB8\xB9\xBA\xBB\xBC\xBE\xBF\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC8\xC9\xCA\xCB"
                          "\xCC\xCD\xCE\xD1\xD4\xD5\xD8\xD9\xDA";
  testing::WriteFileBytes(Boxes, "\r\n" + Box + "\r\n" + Box + "\r\n" + std::string(Box.rbegin(), Box.rend()));
  struct TCase {
    std::string File;
    int Zoom, Page;
    uint64_t Sum;
  };
  const TCase Cases[] = {
      {Sample, 100, 1, 0x85d2bc8d996c3072}, {Sample, 100, 2, 0xc34b0f3925deb7bc},
      {Sample, 100, 3, 0x1ba8685a4532872c}, {Sample, 100, 4, 0x6cc582a6f19eb538},
      {Sample, 100, 5, 0x79a3bc5419ebfeb6}, {Sample, 312, 1, 0xb173e167a56d2863},
      {Sample, 312, 3, 0x29cd5a330c4c563d}, {Framed, 100, 2, 0x0722e431ac386a40},
      {Framed, 312, 1, 0x29d3ed0a29bdbd92}, {Framed, 312, 2, 0x59b82ad7b2937b7e},
      {Boxes, 50, 1, 0x8aa0c6113d3b2673},  {Boxes, 100, 1, 0x5e8009c7230df0a3},
      {Boxes, 250, 1, 0x102797665dcd400c}, {Boxes, 312, 1, 0x2e2bd5712aac44d0},
  };
  for (const TCase& C : Cases) {
    const std::string Name = ExtractFileName(C.File) + "-" + std::to_string(C.Zoom) + "-" + std::to_string(C.Page);
    SCOPED_TRACE(Name);
    TVxDosPrintPreview P;
    P.Renderer()->SetZoom(C.Zoom);
    P.OpenFile(C.File);
    P.Renderer()->RenderPage(C.Page);
    const uint64_t Got = Sum(P.PageImage());
    EXPECT_EQ(Got, C.Sum) << "new sum: 0x" << std::hex << Got;
    if (Got != C.Sum) SaveBitmapAsPng(P.PageImage(), test::ShotFile("pinned-" + Name + ".png"));
  }
}

TEST_F(Preview, StepsAndZoomsWithTheButtonsStates) {
  TVxDosPrintPreview P;
  P.OpenFile(Sheets(5));
  EXPECT_EQ(P.PageText(), "Lap : 1/5");
  EXPECT_EQ(P.ZoomText(), "Zoom :100 %");
  EXPECT_EQ(P.Buttons(), Expect(false, true, true, true, true));
  for (int i = 0; i < 4; ++i) P.Next();
  EXPECT_EQ(P.PageText(), "Lap : 5/5");
  EXPECT_EQ(P.Buttons(), Expect(true, false, true, true, true));
  P.Prior();
  EXPECT_EQ(P.CurrentPage(), 4);
  P.First();
  EXPECT_EQ(P.CurrentPage(), 1);
  P.Last();
  EXPECT_EQ(P.CurrentPage(), 5);

  P.Renderer()->SetZoom(240);
  P.ZoomIn();
  EXPECT_EQ(P.ZoomText(), "Zoom :250 %");
  EXPECT_FALSE(P.Buttons().ZoomIn);
  P.ZoomIn();
  EXPECT_EQ(P.Renderer()->Zoom(), 250);
  EXPECT_EQ(P.PageImage()->Width(), 1983) << "A4 at 240 dpi";
  P.Renderer()->SetZoom(50);
  P.ZoomOut();
  EXPECT_EQ(P.ZoomText(), "Zoom :40 %");
  EXPECT_FALSE(P.Buttons().ZoomOut);
  EXPECT_EQ(P.CurrentPage(), 5);
}

TEST_F(Preview, AFileWithoutPagesOffersOnlyOpeningAnother) {
  TVxDosPrintPreview P;
  const std::string Empty = FDir.File("ures.lst");
  testing::WriteFileBytes(Empty, "\r\n\f\x1B(s3B\r\n");
  P.OpenFile(Empty);
  EXPECT_EQ(P.PageText(), "Lap : 1/0");
  EXPECT_EQ(P.Buttons(), Buttons{});
  EXPECT_THROW(P.OpenFile(FDir.File("nincs.lst")), EFOpenError);
  EXPECT_FALSE(P.Renderer()->HasFile());
  EXPECT_EQ(P.Buttons(), Buttons{});
  P.Next();
  P.PrintAll(1);
  EXPECT_TRUE(FRecorder->Jobs().empty());
}

TEST_F(Preview, PrintsTheCurrentPageARangeOrAllAtFullSize) {
  TVxDosPrintPreview P;
  P.OpenFile(Sheets(5));
  P.Next();
  P.Next();
  P.ZoomOut();  // the print does not follow the preview's zoom
  P.PrintSelection(2);
  P.PrintPages(2, 4, 1);
  P.PrintAll(1);
  const auto& Jobs = FRecorder->Jobs();
  ASSERT_EQ(Jobs.size(), 3u);
  auto FirstText = [&](size_t Job, size_t Page) {
    for (const TCanvasCall& C : Jobs[Job].Pages[Page].Calls.Find("ExtTextOut")) return C.Args.substr(0, 37);
    return std::string();
  };
  EXPECT_EQ(Jobs[0].Pages.size(), 1u);
  EXPECT_EQ(Jobs[0].Copies, 2);
  EXPECT_EQ(Jobs[0].PixelsPerInch, 600);
  EXPECT_EQ(Jobs[0].Title, "(VOXAR) " + FDir.File("lap5.lst"));
  EXPECT_EQ(FirstText(0, 0), "0, 0, 0, nil, \"Lap 3 árvíztűrő\", [60,") << "page 3 at 600 dpi";
  EXPECT_EQ(FirstText(1, 0).substr(0, 20), "0, 0, 0, nil, \"Lap 2");
  EXPECT_EQ(FirstText(2, 4).substr(0, 20), "0, 0, 0, nil, \"Lap 5");
  EXPECT_EQ(Jobs[1].Pages.size(), 3u);
  EXPECT_EQ(Jobs[2].Pages.size(), 5u);
  // The preview draws its page again as before.
  P.First();
  EXPECT_EQ(P.PageImage()->Width(), 711) << "A4 at 90 %";
}

// A file written anew in place while it shows (a DOS program's next job
// under the same name): the picture shows the page the status names. A
// preview of its own renders the file anew from page 1; a job's preview is
// told (its window closes: the new content is the next job), and its
// recorded pages are neither drawn nor printed.
TEST_F(Preview, AFileWrittenAnewInPlaceIsRenderedAnewOrEndsTheJob) {
  const std::string NewJob = Dos("\r\nÚj munka 1\f\r\nÚj munka 2\f");
  testing::WriteFileBytes(FDir.File("uj.lst"), NewJob);
  TVxDosPrintPreview Expected;
  Expected.OpenFile(FDir.File("uj.lst"));
  for (const bool Job : {false, true}) {
    SCOPED_TRACE(Job ? "a job's preview" : "a preview of its own");
    const std::string File = Sheets(5);
    TVxDosPrint R(nullptr);
    TVxDosPrintPreview P(&R);
    int Told = 0;
    if (Job) P.OnFileChanged = [&](TObject*) { ++Told; };
    P.OpenFile(File);
    P.Next();
    std::ofstream(File, std::ios::binary | std::ios::trunc) << NewJob;  // the same file, emptied and written
    P.Last();
    if (Job) {
      EXPECT_EQ(Told, 1);
      EXPECT_EQ(P.PageText(), "Lap : 2/5") << "the step is not taken";
      P.PrintAll(1);
      EXPECT_THROW(R.RenderPage(3), EVxDosPrint);
      EXPECT_THROW(R.PrintRange(1, 1), EVxDosPrint);
      EXPECT_TRUE(FRecorder->Jobs().empty());
    } else {
      EXPECT_EQ(P.PageText(), "Lap : 1/2");
      EXPECT_TRUE(P.PageImage()->Image() == Expected.PageImage()->Image()) << "the new page 1";
      P.Last();
      EXPECT_EQ(P.PageText(), "Lap : 2/2");
    }
  }
}

TEST_F(Preview, PicturesOfTheFeatureSample) {
  const printfile::TSample Sample = printfile::FeatureSample();
  const std::string File = FDir.File("minta.lst");
  testing::WriteFileBytes(File, Sample.Bytes);
  TVxDosPrintPreview P;
  P.OpenFile(File);
  EXPECT_EQ(P.PageText(), "Lap : 1/5");
  SaveBitmapAsPng(P.PageImage(), test::ShotFile("preview-sheet1.png"));
  P.Next();
  P.Next();
  SaveBitmapAsPng(P.PageImage(), test::ShotFile("preview-sheet3.png"));
  EXPECT_EQ(P.PageImage()->Width(), 1123) << "landscape";
  P.Renderer()->SetZoom(200);
  P.First();
  SaveBitmapAsPng(P.PageImage(), test::ShotFile("preview-sheet1-200.png"));

  // The sample in the window, at the page it turns to landscape (a copy of
  // the file: the preview above holds it open, and no other may share it).
  const std::string Copy = FDir.File("minta2.lst");
  testing::WriteFileBytes(Copy, Sample.Bytes);
  std::unique_ptr<TVxDosPrintPreviewForm> F(NewForm<TVxDosPrintPreviewForm>(nullptr));
  F->Show();
  F->OpenFile(Copy);
  F->btnNext->Click();
  F->btnNext->Click();
  F->btnZoomOut->Click();
  SaveBitmapAsPng(SnapshotControl(F.get(), true).get(), test::ShotFile("preview-window-sample.png"));
}

TEST_F(Preview, WithoutAnyPrinterPagesAreA4AndPrintingSaysSo) {
  // The machine's printers, from a CUPS server that is not there.
  testing::CupsClientScope NoCups{FDir.File("nincs-cups.sock")};
  delete SetPrinter(new TPrinter());
  FRecorder = nullptr;
  ASSERT_EQ(Printer()->Printers()->Count(), 0);
  TVxDosPrint R(nullptr);
  SelectPrinterByName("Előnézet");  // nothing to select, nothing raised
  TVxDosPrintPreview P(&R);
  const printfile::TSample Sample = printfile::FeatureSample();
  const std::string File = FDir.File("minta.lst");
  testing::WriteFileBytes(File, Sample.Bytes);
  P.OpenFile(File);
  EXPECT_EQ(P.PageText(), "Lap : 1/5");
  EXPECT_EQ(std::pair(P.PageImage()->Width(), P.PageImage()->Height()), std::pair(794, 1123));
  P.Last();
  P.Prior();
  P.Prior();
  EXPECT_EQ(std::pair(P.PageImage()->Width(), P.PageImage()->Height()), std::pair(1123, 794)) << "the landscape sheet";
  EXPECT_THROW(P.PrintAll(1), EPrinter);
  EXPECT_THROW(R.Print(File, 100), EPrinter);
}

// --- The window ---

// The window's buttons and status as the user sees them.
struct TShown {
  std::string Page, Zoom;
  bool First, Prior, Next, Last, ZoomIn, ZoomOut, Print, Setup, Open, Exit, Image;
  bool operator==(const TShown&) const = default;
};

std::ostream& operator<<(std::ostream& O, const TShown& S) {
  return O << S.Page << " | " << S.Zoom << " | " << S.First << S.Prior << S.Next << S.Last << " " << S.ZoomIn
           << S.ZoomOut << " " << S.Print << S.Setup << " " << S.Open << S.Exit << " " << S.Image;
}

TShown Shown(TVxDosPrintPreviewForm* F) {
  return {F->StatusBar->Panels()->Items(0)->Text(), F->StatusBar->Panels()->Items(1)->Text(),
          F->btnFirst->Enabled(), F->btnPrior->Enabled(), F->btnNext->Enabled(), F->btnLast->Enabled(),
          F->btnZoomIn->Enabled(), F->btnZoomOut->Enabled(), F->btnPrint->Enabled(), F->btnSetup->Enabled(),
          F->btnOpen->Enabled(), F->btnExit->Enabled(), F->Image->Visible()};
}

// Frees itself when closed; Gone tells when.
TVxDosPrintPreviewForm* FreeStanding(bool& Gone) {
  auto* F = NewForm<TVxDosPrintPreviewForm>(nullptr);
  F->OnDestroy = [&Gone](TObject*) { Gone = true; };
  return F;
}

TEST_F(Preview, TheFreeStandingWindowOpensFilesAndSteps) {
  testing::TScriptedDialogs Script;
  bool Gone = false;
  TVxDosPrintPreviewForm* F = FreeStanding(Gone);
  EXPECT_EQ(F->Renderer(), nullptr) << "a renderer comes when the window shows";
  F->Show();
  ASSERT_NE(F->Renderer(), nullptr);
  EXPECT_TRUE(F->OwnsRenderer());
  EXPECT_EQ(Shown(F), (TShown{"Lap : 1/0", "Zoom :100 %", false, false, false, false, false, false, false, false,
                              true, true, false}));

  Script.Open({Sheets(5)});
  F->btnOpen->Click();
  ASSERT_EQ(Script.Requests().size(), 1u);
  EXPECT_EQ(Script.Requests()[0].Text, "Lista file|*.lst|Txt file|*.txt|Minden file|*.*");
  EXPECT_EQ(Shown(F), (TShown{"Lap : 1/5", "Zoom :100 %", false, false, true, true, true, true, true, true, true,
                              true, true}));
  // The page lies in a panel 32 pixels larger, centred where it is narrower
  // than the scroll box.
  EXPECT_EQ(F->Image->Width(), 793);
  EXPECT_EQ(F->PagePanel->Width(), 825);
  EXPECT_EQ(F->PagePanel->Height(), 1155);
  EXPECT_EQ(F->Image->Left(), 16);
  F->SetClientSize(1000, 500);
  EXPECT_EQ(F->PagePanel->Left(), (F->ScrollBox->ClientRect().Width() - 825 + 1) / 2);
  EXPECT_EQ(F->PagePanel->Top(), 0);
  F->SetClientSize(760, 560);

  for (int i = 0; i < 4; ++i) F->btnNext->Click();
  EXPECT_EQ(Shown(F), (TShown{"Lap : 5/5", "Zoom :100 %", true, true, false, false, true, true, true, true, true,
                              true, true}));
  F->btnZoomOut->Click();
  F->btnFirst->Click();
  EXPECT_EQ(Shown(F).Page, "Lap : 1/5");
  EXPECT_EQ(Shown(F).Zoom, "Zoom :90 %");
  EXPECT_EQ(F->PagePanel->Width(), 711 + 32);
  SaveBitmapAsPng(SnapshotControl(F, true).get(), test::ShotFile("preview-window.png"));

  // A file that cannot be opened: the error reaches the caller, nothing is shown.
  Script.Open({FDir.File("nincs.lst")});
  EXPECT_THROW(F->btnOpen->Click(), EFOpenError);
  EXPECT_EQ(Shown(F), (TShown{"Lap : 1/0", "Zoom :90 %", false, false, false, false, false, false, false, false,
                              true, true, false}));

  F->btnExit->Click();
  EXPECT_TRUE(test::WaitUntil([&] { return Gone; })) << "closing frees the window";
}

// The page text fits its status panel however many pages the file has:
// "Lap : 5660/5660" was cut at the panel's first 80 pixels.
TEST_F(Preview, ThePageTextFitsItsPanelForEveryPageCount) {
  bool Gone = false;
  TVxDosPrintPreviewForm* F = FreeStanding(Gone);
  F->Show();
  TBitmap Measure;
  Measure.Canvas()->SetFont(F->StatusBar->Font());
  for (int Pages : {5, 5660, 12}) {
    SCOPED_TRACE(Pages);
    F->OpenFile(Sheets(Pages));
    F->btnLast->Click();
    const std::string Text = F->StatusBar->Panels()->Items(0)->Text();
    EXPECT_EQ(Text, "Lap : " + std::to_string(Pages) + "/" + std::to_string(Pages));
    EXPECT_LE(Measure.Canvas()->TextWidth(Text) + 4, F->StatusBar->PanelRect(0).Width()) << "the text is cut";
    EXPECT_GE(F->StatusBar->Panels()->Items(0)->Width(), 80);
    if (Pages == 5660) SaveBitmapAsPng(SnapshotControl(F, true).get(), test::ShotFile("preview-5660-pages.png"));
  }
  EXPECT_EQ(F->StatusBar->Panels()->Items(0)->Width(), 80) << "back to its width for a short file";
  F->Close();
  EXPECT_TRUE(test::WaitUntil([&] { return Gone; }));
}

TEST_F(Preview, TheWindowPrintsWhatThePrintDialogChose) {
  testing::TScriptedDialogs Script;
  bool Gone = false;
  TVxDosPrintPreviewForm* F = FreeStanding(Gone);
  F->Show();
  F->OpenFile(Sheets(5));
  F->btnNext->Click();
  // The dialog offers pages 1 to 5 with the current page as the selection.
  TPrintRequest Asked;
  Script.Print([&](TPrintRequest& R) { Asked = R; });
  F->btnPrint->Click();
  EXPECT_EQ(Asked.PrintRange, prSelection);
  EXPECT_EQ(std::tuple(Asked.MinPage, Asked.MaxPage, Asked.FromPage, Asked.ToPage), std::tuple(1, 5, 2, 2));
  EXPECT_TRUE(Asked.Options.Contains(poPageNums) && Asked.Options.Contains(poSelection));
  Script.Print([](TPrintRequest& R) {
    R.PrintRange = prPageNums;
    R.FromPage = 3;
    R.ToPage = 4;
    R.Settings.Copies = 2;
  });
  F->btnPrint->Click();
  Script.Print([](TPrintRequest& R) { R.PrintRange = prAllPages; });
  F->btnPrint->Click();
  Script.Cancel(dkPrintDialog);
  F->btnPrint->Click();
  const auto& Jobs = FRecorder->Jobs();
  ASSERT_EQ(Jobs.size(), 3u);
  EXPECT_EQ(std::tuple(Jobs[0].Pages.size(), Jobs[1].Pages.size(), Jobs[2].Pages.size()), std::tuple(1u, 2u, 5u));
  EXPECT_EQ(Jobs[1].Copies, 2);
  EXPECT_EQ(F->Renderer()->DefaultPrinter(), Printer()->Printers()->Strings(Printer()->PrinterIndex()));
  F->Close();
  EXPECT_TRUE(test::WaitUntil([&] { return Gone; }));
}

TEST_F(Preview, TheModalWindowShowsAJobsFileAndLeavesTheRendererToTheJob) {
  testing::TScriptedDialogs Script;
  TVxDosPrint R(nullptr);
  R.SetZoom(50);
  TShown Seen{};
  bool Owned = true;
  TThread::Queue([&] {
    auto* F = dynamic_cast<TVxDosPrintPreviewForm*>(Screen()->ActiveForm());
    ASSERT_NE(F, nullptr);
    Seen = Shown(F);
    Owned = F->OwnsRenderer();
    SaveBitmapAsPng(SnapshotControl(F, true).get(), test::ShotFile("preview-modal.png"));
    F->btnExit->Click();
  });
  const int FormsBefore = Screen()->FormCount();
  R.Preview(Sheets(3));
  EXPECT_EQ(Seen, (TShown{"Lap : 1/3", "Zoom :50 %", false, false, true, true, true, true, true, true, true, true,
                          true}));
  EXPECT_FALSE(Owned);
  EXPECT_EQ(Screen()->FormCount(), FormsBefore) << "the window is gone";
  EXPECT_FALSE(R.OnNewPage) << "the renderer is unhooked";
  EXPECT_EQ(R.PageCount(), 3);

  // A file that cannot be opened: the error goes to the job, no window stays.
  EXPECT_THROW(R.Preview(FDir.File("nincs.lst")), EFOpenError);
  EXPECT_EQ(Screen()->FormCount(), FormsBefore);
}

}  // namespace
}  // namespace vx
