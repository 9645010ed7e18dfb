/*
 * Runs a supplied function as a thread's Execute and drives it through suspended creation, Start,
 * Terminate and WaitFor. Synchronize and Queue put calls in a queue that only the main thread
 * drains, through CheckSynchronize or while waiting in WaitFor. Calls queued under an owner can be
 * withdrawn with RemoveQueuedEvents. The last test covers automatic and manual events and a
 * re-entrant critical section.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/SyncObjs.h"
#include "rtl/Thread.h"

namespace vx {
namespace {

// A thread whose work is a function; Destroyed tells when the object went.
class TTestThread : public TThread {
 public:
  TTestThread(bool CreateSuspended, std::function<void(TTestThread&)> Body, std::atomic<bool>* Destroyed = nullptr)
      : TThread(CreateSuspended), FBody(std::move(Body)), FDestroyed(Destroyed) {}
  // Stops the body's loop and joins it before the members go; a thread that was never started is
  // not waited on, because WaitFor on it throws.
  ~TTestThread() override {
    Terminate();
    if (!Suspended()) WaitFor();
    // Set last, so a test polling this flag knows the whole object is gone.
    if (FDestroyed) FDestroyed->store(true);
  }
  using TThread::SetReturnValue;

 protected:
  void Execute() override { FBody(*this); }

 private:
  std::function<void(TTestThread&)> FBody;
  std::atomic<bool>* FDestroyed;
};

TEST(Thread, SuspendedStartTerminateWaitFor) {
  std::atomic<int> loops{0};
  TTestThread t(true, [&](TTestThread& Self) {
    while (!Self.Terminated()) {
      ++loops;
      Sleep(1);
    }
    Self.SetReturnValue(42);
  });
  // The pause gives a thread that started by mistake time to loop, so zero loops shows that
  // suspended creation held.
  Sleep(20);
  EXPECT_TRUE(t.Suspended());
  EXPECT_EQ(loops.load(), 0);
  t.Start();
  while (loops.load() < 3) Sleep(1);
  EXPECT_FALSE(t.Finished());
  t.Terminate();
  // WaitFor hands back the value the body set after leaving its loop.
  EXPECT_EQ(t.WaitFor(), 42);
  EXPECT_TRUE(t.Finished());
  EXPECT_FALSE(t.FatalException());

  TTestThread never(true, [](TTestThread&) {});
  // Waiting for a thread that was never started raises EThread instead of blocking forever.
  EXPECT_THROW(never.WaitFor(), EThread);
}

TEST(Thread, ExceptionEndsExecuteAndIsKept) {
  TTestThread t(false, [](TTestThread&) { throw std::runtime_error("broken"); });
  // Starts a thread created not suspended; the body's exception ends Execute and is kept rather
  // than escaping the thread.
  t.AfterConstruction();
  t.WaitFor();
  ASSERT_TRUE(t.FatalException());
  EXPECT_THROW(std::rethrow_exception(t.FatalException()), std::runtime_error);
}

TEST(Thread, SynchronizeRunsOnTheMainThreadAndWaits) {
  std::atomic<bool> ranOnMain{false}, afterSync{false};
  std::atomic<int> order{0};
  TTestThread t(true, [&](TTestThread&) {
    TThread::Synchronize([&] {
      ranOnMain = IsMainThread();
      order = 1;
    });
    afterSync = order.load() == 1;
    // An exception of the synchronized call comes back to the thread.
    try {
      TThread::Synchronize([] { throw EConvertError("bad"); });
    } catch (const EConvertError&) {
      order = 2;
    }
  });
  t.Start();
  Sleep(30);
  // The worker is blocked in its first Synchronize until the main thread services the queue, so
  // nothing has run after 30 ms.
  EXPECT_EQ(order.load(), 0) << "nothing runs until the main thread looks";
  bool refused = false;
  // CheckSynchronize from any thread other than the main one raises EThread.
  std::thread([&] {
    try {
      CheckSynchronize();
    } catch (const EThread&) {
      refused = true;
    }
  }).join();
  EXPECT_TRUE(refused) << "only the main thread runs the queue";
  t.WaitFor();  // runs the queue while it waits
  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(afterSync);
  // A value of 2 shows that the EConvertError thrown on the main thread crossed back and was
  // caught inside the worker.
  EXPECT_EQ(order.load(), 2);

  bool direct = false;
  TThread::Synchronize([&] { direct = true; });  // on the main thread: at once
  EXPECT_TRUE(direct);
}

TEST(Thread, QueueDoesNotWait) {
  std::atomic<int> value{0};
  std::atomic<bool> queued{false};
  int wakes = 0;
  // The wake callback fires when Queue adds a call; counting it checks it fired exactly once for
  // one call.
  SetWakeMainThread([&] { ++wakes; });
  TTestThread t(true, [&](TTestThread&) {
    TThread::Queue([&] { value = IsMainThread() ? 7 : -1; });
    queued = true;  // reached without the main thread's help
  });
  t.Start();
  while (!queued) Sleep(1);
  // Cleared while the local counter still exists, so later queued calls elsewhere cannot reach it.
  SetWakeMainThread(nullptr);
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(value.load(), 0);
  // With a timeout, CheckSynchronize returns true once it has run a queued call; the next call
  // finds the queue empty and returns false.
  EXPECT_TRUE(CheckSynchronize(1000));
  EXPECT_EQ(value.load(), 7);
  EXPECT_FALSE(CheckSynchronize());
  t.WaitFor();
}

// An owner that goes takes back its calls not run yet: they neither run nor
// stay queued (with what they hold); other owners' calls and waited calls run.
TEST(Thread, RemoveQueuedEventsTakesBackOnlyThatOwnersCalls) {
  int window = 0, other = 0;
  std::vector<std::string> ran;
  // The first window closure holds a copy, raising the count to 2; the drop back to 1 proves the
  // closure was destroyed, not merely skipped.
  auto held = std::make_shared<int>(1);
  std::atomic<bool> queued{false}, synchronized{false};
  TTestThread t(true, [&](TTestThread&) {
    TThread::Queue(&window, [&ran, held] { ran.push_back("window 1"); });
    TThread::Queue(&other, [&] { ran.push_back("other"); });
    TThread::Queue([&] { ran.push_back("nobody"); });
    TThread::Queue(&window, [&] { ran.push_back("window 2"); });
    queued = true;
    TThread::Synchronize([&] { ran.push_back("waited"); });
    synchronized = true;
  });
  t.Start();
  while (!queued) Sleep(1);
  EXPECT_EQ(held.use_count(), 2);
  // The waited call has no owner, so it survives this removal and still runs.
  TThread::RemoveQueuedEvents(&window);
  EXPECT_EQ(held.use_count(), 1);  // the removed call and its closure are gone
  while (!synchronized) CheckSynchronize(10);
  CheckSynchronize();
  t.WaitFor();
  EXPECT_EQ(ran, (std::vector<std::string>{"other", "nobody", "waited"}));
  TThread::RemoveQueuedEvents(nullptr);  // owner-less calls cannot be taken back
}

TEST(Thread, OnTerminateOnTheMainThreadAndFreeOnTerminate) {
  std::atomic<bool> destroyed{false};
  TObject* sender = nullptr;
  bool onMain = false;
  // With FreeOnTerminate the object deletes itself after OnTerminate, so t must not be touched
  // once it has started; destroyed reports the deletion.
  auto* t = NewThread<TTestThread>(true, [](TTestThread&) {}, &destroyed);
  t->SetFreeOnTerminate(true);
  t->OnTerminate = [&](TObject* Sender) {
    sender = Sender;
    onMain = IsMainThread();
  };
  // Taken before Start because the pointer may dangle afterwards; only the address is compared.
  TObject* expected = t;
  t->Start();
  // OnTerminate runs on the main thread, so the queue must keep being drained, for up to 1000
  // rounds of 10 ms.
  for (int i = 0; i < 1000 && !destroyed; ++i) CheckSynchronize(10);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(sender, expected);
  EXPECT_TRUE(onMain);
}

TEST(SyncObjs, EventsAndCriticalSections) {
  TEvent automatic(false, false);
  std::atomic<int> through{0};
  std::thread a([&] { if (automatic.WaitFor(5000) == wrSignaled) ++through; });
  // The event is set at about 50 ms: whichever waiter wakes takes the signal and the other times
  // out, so exactly one counts.
  std::thread b([&] { if (automatic.WaitFor(300) == wrSignaled) ++through; });
  Sleep(50);
  automatic.SetEvent();
  a.join();
  b.join();
  EXPECT_EQ(through.load(), 1) << "an automatic event lets one waiter through";

  TSimpleEvent manual;
  // A manual event stays signaled across any number of waits until ResetEvent clears it.
  EXPECT_EQ(manual.WaitFor(10), wrTimeout);
  manual.SetEvent();
  EXPECT_EQ(manual.WaitFor(0), wrSignaled);
  EXPECT_EQ(manual.WaitFor(0), wrSignaled);
  manual.ResetEvent();
  EXPECT_EQ(manual.WaitFor(0), wrTimeout);

  TCriticalSection cs;
  cs.Enter();
  cs.Enter();  // the holder may enter again
  bool other = true;
  // Another thread cannot enter while the section is held; after two Leaves matching the two
  // Enters it can.
  std::thread([&] { other = cs.TryEnter(); }).join();
  EXPECT_FALSE(other);
  cs.Leave();
  cs.Leave();
  std::thread([&] {
    other = cs.TryEnter();
    if (other) cs.Leave();
  }).join();
  EXPECT_TRUE(other);
}

}  // namespace
}  // namespace vx
