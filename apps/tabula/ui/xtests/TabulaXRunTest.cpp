// Tabula's whole round as a user makes it, on the demo installation in a
// private Xvfb with real X input: a company without instances and the kind
// 2458 are chosen, an instance is generated for two periods through the
// dialog (the demo's stand-in generator), its pages show; the XML and IMP
// exports are made from the export menu (the XML checked by xmllint and
// compared, canonical, with a golden file; the IMP files byte for byte);
// ABEVJava gets the XML list (a stand-in records its arguments); two pages
// and a blank page are printed through a private CUPS server and the PDFs
// are kept as pictures; the instance is deleted.
//
// Positions are the windows' own layouts (client coordinates); dialogs are
// found by their titles.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "rtl/Registry.h"
#include "testing/CupsServer.h"
#include "testing/TestSupport.h"
#include "testing/tabula/DemoTestSupport.h"
#include "testing/xsession/XSession.h"

namespace {

namespace fs = std::filesystem;
using vx::testing::TXProgram;
using vx::testing::TXSession;
using vx::testing::WaitFor;

// The main window's toolbar (see TTabulaForm): the kind and company lists,
// Generálás, the printer, ABEVJava, the export menu's arrow, Törlés.
constexpr int ToolbarY = 12, KindListX = 80, CompanyListX = 268, GenerateX = 401, PrinterX = 524, AbevJavaX = 612,
              ExportArrowX = 716, DeleteX = 756;
// The generation dialog: the two period lists, Indítás.
constexpr int FromListX = 137, ToListX = 287, PeriodListY = 123, StartX = 325, StartY = 12;
// The print dialog: the pages' "Egy sem", the second page entry's check box
// (the dynamic M page, one copy per person), Nyomtatás and Üres nyomtatás.
constexpr int PagesNoneX = 325, PagesNoneY = 242, PageCheckX = 234, SecondPageY = 75, PrintX = 292,
              BlankX = 63, PrintY = 337;

// The dialogs' whole titles as xdotool's patterns, in plain ASCII (an
// accented letter is one character or two bytes, as the locale has it).
const std::string GenerationTitle = "Nyomtatv.{1,2}ny gener.{1,2}l.{1,2}s", PrintTitle = "Nyomtat.{1,2}s",
                  DeleteTitle = "T.{1,2}rl.{1,2}s";

std::string Slurp(const fs::path& P) { return vx::testing::ReadFileBytes(P.string()); }

std::vector<fs::path> FilesIn(const fs::path& Folder, const std::string& Extension) {
  std::vector<fs::path> Files;
  if (fs::exists(Folder))
    for (const auto& E : fs::recursive_directory_iterator(Folder))
      if (E.is_regular_file() && E.path().extension() == Extension) Files.push_back(E.path());
  std::sort(Files.begin(), Files.end());
  return Files;
}

std::string Sh(const std::string& Command) { return vx::testing::Shell(Command); }

fs::path Golden(const std::string& Name) { return fs::path(VX_GOLDEN_DIR) / Name; }

TEST(TabulaX, GenerateSeeExportHandOverPrintAndDeleteAnInstance) {
  if (!vx::testing::HaveXTools()) GTEST_SKIP() << "no Xvfb or xdotool";
  vx::testing::CupsServer* Cups = nullptr;
  try {
    Cups = &vx::testing::CupsServer::Shared();
  } catch (const vx::testing::CupsServerError& E) {
    GTEST_SKIP() << "no private CUPS server: " << E.what();
  }
  TXSession X(VX_XSHOT);
  ASSERT_FALSE(X.Display.empty());
  vx::demo::testing::TDemoFolder Demo;
  const fs::path Root = Demo.Root(), Pdfs = Root / "pdf";
  Cups->AddPdfQueue("tabula", Pdfs);

  // ABEVJava: its start file, and "java" a stand-in that records its arguments.
  fs::create_directories(Root / "abevjava");
  std::ofstream(Root / "abevjava" / "abevjava.jar") << "jar";
  fs::create_symlink(VX_ARG_RECORDER, Root / "java");
  {
    vx::TRegistry Settings;
    Settings.OpenKey("Software\\Vornel\\Dorodadudud", true);
    Settings.WriteString("JavaPath", "\"" + (Root / "abevjava" / "abevjava.jar").string() + "\"");
  }

  const fs::path ErrorFile = Root / "tabula.err", JavaRecord = Root / "java.txt";
  TXProgram Program(X, VX_TABULA,
                    {{"VX_DOS_RUNNER", VX_DOS_STANDIN},
                     {"VX_ARG_RECORD", JavaRecord.string()},
                     {"PATH", Root.string() + ":" + std::getenv("PATH")}},
                    ErrorFile.string());
  auto Errors = [&] { return "its errors: " + Slurp(ErrorFile); };
  unsigned long Main = 0;
  // A toolbar button's dialog: one click on the button, then the dialog
  // shows and is painted.
  auto Dialog = [&](int ButtonX, const std::string& Title) {
    unsigned long W = 0;
    X.Click(Main, ButtonX, ToolbarY);
    WaitFor([&] { return (W = X.Window(Title)) != 0; });
    if (W != 0 && !X.WaitSettled(W)) W = 0;
    EXPECT_NE(W, 0u) << Title << "; " << Errors();
    return W;
  };
  auto Gone = [&](unsigned long W, const std::string& Title) {
    EXPECT_TRUE(X.WaitGone(W, 120000)) << Title << " stays; " << Errors();
  };
  // A drop-down list's or menu's choice by keys; the list must close.
  auto Choose = [&](unsigned long W, int ListX, int ListY, const std::string& Keys) {
    const unsigned long List = X.ClickForPopup(W, ListX, ListY);
    return List != 0 && X.KeysInPopup(List, Keys);
  };

  ASSERT_TRUE(WaitFor([&] { return (Main = X.Window("Tabula")) != 0; })) << Errors();
  // The whole window on the screen.
  X.Xdo("windowmove --sync " + std::to_string(Main) + " 0 0");
  ASSERT_TRUE(WaitFor([&] {
    const vx::testing::TGeometry G = X.Geometry(Main);
    return G.X == 0 && G.Y == 0;
  }));
  ASSERT_TRUE(X.WaitSettled(Main));

  // The fourth kind (2458) and the third company (nothing generated yet).
  ASSERT_TRUE(Choose(Main, KindListX, ToolbarY, "Down Down Down Return"));
  ASSERT_TRUE(Choose(Main, CompanyListX, ToolbarY, "Down Down Return"));
  ASSERT_TRUE(X.WaitSettled(Main));
  X.Shot("tabula-xrun-1-chosen.png");

  // Generálás: the periods' second (February 2023) to fifth (May 2023).
  unsigned long Gen = Dialog(GenerateX, GenerationTitle);
  ASSERT_NE(Gen, 0u);
  ASSERT_TRUE(Choose(Gen, FromListX, PeriodListY, "Down Return"));
  ASSERT_TRUE(Choose(Gen, ToListX, PeriodListY, "Down Down Down Return"));
  ASSERT_TRUE(X.WaitSettled(Gen));
  X.Shot("tabula-xrun-2-generation.png");
  X.Click(Gen, StartX, StartY);
  Gone(Gen, GenerationTitle);
  X.Shot("tabula-xrun-3-generated.png");
  // The run ended with the XML export into the output folder.
  const fs::path Tabula = Demo.TabulaFolder();
  std::vector<fs::path> XmlLists = FilesIn(Tabula / "Export", ".txt");
  ASSERT_EQ(XmlLists.size(), 1u) << Errors() << Sh("find '" + Root.string() + "' -newer '" + ErrorFile.string() + "'");
  EXPECT_NE(XmlLists[0].filename().string().find("2302-2305"), std::string::npos) << XmlLists[0];

  // The export menu: XML, then IMP.
  fs::remove_all(Tabula / "Export");
  ASSERT_TRUE(Choose(Main, ExportArrowX, ToolbarY, "Down Return"));
  ASSERT_TRUE(WaitFor([&] { return !FilesIn(Tabula / "Export", ".xml").empty(); })) << Errors();
  ASSERT_TRUE(Choose(Main, ExportArrowX, ToolbarY, "Down Down Down Return"));
  ASSERT_TRUE(WaitFor([&] { return !FilesIn(Tabula / "Bev", ".imp").empty(); })) << Errors();
  // Both are written whole once their sizes hold still.
  ASSERT_TRUE(WaitFor([&, Last = std::string()]() mutable {
    std::string Sizes;
    for (const fs::path& F : FilesIn(Tabula / "Export", ".xml")) Sizes += std::to_string(fs::file_size(F)) + " ";
    for (const fs::path& F : FilesIn(Tabula / "Bev", ".imp")) Sizes += std::to_string(fs::file_size(F)) + " ";
    const bool Same = Sizes == Last;
    Last = Sizes;
    return Same;
  }));
  const std::vector<fs::path> Xmls = FilesIn(Tabula / "Export", ".xml");
  ASSERT_EQ(Xmls.size(), 1u);
  EXPECT_EQ(Sh("xmllint --noout '" + Xmls[0].string() + "' 2>&1; echo $?"), "0\n");
  const std::string Canonical = Sh("xmllint --c14n '" + Xmls[0].string() + "'");
  if (std::getenv("VX_UPDATE_GOLDEN")) std::ofstream(Golden("run-2458.c14n.xml"), std::ios::binary) << Canonical;
  EXPECT_EQ(Canonical, Slurp(Golden("run-2458.c14n.xml")));
  const std::vector<fs::path> Imps = FilesIn(Tabula / "Bev", ".imp");
  ASSERT_EQ(Imps.size(), 1u);
  if (std::getenv("VX_UPDATE_GOLDEN")) fs::copy_file(Imps[0], Golden("run-2458.imp"), fs::copy_options::overwrite_existing);
  EXPECT_EQ(Slurp(Imps[0]), Slurp(Golden("run-2458.imp"))) << Imps[0];

  // ABEVJava gets the XML list.
  X.Click(Main, AbevJavaX, ToolbarY);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(JavaRecord); })) << Errors();
  const std::string Java = Slurp(JavaRecord);
  EXPECT_NE(Java.find("arg=-jar\narg=" + (Root / "abevjava" / "abevjava.jar").string() + "\n"), std::string::npos)
      << Java;
  EXPECT_NE(Java.find("arg=cmd:file.import " + (Tabula / "Export").string()), std::string::npos) << Java;

  // Two chosen pages, then a blank print.
  unsigned long Print = Dialog(PrinterX, PrintTitle);
  ASSERT_NE(Print, 0u);
  X.Click(Print, PagesNoneX, PagesNoneY);
  X.Click(Print, PageCheckX, SecondPageY);
  ASSERT_TRUE(X.WaitSettled(Print));
  X.Shot("tabula-xrun-4-print.png");
  X.Click(Print, PrintX, PrintY);
  Gone(Print, PrintTitle);
  Print = Dialog(PrinterX, PrintTitle);
  ASSERT_NE(Print, 0u);
  X.Click(Print, BlankX, PrintY);
  Gone(Print, PrintTitle);
  const std::vector<fs::path> Jobs = Cups->WaitForPdfs(Pdfs, 2);
  ASSERT_EQ(Jobs.size(), 2u);
  EXPECT_EQ(vx::testing::ReadPdfInfo(Jobs[0]).Pages, 2);
  const std::string ShotDir = std::getenv("VX_SHOT_DIR") ? std::getenv("VX_SHOT_DIR") : "ui-shots";
  for (int P = 1; P <= vx::testing::ReadPdfInfo(Jobs[0]).Pages; ++P)
    vx::testing::RenderPdfPage(Jobs[0], P, 50, fs::path(ShotDir) / ("tabula-xrun-print-" + std::to_string(P) + ".png"));
  for (int P = 1; P <= vx::testing::ReadPdfInfo(Jobs[1]).Pages; ++P)
    vx::testing::RenderPdfPage(Jobs[1], P, 50, fs::path(ShotDir) / ("tabula-xrun-blank-" + std::to_string(P) + ".png"));

  // Törlés: the shown instance's key is taken over.
  unsigned long Del = Dialog(DeleteX, DeleteTitle);
  ASSERT_NE(Del, 0u);
  X.Shot("tabula-xrun-5-delete.png");
  X.Click(Del, StartX, StartY);
  Gone(Del, DeleteTitle);
  ASSERT_TRUE(X.WaitSettled(Main));
  X.Shot("tabula-xrun-6-deleted.png");
  ASSERT_TRUE(Program.Running()) << "Tabula ended; " << Errors();

  X.CloseWindow(Main);
  int Status = -1;
  ASSERT_TRUE(Program.WaitEnd(Status));
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status << "; " << Errors();
}

}  // namespace
