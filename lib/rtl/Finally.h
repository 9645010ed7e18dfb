// TFinally: the class library's try ... finally as a scope guard. The step
// runs when the scope ends, whether normally or through an exception:
//
//   BeginUpdate();
//   TFinally Done([this] { EndUpdate(); });
//
// On a normal end an error of the step itself reaches the caller. While an
// exception is already on its way out, an error of the step is dropped: the
// first error is the one to report.
//
// TryFinally(Body, Step) is the same for one body, without the guard's two
// questions to the run-time about exceptions in flight: for paths run once
// per record, where that cost shows.
#pragma once

#include <exception>
#include <utility>

namespace vx {

template <typename F>
class TFinally {
 public:
  explicit TFinally(F Step) : FStep(std::move(Step)) {}
  ~TFinally() noexcept(false) {
    if (std::uncaught_exceptions() == FPending) {
      FStep();
      return;
    }
    try {
      FStep();
    } catch (...) {
    }
  }
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

 private:
  F FStep;
  int FPending = std::uncaught_exceptions();
};

template <typename Body, typename Step>
void TryFinally(Body&& B, Step&& S) {
  try {
    B();
  } catch (...) {
    try {
      S();
    } catch (...) {
    }
    throw;
  }
  S();
}

}  // namespace vx
