/*
 * Keeps the installed save runner in a function-local static; main-thread saves go through it when
 * one is set, and other saves run directly.
 */
#include "rtl/SaveRunner.h"

#include <utility>

#include "rtl/Thread.h"

namespace vx {

namespace {

TSaveRunner& Runner() {
  static TSaveRunner Installed;
  return Installed;
}

}  // namespace

void RunSave(const TSaveWork& Save) {
  if (const TSaveRunner& Installed = Runner(); Installed && IsMainThread()) Installed(Save);
  else Save();
}

TSaveRunner SetSaveRunner(TSaveRunner Installed) { return std::exchange(Runner(), std::move(Installed)); }

}  // namespace vx
