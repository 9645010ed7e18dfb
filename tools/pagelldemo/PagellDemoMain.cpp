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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pagell/PagellSettings.h"
#include "pagellsample/PrintFileWriter.h"
#include "rtl/Exceptions.h"
#include "rtl/Registry.h"
#include "rtl/TextConv.h"

namespace fs = std::filesystem;
using namespace vx;

namespace {

const char* const Version = "pagell-demo 1";

void WriteBytes(const fs::path& File, const std::string& Bytes) {
  fs::create_directories(File.parent_path());
  std::ofstream Out(File, std::ios::binary);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  Out.close();
  if (!Out) throw std::runtime_error("cannot write " + File.string());
}

// A Linux path in the program's form.
std::string ProgramPath(const fs::path& P) { return Utf8ToAnsi(P.string()); }

}  // namespace

int main(int argc, char** argv) {
  bool IfOutdated = false;
  std::string RootArg;
  for (int I = 1; I < argc; ++I) {
    const std::string Arg = argv[I];
    if (Arg == "--if-outdated") IfOutdated = true;
    else if (RootArg.empty() && !Arg.empty() && Arg[0] != '-') RootArg = Arg;
    else RootArg.clear(), I = argc;
  }
  if (RootArg.empty()) {
    std::fprintf(stderr, "usage: pagell-demo [--if-outdated] ROOT\n");
    return 2;
  }
  const fs::path Root = fs::absolute(RootArg);
  const fs::path Stamp = Root / "demo-version";
  if (IfOutdated && fs::exists(Stamp)) {
    std::ifstream In(Stamp);
    std::string Have;
    std::getline(In, Have);
    if (Have == Version) return 0;
  }
  try {
    fs::remove_all(Root);
    fs::create_directories(Root / "settings");
    fs::create_directories(Root / "nyomtato");
    setenv("VX_SETTINGS_DIR", (Root / "settings").c_str(), 1);
    WriteBytes(Root / "minta" / "minta.lst", printfile::FeatureSample().Bytes);
    WriteBytes(Root / "minta" / "lista.lst", printfile::Listing(3));
    fs::create_directories(Root / "spool");
    for (const char* Name : {"minta.lst", "lista.lst"}) fs::copy_file(Root / "minta" / Name, Root / "spool" / Name);

    OpenBaseKey()->WriteInteger(PagellValues::PrinterCount, 2);
    WriteRefresh(DefaultRefresh);
    WriteSlotString(0, PagellValues::InputFile, ProgramPath(Root / "spool" / "*.lst"));
    WriteSlotString(0, PagellValues::Outputprinter, PrinterChoicePreview);
    WriteSlotString(1, PagellValues::InputFile, ProgramPath(Root / "nyomtato" / "*.lst"));
    WriteSlotString(1, PagellValues::Outputprinter, PrinterChoiceDefault);
    WriteBytes(Stamp, std::string(Version) + "\n");
  } catch (const Exception& E) {
    std::fprintf(stderr, "pagell-demo: %s\n", AnsiToUtf8(E.Message()).c_str());
    return 1;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "pagell-demo: %s\n", E.what());
    return 1;
  }
  return 0;
}
