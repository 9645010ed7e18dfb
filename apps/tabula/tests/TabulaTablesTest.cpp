// Tabula's tables on the demo installation when the engine refuses one: the
// error names the table by its path in the program and says why, in
// Hungarian; the engine's own text goes to the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/SystemCtrl.h"
#include "core/SystemIni.h"
#include "dbf/DbfNtx.h"
#include "rtl/FileHandles.h"
#include "rtl/TextConv.h"
#include "tabula/TabulaModel.h"
#include "tabula/TabulaTables.h"
#include "testing/tabula/DemoTestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

TEST(TabulaTables, ATableThatCannotBeReadIsNamedWithTheReason) {
  const std::string Kinds = "C:\\BER\\DATA\\NYVANY.DBF", Values = "C:\\BER\\CEGEK\\ALFA\\TULDAT.DBF",
                    ValueIndex = "C:\\BER\\CEGEK\\ALFA\\TULDATX.NTX";
  auto Cut = [](uintmax_t Size) { return [Size](const fs::path& P) { fs::resize_file(P, Size); }; };
  struct Case {
    const char* What;
    const char* Logical;
    std::vector<std::string> Indexes;
    const char* File;  // below drive C
    std::function<void(const fs::path&)> Damage;
    std::string Table, Why;
  } Cases[] = {
      {"the kinds missing", "NyVany", {}, "BER/DATA/NYVANY.DBF", [](const fs::path& P) { fs::remove(P); }, Kinds,
       "A fájl nem található."},
      {"the kinds cut inside their fields", "NyVany", {}, "BER/DATA/NYVANY.DBF", Cut(40), Kinds,
       "A fájl sérült, vagy nem dBASE tábla."},
      {"the values cut inside their header", "TulDat", {"TulDatX"}, "BER/CEGEK/ALFA/TULDAT.DBF", Cut(20), Values,
       "A fájl sérült, vagy nem dBASE tábla."},
      {"the values' index missing", "TulDat", {"TulDatX"}, "BER/CEGEK/ALFA/TULDATX.NTX",
       [](const fs::path& P) { fs::remove(P); }, Values, "Az indexfájlja (" + ValueIndex + ") nem található."},
      {"the values' index cut", "TulDat", {"TulDatX"}, "BER/CEGEK/ALFA/TULDATX.NTX", Cut(100), Values,
       "Az indexfájlja (" + ValueIndex + ") sérült."},
      {"the values' index empty", "TulDat", {"TulDatX"}, "BER/CEGEK/ALFA/TULDATX.NTX", Cut(0), Values,
       "Az indexfájlja (" + ValueIndex + ") sérült."},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    demo::testing::TDemoFolder Demo;
    SystemCtrl()->Clear();
    SystemCtrl()->AddSystem(new TVxSystemIni());
    TTabulaModel M;
    M.OpenSystem();
    C.Damage(fs::path(Demo.Drive()) / C.File);
    ::testing::internal::CaptureStderr();
    try {
      OpenTabulaTable(C.Logical, C.Indexes, true);
      ADD_FAILURE() << "opened";
    } catch (const ETabulaTableError& E) {
      EXPECT_EQ(AnsiToUtf8(E.Message()), AnsiToUtf8("A tábla nem olvasható: " + C.Table + "\n" + C.Why));
    }
    // The engine's text, with its class, is in the log.
    const std::string Log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Log.rfind("Tabula: TVx", 0), 0u) << Log;
  }
}

// A table that another program holds for itself (an exclusive open).
TEST(TabulaTables, ATableHeldByAnotherProgramCannotBeOpenedForReading) {
  demo::testing::TDemoFolder Demo;
  SystemCtrl()->Clear();
  SystemCtrl()->AddSystem(new TVxSystemIni());
  TTabulaModel M;
  M.OpenSystem();
  const int Held = FileOpen("C:\\BER\\DATA\\NYVANY.DBF", fmOpenReadWrite | fmShareExclusive);
  ASSERT_GE(Held, 0);
  ::testing::internal::CaptureStderr();
  try {
    OpenTabulaTable("NyVany", {}, false);
    ADD_FAILURE() << "opened";
  } catch (const ETabulaTableError& E) {
    EXPECT_EQ(AnsiToUtf8(E.Message()),
              AnsiToUtf8("A tábla nem olvasható: C:\\BER\\DATA\\NYVANY.DBF\nA fájl nem nyitható meg olvasásra."));
  }
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Open error"), std::string::npos);
  FileClose(Held);
  EXPECT_NO_THROW(OpenTabulaTable("NyVany", {}, false));
}

}  // namespace
}  // namespace vx
