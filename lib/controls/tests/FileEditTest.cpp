// The file-name and folder edits: the file name read from and written to
// the text, the dialogs their button opens (answered by a script), files
// dropped on them, and typed names kept to what the DOS programs can open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <filesystem>
#include <fstream>

#include "ControlsTestSupport.h"
#include "controls/VxToolEdit.h"
#include "rtl/FilePaths.h"
#include "rtl/TextConv.h"
#include "testing/DialogScript.h"
#include "testing/TestSupport.h"
#include "testing/ui/UiTestSupport.h"

namespace vx {
namespace {

using namespace vx::test;

// A form with a file-name edit, a folder edit and a button to leave them
// for; a folder of files on the disk (names in the program's form).
struct TFileForm {
  // The form owns the three controls, so they go away with it. Log collects the drop events in the
  // order they fire.
  std::unique_ptr<TForm> Form = NewTestForm(320, 160);
  TVxFilenameEdit* File = new TVxFilenameEdit(Form.get());
  TVxFolderEdit* Folder = new TVxFolderEdit(Form.get());
  TTestButton* Button = new TTestButton(Form.get());
  vx::testing::TempDir Dir;
  std::vector<std::string> Log;

  // Parents and bounds put the controls on the form so that clicks and focus changes reach them.
  // Both edits get the same logging handlers.
  TFileForm() {
    File->SetParent(Form.get());
    File->SetBounds(10, 10, 200, 21);
    Folder->SetParent(Form.get());
    Folder->SetBounds(10, 50, 200, 21);
    Button->SetParent(Form.get());
    Button->SetBounds(10, 100, 75, 25);
    // The cast to the shared base lets one loop install the handlers on both edit kinds.
    for (TVxCustomFileDirEdit* E : {static_cast<TVxCustomFileDirEdit*>(File), static_cast<TVxCustomFileDirEdit*>(Folder)}) {
      E->OnBeforeDropFile = [this](TObject*) { Log.push_back("before"); };
      E->OnDropFile = [this](TObject*, const std::string& Name, int Index) {
        // Only the name part is logged, so the log does not depend on where the temporary folder
        // lies.
        Log.push_back(std::to_string(Index) + " " + ExtractFileName(Name));
      };
      E->OnAfterDropFile = [this](TObject*) { Log.push_back("after"); };
    }
  }
  // A file (and its folders) made in the fixture's folder; its path in the program's form.
  std::string Make(const std::string& RelPath) {
    // RelPath is in the program's text form and is converted before touching the disk; the
    // returned path is converted back.
    std::filesystem::path P = Dir.Path() / AnsiToUtf8(RelPath);
    std::filesystem::create_directories(P.parent_path());
    // One byte is enough to make the file exist for the existence checks in the edits.
    std::ofstream(P) << "x";
    return FileNameFromDisk(P.string());
  }
  std::string Path(const std::string& RelPath = "") {
    std::string Base = FileNameFromDisk(Dir.Path().string());
    return RelPath.empty() ? Base : Base + "/" + RelPath;
  }
  void Show() {
    Form->Show();
    QApplication::processEvents();
  }
};

TEST(FilenameEdit, FileNameReadsTheProgramOfTheText) {
  TFileForm F;
  // The file must really exist: a blank in an unquoted path is kept only for an existing file.
  std::string Blank = F.Make("a b/prog.exe");
  const struct {
    std::string Text, FileName;
  } Cases[] = {
      {"\"C:\\Program Files\\Abev\\abev.exe\" -i@lista", "C:\\Program Files\\Abev\\abev.exe"},
      {"C:\\ABEV\\ABEV.EXE /x", "C:\\ABEV\\ABEV.EXE"},
      {Blank, Blank},  // an existing file whose path holds a blank is taken whole
      {"", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    F.File->SetText(C.Text);
    EXPECT_EQ(F.File->FileName(), C.FileName);
  }
}

TEST(FilenameEdit, FileNameWritesAValidNameQuotedWhenItHoldsABlank) {
  const struct {
    std::string Value, Text;
  } Cases[] = {
      {"C:\\Program Files\\abev.exe", "\"C:\\Program Files\\abev.exe\""},
      {"\"C:\\Program Files\\abev.exe\"", "\"C:\\Program Files\\abev.exe\""},
      {"C:\\ABEV\\ABEV.EXE", "C:\\ABEV\\ABEV.EXE"},
      {"", ""},
  };
  TFileForm F;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Value);
    F.File->SetFileName(C.Value);
    EXPECT_EQ(F.File->Text(), C.Text);
  }
  // Each bad name is refused with EComboEditError and leaves the text it found, here "marad.exe".
  for (std::string Bad : {"C:\\a<b.exe", "C:\\[x].exe", "C:\\ABEV\\"}) {
    SCOPED_TRACE(Bad);
    F.File->SetText("marad.exe");
    try {
      F.File->SetFileName(Bad);
      ADD_FAILURE() << "no error";
    } catch (const EComboEditError& E) {
      EXPECT_EQ(E.Message(), "Helytelen file név (" + Bad + ")");
    }
    EXPECT_EQ(F.File->Text(), "marad.exe");
  }
}

TEST(FilenameEdit, TheButtonsDialogStartsAtTheFileAndPutsTheChoiceIntoTheText) {
  TFileForm F;
  std::string Old = F.Make("regi/adat.dbf");
  std::string Chosen = F.Make("új mappa/abev.exe");
  std::string Plain = F.Make("uj/abev.exe");
  F.File->SetText(Old);
  F.Show();
  vx::testing::TScriptedDialogs Script;
  Script.Open({Chosen});
  // The dialog offers the current file and its folder. The choice holds a blank and comes back
  // quoted; it also becomes the new start folder and moves the focus into the edit.
  ClickAt(F.File->Button(), 5, 5);
  ASSERT_EQ(Script.Requests().size(), 1u);
  EXPECT_EQ(Script.Requests()[0].Kind, dkOpenDialog);
  EXPECT_EQ(Script.Requests()[0].Caption, "Browse");
  EXPECT_EQ(Script.Requests()[0].Text, "*.*");
  EXPECT_EQ(Script.Requests()[0].Value, Old);
  EXPECT_EQ(Script.Requests()[0].InitialDir, ExtractFilePath(Old));
  EXPECT_EQ(F.File->Text(), "\"" + Chosen + "\"");
  EXPECT_EQ(F.File->InitialDir(), ExtractFilePath(Chosen));
  EXPECT_EQ(F.File->FileName(), Chosen);
  EXPECT_EQ(F.File->LongName(), "abev.exe");
  EXPECT_TRUE(F.File->Focused());

  Script.Open({Plain});
  F.File->EditButtonClick();
  EXPECT_EQ(F.File->Text(), Plain);

  // Cancelled, the text stays, unless the after-event takes a name anyway.
  Script.Cancel(dkOpenDialog);
  F.File->EditButtonClick();
  EXPECT_EQ(F.File->Text(), Plain);
  F.File->OnAfterDialog = [](TObject*, std::string& Name, bool& Action) {
    Name = "C:\\ABEV\\ABEV.EXE";
    Action = true;
  };
  Script.Cancel(dkOpenDialog);
  F.File->EditButtonClick();
  EXPECT_EQ(F.File->Text(), "C:\\ABEV\\ABEV.EXE");

  // The before-event may cancel: no dialog.
  F.File->OnBeforeDialog = [](TObject*, std::string&, bool& Action) { Action = false; };
  F.File->EditButtonClick();
  // Four requests: the click, the plain choice and two cancels. The vetoed call adds none.
  EXPECT_EQ(Script.Requests().size(), 4u);
}

TEST(FilenameEdit, ADialogOfAnotherKindKeepsTheSettings) {
  TVxFilenameEdit E(nullptr);
  E.SetFilter("Abev program|Abev*.exe");
  E.SetInitialDir("C:\\Program Files");
  E.SetDialogOptions(TOpenOptions{ofHideReadOnly, ofFileMustExist});
  E.SetDefaultExt("*.exe");
  // dkSave opens a save dialog but keeps the filter, start folder and options set for opening.
  E.SetDialogKind(dkSave);
  E.SetText("C:\\x.exe");
  vx::testing::TScriptedDialogs Script;
  Script.Save("C:\\y.exe");
  E.EditButtonClick();
  ASSERT_EQ(Script.Requests().size(), 1u);
  EXPECT_EQ(Script.Requests()[0].Kind, dkSaveDialog);
  EXPECT_EQ(Script.Requests()[0].Text, "Abev program|Abev*.exe");
  EXPECT_EQ(Script.Requests()[0].InitialDir, "C:\\Program Files");
  EXPECT_EQ(E.DialogOptions(), (TOpenOptions{ofHideReadOnly, ofFileMustExist}));
  EXPECT_EQ(E.Text(), "C:\\y.exe");
  // The filter was changed from its default, so it counts as stored; the untouched title does not.
  EXPECT_TRUE(E.IsFilterStored());
  EXPECT_FALSE(E.IsDialogTitleStored());
}

TEST(FolderEdit, TheButtonsDialogStartsAtTheFolderOrTheRoot) {
  TFileForm F;
  F.Make("adat/x.dbf");
  const struct {
    const char* Name;
    std::string Text, InitialDir;
    TDirDialogKind Kind;
    std::string Offered;
  } Cases[] = {
      {"an existing folder", F.Path("adat"), "", dkVCL, F.Path("adat")},
      {"an empty text and no start folder: the root", "", "", dkVCL, "\\"},
      {"an empty text: the start folder", "", F.Path(), dkWin32, F.Path()},
      {"a missing folder: the root", F.Path("nincs"), F.Path(), dkVCL, "\\"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    F.Show();
    F.Folder->SetText(C.Text);
    F.Folder->SetInitialDir(C.InitialDir);
    F.Folder->SetDialogKind(C.Kind);
    F.Folder->SetDialogText("Válasszon mappát");
    vx::testing::TScriptedDialogs Script;
    Script.Folder(F.Path());
    F.Folder->EditButtonClick();
    ASSERT_EQ(Script.Requests().size(), 1u);
    EXPECT_EQ(Script.Requests()[0].Kind, dkFolderDialog);
    EXPECT_EQ(Script.Requests()[0].Value, C.Offered);
    EXPECT_EQ(Script.Requests()[0].Caption, C.Kind == dkWin32 ? "Válasszon mappát" : "");
    EXPECT_EQ(F.Folder->Text(), F.Path());
    EXPECT_EQ(F.Folder->InitialDir(), F.Path());
  }
}

TEST(FolderEdit, ReadOnlyOpensItsDialogOnlyWithAlwaysEnable) {
  TFileForm F;
  F.Folder->SetReadOnly(true);
  F.Folder->SetText("C:\\ADAT");
  F.Show();
  vx::testing::TScriptedDialogs Script;
  // The read-only edit ignores its button until AlwaysEnable is set.
  ClickAt(F.Folder->Button(), 5, 5);
  EXPECT_TRUE(Script.Requests().empty());
  F.Folder->SetAlwaysEnable(true);
  Script.Folder(F.Path());
  ClickAt(F.Folder->Button(), 5, 5);
  EXPECT_EQ(Script.Requests().size(), 1u);
  EXPECT_EQ(F.Folder->Text(), F.Path());
}

TEST(FolderEdit, MultipleDirsAppendsChosenAndDroppedFolders) {
  TFileForm F;
  std::string A = F.Make("a/1.txt"), B = F.Make("b/2.txt"), C = F.Make("c/3.txt");
  F.Folder->SetAcceptDropFiles(true);
  F.Show();
  EXPECT_TRUE(F.Folder->AcceptsDropFiles());
  // Without MultipleDirs only the first file's folder is taken and reported, though the drop holds
  // three.
  F.Folder->DispatchDrop({{A, B, C}, {}});
  EXPECT_EQ(F.Folder->Text(), F.Path("a"));
  EXPECT_EQ(F.Log, (std::vector<std::string>{"before", "0 1.txt", "after"}));

  F.Log.clear();
  F.Folder->SetMultipleDirs(true);
  F.Folder->SetText("");
  // With MultipleDirs every dropped file's folder is joined with ";", each reported with its index
  // between the before and after events.
  F.Folder->DispatchDrop({{A, B, C}, {}});
  EXPECT_EQ(F.Folder->Text(), F.Path("a") + ";" + F.Path("b") + ";" + F.Path("c"));
  EXPECT_EQ(F.Log, (std::vector<std::string>{"before", "0 1.txt", "1 2.txt", "2 3.txt", "after"}));
  EXPECT_EQ(F.Folder->LongName(), F.Folder->Text());

  // A chosen folder is appended after the text (nothing selected).
  F.Folder->SetFocus();
  // The caret at the end and nothing selected make the chosen folder be appended after a ";".
  F.Folder->SetSelStart(static_cast<int>(F.Folder->Text().size()));
  vx::testing::TScriptedDialogs Script;
  Script.Folder(F.Path());
  F.Folder->EditButtonClick();
  EXPECT_EQ(F.Folder->Text(), F.Path("a") + ";" + F.Path("b") + ";" + F.Path("c") + ";" + F.Path());

  // A path longer than 255 characters is taken whole.
  std::string Long = "C:\\" + std::string(300, 'm');
  F.Folder->SetMultipleDirs(false);
  F.Folder->DispatchDrop({{Long}, {}});
  EXPECT_EQ(F.Folder->Text(), Long);
}

TEST(FilenameEdit, DroppedFilesWithMultiSelect) {
  TFileForm F;
  std::string A = F.Make("a.txt"), B = F.Make("b c.txt");
  F.File->SetAcceptDropFiles(true);
  F.File->DispatchDrop({{A, B}, {}});
  // Without multi-select only the first name is taken and FileList stays empty.
  EXPECT_EQ(F.File->Text(), A);
  EXPECT_EQ(F.File->FileList()->Count(), 0);

  F.File->SetDialogOptions(TOpenOptions{ofAllowMultiSelect});
  F.File->DispatchDrop({{B, A}, {}});
  // The first dropped name holds a blank and is quoted; FileList keeps every dropped name, and
  // turning the option off empties it.
  EXPECT_EQ(F.File->Text(), "\"" + B + "\"");
  ASSERT_EQ(F.File->FileList()->Count(), 2);
  EXPECT_EQ(F.File->FileList()->Strings(1), A);
  F.File->SetDialogOptions(TOpenOptions{});
  EXPECT_EQ(F.File->FileList()->Count(), 0);
}

// Types the characters into the focused window as the keyboard would (letters beyond ASCII too).
void TypeUnicode(const QString& Text) {
  // Each character is sent as key text with Qt::Key_unknown, so the edit receives characters that
  // have no key code.
  for (QChar Ch : Text)
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(Ch), Qt::NoModifier);
}

TEST(FileDirEdits, TypedNamesAreKeptToTheDosCodePageAndFoldersLoseTheirQuotes) {
  TFileForm F;
  F.Show();
  F.File->SetFocus();
  // "Ő" fits and is kept, while "©" is replaced by "c".
  TypeUnicode(QString::fromUtf16(u"ŐZ©"));
  EXPECT_EQ(F.File->Text(), "ŐZc");

  F.Folder->SetFocus();
  TypeUnicode(QString::fromUtf16(u"\"C:\\Új mappa\""));
  // The quotes stay while typing and are removed only when the focus leaves. With MultipleDirs
  // each name in the list loses its own quotes.
  EXPECT_EQ(F.Folder->Text(), "\"C:\\Új mappa\"");
  F.Button->SetFocus();
  EXPECT_EQ(F.Folder->Text(), "C:\\Új mappa");
  F.Folder->SetMultipleDirs(true);
  F.Folder->SetText("\"C:\\A B\";C:\\C;\"D:\\E F\"");
  F.Folder->SetFocus();
  F.Button->SetFocus();
  EXPECT_EQ(F.Folder->Text(), "C:\\A B;C:\\C;D:\\E F");
}

}  // namespace
}  // namespace vx
