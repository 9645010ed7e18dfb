// Tabula's tables on the demo installation when the engine refuses one: the
// error names the table by its path in the program and says why, in
// Hungarian; the engine's own text goes to the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/SystemCtrl.h"
#include "core/SystemIni.h"
#include "dbf/DbfFileError.h"
#include "dbf/DbfLocks.h"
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
      // A table with memos (its version byte says so) whose memo file is gone.
      {"the kinds' memo file missing", "NyVany", {}, "BER/DATA/NYVANY.DBF",
       [](const fs::path& P) { std::fstream(P, std::ios::in | std::ios::out | std::ios::binary).put('\x83'); },
       Kinds, "A memófájlja (C:\\BER\\DATA\\NYVANY.DBT) nem található."},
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

// A table or index that another program holds, opened for itself or with
// its index lock kept past the tries, is said to be held, with a "try again
// later": not unreadable, nor damaged.
TEST(TabulaTables, AFileHeldByAnotherProgramIsSaidToBeHeld) {
  const std::string Kinds = "C:\\BER\\DATA\\NYVANY.DBF", Values = "C:\\BER\\CEGEK\\ALFA\\TULDAT.DBF",
                    ValueIndex = "C:\\BER\\CEGEK\\ALFA\\TULDATX.NTX";
  const std::string HeldIndex =
      "Egy másik program használja az indexfájlját (" + ValueIndex + "); próbálja újra később.";
  struct Case {
    const char* What;
    const char* Logical;
    std::vector<std::string> Indexes;
    std::string Table, Held;
    bool LockOnly;  // the index lock, not the whole file
    std::string Why;
  } Cases[] = {
      {"the kinds opened exclusively", "NyVany", {}, Kinds, Kinds, false,
       "Egy másik program használja a fájlt; próbálja újra később."},
      {"the values' index opened exclusively", "TulDat", {"TulDatX"}, Values, ValueIndex, false, HeldIndex},
      {"the values' index locked", "TulDat", {"TulDatX"}, Values, ValueIndex, true, HeldIndex},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    demo::testing::TDemoFolder Demo;
    SystemCtrl()->Clear();
    SystemCtrl()->AddSystem(new TVxSystemIni());
    TTabulaModel M;
    M.OpenSystem();
    const int Held = FileOpen(C.Held, fmOpenReadWrite | (C.LockOnly ? fmShareDenyNone : fmShareExclusive));
    ASSERT_GE(Held, 0);
    if (C.LockOnly) {
      ASSERT_TRUE(DbfLockBytes(Held, DbfLockBase, 1));
    }
    ::testing::internal::CaptureStderr();
    try {
      OpenTabulaTable(C.Logical, C.Indexes, false);
      ADD_FAILURE() << "opened";
    } catch (const ETabulaTableError& E) {
      EXPECT_EQ(AnsiToUtf8(E.Message()), AnsiToUtf8("A tábla nem olvasható: " + C.Table + "\n" + C.Why));
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("Tabula: TVx", 0), 0u);
    FileClose(Held);
    EXPECT_NO_THROW(OpenTabulaTable(C.Logical, C.Indexes, false));
  }
}

// An engine error about a table's file that reaches the application's
// handler while the table is in use names the file and says why in
// Hungarian: a file replaced or rebuilt beneath the open table says that
// the table must be opened again. The engine's text goes to the log; other
// errors keep their text.
TEST(TabulaTables, AnErrorOfATableFileInUseIsToldInHungarian) {
  const std::string Index = "C:\\BER\\CEGEK\\ALFA\\TULDATX.NTX";
  const std::string OpenAgain =
      ", amíg a tábla nyitva volt. A táblát újra meg kell nyitni: zárja be a programot, és indítsa el újra.";
  struct Case {
    TDbfFileFault Fault;
    std::string Why;
  } Cases[] = {
      {dffReplaced, "Egy másik program kicserélte vagy törölte a fájlt" + OpenAgain},
      {dffRebuilt, "Egy másik program más indexként építette újra a fájlt" + OpenAgain},
      {dffHeld, "Egy másik program használja a fájlt; próbálja újra később."},
      {dffDamaged, "A fájl sérült."},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Why);
    ::testing::internal::CaptureStderr();
    const std::string Text = ReportedErrorText(EDbfFileError(C.Fault, Index, "TVxNtxIndex: the engine's text"));
    EXPECT_EQ(AnsiToUtf8(Text), AnsiToUtf8("Egy tábla fájlja nem használható:\n" + Index + "\n" + C.Why));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Tabula: TVxNtxIndex: the engine's text\n");
  }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ReportedErrorText(EConvertError("'x' is not a valid integer value")), "'x' is not a valid integer value");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace vx
