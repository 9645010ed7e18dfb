#include "ui/ExtCtrls.h"

#include <QTimer>

#include "rtl/ClassBuilder.h"
#include "ui/ControlWidget.h"
#include "ui/QtBridge.h"

namespace vx {

VX_CLASS_IMPL(TTimer) {
  P.Prop("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true);
  P.Prop("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000);
  P.Prop("OnTimer", &TTimer::OnTimer);
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  EnsureQtApplication();
  FTimer = std::make_unique<QTimer>();
  QObject::connect(FTimer.get(), &QTimer::timeout, [this] { RunGuarded(this, [this] { Timer(); }); });
  UpdateTimer();
}

TTimer::~TTimer() = default;

void TTimer::UpdateTimer() {
  FTimer->stop();
  if (FInterval != 0 && FEnabled && !ComponentState().Contains(csLoading))
    FTimer->start(static_cast<int>(FInterval));
}

void TTimer::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned Value) {
  if (FInterval == Value) return;
  FInterval = Value;
  UpdateTimer();
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}

void TTimer::Loaded() {
  inherited::Loaded();
  UpdateTimer();
}

}  // namespace vx
