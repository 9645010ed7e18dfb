// The private CUPS server: its queues write the PDF of each job into the
// folder the test names, with pages, copies and text as printed; a wait for
// them lasts while the server works; a server stopped and started again
// keeps its queues; a server that cannot start says why.
#include "testing/CupsServer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "testing/TestSupport.h"

namespace vx::testing {
namespace {

namespace fs = std::filesystem;

// A PDF of two A4 pages, each with one line in Helvetica (WinAnsi bytes).
std::string TwoPagePdf(const std::string& First, const std::string& Second) {
  std::vector<std::string> Objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
  };
  for (const std::string* Text : {&First, &Second}) {
    const std::string Content = "BT /F1 20 Tf 72 720 Td (" + *Text + ") Tj ET";
    const int Next = static_cast<int>(Objects.size()) + 2;
    Objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 7 0 R >> >> "
                      "/Contents " + std::to_string(Next) + " 0 R >>");
    Objects.push_back("<< /Length " + std::to_string(Content.size()) + " >>\nstream\n" + Content + "\nendstream");
  }
  Objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  std::string Pdf = "%PDF-1.4\n";
  std::vector<size_t> Offsets;
  for (size_t i = 0; i < Objects.size(); ++i) {
    Offsets.push_back(Pdf.size());
    Pdf += std::to_string(i + 1) + " 0 obj\n" + Objects[i] + "\nendobj\n";
  }
  const size_t Xref = Pdf.size();
  Pdf += "xref\n0 " + std::to_string(Objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t Offset : Offsets) {
    char Line[32];
    std::snprintf(Line, sizeof Line, "%010zu 00000 n \n", Offset);
    Pdf += Line;
  }
  Pdf += "trailer\n<< /Size " + std::to_string(Objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(Xref) + "\n%%EOF\n";
  return Pdf;
}

TEST(CupsServer, APrintedTextFileComesBackAsAPdfInItsQueuesFolder) {
  CupsServer& Server = CupsServer::Shared();
  TempDir Dir;
  const fs::path First = Dir.Path() / "first", Second = Dir.Path() / "second";
  Server.AddPdfQueue("first", First);
  Server.AddPdfQueue("second", Second);
  WriteFileBytes(Dir.Path() / "job.pdf", TwoPagePdf("First page: \xE1rv\xEDzt\xFCk\xF6r", "Second page"));

  const int Job = Server.PrintFile("first", Dir.Path() / "job.pdf");
  const int Copies = Server.PrintFile("second", Dir.Path() / "job.pdf", {}, 2);
  const fs::path Pdf = Server.WaitForJobPdf(First, Job);
  const fs::path CopiesPdf = Server.WaitForJobPdf(Second, Copies);

  const PdfInfo Info = ReadPdfInfo(Pdf);
  ASSERT_EQ(Info.Pages, 2);
  for (const PdfPageInfo& Page : Info.PageSizes) {
    EXPECT_NEAR(Page.Width, 595, 1);  // A4 portrait
    EXPECT_NEAR(Page.Height, 842, 1);
    EXPECT_EQ(Page.Rotation, 0);
  }
  EXPECT_EQ(PdfTextLines(Pdf, 1, 1), std::vector<std::string>{reinterpret_cast<const char*>(u8"First page: árvíztükör")});
  EXPECT_EQ(PdfTextLines(Pdf, 2, 2), std::vector<std::string>{"Second page"});
  EXPECT_EQ(ReadPdfInfo(CopiesPdf).Pages, 4) << "two copies of two pages";
}

// A wait for a PDF lasts as long as the server works on the job, however
// short its idle time: a job of many pages on a busy machine takes long.
TEST(CupsServer, AWaitLastsWhileTheServerWorksOnTheJob) {
  CupsServer& Server = CupsServer::Shared();
  TempDir Dir;
  Server.AddPdfQueue("slow", Dir.Path() / "out");
  WriteFileBytes(Dir.Path() / "job.pdf", TwoPagePdf("One", "Two"));
  Server.PrintFile("slow", Dir.Path() / "job.pdf", {}, 20);
  EXPECT_EQ(ReadPdfInfo(Server.WaitForPdf(Dir.Path() / "out", std::chrono::milliseconds(1))).Pages, 40);
}

// A server stopped as in an outage reaches no client; started again, it has
// its queues.
TEST(CupsServer, AStoppedServerComesBackWithItsQueues) {
  CupsServer Server;
  TempDir Dir;
  Server.AddPdfQueue("again", Dir.Path() / "out");
  WriteFileBytes(Dir.Path() / "job.pdf", TwoPagePdf("Again", "Two"));
  Server.Stop();
  EXPECT_THROW(Server.PrintFile("again", Dir.Path() / "job.pdf"), CupsServerError);
  Server.Start();
  EXPECT_EQ(PdfTextLines(Server.WaitForJobPdf(Dir.Path() / "out", Server.PrintFile("again", Dir.Path() / "job.pdf")),
                         1, 1),
            std::vector<std::string>{"Again"});
}

TEST(CupsServer, RendersAPageOfAPdfToPng) {
  CupsServer& Server = CupsServer::Shared();
  TempDir Dir;
  Server.AddPdfQueue("render", Dir.Path() / "out");
  WriteFileBytes(Dir.Path() / "job.pdf", TwoPagePdf("XXXXXXXXXXXXXXXXXXXX", "Y"));
  const fs::path Pdf = Server.WaitForJobPdf(Dir.Path() / "out", Server.PrintFile("render", Dir.Path() / "job.pdf"));
  const fs::path Png = RenderPdfPage(Pdf, 1, 30, Dir.Path() / "page.png");
  const std::string Bytes = ReadFileBytes(Png);
  ASSERT_GT(Bytes.size(), 8u);
  EXPECT_EQ(Bytes.substr(1, 3), "PNG");
}

TEST(CupsServer, AServerThatCannotStartSaysWhy) {
  CupsServer::Options Options;
  Options.Cupsd = "/nonexistent/cupsd";
  try {
    CupsServer Server(Options);
    FAIL() << "a server without its program started";
  } catch (const CupsServerError& E) {
    EXPECT_NE(std::string(E.what()).find("/nonexistent/cupsd is missing"), std::string::npos) << E.what();
  }
}

TEST(CupsServer, AWaitForAJobThatNeverComesEndsWithTheLogs) {
  CupsServer& Server = CupsServer::Shared();
  TempDir Dir;
  try {
    Server.WaitForPdf(Dir.Path(), std::chrono::milliseconds(50));
    FAIL() << "a PDF came from nowhere";
  } catch (const CupsServerError& E) {
    EXPECT_NE(std::string(E.what()).find("scheduler log"), std::string::npos) << E.what();
  }
}

}  // namespace
}  // namespace vx::testing
