// Threads in the class library's shape (TThread), the way back to the main
// thread (Synchronize waits for the call, Queue does not), and Sleep.
//
// The main thread is the one that started the program. Calls handed to it wait
// in a queue until the main thread runs CheckSynchronize: the user-interface
// layer does that from its event loop (SetWakeMainThread tells it when a call
// arrives); tests call it by hand. TThread::WaitFor on the main thread runs
// the queue while it waits, so a thread that synchronizes cannot dead-lock
// against it.
//
// C++ destroys a derived thread class before TThread: a class whose Execute
// uses its own members must end the thread in its own destructor (Terminate,
// then WaitFor when it was started; WaitFor returns at once in a thread that
// frees itself). A thread created running must be started after its
// construction: create it with NewThread<T>(...) (or call AfterConstruction).
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "rtl/Event.h"
#include "rtl/Object.h"

namespace vx {

using TThreadMethod = std::function<void()>;

class TThread : public TObject {
  VX_CLASS(TThread, TObject)

 public:
  // A thread created suspended waits for Start (or Resume); one created
  // running starts in AfterConstruction.
  explicit TThread(bool CreateSuspended);
  // A thread that runs is asked to terminate and waited for (see the header
  // note); one that never started is left alone.
  ~TThread() override;

  // Starts a thread created running; NewThread calls it.
  void AfterConstruction();
  // Starts a suspended thread; nothing when it already runs or has run.
  void Start();
  void Resume() { Start(); }

  // Sets the flag that Execute tests to end early.
  void Terminate() { FTerminated.store(true); }
  bool Terminated() const { return FTerminated.load(); }
  bool Suspended() const { return !FStarted.load(); }
  // Whether Execute has returned.
  bool Finished() const { return FFinished.load(); }

  // Waits until the thread has ended (Execute returned and OnTerminate ran)
  // and gives ReturnValue. On the main thread it runs the main-thread queue
  // meanwhile. Raises EThread when called from the running thread itself, or
  // for a thread never started. Other threads must not wait for a thread that
  // frees itself.
  int WaitFor();

  // Free the object when the thread ends (after OnTerminate).
  bool FreeOnTerminate() const { return FFreeOnTerminate.load(); }
  void SetFreeOnTerminate(bool Value) { FFreeOnTerminate.store(Value); }
  int ReturnValue() const { return FReturnValue.load(); }
  // The exception that ended Execute, if one did.
  std::exception_ptr FatalException() const;
  std::thread::id ThreadID() const;

  // Called on the main thread when the thread ends, with the thread as Sender.
  TNotifyEvent OnTerminate;

  // Runs Method on the main thread and waits for it; an exception it raises
  // comes back to the caller. On the main thread it runs at once.
  static void Synchronize(const TThreadMethod& Method);
  // Hands Method to the main thread without waiting (on the main thread too,
  // it runs at the next CheckSynchronize).
  static void Queue(const TThreadMethod& Method);
  // The same on behalf of Owner (a window, a component), whose calls not run
  // yet RemoveQueuedEvents takes back.
  static void Queue(const void* Owner, const TThreadMethod& Method);
  // Drops Owner's queued calls that have not run: an owner going away calls
  // it (on the main thread, once nothing queues for it any more), so that
  // none of its calls runs, or is kept, after it.
  static void RemoveQueuedEvents(const void* Owner);

 protected:
  // The thread's work. Test Terminated() often.
  virtual void Execute() = 0;
  // Raises OnTerminate on the main thread (through Synchronize).
  virtual void DoTerminate();
  void SetReturnValue(int Value) { FReturnValue.store(Value); }

 private:
  void Run();

  std::thread FThread;
  mutable std::mutex FMutex;
  std::condition_variable FEndedChanged;
  bool FEnded = false;   // guarded by FMutex: the thread has left Run
  bool FJoined = false;  // guarded by FMutex
  bool FCreateSuspended;
  std::atomic<bool> FStarted{false}, FTerminated{false}, FFinished{false}, FFreeOnTerminate{false};
  std::atomic<int> FReturnValue{0};
  std::exception_ptr FFatalException;
};

// Creates a thread object and, unless it was created suspended, starts it.
template <class T, class... Args>
T* NewThread(Args&&... Arguments) {
  T* thread = new T(std::forward<Args>(Arguments)...);
  thread->AfterConstruction();
  return thread;
}

// The id of the main thread, and whether the caller is it.
std::thread::id MainThreadID();
bool IsMainThread();

// Runs the calls that wait for the main thread, waiting up to TimeoutMs for
// the first; true when it ran any. Only on the main thread (EThread otherwise).
// An exception from a queued call comes out here; the calls after it stay
// queued.
bool CheckSynchronize(int TimeoutMs = 0);

// Sets what is called (on any thread) when a call starts waiting for the main
// thread: the user-interface layer wakes its event loop there.
void SetWakeMainThread(std::function<void()> Wake);

// Suspends the calling thread.
void Sleep(unsigned Milliseconds);

}  // namespace vx
