#include "pagell/ui/SimpleTimer.h"

#include "rtl/ClassBuilder.h"
#include "rtl/Finally.h"
#include "rtl/Thread.h"
#include "ui/ExtCtrls.h"

namespace vx {

namespace {

TSimpleTimerHandler* GHandler = nullptr;
unsigned GGenerations = 0;
unsigned GLastId = 0;
int GTicks = 0;  // ticks running: a timer, and the handler, may go from one

}  // namespace

// --- TSimpleTimerHandler ---

VX_CLASS_IMPL(TSimpleTimerHandler) {}

TSimpleTimerHandler::TSimpleTimerHandler() : FGeneration(++GGenerations) {}

TSimpleTimerHandler::~TSimpleTimerHandler() = default;

TSimpleTimerHandler* TSimpleTimerHandler::Instance() { return GHandler; }

TSimpleTimerHandler* TSimpleTimerHandler::AddRef(TSimpleTimer* Timer) {
  if (!GHandler) GHandler = new TSimpleTimerHandler();
  ++GHandler->FRefCount;
  GHandler->FTimers[Timer->FId] = Timer;
  return GHandler;
}

void TSimpleTimerHandler::Release(TSimpleTimer* Timer) {
  if (!GHandler) return;
  GHandler->KillTimer(Timer->FId);
  GHandler->FTimers.erase(Timer->FId);
  if (--GHandler->FRefCount > 0) return;
  delete GHandler;
  GHandler = nullptr;
}

bool TSimpleTimerHandler::SetTimer(unsigned Id, unsigned Interval) {
  if (Interval == 0) return false;
  std::unique_ptr<TTimer>& T = FSystemTimers[Id];
  if (!T) {
    T = std::make_unique<TTimer>(nullptr);
    T->OnTimer = [this, Id](TObject*) { TimerMessage(Id); };
  }
  T->SetEnabled(false);
  T->SetInterval(Interval);
  T->SetEnabled(true);
  return true;
}

bool TSimpleTimerHandler::KillTimer(unsigned Id) {
  auto It = FSystemTimers.find(Id);
  if (It == FSystemTimers.end()) return false;
  std::unique_ptr<TTimer> Retired = std::move(It->second);
  FSystemTimers.erase(It);
  Retired->SetEnabled(false);
  // Killed from a tick, the system timer may be the one ticking: it stops now
  // and goes once the tick has returned. Otherwise it goes now, so that none
  // is left queued when the program ends.
  if (GTicks > 0) TThread::Queue([T = Retired.release()] { delete T; });
  return true;
}

bool TSimpleTimerHandler::TimerRunning(unsigned Id) const { return FSystemTimers.contains(Id); }

void TSimpleTimerHandler::TimerMessage(unsigned Id) {
  auto It = FTimers.find(Id);
  if (It == FTimers.end()) return;
  ++GTicks;
  TFinally Done([] { --GTicks; });  // the handler may be gone after the tick
  It->second->Tick();
}

// --- TSimpleTimer ---

VX_CLASS_IMPL(TSimpleTimer) {}

TSimpleTimer::TSimpleTimer() : FId(++GLastId), FHandler(TSimpleTimerHandler::AddRef(this)) {}

TSimpleTimer::TSimpleTimer(unsigned Interval, TNotifyEvent OnTimer)
    : FId(++GLastId), FInterval(Interval), FOnTimer(std::move(OnTimer)), FHandler(TSimpleTimerHandler::AddRef(this)) {}

TSimpleTimer::~TSimpleTimer() {
  if (FEnabled) Stop(true);
  TSimpleTimerHandler::Release(this);
}

bool TSimpleTimer::Start() {
  if (FInterval == 0) return false;
  if (FEnabled) Stop(false);
  const bool Started = FHandler->SetTimer(FId, FInterval);
  if (Started) FEnabled = true;
  return Started;
}

bool TSimpleTimer::Stop(bool Disable) {
  const bool Killed = FHandler->KillTimer(FId);
  if (Disable) FEnabled = false;
  return Killed;
}

void TSimpleTimer::SetEnabled(bool Value) {
  if (Value)
    Start();
  else
    Stop(true);
}

void TSimpleTimer::SetInterval(unsigned Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  if (!FEnabled) return;
  if (Value != 0)
    Start();
  else
    Stop(false);
}

void TSimpleTimer::SetOnTimer(TNotifyEvent Value) {
  FOnTimer = std::move(Value);
  if (!FOnTimer && FEnabled) Stop(false);
}

void TSimpleTimer::Tick() {
  if (FAutoDisable) Stop(true);
  // The handler may free the timer: nothing of it is touched afterwards.
  if (FOnTimer) {
    TNotifyEvent Handler = FOnTimer;
    Handler(this);
  }
}

}  // namespace vx
