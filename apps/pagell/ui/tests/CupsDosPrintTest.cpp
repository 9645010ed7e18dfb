// A print file of every feature printed through a private CUPS server's
// cups-pdf queue: the PDFs that come back hold the file's sheets with their
// text, and their pages are rendered to PNG to be looked at.
#include <gtest/gtest.h>

#include "pagell/ui/VxDosprint.h"
#include "pagellsample/PrintFileWriter.h"
#include "rtl/Finally.h"
#include "rtl/StringList.h"
#include "rtl/TextConv.h"
#include "testing/CupsServer.h"
#include "testing/TestSupport.h"
#include "testing/ui/UiTestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using testing::CupsServer;

// A line as the sample writer gives it: runs of blanks as one, none at the ends.
std::string Squeezed(const std::string& Line) {
  std::string Out;
  for (char C : Line)
    if (C != ' ' || (!Out.empty() && Out.back() != ' ')) Out += C;
  while (!Out.empty() && Out.back() == ' ') Out.pop_back();
  return Out;
}

TEST(CupsDosPrint, TheFeatureSampleComesBackWithItsSheetsAndText) {
  testing::TempDir Dir;
  // A server of this test's own, reached only while the test runs.
  CupsServer Cups;
  testing::CupsClientScope UseCups(Cups);
  Cups.AddPdfQueue("vxdosprint", Dir.Path() / "out");
  TPrinter* Old = SetPrinter(new TPrinter());
  TFinally Back([&] { delete SetPrinter(Old); });
  ASSERT_GE(Printer()->Printers()->IndexOf("vxdosprint"), 0) << Printer()->Printers()->Text();

  const printfile::TSample Sample = printfile::FeatureSample();
  testing::WriteFileBytes(Dir.File("minta.lst"), Sample.Bytes);
  TVxDosPrint R(nullptr);
  R.SetDefaultPrinter("vxdosprint");
  R.Print(Dir.File("minta.lst"), 100);

  // Portrait sheets 1 and 2, the landscape sheet 3, portrait sheets 4 and 5:
  // three jobs.
  const std::vector<fs::path> Pdfs = Cups.WaitForPdfs(Dir.Path() / "out", 3);
  const std::vector<int> SheetsOfJob = {2, 1, 2};
  size_t Sheet = 0;
  for (size_t Job = 0; Job < Pdfs.size(); ++Job) {
    testing::PdfInfo Info = testing::ReadPdfInfo(Pdfs[Job]);
    ASSERT_EQ(Info.Pages, SheetsOfJob[Job]) << "job " << Job;
    for (int Page = 1; Page <= Info.Pages; ++Page, ++Sheet) {
      SCOPED_TRACE("sheet " + std::to_string(Sheet + 1));
      std::vector<std::string> Lines;
      for (const std::string& L : testing::PdfTextLines(Pdfs[Job], Page, Page)) {
        std::string S = Squeezed(Utf8ToAnsi(L));
        if (!S.empty()) Lines.push_back(S.front() == ' ' ? S.substr(1) : S);
      }
      EXPECT_EQ(Lines, Sample.SheetLines[Sheet]);
      testing::RenderPdfPage(Pdfs[Job], Page, 100, test::ShotFile("dosprint-sheet" + std::to_string(Sheet + 1) + ".png"));
    }
  }
  EXPECT_EQ(Sheet, Sample.SheetLines.size());
}

}  // namespace
}  // namespace vx
