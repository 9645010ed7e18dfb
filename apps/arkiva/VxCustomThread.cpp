/*
 * Runs the component's Execute on a class-library thread created suspended and forwards the
 * thread's end to the component's OnTerminate; destroying the component ends the thread through
 * EndThread.
 */
#include "arkiva/VxCustomThread.h"

#include "rtl/ClassBuilder.h"
#include "rtl/Thread.h"

namespace vx {

// The class library's thread whose body is its component's Execute.
class TVxCustomThread::TVxThreadPub : public TThread {
 public:
  explicit TVxThreadPub(TVxCustomThread* Owner) : TThread(true), FOwner(Owner) {
    OnTerminate = [this](TObject*) {
      if (FOwner->OnTerminate) FOwner->OnTerminate(FOwner);
    };
  }
 protected:
  void Execute() override { FOwner->Execute(); }

 private:
  TVxCustomThread* FOwner;
};

VX_CLASS_IMPL(TVxCustomThread) { P.Prop("OnTerminate", &TVxCustomThread::OnTerminate); }

TVxCustomThread::TVxCustomThread(TComponent* AOwner)
    : TComponent(AOwner), FThread(std::make_unique<TVxThreadPub>(this)) {}

TVxCustomThread::~TVxCustomThread() { EndThread(); }

void TVxCustomThread::Resume() { FThread->Start(); }
void TVxCustomThread::Terminate() {
  FThread->Terminate();
  // Signalling the event wakes a Pause at once, so the thread sees the flag without sleeping out
  // the rest of its pause.
  FEnding.SetEvent();
}
bool TVxCustomThread::Terminated() const { return FThread->Terminated(); }

void TVxCustomThread::EndThread() {
  Terminate();
  // The flag is set before the start, so a thread that never ran executes with Terminated already
  // true, and WaitFor has a thread to join.
  FThread->Start();
  FThread->WaitFor();
}

}  // namespace vx
