// What happens to an exception that no caller can receive: one raised by an
// event handler in the middle of a dataset's record scan, say. The class
// library gives it to the application (Application.HandleException): the
// silent EAbort is dropped, any other exception goes to the application's
// handler, which by default shows its message in an error box.
//
// Here the handler is a hook: the default one shows the message through the
// prompt interface (rtl/Prompt.h), so that code without windows reports it
// too; the visual layer installs the application's own. Main thread only.
#pragma once

#include <exception>
#include <functional>

namespace vx {

class TObject;

// Receives the exception (never EAbort) and the object that could not pass it on.
using TExceptionHandler = std::function<void(TObject* Sender, const std::exception& E)>;

// Hands Error (by default the exception being handled: call it inside a
// catch block) to the installed handler; EAbort is dropped silently. An
// exception that is no std::exception is handed over as "Unknown exception".
void ApplicationHandleException(TObject* Sender, std::exception_ptr Error = std::current_exception());

// Installs Handler (nullptr: the default one) and gives back the one it replaces.
TExceptionHandler SetExceptionHandler(TExceptionHandler Handler);

}  // namespace vx
