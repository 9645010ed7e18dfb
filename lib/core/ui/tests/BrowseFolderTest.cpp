// The folder chooser component and BrowseForFolder, answered by a dialog
// script: the folder preselected only when it exists, the answer without a
// trailing "\", the events, cancelling, and the network's computers refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/ui/BrowseFolder.h"
#include "rtl/Exceptions.h"
#include "testing/DialogScript.h"
#include "testing/TestSupport.h"
#include "ui/Forms.h"

namespace vx {
namespace {

using vx::testing::ScopedEnv;
using vx::testing::TempDir;
using vx::testing::TScriptedDialogs;

struct TDriveC {
  TempDir Tmp;
  ScopedEnv Drive{"VX_DRIVE_C", Tmp.Path().string()};
  TDriveC() { std::filesystem::create_directories(Tmp.Path() / "Ber/Adat"); }
};

TEST(BrowseFolderDlg, PreselectsAnExistingFolderAndAnswersWithoutTheTrailingSeparator) {
  TDriveC C;
  TScriptedDialogs Script;
  Script.Folder("C:\\Ber\\Adat\\").Folder("C:\\").Cancel(dkFolderDialog).Folder("C:\\Ber");
  TVxBrowseFolderDlg Dlg(nullptr);
  std::vector<std::string> Log;
  Dlg.OnInitialized = [&](TObject* Sender) { Log.push_back(Sender == &Dlg ? "initialized" : "?"); };
  Dlg.OnSelChanged = [&](TObject*) { Log.push_back("selected " + Dlg.Selection()); };
  Dlg.SetDialogText("Mentés helye");
  Dlg.SetFolderName("C:\\Ber");
  ASSERT_TRUE(Dlg.Execute());
  EXPECT_EQ(Dlg.FolderName(), "C:\\Ber\\Adat");
  EXPECT_EQ(Dlg.Selection(), "C:\\Ber\\Adat");
  EXPECT_EQ(Log, (std::vector<std::string>{"initialized", "selected C:\\Ber\\Adat\\"}));
  EXPECT_EQ(Script.Requests()[0].Caption, "Mentés helye");
  EXPECT_EQ(Script.Requests()[0].Value, "C:\\Ber");

  ASSERT_TRUE(Dlg.Execute());
  EXPECT_EQ(Dlg.FolderName(), "C:\\");  // a drive's root keeps its separator
  Dlg.SetFolderName("C:\\Nincs ilyen");
  EXPECT_FALSE(Dlg.Execute());
  EXPECT_EQ(Dlg.FolderName(), "C:\\Nincs ilyen");
  EXPECT_EQ(Script.Requests()[2].Value, "");  // a folder that does not exist is not preselected
  Dlg.SetFolderName("");
  ASSERT_TRUE(Dlg.Execute());
  EXPECT_EQ(Script.Requests()[3].Value, "");

  Dlg.SetBrowseKind(bfComputers);
  EXPECT_THROW(Dlg.Execute(), EOSError);
  EXPECT_EQ(Script.Requests().size(), 4u);
}

TEST(BrowseFolderDlg, BrowseForFolderChangesTheFolderOnlyWhenConfirmed) {
  TDriveC C;
  TScriptedDialogs Script;
  Script.Cancel(dkFolderDialog).Folder("C:\\Ber\\Adat");
  int Components = Application()->ComponentCount();
  std::string Folder = "C:\\Ber";
  EXPECT_FALSE(BrowseForFolder(Folder, "Válasszon mappát", 0));
  EXPECT_EQ(Folder, "C:\\Ber");
  EXPECT_TRUE(BrowseForFolder(Folder, "Válasszon mappát", 12));
  EXPECT_EQ(Folder, "C:\\Ber\\Adat");
  EXPECT_EQ(Script.Requests()[1].Caption, "Válasszon mappát");
  EXPECT_EQ(Script.Requests()[1].Value, "C:\\Ber");
  EXPECT_EQ(Application()->ComponentCount(), Components);  // the component went
}

}  // namespace
}  // namespace vx
