// The run window over the real worker: rows in order, cancelling before a
// start, the folder chooser for a set without output folder, a refused
// output folder, and stopping a run midway.
#include <gtest/gtest.h>

#include <filesystem>

#include "arkiva/PowerManager.h"
#include "arkiva/VxThreadSave.h"
#include "controls/VxStdCtrls.h"
#include "controls/VxToolEdit.h"
#include "controls/VxControls.h"
#include "arkiva/ui/BackupRunUnit.h"
#include "arkiva/ui/VxProgress.h"
#include "arkiva/ui/VxTargetFolderEdit.h"
#include "rtl/Finally.h"
#include "rtl/SingleInstance.h"
#include "rtl/Thread.h"
#include "testing/DialogScript.h"
#include "testing/TestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Snapshot.h"
#include "ui/StdCtrls.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using vx::testing::ScopedEnv;

struct TRunFixture : ::testing::Test {
  vx::testing::TempDir Dir;
  ScopedEnv Program{"VX_PROGRAM_DIR", Dir.File("prog")};
  vx::testing::TScriptedDialogs Script;
  TBackupRun* Run = nullptr;

  TRunFixture() {
    fs::create_directories(Dir.File("prog"));
    fs::create_directories(Dir.File("src/sub"));
    for (int I = 0; I < 5; ++I) vx::testing::WriteFileBytes(Dir.File("src/f" + std::to_string(I) + ".txt"), "adat");
    vx::testing::WriteFileBytes(Dir.File("src/sub/g.txt"), "alkonyvtar");
  }
  ~TRunFixture() override { delete Run; }

  // Writes the sets file: each set saves src (with sub-folders) into out/<name>.
  // A set named in Missing saves a folder that does not exist, beside src
  // (so its parent holds the output folder).
  std::string WriteSets(const std::vector<std::string>& Names, const std::string& BlankFolderOf = "",
                        const std::string& Missing = "") {
    TVxThreadSave Engine(nullptr);
    Engine.SetPauses({10, 0, 0, 0});  // its thread still ends through one poll
    for (const std::string& Name : Names) {
      TVxThreadSaveTask* T = Engine.Saving()->Add();
      T->SetName(Name);
      T->DefineOutput()->SetOutputFolder(Name == BlankFolderOf ? "" : Dir.File("out/" + Name));
      T->DefineOutput()->SetFileName(Name);
      TVxThreadSaveFile* F = T->AddFiles()->Add();
      F->SetName(Name == Missing ? Dir.File("nincs") : Dir.File("src") + "/*.*");
      F->SetSubDir(true);
    }
    std::string Path = Dir.File("prog/Arkiva.Xml");
    Engine.SaveToFile(Path);
    return Path;
  }

  void Open(const std::string& Xml, const std::vector<std::string>& Rows) {
    Run = NewForm<TBackupRun>(nullptr);
    Run->Save->SetPauses({10, 0, 0, 0});
    Run->LoadSets(Xml);
    for (const std::string& R : Rows) Run->AddRow(R);
    Run->Show();
  }
};

TEST_F(TRunFixture, RowsRunInTheirOrderAndTheWindowClosesAfterTheLast) {
  std::string Xml = WriteSets({"Egy", "Ketto", "Harom"});
  // The main window adds the chosen sets from the last list position to the first.
  Open(Xml, {"Harom", "Ketto", "Egy"});
  EXPECT_EQ(Run->Height(), 3 * 22 + 117);
  ASSERT_TRUE(Run->SpeedButton1->Enabled());
  SaveBitmapAsPng(SnapshotControl(Run, true).get(), test::ShotFile("run-window-ready.png"));

  std::vector<std::string> Order;
  auto After = Run->Save->OnAfterBackup;
  Run->Save->OnAfterBackup = [&, After](TObject* S, TVxThreadActiveTask* T) {
    std::string Name = T->Name();
    TThread::Synchronize([&] { Order.push_back(Name); });
    After(S, T);
  };
  Run->SpeedButton1->Click();
  EXPECT_FALSE(Run->SpeedButton2->Enabled());
  EXPECT_TRUE(Run->SpeedButton3->Enabled());
  ASSERT_TRUE(test::WaitUntil([&] { return !Run->Visible(); }, 30000));
  EXPECT_EQ(Order, (std::vector<std::string>{"Harom", "Ketto", "Egy"}));
  for (const char* Name : {"Egy", "Ketto", "Harom"}) {
    std::string Zip = Dir.File(std::string("out/") + Name + "/" + Name + ".Zip");
    ASSERT_TRUE(fs::exists(Zip)) << Zip;
    EXPECT_EQ(std::system(("unzip -tqq '" + Zip + "'").c_str()), 0);
  }
  EXPECT_FALSE(Run->ShutDownRequested());
}

TEST_F(TRunFixture, CancellingBeforeAStartRunsNothingAndSwitchesNothingOff) {
  Open(WriteSets({"Egy"}), {"Egy"});
  Run->VxCheckBox1->SetChecked(true);
  Run->SpeedButton2->Click();
  EXPECT_FALSE(Run->Visible());
  EXPECT_FALSE(Run->ShutDownRequested());
  EXPECT_FALSE(fs::exists(Dir.File("out")));
}

TEST_F(TRunFixture, ASetWithoutFolderAsksForOneAndWaitsForIt) {
  std::string Xml = WriteSets({"Egy", "Ketto"}, "Ketto");
  Script.Cancel(dkFolderDialog);
  Open(Xml, {"Ketto", "Egy"});
  const auto& Row = Run->Rows()[0];
  EXPECT_EQ(Row.Folder->Text(), "");
  EXPECT_EQ(Row.Folder->Color(), clRed);
  EXPECT_EQ(Run->Rows()[1].Folder->Color(), clWindow);
  EXPECT_FALSE(Run->SpeedButton1->Enabled());
  SaveBitmapAsPng(SnapshotControl(Run, true).get(), test::ShotFile("run-window-blank-folder.png"));
  Row.Folder->SetText(Dir.File("out/Ketto"));
  EXPECT_TRUE(Run->SpeedButton1->Enabled());

  // An output folder among the set's own sources is refused before anything runs.
  Row.Folder->SetText(Dir.File("src/archivum"));
  EXPECT_THROW(Run->SpeedButton1->Click(), Exception);
  EXPECT_TRUE(Run->SpeedButton2->Enabled());
}

// A set that already runs elsewhere (another program holds the set's lock):
// the window says that its run waits, and the run goes on once the other
// ends.
TEST_F(TRunFixture, ASetThatRunsElsewhereSaysItWaits) {
  Open(WriteSets({"Egy"}), {"Egy"});
  auto Other = std::make_unique<TLockFileHolder>(Dir.File("prog/arkiva_ui_tests-EGY.lock"));
  ASSERT_TRUE(Other->Acquired());
  Run->SpeedButton1->Click();
  ASSERT_TRUE(test::WaitUntil(
      [&] { return Run->VxProgressBar1->DisplayText() == "Várakozás: ez a mentés már fut"; }, 30000))
      << Run->VxProgressBar1->DisplayText();
  EXPECT_EQ(Run->Rows()[0].Bar->Position(), 0);
  SaveBitmapAsPng(SnapshotControl(Run, true).get(), test::ShotFile("run-window-waits.png"));
  Other.reset();
  ASSERT_TRUE(test::WaitUntil([&] { return !Run->Visible(); }, 30000));
  EXPECT_TRUE(fs::exists(Dir.File("out/Egy/Egy.Zip")));
  EXPECT_NE(Run->VxProgressBar1->DisplayText(), "Várakozás: ez a mentés már fut");
}

// A set whose run ends "Stopped" (its source folder is gone, which is no
// reason to refuse it before the run): the other rows still run, and before
// the window closes the user is told which set, its first error (the
// missing folder) and where the log is.
TEST_F(TRunFixture, ARunThatEndsStoppedIsToldBeforeTheWindowCloses) {
  std::string Xml = WriteSets({"Egy", "Hibas"}, "", "Hibas");
  Open(Xml, {"Hibas", "Egy"});
  Script.Answer(mrOk);
  Run->SpeedButton1->Click();
  ASSERT_TRUE(test::WaitUntil([&] { return !Run->Visible(); }, 30000));
  EXPECT_TRUE(fs::exists(Dir.File("out/Egy/Egy.Zip")));
  ASSERT_FALSE(Script.Requests().empty());
  const std::string Told = Script.Requests().back().Text;
  EXPECT_EQ(Told.find("A(z) Hibas mentése nem sikerült (Stopped)."), 0u) << Told;
  EXPECT_NE(Told.find("Az első hiba: A(z) " + Dir.File("nincs") + " nem található."), std::string::npos) << Told;
  EXPECT_NE(Told.find("A napló: " + Dir.File("prog/Log.Txt")), std::string::npos) << Told;
  EXPECT_EQ(Told.find("Egy "), std::string::npos) << Told;  // the set that ran is not named
  EXPECT_EQ(Script.Requests().back().Message.DlgType, mtError);
}

// A shutdown that the session refuses, as the set's after-action or as the
// window's box asks it once the window has closed: the run stays "Ok", and
// the user is told in Hungarian, with the session's reason and the log,
// where the failure is noted.
TEST_F(TRunFixture, AShutdownThatFailsIsToldAndLogged) {
  TFakePowerManager Power;
  Power.SetPrivilege(TPowerManager::prFailed, "Not connected to D-Bus server");
  TPowerManager* Previous = SetPowerManager(&Power);
  TFinally Restore([&] { SetPowerManager(Previous); });
  std::string Xml = WriteSets({"Egy"});
  {
    TVxThreadSave Engine(nullptr);
    Engine.SetPauses({10, 0, 0, 0});
    Engine.LoadFromFile(Xml);
    Engine.Saving()->Items(0)->EndFuncList()->Add()->SetName("Shutdown");
    Engine.SaveToFile(Xml);
  }
  Open(Xml, {"Egy"});
  Run->VxCheckBox1->SetChecked(true);
  Script.Answer(mrOk);
  Run->SpeedButton1->Click();
  ASSERT_TRUE(test::WaitUntil([&] { return !Run->Visible(); }, 30000));
  const std::string Failed = "A számítógép nem kapcsolható ki: Not connected to D-Bus server";
  const std::string Log = "A napló: " + Dir.File("prog/Log.Txt");
  ASSERT_EQ(Script.Requests().size(), 1u);
  EXPECT_EQ(Script.Requests()[0].Text, "A(z) Egy mentése utáni feladat nem sikerült:\n" + Failed + "\n" + Log);
  EXPECT_EQ(Script.Requests()[0].Message.DlgType, mtError);
  ASSERT_TRUE(Run->ShutDownRequested());
  Script.Answer(mrOk);
  Run->ShutDownAfterRun();
  ASSERT_EQ(Script.Requests().size(), 2u);
  EXPECT_EQ(Script.Requests()[1].Text, Failed + "\n" + Log);
  for (const char* File : {"prog/Log.Txt", "prog/Error.Txt"}) {
    const std::string Lines = vx::testing::ReadFileBytes(Dir.File(File));
    size_t Count = 0;
    for (size_t At = Lines.find(Failed); At != std::string::npos; At = Lines.find(Failed, At + 1)) ++Count;
    EXPECT_EQ(Count, 2u) << File << ":\n" << Lines;
  }
  EXPECT_TRUE(Power.Calls().empty());
  const std::string History = vx::testing::ReadFileBytes(Dir.File("prog/arkiva_ui_tests.Ini"));
  EXPECT_NE(History.find("History=Ok;"), std::string::npos) << History;
}

// Closed by the window manager (Alt+F4, the close box) while a set runs:
// the abort's question; "No" keeps the run going, "Yes" stops it as
// "Megszakítás" does. A window destroyed while its worker still runs stops
// it and leaves no update of its own behind.
TEST_F(TRunFixture, ClosingWhileASetRunsGoesThroughTheAbort) {
  std::string Big(8 << 20, '\0');
  for (size_t I = 0; I < Big.size(); ++I) Big[I] = static_cast<char>((I * 2654435761u) >> 13);
  vx::testing::WriteFileBytes(Dir.File("src/big.bin"), Big);
  std::string Xml = WriteSets({"Egy", "Ketto"});
  for (bool Destroy : {false, true}) {
    SCOPED_TRACE(Destroy ? "destroyed" : "closed");
    fs::remove_all(Dir.File("out"));
    Open(Xml, {"Ketto", "Egy"});
    Run->Save->SetPauses({10, 0, 0, 50});
    Run->SpeedButton1->Click();
    ASSERT_TRUE(test::WaitUntil([&] { return Run->Rows()[0].Bar->Position() > 0; }, 30000));
    if (Destroy) {
      delete Run;
      Run = nullptr;
      EXPECT_FALSE(CheckSynchronize());  // none of the window's updates is left
    } else {
      Script.Answer(mrNo);
      Run->Close();
      EXPECT_TRUE(Run->Visible());
      EXPECT_TRUE(Run->SpeedButton3->Enabled());
      Script.Answer(mrYes);
      Run->Close();
      EXPECT_FALSE(Run->Visible());
      EXPECT_EQ(Script.Requests().back().Text, "Magszakítja a mentést ?");
    }
    // Neither the archive nor its work file is left.
    if (fs::exists(Dir.File("out/Ketto")))
      for (const auto& E : fs::directory_iterator(Dir.File("out/Ketto"))) ADD_FAILURE() << E.path();
    EXPECT_FALSE(fs::exists(Dir.File("out/Egy")));
    std::string History = vx::testing::ReadFileBytes(Dir.File("prog/arkiva_ui_tests.Ini"));
    EXPECT_NE(History.find("History=Stopped;"), std::string::npos) << History;
    delete Run;
    Run = nullptr;
    fs::remove(Dir.File("prog/arkiva_ui_tests.Ini"));
  }
}

TEST_F(TRunFixture, StoppingMidwayRecordsStoppedAndRunsNoFurtherRow) {
  // A file big enough to be caught while it is compressed.
  std::string Big(8 << 20, '\0');
  for (size_t I = 0; I < Big.size(); ++I) Big[I] = static_cast<char>((I * 2654435761u) >> 13);
  vx::testing::WriteFileBytes(Dir.File("src/big.bin"), Big);
  std::string Xml = WriteSets({"Egy", "Ketto"});
  Open(Xml, {"Ketto", "Egy"});
  Run->Save->SetPauses({10, 0, 0, 50});
  Run->VxCheckBox1->SetChecked(true);
  Run->SpeedButton1->Click();
  ASSERT_TRUE(test::WaitUntil([&] { return Run->Rows()[0].Bar->Position() > 0; }, 30000));
  Script.Answer(mrYes);
  Run->SpeedButton3->Click();
  EXPECT_FALSE(Run->Visible());
  EXPECT_FALSE(Run->ShutDownRequested());
  EXPECT_FALSE(fs::exists(Dir.File("out/Ketto/Ketto.Zip")));
  EXPECT_FALSE(fs::exists(Dir.File("out/Egy")));
  std::string History = vx::testing::ReadFileBytes(Dir.File("prog/arkiva_ui_tests.Ini"));
  EXPECT_NE(History.find("Stopped"), std::string::npos) << History;
}

}  // namespace
}  // namespace vx
