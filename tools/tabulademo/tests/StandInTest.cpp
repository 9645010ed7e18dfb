// The stand-ins of the generator and delete programs, started as Tabula
// starts a kind's DOS programs: the command line of NyVany's RUN or DEL and
// the expanded parameters, through the DOS runner setting (here the
// dispatcher), in Tabula's folder. They change the demo's tables as the DOS
// programs do, and leave every index sound.
#include <gtest/gtest.h>

#include "DemoSchema.h"
#include "InstanceGenerator.h"
#include "core/StrUtil.h"
#include "core/SystemCtrl.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxCheck.h"
#include "dbf/NtxIndex.h"
#include "rtl/CodePages.h"
#include "testing/tabula/DemoTestSupport.h"

namespace vx::demo {
namespace {

using testing::RunCommand;
using testing::TCommandRun;
using testing::TDemoFolder;

class StandIn : public ::testing::Test {
 protected:
  StandIn() : Runner("VX_DOS_RUNNER", VX_DOS_STANDIN) {}

  // A program run as Tabula runs it; the output in program text.
  TCommandRun Run(const std::string& CommandLine) {
    TCommandRun R = RunCommand(CommandLine, Demo.TabulaFolder());
    R.Output = OemToChar(R.Output);
    return R;
  }
  void Open(const std::string& Company) {
    OpenDemoSystem(Demo.TabulaFolder() + "/BER.INI", Company);
  }
  // The live records of the three instance tables, and every index sound.
  std::vector<int> Counts() {
    std::vector<int> Result;
    for (const auto& [Table, Index] : {std::pair{"TulDatF", "TulDatFX"}, {"TulDatL", "TulDatL1"}, {"TulDat", "TulDatX"}}) {
      auto T = OpenDemoTable(Table, {Index}, TOpenMode::omRead);
      TNtxCheckResult C = static_cast<TVxNtxIndex*>(T->Indexes()->GetItem(0))->Check();
      EXPECT_TRUE(C.Ok()) << Table << ":\n" << C.Text();
      int N = 0;
      for (T->First(); !T->Eof(); T->Next()) ++N;
      Result.push_back(N);
    }
    return Result;
  }
  // Serial of the instance of Kind and Key, or "".
  std::string Serial(const std::string& Kind, const std::string& Key) {
    auto T = OpenDemoTable("TulDatF", {"TulDatFX"}, TOpenMode::omRead);
    if (!T->Locate("NYOMT_ID;COMMENT", VarArrayOf({Variant(PadRStr(Kind, 10, " ")), Variant(PadRStr(Key, 20, " "))}), {}))
      return "";
    return AllTrimStr(T->FieldByName("TULD_SORSZ")->AsString());
  }
  std::string Value(const std::string& Serial, const std::string& Item, const std::string& Ident) {
    auto T = OpenDemoTable("TulDat", {"TulDatX"}, TOpenMode::omRead);
    if (!T->Locate("TULD_SORSZ;TULD_TETEL;EAZON", VarArrayOf({Variant(Serial), Variant(Item), Variant(Ident)}), {}))
      return "<none>";
    return RTrimStr(T->FieldByName("TUL_ADAT")->AsString());
  }

  TDemoFolder Demo;
  vx::testing::ScopedEnv Runner;
};

// Generating a new instance, generating it again, deleting it; the
// instances of the other kinds stay as they were.
TEST_F(StandIn, GeneratesRegeneratesAndDeletesAnInstance) {
  Open("Alfa Kft.");
  const std::vector<int> Before = Counts();
  // The parameters as Tabula expands the kind's RUNPARM: the padded kind, the
  // periods, the company in quotes.
  const std::string Params = "2458       /I:2407-2409 /C:\"Alfa Kft.\"";
  TCommandRun G = Run("C:\\BER\\NYGEN.EXE " + Params);
  EXPECT_EQ(G.ExitCode, 0) << G.Output;
  EXPECT_EQ(G.Output, "NYGEN: 2458 2407-2409 (00009): 1 tétel, 37 adat\r\n");
  // Q3: four persons (Tóth Zsófia left in June): the main sheet's nine
  // values and seven on each of the four copies of the M sheet.
  const std::string S = Serial("2458", "2407-2409");
  EXPECT_EQ(S, "00009");
  EXPECT_EQ(Counts(), (std::vector<int>{Before[0] + 1, Before[1] + 1, Before[2] + 37}));
  EXPECT_EQ(Value(S, "00001", "M0000401001A"), "C Horváth Gergő");
  EXPECT_EQ(Value(S, "00001", "A0000102001A"), "N 4");

  TCommandRun Again = Run("C:\\BER\\NYGEN.EXE " + Params);
  EXPECT_EQ(Again.ExitCode, 0) << Again.Output;
  EXPECT_NE(Again.Output.find("újragenerálva"), std::string::npos) << Again.Output;
  EXPECT_EQ(Serial("2458", "2407-2409"), S);
  EXPECT_EQ(Counts(), (std::vector<int>{Before[0] + 1, Before[1] + 1, Before[2] + 37}));

  // The function menu's delete: the instance by its stored key.
  TCommandRun D = Run("C:\\BER\\NYDEL.EXE 2458 /K:\"2407-2409           \" /C:\"Alfa Kft.\"");
  EXPECT_EQ(D.ExitCode, 0) << D.Output;
  EXPECT_EQ(Serial("2458", "2407-2409"), "");
  EXPECT_EQ(Counts(), Before);
  EXPECT_EQ(Value(S, "00001", "A0000102001A"), "<none>");

  TCommandRun None = Run("C:\\BER\\NYDEL.EXE " + Params);
  EXPECT_EQ(None.ExitCode, 1);
  EXPECT_NE(None.Output.find("nincs törölhető példány"), std::string::npos) << None.Output;
}

// A kind for one person at an examination date, in another company.
TEST_F(StandIn, GeneratesForOnePersonAndADate) {
  TCommandRun G = Run("C:\\BER\\NYGEN.EXE 24IG       /T:00003 /M:2024.09.0201 /C:\"Kék Madár Bt.\"");
  EXPECT_EQ(G.ExitCode, 0) << G.Output;
  Open("Kék Madár Bt.");
  const std::string S = Serial("24IG", "00003;2024.09.02");
  ASSERT_FALSE(S.empty());
  EXPECT_EQ(Value(S, "00001", "A0000101001A"), "C Kiss Dániel");
  EXPECT_EQ(Value(S, "00001", "A0000103X1"), "L 0");
  EXPECT_EQ(Value(S, "00001", "A0000103X2"), "L 1");
  EXPECT_EQ(Value(S, "00001", "A0000102001A"), "C Kék Madár Bt.");
  Counts();
}

// Wrong requests end with 1 and the reason, and change nothing.
TEST_F(StandIn, RefusesWhatItCannotDo) {
  Open("Alfa Kft.");
  const std::vector<int> Before = Counts();
  struct Case {
    const char* CommandLine;
    int ExitCode;
    const char* Message;
  } Cases[] = {
      {"C:\\BER\\NYGEN.EXE 99XX /I:2401-2401 /C:\"Alfa Kft.\"", 1, "NYGEN: Ismeretlen nyomtatványfajta: 99XX"},
      {"C:\\BER\\NYGEN.EXE 2458 /I:2401-2499 /C:\"Alfa Kft.\"", 1, "NYGEN: Nincs ilyen időszak: 2499"},
      {"C:\\BER\\NYGEN.EXE 2458 /I:2406-2401 /C:\"Alfa Kft.\"", 1, "megelőzi"},
      {"C:\\BER\\NYGEN.EXE 2458 /C:\"Alfa Kft.\"", 1, "NYGEN: Hiányzó paraméter: időszak"},
      {"C:\\BER\\NYGEN.EXE 24IG /T:00099 /M:2024.01.0110 /C:\"Alfa Kft.\"", 1, "NYGEN: Nincs ilyen dolgozó: 00099"},
      {"C:\\BER\\NYGEN.EXE 2458 /I:2401-2401 /C:\"Nincs Kft.\"", 1, "NYGEN: Nincs ilyen cég: Nincs Kft."},
      {"C:\\BER\\NYGEN.EXE 2458 /X:1", 1, "NYGEN: Ismeretlen kapcsoló: /X:1"},
      {"C:\\BER\\NYGEN.EXE", 1, "Hiányzik a nyomtatványfajta"},
  };
  for (const Case& C : Cases) {
    TCommandRun R = Run(C.CommandLine);
    EXPECT_EQ(R.ExitCode, C.ExitCode) << C.CommandLine;
    EXPECT_NE(R.Output.find(C.Message), std::string::npos) << C.CommandLine << ": " << R.Output;
  }
  vx::testing::WriteFileBytes(Demo.Drive() + "/BER/NYLIST.EXE", "MZ");
  TCommandRun Other = Run("C:\\BER\\NYLIST.EXE 2458");
  EXPECT_EQ(Other.ExitCode, 127);
  EXPECT_NE(Other.Output.find("has no stand-in"), std::string::npos) << Other.Output;
  EXPECT_EQ(Counts(), Before);
}

// A generator writes while Tabula has the tables open for reading: records
// and indexes are shared under the engine's locks, and the reader's index
// sees the new instance once it looks again.
TEST_F(StandIn, WritesWhileTabulaReads) {
  Open("Alfa Kft.");
  auto Reader = OpenDemoTable("TulDatF", {"TulDatFX"}, TOpenMode::omRead);
  auto Values = OpenDemoTable("TulDat", {"TulDatX"}, TOpenMode::omRead);
  TCommandRun G = Run("C:\\BER\\NYGEN.EXE 24M30 /I:2407-2412 /C:\"Alfa Kft.\"");
  EXPECT_EQ(G.ExitCode, 0) << G.Output;
  Reader->Refresh();
  EXPECT_TRUE(Reader->Locate("NYOMT_ID;COMMENT", VarArrayOf({Variant("24M30     "), Variant(PadRStr("2407-2412", 20, " "))}), {}));
  EXPECT_TRUE(static_cast<TVxNtxIndex*>(Values->Indexes()->GetItem(0))->Check().Ok());
}

}  // namespace
}  // namespace vx::demo
