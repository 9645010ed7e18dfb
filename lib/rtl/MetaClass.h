// The metadata entry of a class (what the class library keeps in a class's
// virtual method table and run-time type information): its name and parent,
// how to create an instance when the class is only known by name, its
// published properties (inherited ones first, in declaration order) and its
// published methods (the handlers a form file names).
//
// Entries are built once, on first use, from the class's VX_CLASS_IMPL block
// (rtl/ClassBuilder.h) and never change afterwards; reading them is safe from
// any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Object.h"

namespace vx {

class TComponent;
class TCollection;
class TCollectionItem;
struct TPropInfo;
struct TMethodEntry;

class TMetaClass {
 public:
  using TComponentFactory = TComponent* (*)(TComponent* Owner);
  using TItemFactory = TCollectionItem* (*)(TCollection* Collection);
  using TObjectFactory = TObject* (*)();

  TMetaClass(std::string Name, TClass Parent);
  TMetaClass(TMetaClass&&) noexcept;
  ~TMetaClass();

  const std::string& ClassName() const { return FName; }
  TClass ClassParent() const { return FParent; }
  // True when this class is AClass or derives from it.
  bool InheritsFrom(TClass AClass) const;

  // Creation by class reference (the class library's virtual constructors).
  // Each raises EInvalidOperation naming the class when the class cannot be
  // created that way (an abstract class, or one of another family).
  bool CanCreateComponent() const { return FComponentFactory != nullptr; }
  TComponent* CreateComponent(TComponent* Owner) const;
  TCollectionItem* CreateCollectionItem(TCollection* Collection) const;
  TObject* CreateInstance() const;

  // Published properties: inherited first, each in declaration order; a
  // property that a descendant redeclares (to change its default) keeps its
  // inherited place.
  const std::vector<const TPropInfo*>& Properties() const { return FProperties; }
  // The property of that name, compared without regard to case; nullptr when none.
  const TPropInfo* FindProperty(std::string_view Name) const;
  // The published method of that name (own or inherited), compared without
  // regard to case; nullptr when none.
  const TMethodEntry* FindMethod(std::string_view Name) const;

 private:
  template <class C>
  friend class TClassBuilder;

  void AddProperty(std::unique_ptr<TPropInfo> Info);
  void AddMethod(std::unique_ptr<TMethodEntry> Entry);

  std::string FName;
  TClass FParent;
  TComponentFactory FComponentFactory = nullptr;
  TItemFactory FItemFactory = nullptr;
  TObjectFactory FObjectFactory = nullptr;
  std::vector<std::unique_ptr<TPropInfo>> FOwnProperties;
  std::vector<const TPropInfo*> FProperties;
  std::vector<std::unique_ptr<TMethodEntry>> FMethods;
};

}  // namespace vx
