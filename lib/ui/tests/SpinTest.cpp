// The spin edit: the value kept within its limits (read, set, left), steps
// by buttons, keys and a held button, what can be typed, and a picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

#include "rtl/Finally.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Snapshot.h"
#include "ui/Spin.h"

namespace vx {
namespace {

using namespace vx::test;

// A shown form with a spin edit (1 .. 5) focused and another edit after it.
struct TSpinForm {
  std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
  TSpinEdit* Spin;
  TTestEdit* Next;
  int Changes = 0;
  TSpinForm() {
    Form->SetBounds(100, 100, 240, 120);
    Spin = Place<TSpinEdit>(Form.get(), 10, 10, 60, 21);
    Spin->SetMinValue(1);
    Spin->SetMaxValue(5);
    Spin->SetValue(3);
    Spin->OnChange = [this](TObject*) { ++Changes; };
    Next = Place<TTestEdit>(Form.get(), 10, 50, 60, 21);
    Form->Show();
    Spin->SetFocus();
    QApplication::processEvents();
  }
  // A press and release on the upper (Up) or lower half of the buttons.
  void ClickButton(bool Up) {
    TSpinButton* B = Spin->Button();
    ClickAt(B, B->Width() / 2, Up ? 2 : B->Height() - 3);
  }
};

TEST(SpinEdit, TheValueStaysWithinItsLimits) {
  struct Case {
    int Min, Max;
    const char* Text;
    int Value;
  };
  for (const Case& C : std::vector<Case>{{1, 5, "3", 3},
                                         {1, 5, "9", 5},
                                         {1, 5, "0", 1},
                                         {1, 5, "", 1},  // no number: the lower limit
                                         {1, 5, "abc", 1},
                                         {-20, 20, "-25", -20},
                                         {-20, 20, "+7", 7},
                                         {0, 0, "-70000", -70000},  // equal limits: none
                                         {10, 99999999, "180", 180}}) {
    TSpinEdit Spin(nullptr);
    Spin.SetMinValue(C.Min);
    Spin.SetMaxValue(C.Max);
    Spin.SetText(C.Text);
    EXPECT_EQ(Spin.Value(), C.Value) << C.Text << " in " << C.Min << ".." << C.Max;
  }
  TSpinEdit Spin(nullptr);
  EXPECT_EQ(Spin.Text(), "0");
  Spin.SetMinValue(1);
  Spin.SetMaxValue(4);
  Spin.SetValue(9);
  EXPECT_EQ(Spin.Text(), "4");
  Spin.SetValue(-3);
  EXPECT_EQ(Spin.Text(), "1");
}

TEST(SpinEdit, ButtonsAndKeysStepByTheIncrement) {
  TSpinForm F;
  F.ClickButton(true);
  EXPECT_EQ(F.Spin->Value(), 4);
  F.ClickButton(true);
  F.ClickButton(true);  // stays at the upper limit
  EXPECT_EQ(F.Spin->Value(), 5);
  F.ClickButton(false);
  EXPECT_EQ(F.Spin->Value(), 4);
  EXPECT_EQ(F.Changes, 3);
  PressKey(F.Form.get(), Qt::Key_Down);
  PressKey(F.Form.get(), Qt::Key_Down);
  EXPECT_EQ(F.Spin->Value(), 2);
  F.Spin->SetIncrement(2);
  PressKey(F.Form.get(), Qt::Key_Up);
  EXPECT_EQ(F.Spin->Value(), 4);
  PressKey(F.Form.get(), Qt::Key_Down);
  PressKey(F.Form.get(), Qt::Key_Down);
  EXPECT_EQ(F.Spin->Value(), 1);

  // Read-only: no step (a beep).
  F.Spin->SetReadOnly(true);
  F.ClickButton(true);
  PressKey(F.Form.get(), Qt::Key_Up);
  EXPECT_EQ(F.Spin->Value(), 1);

  // A press on the buttons moves the focus to the edit.
  F.Spin->SetReadOnly(false);
  F.Next->SetFocus();
  F.ClickButton(true);
  EXPECT_TRUE(F.Spin->Focused());
}

TEST(SpinEdit, AHeldButtonRepeatsItsStep) {
  TSpinForm F;
  F.Spin->SetMaxValue(1000);
  TSpinButton* B = F.Spin->Button();
  QPoint Pos = B->Widget()->mapTo(B->Widget()->window(), QPoint(B->Width() / 2, 2));
  QWindow* Win = B->Widget()->window()->windowHandle();
  QTest::mousePress(Win, Qt::LeftButton, Qt::NoModifier, Pos);
  EXPECT_EQ(B->PressedHalf(), 1);
  EXPECT_EQ(F.Spin->Value(), 3);  // the first step comes on release, or from the repeat
  EXPECT_TRUE(WaitUntil([&] { return F.Spin->Value() >= 6; }));
  QTest::mouseRelease(Win, Qt::LeftButton, Qt::NoModifier, Pos);
  EXPECT_EQ(B->PressedHalf(), 0);
}

TEST(SpinEdit, WhatCanBeTypedAndTheTextPutRightOnLeaving) {
  TSpinForm F;
  F.Spin->SelectAll();
  TypeText(F.Form.get(), "1x4");  // the letter beeps
  EXPECT_EQ(F.Spin->Text(), "14");
  PressKey(F.Form.get(), Qt::Key_Tab);
  EXPECT_TRUE(F.Next->Focused());
  EXPECT_EQ(F.Spin->Text(), "5");  // out of range: the nearest limit

  F.Spin->SetFocus();
  F.Spin->SelectAll();
  TypeText(F.Form.get(), "-");
  PressKey(F.Form.get(), Qt::Key_Tab);
  EXPECT_EQ(F.Spin->Text(), "1");  // no number: the lower limit

  // Without the editor nothing is typed or deleted; the keys still step.
  F.Spin->SetFocus();
  F.Spin->SetEditorEnabled(false);
  F.Spin->SetSelStart(0);
  F.Spin->SetSelLength(0);
  TypeText(F.Form.get(), "3");
  PressKey(F.Form.get(), Qt::Key_Delete);
  PressKey(F.Form.get(), Qt::Key_Backspace);
  EXPECT_EQ(F.Spin->Text(), "1");
  PressKey(F.Form.get(), Qt::Key_Up);
  EXPECT_EQ(F.Spin->Text(), "2");
  F.Spin->SelectAll();
  F.Spin->Perform(WM_CUT);
  EXPECT_EQ(F.Spin->Text(), "2");
}

TEST(SpinEdit, Gallery) {
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetBounds(0, 0, 200, 130);
  Form->SetColor(clBtnFace);
  auto* Normal = Place<TSpinEdit>(Form.get(), 10, 10, 80, 21);
  Normal->SetValue(42);
  auto* Disabled = Place<TSpinEdit>(Form.get(), 10, 40, 80, 21);
  Disabled->SetValue(7);
  Disabled->SetEnabled(false);
  auto* Flat = Place<TSpinEdit>(Form.get(), 10, 70, 80, 21);
  Flat->SetCtl3D(false);
  Flat->SetValue(-20);
  auto* Tall = Place<TSpinEdit>(Form.get(), 110, 10, 70, 40);
  Tall->SetValue(100);
  Form->Show();
  QApplication::processEvents();
  // The upper half of the first one held down.
  TSpinButton* B = Normal->Button();
  QWindow* Win = B->Widget()->window()->windowHandle();
  QPoint Pos = B->Widget()->mapTo(B->Widget()->window(), QPoint(B->Width() / 2, 2));
  QTest::mousePress(Win, Qt::LeftButton, Qt::NoModifier, Pos);
  TFinally Release([&] { QTest::mouseRelease(Win, Qt::LeftButton, Qt::NoModifier, Pos); });
  SaveBitmapAsPng(SnapshotControl(Form.get()).get(), ShotFile("spin-edits.png"));
  EXPECT_EQ(Normal->Button()->Left() + Normal->Button()->Width(), Normal->ClientWidth() - 1);
  EXPECT_EQ(Disabled->Button()->Enabled(), false);
}

}  // namespace
}  // namespace vx
