// TScopedFlag: sets a Boolean for the life of a scope and gives it back its
// former value when the scope ends, also by an exception. The dictionary's
// loading marks and re-entry marks use it.
#pragma once

namespace vx {

class TScopedFlag {
 public:
  explicit TScopedFlag(bool& Flag) : FFlag(Flag), FWas(Flag) { FFlag = true; }
  ~TScopedFlag() { FFlag = FWas; }
  TScopedFlag(const TScopedFlag&) = delete;
  TScopedFlag& operator=(const TScopedFlag&) = delete;

 private:
  bool& FFlag;
  bool FWas;
};

}  // namespace vx
