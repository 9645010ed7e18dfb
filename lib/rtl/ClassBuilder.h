// Declaring a class's metadata beside its code: the VX_CLASS_IMPL block
// lists the class's published properties and methods with a builder `P`.
//
//   VX_CLASS_IMPL(TNyEdit) {
//     P.Prop("Sorszam", &TNyEdit::Sorszam, &TNyEdit::SetSorszam);   // no default: always stored
//     P.Prop("Id", &TNyEdit::Id, &TNyEdit::SetId);
//     P.Prop("EditCell", &TNyEdit::EditCell, &TNyEdit::SetEditCell).Default(false);
//     P.Prop("Ident", &TNyEdit::Ident).Stored(false);               // read-only
//     P.Prop("Color", &TNyEdit::Color, &TNyEdit::SetColor).Default(clWhite);  // redeclared default
//     P.Prop("OnChange", &TNyEdit::OnChange);                        // an Event member
//     P.Prop("OnEncrypt", [](TVxSmartDbf& T) -> TOnCrypt& { return T.Crypt()->OnEncrypt; });  // another's Event
//     P.Method("Button1Click", &TForm1::Button1Click);               // a published handler
//   }
//
// The kind follows from the getter's type: bool and VX_ENUM enumerations are
// enumerations; char is a character; integers up to 32 bits are integers
// (an enumeration type with IntegerIdentsOf is an integer with identifiers);
// int64_t is Int64; float, double, long double and Currency are floats
// (a TDateTime is a double marked .AsDateTime()); Variant is a Variant;
// Set<E> is a set; std::string is a string; a pointer to a TObject class is an
// object (a collection when the class is one); an Event member, or a callable
// that gives an Event by reference, is an event.
// Getters and setters may be member functions, data members or callables
// taking the object (`[](const TFoo& F) { ... }`); without a setter the
// property is read-only (not written to form files).
//
// Classes that can be created by name get a factory automatically: a
// component constructible from its owner, a collection item constructible from
// its collection, any other class that is default-constructible.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "rtl/Currency.h"
#include "rtl/Event.h"
#include "rtl/MetaClass.h"
#include "rtl/Set.h"
#include "rtl/TypInfo.h"

namespace vx {

namespace detail {

template <class T>
struct SetTraits : std::false_type {};
template <class E, std::size_t N>
struct SetTraits<Set<E, N>> : std::true_type {
  using Element = E;
};

template <class T>
struct EventTraits : std::false_type {};
template <class Sig>
struct EventTraits<Event<Sig>> : std::true_type {};

template <class E>
concept HasEnumType = requires(E e) {
  { EnumTypeOf(e) } -> std::same_as<const TEnumType&>;
};
template <class T>
concept HasIntegerIdents = requires(T t) {
  { IntegerIdentsOf(t) } -> std::same_as<const TIntegerIdents&>;
};

template <class C, class G>
decltype(auto) CallGet(const G& Get, C& Obj) {
  if constexpr (std::is_member_function_pointer_v<G>)
    return (Obj.*Get)();
  else if constexpr (std::is_member_object_pointer_v<G>)
    return (Obj.*Get);
  else
    return Get(Obj);
}

template <class C, class S, class V>
void CallSet(const S& SetFn, C& Obj, V&& Value) {
  if constexpr (std::is_member_function_pointer_v<S>)
    (Obj.*SetFn)(std::forward<V>(Value));
  else if constexpr (std::is_member_object_pointer_v<S>)
    Obj.*SetFn = std::forward<V>(Value);
  else
    SetFn(Obj, std::forward<V>(Value));
}

std::string StripNamespace(std::string_view Name);
[[noreturn]] void RaiseWrongClass(const TPropInfo& Prop, const TObject* Value);

}  // namespace detail

// The fluent settings of one property being declared.
template <class C>
class TPropDecl {
 public:
  explicit TPropDecl(TPropInfo& Info) : FInfo(Info) {}

  // The declared default of an ordinal property (an enumeration value, a set,
  // a Boolean or a number): equal values are not written to form files.
  template <class V>
  TPropDecl& Default(const V& Value) {
    if constexpr (detail::SetTraits<V>::value)
      FInfo.Default = static_cast<int64_t>(Value.Bits());
    else if constexpr (std::is_same_v<V, char>)
      FInfo.Default = static_cast<unsigned char>(Value);  // characters are ordinals 0..255
    else
      FInfo.Default = static_cast<int64_t>(Value);
    FInfo.HasDefault = true;
    return *this;
  }
  // Stored rule: a constant, or a member function of the class answering it.
  TPropDecl& Stored(bool Value) {
    FInfo.StoredConst = Value;
    FInfo.StoredFn = nullptr;
    return *this;
  }
  template <class B>
  TPropDecl& Stored(bool (B::*Fn)() const) {
    FInfo.StoredFn = [Fn](TObject* Obj) { return (static_cast<C*>(Obj)->*Fn)(); };
    return *this;
  }
  // Marks a double property as a TDateTime (a date in form files).
  TPropDecl& AsDateTime() {
    FInfo.FloatType = TFloatType::DateTime;
    return *this;
  }
  // Identifiers that stand for values of an integer property.
  TPropDecl& Idents(const TIntegerIdents& Map) {
    FInfo.Idents = &Map;
    return *this;
  }

 private:
  TPropInfo& FInfo;
};

template <class C>
class TClassBuilder {
 public:
  explicit TClassBuilder(TMetaClass& Meta) : FMeta(Meta) {}

  template <class G, class S = std::nullptr_t>
  TPropDecl<C> Prop(std::string_view Name, G Get, S SetFn = nullptr) {
    using V = std::remove_cvref_t<decltype(detail::CallGet(Get, std::declval<C&>()))>;
    constexpr bool ReadOnly = std::is_null_pointer_v<S>;
    auto Info = std::make_unique<TPropInfo>();
    Info->Name = std::string(Name);
    Info->ReadOnly = ReadOnly;

    if constexpr (detail::EventTraits<V>::value) {
      using Ref = decltype(detail::CallGet(Get, std::declval<C&>()));
      static_assert(std::is_lvalue_reference_v<Ref> && !std::is_const_v<std::remove_reference_t<Ref>> && ReadOnly,
                    "an event is declared by its Event member, or by a callable that gives the Event itself, alone");
      Info->Kind = tkMethod;
      Info->ReadOnly = false;
      Info->EventType = &typeid(V);
      Info->EventField = [Get](TObject* Obj) -> void* { return &detail::CallGet(Get, Self(Obj)); };
      Info->EventAssigned = [Get](TObject* Obj) { return detail::CallGet(Get, Self(Obj)).Assigned(); };
      Info->EventMethodName = [Get](TObject* Obj) { return detail::CallGet(Get, Self(Obj)).MethodName(); };
      Info->ClearEvent = [Get](TObject* Obj) { detail::CallGet(Get, Self(Obj)) = nullptr; };
    } else if constexpr (std::is_same_v<V, bool>) {
      Info->Kind = tkEnumeration;
      Info->EnumType = &BooleanType();
      Info->MaxValue = 1;
      Info->GetOrd = [Get](TObject* Obj) -> int64_t { return detail::CallGet(Get, Self(Obj)) ? 1 : 0; };
      if constexpr (!ReadOnly) Info->SetOrd = [SetFn](TObject* Obj, int64_t Value) { detail::CallSet(SetFn, Self(Obj), Value != 0); };
    } else if constexpr (std::is_same_v<V, char>) {
      Info->Kind = tkChar;
      Info->MaxValue = 255;
      Info->GetOrd = [Get](TObject* Obj) -> int64_t { return static_cast<unsigned char>(detail::CallGet(Get, Self(Obj))); };
      if constexpr (!ReadOnly)
        Info->SetOrd = [SetFn](TObject* Obj, int64_t Value) { detail::CallSet(SetFn, Self(Obj), static_cast<char>(Value)); };
    } else if constexpr (std::is_enum_v<V>) {
      if constexpr (detail::HasEnumType<V>) {
        Info->Kind = tkEnumeration;
        Info->EnumType = &EnumTypeOf(V{});
        Info->MaxValue = Info->EnumType->Count() - 1;
      } else {
        static_assert(detail::HasIntegerIdents<V>, "declare the enumeration with VX_ENUM, or give it IntegerIdentsOf");
        using U = std::underlying_type_t<V>;
        Info->Kind = tkInteger;
        Info->Idents = &IntegerIdentsOf(V{});
        Info->MinValue = std::numeric_limits<U>::min();
        Info->MaxValue = std::numeric_limits<U>::max();
      }
      Info->GetOrd = [Get](TObject* Obj) -> int64_t { return static_cast<int64_t>(detail::CallGet(Get, Self(Obj))); };
      if constexpr (!ReadOnly)
        Info->SetOrd = [SetFn](TObject* Obj, int64_t Value) { detail::CallSet(SetFn, Self(Obj), static_cast<V>(Value)); };
    } else if constexpr (std::is_integral_v<V>) {
      Info->Kind = sizeof(V) <= 4 ? tkInteger : tkInt64;
      Info->MinValue = static_cast<int64_t>(std::numeric_limits<V>::min());
      Info->MaxValue = sizeof(V) < 8 || std::is_signed_v<V> ? static_cast<int64_t>(std::numeric_limits<V>::max())
                                                            : std::numeric_limits<int64_t>::max();
      Info->GetOrd = [Get](TObject* Obj) -> int64_t { return static_cast<int64_t>(detail::CallGet(Get, Self(Obj))); };
      if constexpr (!ReadOnly)
        Info->SetOrd = [SetFn](TObject* Obj, int64_t Value) { detail::CallSet(SetFn, Self(Obj), static_cast<V>(Value)); };
    } else if constexpr (std::is_floating_point_v<V> || std::is_same_v<V, Currency>) {
      Info->Kind = tkFloat;
      Info->FloatType = std::is_same_v<V, float>    ? TFloatType::Single
                        : std::is_same_v<V, double> ? TFloatType::Double
                        : std::is_same_v<V, Currency> ? TFloatType::Currency
                                                      : TFloatType::Extended;
      Info->GetFloat = [Get](TObject* Obj) -> long double {
        if constexpr (std::is_same_v<V, Currency>)
          return detail::CallGet(Get, Self(Obj)).AsExtended();
        else
          return detail::CallGet(Get, Self(Obj));
      };
      if constexpr (!ReadOnly)
        Info->SetFloat = [SetFn](TObject* Obj, long double Value) {
          if constexpr (std::is_same_v<V, Currency>)
            detail::CallSet(SetFn, Self(Obj), FloatToCurr(Value));
          else
            detail::CallSet(SetFn, Self(Obj), static_cast<V>(Value));
        };
    } else if constexpr (detail::SetTraits<V>::value) {
      using E = typename detail::SetTraits<V>::Element;
      static_assert(detail::HasEnumType<E>, "declare the set's enumeration with VX_ENUM");
      Info->Kind = tkSet;
      Info->EnumType = &EnumTypeOf(E{});
      Info->GetOrd = [Get](TObject* Obj) -> int64_t { return static_cast<int64_t>(detail::CallGet(Get, Self(Obj)).Bits()); };
      if constexpr (!ReadOnly)
        Info->SetOrd = [SetFn](TObject* Obj, int64_t Value) {
          detail::CallSet(SetFn, Self(Obj), V::FromBits(static_cast<unsigned long long>(Value)));
        };
    } else if constexpr (std::is_same_v<V, Variant>) {
      Info->Kind = tkVariant;
      Info->GetVariant = [Get](TObject* Obj) -> Variant { return detail::CallGet(Get, Self(Obj)); };
      if constexpr (!ReadOnly)
        Info->SetVariant = [SetFn](TObject* Obj, const Variant& Value) { detail::CallSet(SetFn, Self(Obj), Value); };
    } else if constexpr (std::is_same_v<V, std::string>) {
      Info->Kind = tkString;
      Info->GetStr = [Get](TObject* Obj) -> std::string { return detail::CallGet(Get, Self(Obj)); };
      if constexpr (!ReadOnly)
        Info->SetStr = [SetFn](TObject* Obj, const std::string& Value) { detail::CallSet(SetFn, Self(Obj), Value); };
    } else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<TObject, std::remove_pointer_t<V>>) {
      using T = std::remove_pointer_t<V>;
      Info->Kind = tkClass;
      Info->ClassTypeFn = &T::StaticClass;
      Info->GetObject = [Get](TObject* Obj) -> TObject* { return detail::CallGet(Get, Self(Obj)); };
      if constexpr (!ReadOnly)
        Info->SetObject = [SetFn, Prop = Info.get()](TObject* Obj, TObject* Value) {
          T* Typed = dynamic_cast<T*>(Value);
          if (Value != nullptr && Typed == nullptr) detail::RaiseWrongClass(*Prop, Value);
          detail::CallSet(SetFn, Self(Obj), Typed);
        };
    } else {
      static_assert(sizeof(V) == 0, "this type cannot be a published property");
    }
    TPropInfo& Ref = *Info;
    FMeta.AddProperty(std::move(Info));
    return TPropDecl<C>(Ref);
  }

  // A published method that form files may name as an event handler.
  template <class B, class R, class... Args>
  void Method(std::string_view Name, R (B::*Fn)(Args...)) {
    using E = Event<R(Args...)>;
    auto Entry = std::make_unique<TMethodEntry>();
    Entry->Name = std::string(Name);
    Entry->EventType = &typeid(E);
    Entry->Bind = [Fn](void* Field, TObject* Target, const char* MethodName) {
      C* Object = static_cast<C*>(Target);
      *static_cast<E*>(Field) =
          E::Named(MethodName, [Object, Fn](Args... A) -> R { return (Object->*Fn)(std::forward<Args>(A)...); });
    };
    FMeta.AddMethod(std::move(Entry));
  }

  // The entry of C, built from C's DescribeClass; used by VX_CLASS_IMPL.
  static TMetaClass Make(std::string_view Name) {
    TMetaClass Meta(detail::StripNamespace(Name), C::inherited::StaticClass());
    if constexpr (!std::is_abstract_v<C>) {
      if constexpr (std::is_base_of_v<TComponent, C>) {
        if constexpr (std::is_constructible_v<C, TComponent*>)
          Meta.FComponentFactory = [](TComponent* Owner) -> TComponent* { return new C(Owner); };
      } else if constexpr (std::is_base_of_v<TCollectionItem, C>) {
        if constexpr (std::is_constructible_v<C, TCollection*>)
          Meta.FItemFactory = [](TCollection* Collection) -> TCollectionItem* { return new C(Collection); };
      } else if constexpr (std::is_default_constructible_v<C>) {
        Meta.FObjectFactory = []() -> TObject* { return new C(); };
      }
    }
    TClassBuilder Builder(Meta);
    C::DescribeClass(Builder);
    return Meta;
  }

 private:
  static C& Self(TObject* Obj) { return *static_cast<C*>(Obj); }

  TMetaClass& FMeta;
};

}  // namespace vx

// Defines the class's metadata entry; the block that follows lists its
// published properties and methods with the builder `P` (may be empty: {}).
#define VX_CLASS_IMPL(Class)                                                        \
  ::vx::TClass Class::StaticClass() {                                               \
    static const ::vx::TMetaClass Meta = ::vx::TClassBuilder<Class>::Make(#Class);  \
    return &Meta;                                                                   \
  }                                                                                 \
  void Class::DescribeClass([[maybe_unused]] ::vx::TClassBuilder<Class>& P)
