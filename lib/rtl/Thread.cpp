#include "rtl/Thread.h"

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "rtl/ClassBuilder.h"
#include "rtl/Exceptions.h"

namespace vx {

namespace {

// Static initialisation runs on the thread that starts the program.
const std::thread::id TheMainThread = std::this_thread::get_id();

// One call waiting for the main thread.
struct TPendingCall {
  TThreadMethod Method;
  const void* Owner = nullptr;  // Queue's owner (RemoveQueuedEvents)
  bool Waited = false;  // Synchronize: the caller waits for Done
  bool Done = false;
  std::exception_ptr Error;
};

struct TMainQueue {
  std::mutex Mutex;
  std::condition_variable Arrived;  // a call was queued
  std::condition_variable Finished;  // a waited call was run
  std::deque<std::shared_ptr<TPendingCall>> Calls;
  std::function<void()> Wake;
};

TMainQueue& MainQueue() {
  static TMainQueue queue;
  return queue;
}

void Enqueue(const std::shared_ptr<TPendingCall>& Call) {
  TMainQueue& q = MainQueue();
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> guard(q.Mutex);
    q.Calls.push_back(Call);
    wake = q.Wake;
  }
  q.Arrived.notify_all();
  if (wake) wake();
}

}  // namespace

std::thread::id MainThreadID() { return TheMainThread; }
bool IsMainThread() { return std::this_thread::get_id() == TheMainThread; }

void SetWakeMainThread(std::function<void()> Wake) {
  TMainQueue& q = MainQueue();
  std::lock_guard<std::mutex> guard(q.Mutex);
  q.Wake = std::move(Wake);
}

bool CheckSynchronize(int TimeoutMs) {
  if (!IsMainThread()) throw EThread("CheckSynchronize called from a thread that is not the main thread");
  TMainQueue& q = MainQueue();
  std::unique_lock<std::mutex> lock(q.Mutex);
  if (q.Calls.empty() && TimeoutMs > 0) {
    q.Arrived.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [&] { return !q.Calls.empty(); });
  }
  bool ran = false;
  while (!q.Calls.empty()) {
    std::shared_ptr<TPendingCall> call = q.Calls.front();
    q.Calls.pop_front();
    lock.unlock();
    ran = true;
    if (call->Waited) {
      try {
        call->Method();
      } catch (...) {
        call->Error = std::current_exception();
      }
      lock.lock();
      call->Done = true;
      q.Finished.notify_all();
    } else {
      call->Method();  // an exception leaves the rest queued for the next round
      lock.lock();
    }
  }
  return ran;
}

void Sleep(unsigned Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); }

// --- TThread -----------------------------------------------------------------------

VX_CLASS_IMPL(TThread) {}

TThread::TThread(bool CreateSuspended) : FCreateSuspended(CreateSuspended) {}

TThread::~TThread() {
  if (FStarted.load() && FThread.joinable()) {
    Terminate();
    WaitFor();
  }
}

void TThread::AfterConstruction() {
  if (!FCreateSuspended) Start();
}

void TThread::Start() {
  bool expected = false;
  if (!FStarted.compare_exchange_strong(expected, true)) return;
  std::lock_guard<std::mutex> guard(FMutex);  // Run may not touch FThread before it is set
  FThread = std::thread([this] { Run(); });
}

void TThread::Run() {
  try {
    Execute();
  } catch (...) {
    FFatalException = std::current_exception();
  }
  FFinished.store(true);
  const bool freeOnTerminate = FFreeOnTerminate.load();
  try {
    DoTerminate();
  } catch (...) {
    if (!FFatalException) FFatalException = std::current_exception();
  }
  {
    // Notified under the lock: a waiter cannot see FEnded, return and free the
    // object while this thread still touches it.
    std::lock_guard<std::mutex> guard(FMutex);
    FEnded = true;
    if (freeOnTerminate) {
      FThread.detach();
      FJoined = true;
    }
    FEndedChanged.notify_all();
  }
  if (freeOnTerminate) delete this;
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

int TThread::WaitFor() {
  if (!FStarted.load()) throw EThread("Cannot wait for a thread that was never started");
  std::unique_lock<std::mutex> lock(FMutex);
  if (!FEnded && std::this_thread::get_id() == FThread.get_id()) {
    throw EThread("Cannot call WaitFor on the current thread");
  }
  while (!FEnded) {
    if (IsMainThread()) {
      // Run what the thread hands to the main thread, or it could wait for us for ever.
      FEndedChanged.wait_for(lock, std::chrono::milliseconds(5), [this] { return FEnded; });
      lock.unlock();
      CheckSynchronize();
      lock.lock();
    } else {
      FEndedChanged.wait(lock, [this] { return FEnded; });
    }
  }
  if (!FJoined) {
    FJoined = true;
    FThread.join();
  }
  return FReturnValue.load();
}

std::exception_ptr TThread::FatalException() const { return FFatalException; }

std::thread::id TThread::ThreadID() const {
  std::lock_guard<std::mutex> guard(FMutex);
  return FThread.get_id();
}

void TThread::Synchronize(const TThreadMethod& Method) {
  if (IsMainThread()) {
    Method();
    return;
  }
  auto call = std::make_shared<TPendingCall>();
  call->Method = Method;
  call->Waited = true;
  Enqueue(call);
  TMainQueue& q = MainQueue();
  {
    std::unique_lock<std::mutex> lock(q.Mutex);
    q.Finished.wait(lock, [&] { return call->Done; });
  }
  if (call->Error) std::rethrow_exception(call->Error);
}

void TThread::Queue(const TThreadMethod& Method) { Queue(nullptr, Method); }

void TThread::Queue(const void* Owner, const TThreadMethod& Method) {
  auto call = std::make_shared<TPendingCall>();
  call->Method = Method;
  call->Owner = Owner;
  Enqueue(call);
}

void TThread::RemoveQueuedEvents(const void* Owner) {
  if (!Owner) return;
  std::vector<std::shared_ptr<TPendingCall>> removed;
  {
    TMainQueue& q = MainQueue();
    std::lock_guard<std::mutex> guard(q.Mutex);
    for (auto it = q.Calls.begin(); it != q.Calls.end();) {
      if (!(*it)->Waited && (*it)->Owner == Owner) {
        removed.push_back(std::move(*it));
        it = q.Calls.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The calls (and what they hold) go here, outside the queue's lock.
}

}  // namespace vx
