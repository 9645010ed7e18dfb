/*
 * Keeps the process-wide window system in an atomic pointer and falls back to a backend that finds
 * no window and closes nothing. The test fake keeps its windows in a list under a mutex; closing a
 * window moves its id to a record of closed ids.
 */
#include "arkiva/WindowSystem.h"

#include <algorithm>
#include <atomic>

#include "rtl/AnsiStrings.h"

namespace vx {

namespace {

class TNoWindowSystem final : public TWindowSystem {
 public:
  TWindowId FindWindowByClass(const std::string&) override { return 0; }
  TWindowId FindWindowByTitle(const std::string&) override { return 0; }
  void CloseWindow(TWindowId) override {}
};

TNoWindowSystem NoWindowSystem;
// Atomic, so installing and reading may happen on different threads without a lock.
std::atomic<TWindowSystem*> Installed{nullptr};

}  // namespace

// The exchange swaps and returns the previous system in one step, so two installers each get back
// a distinct predecessor.
TWindowSystem* SetWindowSystem(TWindowSystem* System) { return Installed.exchange(System); }

TWindowSystem* WindowSystem() {
  TWindowSystem* system = Installed.load();
  return system ? system : &NoWindowSystem;
}

TWindowId TFakeWindowSystem::AddWindow(const std::string& ClassName, const std::string& Title) {
  std::lock_guard lock(FMutex);
  // Closing a window moves it from FWindows to FClosed, so the sum counts every window ever added,
  // and ids never repeat and are never 0. For example, the first id is 0x1000, and after two adds
  // and one close the next is 0x1002.
  const TWindowId id = 0x1000 + FWindows.size() + FClosed.size();
  FWindows.push_back(TWindow{id, ClassName, Title});
  return id;
}

std::vector<TWindowId> TFakeWindowSystem::Closed() const {
  std::lock_guard lock(FMutex);
  return FClosed;
}

TWindowId TFakeWindowSystem::FindWindowByClass(const std::string& ClassName) {
  std::lock_guard lock(FMutex);
  // Takes the first match in insertion order, comparing with SameText; titles are compared the
  // same way below.
  auto it = std::find_if(FWindows.begin(), FWindows.end(), [&](const TWindow& W) { return SameText(W.ClassName, ClassName); });
  return it == FWindows.end() ? 0 : it->Id;
}

TWindowId TFakeWindowSystem::FindWindowByTitle(const std::string& Title) {
  std::lock_guard lock(FMutex);
  auto it = std::find_if(FWindows.begin(), FWindows.end(), [&](const TWindow& W) { return SameText(W.Title, Title); });
  return it == FWindows.end() ? 0 : it->Id;
}

void TFakeWindowSystem::CloseWindow(TWindowId Window) {
  std::lock_guard lock(FMutex);
  auto it = std::find_if(FWindows.begin(), FWindows.end(), [&](const TWindow& W) { return W.Id == Window; });
  // An unknown or already closed id is ignored, so each id appears in Closed at most once.
  if (it == FWindows.end()) return;
  FWindows.erase(it);
  FClosed.push_back(Window);
}

}  // namespace vx
