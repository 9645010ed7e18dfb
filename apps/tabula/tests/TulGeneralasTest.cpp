// The generation and delete engine: inputs and key, the chain of kinds, the
// placeholders, the questions and the runs of the programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "core/StrUtil.h"
#include "data/Field.h"
#include "datasets/MemoryDataSet.h"
#include "dbf/DbfNtx.h"
#include "rtl/CodePages.h"
#include "rtl/DateTime.h"
#include "rtl/Environment.h"
#include "rtl/Process.h"
#include "rtl/Prompt.h"
#include "rtl/TextConv.h"
#include "tabula/TabulaTables.h"
#include "tabula/TulGeneralasEngine.h"
#include "testing/tabula/TabulaFixture.h"

namespace vx {
namespace {

using testing::TTabulaFixture;

// The prepared engine of kind Kind, with its tables open.
std::unique_ptr<TTulGeneralasEngine> Prepared(const std::string& Kind, const std::string& PreviousKey = {}) {
  auto NyVany = OpenTabulaTable("NyVany", {}, false);
  EXPECT_TRUE(LocateExact(*NyVany, "Nyomt_ID", {Kind}));
  auto E = std::make_unique<TTulGeneralasEngine>();
  E->Prepare(*NyVany, PreviousKey);
  E->OpenTables();
  return E;
}

void SetInput(TTulGeneralasEngine& E, const char* Field, const std::string& Value) {
  E.Memory().FieldByName(Field)->SetAsString(Value);
}

// K1's INPUT text has blanks, mixed case and an unknown $Egyeb, yet only two flags come out of it.
// K3 has no INPUT at all.
TEST(TulGeneralas, KeyOfTheInputsAndBackFromAKey) {
  TTabulaFixture F;
  F.AddKind({{"NYOMT_ID", "K1"}, {"INPUT", " $tszam ; $Idoszak_tolig;$Egyeb"}});
  F.AddKind({{"NYOMT_ID", "K2"}, {"INPUT", "$Muvisz"}});
  F.AddKind({{"NYOMT_ID", "K3"}});
  F.AddKind({{"NYOMT_ID", "K4"}, {"INPUT", "$Tszam_tolig;$Idoszak_tolig"}});
  auto E = Prepared("K1");
  // The expected flags are the period range and the single number, whatever order the INPUT text
  // lists them in.
  EXPECT_EQ(E->InputFlags(), (TTulInputs{tiIdoszakTolIg, tiTszam}));
  SetInput(*E, "kIdoszak", "2006");
  SetInput(*E, "zIdoszak", "2007");
  SetInput(*E, "kTszam", "00123");
  // Worked key: the period range "2006-2007", a semicolon, then "00123" padded with five blanks,
  // which gives 20 characters in all.
  EXPECT_EQ(E->BuildKey(), "2006-2007;00123     ");
  // Passing that key back as PreviousKey fills the same three fields again, so a key makes a round
  // trip.
  auto Again = Prepared("K1", "2006-2007;00123     ");
  EXPECT_EQ(Again->Memory().FieldByName("kIdoszak")->AsString(), "2006");
  EXPECT_EQ(Again->Memory().FieldByName("zIdoszak")->AsString(), "2007");
  EXPECT_EQ(Again->Memory().FieldByName("kTszam")->AsString(), "00123");

  // Even with no inputs the key is still padded to 20 blanks.
  EXPECT_EQ(Prepared("K3")->BuildKey(), std::string(20, ' '));
  // A key longer than 20 keeps its last 20 characters, as the DOS programs read it.
  auto Long = Prepared("K4", "2401-2412;00001-00009");
  EXPECT_EQ(Long->Memory().FieldByName("zIdoszak")->AsString(), "2412");
  EXPECT_EQ(Long->Memory().FieldByName("zTszam")->AsString(), "00009");
  // "2401-2412;00001-00009" has 21 characters. Once it is cut, the key built back starts at "401"
  // and stays 20 long.
  EXPECT_EQ(Long->BuildKey(), "401-2412;00001-00009");

  // A fixed clock makes the date input deterministic. It is reset to nullptr at the end so later
  // tests see the real clock.
  TFixedClock Clock(EncodeDate(2024, 5, 15) + 0.5);
  SetClock(&Clock);
  // A blank previous key leaves Muvisz at the clock's time, sets Muviszban and clears Muviszkivul.
  auto Date = Prepared("K2", "          ");
  EXPECT_DOUBLE_EQ(Date->Memory().FieldByName("Muvisz")->AsDateTime(), EncodeDate(2024, 5, 15) + 0.5);
  EXPECT_TRUE(Date->Memory().FieldByName("Muviszban")->AsBoolean());
  EXPECT_FALSE(Date->Memory().FieldByName("Muviszkivul")->AsBoolean());
  auto Given = Prepared("K2", "2006.01.31");
  Given->Memory().FieldByName("Muviszkivul")->SetAsBoolean(true);
  // $MUVISZ1 expands to the date followed by "11" once Muviszkivul is set.
  EXPECT_EQ(Given->ExpandParams("$MUVISZ1"), "2006.01.3111");
  // Only the date goes into the key, padded to 20, without the two flags.
  EXPECT_EQ(Given->BuildKey(), "2006.01.31          ");
  SetClock(nullptr);
}

// PRE kinds go before their kind and POST kinds after it. B naming itself and A's POST repeating B
// add nothing more, so B appears once.
TEST(TulGeneralas, ChainTakesEachKindOnceWithItsPreKindsFirst) {
  TTabulaFixture F;
  F.AddKind({{"NYOMT_ID", "A"}, {"PRE", "B"}, {"POST", "C;B"}, {"XMLEXPORT", "A.XML"}, {"IMPEXPORT", "A.IMP"}});
  F.AddKind({{"NYOMT_ID", "B"}, {"PRE", "B"}});  // itself: taken once
  F.AddKind({{"NYOMT_ID", "C"}, {"PRE", "CC"}});
  F.AddKind({{"NYOMT_ID", "CC"}});  // a name inside another is a kind of its own
  auto E = Prepared("A");
  std::vector<std::string> Kinds;
  for (const TTulItem& I : E->Items()) Kinds.push_back(RTrimStr(I.KindId));
  // CC is taken as a kind of its own, not as a match inside C.
  EXPECT_EQ(Kinds, (std::vector<std::string>{"B", "A", "CC", "C"}));
  // CurrentKind comes back padded to ten characters.
  EXPECT_EQ(E->CurrentKind(), "B         ");  // the first of the chain
  EXPECT_EQ(E->Items()[1].XmlTemplate, F.File("A.XML"));
  EXPECT_EQ(E->Items()[0].XmlTemplate, "");  // only the dialog's own kind
  EXPECT_EQ(E->Items()[1].ImpTemplate, F.File("A.IMP"));
  EXPECT_EQ(E->Items()[0].ImpTemplate, F.Folder() + "/");  // a folder alone names no file
}

TEST(TulGeneralas, PlaceholdersExpand) {
  TTabulaFixture F;
  F.AddKind({{"NYOMT_ID", "12"}, {"NYOMT_NEVE", "Éves bevallás   "}, {"INPUT", "$Tszam_tolig;$Idoszak_tolig"}});
  F.AddInstance("12", "2401-2412;00001-00002", "00007", {{"00001", "Kiss"}}, {{"00001", "A0001X", "C  Kiss Anna "}});
  auto E = Prepared("12");
  SetInput(*E, "kTszam", "00001");
  SetInput(*E, "zTszam", "00002");
  SetInput(*E, "kIdoszak", "2401");
  SetInput(*E, "zIdoszak", "2412");
  // Worked values: $Nyomt_ID gives "12" padded to ten, the trailing blanks of NYOMT_NEVE are
  // dropped, and $TSZAM and $IDOSZAK give the lower ends of their ranges.
  struct Case {
    std::string Template, Expected;
  } Cases[] = {
      {"'-p'||$Nyomt_ID||'x'", "-p12        x"},
      {"$nyomt_neve||'!'", "Éves bevallás!"},
      {"$TSZAM||$Tszam_tol||'-'||$TSZAM_IG", "0000100001-00002"},
      {"$IDOSZAK||$ID_TOL||'-'||$ID_IG", "24012401-2412"},
      {"$CEG_ID||'|'||$Ismeretlen||'|'||'", "||"},  // no company list; unknown names and a lone quote: nothing
      {"$EAZONVALUE(A0001X)", ""},                    // no instance worked on yet
      {"   'a'  ||  'b'   ", "ab"},
  };
  // Each failure carries its template so the failing case can be told apart.
  for (const Case& C : Cases) EXPECT_EQ(E->ExpandParams(C.Template), C.Expected) << C.Template;
}

// Start returns false when a question or a notice stops it. The recorder answers from its queue
// and keeps each request's text and buttons.
TEST(TulGeneralas, QuestionsBeforeARun) {
  TTabulaFixture F;
  F.AddKind({{"NYOMT_ID", "A"}, {"RUN", "NINCSILYEN.EXE"}, {"DEL", "NINCSILYEN.EXE"}});
  F.AddInstance("A", "", "00001", {{"00001", "Kiss"}});
  {
    TPromptRecorder Prompts;
    Prompts.QueueAnswer(mrNo);
    auto E = Prepared("A");
    E->SetMode(tmGenerate);
    EXPECT_FALSE(E->Start());  // an instance of the key exists: asked, and No stops
    ASSERT_EQ(Prompts.Requests().size(), 1u);
    EXPECT_EQ(Prompts.Requests()[0].Text, "Már generált ! Újra legyen generálva ?");
    EXPECT_EQ(Prompts.Requests()[0].Buttons, (TMsgDlgButtons{mbYes, mbNo}));
  }
  // B has no instance, which is what makes delete mode refuse.
  F.AddKind({{"NYOMT_ID", "B"}, {"RUN", "NINCSILYEN.EXE"}, {"DEL", "NINCSILYEN.EXE"}});
  {
    TPromptRecorder Prompts;
    auto E = Prepared("B");
    E->SetMode(tmDelete);
    EXPECT_FALSE(E->Start());  // nothing to delete: said, nothing started
    ASSERT_EQ(Prompts.Requests().size(), 1u);
    EXPECT_EQ(Prompts.Requests()[0].Text, "Nincs törölhető tétel");
    EXPECT_EQ(Prompts.Requests()[0].Buttons, TMsgDlgButtons{mbAbort});
    // In generate mode nothing stops B, so Start goes on to launch RUN, and the missing program
    // throws.
    E->SetMode(tmGenerate);
    EXPECT_THROW(E->Start(), TCreateProcessError);  // a program that is not there ends the run
  }
}

// The recorder's file holds each run's lines closed by an "end" line. The empty list opened after
// the final "end" is dropped, so an empty file gives zero runs.
std::vector<std::vector<std::string>> RecordedRuns(const std::string& File) {
  std::vector<std::vector<std::string>> Runs(1);
  std::istringstream In(testing::ReadFileBytes(File));
  for (std::string Line; std::getline(In, Line);) {
    if (Line == "end")
      Runs.emplace_back();
    else
      Runs.back().push_back(Line);
  }
  Runs.pop_back();
  return Runs;
}

TEST(TulGeneralas, ProgramsRunWithEveryValueInsideItsOwnArgument) {
  TTabulaFixture F;
  // These variables point the recorder at args.txt, map drive C to the fixture folder and put the
  // recorder in place of the DOS runner.
  testing::ScopedEnv Record("VX_ARG_RECORD", F.File("args.txt"));
  testing::ScopedEnv DriveC("VX_DRIVE_C", F.Folder());
  testing::ScopedEnv Runner("VX_DOS_RUNNER", VX_ARG_RECORDER);
  std::filesystem::create_directories(F.Folder() + "/ber");
  // GEN.EXE holds only an "MZ" header. The recorder is what gets started, with this path as its
  // first argument.
  testing::WriteFileBytes(F.File("ber/GEN.EXE"), std::string("MZ\x90\x00", 4));
  std::filesystem::create_symlink(VX_ARG_RECORDER, F.File("tabrec"));
  // tabrec links to the recorder, and the folder leads PATH so that B's bare RUN name is found
  // there.
  testing::ScopedEnv Path("PATH", F.Folder() + ":" + GetEnvironmentVariable("PATH"));
  // B runs a Linux program, A (after it) a DOS program through the runner.
  F.AddKind({{"NYOMT_ID", "A"}, {"NYOMT_NEVE", "Éves \"nagy\" bevallás"}, {"PRE", "B"}, {"INPUT", "$Idoszak"},
             {"RUN", "C:\\BER\\GEN.EXE"}, {"RUNPARM", "$Nyomt_ID||' /N:'||$Nyomt_NEVE||' /K:'||$Comment"}});
  F.AddKind({{"NYOMT_ID", "B"}, {"NYOMT_NEVE", "Éves \"nagy\" bevallás"}, {"RUN", "tabrec"},
             {"RUNPARM", "'/N:'||$Nyomt_NEVE||' /K:'||$Comment||' /I:'||$IDOSZAK"}});
  // Only A has an instance, so exactly one question is asked, and the queued Yes lets the whole
  // chain run, B first.
  F.AddInstance("A", "2401", "00001", {{"00001", "Kiss"}});  // A's instance exists, B's not yet
  TPromptRecorder Prompts;
  Prompts.QueueAnswer(mrYes);
  auto E = Prepared("A");
  SetInput(*E, "kIdoszak", "2401");
  ASSERT_TRUE(E->Start());
  const auto Runs = RecordedRuns(F.File("args.txt"));
  ASSERT_EQ(Runs.size(), 2u);
  const std::string Cwd = "cwd=" + std::filesystem::current_path().string();
  // B is started directly, so each blank-separated part of the expanded RUNPARM is its own
  // argument, with the inner quotes kept and "/K:" standing alone. The recorder also logs its
  // working folder and CLIPPER.
  EXPECT_EQ(Runs[0], (std::vector<std::string>{AnsiToUtf8("arg=/N:Éves \"nagy\" bevallás"), "arg=/K:", "arg=/I:2401",
                                               Cwd, "CLIPPER=f80"}));
  // The DOS program gets its path and then the whole parameter text as one OEM-converted argument,
  // with $Nyomt_ID padded to ten.
  EXPECT_EQ(Runs[1], (std::vector<std::string>{"arg=C:\\BER\\GEN.EXE",
                                               "arg=" + CharToOem("A          /N:Éves \"nagy\" bevallás /K:2401"),
                                               Cwd, "CLIPPER=f80"}));
}

}  // namespace
}  // namespace vx
