// The printer object on the machine's printers: a private CUPS server's
// cups-pdf queue, whose jobs come back as PDF files.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "rtl/Finally.h"
#include "rtl/StringList.h"
#include "rtl/TextConv.h"
#include "testing/CupsServer.h"
#include "testing/TestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Printers.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::CupsServer;

// Each test prints through a CUPS server of its own, which this process's
// clients reach only while the test runs.
class CupsPrinter : public ::testing::Test {
 protected:
  CupsServer Cups;
  testing::CupsClientScope UseCups{Cups};

  // A printer object of the machine's printers with a fresh queue Name that
  // writes into Folder.
  std::unique_ptr<TPrinter> QueuePrinter(const std::string& Name, const fs::path& Folder) {
    Cups.AddPdfQueue(Name, Folder);
    auto P = std::make_unique<TPrinter>();
    int Index = P->Printers()->IndexOf(Name);
    if (Index < 0) throw EPrinter("the queue " + Name + " is not listed: " + P->Printers()->Text());
    P->SetPrinterIndex(Index);
    return P;
  }
};

TEST_F(CupsPrinter, APrintedJobComesBackWithItsPagesCopiesAndText) {
  testing::TempDir Dir;
  auto P = QueuePrinter("vxjob", Dir.Path());
  HDC DC = P->Handle();
  EXPECT_EQ(GetDeviceCaps(DC, LOGPIXELSX), 600);
  // The cups-pdf queue prints up to the sheet's edges: A4 in Qt's points.
  EXPECT_EQ(GetDeviceCaps(DC, PHYSICALOFFSETX), 0);
  EXPECT_EQ(GetDeviceCaps(DC, PHYSICALWIDTH), 4958);
  EXPECT_EQ(P->PageWidth(), 4958);
  EXPECT_EQ(P->PageHeight(), 7017);
  EXPECT_EQ(P->PaperName(), "A4");

  P->SetTitle("Két oldal");
  P->SetCopies(2);
  P->BeginDoc();
  TCanvas* C = P->Canvas();
  C->Font()->SetName("Courier New");
  C->Font()->SetSize(12);
  C->TextOut(600, 600, "Első oldal: árvíztűrő tükörfúrógép");
  P->NewPage();
  C->TextOut(600, 600, "Második oldal ŐŰ");
  P->EndDoc();

  fs::path Pdf = Cups.WaitForPdf(Dir.Path());
  testing::PdfInfo Info = testing::ReadPdfInfo(Pdf);
  ASSERT_EQ(Info.Pages, 4) << "two copies of two pages";
  EXPECT_NEAR(Info.PageSizes[0].Width, 595, 1);
  EXPECT_NEAR(Info.PageSizes[0].Height, 842, 1);
  EXPECT_EQ(testing::PdfTextLines(Pdf, 1, 1), std::vector<std::string>{AnsiToUtf8("Első oldal: árvíztűrő tükörfúrógép")});
  EXPECT_EQ(testing::PdfTextLines(Pdf, 2, 2), std::vector<std::string>{AnsiToUtf8("Második oldal ŐŰ")});
}

TEST_F(CupsPrinter, AnAbortedJobIsNotPrintedAndALandscapeOneIs) {
  testing::TempDir Dir;
  auto P = QueuePrinter("vxabort", Dir.Path());
  P->BeginDoc();
  P->Canvas()->TextOut(100, 100, "eldobva");
  P->Abort();
  EXPECT_TRUE(P->Aborted());
  P->SetOrientation(poLandscape);
  EXPECT_EQ(P->PageWidth(), 7017);
  P->BeginDoc();
  P->Canvas()->TextOut(100, 100, "fekvő");
  P->EndDoc();
  // Jobs are done in order: when the second is there, the first would be.
  fs::path Pdf = Cups.WaitForPdf(Dir.Path());
  fs::copy_file(Pdf, test::ShotFile("cups-landscape.pdf"), fs::copy_options::overwrite_existing);
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 1);
  EXPECT_NE(testing::PdfText(Pdf).find(AnsiToUtf8("fekvő")), std::string::npos);
  EXPECT_EQ(testing::PdfText(Pdf).find("eldobva"), std::string::npos);
}

TEST_F(CupsPrinter, StoredSetUpNamesTheQueue) {
  testing::TempDir Dir;
  auto P = QueuePrinter("vxsetup", Dir.Path());
  P->SetOrientation(poLandscape);
  P->SetPaperName("A5");
  std::string Device, Driver, Port, Mode;
  P->GetPrinter(Device, Driver, Port, Mode);
  EXPECT_EQ(Device, "vxsetup");
  EXPECT_EQ(Driver, "CUPS");
  // Through the global printer, as the programs reach it; the test's own
  // printer object goes with the test's server.
  TPrinter* Old = SetPrinter(new TPrinter());
  TFinally Back([&] { delete SetPrinter(Old); });
  Printer()->SetPrinter(Device, Driver, Port, Mode);
  EXPECT_EQ(Printer()->Printers()->Strings(Printer()->PrinterIndex()), "vxsetup");
  EXPECT_EQ(Printer()->Orientation(), poLandscape);
  EXPECT_EQ(Printer()->PaperName(), "A5");
}

// A print system that cannot take a job says which way, so that a program
// can keep the job for later: a queue that takes no jobs, a queue that went,
// a server that went; listed anew, no printer at all, from a server that is
// not there or has no queue. Once it is back, jobs print again.
TEST_F(CupsPrinter, APrintSystemThatCannotTakeAJobSaysWhichWay) {
  testing::TempDir Dir;
  auto FaultOf = [](const std::function<void()>& Call, const std::string& Queue = {}) {
    try {
      Call();
    } catch (const EPrintSystem& E) {
      EXPECT_EQ(E.PrinterName(), Queue);
      return std::optional(E.Fault());
    }
    return std::optional<TPrintSystemFault>();
  };
  auto JobEnd = [&](const std::string& Queue, const std::function<void()>& Meanwhile) {
    auto P = QueuePrinter(Queue, Dir.Path() / "failed");
    P->BeginDoc();
    P->Canvas()->TextOut(100, 100, "nem jut el");
    Meanwhile();
    return FaultOf([&] { P->EndDoc(); }, Queue);
  };
  EXPECT_EQ(JobEnd("vxrefuse", [&] { Cups.Admin({"cupsreject", "vxrefuse"}); }), pfRefused);
  EXPECT_EQ(JobEnd("vxgone", [&] { Cups.Admin({"lpadmin", "-x", "vxgone"}); }), pfQueueMissing);
  EXPECT_EQ(JobEnd("vxdown", [&] { Cups.Stop(); }), pfUnreachable);
  TPrinter P;
  EXPECT_EQ(FaultOf([&] { P.SetPrinterIndex(-1); }), pfUnreachable);
  Cups.Start();
  for (const char* Queue : {"vxrefuse", "vxdown"}) Cups.Admin({"lpadmin", "-x", Queue});
  P.Refresh();
  EXPECT_EQ(FaultOf([&] { P.SetPrinterIndex(-1); }), pfNoPrinter);
  EXPECT_EQ(FaultOf([&] { P.BeginDoc(); }), pfNoPrinter);

  auto Back = QueuePrinter("vxback", Dir.Path() / "back");
  Back->BeginDoc();
  Back->Canvas()->TextOut(100, 100, "újra megy");
  Back->EndDoc();
  EXPECT_NE(testing::PdfText(Cups.WaitForPdf(Dir.Path() / "back")).find(AnsiToUtf8("újra megy")), std::string::npos);
  EXPECT_TRUE(fs::is_empty(Dir.Path() / "failed")) << "none of the jobs that failed came";
}

}  // namespace
}  // namespace vx
