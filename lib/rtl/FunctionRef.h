// TFunctionRef: a reference to something callable, for a parameter that is
// called only while the call it is given to runs. Unlike std::function it
// never copies the callable nor allocates, so a lambda that captures a few
// locals costs nothing to pass on paths run once per record:
//
//   bool Move(int RecNo, TFunctionRef<int()> Again = nullptr);
//   Move(R, [&] { return Seek(Key, Values, Count); });
//
// The callable must outlive the reference (a temporary lambda given as the
// argument lives until the call ends). Empty: false, and not to be called.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace vx {

template <typename Signature>
class TFunctionRef;

template <typename R, typename... Args>
class TFunctionRef<R(Args...)> {
 public:
  TFunctionRef() = default;
  TFunctionRef(std::nullptr_t) {}
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TFunctionRef> &&
                                                    std::is_invocable_r_v<R, F&, Args...>>>
  TFunctionRef(F&& Callable)
      : FObject(const_cast<void*>(static_cast<const void*>(std::addressof(Callable)))),
        FCall([](void* Object, Args... A) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(Object))(std::forward<Args>(A)...);
        }) {}

  R operator()(Args... A) const { return FCall(FObject, std::forward<Args>(A)...); }
  explicit operator bool() const { return FCall != nullptr; }

 private:
  void* FObject = nullptr;
  R (*FCall)(void*, Args...) = nullptr;
};

}  // namespace vx
