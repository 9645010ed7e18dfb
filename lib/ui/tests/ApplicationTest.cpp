// The application object: timers, calls from other threads, unhandled
// exceptions, message boxes through the prompt interface, hints, cursors.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <atomic>

#include "rtl/Prompt.h"
#include "rtl/Thread.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"

namespace vx {
namespace {

using namespace vx::test;

// The handler turns the timer off from inside its own third tick, so the count must stay at
// exactly 3 from then on.
TEST(Timer, TicksWithoutAnyWindowAndStopsWhenDisabled) {
  TTimer Timer(nullptr);
  int Ticks = 0;
  Timer.SetInterval(5);
  Timer.OnTimer = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &Timer);
    if (++Ticks == 3) Timer.SetEnabled(false);
  };
  EXPECT_TRUE(WaitUntil([&] { return Ticks >= 3; }));
  // Disabled: no further ticks, even while the loop runs a while.
  TTimer Probe(nullptr);
  Probe.SetInterval(30);
  bool ProbeTicked = false;
  Probe.OnTimer = [&](TObject*) { ProbeTicked = true; };
  EXPECT_TRUE(WaitUntil([&] { return ProbeTicked; }));
  EXPECT_EQ(Ticks, 3);
}

// The first tick throws. Exactly one error prompt is expected, and reaching a second tick shows
// that the timer kept running after the exception.
TEST(Timer, AHandlersExceptionIsShownAndTheTimerGoesOn) {
  TPromptRecorder Prompts;
  TTimer Timer(nullptr);
  Timer.SetInterval(1);
  int Ticks = 0;
  Timer.OnTimer = [&](TObject*) {
    if (++Ticks == 1) throw EConvertError("Hibás dátum");
  };
  EXPECT_TRUE(WaitUntil([&] { return Ticks >= 2; }));
  ASSERT_EQ(Prompts.Requests().size(), 1u);
  // A period is appended to the message when it is shown.
  EXPECT_EQ(Prompts.Requests()[0].Text, "Hibás dátum.");
  EXPECT_EQ(Prompts.Requests()[0].DlgType, mtError);
}

// A thread that hands calls to the main thread both ways.
class TWorker : public TThread {
 public:
  TWorker(std::vector<int>& Log, std::atomic<bool>& Done) : TThread(false), FLog(Log), FDone(Done) {}
  // Terminate first, then wait unless suspended, so the thread never outlives the log and flag it
  // holds by reference.
  ~TWorker() override {
    Terminate();
    if (!Suspended()) WaitFor();
  }

 protected:
  void Execute() override {
    // The three pushes are queued to the main thread and Synchronize's call comes after them. The
    // test expects the order 0, 1, 2, 100 and expects Answer to be 42 once Synchronize has
    // returned.
    for (int I = 0; I < 3; ++I) Queue([this, I] { FLog.push_back(I); });
    int Answer = 0;
    Synchronize([&] {
      EXPECT_TRUE(IsMainThread());
      Answer = 42;
      FLog.push_back(100);
    });
    FLog2 = Answer;
    FDone = true;
  }

 public:
  int FLog2 = 0;

 private:
  // Both references belong to the test; the destructor's wait keeps them valid for the whole run
  // of Execute.
  std::vector<int>& FLog;
  std::atomic<bool>& FDone;
};

TEST(MainThreadQueue, RunsQueuedAndSynchronizedCallsFromTheLoopInOrder) {
  std::vector<int> Log;
  std::atomic<bool> Done{false};
  std::unique_ptr<TWorker> W(NewThread<TWorker>(Log, Done));
  EXPECT_TRUE(WaitUntil([&] { return Done.load(); }));
  // Done is set only as Execute's last step, so WaitFor is still needed before FLog2 is read and
  // the worker is destroyed.
  W->WaitFor();
  EXPECT_EQ(Log, (std::vector<int>{0, 1, 2, 100}));
  EXPECT_EQ(W->FLog2, 42);
}

TEST(MainThreadQueue, AQueuedCallsExceptionIsShownAndTheNextStillRuns) {
  TPromptRecorder Prompts;
  bool Second = false;
  // The calls are queued through the static Queue from a plain std::thread. The join makes sure
  // both are queued before the test waits for the second.
  std::thread T([&] {
    TThread::Queue([] { throw Exception("Hiba a szálban"); });
    TThread::Queue([&] { Second = true; });
  });
  T.join();
  EXPECT_TRUE(WaitUntil([&] { return Second; }));
  ASSERT_EQ(Prompts.Requests().size(), 1u);
  EXPECT_EQ(Prompts.Requests()[0].Text, "Hiba a szálban.");
}

TEST(Exceptions, AbortIsSilentOnExceptionTakesTheRest) {
  TPromptRecorder Prompts;
  // Throwing inside a try puts an exception in flight, so HandleException is called just as it
  // would be from a program's catch.
  auto Raise = [](auto E) {
    try {
      throw E;
    } catch (...) {
      Application()->HandleException(nullptr);
    }
  };
  Raise(EAbort());
  Raise(std::runtime_error("std error"));
  Raise(Exception("Már generált !"));
  Raise(Exception(""));
  // Four are raised and three prompts are expected. The EAbort makes none, the
  // std::runtime_error's text gets a period, and the empty message stays empty.
  ASSERT_EQ(Prompts.Requests().size(), 3u);
  EXPECT_EQ(Prompts.Requests()[0].Text, "std error.");
  EXPECT_EQ(Prompts.Requests()[1].Text, "Már generált !");  // ends in a mark: no period
  EXPECT_EQ(Prompts.Requests()[2].Text, "");
  std::vector<std::string> Seen;
  // While OnException is set, the exception goes to the handler instead of a prompt, so the prompt
  // count stays at 3.
  Application()->OnException = [&](TObject*, const Exception& E) { Seen.push_back(E.Message()); };
  Raise(EConvertError("x"));
  Application()->OnException = nullptr;
  EXPECT_EQ(Seen, (std::vector<std::string>{"x"}));
  EXPECT_EQ(Prompts.Requests().size(), 3u);
}

// A program's start: an error raised while its main form is made or shown
// (a damaged table opened in OnShow) reaches the handler, and the form
// still shows, so the user can close it; Run goes on with the message loop.
TEST(Exceptions, AnErrorWhileTheMainFormIsMadeOrShownIsShownAndTheFormStays) {
  TPromptRecorder Prompts;
  auto* Main = new TForm(Application());
  Main->OnCreate = [](TObject*) { throw EConvertError("Hibás beállítás"); };
  Main->OnShow = [](TObject*) { throw EInOutError("A NYVANY.DBF sérült"); };
  // OnCreate's error must not escape AfterConstruction, since nothing here catches it. Its message
  // is the first prompt expected.
  Main->AfterConstruction();
  Application()->SetMainForm(Main);
  bool ShownWhileRunning = false;
  TTimer Closer(nullptr);
  Closer.SetInterval(1);
  // The timer checks the form only once Run's loop is running, and it is disabled first so that it
  // checks only once.
  Closer.OnTimer = [&](TObject*) {
    Closer.SetEnabled(false);
    ShownWhileRunning = Main->Visible() && Main->Widget() && Main->Widget()->isVisible();
    Main->Close();  // the main form's close ends the loop
  };
  EXPECT_NO_THROW(Application()->Run());
  EXPECT_TRUE(ShownWhileRunning);
  ASSERT_EQ(Prompts.Requests().size(), 2u);
  EXPECT_EQ(Prompts.Requests()[0].Text, "Hibás beállítás.");
  EXPECT_EQ(Prompts.Requests()[1].Text, "A NYVANY.DBF sérült.");
  EXPECT_EQ(Prompts.Requests()[1].DlgType, mtError);
  // Run leaves the application terminated with this main form set; both are reset so that later
  // tests can run the loop again.
  Application()->ResetTerminated();
  Application()->SetMainForm(nullptr);
  delete Main;
}

// MB_YESNO becomes Yes and No buttons, MB_ICONQUESTION a confirmation, and MB_DEFBUTTON2 makes the
// second button the default. The queued mrNo answer comes back as IDNO.
TEST(MessageBoxes, FlagsBecomeThePromptsButtonsAndAnswers) {
  TPromptRecorder Prompts;
  Prompts.QueueAnswer(mrNo);
  Application()->SetTitle("Tabula");
  EXPECT_EQ(Application()->MessageBox("Törli?", "Kérdés", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
  auto R = Prompts.Requests().at(0);
  EXPECT_EQ(R.Buttons, (TMsgDlgButtons{mbYes, mbNo}));
  EXPECT_EQ(R.DlgType, mtConfirmation);
  EXPECT_TRUE(R.HasDefault);
  EXPECT_EQ(R.DefaultButton, mbNo);
  EXPECT_EQ(R.Caption, "Kérdés");
  Application()->SetTitle("");
}

// Answers CM_HINTSHOW by changing the text.
class THinted : public TTestPanel {
 public:
  using TTestPanel::TTestPanel;

 protected:
  void CMHintShow(TMessage& Message) override {
    // LParam carries a pointer to the THintInfo, and the text appended here appears in the hint
    // window's caption.
    reinterpret_cast<THintInfo*>(Message.LParam)->HintStr += " (módosítva)";
  }
};

TEST(Hints, StatusHintAndHintWindowAfterThePause) {
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, 200, 100);
  auto* P = new THinted(Form.get());
  P->SetParent(Form.get());
  P->SetBounds(0, 0, 100, 100);
  // The part before the bar is expected in the hint window and the part after it through
  // Application's Hint in OnHint.
  P->SetHint("Rövid|Hosszú súgó");
  P->SetShowHint(true);
  std::vector<std::string> Hints;
  Application()->OnHint = [&](TObject*) { Hints.push_back(Application()->Hint()); };
  // A 10 ms pause lets the hint window appear quickly; the pause is set back to 500 at the end.
  Application()->SetHintPause(10);
  Form->Show();
  QTest::mouseMove(Form->Widget()->windowHandle(), QPoint(20, 20));
  EXPECT_TRUE(WaitUntil([] { return Application()->HintWindow() && Application()->HintWindow()->HandleAllocated(); }));
  EXPECT_EQ(Application()->HintWindow()->Caption(), "Rövid (módosítva)");
  EXPECT_EQ(Hints, (std::vector<std::string>{"Hosszú súgó"}));
  // A press hides it.
  QTest::mousePress(Form->Widget()->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  // The window must be gone as soon as the press is delivered, before the release.
  EXPECT_FALSE(Application()->HintWindow()->HandleAllocated());
  QTest::mouseRelease(Form->Widget()->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  Application()->OnHint = nullptr;
  Application()->SetHintPause(500);
}

TEST(Screen, WaitCursorsAndFixedResolution) {
  EXPECT_EQ(Screen()->PixelsPerInch(), 96);
  EXPECT_GT(Screen()->Width(), 0);
  // The hourglass and the SQL wait cursor both give Qt's wait cursor as an application-wide
  // override, and crDefault removes the override.
  Screen()->SetCursor(crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  Screen()->SetCursor(crSQLWait);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  Screen()->SetCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_GE(Screen()->Fonts()->IndexOf("MS Sans Serif"), 0);
}

}  // namespace
}  // namespace vx
