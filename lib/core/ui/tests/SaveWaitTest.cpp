// A save that the main thread runs (RunSave) with the file sets' notices
// installed: it runs on a thread of its own while the windows paint and
// take no input; while it waits for another program, a note says so under
// the busy cursor; what it raises comes back to the caller, whatever other
// queued calls raise meanwhile; before the
// main window there is nothing to keep alive and it runs at once.
#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/ui/CoreUi.h"
#include "rtl/DiskFileSets.h"
#include "rtl/Finally.h"
#include "rtl/SaveRunner.h"
#include "rtl/Thread.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace vx {
namespace {

// The other forms that show now (the note, while a save waits).
std::vector<TCustomForm*> OtherFormsShown(const TCustomForm* Main) {
  std::vector<TCustomForm*> Shown;
  for (int I = 0; I < Screen()->FormCount(); ++I)
    if (TCustomForm* F = Screen()->Forms(I); F != Main && F->Visible()) Shown.push_back(F);
  return Shown;
}

// The text the labels of a window show.
std::string LabelText(const TWinControl* Window) {
  std::string Text;
  for (int I = 0; I < Window->ControlCount(); ++I)
    if (auto* L = dynamic_cast<TLabel*>(Window->Controls(I))) Text += L->Caption();
    else if (auto* Inner = dynamic_cast<TWinControl*>(Window->Controls(I))) Text += LabelText(Inner);
  return Text;
}

class SaveWait : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFileSetNotices();
    Main = NewForm<TForm>(nullptr);
    Main->SetBounds(0, 0, 200, 100);
    Button = new TButton(Main);
    Button->SetParent(Main);
    Button->SetBounds(10, 10, 80, 25);
    Button->OnClick = [this](TObject*) { ++Clicks; };
    Main->OnPaint = [this](TObject*) {
      std::lock_guard Guard(Lock);
      ++Paints;
      Painted.notify_all();
    };
    Application()->SetMainForm(Main);
    Main->Show();
    test::WaitUntil([&] { return Paints > 0; });
  }
  void TearDown() override {
    Application()->SetMainForm(nullptr);
    delete Main;
  }

  TForm* Main = nullptr;
  TButton* Button = nullptr;
  int Clicks = 0;
  std::mutex Lock;
  std::condition_variable Painted;
  int Paints = 0;  // guarded by Lock
};

TEST_F(SaveWait, TheWindowsPaintTakeNoInputAndANoteSaysThatTheSaveWaits) {
  const auto Notice = SetFileSetWaitNotice({});
  SetFileSetWaitNotice(Notice);
  ASSERT_TRUE(Notice);
  std::thread::id Saver;
  RunSave([&] {
    Saver = std::this_thread::get_id();
    Notice(true);
    int PaintsBefore = 0;
    TThread::Synchronize([&] {
      // The note, under the busy cursor.
      const std::vector<TCustomForm*> Shown = OtherFormsShown(Main);
      ASSERT_EQ(Shown.size(), 1u);
      EXPECT_EQ(LabelText(Shown[0]),
                "Egy másik program éppen ugyanezeket a fájlokat menti. A mentés megvárja, amíg végez.");
      EXPECT_EQ(Screen()->Cursor(), crHourGlass);
      // The window takes no click.
      test::ClickAt(Button, 20, 10);
      EXPECT_EQ(Clicks, 0);
      std::lock_guard Guard(Lock);
      PaintsBefore = Paints;
      Main->Invalidate();
    });
    // The main thread's event loop paints the window while the save waits.
    std::unique_lock Guard(Lock);
    EXPECT_TRUE(Painted.wait_for(Guard, std::chrono::seconds(60), [&] { return Paints > PaintsBefore; }));
    Guard.unlock();
    Notice(false);
  });
  EXPECT_NE(Saver, std::this_thread::get_id());
  EXPECT_TRUE(OtherFormsShown(Main).empty()) << "the note goes with the save";
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  test::ClickAt(Button, 20, 10);
  EXPECT_EQ(Clicks, 1) << "the window takes input again";
}

// Nor does any key of the menu reach its item while the save runs: a
// shortcut, nor the bar's underlined letter with Alt; both do afterwards.
TEST_F(SaveWait, NoMenuKeyReachesItsItemWhileTheSaveRuns) {
  auto* Bar = new TMainMenu(Main);
  std::vector<std::string> Chosen;
  auto Item = [&](TMenuItem* Parent, const std::string& Caption) {
    auto* I = new TMenuItem(Main);
    I->SetCaption(Caption);
    Parent->Add(I);
    I->OnClick = [&Chosen, Caption](TObject*) { Chosen.push_back(Caption); };
    return I;
  };
  Item(Item(Bar->Items(), "&Fájl"), "Mentés")->SetShortCut(VK_F5);
  Item(Bar->Items(), "&Névjegy");
  Main->SetMenu(Bar);
  auto Keys = [&] {
    test::PressKey(Main, Qt::Key_F5);
    QTest::keyClick(Main->Widget()->windowHandle(), Qt::Key_N, Qt::AltModifier);
  };
  RunSave([&] { TThread::Synchronize(Keys); });
  EXPECT_TRUE(Chosen.empty());
  Keys();
  EXPECT_EQ(Chosen, (std::vector<std::string>{"Mentés", "&Névjegy"}));
}

// Nor does text reach an edit while the save runs: a key typed, nor the
// text an input method commits (a composed letter); both do afterwards.
TEST_F(SaveWait, NoTextReachesAnEditWhileTheSaveRuns) {
  auto* Edit = new TEdit(Main);
  Edit->SetParent(Main);
  Edit->SetBounds(10, 50, 150, 25);
  Edit->SetFocus();
  QWidget* Editor = Main->Widget()->focusWidget();
  ASSERT_NE(Editor, nullptr);
  auto Type = [&] {
    QTest::keyClick(Editor, Qt::Key_A);
    QInputMethodEvent Composed;
    Composed.setCommitString(QString(QChar(0x0151)));  // ő
    QApplication::sendEvent(Editor, &Composed);
  };
  RunSave([&] { TThread::Synchronize(Type); });
  EXPECT_EQ(Edit->Text(), "");
  Type();
  EXPECT_EQ(Edit->Text(), "a\xF5");  // as code page 1250 holds it
}

TEST_F(SaveWait, WhatTheSaveRaisesComesBackAndASaveBeforeTheMainWindowRunsAtOnce) {
  bool Noted = false;
  try {
    RunSave([&] {
      TThread::Synchronize([&] { Noted = !OtherFormsShown(Main).empty(); });
      throw std::runtime_error("the disk is full");
    });
    ADD_FAILURE() << "nothing raised";
  } catch (const std::runtime_error& E) {
    EXPECT_STREQ(E.what(), "the disk is full");
  }
  EXPECT_FALSE(Noted) << "no note where the save never waits";
  EXPECT_EQ(Screen()->Cursor(), crDefault);

  // Once the program is ending the loop runs only the queued calls: one
  // that raises is told as the event loop tells it, and the save's own
  // result (here none raised) still comes back.
  std::string Told;
  Application()->OnException = [&](TObject*, const Exception& E) { Told = E.Message(); };
  TFinally Restore([] {
    Application()->OnException = nullptr;
    Application()->ResetTerminated();
  });
  RunSave([] {
    TThread::Synchronize([] { Application()->Terminate(); });
    TThread::Queue([] { throw Exception("another call failed"); });
  });
  EXPECT_EQ(Told, "another call failed");

  Application()->SetMainForm(nullptr);
  std::thread::id Saver;
  RunSave([&] { Saver = std::this_thread::get_id(); });
  EXPECT_EQ(Saver, std::this_thread::get_id());
}

}  // namespace
}  // namespace vx
