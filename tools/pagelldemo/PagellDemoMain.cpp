// pagell-demo: writes the demo setup that `scripts/run pagell` starts Pagell on.
//
//   pagell-demo [--if-outdated] ROOT
//
// ROOT/settings holds Pagell's settings (VX_SETTINGS_DIR) with two printer
// slots: "1.nyomtató" shows the print files of ROOT/spool in the preview
// window, "2.nyomtató" prints those of ROOT/nyomtato on the default printer.
// ROOT/minta keeps two sample print files written as a DOS program writes
// them (every feature of the renderer on five sheets; a listing of three
// sheets of 132 columns); they are copied into ROOT/spool, from where Pagell
// takes them (scripts/demo copies them again when the spool is empty).
// --if-outdated writes only when ROOT holds no demo of this version.
// Exit code 0 when done, 1 on an error, 2 for a wrong command line.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DemoWriter.h"
#include "pagell/PagellSettings.h"
#include "pagellsample/PrintFileWriter.h"
#include "rtl/Registry.h"
#include "rtl/TextConv.h"

namespace fs = std::filesystem;
using namespace vx;

namespace {

// A Linux path in the program's form.
std::string ProgramPath(const fs::path& P) { return Utf8ToAnsi(P.string()); }

void WriteDemo(const fs::path& Root) {
  fs::create_directories(Root / "settings");
  fs::create_directories(Root / "nyomtato");
  setenv("VX_SETTINGS_DIR", (Root / "settings").c_str(), 1);
  demo::WriteDemoFile(Root / "minta" / "minta.lst", printfile::FeatureSample().Bytes);
  demo::WriteDemoFile(Root / "minta" / "lista.lst", printfile::Listing(3));
  fs::create_directories(Root / "spool");
  for (const char* Name : {"minta.lst", "lista.lst"}) fs::copy_file(Root / "minta" / Name, Root / "spool" / Name);

  OpenBaseKey()->WriteInteger(PagellValues::PrinterCount, 2);
  WriteRefresh(DefaultRefresh);
  WriteSlotString(0, PagellValues::InputFile, ProgramPath(Root / "spool" / "*.lst"));
  WriteSlotString(0, PagellValues::Outputprinter, PrinterChoicePreview);
  WriteSlotString(1, PagellValues::InputFile, ProgramPath(Root / "nyomtato" / "*.lst"));
  WriteSlotString(1, PagellValues::Outputprinter, PrinterChoiceDefault);
}

}  // namespace

int main(int argc, char** argv) { return demo::RunDemoWriter(argc, argv, "pagell-demo", "pagell-demo 1", WriteDemo); }
