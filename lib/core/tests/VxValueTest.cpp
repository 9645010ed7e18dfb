/*
 * Checks the tagged, reference-counted value: getters that answer only their own tag, display text
 * and length, AddRef and Release, element lists shared by copies of an array, what Assign copies
 * or shares, and conversion to Variant. Held keeps one reference for a test and releases it at
 * scope end, so the counts checked below include that reference.
 */
#include <gtest/gtest.h>

#include "core/Expression.h"
#include "core/VxValue.h"
#include "rtl/DateTime.h"
#include "rtl/Variant.h"

namespace vx {
namespace {

// Owns a value for the length of a test.
struct Held {
  // A new value starts as NIL with a count of 1, which Held takes over.
  Held() : V(new tVxValue) {}
  // Takes over a reference that is already counted, such as the one CreateArray returns.
  explicit Held(tVxValue* Value) : V(Value) {}
  ~Held() { V->Release(); }
  tVxValue* operator->() const { return V; }
  tVxValue& operator*() const { return *V; }
  tVxValue* V;
};

TEST(VxValue, GettersGiveTheZeroOfTheirTypeOnAnyOtherTag) {
  Held V;
  EXPECT_EQ(V->ValueType(), VxVtNil);
  EXPECT_EQ(V->RefCount(), 1);
  EXPECT_EQ(V->DisplayText(), "NIL");
  V->SetInteger(5);
  EXPECT_EQ(V->AsInteger(), 5);
  // Each getter answers only for its own tag, so the integer 5 reads as 0.0 when taken as
  // extended.
  EXPECT_EQ(V->AsExtended(), 0.0L);  // no conversion from an integer
  EXPECT_EQ(V->AsString(), "");
  EXPECT_FALSE(V->AsLogical());
  EXPECT_EQ(V->AsDate(), 0.0);
  V->SetExtended(2.5);
  EXPECT_EQ(V->AsInteger(), 0);
  EXPECT_EQ(V->AsExtended(), 2.5L);
  V->SetDate(100.5);
  EXPECT_EQ(V->AsDate(), 100.5);
  EXPECT_EQ(V->AsExtended(), 0.0L);
  V->SetString("abc");
  EXPECT_EQ(V->AsString(), "abc");
  V->SetLogical(true);
  EXPECT_TRUE(V->AsLogical());
  EXPECT_EQ(V->AsString(), "");
}

TEST(VxValue, DisplayTextAndLength) {
  struct Case {
    void (*Set)(tVxValue&);
    const char* Text;
    int Length;
  };
  // Numbers print with a decimal comma, and Length is the length of the text, except that logicals
  // and blocks give 0 and an array gives its element count; the date prints in ten characters
  // without its time part.
  const Case Cases[] = {
      {[](tVxValue&) {}, "NIL", 0},
      {[](tVxValue& V) { V.SetInteger(-12); }, "-12", 3},
      {[](tVxValue& V) { V.SetExtended(1234.5); }, "1234,5", 6},
      {[](tVxValue& V) { V.SetExtended(1.0L / 3); }, "0,333333333333333", 17},
      {[](tVxValue& V) { V.SetLogical(true); }, ".T.", 0},
      {[](tVxValue& V) { V.SetLogical(false); }, ".F.", 0},
      {[](tVxValue& V) { V.SetString("árvíz"); }, "árvíz", 5},
      {[](tVxValue& V) { V.SetDate(EncodeDate(2008, 3, 5) + 0.6); }, "2008.03.05.", 10},
      {[](tVxValue& V) {
         V.SetArray();
         V.ArraySetLength(3);
       },
       "{...}", 3},
      {[](tVxValue& V) { V.SetBlock(new TVxExpression); }, "{|| }", 0},
  };
  for (const Case& C : Cases) {
    Held V;
    C.Set(*V);
    EXPECT_EQ(V->DisplayText(), C.Text);
    EXPECT_EQ(V->Length(), C.Length) << C.Text;
  }
}

TEST(VxValue, AddRefAndRelease) {
  tVxValue* V = new tVxValue;
  // AddRef returns the same pointer, so it can be passed straight into a call.
  EXPECT_EQ(V->AddRef(), V);
  EXPECT_EQ(V->RefCount(), 2);
  V->Release();
  EXPECT_EQ(V->RefCount(), 1);
  V->Release();  // destroyed; the sanitizer build checks nothing is left
}

TEST(VxValue, ArrayCopiesShareTheirElementsUntilTheLastGoes) {
  Held Element;
  Element->SetInteger(7);
  // Only the first dimension is used: {2, 5} gives two elements.
  tVxValue* Array = tVxValue::CreateArray({2, 5});  // further dimensions ignored
  EXPECT_EQ(Array->Length(), 2);
  // ArrayAdd takes over the reference it is given, so the caller adds one first and the count
  // becomes 2.
  Array->ArrayAdd(Element->AddRef());
  EXPECT_EQ(Array->Length(), 3);
  EXPECT_EQ(Element->RefCount(), 2);

  tVxValue* Copy1 = new tVxValue;
  tVxValue* Copy2 = new tVxValue;
  Copy1->Assign(*Array);
  Copy2->Assign(*Copy1);
  Array->Release();
  // The copies share the element list rather than copying its elements: Copy2's third element is
  // the very same pointer.
  EXPECT_EQ(Copy2->Elements(2), Element.V);
  Copy1->Release();
  EXPECT_EQ(Copy2->Elements(2)->AsInteger(), 7);
  EXPECT_EQ(Element->RefCount(), 2);  // still one share of the list
  Copy2->Release();
  EXPECT_EQ(Element->RefCount(), 1);  // released once, with the last copy
}

TEST(VxValue, ArraySetLength) {
  Held Element;
  Held Array(tVxValue::CreateArray({0}));
  // Growing fills the new places with NIL values.
  Array->ArraySetLength(2);
  EXPECT_EQ(Array->Length(), 2);
  EXPECT_EQ(Array->Elements(1)->ValueType(), VxVtNil);
  Array->ArrayAdd(Element->AddRef());
  Array->ArraySetLength(0);
  EXPECT_EQ(Array->Length(), 0);
  EXPECT_EQ(Element->RefCount(), 1);
  // Shrinking to 0 releases the elements, and an index past the end gives nullptr.
  EXPECT_EQ(Array->Elements(0), nullptr);

  // On a value that is not an array the element is released.
  Held Scalar;
  // A value that is not an array releases the reference it is given, so the count falls back to 1,
  // and setting its length changes nothing.
  Scalar->ArrayAdd(Element->AddRef());
  EXPECT_EQ(Element->RefCount(), 1);
  Scalar->ArraySetLength(3);
  EXPECT_EQ(Scalar->Length(), 0);
}

TEST(VxValue, AssignCopiesStringsAndSharesBlocks) {
  Held A, B;
  A->SetString("abc");
  B->Assign(*A);
  A->SetString("x");
  // Strings are copied: the later change to A leaves B as it was.
  EXPECT_EQ(B->AsString(), "abc");

  A->SetBlock(new TVxExpression);
  B->Assign(*A);
  // Blocks are shared: both values hold the same pointer.
  EXPECT_EQ(B->AsBlock(), A->AsBlock());
  A->SetNil();
  EXPECT_NE(B->AsBlock(), nullptr);  // the block lives while a value holds it

  // An element assigned its own array: the array stays alive through the cycle's share.
  Held Array(tVxValue::CreateArray({1}));
  Array->Elements(0)->Assign(*Array);
  EXPECT_EQ(Array->Elements(0)->Length(), 1);
  // Without this the array's list would keep a reference to itself, and Held's release would not
  // free it.
  Array->Elements(0)->SetNil();  // break the cycle

  // A value assigned an element of the array it gives up.
  Held Outer(tVxValue::CreateArray({1}));
  Outer->Elements(0)->SetString("kept");
  // Assign has to take the element's string before giving up the array that holds it.
  Outer->Assign(*Outer->Elements(0));
  EXPECT_EQ(Outer->AsString(), "kept");
}

TEST(VxValue, ToVariant) {
  Held V;
  Variant Target = 42;
  V->ToVariant(Target);
  EXPECT_EQ(Target.Type(), varInteger);  // NIL leaves it
  EXPECT_EQ(Target.AsInteger(), 42);
  V->SetExtended(1.5);
  V->ToVariant(Target);
  EXPECT_EQ(Target.Type(), varDouble);
  V->SetDate(45000.25);
  V->ToVariant(Target);
  EXPECT_EQ(Target.Type(), varDate);
  EXPECT_EQ(Target.AsDateTime(), 45000.25);
  V->SetLogical(true);
  V->ToVariant(Target);
  EXPECT_EQ(Target.Type(), varBoolean);
  V->SetString("a");
  V->ToVariant(Target);
  EXPECT_EQ(Target.AsString(), "a");
  V->SetArray();
  V->ToVariant(Target);
  // An array does not change the target either, so it keeps "a".
  EXPECT_EQ(Target.AsString(), "a");
}

}  // namespace
}  // namespace vx
