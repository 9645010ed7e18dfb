// Qt's print support with the private CUPS server: it lists the server's
// queue and prints pages to it, which come back as a PDF with their text.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "testing/CupsServer.h"
#include "testing/TestSupport.h"

namespace vx::testing {
namespace {

namespace fs = std::filesystem;

// Qt needs its application object; the server must be known before Qt's
// print support asks CUPS for the first time.
void StartQt() {
  CupsServer::Shared();
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int Argc = 1;
  static char Name[] = "testing_tests";
  static char* Argv[] = {Name, nullptr};
  static QGuiApplication App(Argc, Argv);
}

std::string Utf8(const char8_t* Text) { return reinterpret_cast<const char*>(Text); }

TEST(QtPrinting, QtListsTheServersQueue) {
  StartQt();
  TempDir Dir;
  CupsServer::Shared().AddPdfQueue("qtlist", Dir.Path());
  EXPECT_TRUE(QPrinterInfo::availablePrinterNames().contains("qtlist"));
  EXPECT_FALSE(QPrinterInfo::printerInfo("qtlist").isNull());
}

TEST(QtPrinting, PagesPrintedByQtComeBackWithTheirText) {
  StartQt();
  struct Case {
    const char* Queue;
    QPageLayout::Orientation Orientation;
  };
  // A landscape page comes back on a portrait sheet, turned, as a printer prints it.
  for (const Case& C : {Case{"qtportrait", QPageLayout::Portrait}, Case{"qtlandscape", QPageLayout::Landscape}}) {
    SCOPED_TRACE(C.Queue);
    TempDir Dir;
    CupsServer::Shared().AddPdfQueue(C.Queue, Dir.Path());
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setPrinterName(C.Queue);
    ASSERT_TRUE(Printer.isValid());
    Printer.setPageOrientation(C.Orientation);
    Printer.setDocName("qt job");
    QPainter Painter;
    ASSERT_TRUE(Painter.begin(&Printer));
    Painter.setFont(QFont("Liberation Mono", 12));
    Painter.drawText(300, 600, QString::fromUtf16(u"Első oldal: árvíztűrő tükörfúrógép"));
    Printer.newPage();
    Painter.drawText(300, 600, QString::fromUtf16(u"Második oldal ŐŰ"));
    ASSERT_TRUE(Painter.end());

    const fs::path Pdf = CupsServer::Shared().WaitForPdf(Dir.Path());
    const PdfInfo Info = ReadPdfInfo(Pdf);
    ASSERT_EQ(Info.Pages, 2);
    EXPECT_NEAR(Info.PageSizes[0].Width, 595, 1);
    EXPECT_NEAR(Info.PageSizes[0].Height, 842, 1);
    EXPECT_EQ(PdfTextLines(Pdf, 1, 1), std::vector<std::string>{Utf8(u8"Első oldal: árvíztűrő tükörfúrógép")});
    EXPECT_EQ(PdfTextLines(Pdf, 2, 2), std::vector<std::string>{Utf8(u8"Második oldal ŐŰ")});
  }
}

}  // namespace
}  // namespace vx::testing
