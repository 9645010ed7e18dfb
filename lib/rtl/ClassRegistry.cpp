/*
 * Keeps one process-wide list of classes behind a single mutex and finds entries by
 * case-insensitive name. RegisterClass adds a class and each ancestor below TObject. GetClass is
 * the locked lookup. FindClass and CreateComponent build on GetClass, turning a miss into an
 * exception.
 */
#include "rtl/ClassRegistry.h"

#include <mutex>
#include <vector>

#include "rtl/AnsiStrings.h"
#include "rtl/Component.h"
#include "rtl/MetaClass.h"

namespace vx {

namespace {

std::mutex& RegistryLock() {
  static std::mutex Lock;
  return Lock;
}

std::vector<TClass>& Registry() {
  static std::vector<TClass> Classes;
  return Classes;
}

// The caller must hold the registry lock. This is a linear scan that returns the first entry whose
// name matches without regard to case.
TClass Lookup(std::string_view ClassName) {
  for (TClass C : Registry())
    if (SameText(C->ClassName(), ClassName)) return C;
  return nullptr;
}

}  // namespace

void RegisterClass(TClass AClass) {
  std::lock_guard Guard(RegistryLock());
  // The walk climbs the parent chain and stops at TObject or at a null parent, so TObject itself
  // is never stored.
  for (TClass C = AClass; C != nullptr && C != TObject::StaticClass(); C = C->ClassParent()) {
    TClass Known = Lookup(C->ClassName());
    if (Known == C) break;  // so are its ancestors
    // A clash raises only after any earlier classes in this walk have been pushed, and those
    // entries stay registered.
    if (Known != nullptr) throw EFilerError("A class named " + C->ClassName() + " already exists");
    Registry().push_back(C);
  }
}

void RegisterClasses(std::initializer_list<TClass> Classes) {
  for (TClass C : Classes) RegisterClass(C);
}

void UnRegisterClass(TClass AClass) {
  std::lock_guard Guard(RegistryLock());
  std::erase(Registry(), AClass);
}

TClass GetClass(std::string_view ClassName) {
  std::lock_guard Guard(RegistryLock());
  return Lookup(ClassName);
}

TClass FindClass(std::string_view ClassName) {
  TClass Result = GetClass(ClassName);
  // GetClass has already released the lock when this raises.
  if (Result == nullptr) throw EClassNotFound("Class " + std::string(ClassName) + " not found");
  return Result;
}

TComponent* CreateComponent(std::string_view ClassName, TComponent* Owner) {
  return FindClass(ClassName)->CreateComponent(Owner);
}

}  // namespace vx
