// The filter window driven as a user drives it: the easy lines, the
// extended list, cancelling, and the template file window's checks.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "data/Field.h"
#include "data/FieldDefs.h"
#include "datagrid/VxDBFltr.h"
#include "datagrid/VxDBFltrDlg.h"
#include "datasets/MemoryDataSet.h"
#include "rtl/Environment.h"
#include "rtl/Exceptions.h"
#include "rtl/PathMapper.h"
#include "testing/TestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/ListBoxes.h"
#include "ui/Snapshot.h"
#include "ui/StdCtrls.h"

namespace vx {
namespace {

// The dataset has NAME and QTY but no records. The caption pair makes the field boxes show "Név"
// for NAME.
struct TFilterFixture {
  TVxMemoryDataSet Data{nullptr};
  TVxDBFilterDialog F;
  TFilterFixture() {
    Data.FieldDefs()->Add("NAME", ftString, 20);
    Data.FieldDefs()->Add("QTY", ftInteger);
    Data.Open();
    F.SetDataset(&Data);
    F.CaptionsFields()->Add("NAME=Név");
  }
  // Execute, with Act done on the window once it shows.
  bool Run(const std::function<void(TfrmFilterDialog*)>& Act) {
    TTimer Timer(nullptr);
    Timer.SetInterval(5);
    bool Done = false;
    Timer.OnTimer = [&](TObject*) {
      if (Done) return;
      for (int I = 0; I < F.ComponentCount(); ++I)
        if (auto* W = dynamic_cast<TfrmFilterDialog*>(F.Components(I)); W && W->Showing()) {
          Done = true;
          Timer.SetEnabled(false);
          Act(W);
        }
    };
    return F.Execute();
  }
};

// A user's choice in a line: the boxes set, then the change they report.
void Choose(TfrmFilterDialog* W, int Line, int Field, TVxFilterOperator Op, const std::string& Value) {
  // Setting the boxes raises no change of its own. The window takes in the line when its value
  // box's OnChange is called, which is done here by hand.
  TfrmFilterDialog::TLine& L = W->Lines[Line];
  L.Field->SetItemIndex(Field);
  // The operator's enum value is used as the item index, so the box lists operators in enum order.
  L.Operation->SetItemIndex(Op);
  L.Value->SetText(Value);
  L.Value->OnChange(L.Value);
}

TEST(FilterWindow, TheEasyLinesMakeTheConditionsAndOkFiltersTheDataset) {
  TFilterFixture X;
  X.F.SetFilterMode(fmFilterDataset);
  bool Easy = false;
  std::string FieldCaption;
  EXPECT_TRUE(X.Run([&](TfrmFilterDialog* W) {
    Easy = W->EasyPanel->Visible() && !W->ExtendPanel->Visible();
    FieldCaption = W->Lines[1].Field->Items()->Strings(0);
    // Line 2 filled while line 1 is empty: one condition, joined by "and".
    W->Lines[2].Or->SetChecked(true);
    Choose(W, 2, 1, foLargeThan, "3");
    SaveBitmapAsPng(SnapshotControl(W, true).get(), test::ShotFile("filter-dialog-easy.png"));
    W->SetModalResult(mrOk);
  }));
  EXPECT_TRUE(Easy);
  EXPECT_EQ(FieldCaption, "Név");
  ASSERT_EQ(X.F.Filters()->Count(), 1);
  EXPECT_EQ(X.F.Filters()->Items(0)->Condition(), foAnd);
  // The number is written unquoted, and the text begins with a blank.
  EXPECT_EQ(X.Data.Filter(), " (QTY > 3)");
  EXPECT_TRUE(X.Data.Filtered());
}

TEST(FilterWindow, CancellingKeepsTheFilterAsItWas) {
  TFilterFixture X;
  X.F.SetExtendedExpression("QTY > 1");
  auto* C = X.F.Filters()->Add();
  C->SetFieldName("NAME");
  C->SetValue("x");
  EXPECT_FALSE(X.Run([&](TfrmFilterDialog* W) {
    // The conditions and the expression are both emptied and then cancelled. Both must come back
    // as they were.
    W->btnClearClick();
    W->edEgyedi->SetText("");
    W->SetModalResult(mrCancel);
  }));
  ASSERT_EQ(X.F.Filters()->Count(), 1);
  EXPECT_EQ(X.F.Filters()->Items(0)->Value(), "x");
  EXPECT_EQ(X.F.ExtendedExpression(), "QTY > 1");
}

TEST(FilterWindow, FourConditionsForceTheExtendedViewUntilOneGoes) {
  TFilterFixture X;
  for (int I = 0; I < 4; ++I) {
    auto* C = X.F.Filters()->Add();
    C->SetFieldName("QTY");
    C->SetOperator(foNonEqual);
    C->SetValue(std::to_string(I));
  }
  // Each flag starts opposite to what is expected, so an Act that never ran fails the checks.
  bool Extended = false, ModeBefore = true, ModeAfter = false, AddEnabled = false;
  int Rows = 0;
  EXPECT_TRUE(X.Run([&](TfrmFilterDialog* W) {
    Extended = W->ExtendPanel->Visible();
    ModeBefore = W->btnMode->Enabled();
    Rows = W->lbFilter->Items()->Count();
    Choose(W, 0, 0, foLike, "a'b");
    AddEnabled = W->btnFilterAdd->Enabled();
    W->btnFilterAddClick();
    // The half-typed expression exists only for the snapshot and is cleared before Ok.
    W->edEgyedi->SetText("QTY >");
    SaveBitmapAsPng(SnapshotControl(W, true).get(), test::ShotFile("filter-dialog-extended.png"));
    W->edEgyedi->SetText("");
    for (int I = 0; I < 2; ++I) {
      // Once fewer than four conditions remain, the mode button is enabled again.
      W->lbFilter->SetSelected(W->lbFilter->Items()->Item(0));
      W->btnFilterDeleteClick();
    }
    ModeAfter = W->btnMode->Enabled();
    W->SetModalResult(mrOk);
  }));
  EXPECT_TRUE(Extended);
  EXPECT_FALSE(ModeBefore);
  EXPECT_EQ(Rows, 4);
  EXPECT_TRUE(AddEnabled);
  EXPECT_TRUE(ModeAfter);
  ASSERT_EQ(X.F.Filters()->Count(), 3);
  EXPECT_EQ(X.F.Filters()->Items(2)->Value(), "a'b");
  EXPECT_EQ(X.F.Style(), fsExtend);
}

// The template file window keeps names inside its folder and writes a
// description of several lines so that it comes back whole.
TEST(FilterFileWindow, NamesStayInTheFolderAndProtectedFilesAreRefused) {
  testing::TempDir Dir;
  testing::ScopedEnv Program("VX_PROGRAM_DIR", Dir.Path().string());
  {
    // Given true, the window takes a name to save under and Confirm checks it. Given false, as
    // below, it lists the saved templates.
    TfrmFilterFileDialog W(nullptr, true);
    // An empty name, a parent reference and names with either separator all raise.
    for (const char* Bad : {"..", "../x", "a/b", "a\\b", ""}) {
      W.edFileName->SetText(Bad);
      EXPECT_THROW(W.Confirm(), Exception) << Bad;
    }
    W.edFileName->SetText("mine");
    W.memoDescription->SetText("first line\r\nsecond [line]");
    W.cbProtect->SetChecked(true);
    // Confirm returns the path in the template folder with ".smf" appended.
    EXPECT_EQ(W.Confirm(), FilterTemplateFolder() + "mine.smf");
  }
  TfrmFilterFileDialog R(nullptr, false);
  ASSERT_EQ(R.lvTemplate->Items()->Count(), 1);
  // The protected file shows icon 1.
  EXPECT_EQ(R.lvTemplate->Items()->Item(0)->ImageIndex(), 1);
  R.lvTemplate->SetSelected(R.lvTemplate->Items()->Item(0));
  R.lvTemplateClick();
  // A multi-line description with brackets comes back unchanged.
  EXPECT_EQ(R.memoDescription->Text(), "first line\r\nsecond [line]");
  EXPECT_TRUE(R.btnOk->Enabled());
  TfrmFilterFileDialog S(nullptr, true);
  S.edFileName->SetText("mine");
  // An existing protected file cannot be chosen again for saving.
  EXPECT_THROW(S.Confirm(), Exception);  // "Védett állomány!"
  S.edFileName->SetText("plain");
  // Saving the unprotected "plain" gives the next window a second file, with icon 0.
  S.Confirm();
  // Ordinary and protected files show their icons.
  TfrmFilterFileDialog Both(nullptr, false);
  ASSERT_EQ(Both.lvTemplate->Items()->Count(), 2);
  std::vector<int> Icons;
  for (int I = 0; I < 2; ++I) Icons.push_back(Both.lvTemplate->Items()->Item(I)->ImageIndex());
  std::sort(Icons.begin(), Icons.end());
  EXPECT_EQ(Icons, (std::vector<int>{0, 1}));
  ASSERT_TRUE(Both.lvTemplate->LargeImages());
  EXPECT_EQ(Both.lvTemplate->LargeImages()->Count(), 2);
  SaveBitmapAsPng(SnapshotControl(&Both, true).get(), test::ShotFile("filter-file-window.png"));
}

// A program folder nobody can write to (here: one below a plain file, which
// even the system's administrator cannot create) sends the template files to
// the user's data folder, made when missing.
TEST(FilterFileWindow, TemplatesGoToTheUsersDataFolderWhenTheProgramsCannotBeWritten) {
  testing::TempDir Dir;
  testing::WriteFileBytes(Dir.Path() / "plain", "x");
  // A folder below a plain file can never be created, so the program folder cannot be written.
  testing::ScopedEnv Program("VX_PROGRAM_DIR", Dir.File("plain/bin"));
  testing::ScopedEnv Home("HOME", Dir.File("home"));
  struct {
    std::optional<std::string> DataHome;
    std::string Folder;  // on disk
  } Cases[] = {
      {Dir.File("data"), Dir.File("data/Vornel")},
      {"relative/data", Dir.File("home/.local/share/Vornel")},  // not a full path: not used
      {std::nullopt, Dir.File("home/.local/share/Vornel")},
  };
  for (const auto& C : Cases) {
    // A nullopt value leaves XDG_DATA_HOME unset for that case.
    testing::ScopedEnv DataHome("XDG_DATA_HOME", C.DataHome);
    const std::string Folder = FilterTemplateFolder();
    std::string Disk;
    // FilterTemplateFolder gives a mapped path, and TryMapPath turns it into the folder on disk.
    ASSERT_TRUE(TryMapPath(Folder, Disk)) << Folder;
    EXPECT_EQ(Disk, C.Folder) << C.DataHome.value_or("unset");
    // The folder is made when it is missing.
    EXPECT_TRUE(std::filesystem::is_directory(C.Folder)) << C.Folder;
  }
}

}  // namespace
}  // namespace vx
