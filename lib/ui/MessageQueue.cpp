// The posted messages: each waits in a list of ours, in posting order, and a
// queued call on Qt's event queue delivers it when its turn comes, unless it
// was taken off the list meanwhile (Qt's queue cannot give back one event).
#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <list>

#include "rtl/ClassBuilder.h"
#include "rtl/Component.h"
#include "rtl/Exceptions.h"
#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/MessageQueue.h"
#include "ui/QtBridge.h"

namespace vx {

namespace {

struct TPosted {
  uint64_t Id;
  TMsg Msg;
};

// Drops the waiting messages of a control that is destroyed.
class TQueueWatcher : public TComponent {
  VX_CLASS(TQueueWatcher, TComponent)

 public:
  TQueueWatcher() : TComponent(nullptr) {}
  std::list<TPosted> Waiting;
  uint64_t LastId = 0;

  void Forget(TControl* Wnd) {
    if (Wnd == nullptr) return;
    bool Still = std::any_of(Waiting.begin(), Waiting.end(), [&](const TPosted& P) { return P.Msg.Wnd == Wnd; });
    if (!Still) Wnd->RemoveFreeNotification(this);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove)
      Waiting.remove_if([&](const TPosted& P) { return static_cast<TComponent*>(P.Msg.Wnd) == AComponent; });
  }
};

VX_CLASS_IMPL(TQueueWatcher) {}

// Lives as long as the program (messages may wait at its end).
TQueueWatcher& Queue() {
  static TQueueWatcher* Watcher = new TQueueWatcher();
  return *Watcher;
}

void Deliver(uint64_t Id) {
  TQueueWatcher& Q = Queue();
  auto It = std::find_if(Q.Waiting.begin(), Q.Waiting.end(), [&](const TPosted& P) { return P.Id == Id; });
  if (It == Q.Waiting.end()) return;  // taken off the queue, or its control is gone
  TMsg Msg = It->Msg;
  Q.Waiting.erase(It);
  Q.Forget(Msg.Wnd);
  if (Msg.Wnd == nullptr) {
    if (Msg.Message == WM_QUIT) Application()->Terminate();
    return;
  }
  try {
    Msg.Wnd->Perform(Msg.Message, Msg.WParam, Msg.LParam);
  } catch (...) {
    Application()->HandleException(Msg.Wnd);
  }
}

bool Passes(const TMsg& Msg, TControl* Wnd, unsigned MsgFilterMin, unsigned MsgFilterMax) {
  if (Wnd != nullptr && Msg.Wnd != Wnd) return false;
  if (MsgFilterMin == 0 && MsgFilterMax == 0) return true;
  return Msg.Message >= MsgFilterMin && Msg.Message <= MsgFilterMax;
}

}  // namespace

void PostMessage(TControl* Wnd, unsigned Msg, intptr_t WParam, intptr_t LParam) {
  EnsureQtApplication();
  TQueueWatcher& Q = Queue();
  const uint64_t Id = ++Q.LastId;
  Q.Waiting.push_back({Id, {Wnd, Msg, WParam, LParam}});
  if (Wnd != nullptr) Wnd->FreeNotification(&Q);
  QMetaObject::invokeMethod(QCoreApplication::instance(), [Id] { Deliver(Id); }, Qt::QueuedConnection);
}

void PostQuitMessage(int ExitCode) { PostMessage(nullptr, WM_QUIT, ExitCode, 0); }

bool PeekMessage(TMsg& Msg, TControl* Wnd, unsigned MsgFilterMin, unsigned MsgFilterMax, bool Remove) {
  TQueueWatcher& Q = Queue();
  auto It = std::find_if(Q.Waiting.begin(), Q.Waiting.end(),
                         [&](const TPosted& P) { return Passes(P.Msg, Wnd, MsgFilterMin, MsgFilterMax); });
  if (It == Q.Waiting.end()) return false;
  Msg = It->Msg;
  if (Remove) {
    Q.Waiting.erase(It);
    Q.Forget(Msg.Wnd);
  }
  return true;
}

}  // namespace vx
