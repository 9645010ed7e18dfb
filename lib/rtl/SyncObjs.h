// Synchronisation objects of the class library: critical sections and events.
// (Shared flags are std::atomic<bool>: a flag is set with a release store
// and read with an acquire load.) All are safe for concurrent use; none can
// be copied.
#pragma once

#include <condition_variable>
#include <mutex>

namespace vx {

constexpr unsigned INFINITE = 0xFFFFFFFFu;

// A lock that the thread holding it may take again (as Windows' critical
// sections allow); each Enter needs its Leave.
class TCriticalSection {
 public:
  TCriticalSection() = default;
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void Acquire() { FMutex.lock(); }
  void Release() { FMutex.unlock(); }
  void Enter() { Acquire(); }
  void Leave() { Release(); }
  // Takes the lock when nobody else holds it; false otherwise.
  bool TryEnter() { return FMutex.try_lock(); }

 private:
  std::recursive_mutex FMutex;
};

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// An event: a manual-reset one stays signalled until ResetEvent; an automatic
// one lets one waiter through and resets itself.
class TEvent {
 public:
  explicit TEvent(bool ManualReset = true, bool InitialState = false);
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  // Waits up to Timeout milliseconds (INFINITE: without limit).
  TWaitResult WaitFor(unsigned Timeout = INFINITE);

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FManualReset;
  bool FSignaled;
};

// A manual-reset event that starts unsignalled.
class TSimpleEvent : public TEvent {
 public:
  TSimpleEvent() : TEvent(true, false) {}
};

}  // namespace vx
