// TTimer: calls OnTimer every Interval milliseconds on the main thread,
// from the message loop (Application()->Run, ShowModal, ProcessMessages);
// it needs no window. A handler's exception goes to Application's
// HandleException, and the timer goes on.
#pragma once

#include <memory>

#include "rtl/Component.h"
#include "rtl/Event.h"

class QTimer;

namespace vx {

class TTimer : public TComponent {
  VX_CLASS(TTimer, TComponent)

 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  unsigned Interval() const { return FInterval; }
  void SetInterval(unsigned Value);
  // Fired at each tick while set; a tick without a handler does nothing.
  TNotifyEvent OnTimer;

 protected:
  virtual void Timer();
  void Loaded() override;

 private:
  void UpdateTimer();
  bool FEnabled = true;
  unsigned FInterval = 1000;
  std::unique_ptr<QTimer> FTimer;
};

}  // namespace vx
