// Pagell's main form: the settings window over the slots in the registry
// (tabs, values written only when changed, input patterns, slots added and
// deleted, defaults, the polling interval), the polling timer printing a
// complete print file and previewing one, failing jobs shown in a window
// that does not stop polling, and the automatic start from the icon's menu
// or the window in its place.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

#include "controls/VxStdCtrls.h"
#include "controls/VxToolEdit.h"
#include "pagell/PagellSettings.h"
#include "pagell/ui/PagellMain.h"
#include "pagell/ui/VxCombos.h"
#include "pagell/ui/VxCoolTrayIcon.h"
#include "pagell/ui/VxCurrEdit.h"
#include "pagell/ui/VxDosprintPreview.h"
#include "rtl/Autostart.h"
#include "rtl/Registry.h"
#include "rtl/TextConv.h"
#include "rtl/Thread.h"
#include "testing/DialogScript.h"
#include "testing/CupsServer.h"
#include "testing/TestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/Menus.h"
#include "ui/Printers.h"
#include "ui/Snapshot.h"
#include "ui/Spin.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

class PagellMain : public ::testing::Test {
 protected:
  PagellMain() { FOld = SetPrinter(FRecorder); }
  ~PagellMain() override {
    Application()->SetMainForm(nullptr);
    delete Form;
    delete SetPrinter(FOld);
  }
  // The form as the program makes it (the application's main form).
  TPagellForm* Make() {
    Form = NewForm<TPagellForm>(nullptr);
    Application()->SetMainForm(Form);
    return Form;
  }
  // The same with its settings window opened.
  TPagellForm* Open() {
    Make()->Belltsmegnits1Click(nullptr);
    return Form;
  }
  static std::unique_ptr<TRegistry> Slot(int Index) { return OpenSlotKey(Index); }
  static std::vector<std::string> Captions(TPagellForm* F) {
    std::vector<std::string> C;
    for (int I = 0; I < F->Tabs->Tabs()->Count(); ++I) C.push_back(F->Tabs->Tabs()->Strings(I));
    return C;
  }
  // A print file of one line in the spool folder.
  std::string Spool(const std::string& Name, const std::string& Text = "\r\nSzamla 1\r\n") {
    fs::create_directories(FDir.Path() / "spool");
    const std::string File = (FDir.Path() / "spool" / Name).string();
    testing::WriteFileBytes(File, Text);
    return File;
  }

  testing::TempDir FDir;
  testing::ScopedEnv FSettings{"VX_SETTINGS_DIR", (FDir.Path() / "settings").string()};
  testing::ScopedEnv FConfig{"XDG_CONFIG_HOME", (FDir.Path() / "config").string()};
  testing::TScriptedDialogs Script;
  TRecordingPrinter* FRecorder = new TRecordingPrinter({TPrinterSpec{"Laser"}, TPrinterSpec{"Matrix"}});
  TPrinter* FOld;
  TPagellForm* Form = nullptr;
};

TEST_F(PagellMain, TheSettingsWindowShowsTheSlotsAndWritesOnlyChanges) {
  OpenBaseKey()->WriteInteger("PrinterCount", 3);
  Slot(1)->WriteString("Inputfile", "/spool/b/*.lst");
  Slot(1)->WriteString("OutputPrinter", "Matrix");
  Slot(1)->WriteBool("DefaultSetup", false);
  TPagellForm* F = Open();
  EXPECT_TRUE(F->Visible());
  EXPECT_FALSE(F->Loading);
  EXPECT_EQ(Captions(F), (std::vector<std::string>{"1.nyomtató", "2.nyomtató", "3.nyomtató"}));
  EXPECT_EQ(F->edInputFile->GetText(), "c:\\lsttemp.lst") << "the first slot's default";
  EXPECT_EQ(F->edOutputprinter->Items()->Count(), 4);
  EXPECT_EQ(F->edOutputprinter->GetText(), "Alapértelmezett");
  EXPECT_FALSE(F->edDefaultSetup->Enabled()) << "no set-up of its own for the default printer";
  EXPECT_TRUE(F->edDefaultSetup->Checked());
  EXPECT_TRUE(F->btnDelete->Enabled());
  EXPECT_FALSE(Slot(0)->ValueExists("InputFile")) << "showing writes nothing";
  SaveBitmapAsPng(SnapshotControl(F, true).get(), test::ShotFile("pagell-settings.png"));

  F->Tabs->SetTabIndex(1);
  F->TabsChange(F->Tabs);
  EXPECT_EQ(F->edInputFile->GetText(), "/spool/b/*.lst");
  EXPECT_EQ(F->edOutputprinter->GetText(), "Matrix");
  EXPECT_TRUE(F->edDefaultSetup->Enabled());
  EXPECT_FALSE(F->edDefaultSetup->Checked());
  EXPECT_TRUE(F->btnEgyedi->Enabled());

  // Another printer drops the stored set-up and takes the defaults; the same
  // choice again writes nothing.
  Slot(1)->WriteBinaryData("PrinterSetup", "x", 1);
  F->edOutputprinter->WidgetChose(2);
  EXPECT_EQ(Slot(1)->ReadString("Outputprinter"), "Laser");
  EXPECT_FALSE(Slot(1)->ValueExists("PrinterSetup"));
  EXPECT_TRUE(Slot(1)->ReadBool("DefaultSetup"));
  EXPECT_FALSE(F->btnEgyedi->Enabled());
  Slot(1)->WriteBinaryData("PrinterSetup", "x", 1);
  F->edOutputprinter->WidgetChose(2);
  EXPECT_TRUE(Slot(1)->ValueExists("PrinterSetup"));

  // Each control's value under its name without "ed"; spin edits ignore what is no number.
  F->edLeftMargo->SetText("7");
  F->edCharSpace->SetText("-");
  F->edColor->SetColorValue(clNavy);
  F->edFontName->SetFontName("arial");
  F->edProportional->SetChecked(true);
  EXPECT_EQ(Slot(1)->ReadInteger("LeftMargo"), 7);
  EXPECT_FALSE(Slot(1)->ValueExists("CharSpace"));
  EXPECT_EQ(Slot(1)->ReadInteger("Color"), static_cast<int>(clNavy));
  EXPECT_EQ(Slot(1)->ReadString("FontName"), "Arial");
  EXPECT_TRUE(Slot(1)->ReadBool("Proportional"));
  EXPECT_FALSE(F->edCharScale->Enabled()) << "the glyph height counts for fitted cells only";

  F->btnDefaultClick(nullptr);
  EXPECT_EQ(ReadSlotSettings(1).FontName, "Courier New") << "as the font list spells it";
  EXPECT_EQ(ReadSlotSettings(1).LeftMargo, 0);
  EXPECT_EQ(ReadSlotSettings(1).OutputPrinter, "Alapértelmezett");
  EXPECT_FALSE(ReadSlotSettings(1).Proportional);
  EXPECT_EQ(ReadSlotSettings(1).InputFile, "/spool/b/*.lst") << "only the first slot's file is reset";
}

TEST_F(PagellMain, InputPatternsAreStoredWithoutQuotesAndOnlyForFiles) {
  fs::create_directories(FDir.Path() / "spool");
  TPagellForm* F = Open();
  const std::string Folder = (FDir.Path() / "spool").string();
  struct {
    std::string Typed;
    std::string Stored;  // empty: refused
  } Cases[] = {{"\"" + Folder + "/a b*.lst\"", Folder + "/a b*.lst"},
               {Folder, ""},
               {Folder + "/", ""},
               {Folder + "/*/x.lst", ""},
               {Folder + "/*.lst", Folder + "/*.lst"}};
  for (const auto& C : Cases) {
    Slot(0)->DeleteValue("InputFile");
    F->edInputFile->SetText(C.Typed);
    if (C.Stored.empty()) {
      EXPECT_FALSE(Slot(0)->ValueExists("InputFile")) << C.Typed;
      EXPECT_FALSE(F->lblInputProblem->Caption().empty()) << C.Typed;
    } else {
      EXPECT_EQ(Slot(0)->ReadString("InputFile"), C.Stored) << C.Typed;
      EXPECT_EQ(F->lblInputProblem->Caption(), "") << C.Typed;
    }
  }
}

TEST_F(PagellMain, SlotsAreAddedAndDeletedAndTheIntervalKept) {
  OpenBaseKey()->WriteInteger("PrinterCount", 4);
  for (int I = 0; I < 4; ++I) Slot(I)->WriteString("Inputfile", "/s/" + std::to_string(I + 1) + ".lst");
  TPagellForm* F = Open();
  F->Tabs->SetTabIndex(1);
  F->TabsChange(F->Tabs);
  F->btnDeleteClick(nullptr);
  EXPECT_EQ(OpenBaseKey()->ReadInteger("PrinterCount"), 3);
  EXPECT_EQ(Captions(F), (std::vector<std::string>{"1.nyomtató", "2.nyomtató", "3.nyomtató"}));
  EXPECT_EQ(ReadSlotSettings(1).InputFile, "/s/3.lst");
  EXPECT_EQ(ReadSlotSettings(2).InputFile, "/s/4.lst");
  EXPECT_EQ(F->Tabs->TabIndex(), 0);

  F->SpeedButton9Click(nullptr);
  EXPECT_EQ(OpenBaseKey()->ReadInteger("PrinterCount"), 4);
  EXPECT_EQ(F->Tabs->TabIndex(), 3);
  EXPECT_EQ(F->edInputFile->GetText(), "") << "a new slot has no file";
  EXPECT_EQ(F->edScale->GetText(), "100");

  F->VxCalcEdit1->SetValue(5000);
  F->VxCalcEdit1Exit(nullptr);
  EXPECT_EQ(ReadRefresh(), 5000);
  F->TimerTimer(nullptr);
  EXPECT_EQ(F->Timer->Interval(), 5000u) << "from the next tick";
  EXPECT_TRUE(F->Timer->Enabled());

  // Down to one slot: it cannot be deleted.
  for (int I = 0; I < 3; ++I) F->btnDeleteClick(nullptr);
  EXPECT_FALSE(F->btnDelete->Enabled());
  F->btnDeleteClick(nullptr);
  EXPECT_EQ(OpenBaseKey()->ReadInteger("PrinterCount"), 1);
}

TEST_F(PagellMain, APrintFileIsPrintedOnceCompleteAndDeleted) {
  const std::string Pattern = (FDir.Path() / "spool").string() + "/*.lst";
  Slot(0)->WriteString("InputFile", Pattern);
  Slot(0)->WriteString("OutputPrinter", "Matrix");
  Make();
  const std::string File = Spool("b.lst");
  Spool("A.lst", "\r\nElso\r\n");
  Form->TimerTimer(nullptr);
  EXPECT_TRUE(FRecorder->Jobs().empty()) << "new files wait for a second look";
  Form->TimerTimer(nullptr);
  ASSERT_EQ(FRecorder->Jobs().size(), 1u);
  EXPECT_EQ(FRecorder->Jobs()[0].Printer, "Matrix");
  EXPECT_NE(FRecorder->Jobs()[0].Title.find("A.lst"), std::string::npos) << "name order, case ignored";
  EXPECT_FALSE(fs::exists(FDir.Path() / "spool" / "A.lst"));
  Form->TimerTimer(nullptr);
  ASSERT_EQ(FRecorder->Jobs().size(), 2u);
  EXPECT_FALSE(fs::exists(File));

  // A slot that sends its files to the preview: the window shows the file
  // modally, and the file goes when it is closed.
  Slot(0)->WriteString("OutputPrinter", "Előnézet");
  const std::string Shown = Spool("c.lst");
  Form->TimerTimer(nullptr);
  std::string Status;
  TThread::Queue([&] {
    if (auto* P = dynamic_cast<TVxDosPrintPreviewForm*>(Screen()->ActiveForm())) {
      Status = P->StatusBar->Panels()->Items(0)->Text();
      P->Close();
    }
  });
  Form->TimerTimer(nullptr);
  EXPECT_EQ(Status, "Lap : 1/1");
  EXPECT_EQ(FRecorder->Jobs().size(), 2u);
  EXPECT_FALSE(fs::exists(Shown));
}

// A failed job keeps its file and shows its error in a window that does not
// stop polling: the next files are taken while it shows, and their errors
// are added to it. Closing it empties it.
TEST_F(PagellMain, AFailedJobKeepsItsFileAndPollingGoesOnBesideTheErrorWindow) {
  OpenBaseKey()->WriteInteger("PrinterCount", 2);
  Slot(0)->WriteString("InputFile", (FDir.Path() / "spool").string() + "/*.lst");
  Slot(0)->WriteString("Color", "piros");  // not a number: the job cannot load its settings
  Slot(1)->WriteString("InputFile", (FDir.Path() / "jo").string() + "/*.lst");
  Slot(1)->WriteString("OutputPrinter", "Matrix");
  Make();
  const std::string File = Spool("hibas.lst");
  Form->TimerTimer(nullptr);
  Form->TimerTimer(nullptr);
  EXPECT_TRUE(fs::exists(File + ".failed"));
  ASSERT_NE(Form->ErrorWindow, nullptr);
  EXPECT_TRUE(Form->ErrorWindow->Visible());
  EXPECT_NE(Form->ErrorWindow->Messages->GetText().find("hibas.lst"), std::string::npos);

  Spool("masik.lst");
  fs::create_directories(FDir.Path() / "jo");
  testing::WriteFileBytes((FDir.Path() / "jo" / "jo.lst").string(), "\r\nJo\r\n");
  Form->TimerTimer(nullptr);
  Form->TimerTimer(nullptr);
  Form->TimerTimer(nullptr);
  EXPECT_TRUE(fs::exists(FDir.Path() / "spool" / "masik.lst.failed")) << "polling goes on while the window shows";
  EXPECT_EQ(FRecorder->Jobs().size(), 1u);
  EXPECT_FALSE(fs::exists(FDir.Path() / "jo" / "jo.lst"));
  const std::string Shown = Form->ErrorWindow->Messages->GetText();
  EXPECT_NE(Shown.find("hibas.lst"), std::string::npos) << Shown;
  EXPECT_NE(Shown.find("masik.lst"), std::string::npos) << Shown;
  SaveBitmapAsPng(SnapshotControl(Form->ErrorWindow, true).get(), test::ShotFile("pagell-error-window.png"));

  Form->ErrorWindow->btnClose->Click();
  Application()->ProcessMessages();
  EXPECT_FALSE(Form->ErrorWindow->Visible());
  EXPECT_EQ(Form->ErrorWindow->Messages->Lines()->Count(), 0);
  EXPECT_TRUE(Script.Requests().empty()) << "no box waits for an answer";
}

// A print file that cannot be read (here for want of permission) is told
// in Hungarian with the reason, not in the system's English, and kept.
TEST_F(PagellMain, APrintFileThatCannotBeReadIsToldInHungarianWithTheReason) {
  Slot(0)->WriteString("InputFile", (FDir.Path() / "spool").string() + "/*.lst");
  Slot(0)->WriteString("OutputPrinter", "Matrix");
  Make();
  const std::string File = Spool("titkos.lst");
  fs::permissions(File, fs::perms::none);
  {
    testing::ObeyFilePermissions AsAUser;
    Form->TimerTimer(nullptr);
    Form->TimerTimer(nullptr);
  }
  EXPECT_TRUE(fs::exists(File + ".failed"));
  EXPECT_TRUE(FRecorder->Jobs().empty());
  ASSERT_NE(Form->ErrorWindow, nullptr);
  EXPECT_EQ(Form->ErrorWindow->Messages->GetText(),
            "Nem sikerült kinyomtatni: " + File + "\r\nA nyomtatási fájl nem olvasható (" + File +
                "): nincs hozzá olvasási jog.\r\nA file új neve: " + File + ".failed");
  SaveBitmapAsPng(SnapshotControl(Form->ErrorWindow, true).get(), test::ShotFile("pagell-unreadable-file.png"));
}

// While the print system cannot be reached the print files stay under
// their names and the error window says so once, in Hungarian, naming the
// file that prints first (one that sorts first came later); once it is back
// they print in order.
TEST_F(PagellMain, FilesWaitForThePrintSystemAndPrintInOrderWhenItIsBack) {
  testing::CupsClientScope NoCups{(FDir.Path() / "nincs-cups.sock").string()};
  delete SetPrinter(new TPrinter());
  Slot(0)->WriteString("InputFile", (FDir.Path() / "spool").string() + "/*.lst");
  Slot(0)->WriteString("OutputPrinter", "Matrix");
  Make();
  const std::string B = Spool("b.lst", "\r\nMasodik\r\n");
  auto Told = [](const std::string& First) {
    return "Most nem lehet nyomtatni: a nyomtatási rendszer (CUPS) nem érhető el.\r\nA file-ok a helyükön várnak "
           "(elsőként " + First + "), és sorrendben kinyomtatódnak, amint a nyomtatás újra lehetséges.";
  };
  for (int I = 0; I < 2; ++I) Form->TimerTimer(nullptr);
  ASSERT_NE(Form->ErrorWindow, nullptr);
  EXPECT_EQ(Form->ErrorWindow->Messages->GetText(), Told(B));
  const std::string A = Spool("a.lst", "\r\nElso\r\n");
  for (int I = 0; I < 2; ++I) Form->TimerTimer(nullptr);
  EXPECT_TRUE(fs::exists(A));
  EXPECT_TRUE(fs::exists(B));
  EXPECT_FALSE(fs::exists(B + ".failed"));
  EXPECT_EQ(Form->ErrorWindow->Messages->GetText(), Told(A));
  SaveBitmapAsPng(SnapshotControl(Form->ErrorWindow, true).get(), test::ShotFile("pagell-print-system-down.png"));

  delete SetPrinter(FRecorder = new TRecordingPrinter({TPrinterSpec{"Matrix"}}));
  Form->TimerTimer(nullptr);
  Form->TimerTimer(nullptr);
  const auto& Jobs = FRecorder->Jobs();
  ASSERT_EQ(Jobs.size(), 2u);
  EXPECT_EQ(Jobs[0].Title, "(VOXAR) " + A);
  EXPECT_EQ(Jobs[1].Title, "(VOXAR) " + B);
  EXPECT_FALSE(fs::exists(A));
  EXPECT_FALSE(fs::exists(B));
  // The window's message says that it is over.
  EXPECT_EQ(Form->ErrorWindow->Messages->GetText(), Told(A) + "\r\nEz a hiba megszűnt, a nyomtatás újra lehetséges.");
  SaveBitmapAsPng(SnapshotControl(Form->ErrorWindow, true).get(), test::ShotFile("pagell-print-system-back.png"));
}

TEST_F(PagellMain, TheAutomaticStartFromTheMenuOrTheWindowInTheIconsPlace) {
  Make();
  EXPECT_FALSE(Form->Visible()) << "the program starts behind its icon";
  EXPECT_TRUE(Form->Tray->IconVisible());
  EXPECT_EQ(Form->Tray->ShownTip(), "Vornel Printer");
  // No notification area offscreen: the window in its place says why.
  ASSERT_NE(Form->TrayWindow, nullptr);
  EXPECT_TRUE(Form->TrayWindow->Visible());
  EXPECT_NE(Form->TrayWindow->Why->Caption().find("nincs értesítési terület"), std::string::npos);
  SaveBitmapAsPng(SnapshotControl(Form->TrayWindow, true).get(), test::ShotFile("pagell-tray-window.png"));

  Form->PopupMenu1Popup(nullptr);
  EXPECT_FALSE(Form->AutMenu->Checked());
  Form->AutMenu->Click();
  EXPECT_TRUE(AutostartExists("Pagell"));
  EXPECT_TRUE(Form->AutMenu->Checked());
  EXPECT_TRUE(Form->TrayWindow->chkAutoStart->Checked());
  Form->TrayWindow->chkAutoStart->SetChecked(false);
  EXPECT_FALSE(AutostartExists("Pagell"));
  EXPECT_FALSE(Form->AutMenu->Checked());

  // The icon's click opens the settings window; "Bezárás" hides it again.
  TTrayIconHandler::Instance()->IconMessage(Form->Tray->Id(), WM_LBUTTONDOWN);
  TTrayIconHandler::Instance()->IconMessage(Form->Tray->Id(), WM_LBUTTONUP);
  EXPECT_TRUE(Form->Visible());
  Form->Exit->Click();
  EXPECT_FALSE(Form->Visible());
}

TEST_F(PagellMain, TheIconsMenuOpensAtTheRightButton) {
  Make();
  Form->AutMenuClick(nullptr);  // the automatic start on: its item is checked
  std::vector<std::string> Texts;
  bool Checked = false;
  test::WhenPopupShows([&](QWidget* Popup) {
    auto* Menu = qobject_cast<QMenu*>(Popup);
    ASSERT_NE(Menu, nullptr);
    for (QAction* A : Menu->actions()) {
      Texts.push_back(A->isSeparator() ? "-" : Utf8ToAnsi(A->text().toStdString()));
      if (A->text() == QString::fromStdString(AnsiToUtf8("Automatikus indítás"))) Checked = A->isChecked();
    }
    Popup->grab().save(QString::fromStdString(test::ShotFile("pagell-tray-menu.png")));
    QAction* Settings = Menu->actions().front();
    QTest::mouseClick(Menu, Qt::LeftButton, Qt::NoModifier, Menu->actionGeometry(Settings).center());
  });
  TTrayIconHandler::Instance()->IconMessage(Form->Tray->Id(), WM_RBUTTONDOWN);
  EXPECT_EQ(Texts, (std::vector<std::string>{"Beállítás", "Preview", "-", "Automatikus indítás", "-", "Kilépés"}));
  EXPECT_TRUE(Checked);
  EXPECT_TRUE(test::WaitUntil([&] { return Form->Visible(); })) << "\"Beállítás\" opens the settings window";
}

TEST_F(PagellMain, WithoutAnyPrinterTheWindowOffersTheDefaultAndThePreview) {
  testing::CupsClientScope NoCups{(FDir.Path() / "nincs-cups.sock").string()};
  delete SetPrinter(new TPrinter());
  FRecorder = nullptr;
  TPagellForm* F = Open();
  ASSERT_EQ(F->edOutputprinter->Items()->Count(), 2);
  EXPECT_EQ(F->edOutputprinter->Items()->Strings(1), "Előnézet");
  F->edOutputprinter->WidgetChose(1);
  EXPECT_EQ(Slot(0)->ReadString("Outputprinter"), "Előnézet");
  EXPECT_FALSE(F->edDefaultSetup->Enabled());
}

}  // namespace
}  // namespace vx
