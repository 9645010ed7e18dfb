// TObject, the root of every class of the library and the programs, and the
// per-class metadata hook. Each class declares itself with VX_CLASS inside
// its body and defines its metadata once beside its code with VX_CLASS_IMPL
// (rtl/ClassBuilder.h):
//
//   class TNyEdit : public TVxLabel {
//     VX_CLASS(TNyEdit, TVxLabel)
//    public:
//     ...
//   };
//
//   VX_CLASS_IMPL(TNyEdit) {                 // in TNyEdit's .cpp
//     P.Prop("Sorszam", &TNyEdit::Sorszam, &TNyEdit::SetSorszam);
//   }
//
// ClassType() then answers the class's entry (TMetaClass): its name, its
// parent, its published properties and how to create an instance by name.
#pragma once

#include <string>

#include "rtl/Exceptions.h"

namespace vx {

class TMetaClass;
// A class reference: the class's metadata entry, never null for a live object.
using TClass = const TMetaClass*;

template <class C>
class TClassBuilder;

class TObject {
 public:
  TObject() = default;
  // Objects have identity: they are not copied (Assign copies their values).
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static TClass StaticClass();
  // The class of the object as created (its most derived declared class).
  virtual TClass ClassType() const { return StaticClass(); }
  const std::string& ClassName() const;
  TClass ClassParent() const;
  // True when the object's class is AClass or derives from it.
  bool InheritsFrom(TClass AClass) const;
};

// The class library's `as`: Obj cast to T*, nullptr for nullptr; raises
// EInvalidCast "Invalid class typecast" when Obj is not a T.
template <class T, class U>
T* As(U* Obj) {
  if (Obj == nullptr) return nullptr;
  if (T* Result = dynamic_cast<T*>(Obj)) return Result;
  throw EInvalidCast("Invalid class typecast");
}

}  // namespace vx

// Declares the class's metadata hook. Place it first in the class body; it
// leaves the access at private. `inherited` names the parent class, as in the
// design (`inherited::Loaded()`).
#define VX_CLASS(Class, Parent)                                                   \
 public:                                                                          \
  using inherited = Parent;                                                       \
  static ::vx::TClass StaticClass();                                              \
  ::vx::TClass ClassType() const override { return StaticClass(); }               \
  static void DescribeClass(::vx::TClassBuilder<Class>& P);                       \
                                                                                  \
 private:
