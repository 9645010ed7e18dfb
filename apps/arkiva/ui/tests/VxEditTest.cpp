// The edit with buttons: which buttons show, where the text stops, the keys
// and clicks that press a button, and the dialog a button runs.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "arkiva/ui/VxEdit.h"
#include "rtl/ClassBuilder.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Forms.h"
#include "ui/Messages.h"
#include "ui/Snapshot.h"

namespace vx {

// A dialog with a published Value (and one without, its base).
class TPlainDialog : public TCommonDialog {
  VX_CLASS(TPlainDialog, TCommonDialog)
 public:
  using TCommonDialog::TCommonDialog;
  bool Result = true;
  int Runs = 0;
  TObject* CallerSeen = nullptr;
  bool Execute() override {
    ++Runs;
    return Result;
  }
};
VX_CLASS_IMPL(TPlainDialog) {}

class TValueDialog : public TPlainDialog {
  VX_CLASS(TValueDialog, TPlainDialog)
 public:
  using TPlainDialog::TPlainDialog;
  std::string Value() const { return "c:\\mentes"; }
  void SetValue(const std::string&) {}
  TObject* Caller() const { return CallerSeen; }
  void SetCaller(TObject* V) { CallerSeen = V; }
};
VX_CLASS_IMPL(TValueDialog) {
  P.Prop("Value", &TValueDialog::Value, &TValueDialog::SetValue);
  P.Prop("Caller", &TValueDialog::Caller, &TValueDialog::SetCaller);
}

namespace {

struct TEditFixture : ::testing::Test {
  TForm* Form = NewForm<TForm>(nullptr);
  TVxEdit* Edit = new TVxEdit(Form);
  TEditFixture() {
    Form->SetBounds(0, 0, 300, 100);
    Edit->SetParent(Form);
    Edit->SetBounds(10, 10, 200, 21);
    Form->Show();
  }
  ~TEditFixture() override { delete Form; }
  TRect TextRect() {
    TRect R;
    Edit->Perform(EM_GETRECT, 0, reinterpret_cast<intptr_t>(&R));
    return R;
  }
};

TEST_F(TEditFixture, ButtonsShowInOrderAndTheTextStopsBeforeThem) {
  struct Case {
    bool B1, B2, Show1, Show2;
    int Room;  // client width minus the text rectangle's right edge
  } Cases[] = {
      {false, false, false, false, 0},
      {false, true, false, false, 0},  // button 2 needs button 1
      {true, false, true, false, 17},
      {true, true, true, true, 33},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.B1 << C.B2);
    Edit->SetBtn1Visible(C.B1);
    Edit->SetBtn2Visible(C.B2);
    EXPECT_EQ(Edit->ButtonShowing(1), C.Show1);
    EXPECT_EQ(Edit->ButtonShowing(2), C.Show2);
    EXPECT_EQ(Edit->ClientWidth() - TextRect().Right, C.Room);
  }
  Edit->SetBtn1Kind(vxBtnBrowse);
  Edit->SetBtn2Kind(vxBtnOpenFolder);
  Edit->SetText("c:\\adat\\nagyon\\hosszu\\konyvtar\\neve");
  SaveBitmapAsPng(SnapshotControl(Form).get(), test::ShotFile("vxedit-two-buttons.png"));

  // The calculator kind shows the browse glyph.
  TBitmap Browse;
  Browse.Assign(Edit->Btn1Glyph());
  Edit->SetBtn1Kind(vxBtnCalc);
  EXPECT_EQ(Edit->Btn1Glyph()->Width(), Browse.Width());
  for (int X = 0; X < Browse.Width(); ++X)
    EXPECT_EQ(Edit->Btn1Glyph()->Canvas()->Pixels(X, 6), Browse.Canvas()->Pixels(X, 6));
}

TEST_F(TEditFixture, KeysAndClicksPressTheButtonsAndRunTheirDialogs) {
  std::vector<std::string> Log;
  Edit->SetFocus();
  // Without handlers or dialogs F9 does nothing visible.
  Edit->SetText("x");
  test::PressKey(Form, Qt::Key_F9);
  EXPECT_EQ(Edit->Text(), "x");

  Edit->OnBtn1Click = [&](TObject*) { Log.push_back("click 1"); };
  Edit->OnBtn2Click = [&](TObject*) { Log.push_back("click 2"); };
  TValueDialog WithValue(nullptr);
  TPlainDialog Plain(nullptr);
  Plain.Result = false;
  Edit->SetBtn1Dialog(&WithValue);
  Edit->SetBtn2Dialog(&Plain);
  Edit->OnBtn1DlgAfter = [&](bool R, TVxCustomEdit*, TCommonDialog*) { Log.push_back(R ? "after 1 yes" : "after 1 no"); };
  Edit->OnBtn2DlgAfter = [&](bool R, TVxCustomEdit*, TCommonDialog*) { Log.push_back(R ? "after 2 yes" : "after 2 no"); };

  // Hidden buttons still answer their keys.
  test::PressKey(Form, Qt::Key_F8);
  EXPECT_EQ(Edit->Text(), "x");  // no Value: the text stays
  test::PressKey(Form, Qt::Key_F9);
  EXPECT_EQ(Edit->Text(), "c:\\mentes");
  EXPECT_EQ(WithValue.CallerSeen, Edit);
  EXPECT_EQ(Log, (std::vector<std::string>{"click 2", "after 2 no", "click 1", "after 1 yes"}));

  // A real click on visible button 2.
  Log.clear();
  Edit->SetBtn1Visible(true);
  Edit->SetBtn2Visible(true);
  TRect B2 = Edit->ButtonBounds(2);
  test::ClickAt(Edit, B2.Left + 4, B2.Top + 4);
  EXPECT_EQ(Log, (std::vector<std::string>{"click 2", "after 2 no"}));
  EXPECT_EQ(Plain.Runs, 2);
}

}  // namespace
}  // namespace vx
