// TSimpleTimer: a light timer that needs no window of its own. All such
// timers share one handler (the place of a hidden window that receives the
// system's timer messages): the first timer creates it, each timer holds a
// reference, and freeing the last one frees it. A tick reaches its timer
// through the timer's Id, a number of our own that is never given twice, so a
// tick that arrives after its timer was freed finds nothing and is dropped.
//
// Main thread only; ticks come from the message loop.
#pragma once

#include <map>
#include <memory>

#include "rtl/Event.h"
#include "rtl/Object.h"

namespace vx {

class TTimer;
class TSimpleTimer;

class TSimpleTimerHandler : public TObject {
  VX_CLASS(TSimpleTimerHandler, TObject)

 public:
  // The handler while one exists, else nullptr.
  static TSimpleTimerHandler* Instance();
  // Which handler this is: a new one after the last was freed gets a new number.
  unsigned Generation() const { return FGeneration; }
  int RefCount() const { return FRefCount; }

  // The system timer Id: set (again) to Interval milliseconds, or killed;
  // false when there was nothing to kill.
  bool SetTimer(unsigned Id, unsigned Interval);
  bool KillTimer(unsigned Id);
  bool TimerRunning(unsigned Id) const;
  // A timer message: the timer of that Id ticks (nothing when it is gone).
  void TimerMessage(unsigned Id);

 private:
  friend class TSimpleTimer;
  TSimpleTimerHandler();
  ~TSimpleTimerHandler() override;
  static TSimpleTimerHandler* AddRef(TSimpleTimer* Timer);
  static void Release(TSimpleTimer* Timer);

  std::map<unsigned, TSimpleTimer*> FTimers;
  std::map<unsigned, std::unique_ptr<TTimer>> FSystemTimers;
  int FRefCount = 0;
  unsigned FGeneration = 0;
};

class TSimpleTimer : public TObject {
  VX_CLASS(TSimpleTimer, TObject)

 public:
  // Interval 1000 ms and no handler; or the interval and handler given.
  // Either way the timer is created stopped.
  TSimpleTimer();
  TSimpleTimer(unsigned Interval, TNotifyEvent OnTimer);
  ~TSimpleTimer() override;
  TSimpleTimer(const TSimpleTimer&) = delete;
  TSimpleTimer& operator=(const TSimpleTimer&) = delete;

  unsigned Id() const { return FId; }
  bool Enabled() const { return FEnabled; }
  // True starts the timer, false stops it.
  void SetEnabled(bool Value);
  unsigned Interval() const { return FInterval; }
  // A change restarts a running timer; 0 stops the system timer while the
  // timer stays marked enabled, so a later interval starts it again.
  void SetInterval(unsigned Value);
  // Stop after the first tick.
  bool AutoDisable() const { return FAutoDisable; }
  void SetAutoDisable(bool Value) { FAutoDisable = Value; }
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  // An unassigned handler stops a running timer (it stays marked enabled).
  void SetOnTimer(TNotifyEvent Value);

  // Starts (or restarts) the system timer; false (and nothing) for an
  // interval of 0.
  bool Start();
  // Kills the system timer; Enabled becomes false only when Disable is set.
  // True when a timer was killed.
  bool Stop(bool Disable);

 private:
  friend class TSimpleTimerHandler;
  void Tick();

  unsigned FId;
  bool FEnabled = false;
  unsigned FInterval = 1000;
  bool FAutoDisable = false;
  TNotifyEvent FOnTimer;
  TSimpleTimerHandler* FHandler;
};

}  // namespace vx
