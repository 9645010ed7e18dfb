/*
 * Routes exceptions that have no receiver to one process-wide handler, kept in a function-local
 * static so it exists on first use whatever the static initialisation order.
 * ApplicationHandleException rethrows the pointer to sort the exception by type.
 */
#include "rtl/AppException.h"

#include "rtl/Exceptions.h"
#include "rtl/Prompt.h"

namespace vx {

namespace {

void ShowExceptionBox(TObject*, const std::exception& E) { PromptUser(E.what(), mtError, {mbOK}); }

TExceptionHandler& InstalledHandler() {
  static TExceptionHandler Handler = ShowExceptionBox;
  return Handler;
}

}  // namespace

void ApplicationHandleException(TObject* Sender, std::exception_ptr Error) {
  if (!Error) return;
  try {
    std::rethrow_exception(Error);
  } catch (const EAbort&) {
  } catch (const std::exception& E) {
    InstalledHandler()(Sender, E);
  } catch (...) {
    InstalledHandler()(Sender, Exception("Unknown exception"));
  }
}

TExceptionHandler SetExceptionHandler(TExceptionHandler Handler) {
  TExceptionHandler Old = std::move(InstalledHandler());
  // An empty handler puts back the default instead of leaving nothing to call.
  InstalledHandler() = Handler ? std::move(Handler) : TExceptionHandler(ShowExceptionBox);
  return Old;
}

}  // namespace vx
