/*
 * TEvent keeps a signalled flag under a mutex. SetEvent wakes waiters through a condition
 * variable, and WaitFor waits on that flag.
 */
#include "rtl/SyncObjs.h"

#include <chrono>

namespace vx {

TEvent::TEvent(bool ManualReset, bool InitialState) : FManualReset(ManualReset), FSignaled(InitialState) {}

void TEvent::SetEvent() {
  {
    std::lock_guard<std::mutex> guard(FMutex);
    FSignaled = true;
  }
  if (FManualReset) {
    FChanged.notify_all();
  } else {
    FChanged.notify_one();
  }
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> guard(FMutex);
  FSignaled = false;
}

TWaitResult TEvent::WaitFor(unsigned Timeout) {
  std::unique_lock<std::mutex> lock(FMutex);
  auto signaled = [this] { return FSignaled; };
  if (Timeout == INFINITE) {
    FChanged.wait(lock, signaled);
  } else if (!FChanged.wait_for(lock, std::chrono::milliseconds(Timeout), signaled)) {
    return wrTimeout;
  }
  // The flag is cleared while the lock is still held, so only one waiter of an automatic event
  // passes per SetEvent.
  if (!FManualReset) FSignaled = false;
  return wrSignaled;
}

}  // namespace vx
