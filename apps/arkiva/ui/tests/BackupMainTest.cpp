// The main window headless: its first start (conversion of the older INI
// list, or an empty list that can be filled), new sets named from "Mentés",
// a delete that asks first, selection by name, the about box, and what the
// program installs for its error boxes and the service routines' waits.
#include <gtest/gtest.h>

#include <algorithm>

#include "arkiva/FakeServiceManager.h"
#include "arkiva/VxService.h"
#include "arkiva/ui/BackupMain.h"
#include "arkiva/ui/BackupRunUnit.h"
#include "arkiva/ui/JpgImg.h"
#include "arkiva/ui/VxSetBackupDlg.h"
#include "testing/DialogScript.h"
#include "testing/TestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/Snapshot.h"
#include "rtl/Files.h"
#include "rtl/Finally.h"
#include "rtl/Thread.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace vx {
namespace {

struct TMainFixture : ::testing::Test {
  vx::testing::TempDir Dir;
  vx::testing::ScopedEnv Program{"VX_PROGRAM_DIR", Dir.Path().string()};
  vx::testing::TScriptedDialogs Script;
  std::unique_ptr<TBackupForm> Main;
  void Open() {
    Main.reset(NewForm<TBackupForm>(nullptr));
    Main->Show();
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> R;
    for (int I = 0; I < Main->ListView->Items()->Count(); ++I) R.push_back(Main->ListView->Items()->Item(I)->Caption());
    return R;
  }
};

TEST_F(TMainFixture, AFreshStartGivesAListThatCanBeFilled) {
  Open();
  EXPECT_TRUE(FileExists(TBackupForm::GetXmlFileName()));
  EXPECT_TRUE(Captions().empty());
  Main->AddMenuClick(nullptr);
  Main->AddMenuClick(nullptr);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Mentés", "Mentés (1)"}));
  Main->SelectSetByName("MENTÉS (1)");
  EXPECT_EQ(Main->ListView->Selected()->Caption(), "Mentés (1)");
  EXPECT_TRUE(Main->MainProp->Enabled());
  try {
    Main->SelectSetByName("Napi");
    ADD_FAILURE();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Nincs Napi nevű mentés");
  }

  // Deleting asks first; "No" keeps the sets.
  Main->SelectSetByName("Mentés");
  Script.Answer(mrNo);
  Main->DelMenuClick(nullptr);
  EXPECT_EQ(Captions().size(), 2u);
  Main->SelectSetByName("Mentés");
  Script.Answer(mrYes);
  Main->DelMenuClick(nullptr);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Mentés (1)"}));
  SaveBitmapAsPng(SnapshotControl(Main.get(), true).get(), test::ShotFile("main-window.png"));
}

TEST_F(TMainFixture, AnOlderInstallationsListIsConvertedOnce) {
  vx::testing::WriteFileBytes(TBackupForm::GetIniFileName(),
                              "[Napi]\r\nPath=C:\\Mentes\r\nFiles=C:\\Adat\\*.*\r\n\r\n"
                              "[Heti]\r\nFiles=C:\\Dok\\*.*\r\n");
  Open();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Heti", "Napi"}));  // sorted by caption
  EXPECT_NE(vx::testing::ReadFileBytes(TBackupForm::GetXmlFileName()).find("Arkiva"), std::string::npos);
}

// Another program changes the sets file while the window is open: a set it
// added comes into the list with the next change made here, and a set it
// removed does not run: the message names it, no run window opens, and the
// list shows the file's sets again.
TEST_F(TMainFixture, SetsOfAnotherProgramComeInAndASetItRemovedDoesNotRun) {
  vx::testing::WriteFileBytes(TBackupForm::GetXmlFileName(),
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<Saving><Item Name=\"Napi\"/><Item Name=\"Heti\"/></Saving>\n");
  Open();
  TVxSetBackupDlg Other(nullptr);
  Other.SetFileName(TBackupForm::GetXmlFileName());
  Other.AddSet("Mentés");
  Other.DeleteSet("Heti");
  ASSERT_EQ(Captions(), (std::vector<std::string>{"Heti", "Napi"}));

  bool Shown = false;
  Main->OnRunWindow = [&](TBackupRun* Run) {
    Shown = true;
    TThread::Queue([Run] { Run->SpeedButton2Click(nullptr); });
  };
  Main->SelectSetByName("Heti");
  try {
    Main->RunSelectedSets();
    ADD_FAILURE() << "the removed set ran";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(),
              "A(z) Heti mentés nincs a mentések fájljában (egy másik program közben törölte vagy átnevezte), ezért "
              "nem indítható.");
  }
  EXPECT_FALSE(Shown);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Mentés", "Napi"}));

  Main->AddMenuClick(nullptr);  // the free name among the other's sets too
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Mentés", "Mentés (1)", "Napi"}));
  TVxSetBackupDlg Reader(nullptr);
  Reader.SetFileName(TBackupForm::GetXmlFileName());
  EXPECT_GE(Reader.IndexOfSet("Mentés (1)"), 0);
}

// A manager that notes the screen's cursor at each status query of a wait.
class TCursorWatch : public TFakeServiceManager {
 public:
  std::vector<TCursor> Seen;
  bool QueryStatus(const std::string& Machine, const std::string& Service, TServiceStatusRecord& Status,
                   std::string& Error) override {
    Seen.push_back(Screen()->Cursor());
    return TFakeServiceManager::QueryStatus(Machine, Service, Status, Error);
  }
};

// What the program installs at its start: an error that reaches the
// application's handler (a refused folder or date, a file that cannot be
// written) is shown in a box titled by its kind, "Hiba", as the program's
// own error messages are; and a service routine that waits on the main
// thread shows the hourglass meanwhile, then the cursor it found.
TEST_F(TMainFixture, ErrorBoxesAreTitledByTheirKindAndServiceWaitsShowTheHourglass) {
  InstallArkivaUi();
  TFinally Uninstall([] {
    Application()->OnException = nullptr;
    SetServiceWaitCursor(nullptr);
  });
  Script.Answer(mrOk).Answer(mrOk);
  MessageDlg("A program saját hibaüzenete.", mtError, TMsgDlgButtons{mbOK}, 0);
  try {
    throw EConvertError("A(z) \"31  .12.20\" nem érvényes dátum");
  } catch (...) {
    Application()->HandleException(nullptr);
  }
  ASSERT_EQ(Script.Requests().size(), 2u);
  EXPECT_EQ(Script.Requests()[1].Caption, Script.Requests()[0].Caption);
  EXPECT_EQ(Script.Requests()[1].Caption, "Hiba");
  EXPECT_EQ(Script.Requests()[1].Text, "A(z) \"31  .12.20\" nem érvényes dátum.");

  TCursorWatch Manager;
  Manager.AddService("cups", "Printing", SERVICE_STOPPED).PendingQueries = 3;
  TFakeServiceManager::Scope Installed(Manager);
  EXPECT_TRUE(StartServiceAndWait("", "cups"));
  ASSERT_FALSE(Manager.Seen.empty());
  EXPECT_EQ(std::count(Manager.Seen.begin(), Manager.Seen.end(), crHourGlass),
            static_cast<std::ptrdiff_t>(Manager.Seen.size()));
  EXPECT_EQ(Screen()->Cursor(), crDefault);
}

TEST_F(TMainFixture, TheAboutBoxShowsTheVersionAndItsOwnPicture) {
  Open();
  std::unique_ptr<TNEvjegyForm> About(NewForm<TNEvjegyForm>(Main.get()));
  EXPECT_EQ(About->VersionLabel->Caption().rfind("Verzió : ", 0), 0u);
  EXPECT_EQ(About->Picture->Picture()->Width(), 161);
  SaveBitmapAsPng(SnapshotControl(About.get(), true).get(), test::ShotFile("about-box.png"));
}

}  // namespace
}  // namespace vx
