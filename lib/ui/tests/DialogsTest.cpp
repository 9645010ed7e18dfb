// Dialogs: the message and input boxes with the class library's captions,
// the script that answers them in tests, the open, save and folder dialogs
// with their paths in the program's form, and Qt's real dialogs behind them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPixmap>
#include <QScreen>

#include <filesystem>
#include <thread>

#include "rtl/Files.h"
#include "testing/DialogScript.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Printers.h"
#include "testing/TestSupport.h"
#include "ui/Dialogs.h"
#include "ui/QtBridge.h"

namespace vx {
namespace {

using namespace vx::test;
using vx::testing::ScopedEnv;
using vx::testing::TempDir;
using vx::testing::TScriptedDialogs;

// Five scripted replies are used up in call order. The test then reads back each recorded
// request's caption, type and default button. The expectations show that mtCustom boxes and
// ShowMessage take the application's title as their caption, while the other types get a caption
// of their own.
TEST(MessageDialogs, CaptionsButtonsAndDefaultsOfTheClassLibrary) {
  Application()->SetTitle("Tabula");
  TScriptedDialogs Script;
  // Each Answer returns the script, so the replies chain and queue in order. The first MessageDlg
  // gets mrNo, ShowMessage's box gets mrOk, and the last box gets mrRetry.
  Script.Answer(mrNo).Answer(mrOk).Answer(mrCancel).Answer(mrOk).Answer(mrRetry);
  EXPECT_EQ(MessageDlg("Törlöd a rekordot?", mtConfirmation, {mbYes, mbNo}, 0), mrNo);
  MessageDlg("Kész.", mtInformation, {mbOK, mbCancel}, 0);
  MessageDlg("Hiba", mtError, {mbCancel, mbIgnore}, 0);
  ShowMessage("Rekord nem található!");
  EXPECT_EQ(MessageDlg("Újra?", mtCustom, {mbAbort, mbRetry}, 0), mrRetry);
  const struct {
    const char* Caption;
    TMsgDlgType Type;
    TMsgDlgBtn Default;
  } Expected[] = {
      {"Megerősítés", mtConfirmation, mbYes}, {"Információ", mtInformation, mbOK}, {"Hiba", mtError, mbRetry},
      {"Tabula", mtCustom, mbOK},             {"Tabula", mtCustom, mbRetry},
  };
  // Checking the count first keeps the loop from indexing past the recorded requests when a box
  // never reached the script.
  ASSERT_EQ(Script.Requests().size(), 5u);
  for (size_t I = 0; I < 5; ++I) {
    const TPromptRequest& R = Script.Requests()[I].Message;
    EXPECT_EQ(R.Caption, Expected[I].Caption) << I;
    EXPECT_EQ(R.DlgType, Expected[I].Type) << I;
    EXPECT_TRUE(R.HasDefault) << I;
    EXPECT_EQ(R.DefaultButton, Expected[I].Default) << I;
  }
  // ShowMessage is expected to raise a box with an OK button only, carrying its text unchanged.
  EXPECT_EQ(Script.Requests()[3].Message.Buttons, TMsgDlgButtons{mbOK});
  EXPECT_EQ(Script.Requests()[3].Text, "Rekord nem található!");
  // The title is global to Application(), so it is cleared again; later tests would otherwise see
  // it as the caption of their custom boxes.
  Application()->SetTitle("");
}

// A reply is expected to find its way back to the thread that asked. The other two boxes, raised
// through Application(), are expected to reach the same script.
TEST(MessageDialogs, RunTimePromptsAndApplicationBoxesReachTheScriptFromAnyThread) {
  TScriptedDialogs Script;
  Script.Answer(mrIgnore).Answer(IDNO).Answer(mrOk);
  // A prompt of code without windows, asked from a worker thread, is carried to the main thread.
  TModalResult FromThread = mrNone;
  // PromptUser runs on the worker thread; the lambda writes its reply into FromThread, which is
  // only read after join.
  std::thread Worker([&] { FromThread = PromptUser("Kifejezés hiba", mtError, {mbCancel, mbIgnore}); });
  // The main thread waits until the script has recorded the prompt and only then joins. The prompt
  // is answered on this thread, so joining first would leave the worker waiting.
  ASSERT_TRUE(WaitUntil([&] { return Script.Requests().size() == 1; }));
  Worker.join();
  EXPECT_EQ(FromThread, mrIgnore);
  // The Win32-style call gets IDNO from the queue, and its second argument is recorded as the
  // caption of request 1.
  EXPECT_EQ(Application()->MessageBox("Törli?", "Kérdés", MB_YESNO | MB_ICONQUESTION), IDNO);
  Application()->ShowException(Exception("Nincs meg a blokk vege"));
  ASSERT_EQ(Script.Requests().size(), 3u);
  EXPECT_EQ(Script.Requests()[1].Caption, "Kérdés");
  // Request 2 expects the exception's message with a full stop added, shown as an mtError box.
  EXPECT_EQ(Script.Requests()[2].Text, "Nincs meg a blokk vege.");
  EXPECT_EQ(Script.Requests()[2].Message.DlgType, mtError);
}

// InputQuery changes Value only when the box is answered with text. InputBox returns the typed
// text.
TEST(MessageDialogs, InputBoxesGiveTheTypedTextOrKeepTheOldOne) {
  TScriptedDialogs Script;
  // Cancel(dkInputBox) makes the second InputQuery return false, so Value keeps the text from the
  // first reply.
  Script.Input("Napi mentés").Cancel(dkInputBox).Input("30");
  std::string Value = "régi";
  EXPECT_TRUE(InputQuery("Backup", "Időzítő neve", Value));
  EXPECT_EQ(Value, "Napi mentés");
  EXPECT_FALSE(InputQuery("Backup", "Időzítő neve", Value));
  EXPECT_EQ(Value, "Napi mentés");
  EXPECT_EQ(InputBox("Backup", "Várakozási idő bevitele (Másodperc)", "5"), "30");
  // The request holds the value the box opened with, which is the old one from before the reply
  // replaced it.
  EXPECT_EQ(Script.Requests()[0].Value, "régi");
  EXPECT_EQ(Script.Requests()[2].Text, "Várakozási idő bevitele (Másodperc)");
}

// A mismatch between the queued reply kind and the dialog raised is recorded as a failure string
// instead of failing the test.
TEST(DialogScript, AnUnexpectedDialogIsReportedAndAnsweredAsIfClosed) {
  TDialogScript Script;  // the plain script: records its failures instead of failing the test
  Script.Input("x");
  // An input reply is queued but a message box comes up. The box is answered as if closed, and the
  // test expects its default button, mrYes.
  EXPECT_EQ(MessageDlg("Valóban törölni akarod?", mtConfirmation, {mbYes, mbNo}, 0), mrYes);  // its default button
  ASSERT_EQ(Script.Failures().size(), 1u);
  EXPECT_NE(Script.Failures()[0].find("Expected a input box, got a message box \"Megerősítés\""), std::string::npos)
      << Script.Failures()[0];
  std::string Value;
  // The mismatched box did not use up the queued input reply, so this query still receives "x".
  EXPECT_TRUE(InputQuery("A", "B", Value));  // the prepared reply is still there
  TOpenDialog Open(nullptr);
  // With the queue now empty, the open dialog becomes the second failure and Execute reports
  // false, as on a cancel.
  EXPECT_FALSE(Open.Execute());
  ASSERT_EQ(Script.Failures().size(), 2u);
  EXPECT_NE(Script.Failures()[1].find("Unexpected dialog: a open dialog"), std::string::npos) << Script.Failures()[1];
}

TEST(FileDialogs, NamesComeBackWithTheDefaultExtensionAndTheFilterChosen) {
  TScriptedDialogs Script;
  // Open takes the chosen names and, optionally, the filter index to report. Save takes one name.
  // The cancel in between is the third dialog.
  Script.Open({"C:\\Program Files\\Abev\\AbevJava"}, 2)
      .Open({"C:\\a\\x.lst", "C:\\a\\y", "C:\\a.b\\z"})
      .Cancel(dkOpenDialog)
      .Save("A:\\Export");
  TOpenDialog Open(nullptr);
  // The default extension is given with a leading "*."; the expected name shows only ".exe"
  // appended to a chosen name that has no extension.
  Open.SetDefaultExt("*.exe");  // as Tabula's settings dialog gives it
  Open.SetFilter("Abev program|Abev*.exe|Exe állomány|*.exe|Minden állomány|*.*");
  Open.SetInitialDir("c:\\program files");
  Open.SetFileName("C:\\régi.exe");
  ASSERT_TRUE(Open.Execute());
  EXPECT_EQ(Open.FileName(), "C:\\Program Files\\Abev\\AbevJava.exe");
  EXPECT_EQ(Open.FilterIndex(), 2);
  // The request records what the dialog was opened with: the filter text, the initial folder and
  // the previous file name.
  EXPECT_EQ(Script.Requests()[0].Kind, dkOpenDialog);
  EXPECT_EQ(Script.Requests()[0].Text, "Abev program|Abev*.exe|Exe állomány|*.exe|Minden állomány|*.*");
  EXPECT_EQ(Script.Requests()[0].InitialDir, "c:\\program files");
  EXPECT_EQ(Script.Requests()[0].Value, "C:\\régi.exe");

  // Without a leading dot, "lst" still gives ".lst". Traced: "C:\a\y" becomes "C:\a\y.lst", and
  // "C:\a.b\z" becomes "C:\a.b\z.lst" because the dot in the folder name is not the file's
  // extension. "x.lst" keeps its own extension.
  Open.SetDefaultExt("lst");
  // Options is a set; adding ofAllowMultiSelect makes Files hold every name, each ending in CRLF,
  // while FileName gives the first.
  Open.SetOptions(Open.Options() + TOpenOptions{ofAllowMultiSelect});
  ASSERT_TRUE(Open.Execute());
  EXPECT_EQ(Open.Files()->Text(), "C:\\a\\x.lst\r\nC:\\a\\y.lst\r\nC:\\a.b\\z.lst\r\n");
  EXPECT_EQ(Open.FileName(), "C:\\a\\x.lst");
  // This reply carries no filter index, so the 2 from the first run stays.
  EXPECT_EQ(Open.FilterIndex(), 2);  // kept

  EXPECT_FALSE(Open.Execute());  // cancelled: the last choice stays
  EXPECT_EQ(Open.FileName(), "C:\\a\\x.lst");

  TSaveDialog Save(nullptr);
  Save.SetFileName("Export");
  ASSERT_TRUE(Save.Execute());
  EXPECT_EQ(Save.FileName(), "A:\\Export");
  // The cancelled open counts as request 2, so the save dialog is request 3.
  EXPECT_EQ(Script.Requests()[3].Kind, dkSaveDialog);
}

TEST(FolderDialogs, AFolderThatDoesNotExistIsCreatedWhenTheOptionsSaySo) {
  TempDir Tmp;
  // Drive C: is mapped to the temporary folder for the test's scope, which lets the created
  // folders be checked on disk.
  ScopedEnv DriveC("VX_DRIVE_C", Tmp.Path().string());
  TScriptedDialogs Script;
  // Each Folder reply that names a missing folder is followed by the reply to the question about
  // creating it. The run answered "No" leaves Dir unchanged. The run answered "Yes" creates
  // "uj\al" together with its missing parent "uj".
  Script.Folder("C:\\uj").Answer(mrNo).Folder("C:\\uj\\al").Answer(mrYes).Folder("C:\\nincs").Folder("C:\\adat");
  std::string Dir = "C:\\";
  TSelectDirOpts All{sdAllowCreate, sdPerformCreate, sdPrompt};
  EXPECT_FALSE(SelectDirectory(Dir, All, 0));  // "No" to creating it
  EXPECT_EQ(Dir, "C:\\");
  EXPECT_TRUE(SelectDirectory(Dir, All, 0));
  EXPECT_EQ(Dir, "C:\\uj\\al");
  EXPECT_TRUE(std::filesystem::is_directory(Tmp.Path() / "uj/al"));
  EXPECT_EQ(Script.Requests()[1].Text, "A megadott könyvtár nem létezik. Létrehozza?");
  // Without the create options, a folder that does not exist is returned as given and no question
  // is asked.
  EXPECT_TRUE(SelectDirectory(Dir, {}, 0));  // without the options the answer stands as given
  EXPECT_EQ(Dir, "C:\\nincs");
  EXPECT_FALSE(DirectoryExists("C:\\nincs"));
  // The overload taking a caption and a root records the caption and opens at the previous Dir,
  // "C:\nincs".
  EXPECT_TRUE(SelectDirectory("Válasszon könyvtárat", "", Dir));
  EXPECT_EQ(Dir, "C:\\adat");
  EXPECT_EQ(Script.Requests()[5].Caption, "Válasszon könyvtárat");
  EXPECT_EQ(Script.Requests()[5].Value, "C:\\nincs");
}

// The expected filter begins with an all-kinds entry whose patterns are joined by ';', then one
// entry per registered kind. Asking from TBitmap narrows it to bitmaps only.
TEST(PictureDialogs, OfferEveryRegisteredPictureKind) {
  const std::string Filter = "Minden (*.bmp;*.ico)|*.bmp;*.ico|Bitképek (*.bmp)|*.bmp|Ikonok (*.ico)|*.ico";
  EXPECT_EQ(GraphicFilter(TGraphic::StaticClass()), Filter);
  EXPECT_EQ(GraphicFilter(TBitmap::StaticClass()), "Minden (*.bmp)|*.bmp|Bitképek (*.bmp)|*.bmp");
  TScriptedDialogs Script;
  Script.Open({"C:\\Kepek\\logo.bmp"}).Save("C:\\Kepek\\uj");
  TOpenPictureDialog Open(nullptr);
  EXPECT_EQ(Open.Filter(), Filter);
  ASSERT_TRUE(Open.Execute());
  EXPECT_EQ(Open.FileName(), "C:\\Kepek\\logo.bmp");
  TSavePictureDialog Save(nullptr);
  Save.SetDefaultExt("bmp");
  ASSERT_TRUE(Save.Execute());
  EXPECT_EQ(Save.FileName(), "C:\\Kepek\\uj.bmp");
  EXPECT_EQ(Script.Requests()[1].Kind, dkSaveDialog);
  EXPECT_EQ(Script.Requests()[1].Text, Filter);
}

// --- Print dialogs ------------------------------------------------------------------------------

// Two recording printers in the global printer's place while it lives.
struct TTwoPrinters {
  // Members are initialised in declaration order, so Rec exists before SetPrinter installs it and
  // returns the previous printer.
  TRecordingPrinter* Rec = new TRecordingPrinter({TPrinterSpec{"Első"}, TPrinterSpec{"Második", 300, "A5"}});
  TPrinter* Old = SetPrinter(Rec);
  // Reinstalling Old hands back the printer that was in place, which is Rec unless something
  // replaced it, and that one is deleted.
  ~TTwoPrinters() { delete SetPrinter(Old); }
};

TEST(PrintDialogs, TheChoiceReachesThePrinterObjectAndTheDialog) {
  TTwoPrinters P;
  TScriptedDialogs Script;
  std::vector<std::string> Papers;
  Script
      .Print([&](TPrintRequest& R) {
        // Asking for another printer's papers must not switch the global printer, so PrinterIndex
        // is still 0 inside the callback.
        Papers = R.Papers("Második");  // another printer's papers, the selection kept
        EXPECT_EQ(Printer()->PrinterIndex(), 0);
        R.Settings.Printer = "Második";
        R.Settings.Paper = "A5";
        R.Settings.Orientation = poLandscape;
        R.Settings.Copies = 3;
        R.PrintRange = prPageNums;
        R.FromPage = 2;
        R.ToPage = 4;
      })
      .Cancel(dkPrintDialog)
      .PrinterSetup([](TPrintRequest& R) { R.Settings.Copies = 2; });
  TPrintDialog Dlg(nullptr);
  Dlg.SetMinPage(1);
  Dlg.SetMaxPage(7);
  Dlg.SetFromPage(5);
  Dlg.SetToPage(5);
  // Enabling page numbers and selection lets the reply choose prPageNums.
  Dlg.SetOptions({poPageNums, poSelection});
  ASSERT_TRUE(Dlg.Execute());
  // Request 0 records what was offered: both printer names, the current printer, and pages 5 to 5
  // out of 7.
  const TPrintRequest& Asked = Script.Requests()[0].Print;
  EXPECT_EQ(Asked.Printers, (std::vector<std::string>{"Első", "Második"}));
  EXPECT_EQ(Asked.Settings.Printer, "Első");
  EXPECT_EQ(Asked.Settings.Copies, 1);  // Copies 0 offers the printer's
  EXPECT_EQ(Asked.FromPage, 5);
  EXPECT_EQ(Asked.MaxPage, 7);
  EXPECT_EQ(Papers, (std::vector<std::string>{"A3", "A4", "A5", "ISOB5", "Letter", "Legal", "Executive.7.5x10in"}));
  EXPECT_EQ(Dlg.Copies(), 3);
  EXPECT_EQ(Dlg.PrintRange(), prPageNums);
  EXPECT_EQ(Dlg.FromPage(), 2);
  EXPECT_EQ(Dlg.ToPage(), 4);
  // Accepting writes printer, paper, orientation and copies back to the global printer object, not
  // only to the dialog.
  TPrinter* Prn = Printer();
  EXPECT_EQ(Prn->Printers()->Strings(Prn->PrinterIndex()), "Második");
  EXPECT_EQ(Prn->PaperName(), "A5");
  EXPECT_EQ(Prn->Orientation(), poLandscape);
  EXPECT_EQ(Prn->Copies(), 3);

  // Cancelled: nothing changes.
  EXPECT_FALSE(Dlg.Execute());
  EXPECT_EQ(Dlg.Copies(), 3);
  EXPECT_EQ(Prn->Copies(), 3);
  // The cancelled run was offered the 3 copies chosen in the first run.
  EXPECT_EQ(Script.Requests()[1].Print.Settings.Copies, 3);

  // The set-up dialog offers the printer as it stands and changes it.
  TPrinterSetupDialog Setup(nullptr);
  // The set-up reply changes copies only, so the paper chosen earlier, A5, stays.
  ASSERT_TRUE(Setup.Execute());
  EXPECT_EQ(Script.Requests()[2].Kind, dkPrinterSetupDialog);
  EXPECT_EQ(Script.Requests()[2].Print.Settings.Printer, "Második");
  EXPECT_EQ(Script.Requests()[2].Print.Settings.Orientation, poLandscape);
  EXPECT_EQ(Prn->Copies(), 2);
  EXPECT_EQ(Prn->PaperName(), "A5");
}

// --- Qt's real dialogs, driven through their widgets ------------------------------------------

// Qt's dialogs instead of the script while it lives.
class TRealDialogs {
 public:
  // SetDialogFactory returns the factory it replaces. Passing nullptr makes the calls reach Qt's
  // dialogs, and the destructor puts the previous factory back.
  TRealDialogs() : FPrevious(SetDialogFactory(nullptr)) {}
  ~TRealDialogs() { SetDialogFactory(FPrevious); }

 private:
  IDialogFactory* FPrevious;
};

// Returns the first button whose text, mnemonic '&' included, matches exactly, or nullptr when
// none does.
QAbstractButton* ButtonWithText(QWidget* Dialog, const QString& Text) {
  for (QAbstractButton* B : Dialog->findChildren<QAbstractButton*>())
    if (B->text() == Text) return B;
  return nullptr;
}

// The texts of a dialog's buttons, sorted.
QStringList ButtonTexts(QWidget* Dialog) {
  QStringList Texts;
  for (QAbstractButton* B : Dialog->findChildren<QAbstractButton*>())
    if (!B->text().isEmpty()) Texts << B->text();
  Texts.sort();
  return Texts;
}

// Literals pass through the program's ToQString, so accented UTF-8 text compares equal to what the
// dialogs show.
QString Q(const char* Text) { return ToQString(Text); }

TEST(RealDialogs, MessageBoxShowsTheClassLibrarysButtonsAndAnswersTheOneClicked) {
  TRealDialogs Real;
  QStringList Buttons;
  QString Title;
  // The callback runs once the next modal dialog is up. Clicking a button there ends the modal
  // loop, and MessageDlg returns that button's result.
  WhenModalShows([&](QWidget* Dialog) {
    Title = Dialog->windowTitle();
    for (QAbstractButton* B : Dialog->findChildren<QAbstractButton*>()) Buttons << B->text();
    Dialog->grab().save(QString::fromStdString(ShotFile("message-dialog.png")));
    ButtonWithText(Dialog, Q("&Nem"))->click();
  });
  EXPECT_EQ(MessageDlg("Valóban törölni akarod a kijelölt rekordokat?", mtConfirmation, {mbYes, mbNo, mbCancel}, 0),
            mrNo);
  EXPECT_EQ(Title, Q("Megerősítés"));
  Buttons.sort();
  EXPECT_EQ(Buttons, (QStringList{Q("&Igen"), Q("&Nem"), Q("Mégsem")}));
  // Every button and type of the class library's boxes speaks Hungarian.
  const struct {
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    const char* Title;
    std::vector<const char*> Texts;  // sorted as Qt sorts them
  } Boxes[] = {
      {mtWarning, {mbOK, mbCancel, mbHelp}, "Figyelmeztetés", {"&Rendben", "Mégsem", "Segítség"}},
      {mtError, {mbAbort, mbRetry, mbIgnore}, "Hiba", {"&Kihagyás", "&Megszakítás", "Ú&jra"}},
      {mtInformation, {mbAll, mbYesToAll, mbNoToAll}, "Információ", {"&Mind", "Mindre i&gen", "Mindre n&em"}},
  };
  // A fresh callback is installed for each box, and each box is closed by clicking whichever
  // button is found first.
  for (const auto& B : Boxes) {
    SCOPED_TRACE(B.Title);
    QStringList Shown;
    WhenModalShows([&](QWidget* Dialog) {
      Title = Dialog->windowTitle();
      Shown = ButtonTexts(Dialog);
      Dialog->findChildren<QAbstractButton*>().first()->click();
    });
    MessageDlg("Szöveg", B.Type, B.Buttons, 0);
    EXPECT_EQ(Title, Q(B.Title));
    QStringList Texts;
    for (const char* T : B.Texts) Texts << Q(T);
    EXPECT_EQ(Shown, Texts);
  }
  // Esc gives Cancel.
  WhenModalShows([](QWidget* Dialog) {
    auto* Box = qobject_cast<QMessageBox*>(Dialog);
    ASSERT_TRUE(Box);
    Box->grab().save(QString::fromStdString(ShotFile("error-dialog.png")));
    // escapeButton is the button Qt clicks on Esc; the expected mrCancel shows the Cancel button
    // was made the escape button.
    Box->escapeButton()->click();
  });
  EXPECT_EQ(MessageDlg("A C:\\BER\\BER.INI ini file nem létezik !", mtError, {mbOK, mbCancel}, 0), mrCancel);
}

TEST(RealDialogs, InputBoxTakesTheTypedText) {
  TRealDialogs Real;
  WhenModalShows([](QWidget* Dialog) {
    auto* Box = qobject_cast<QInputDialog*>(Dialog);
    ASSERT_TRUE(Box);
    EXPECT_EQ(Box->textValue(), QStringLiteral("régi"));
    // The typed text replaces the old value only because Rendben (OK) is clicked afterwards.
    Box->findChild<QLineEdit*>()->setText(QStringLiteral("Árvíztűrő"));
    Box->grab().save(QString::fromStdString(ShotFile("input-box.png")));
    EXPECT_EQ(ButtonTexts(Box), (QStringList{Q("&Rendben"), Q("Mégsem")}));
    ButtonWithText(Box, Q("&Rendben"))->click();
  });
  std::string Value = "régi";
  EXPECT_TRUE(InputQuery("Backup", "Kijelölt elem szerkesztése", Value));
  EXPECT_EQ(Value, "Árvíztűrő");
}

TEST(RealDialogs, FileAndFolderDialogsWorkOnTheDiskAndGiveProgramPaths) {
  TempDir Tmp;
  std::filesystem::create_directories(Tmp.Path() / "Ber/Adat");
  vx::testing::WriteFileBytes(Tmp.Path() / "Ber/Adat/lista.lst", "x");
  ScopedEnv DriveC("VX_DRIVE_C", Tmp.Path().string());
  TRealDialogs Real;

  TOpenDialog Open(nullptr);
  // On disk the folder is "Ber/Adat"; the upper-case program path is expected to resolve to it.
  Open.SetInitialDir("C:\\BER\\ADAT");  // found without regard to case
  Open.SetFilter("Lista file|*.lst|Minden file|*.*");
  Open.SetOptions({ofFileMustExist});
  QString Shown;
  QStringList Filters;
  WhenModalShows([&](QWidget* Dialog) {
    auto* Box = qobject_cast<QFileDialog*>(Dialog);
    ASSERT_TRUE(Box);
    Shown = Box->directory().absolutePath();
    Filters = Box->nameFilters();
    Box->selectFile(QStringLiteral("lista.lst"));
    // The cast reaches QDialog's public accept, which dispatches virtually to the file dialog's
    // own accept.
    static_cast<QDialog*>(Box)->accept();  // as the dialog's own button does
  });
  ASSERT_TRUE(Open.Execute());
  EXPECT_EQ(Shown, QString::fromStdString((Tmp.Path() / "Ber/Adat").string()));
  // Each "name|pattern" pair of the filter becomes Qt's "name (pattern)" form.
  EXPECT_EQ(Filters, (QStringList{"Lista file (*.lst)", "Minden file (*.*)"}));
  // The returned program path follows the case on disk, not the case the initial folder was given
  // in.
  EXPECT_EQ(Open.FileName(), "C:\\Ber\\Adat\\lista.lst");

  std::string Dir = "C:\\Ber";
  WhenModalShows([&](QWidget* Dialog) {
    auto* Box = qobject_cast<QFileDialog*>(Dialog);
    ASSERT_TRUE(Box);
    EXPECT_EQ(Box->windowTitle(), Q("Könyvtár kiválasztása"));
    EXPECT_EQ(Box->labelText(QFileDialog::Accept), Q("&Kiválasztás"));
    EXPECT_EQ(Box->labelText(QFileDialog::Reject), Q("Mégsem"));
    EXPECT_EQ(Box->directory().absolutePath(), QString::fromStdString((Tmp.Path() / "Ber").string()));
    // Moving into the subfolder before accepting makes the dialog's current folder the result,
    // mapped back to a C: path.
    Box->setDirectory(QString::fromStdString((Tmp.Path() / "Ber/Adat").string()));  // the user goes in
    static_cast<QDialog*>(Box)->accept();  // as the dialog's own button does
  });
  ASSERT_TRUE(SelectDirectory(Dir, {}, 0));
  EXPECT_EQ(Dir, "C:\\Ber\\Adat");

  // The shell's chooser: centred on the screen, telling that it showed and what was chosen.
  TFolderRequest Request;
  Request.Caption = "Mentés helye";
  Request.Directory = "C:\\Ber";
  Request.CenterOnScreen = true;
  std::vector<std::string> Log;
  Request.Shown = [&] { Log.push_back("shown"); };
  Request.SelectionChanged = [&](const std::string& Folder) { Log.push_back(Folder); };
  QPoint Centre, ScreenCentre = QGuiApplication::primaryScreen()->geometry().center();
  WhenModalShows([&](QWidget* Dialog) {
    Centre = Dialog->geometry().center();
    Dialog->grab().save(QString::fromStdString(ShotFile("folder-dialog.png")));
    static_cast<QDialog*>(Dialog)->accept();
  });
  ASSERT_TRUE(DialogFactory()->FolderDialog(Request));
  EXPECT_EQ(Request.Directory, "C:\\Ber");
  // A tolerance of 2 pixels allows for rounding when the dialog's size is odd.
  EXPECT_LE((Centre - ScreenCentre).manhattanLength(), 2);
  // More selection changes may come between, so the test checks only the first entry, "shown", and
  // the last one, the folder the dialog opened in.
  ASSERT_GE(Log.size(), 2u);
  EXPECT_EQ(Log.front(), "shown");
  EXPECT_EQ(Log.back(), "C:\\Ber");
}

TEST(RealDialogs, TheFolderDialogOpensInTheFolderAskedForElseInTheHomeFolder) {
  TempDir Tmp, Home;
  std::filesystem::create_directories(Tmp.Path() / "Ber");
  ScopedEnv DriveC("VX_DRIVE_C", Tmp.Path().string());
  ScopedEnv HomeFolder("HOME", Home.Path().string());
  TRealDialogs Real;
  const struct {
    const char* Asked;
    std::filesystem::path Opened;
  } Cases[] = {
      {"C:\\BER", Tmp.Path() / "Ber"},
      {"", Home.Path()},
      {"C:\\nincs", Home.Path()},
      {"Q:\\", Home.Path()},  // a drive without a folder
  };
  // An existing folder opens even when asked in another case. An empty path, a missing folder, and
  // a drive with no folder behind it all open in HOME.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Asked);
    QString Opened;
    WhenModalShows([&](QWidget* Dialog) {
      Opened = qobject_cast<QFileDialog*>(Dialog)->directory().absolutePath();
      // Rejecting makes SelectDirectory return false; only the folder the dialog opened in is
      // checked.
      static_cast<QDialog*>(Dialog)->reject();
    });
    std::string Dir = C.Asked;
    EXPECT_FALSE(SelectDirectory(Dir, {}, 0));
    EXPECT_EQ(Opened, QString::fromStdString(C.Opened.string()));
  }
}

TEST(RealDialogs, TheSaveDialogSpeaksHungarianAndAsksBeforeAFileIsReplaced) {
  TempDir Tmp;
  vx::testing::WriteFileBytes(Tmp.Path() / "lista.lst", "x");
  ScopedEnv DriveC("VX_DRIVE_C", Tmp.Path().string());
  TRealDialogs Real;
  TSaveDialog Save(nullptr);
  Save.SetOptions({ofOverwritePrompt});
  // Each round: the file dialog takes the existing file it proposes; the
  // question is answered with Answer; a dialog shown again is cancelled.
  for (const char* Answer : {"&Nem", "&Igen"}) {
    SCOPED_TRACE(Answer);
    QString Title, Question, QuestionTitle;
    QStringList Labels, Buttons;
    int FileDialogs = 0;
    Save.SetFileName("C:\\lista.lst");
    // Held in a std::function so the nested callback can register it again for the file dialog
    // shown a second time.
    std::function<void(QWidget*)> OnFileDialog = [&](QWidget* Dialog) {
      auto* Box = qobject_cast<QFileDialog*>(Dialog);
      ASSERT_TRUE(Box);
      // The second showing is rejected at once, which ends Save.Execute with false.
      if (++FileDialogs > 1) return Box->reject();
      Title = Box->windowTitle();
      for (auto L : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType, QFileDialog::Accept,
                     QFileDialog::Reject})
        Labels << Box->labelText(L);
      // Columns 0 and 3 of the file list's header are expected to be the name and modified-time
      // titles.
      for (int Column : {0, 3})  // the columns' titles
        Labels << Box->findChild<QTreeView*>()->model()->headerData(Column, Qt::Horizontal).toString();
      Box->grab().save(QString::fromStdString(ShotFile("save-dialog.png")));
      // With ofOverwritePrompt, accepting an existing file raises the question while the file
      // dialog is still open, so its callback must be registered before accept.
      WhenModalShows([&](QWidget* Asked) {
        auto* Message = qobject_cast<QMessageBox*>(Asked);
        ASSERT_TRUE(Message);
        QuestionTitle = Message->windowTitle();
        Question = Message->text();
        Buttons = ButtonTexts(Message);
        // No is the default, so pressing Enter does not replace the file.
        EXPECT_EQ(Message->defaultButton()->text(), Q("&Nem"));
        Message->grab().save(QString::fromStdString(ShotFile("replace-question.png")));
        // Registered before the click, so the file dialog that No brings back is caught.
        if (std::string(Answer) == "&Nem") WhenModalShows(OnFileDialog);  // shown again
        ButtonWithText(Message, Q(Answer))->click();
      });
      static_cast<QDialog*>(Box)->accept();  // as the dialog's own button does
    };
    WhenModalShows(OnFileDialog);
    const bool Chosen = Save.Execute();
    EXPECT_EQ(Title, Q("Mentés másként"));
    EXPECT_EQ(Labels, (QStringList{Q("Hely:"), Q("Fájl&név:"), Q("Fájltípus:"), Q("M&entés"), Q("Mégsem"), Q("Név"),
                                   Q("Módosítva")}));
    EXPECT_EQ(QuestionTitle, Q("Mentés másként"));
    // The question names the file by its program path, not by its path on disk.
    EXPECT_EQ(Question, Q("C:\\lista.lst már létezik.\nLecseréli?"));
    EXPECT_EQ(Buttons, (QStringList{Q("&Igen"), Q("&Nem")}));
    if (std::string(Answer) == "&Nem") {
      EXPECT_FALSE(Chosen);
      EXPECT_EQ(FileDialogs, 2) << "No shows the file dialog again";
    } else {
      EXPECT_TRUE(Chosen);
      EXPECT_EQ(FileDialogs, 1);
      EXPECT_EQ(Save.FileName(), "C:\\lista.lst");
    }
    // Pending events left by the closed dialogs are processed before the next round begins.
    QApplication::processEvents();
  }
}

TEST(RealDialogs, PrintDialogOffersThePrintersPapersAndPages) {
  TTwoPrinters P;
  TRealDialogs Real;
  TPrintDialog Dlg(nullptr);
  Dlg.SetMinPage(1);
  Dlg.SetMaxPage(9);
  Dlg.SetFromPage(3);
  Dlg.SetToPage(3);
  Dlg.SetOptions({poPageNums});
  QStringList FirstPapers, SecondPapers, Labels, Buttons;
  QString Title;
  bool SelectionEnabled = true;
  WhenModalShows([&](QWidget* Dialog) {
    auto Combos = Dialog->findChildren<QComboBox*>();
    // The first combo is taken as the printer and the second as the paper, so at least two are
    // needed before indexing.
    ASSERT_GE(Combos.size(), 2);
    auto Items = [](QComboBox* C) {
      QStringList L;
      for (int I = 0; I < C->count(); ++I) L << C->itemText(I);
      return L;
    };
    FirstPapers = Items(Combos[1]);
    // Switching the printer refills the paper combo, so SecondPapers is read after the switch.
    Combos[0]->setCurrentIndex(1);  // "Második"
    SecondPapers = Items(Combos[1]);
    Combos[1]->setCurrentText(QStringLiteral("A5"));
    // The spin boxes are taken in order as copies, from and to; only copies and "to" are changed,
    // so the "from" page stays 3.
    Dialog->findChildren<QSpinBox*>()[0]->setValue(2);  // copies
    for (QRadioButton* R : Dialog->findChildren<QRadioButton*>()) {
      if (R->text() == Q("&Oldalak")) R->setChecked(true);
      // The selection choice is expected to be disabled because the options lack poSelection.
      if (R->text() == Q("Ki&jelölt rész")) SelectionEnabled = R->isEnabled();
    }
    Dialog->findChildren<QSpinBox*>()[2]->setValue(5);  // to
    Title = Dialog->windowTitle();
    // Label and group-box texts are gathered together and checked with contains, so extra labels
    // do not fail the test.
    for (QLabel* L : Dialog->findChildren<QLabel*>()) Labels << L->text();
    for (QGroupBox* G : Dialog->findChildren<QGroupBox*>()) Labels << G->title();
    Buttons = ButtonTexts(Dialog);
    Dialog->grab().save(QString::fromStdString(ShotFile("print-dialog.png")));
    static_cast<QDialog*>(Dialog)->accept();
  });
  ASSERT_TRUE(Dlg.Execute());
  EXPECT_TRUE(FirstPapers.contains(QStringLiteral("A4")));
  EXPECT_TRUE(SecondPapers.contains(QStringLiteral("A5")));
  EXPECT_FALSE(SelectionEnabled);  // without poSelection
  EXPECT_EQ(Dlg.Copies(), 2);
  EXPECT_EQ(Dlg.PrintRange(), prPageNums);
  EXPECT_EQ(Dlg.FromPage(), 3);
  EXPECT_EQ(Dlg.ToPage(), 5);
  EXPECT_EQ(Printer()->Printers()->Strings(Printer()->PrinterIndex()), "Második");
  EXPECT_EQ(Printer()->PaperName(), "A5");
  EXPECT_EQ(Title, Q("Nyomtatás"));
  for (const char* L : {"Nyomtató", "&Név:", "Papír&méret:", "Tájolás:", "&Példányszám:", "&Kétoldalas:",
                        "Nyomtatási tartomány", "ettől:", "eddig:"})
    EXPECT_TRUE(Labels.contains(Q(L))) << L;
  for (const char* B : {"&Rendben", "Mégsem", "&Álló", "&Fekvő", "Szét&válogatás", "Ö&sszes"})
    EXPECT_TRUE(Buttons.contains(Q(B))) << B;
}

}  // namespace
}  // namespace vx
