// TVxCustomThread: a component that owns a worker thread. The thread is
// created suspended with the component; Resume starts it, and its body is
// the component's virtual Execute. When Execute returns, OnTerminate is
// raised on the main thread.
//
// Destroying the component terminates the thread, starts it when it never
// ran (so that it can end) and waits for it. C++ destroys a derived class
// before this one: a derived class whose Execute uses its own members calls
// EndThread first in its own destructor. Create and destroy the component on
// the main thread (waiting there runs the calls handed to it).
#pragma once

#include <memory>

#include "rtl/Component.h"
#include "rtl/Event.h"
#include "rtl/SyncObjs.h"

namespace vx {

class TVxCustomThread : public TComponent {
  VX_CLASS(TVxCustomThread, TComponent)

 public:
  explicit TVxCustomThread(TComponent* AOwner);
  ~TVxCustomThread() override;

  // Starts the thread, or nothing when it runs or has run.
  void Resume();
  // Sets the flag that Execute tests to end early and ends a Pause; safe
  // from any thread.
  void Terminate();
  bool Terminated() const;
  // Terminates the thread, starts it when it never ran and waits for its
  // end (on the main thread running the calls handed to it meanwhile). Safe
  // to call more than once; the owner of handlers that the thread calls
  // ends it before they go.
  void EndThread();

  TNotifyEvent OnTerminate;

 protected:
  // The thread's body; empty here.
  virtual void Execute() {}
  // Sleeps for Milliseconds, or less when the thread is terminated
  // meanwhile: a long pause does not hold up the end of the thread.
  void Pause(unsigned Milliseconds) { FEnding.WaitFor(Milliseconds); }

 private:
  class TVxThreadPub;
  std::unique_ptr<TVxThreadPub> FThread;
  // Signalled by Terminate.
  TSimpleEvent FEnding;
};

}  // namespace vx
