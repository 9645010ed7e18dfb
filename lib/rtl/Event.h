// Events: the class library's method pointers. An event can be set to any
// callable, cleared with nullptr, tested with Assigned(), and called.
// A handler bound by the name of a published method (as a form file binds
// it) remembers that name, so that the form can be written back; assigning
// any other handler forgets it.
#pragma once

#include <functional>
#include <utility>

namespace vx {

class TObject;

template <typename Signature>
class Event;

template <typename R, typename... Args>
class Event<R(Args...)> {
 public:
  Event() = default;
  Event(std::nullptr_t) {}
  template <typename F, typename = std::enable_if_t<std::is_invocable_r_v<R, F&, Args...> &&
                                                    !std::is_same_v<std::decay_t<F>, Event>>>
  Event(F&& f) : FHandler(std::forward<F>(f)) {}

  // Binds a method of an object, the way the class library stores a handler.
  template <typename C>
  static Event Method(C* object, R (C::*method)(Args...)) {
    return Event([object, method](Args... args) -> R { return (object->*method)(std::forward<Args>(args)...); });
  }

  // A handler bound to the published method Name; Name must outlive the
  // event (it is the method table's own text).
  template <typename F>
  static Event Named(const char* Name, F&& f) {
    Event e(std::forward<F>(f));
    e.FMethodName = Name;
    return e;
  }

  Event& operator=(std::nullptr_t) {
    FHandler = nullptr;
    FMethodName = nullptr;
    return *this;
  }

  // The published method the handler was bound to by name; nullptr otherwise.
  const char* MethodName() const { return FMethodName; }

  bool Assigned() const { return static_cast<bool>(FHandler); }
  explicit operator bool() const { return Assigned(); }

  // Calls the handler; the caller checks Assigned() first, as the class
  // library's code does (calling an empty event raises std::bad_function_call).
  R operator()(Args... args) const { return FHandler(std::forward<Args>(args)...); }

 private:
  std::function<R(Args...)> FHandler;
  const char* FMethodName = nullptr;
};

using TNotifyEvent = Event<void(TObject* Sender)>;

}  // namespace vx
