// The printer object on its recording and PDF targets: jobs and pages,
// device measures, the printers' list and settings, the stored set-up.
#include <gtest/gtest.h>

#include "rtl/Rounding.h"
#include "rtl/StringList.h"
#include "rtl/TextConv.h"
#include "testing/CupsServer.h"
#include "testing/TestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Printers.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;
namespace fs = std::filesystem;

TPrinterSpec Spec(const std::string& Name, double Margin = 0, const std::string& Paper = "A4") {
  TPrinterSpec S;
  S.Name = Name;
  S.Paper = Paper;
  S.MarginLeft = S.MarginTop = S.MarginRight = S.MarginBottom = Margin;
  return S;
}

template <class F>
std::string ErrorOf(F&& Call) {
  try {
    Call();
  } catch (const EPrinter& E) {
    return E.Message();
  }
  return "no error";
}

TEST(RecordingPrinter, KeepsEachPagesCallsWithTheirState) {
  TRecordingPrinter P;
  P.SetTitle("Lista");
  P.BeginDoc();
  TCanvas* C = P.Canvas();
  EXPECT_EQ(P.PageNumber(), 1);
  C->Font()->SetName("Courier New");
  C->Font()->SetSize(10);
  C->Brush()->SetStyle(bsClear);
  C->TextOut(100, 50, "Árvíztűrő");
  C->Pen()->SetWidth(8);
  C->MoveTo(0, 0);
  C->LineTo(600, 0);
  P.NewPage();
  EXPECT_EQ(P.PageNumber(), 2);
  C->Brush()->SetColor(clBlack);
  C->Brush()->SetStyle(bsSolid);
  C->FillRect(Rect(40, 80, 120, 160));
  P.EndDoc();
  EXPECT_FALSE(P.Printing());

  EXPECT_EQ(P.Text(),
            "BeginDoc \"Lista\" printer \"Recorder\" A4 poPortrait copies 1 collated pdNone 600 dpi\n"
            "Page 1\n"
            "Font \"Courier New\" -83 [] clWindowText\n"
            "Pen clBlack 1 psSolid pmCopy\n"
            "Brush clWhite bsClear\n"
            "TextOut(100, 50, \"Árvíztűrő\")\n"
            "Pen clBlack 8 psSolid pmCopy\n"
            "MoveTo(0, 0)\n"
            "LineTo(600, 0)\n"
            "Page 2\n"
            "Font \"Courier New\" -83 [] clWindowText\n"
            "Pen clBlack 8 psSolid pmCopy\n"
            "Brush clBlack bsSolid\n"
            "FillRect((40, 80, 120, 160))\n"
            "EndDoc\n");
  // The pages as printed, at a quarter of the resolution: the line's eight
  // device pixels and the filled box.
  auto Page1 = P.PageBitmap(0, 0, 150);
  EXPECT_EQ(Page1->Width(), (P.PageWidth() + 2) / 4);
  EXPECT_EQ(Page1->Canvas()->Pixels(75, 0), clBlack);
  EXPECT_EQ(Page1->Canvas()->Pixels(75, 2), clWhite);
  auto Page2 = P.PageBitmap(0, 1, 150);
  EXPECT_EQ(Page2->Canvas()->Pixels(10, 20), clBlack);
  EXPECT_EQ(Page2->Canvas()->Pixels(29, 39), clBlack);
  EXPECT_EQ(Page2->Canvas()->Pixels(30, 40), clWhite);
  EXPECT_EQ(ErrorOf([&] { P.PageBitmap(0, 2, 100); }), "No page 2 of job 0 was recorded");
}

TEST(RecordingPrinter, ExtTextOutCellsPrintAsTextOutWould) {
  // The page's picture keeps a run as few text items; the characters come
  // out where TextOut puts them one by one.
  TRecordingPrinter P;
  P.BeginDoc();
  TCanvas* C = P.Canvas();
  C->Font()->SetName("Courier New");
  C->Font()->SetSize(10);
  C->Font()->SetWidth(70);
  C->Brush()->SetStyle(bsClear);
  const std::string Text = "MWM\tWíű";
  const int Dx[] = {72, 72, 71, 72, 72, 90, 72};
  ExtTextOut(C, 100, 50, 0, nullptr, Text, Dx);
  P.NewPage();
  for (int i = 0, X = 100; i < 7; X += Dx[i++])
    if (Text[i] != '\t') C->TextOut(X, 50, Text.substr(i, 1));
  P.EndDoc();
  auto Run = P.PageBitmap(0, 0, 300), Single = P.PageBitmap(0, 1, 300);
  int Ink = 0;
  for (int Y = 20; Y < 70; ++Y)
    for (int X = 40; X < 400; ++X) {
      EXPECT_EQ(Run->Canvas()->Pixels(X, Y), Single->Canvas()->Pixels(X, Y)) << X << ", " << Y;
      Ink += Run->Canvas()->Pixels(X, Y) != clWhite;
    }
  EXPECT_GT(Ink, 100);
}

TEST(RecordingPrinter, DeviceMeasuresFollowPaperOrientationAndEdges) {
  // A4 and the edges as Qt's page layout gives them, in whole points: the
  // sheet 595 x 842 points, 5 mm 14 points, 6 mm 17 points.
  struct Case {
    TPrinterOrientation Orientation;
    int HorzRes, VertRes, PhysWidth, PhysHeight, OffsetX, OffsetY;
  } Cases[] = {
      {poPortrait, 4958 - 117 - 142, 7017 - 117 - 142, 4958, 7017, 117, 117},
      // Turned a quarter anticlockwise: the sheet's top edge is on the left.
      {poLandscape, 7017 - 117 - 142, 4958 - 142 - 117, 7017, 4958, 117, 142},
  };
  TPrinterSpec S = Spec("Laser");
  S.MarginLeft = 5;
  S.MarginTop = 5;
  S.MarginRight = 6;
  S.MarginBottom = 6;
  TRecordingPrinter P({S});
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Orientation);
    P.SetOrientation(C.Orientation);
    HDC DC = P.Handle();
    EXPECT_EQ(GetDeviceCaps(DC, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(DC, LOGPIXELSY), 600);
    EXPECT_EQ(GetDeviceCaps(DC, HORZRES), C.HorzRes);
    EXPECT_EQ(GetDeviceCaps(DC, VERTRES), C.VertRes);
    EXPECT_EQ(P.PageWidth(), C.HorzRes);
    EXPECT_EQ(P.PageHeight(), C.VertRes);
    EXPECT_EQ(GetDeviceCaps(DC, PHYSICALWIDTH), C.PhysWidth);
    EXPECT_EQ(GetDeviceCaps(DC, PHYSICALHEIGHT), C.PhysHeight);
    EXPECT_EQ(GetDeviceCaps(DC, PHYSICALOFFSETX), C.OffsetX);
    EXPECT_EQ(GetDeviceCaps(DC, PHYSICALOFFSETY), C.OffsetY);
    EXPECT_EQ(GetDeviceCaps(DC, HORZSIZE), MulDiv(C.HorzRes, 254, 6000));
  }
}

TEST(RecordingPrinter, CanvasFontIsSizedAtThePrintersResolution) {
  TRecordingPrinter P({Spec("Matrix"), [] {
                         TPrinterSpec S = Spec("Draft");
                         S.PixelsPerInch = 300;
                         return S;
                       }()});
  TCanvas* C = P.Canvas();
  C->Font()->SetName("Courier New");
  C->Font()->SetSize(10);
  EXPECT_EQ(C->Font()->Height(), -83);
  // Measuring needs no job: ten points are about 83 pixels high here.
  EXPECT_NEAR(C->TextHeight("W"), 95, 6);
  // Drawing outside a job draws nothing and records nothing.
  C->TextOut(0, 0, "x");
  EXPECT_TRUE(P.Jobs().empty());
  // Another resolution keeps the size in points.
  P.SetPrinterIndex(1);
  EXPECT_EQ(GetDeviceCaps(P.Handle(), LOGPIXELSX), 300);
  EXPECT_EQ(C->Font()->Size(), 10);
  EXPECT_EQ(C->Font()->Height(), -42);
}

TEST(RecordingPrinter, JobStatesAndTheirErrors) {
  TRecordingPrinter P;
  EXPECT_EQ(ErrorOf([&] { P.NewPage(); }), "Printer is not currently printing");
  EXPECT_EQ(ErrorOf([&] { P.EndDoc(); }), "Printer is not currently printing");
  P.Abort();  // outside a job: nothing
  EXPECT_EQ(ErrorOf([&] { P.SetCopies(0); }), "The number of copies must be between 1 and 9999");
  P.SetCopies(3);
  P.SetCollate(false);
  P.SetDuplex(pdLongEdge);
  P.BeginDoc();
  // Settings belong to the job once it started, as the class library's do.
  for (auto Change : std::vector<std::function<void()>>{
           [&] { P.BeginDoc(); }, [&] { P.SetOrientation(poLandscape); }, [&] { P.SetCopies(2); },
           [&] { P.SetPrinterIndex(0); }, [&] { P.SetPaperName("A5"); }, [&] { P.Refresh(); }})
    EXPECT_EQ(ErrorOf(Change), "Printing in progress");
  P.Canvas()->TextOut(0, 0, "fél");
  P.Abort();
  EXPECT_TRUE(P.Aborted());
  EXPECT_FALSE(P.Printing());
  {
    // A printer freed in the middle of a job drops the job.
    TRecordingPrinter Q;
    Q.BeginDoc();
  }
  P.BeginDoc();
  EXPECT_FALSE(P.Aborted());
  P.EndDoc();
  ASSERT_EQ(P.Jobs().size(), 2u);
  const auto& J = P.Jobs()[0];
  EXPECT_TRUE(J.Aborted);
  EXPECT_FALSE(J.Ended);
  EXPECT_EQ(J.Copies, 3);
  EXPECT_FALSE(J.Collate);
  EXPECT_EQ(J.Duplex, pdLongEdge);
  EXPECT_TRUE(P.Jobs()[1].Ended);
  EXPECT_NE(P.Text().find("copies 3 uncollated pdLongEdge 600 dpi\nPage 1\n"), std::string::npos) << P.Text();
}

TEST(RecordingPrinter, SelectingPrinters) {
  TRecordingPrinter P({Spec("Laser"), Spec("Matrix", 0, "A5"), Spec("Plotter", 0, "A3")});
  EXPECT_EQ(P.Printers()->Text(), "Laser\r\nMatrix\r\nPlotter\r\n");
  EXPECT_EQ(P.PrinterIndex(), 0);  // the first is the default
  P.SetPrinterIndex(1);
  EXPECT_EQ(P.PaperName(), "A5");
  P.SetOrientation(poLandscape);
  P.SetPrinterIndex(1);  // the same printer keeps its settings
  EXPECT_EQ(P.Orientation(), poLandscape);
  P.SetPrinterIndex(2);  // another takes its defaults
  P.SetPrinterIndex(1);
  EXPECT_EQ(P.Orientation(), poPortrait);
  P.SetPaperName("Letter");
  P.Refresh();  // still listed: kept with its settings
  EXPECT_EQ(P.PrinterIndex(), 1);
  EXPECT_EQ(P.PaperName(), "Letter");
  EXPECT_EQ(ErrorOf([&] { P.SetPaperName("Tabloid"); }), "The printer Matrix has no paper Tabloid");
  EXPECT_EQ(ErrorOf([&] { P.SetPrinterIndex(3); }), "Printer index out of range");
  P.SetPrinterIndex(-1);
  EXPECT_EQ(P.PrinterIndex(), 0);
  // A printer not listed selects the default one with its default settings.
  P.SetPrinterIndex(2);
  P.SetPrinter("--", "", "", "");
  EXPECT_EQ(P.PrinterIndex(), 0);
  EXPECT_EQ(P.PaperName(), "A4");
}

TEST(StoredPrinterSetup, GivesBackThePrinterAndItsSettings) {
  std::string LongName(40, 'x');
  TRecordingPrinter P({Spec("Laser"), Spec("Matrix"), Spec(LongName)});
  P.SetPrinterIndex(1);
  P.SetPaperName("A5");
  P.SetOrientation(poLandscape);
  P.SetCopies(4);
  P.SetCollate(false);
  P.SetDuplex(pdShortEdge);
  std::string Device, Driver, Port, Mode;
  P.GetPrinter(Device, Driver, Port, Mode);
  EXPECT_EQ(Device, "Matrix");
  EXPECT_EQ(Driver, "Recorder");
  EXPECT_EQ(Port, "RECORD:");

  P.SetPrinterIndex(0);
  P.SetPrinter(Device, Driver, Port, Mode);
  EXPECT_EQ(P.PrinterIndex(), 1);
  EXPECT_EQ(P.PaperName(), "A5");
  EXPECT_EQ(P.Orientation(), poLandscape);
  EXPECT_EQ(P.Copies(), 4);
  EXPECT_FALSE(P.Collate());
  EXPECT_EQ(P.Duplex(), pdShortEdge);
  // Without a block: the printer with its defaults.
  P.SetPrinter(Device, Driver, Port, "");
  EXPECT_EQ(P.PaperName(), "A4");
  EXPECT_EQ(P.Orientation(), poPortrait);
  EXPECT_EQ(P.Copies(), 1);
  // A name longer than a device name field is cut there; the block keeps it whole.
  P.SetPrinterIndex(2);
  P.GetPrinter(Device, Driver, Port, Mode);
  EXPECT_EQ(Device, std::string(32, 'x'));
  P.SetPrinterIndex(0);
  P.SetPrinter(Device, Driver, Port, Mode);
  EXPECT_EQ(P.PrinterIndex(), 2);
}

// A block of the stored set-up's layout: head, then fields.
std::string Block(const std::vector<std::string>& Fields, unsigned Version = 1) {
  std::string S = "VXDM";
  S += static_cast<char>(Version);
  S += '\0';
  S += static_cast<char>(Fields.size());
  S += '\0';
  for (const std::string& F : Fields) S += F;
  return S;
}

std::string Field(unsigned Tag, const std::string& Value) {
  std::string S;
  S += static_cast<char>(Tag);
  S += '\0';
  S += static_cast<char>(Value.size());
  S += static_cast<char>(Value.size() >> 8);
  return S + Value;
}

TEST(StoredPrinterSetup, ADamagedBlockIsRefusedAndChangesNothing) {
  TRecordingPrinter P({Spec("Laser"), Spec("Matrix")});
  P.SetPrinterIndex(1);
  P.SetCopies(2);
  std::string Device, Driver, Port, Good;
  P.GetPrinter(Device, Driver, Port, Good);
  P.SetPrinterIndex(0);
  P.SetOrientation(poLandscape);
  auto Unchanged = [&] {
    EXPECT_EQ(P.PrinterIndex(), 0);
    EXPECT_EQ(P.Orientation(), poLandscape);
  };
  // Every cut of a good block.
  for (size_t Length = 1; Length < Good.size(); ++Length) {
    SCOPED_TRACE(Length);
    EXPECT_NE(ErrorOf([&] { P.SetPrinter("Matrix", "", "", Good.substr(0, Length)); }), "no error");
    Unchanged();
  }
  const std::string Copies2("\x02\x00", 2);
  struct Case {
    const char* Name;
    std::string Block;
    const char* Damage;
  } Cases[] = {
      {"other magic", "VXDN" + Good.substr(4), "not a printer set-up"},
      {"newer format", Block({}, 2), "format version 2 is not known"},
      {"bytes after", Good + "x", "bytes after its last field"},
      {"copies 0", Block({Field(4, std::string("\0\0", 2))}), "bad copies"},
      {"copies of 1 byte", Block({Field(4, "\x01")}), "bad copies"},
      {"orientation 2", Block({Field(3, "\x02")}), "bad orientation"},
      {"duplex 3", Block({Field(6, "\x03")}), "bad two-sided printing"},
      {"resolution 10", Block({Field(7, std::string("\x0A\0", 2))}), "bad resolution"},
      {"empty name", Block({Field(1, "")}), "bad printer name"},
      {"zero in name", Block({Field(1, std::string("Mat\0rix", 7))}), "bad printer name"},
      {"long paper", Block({Field(2, std::string(65, 'A'))}), "bad paper"},
      {"twice", Block({Field(4, Copies2), Field(4, Copies2)}), "field 4 given twice"},
      {"past the end", Block({Field(1, "Matrix").substr(0, 8)}), "field 1 runs past the end"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(ErrorOf([&] { P.SetPrinter("Matrix", "", "", C.Block); }),
              std::string("The stored printer set-up is damaged (") + C.Damage + "); the set-up was not restored");
    Unchanged();
  }
  // Fields of unknown tags are passed over; missing ones keep the defaults; a
  // paper the printer does not take keeps its default.
  P.SetPrinter("Laser", "", "", Block({Field(99, "later"), Field(1, "Matrix"), Field(2, "Tabloid"), Field(4, Copies2)}));
  EXPECT_EQ(P.PrinterIndex(), 1);
  EXPECT_EQ(P.Copies(), 2);
  EXPECT_EQ(P.PaperName(), "A4");
  EXPECT_EQ(P.Orientation(), poPortrait);
}

TEST(PdfPrinter, WritesEachJobAsAPdfOfItsPages) {
  testing::TempDir Dir;
  TPdfPrinter P(Dir.Path().string());
  P.SetTitle("Próba");
  P.BeginDoc();
  TCanvas* C = P.Canvas();
  C->Font()->SetName("Arial");
  C->Font()->SetSize(12);
  C->Brush()->SetStyle(bsClear);
  C->TextOut(600, 600, "Első oldal: árvíztűrő tükörfúrógép");
  C->Pen()->SetWidth(12);
  C->Rectangle(300, 300, P.PageWidth() - 300, P.PageHeight() - 300);
  P.NewPage();
  C->TextOut(600, 600, "Második oldal ŐŰ");
  P.EndDoc();
  P.SetOrientation(poLandscape);
  P.BeginDoc();
  C->TextOut(600, 600, "Fekvő");
  P.Abort();  // leaves no file
  P.BeginDoc();
  C->TextOut(600, 600, "Fekvő lap");
  P.EndDoc();

  ASSERT_EQ(P.Files().size(), 2u);
  EXPECT_EQ(fs::path(P.Files()[1]).filename(), "job2.pdf");
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 2);
  testing::PdfInfo Info = testing::ReadPdfInfo(P.Files()[0]);
  ASSERT_EQ(Info.Pages, 2);
  EXPECT_NEAR(Info.PageSizes[0].Width, 595, 1);
  EXPECT_NEAR(Info.PageSizes[0].Height, 842, 1);
  EXPECT_EQ(testing::PdfTextLines(P.Files()[0], 1, 1),
            std::vector<std::string>{AnsiToUtf8("Első oldal: árvíztűrő tükörfúrógép")});
  EXPECT_EQ(testing::PdfTextLines(P.Files()[0], 2, 2), std::vector<std::string>{AnsiToUtf8("Második oldal ŐŰ")});
  testing::PdfInfo Landscape = testing::ReadPdfInfo(P.Files()[1]);
  EXPECT_NEAR(Landscape.PageSizes[0].Width, 842, 1);
  EXPECT_NEAR(Landscape.PageSizes[0].Height, 595, 1);
  testing::RenderPdfPage(P.Files()[0], 1, 50, ShotFile("printer-pdf-page.png"));

  // A file that cannot be written: the job does not start.
  TPdfPrinter Nowhere((Dir.Path() / "no such folder").string());
  EXPECT_EQ(ErrorOf([&] { Nowhere.BeginDoc(); }),
            "The PDF file " + (Dir.Path() / "no such folder" / "job1.pdf").string() + " could not be written");
  EXPECT_FALSE(Nowhere.Printing());
}

}  // namespace
}  // namespace vx
