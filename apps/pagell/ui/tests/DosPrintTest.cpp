// The DOS print-file renderer on the recording printer: a table of small
// print files whose records (positions, fonts, line segments, jobs and pages)
// are pinned in golden files, and the renderer's paths around them.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "pagell/ui/VxDosprint.h"
#include "pagellsample/PrintFileWriter.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Files.h"
#include "rtl/Finally.h"
#include "testing/CupsServer.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using printfile::Dos;
using printfile::Esc;
namespace fs = std::filesystem;

TPrinterSpec Spec(const std::string& Name, int Dpi = 300, const std::string& Paper = "A4") {
  TPrinterSpec S;
  S.Name = Name;
  S.PixelsPerInch = Dpi;
  S.Paper = Paper;
  return S;
}

// A recording printer in the global printer's place for the test's length.
class TRecorderScope {
 public:
  explicit TRecorderScope(std::vector<TPrinterSpec> Specs = {Spec("Laser")})
      : FPrinter(new TRecordingPrinter(std::move(Specs))) {
    FOld = SetPrinter(FPrinter);
  }
  ~TRecorderScope() { delete SetPrinter(FOld); }
  TRecordingPrinter* operator->() const { return FPrinter; }
  TRecordingPrinter* Get() const { return FPrinter; }

 private:
  TRecordingPrinter* FPrinter;
  TPrinter* FOld = nullptr;
};

struct TGoldenCase {
  const char* Name;
  std::string Bytes;
  std::function<void(TVxDosPrint&)> Setup = nullptr;
  int Zoom = 100;
};

std::string GoldenFile(const std::string& Name) { return std::string(VX_PAGELL_GOLDEN) + "/" + Name + ".txt"; }

TEST(DosPrint, GoldenRecordsOfSmallPrintFiles) {
  const std::string ColumnRun = std::string(131, 'x') + "|";
  const std::vector<TGoldenCase> Cases = {
      // A and B a line apart on sheet 1, C on sheet 2, the trailing FF starts
      // no sheet 3; A and C, before their sheet's first LF, stand on its first
      // line (not above the sheet).
      {"sheets", "A\r\nB\fC\f"},
      // With a top margin of 2 mm, smaller than a line, the first line's band
      // (text and box character) starts at the sheet's top edge.
      {"first-line", "A\xC4\r\nB", [](TVxDosPrint& P) { P.SetTopMargo(2); }},
      // 6 lines an inch at 300 dpi: 50; no value and 0 are ignored.
      {"line-spacing", "\r\nA" + Esc("&l6D") + "\r\nB" + Esc("&lD") + Esc("&l0D") + "\r\nC"},
      // Bold on with 3, unchanged with 1, off with 0; strike-out stays after "&d@".
      {"styles", "\r\nA" + Esc("(s3B") + "B" + Esc("(s1B") + "C" + Esc("(s0B") + "D" + Esc("&d3D") + "E" + Esc("&d@") +
                     "F" + Esc("&d1D") + "G" + Esc("&d@") + "H"},
      // Logical pages of 33 lines (1650): two share the A4 sheet, the third starts sheet 2.
      {"page-length", Esc("&l6D") + Esc("&l33P") + "\r\nA\f\r\nB\f\r\nC\f"},
      // Landscape in the middle of a sheet ends it and the job; the same
      // orientation again changes nothing.
      {"orientation", "\r\nA" + Esc("&l1O") + "\r\nB" + Esc("&l1O") + "\r\nC"},
      // Consumed: a symbol set, an unknown sequence, a combined one (whose
      // pitch and bold take effect), one carrying data; ESC E ends the sheet
      // and resets; a fraction of a pitch; ESC before a control byte is dropped.
      {"escapes", "\r\n" + Esc("(10U") + "A" + Esc("&l1X") + "B" + Esc("(s0p12h0s3b4099T") + "C" + Esc("*b3W") +
                      "xyz" + "D" + Esc("E") + "\r\nE" + Esc("(s16.67H") + "F" + Esc("\x01") + "G"},
      // SUB is skipped, a tab is drawn as a character, the Hungarian letters
      // of the DOS code page become code page 1250 letters.
      {"bytes", "\r\nA\x1A" "B\tC" + Dos("ÁáőűöŐŰ") + "\xD6\xB6"},
      // Every box character's segments.
      {"box", "\r\n\x10\x11\xB3\xB4\xB8\xB9\xBA\xBB\xBC\xBE\xBF\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC8\xC9\xCA\xCB\xCC\xCD"
              "\xCE\xD1\xD4\xD5\xD8\xD9\xDA"},
      // Shades as patterns and the full block; the clear brush comes back after them.
      {"shades", "\r\nA\xB0\xB1\xB2\xDB" "B"},
      // 17 characters an inch: the 132nd column starts where a printer's would (2312), not at 2358.
      {"pitch", Esc("(s17H") + "\r\n" + ColumnRun},
      // A pitch and a line spacing of 0 are ignored.
      {"zeros", Esc("(s0H") + Esc("&l0D") + "\r\nA\r\nB"},
      // The proportional font, one line lower and without margins.
      {"proportional", "A\r\nB", [](TVxDosPrint& P) { P.SetProportional(true); }},
      // Margins of 10 and 5 mm; glyphs half the line's height.
      {"margins", "\r\nA\xC4",
       [](TVxDosPrint& P) {
         P.SetLeftMargo(10);
         P.SetTopMargo(5);
         P.SetCharScale(50);
       }},
      // At 50 % everything is half as large: the font, the cells, the lines.
      {"zoom", Esc("&l6D") + "\r\nA\xC4\r\nB", {}, 50},
  };
  const bool Update = std::getenv("VX_UPDATE_GOLDEN") != nullptr;
  for (const TGoldenCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    testing::TempDir Dir;
    const std::string File = Dir.File("print.lst");
    testing::WriteFileBytes(File, C.Bytes);
    TRecorderScope Printer;
    TVxDosPrint R(nullptr);
    R.SetDefaultPrinter("Laser");
    if (C.Setup) C.Setup(R);
    R.Print(File, C.Zoom);
    const std::string Record = StringReplace(Printer->Text(), File, "print.lst", {rfReplaceAll});
    if (Update) testing::WriteFileBytes(GoldenFile(C.Name), Record);
    EXPECT_EQ(Record, testing::ReadFileBytes(GoldenFile(C.Name)));
  }
}

std::string Written(const testing::TempDir& Dir, const std::string& Bytes) {
  const std::string File = Dir.File("print.lst");
  testing::WriteFileBytes(File, Bytes);
  return File;
}

TEST(DosPrint, PrintKeepsTheZoomPropertyAndGoesToTheNamedPrinter) {
  TRecorderScope Printer({Spec("Laser"), Spec("Matrix", 150)});
  testing::TempDir Dir;
  TVxDosPrint R(nullptr);
  R.SetDefaultPrinter("Matrix");
  R.Print(Written(Dir, "\r\nA"), 200);
  EXPECT_EQ(R.Zoom(), 100);
  ASSERT_EQ(Printer->Jobs().size(), 1u);
  EXPECT_EQ(Printer->Jobs()[0].Printer, "Matrix");
  EXPECT_EQ(Printer->Jobs()[0].Title, "(VOXAR) " + Dir.File("print.lst"));
  // An unknown name prints on the default printer (the first listed here).
  R.SetDefaultPrinter("--");
  R.Print(Written(Dir, "\r\nA"), 100);
  EXPECT_EQ(Printer->Jobs()[1].Printer, "Laser");
  // A file with nothing to draw prints nothing.
  R.Print(Written(Dir, "\r\n\f" + Esc("(s3B") + "\x1A\r\n"), 100);
  EXPECT_EQ(Printer->Jobs().size(), 2u);
}

// A print file that a DOS program left under a name in its own code page is
// read by the path the disk holds and titled by the name it is shown by.
TEST(DosPrint, AFileFoundOnTheDiskIsReadByItsDiskPathAndTitledByItsShownName) {
  TRecorderScope Printer;
  testing::TempDir Dir;
  const std::string Disk = Dir.File("SZ\xB5MLA.LST");
  testing::WriteFileBytes(Disk, "\r\nA");
  TVxDosPrint R(nullptr);
  R.SetDefaultPrinter("Laser");
  R.Print(TPrintFile::OnDisk(Disk, "c:\\spool\\SZÁMLA.LST"), 100);
  ASSERT_EQ(Printer->Jobs().size(), 1u);
  EXPECT_EQ(Printer->Jobs()[0].Title, "(VOXAR) c:\\spool\\SZÁMLA.LST");
  EXPECT_EQ(Printer->Jobs()[0].Pages.size(), 1u);
  EXPECT_EQ(R.FileName(), "c:\\spool\\SZÁMLA.LST");
}

TEST(DosPrint, AFileThatCannotBeOpenedPrintsNothing) {
  TRecorderScope Printer;
  testing::TempDir Dir;
  TVxDosPrint R(nullptr);
  R.SetDefaultPrinter("Laser");
  R.Print(Written(Dir, "\r\nA"), 100);
  EXPECT_TRUE(R.HasFile());
  EXPECT_THROW(R.Print(Dir.File("missing.lst"), 100), EFOpenError);
  EXPECT_FALSE(R.HasFile());
  EXPECT_EQ(Printer->Jobs().size(), 1u);
}

TEST(DosPrint, AnErrorWhileRenderingAbortsTheJobAndNamesTheFileAndByte) {
  TRecorderScope Printer;
  testing::TempDir Dir;
  TVxDosPrint R(nullptr);
  R.SetDefaultPrinter("Laser");
  R.OnNewPage = [&](TObject*) {
    if (R.PageNo() == 2) throw EInOutError("a lemez megtelt");
  };
  const std::string File = Written(Dir, "\r\nA\f\r\nB");
  try {
    R.Print(File, 100);
    FAIL() << "no error";
  } catch (const EVxDosPrint& E) {
    EXPECT_EQ(E.Message(), "A nyomtatási fájl feldolgozása megszakadt (" + File + ", 6. bájt): a lemez megtelt");
  }
  ASSERT_EQ(Printer->Jobs().size(), 1u);
  EXPECT_TRUE(Printer->Jobs()[0].Aborted);
  EXPECT_FALSE(Printer->Printing());
}

// Values beyond the printer language's range (+-32767) count as its end: a
// bold, pitch, spacing or page length of 9,999,999,999 changes nothing (as
// any value outside a setting's bounds), data of that length are 32,767 bytes.
TEST(DosPrint, EscapeValuesBeyondTheLanguagesRangeCountAsItsEnd) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::function<bool(TVxDosPrint&)> Holds;
  };
  const std::string Data(32767, 'x');
  const std::vector<TCase> Cases = {
      {"bold stays", "\r\n" + Esc("(s3B") + "A" + Esc("(s9999999999B") + "B",
       [](TVxDosPrint& R) { return R.TextFont()->Style().Contains(fsBold); }},
      {"bold stays off", "\r\nA" + Esc("(s-9999999999B") + "B",
       [](TVxDosPrint& R) { return !R.TextFont()->Style().Contains(fsBold); }},
      {"pitch", "\r\n" + Esc("(s9999999999H") + "A", [](TVxDosPrint& R) { return R.Cpi() == 10; }},
      {"spacing and page length", "\r\n" + Esc("&l9999999999d9999999999P") + "A",
       [](TVxDosPrint& R) { return R.LineHeight() == 52 && R.PageLength() == 0; }},
      {"data", "\r\nA" + Esc("*b9999999999W") + Data + "BC", nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRecorderScope Printer;
    testing::TempDir Dir;
    TVxDosPrint R(nullptr);
    R.SetDefaultPrinter("Laser");
    R.Print(Written(Dir, C.Bytes), 100);
    if (C.Holds) {
      EXPECT_TRUE(C.Holds(R));
    }
  }
  // The data's end: the bytes after 32,767 of them are text again.
  TRecorderScope Printer;
  testing::TempDir Dir;
  TVxDosPrint R(nullptr);
  R.SetDefaultPrinter("Laser");
  R.Print(Written(Dir, Cases.back().Bytes), 100);
  EXPECT_NE(Printer->Text().find("ExtTextOut(30, 0, 0, nil, \"BC\", [30, 30])"), std::string::npos) << Printer->Text();
}

// A socket in the print system's place that counts the connections made to
// it and closes each at once (the client then finds no printer).
class TCupsConnections {
 public:
  explicit TCupsConnections(const std::string& Path) {
    FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un A{};
    A.sun_family = AF_UNIX;
    std::strncpy(A.sun_path, Path.c_str(), sizeof(A.sun_path) - 1);
    if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&A), sizeof(A)) != 0 || ::listen(FSocket, 64) != 0)
      throw std::runtime_error("no socket at " + Path);
    FAccepting = std::thread([this] {
      for (;;) {
        const int Connection = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (Connection < 0) {
          if (errno == EINTR) continue;
          return;  // shut down
        }
        ++FCount;
        ::close(Connection);
      }
    });
  }
  ~TCupsConnections() {
    ::shutdown(FSocket, SHUT_RDWR);
    FAccepting.join();
    ::close(FSocket);
  }
  // A client learns that its connection ended only after it was counted.
  int Count() const { return FCount; }

 private:
  int FSocket = -1;
  std::atomic<int> FCount{0};
  std::thread FAccepting;
};

// The printer object of the machine's printers: pages drawn into an image
// take the printer's sheet once, when the file is opened; drawing them again
// (the preview's pages and zoom) never asks the print system.
TEST(DosPrint, PagesDrawnIntoAnImageAskThePrintSystemOnlyWhenTheFileIsOpened) {
  testing::TempDir Dir;
  TCupsConnections Cups(Dir.File("cups.sock"));
  testing::CupsClientScope UseCups(Dir.File("cups.sock"));
  TPrinter* Old = SetPrinter(new TPrinter());
  TFinally Back([&] { delete SetPrinter(Old); });
  std::string Bytes;
  for (int Page = 1; Page <= 20; ++Page) Bytes += "\r\nPage " + std::to_string(Page) + "\f";
  testing::WriteFileBytes(Dir.File("pages.lst"), Bytes);
  TVxDosPrint R(nullptr);
  TBitmap Image;
  R.RenderToImage(Dir.File("pages.lst"), &Image, nullptr, true);
  ASSERT_EQ(R.PageCount(), 20);
  const int Opened = Cups.Count();
  EXPECT_GT(Opened, 0) << "the printers are listed anew for the file";
  for (int Page = 1; Page <= 20; ++Page) R.RenderPage(Page);
  R.SetZoom(150);
  R.RenderPage(3);
  EXPECT_EQ(Cups.Count(), Opened) << "drawing pages again asked the print system";
  EXPECT_EQ(Image.Width(), 1191) << "an A4 sheet at 150 % of 96 dpi, without a printer";
}

}  // namespace
}  // namespace vx
