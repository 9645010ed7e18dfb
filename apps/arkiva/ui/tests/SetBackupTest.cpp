// The set list and the set editor over a real sets file: names, copying and
// pasting, two programs on one file, saves that fail, and the editor's
// binding of controls to the set's elements (loading, writing back,
// defaults, the timer's lists, order by drag, duplicate names, read-only,
// the refused output folder).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <Qt>

#include "arkiva/VxThreadSave.h"
#include "arkiva/VxTreeData.h"
#include "arkiva/ui/VxSetBackupDlg.h"
#include "arkiva/ui/VxSetBackupForm.h"
#include "arkiva/ui/VxTreeView.h"
#include "arkiva/ui/VxUtilVcl.h"
#include "controls/VxToolEdit.h"
#include "core/PathUtil.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DateTime.h"
#include "rtl/NumConv.h"
#include "rtl/SingleInstance.h"
#include "rtl/StringList.h"
#include "rtl/TextConv.h"
#include "rtl/Thread.h"
#include "testing/DialogScript.h"
#include "testing/TestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/CheckLst.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"
#include "ui/Snapshot.h"
#include "ui/Spin.h"
#include "ui/StdCtrls.h"

namespace vx {
namespace {

struct TSetsFixture : ::testing::Test {
  vx::testing::TempDir Dir;
  vx::testing::TScriptedDialogs Script;
  TVxSetBackupDlg Dlg{nullptr};
  std::string Xml = Dir.File("Arkiva.Xml");

  TSetsFixture() {
    vx::testing::WriteFileBytes(Xml,
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Saving>"
                                "<Item Name=\"Napi\"><OutputFolder>C:\\Mentes</OutputFolder>"
                                "<AddFiles><Item Name=\"C:\\Adat\\*.*\"/></AddFiles>"
                                "<TimerList><Item Name=\"Reggel\"><TimerType>1</TimerType><Dows>5</Dows>"
                                "<Months>6</Months></Item></TimerList></Item>"
                                "<Item Name=\"Heti\"/><Item Name=\"Havi (2)\"/></Saving>\n");
    Dlg.SetFileName(Xml);
  }
  std::string File() { return vx::testing::ReadFileBytes(Xml); }
  std::vector<std::string> Names() {
    TStringList L;
    Dlg.GetSetNames(&L);
    std::vector<std::string> R;
    for (int I = 0; I < L.Count(); ++I) R.push_back(L.Strings(I));
    return R;
  }
  TVxTreeDataNode* Set(const std::string& Name) { return Dlg.GetSetNode(Name); }
  std::string Element(TVxTreeDataNode* Node, const std::string& Name) {
    TVxTreeDataNode* C = Node->FindNode(Name);
    return C ? C->Value() : "<none>";
  }
  // Runs Steps inside the editor's modal loop, then closes it.
  void Edit(const std::string& SetName, const std::function<void(TVxSetBackupForm*)>& Steps) {
    Dlg.SetSelect(SetName);
    TThread::Queue([&] {
      TVxSetBackupForm* F = Dlg.Form();
      try {
        Steps(F);
      } catch (const std::exception& E) {
        ADD_FAILURE() << E.what();
      }
      F->Close();
    });
    Dlg.Execute();
  }
};

TEST_F(TSetsFixture, NamesStayUniqueAndSelectFollowsRenames) {
  struct Case {
    const char* Name;
    const char* Unique;
  } Cases[] = {{"Uj", "Uj"}, {"Napi", "Napi (1)"}, {"napi", "napi (1)"}, {"Havi (2)", "Havi (1)"}};
  for (const Case& C : Cases) EXPECT_EQ(Dlg.UniqueSetName(C.Name), C.Unique) << C.Name;
  Dlg.AddSet("Napi (1)");
  EXPECT_EQ(Dlg.UniqueSetName("Napi"), "Napi (2)");
  EXPECT_NE(File().find("Napi (1)"), std::string::npos);  // saved at once

  EXPECT_THROW(Dlg.AddSet("HETI"), EVxSetError);
  // A blank name would write the history outside any section and name the archive ".Zip".
  for (const char* Blank : {"", "   ", "\t"}) {
    SCOPED_TRACE(std::string("'") + Blank + "'");
    for (const auto& Refused : std::vector<std::function<void()>>{[&] { Dlg.AddSet(Blank); },
                                                                    [&] { Dlg.RenameSet("Heti", Blank); }}) {
      try {
        Refused();
        ADD_FAILURE();
      } catch (const EVxSetError& E) {
        EXPECT_EQ(E.Message(), "A mentés neve nem lehet üres");
      }
    }
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"Napi", "Heti", "Havi (2)", "Napi (1)"}));
  Dlg.SetSelect("Heti");
  Dlg.RenameSet("Heti", "HETI");  // the same name in capitals is allowed
  EXPECT_EQ(Dlg.Select(), "HETI");
  Dlg.RenameSet("heti", "Hetente");  // Select follows only an exact match
  EXPECT_EQ(Dlg.Select(), "HETI");
  try {
    Dlg.RenameSet("Hetente", "Napi");
    ADD_FAILURE();
  } catch (const EVxSetError& E) {
    EXPECT_EQ(E.Message(), "Már létező mentés (Napi)");
  }
  Dlg.SetSelect("Napi");
  Dlg.DeleteSet("Napi");
  EXPECT_EQ(Dlg.Select(), "");
  try {
    Dlg.GetSetNode("Napi");
    ADD_FAILURE();
  } catch (const EVxSetError& E) {
    EXPECT_EQ(E.Message(), "Nem létező mentés (Napi)");
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"Hetente", "Havi (2)", "Napi (1)"}));
  EXPECT_THROW(Dlg.SetFileName(Dir.File("nincs.Xml")), EVxSetError);

  Dlg.SetAutoSave(false);
  std::string Before = File();
  Dlg.AddSet("Csak a fában");
  EXPECT_EQ(File(), Before);
}

// Two programs on one sets file: the other program ("there") changes the
// file, then this one ("here"), whose copy is older, saves a change of its
// own. The file ends with both changes; where both changed one set, the
// other's version stays and the user here is told which set.
TEST_F(TSetsFixture, TwoProgramsOnOneFileWriteOverEachOthersChanges) {
  using TStep = std::function<void(TVxSetBackupDlg&)>;
  auto Put = [](const char* SetName, const char* Folder) -> TStep {
    return [=](TVxSetBackupDlg& D) {
      D.GetSetNode(SetName)->Node("OutputFolder")->SetValue(Folder);
      D.AutoSaveFile();
    };
  };
  auto Add = [](const char* SetName) -> TStep { return [=](TVxSetBackupDlg& D) { D.AddSet(SetName); }; };
  auto Delete = [](const char* SetName) -> TStep { return [=](TVxSetBackupDlg& D) { D.DeleteSet(SetName); }; };
  struct Case {
    const char* What;
    TStep There, Here;
    const char* File;  // each set of the file afterwards, with its output folder
    const char* Told;  // the set the user here is told of; nullptr for none
  } Cases[] = {
      {"a set added there, another changed here", Add("Uj"), Put("Heti", "D:\\Itt"),
       "Napi:C:\\Mentes Heti:D:\\Itt Havi (2): Uj:", nullptr},
      {"one set changed there, another here", Put("Napi", "D:\\Ott"), Put("Heti", "D:\\Itt"),
       "Napi:D:\\Ott Heti:D:\\Itt Havi (2):", nullptr},
      {"one set changed in both", Put("Napi", "D:\\Ott"), Put("Napi", "D:\\Itt"), "Napi:D:\\Ott Heti: Havi (2):",
       "Napi"},
      {"one set changed alike in both", Put("Napi", "D:\\Ott"), Put("Napi", "D:\\Ott"),
       "Napi:D:\\Ott Heti: Havi (2):", nullptr},
      {"a set removed there and changed here", Delete("Heti"), Put("Heti", "D:\\Itt"), "Napi:C:\\Mentes Havi (2):",
       "Heti"},
      {"a set removed there, another changed here", Delete("Heti"), Put("Napi", "D:\\Itt"),
       "Napi:D:\\Itt Havi (2):", nullptr},
      {"a set renamed there, one added here",
       [](TVxSetBackupDlg& D) { D.RenameSet("Heti", "Hetente"); }, Add("Uj"),
       "Napi:C:\\Mentes Havi (2): Hetente: Uj:", nullptr},
      {"a set changed there and removed here", Put("Heti", "D:\\Ott"), Delete("Heti"), "Napi:C:\\Mentes Havi (2):",
       nullptr},
      // The editor adds the lists a set lacks when it shows the set: no change.
      {"a set changed there and shown in the editor here", Put("Napi", "D:\\Ott"),
       [&](TVxSetBackupDlg& D) {
         for (const char* List : {"AddFiles", "ExtractFiles", "BeginFuncList"}) D.GetSetNode("Napi")->Node(List);
         Put("Heti", "D:\\Itt")(D);
       },
       "Napi:D:\\Ott Heti:D:\\Itt Havi (2):", nullptr},
  };
  const std::string Start = File();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    vx::testing::WriteFileBytes(Xml, Start);
    TVxSetBackupDlg There(nullptr), Here(nullptr);
    There.SetFileName(Xml);
    Here.SetFileName(Xml);
    C.There(There);
    size_t Asked = Script.Requests().size();
    if (C.Told) Script.Answer(mrOk);
    C.Here(Here);
    // What each program then holds, and what the file holds.
    auto Sets = [](TVxSetBackupDlg& D) {
      TStringList Names;
      D.GetSetNames(&Names);
      std::string Text;
      for (int I = 0; I < Names.Count(); ++I) {
        if (I) Text += ' ';
        Text += Names[I] + ":" + D.GetSetNode(Names[I])->NodeText("OutputFolder", "");
      }
      return Text;
    };
    TVxSetBackupDlg Reader(nullptr);
    Reader.SetFileName(Xml);
    EXPECT_EQ(Sets(Reader), C.File);
    EXPECT_EQ(Sets(Here), C.File);
    ASSERT_EQ(Script.Requests().size(), Asked + (C.Told ? 1 : 0));
    if (C.Told) {
      EXPECT_EQ(Script.Requests().back().Text,
                std::string("A(z) ") + C.Told +
                    " mentést közben egy másik program is megváltoztatta: annak változata maradt meg, az itteni "
                    "változtatás nem került a fájlba.");
    }
  }
}

// The set open in the editor here, changed there meanwhile: the save of the
// editor's change keeps the other's version, the user is told, and the
// editor shows what the file holds.
TEST_F(TSetsFixture, TheEditorShowsTheOtherProgramsVersionOfItsSet) {
  Edit("Napi", [&](TVxSetBackupForm* F) {
    TVxSetBackupDlg There(nullptr);
    There.SetFileName(Xml);
    There.GetSetNode("Napi")->Node("OutputFolder")->SetValue("D:\\Ott");
    There.AutoSaveFile();
    auto* Folder = static_cast<TCustomEdit*>(F->BoundControl(F->SavePage, "OutputFolder"));
    ASSERT_EQ(Folder->Text(), "C:\\Mentes");
    Folder->SetText("D:\\Itt");
    Script.Answer(mrOk);
    F->FlushSave();
    ASSERT_FALSE(Script.Requests().empty());
    EXPECT_NE(Script.Requests().back().Text.find("A(z) Napi mentést"), std::string::npos);
    EXPECT_EQ(Folder->Text(), "D:\\Ott");
  });
  EXPECT_NE(File().find("D:\\Ott"), std::string::npos);
  EXPECT_EQ(File().find("D:\\Itt"), std::string::npos);
}

// A change whose save fails is undone, whatever makes the save fail: the
// list and the editor show what the file holds, the user is told why in
// Hungarian, naming the file, and the next save that works writes its own
// change only, never the one the user was told had failed.
TEST_F(TSetsFixture, AChangeWhoseSaveFailsIsUndoneAndNeverWrittenLater) {
  const std::string Start = File(), Lock = Xml + ".lock", Folder = Dir.Path().string();
  const std::string Undone = "\nA változtatás nem került a fájlba, ezért a program visszavonta.";
  std::optional<vx::testing::ObeyFilePermissions> AsAUser;
  std::unique_ptr<TLockFileHolder> Other;
  struct Case {
    const char* What;
    std::function<void()> Cause, Change;
    std::string Told;
  } Cases[] = {
      {"the folder cannot be written, no lock file yet",
       [&] {
         ::chmod(Folder.c_str(), 0555);
         AsAUser.emplace();
       },
       [] {}, "A(z) " + Xml + " fájl nem menthető, mert a zárolófájlja (" + Lock +
                  ") nem hozható létre: nincs hozzá jogosultság." + Undone},
      {"the folder cannot be written, the lock file made earlier",
       [&] {
         vx::testing::WriteFileBytes(Lock, "");
         ::chmod(Folder.c_str(), 0555);
         AsAUser.emplace();
       },
       [] {}, "A(z) " + Xml + " fájl nem menthető, mert nincs hozzá jogosultság." + Undone},
      {"another program holds the file's lock", [&] { Other = std::make_unique<TLockFileHolder>(Lock); }, [] {},
       "A(z) " + Xml + " fájlt egy másik program tartja lefoglalva, ezért semmi sem került mentésre." + Undone},
      {"the file is read-only", [&] { ::chmod(Xml.c_str(), 0444); }, [] {},
       "A(z) " + Xml + " fájl nem menthető, mert csak olvasható." + Undone},
  };
  // Each cause meets each kind of change: a set added, deleted, renamed
  // (the one the editor would show), or changed as the editor changes it.
  using TChange = std::function<void(TVxSetBackupDlg&)>;
  const std::vector<std::pair<const char*, TChange>> Changes = {
      {"add", [](TVxSetBackupDlg& D) { D.AddSet("Mentés"); }},
      {"delete", [](TVxSetBackupDlg& D) { D.DeleteSet("Heti"); }},
      {"rename", [](TVxSetBackupDlg& D) { D.RenameSet("Napi", "Reggel"); }},
      {"edit",
       [](TVxSetBackupDlg& D) {
         D.GetSetNode("Napi")->Node("OutputFolder")->SetValue("D:\\Itt");
         D.AutoSaveFile();
       }},
  };
  auto Sets = [](TVxSetBackupDlg& D) {
    TStringList Names;
    D.GetSetNames(&Names);
    std::string Text;
    for (int I = 0; I < Names.Count(); ++I)
      Text += Names[I] + ":" + D.GetSetNode(Names[I])->NodeText("OutputFolder", "") + " ";
    return Text;
  };
  for (const Case& C : Cases)
    for (const auto& [Kind, Change] : Changes) {
      SCOPED_TRACE(std::string(C.What) + ", " + Kind);
      vx::testing::WriteFileBytes(Xml, Start);
      std::filesystem::remove(Lock);
      TVxSetBackupDlg Here(nullptr);
      Here.SetFileName(Xml);
      Here.SetSelect("Napi");
      Here.SetLockWait(std::chrono::milliseconds(100));
      const std::string Before = Sets(Here);
      C.Cause();
      try {
        Change(Here);
        ADD_FAILURE() << "saved";
      } catch (const EVxSetError& E) {
        EXPECT_EQ(E.Message(), C.Told);
      }
      EXPECT_EQ(Sets(Here), Before);
      EXPECT_EQ(Here.Select(), "Napi");
      // The cause gone, the next change is saved alone.
      AsAUser.reset();
      Other.reset();
      ::chmod(Folder.c_str(), 0755);
      ::chmod(Xml.c_str(), 0644);
      EXPECT_EQ(File(), Start);
      Here.AddSet("Később");
      EXPECT_EQ(Sets(Here), Before + "Később: ");
      TVxSetBackupDlg Reader(nullptr);
      Reader.SetFileName(Xml);
      EXPECT_EQ(Sets(Reader), Before + "Később: ");
    }

  // In the editor: the edit shows the file's value again.
  vx::testing::WriteFileBytes(Xml, Start);
  ::chmod(Xml.c_str(), 0444);
  Edit("Napi", [&](TVxSetBackupForm* F) {
    auto* Out = static_cast<TCustomEdit*>(F->BoundControl(F->SavePage, "OutputFolder"));
    Out->SetText("D:\\Itt");
    EXPECT_THROW(F->FlushSave(), EVxSetError);
    EXPECT_EQ(Out->Text(), "C:\\Mentes");
  });
  ::chmod(Xml.c_str(), 0644);
  EXPECT_EQ(File(), Start);
}

// A sets file that this user may not read: naming it says why, and so does
// every change to the list afterwards instead of doing nothing (a paste
// before it asks anything). Once the file can be read, the next change
// reads it and is saved.
TEST_F(TSetsFixture, EveryChangeToASetsFileThatCannotBeReadSaysWhy) {
  const std::string Told = "A(z) " + Xml + " fájl nem olvasható, mert nincs hozzá jogosultság.";
  ASSERT_EQ(::chmod(Xml.c_str(), 0), 0);
  std::optional<vx::testing::ObeyFilePermissions> AsAUser(std::in_place);
  TVxSetBackupDlg Here(nullptr);
  const std::vector<std::pair<const char*, std::function<void()>>> Changes = {
      {"naming the file", [&] { Here.SetFileName(Xml); }},
      {"add", [&] { Here.AddSet("Uj"); }},
      {"rename", [&] { Here.RenameSet("Napi", "Reggel"); }},
      {"delete", [&] { Here.DeleteSet("Heti"); }},
      {"paste",
       [&] { Here.PasteSetsFromText("<?xml version=\"1.0\"?>\n<Saving><Item Name=\"Masolt\"/></Saving>\n"); }},
  };
  for (const auto& [What, Change] : Changes) {
    SCOPED_TRACE(What);
    try {
      Change();
      ADD_FAILURE() << "nothing said";
    } catch (const EVxSetError& E) {
      EXPECT_EQ(E.Message(), Told);
    }
  }
  EXPECT_TRUE(Script.Requests().empty());
  AsAUser.reset();
  ASSERT_EQ(::chmod(Xml.c_str(), 0644), 0);
  Here.AddSet("Uj");
  TVxSetBackupDlg Reader(nullptr);
  Reader.SetFileName(Xml);
  for (TVxSetBackupDlg* D : {&Here, &Reader}) {
    TStringList L;
    D->GetSetNames(&L);
    EXPECT_EQ(L.Text(), "Napi\r\nHeti\r\nHavi (2)\r\nUj\r\n");
  }
}

// The set open in the editor, renamed or deleted meanwhile by another
// program: the editor's next change says which, and the editor closes
// instead of showing nothing and taking typing that goes nowhere.
TEST_F(TSetsFixture, AnEditorWhoseSetAnotherProgramRenamedOrDeletedSaysWhichAndCloses) {
  struct Case {
    const char* Set;
    std::function<void(TVxSetBackupDlg&)> There;
    const char* Told;
  } Cases[] = {
      {"Napi", [](TVxSetBackupDlg& D) { D.RenameSet("Napi", "Reggel"); },
       "A(z) Napi mentést közben egy másik program átnevezte (új neve: Reggel), ezért az ablaka bezárul."},
      {"Heti", [](TVxSetBackupDlg& D) { D.DeleteSet("Heti"); },
       "A(z) Heti mentést közben egy másik program törölte, ezért az ablaka bezárul."},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Set);
    Edit(C.Set, [&](TVxSetBackupForm* F) {
      TVxSetBackupDlg There(nullptr);
      There.SetFileName(Xml);
      C.There(There);
      static_cast<TCustomEdit*>(F->BoundControl(F->SavePage, "OutputFolder"))->SetText("D:\\Itt");
      Script.Answer(mrOk);
      F->FlushSave();
      ASSERT_FALSE(Script.Requests().empty());
      EXPECT_EQ(Script.Requests().back().Text, C.Told);
      EXPECT_EQ(F->ModalResult(), mrCancel);
      EXPECT_EQ(Dlg.Select(), "");
    });
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"Havi (2)", "Reggel"}));
  EXPECT_EQ(File().find("D:\\Itt"), std::string::npos) << File();
}

// What others left beside the sets file goes: the temporary files of
// writers killed midway, with the next save (not those of a writer that
// runs), and the lock file of a set deleted or renamed here (not one that a
// run holds now). The sets file's lock file is open to every user of the
// folder, whatever the umask.
TEST_F(TSetsFixture, WhatOthersLeftBesideTheSetsFileGoes) {
  vx::testing::ScopedEnv Program("VX_PROGRAM_DIR", Dir.Path().string());
  const pid_t Ended = ::fork();
  if (Ended == 0) ::_exit(0);
  ASSERT_GT(Ended, 0);
  ::waitpid(Ended, nullptr, 0);
  const std::string Dead = Xml + ".~" + std::to_string(Ended) + "-0";
  const std::string Alive = Xml + ".~" + std::to_string(::getpid()) + "-9";
  for (const std::string& Left : {Dead, Alive}) vx::testing::WriteFileBytes(Left, "<Sav");
  auto LockOf = [&](const char* Set) { return Dir.File(std::string("arkiva_ui_tests-") + Set + ".lock"); };
  for (const char* Set : {"HETI", "NAPI", "HAVI (2)"}) vx::testing::WriteFileBytes(LockOf(Set), "");
  const TLockFileHolder Running(LockOf("HAVI (2)"));
  const mode_t Mask = ::umask(077);
  Dlg.AddSet("Új");
  ::umask(Mask);
  Dlg.DeleteSet("Heti");
  Dlg.RenameSet("Napi", "Reggel");
  Dlg.DeleteSet("Havi (2)");
  std::map<std::string, bool> Stays;
  for (const std::string& F : {Dead, Alive, LockOf("HETI"), LockOf("NAPI"), LockOf("HAVI (2)")})
    Stays[F] = std::filesystem::exists(F);
  EXPECT_EQ(Stays, (std::map<std::string, bool>{{Dead, false},
                                                 {Alive, true},
                                                 {LockOf("HETI"), false},
                                                 {LockOf("NAPI"), false},
                                                 {LockOf("HAVI (2)"), true}}));
  struct stat St {};
  ASSERT_EQ(::stat((Xml + ".lock").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0666u);
}

TEST_F(TSetsFixture, CopiedSetsPasteBackUnderFreeNamesAfterTheUserAgrees) {
  TStringList Copy;
  Copy.Add("Napi");
  Copy.Add("Heti");
  Copy.Add("Havi (2)");
  Dlg.CopySetsToClipboard(&Copy);
  std::string Text = ClipboardGetText();
  ASSERT_FALSE(Text.empty());
  EXPECT_EQ(Text.back(), '\0');
  EXPECT_LT(Text.find("Havi (2)"), Text.find("Napi"));  // reverse order

  Script.Answer(mrNo);
  Dlg.PasteSetsFromClipboard();
  EXPECT_EQ(Names().size(), 3u);
  Script.Answer(mrYes);
  Dlg.PasteSetsFromClipboard();
  EXPECT_NE(Script.Requests().back().Text.find("Napi"), std::string::npos);  // the user saw what comes
  EXPECT_EQ(Names(), (std::vector<std::string>{"Napi", "Heti", "Havi (2)", "Havi (1)", "Heti (1)", "Napi (1)"}));
  // A pasted set keeps its content.
  EXPECT_EQ(Element(Set("Napi (1)"), "OutputFolder"), "C:\\Mentes");
  TVxThreadSave Engine(nullptr);
  Engine.SetPauses({0, 0, 0, 0});
  Engine.LoadFromFile(Xml);
  EXPECT_EQ(Engine.Saving()->Count(), 6);
}

TEST_F(TSetsFixture, TheEditorLoadsWritesBackAndKeepsDefaultsOutUntilAChange) {
  Edit("Heti", [&](TVxSetBackupForm* F) {
    // No PackMode: "Zip tömörítés" shows, and nothing is written yet.
    EXPECT_EQ(F->PackMode->ItemIndex(), 1);
    EXPECT_EQ(Element(Set("Heti"), "PackMode"), "<none>");
    auto* Log = static_cast<TCheckBox*>(F->BoundControl(F->SavePage, "CreateLogFile"));
    Log->SetChecked(true);  // the user's change
    EXPECT_EQ(Element(Set("Heti"), "CreateLogFile"), "1");
    EXPECT_EQ(Element(Set("Heti"), "PackMode"), "1");  // its default joins the change
    F->FileNameEdit->SetText("Heti");
    F->FileNameEdit->SetText("Hetimentes");
    SaveBitmapAsPng(SnapshotControl(F, true).get(), test::ShotFile("set-editor-general.png"));
    F->GeneralPages->SetActivePage(F->DuplicatePage);
    SaveBitmapAsPng(SnapshotControl(F, true).get(), test::ShotFile("set-editor-duplicate.png"));
  });
  // Saved when the window closed, in one piece.
  EXPECT_NE(File().find("Hetimentes"), std::string::npos);

  Edit("Napi", [&](TVxSetBackupForm* F) {
    F->Pages->SetActivePage(F->FilesPage);
    TVxTreeView* Sources = F->SourceList;
    ASSERT_EQ(Sources->Items()->Count(), 1);
    Script.Input("C:\\Dok\\*.txt");
    F->RunAction(Sources, "Kézi");
    TVxTreeDataNode* Entry = static_cast<TVxTreeDataNode*>(Sources->Selected()->Data());
    EXPECT_EQ(Entry->Attribute("Name")->Value(), "C:\\Dok\\*.txt");
    auto* Hidden = static_cast<TCheckBox*>(F->BoundControl(F->SourcePanel, "Hidden"));
    EXPECT_TRUE(Hidden->Checked());  // the default shows
    EXPECT_EQ(Element(Entry, "Hidden"), "<none>");
    Hidden->SetChecked(false);
    EXPECT_EQ(Element(Entry, "Hidden"), "0");
    EXPECT_EQ(Element(Entry, "SubDir"), "1");
    EXPECT_EQ(Element(Entry, "System"), "1");
    SaveBitmapAsPng(SnapshotControl(F, true).get(), test::ShotFile("set-editor-files.png"));
    F->FilesPages->SetActivePage(F->FilesPages->Pages(1));
    SaveBitmapAsPng(SnapshotControl(F, true).get(), test::ShotFile("set-editor-extract.png"));
  });
}

TEST_F(TSetsFixture, TimersRebindTheirListsAndRefuseDuplicateNames) {
  Edit("Napi", [&](TVxSetBackupForm* F) {
    F->Pages->SetActivePage(F->TimingPage);
    ASSERT_TRUE(F->TimerList->Selected());
    // "Hetente" with Dows 5: Monday and Wednesday.
    EXPECT_EQ(F->TimerType->ItemIndex(), 1);
    ASSERT_EQ(F->TimerMonthsOrDows->Items()->Count(), 7);
    EXPECT_TRUE(F->TimerMonthsOrDows->Checked(0));
    EXPECT_FALSE(F->TimerMonthsOrDows->Checked(1));
    EXPECT_TRUE(F->TimerMonthsOrDows->Checked(2));
    EXPECT_FALSE(F->TimerDate->Enabled());
    SaveBitmapAsPng(SnapshotControl(F, true).get(), test::ShotFile("set-editor-timing.png"));
    // "Évente": the months, checked from Months (6: February and March).
    F->TimerType->SetItemIndex(3);
    ASSERT_EQ(F->TimerMonthsOrDows->Items()->Count(), 12);
    EXPECT_FALSE(F->TimerMonthsOrDows->Checked(0));
    EXPECT_TRUE(F->TimerMonthsOrDows->Checked(1));
    EXPECT_TRUE(F->TimerMonthsOrDows->Checked(2));
    EXPECT_TRUE(F->TimerDays->Enabled());
    auto* Timer = static_cast<TVxTreeDataNode*>(F->TimerList->Selected()->Data());
    EXPECT_EQ(Element(Timer, "TimerType"), "3");
    EXPECT_EQ(Element(Timer, "Interval"), "180");  // the timer's default joins its first change
    // The date edit gives whole days.
    F->TimerDate->SetDate(EncodeDate(2026, 12, 24));
    EXPECT_EQ(Element(Timer, "Date"), FloatToStr(EncodeDate(2026, 12, 24)));
    EXPECT_EQ(F->TimerDate->Text(), "2026.12.24");
    // The interval's spin edit keeps to 10 .. 99,999,999 minutes.
    for (auto [Set, Stored] : {std::pair{45, "45"}, std::pair{3, "10"}}) {
      F->TimerInterval->SetValue(Set);
      EXPECT_EQ(Element(Timer, "Interval"), Stored) << Set;
    }

    Script.Input("REGGEL");
    try {
      F->RunAction(F->TimerList, "Hozzáadás");
      ADD_FAILURE();
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), "Létező név!");
    }
    // The timer's own output: its week-day box is the timer's.
    F->TimerExtended->SetChecked(true);
    EXPECT_TRUE(F->TimerOutputPage->TabVisible());
    auto* WeekDay = static_cast<TCheckBox*>(F->BoundControl(F->TimerSavePage, "FileNameWeekDay"));
    WeekDay->SetChecked(true);
    EXPECT_EQ(Element(Timer, "FileNameWeekDay"), "1");
    EXPECT_EQ(Element(Set("Napi"), "FileNameWeekDay"), "<none>");
    F->TimerPages->SetActivePage(F->TimerOutputPage);
    SaveBitmapAsPng(SnapshotControl(F, true).get(), test::ShotFile("set-editor-timer-output.png"));
  });
}

// A one-off timer's date typed as users type it is stored as that day; a
// text that is no date is never stored, neither as the zero date (which
// would keep the timer from ever firing) nor as the day its first keys read
// as ("2027.02.3" on the way to "2027.02.30"), nor as the day a date typed
// day first reads as: leaving the edit or closing the window names it in
// Hungarian, and the user stays in the edit. A date typed short is written
// in full once the edit is left.
TEST_F(TSetsFixture, ATypedDateIsStoredRightOrRefusedNeverAsTheZeroDate) {
  const std::string Refused = "A(z) \"2027.02.30\" nem érvényes dátum.";
  Edit("Napi", [&](TVxSetBackupForm* F) {
    F->Pages->SetActivePage(F->TimingPage);
    F->TimerType->SetItemIndex(5);  // "Egyszeri"
    auto* Timer = static_cast<TVxTreeDataNode*>(F->TimerList->Selected()->Data());
    auto TypeDate = [&](const std::string& Text) {
      F->TimerDate->SetFocus();
      F->TimerDate->SelectAll();
      test::TypeText(F, Text);
    };
    TypeDate("2027.01.15");
    EXPECT_EQ(Element(Timer, "Date"), FloatToStr(EncodeDate(2027, 1, 15)));
    TypeDate("2027.02.30");
    EXPECT_EQ(Element(Timer, "Date"), FloatToStr(EncodeDate(2027, 1, 15)));
    F->FlushSave();
    EXPECT_NE(File().find("<Date>" + FloatToStr(EncodeDate(2027, 1, 15)) + "</Date>"), std::string::npos) << File();
    Script.Answer(mrOk);
    test::PressKey(F, Qt::Key_Tab);
    ASSERT_FALSE(Script.Requests().empty());
    EXPECT_EQ(Script.Requests().back().Text, Refused);
    EXPECT_EQ(F->ActiveControl(), F->TimerDate);
    // Closing the window is refused the same way.
    Script.Answer(mrOk);
    EXPECT_FALSE(F->CloseQuery());
    EXPECT_EQ(Script.Requests().back().Text, Refused);
    EXPECT_EQ(F->ActiveControl(), F->TimerDate);
    EXPECT_EQ(Element(Timer, "Date"), FloatToStr(EncodeDate(2027, 1, 15)));
    // Typed short, written in full as the edit is left.
    TypeDate("2027.02.3");
    EXPECT_EQ(Element(Timer, "Date"), FloatToStr(EncodeDate(2027, 1, 15)));
    test::PressKey(F, Qt::Key_Tab);
    EXPECT_EQ(F->TimerDate->Text(), "2027.02.03");
    EXPECT_EQ(Element(Timer, "Date"), FloatToStr(EncodeDate(2027, 2, 3)));
    // Typed day first: the edit's places take the day for the year and drop
    // what does not fit, so the text is no date in the edit's order, whole
    // or half typed. Refused as it is left, never stored as another day,
    // and named as typed, not as the edit shows it.
    for (const char* DayFirst : {"31.12.2027", "15.01.2027", "31.12.20"}) {
      TypeDate(DayFirst);
      Script.Answer(mrOk);
      test::PressKey(F, Qt::Key_Tab);
      ASSERT_FALSE(Script.Requests().empty());
      EXPECT_EQ(Script.Requests().back().Text, "A(z) \"" + std::string(DayFirst) + "\" nem érvényes dátum.")
          << F->TimerDate->Text();
      EXPECT_EQ(Element(Timer, "Date"), FloatToStr(EncodeDate(2027, 2, 3))) << DayFirst;
    }
    EXPECT_EQ(F->TimerDate->Text(), "31  .12.20");
    TypeDate("2027.02.28");
    EXPECT_EQ(Element(Timer, "Date"), FloatToStr(EncodeDate(2027, 2, 28)));
    EXPECT_TRUE(F->CloseQuery());
  });
  EXPECT_NE(File().find("<Date>" + FloatToStr(EncodeDate(2027, 2, 28)) + "</Date>"), std::string::npos) << File();
  // The worker reads the one-off timer's next run from it.
  TVxThreadSave Engine(nullptr);
  Engine.SetPauses({0, 0, 0, 0});
  Engine.LoadFromFile(Xml);
  EXPECT_DOUBLE_EQ(Engine.Saving()->FindTask("Napi")->TimerList()->Items(0)->Date(), EncodeDate(2027, 2, 28));
}

// A year typed with its four digits is that year, or the date is refused
// and named as typed. The edit reads a year below 100 into its century
// window, and 1899.12.30 is its "no date": neither can be kept, so the
// years stored are 100 to 9999.
TEST_F(TSetsFixture, AYearTypedInFullIsThatYearOrTheDateIsRefused) {
  Edit("Napi", [&](TVxSetBackupForm* F) {
    F->Pages->SetActivePage(F->TimingPage);
    F->TimerType->SetItemIndex(5);  // "Egyszeri"
    auto* Timer = static_cast<TVxTreeDataNode*>(F->TimerList->Selected()->Data());
    const struct {
      const char* Typed;
      TDateTime Stored;  // EmptyDate: refused
    } Cases[] = {
        {"0001.01.01", EmptyDate},
        {"0099.12.31", EmptyDate},
        {"0001.1.1", EmptyDate},
        {"1899.12.30", EmptyDate},
        {"0100.01.01", EncodeDate(100, 1, 1)},
        {"1899.12.29", EncodeDate(1899, 12, 29)},
        {"1899.12.31", EncodeDate(1899, 12, 31)},
        {"9999.12.31", EncodeDate(9999, 12, 31)},
        {"0100.2.3", EncodeDate(100, 2, 3)},
    };
    auto TypeDate = [&](const std::string& Text) {
      F->TimerDate->SetFocus();
      F->TimerDate->SelectAll();
      test::TypeText(F, Text);
    };
    const TDateTime Kept = EncodeDate(2027, 3, 1);
    for (const auto& C : Cases) {
      SCOPED_TRACE(C.Typed);
      TypeDate("2027.03.01");
      ASSERT_EQ(Element(Timer, "Date"), FloatToStr(Kept));
      TypeDate(C.Typed);
      const size_t Told = Script.Requests().size();
      if (C.Stored == EmptyDate) {
        Script.Answer(mrOk);
        test::PressKey(F, Qt::Key_Tab);
        ASSERT_EQ(Script.Requests().size(), Told + 1) << "taken without a word";
        EXPECT_EQ(Script.Requests().back().Text, "A(z) \"" + std::string(C.Typed) + "\" nem érvényes dátum.");
        EXPECT_EQ(Element(Timer, "Date"), FloatToStr(Kept));
        EXPECT_EQ(F->ActiveControl(), F->TimerDate);
        Script.Answer(mrOk);
        EXPECT_FALSE(F->CloseQuery());
      } else {
        test::PressKey(F, Qt::Key_Tab);
        EXPECT_EQ(Script.Requests().size(), Told);
        EXPECT_EQ(Element(Timer, "Date"), FloatToStr(C.Stored));
        EXPECT_EQ(F->TimerDate->Date(), C.Stored);
      }
    }
    EXPECT_TRUE(F->CloseQuery());
  });
}

TEST_F(TSetsFixture, DraggedEntriesKeepTheElementOrderAndReadOnlyAddsNothing) {
  Edit("Heti", [&](TVxSetBackupForm* F) {
    F->Pages->SetActivePage(F->EventsPage);
    TVxTreeView* Actions = F->BeginFuncList;
    for (const char* Wait : {"1", "2", "3", "4"}) {
      Script.Input(Wait);
      F->RunAction(Actions, "Szünet");
    }
    TTreeNode* First = Actions->Items()->GetFirstNode();
    TTreeNode* Third = First->GetNextSibling()->GetNextSibling();
    Actions->SetSelected(First);
    F->MoveListItem(Actions, First, Third);
    TVxTreeDataNode* List = Set("Heti")->FindNode("BeginFuncList");
    std::vector<std::string> Order, Shown;
    for (int I = 0; I < List->Nodes()->Count(); ++I) Order.push_back(List->Nodes()->Items(I)->Attribute("Name")->Value());
    for (TTreeNode* N = Actions->Items()->GetFirstNode(); N; N = N->GetNextSibling()) Shown.push_back(N->Text());
    EXPECT_EQ(Order, (std::vector<std::string>{"PAUSE;2", "PAUSE;1", "PAUSE;3", "PAUSE;4"}));
    EXPECT_EQ(Shown, Order);
    SaveBitmapAsPng(SnapshotControl(F, true).get(), test::ShotFile("set-editor-events.png"));
    F->EventPages->SetActivePage(F->EventPages->Pages(1));
    SaveBitmapAsPng(SnapshotControl(F, true).get(), test::ShotFile("set-editor-after-actions.png"));
  });

  Dlg.SetReadOnly(true);
  Edit("Napi", [&](TVxSetBackupForm* F) {
    EXPECT_FALSE(F->ActionItem(F->SourceList, "Kézi")->Enabled());
    EXPECT_FALSE(F->ActionItem(F->TimerList, "Hozzáadás")->Enabled());
    EXPECT_TRUE(F->SourceList->Selected());  // entries can still be selected
  });
}

// Files and folders picked in the dialogs or dropped from the desktop become
// entries only when their names can be kept: a name that code page 1250
// cannot hold (it comes with "?" in place of its letters), one that holds a
// wildcard itself, or a Linux name with "\\" in it is refused, naming it,
// while the others of the same pick are added. So is a folder to write into,
// chosen with its edit's button or dropped on it: the edit keeps its folder.
TEST_F(TSetsFixture, PickedNamesThatCannotBeKeptAreRefused) {
  auto Make = [&](const std::string& Utf8, bool Folder) {
    const std::string Path = Dir.File("disk/" + Utf8);
    std::filesystem::create_directories(Folder ? Path : Dir.File("disk"));
    if (!Folder) vx::testing::WriteFileBytes(Path, "x");
    return FileNameFromDisk(Path);  // as the dialogs and the drop name it
  };
  const std::string Greek = Make(reinterpret_cast<const char*>(u8"Ελληνικά"), true);
  const std::string Plain = Make(reinterpret_cast<const char*>(u8"Levelek ő"), true);
  std::filesystem::create_directories(Dir.File(reinterpret_cast<const char*>(u8"Mentések")));
  const std::string Saves = FileNameFromDisk(Dir.File(reinterpret_cast<const char*>(u8"Mentések")));
  const std::string Good = Make("jo.txt", false);
  const std::string Asked = Make("mi?.txt", false);
  const std::string Slash = Make("a\\b.txt", false);
  const std::string GreekFile = Make(reinterpret_cast<const char*>(u8"Ω.txt"), false);
  auto Refused = [](const std::string& Name) {
    return "A(z) \"" + Name + "\" nem vehető fel: a nevében olyan jel van (az 1250-es kódlapon kívüli betű, "
           "\"?\", \"*\" vagy \"\\\"), amelyet a mentés nem tud pontosan megőrizni.";
  };
  std::vector<std::string> Entries, Messages, Folders;
  Edit("Napi", [&](TVxSetBackupForm* F) {
    F->Pages->SetActivePage(F->FilesPage);
    auto Try = [&](const std::function<void()>& Step) {
      try {
        Step();
      } catch (const Exception& E) {
        Messages.push_back(E.Message());
      }
    };
    Script.Folder(Greek);
    Try([&] { F->RunAction(F->SourceList, "Könyvtár hozzáadás"); });
    Script.Folder(Plain);
    Try([&] { F->RunAction(F->SourceList, "Könyvtár hozzáadás"); });
    Script.Open({GreekFile, Good, Asked});
    Try([&] { F->RunAction(F->ExtractList, "File Hozzáadás"); });
    Try([&] { F->SourceList->DispatchDrop({{Slash, Good, Greek}, {}}); });
    for (TVxTreeView* List : {F->SourceList, F->ExtractList})
      for (TTreeNode* N = List->Items()->GetFirstNode(); N; N = N->GetNextSibling()) Entries.push_back(N->Text());
    F->Pages->SetActivePage(F->GeneralPage);
    auto* Out = static_cast<TVxFolderEdit*>(F->BoundControl(F->SavePage, "OutputFolder"));
    Script.Folder(Greek);
    Try([&] { Out->EditButtonClick(); });
    Try([&] { Out->DispatchDrop({{Greek}, {}}); });
    Folders.push_back(Out->Text());
    Script.Folder(Saves);
    Out->EditButtonClick();
    Folders.push_back(Out->Text());
  });
  EXPECT_EQ(Entries, (std::vector<std::string>{"C:\\Adat\\*.*", JoinPath(Plain, "*.*"), Good, Good}));
  EXPECT_EQ(Messages, (std::vector<std::string>{Refused(Greek), Refused(GreekFile) + "\n" + Refused(Asked),
                                                Refused(Slash) + "\n" + Refused(Greek), Refused(Greek),
                                                Refused(Greek)}));
  EXPECT_EQ(Folders, (std::vector<std::string>{"C:\\Mentes", Saves}));
  EXPECT_EQ(Element(Set("Napi"), "OutputFolder"), Saves);
  EXPECT_EQ(File().find('?', File().find("?>") + 2), std::string::npos) << File();
}

// A name typed or pasted into the set editor (its folder and name edits, the
// entries' input boxes, an entry edited in place) keeps its letters: one
// that code page 1250 lacks is refused where it is typed, so nothing is
// stored with "?" in its place (which an entry takes for a wildcard), while
// a typed wildcard, "?" included, is kept. The folders a run writes into
// say why, naming the folder as it would have read.
TEST_F(TSetsFixture, TypedNamesAreKeptAsTypedAndLettersTheCodePageLacksNeverReachTheSet) {
  // The user types Greek letters and pastes a folder named in Greek into
  // Editor, then types Text at the end of what it holds.
  auto Use = [](QWidget* Editor, const char* Text) {
    for (const char16_t* Letter : {u"\u0395", u"\u03BB"})
      QTest::sendKeyEvent(QTest::Click, Editor, Qt::Key_unknown, QString::fromUtf16(Letter), Qt::NoModifier);
    QApplication::clipboard()->setText(QString::fromUtf16(u"C:\\src\\\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC"));
    QTest::keyClick(Editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(Editor, Qt::Key_End);
    QTest::keyClicks(Editor, Text);
  };
  // Ask opens an input box: Qt's own, in which the user types Text and confirms.
  auto InInputBox = [&](const char* Text, const std::function<void()>& Ask) {
    IDialogFactory* Scripted = SetDialogFactory(nullptr);
    test::WhenModalShows([&Use, Text](QWidget* Box) {
      if (auto* Editor = Box->findChild<QLineEdit*>()) Use(Editor, Text);
      static_cast<QDialog*>(Box)->accept();
    });
    Ask();
    SetDialogFactory(Scripted);
  };
  const struct {
    const char* Element;
    const char* Typed;
    const char* Stored;
    bool Told;
  } Edits[] = {{"OutputFolder", "\\Napi", "C:\\Mentes\\Napi", true},
               {"Temp", "D:\\Munka", "D:\\Munka", true},
               {"FileName", "Napi", "Napi", false}};
  std::vector<std::string> Told;  // each folder edit's three refusals (the whole text selected)
  for (const auto& E : Edits)
    if (E.Told)
      for (const char* Shown : {"<U+0395>", "<U+03BB>",
                                "C:\\src\\<U+0395><U+03BB><U+03BB><U+03B7><U+03BD><U+03B9><U+03BA><U+03AC>"})
        Told.push_back("A(z) \"" + std::string(Shown) +
                       "\" nem vehető fel: a nevében olyan jel van (az 1250-es kódlapon kívüli betű, "
                       "\"?\", \"*\" vagy \"\\\"), amelyet a mentés nem tud pontosan megőrizni.");
  std::vector<std::string> Entry;  // the edited entry's text after each step
  Edit("Napi", [&](TVxSetBackupForm* F) {
    F->Pages->SetActivePage(F->GeneralPage);
    for (const auto& E : Edits) {
      static_cast<TWinControl*>(F->BoundControl(F->SavePage, E.Element))->SetFocus();
      if (E.Told) Script.Answer(mrOk).Answer(mrOk).Answer(mrOk);
      Use(F->Widget()->focusWidget(), E.Typed);
    }
    std::vector<std::string> Shown;
    for (const auto& R : Script.Requests()) Shown.push_back(R.Text);
    EXPECT_EQ(Shown, Told);
    F->Pages->SetActivePage(F->FilesPage);
    F->SourceList->SetFocus();
    InInputBox("C:\\src", [&] { F->RunAction(F->SourceList, "Kézi"); });
    Entry.push_back(F->SourceList->Selected()->Text());
    InInputBox("\\*.txt", [&] { F->RunAction(F->SourceList, "Szerkeszt"); });
    Entry.push_back(F->SourceList->Selected()->Text());
    F->SourceList->Selected()->EditText();
    auto* InPlace = F->SourceList->Widget()->findChild<QLineEdit*>();
    ASSERT_TRUE(InPlace);
    Use(InPlace, "?");
    QTest::keyClick(InPlace, Qt::Key_Return);
    Entry.push_back(F->SourceList->Selected()->Text());
  });
  EXPECT_EQ(Entry, (std::vector<std::string>{"C:\\src", "C:\\src\\*.txt", "C:\\src\\*.txt?"}));
  for (const auto& E : Edits) EXPECT_EQ(Element(Set("Napi"), E.Element), E.Stored) << E.Element;
  const std::string Saved = File();
  EXPECT_NE(Saved.find("\"C:\\src\\*.txt?\""), std::string::npos) << Saved;
  EXPECT_EQ(std::count(Saved.begin() + Saved.find("?>") + 2, Saved.end(), '?'), 1) << Saved;  // the typed one
}

TEST_F(TSetsFixture, AnOutputFolderAmongTheSourcesIsNotSaved) {
  std::string Before = File();
  Edit("Napi", [&](TVxSetBackupForm* F) {
    auto* Out = static_cast<TCustomEdit*>(F->BoundControl(F->SavePage, "OutputFolder"));
    Out->SetText("C:\\Adat\\Mentes");
    Script.Answer(mrOk);
    F->FlushSave();
    EXPECT_NE(Script.Requests().back().Text.find("C:\\Adat\\*.*"), std::string::npos);
    Out->SetText("D:\\Mentes");
  });
  EXPECT_NE(File(), Before);
  EXPECT_NE(File().find("D:\\Mentes"), std::string::npos);
}

}  // namespace
}  // namespace vx
