/*
 * Tests published-property reflection. VX_CLASS and VX_CLASS_IMPL describe the properties and
 * methods of TTestFont, TBase and TDerived, and the TypInfo functions then list, look up, read and
 * write them by name. Those names include dotted paths into nested objects, and values can also be
 * passed as Variants, with defaults and stored rules checked too. Name matching is
 * case-insensitive throughout the tests. The class registry maps names to class references that
 * create instances.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Component.h"
#include "rtl/TypInfo.h"

namespace vx {
namespace {

VX_ENUM(TTestAlign, taNone, taTop, taClient);
// Set elements map to bits in declaration order: tsBold is 1, tsItalic 2 and tsUnderline 4.
VX_ENUM(TTestStyle, tsBold, tsItalic, tsUnderline);
using TTestStyles = Set<TTestStyle>;

class TTestFont : public TPersistent {
  VX_CLASS(TTestFont, TPersistent)

 public:
  std::string FName = "Arial";
  TTestStyles FStyle;
  int Assigned = 0;
  // Copies from another TTestFont and counts each copy; any other source goes to the inherited
  // Assign.
  void Assign(TPersistent* Source) override {
    auto* F = dynamic_cast<TTestFont*>(Source);
    if (F == nullptr) return inherited::Assign(Source);
    FName = F->FName;
    FStyle = F->FStyle;
    ++Assigned;
  }
};

VX_CLASS_IMPL(TTestFont) {
  P.Prop("Name", &TTestFont::FName, &TTestFont::FName);
  // An empty set is declared as the default, so an empty Style counts as default.
  P.Prop("Style", &TTestFont::FStyle, &TTestFont::FStyle).Default(TTestStyles{});
}

class TBase : public TComponent {
  VX_CLASS(TBase, TComponent)

 public:
  explicit TBase(TComponent* Owner) : TComponent(Owner) {}
  int Left() const { return FLeft; }
  void SetLeft(int Value) { FLeft = Value; }
  // Hands out the embedded font as a changeable object even from a const getter, so nested paths
  // can write into it.
  TTestFont* Font() const { return const_cast<TTestFont*>(&FFont); }
  // Copies into the embedded font rather than replacing it, so the object's address never changes.
  void SetFont(TTestFont* Value) { FFont.Assign(Value); }
  // Stored rule for Caption: it is written unless it holds "-".
  bool IsCaptionStored() const { return FCaption != "-"; }
  void Click(TObject*) { ++Clicks; }

  int FLeft = 0;
  TTestAlign FAlign = taNone;
  bool FVisible = true;
  std::string FCaption;
  TTestFont FFont;
  double FRatio = 0;
  int64_t FBig = 0;
  Currency FAmount;
  char FLetter = 'a';
  uint8_t FByte = 0;
  TNotifyEvent OnClick;
  int Clicks = 0;
};

VX_CLASS_IMPL(TBase) {
  P.Prop("Left", &TBase::Left, &TBase::SetLeft);
  P.Prop("Align", &TBase::FAlign, &TBase::FAlign).Default(taNone);
  P.Prop("Visible", &TBase::FVisible, &TBase::FVisible).Default(true);
  P.Prop("Caption", &TBase::FCaption, &TBase::FCaption).Stored(&TBase::IsCaptionStored);
  P.Prop("Font", &TBase::Font, &TBase::SetFont);
  P.Prop("Ratio", &TBase::FRatio, &TBase::FRatio);
  P.Prop("Big", &TBase::FBig, &TBase::FBig);
  P.Prop("Amount", &TBase::FAmount, &TBase::FAmount);
  P.Prop("Letter", &TBase::FLetter, &TBase::FLetter);
  P.Prop("Byte", &TBase::FByte, &TBase::FByte);
  // Getter only: with no setter the property is read-only, and it reads as twice Left.
  P.Prop("Width", [](const TBase& B) { return B.FLeft * 2; });
  P.Prop("OnClick", &TBase::OnClick);
  // Publishing the method lets SetMethodProp bind events to it by name.
  P.Method("Click", &TBase::Click);
}

class TDerived : public TBase {
  VX_CLASS(TDerived, TBase)

 public:
  // Starting hidden matches the Default(false) that TDerived declares for Visible.
  explicit TDerived(TComponent* Owner) : TBase(Owner) { FVisible = false; }
  std::string FHint;
};

VX_CLASS_IMPL(TDerived) {
  P.Prop("Hint", &TDerived::FHint, &TDerived::FHint);
  // Redeclaring replaces the inherited entry's default while keeping its place in the list.
  P.Prop("Visible", &TDerived::FVisible, &TDerived::FVisible).Default(false);  // a new default
}

std::vector<std::string> Names(TClass C) {
  std::vector<std::string> R;
  for (const TPropInfo* P : GetPropList(C)) R.push_back(P->Name);
  return R;
}

TEST(TypInfo, PropertiesListInheritedFirstInDeclarationOrder) {
  // TComponent's Name and Tag come first; Visible appears once, at its base-class position, and
  // Hint comes last.
  EXPECT_EQ(Names(TDerived::StaticClass()),
            (std::vector<std::string>{"Name", "Tag", "Left", "Align", "Visible", "Caption", "Font", "Ratio", "Big",
                                      "Amount", "Letter", "Byte", "Width", "OnClick", "Hint"}));
  // Looked up in another case; a Boolean default is held as its ordinal, 0 for false.
  const TPropInfo* Visible = GetPropInfo(TDerived::StaticClass(), "VISIBLE");
  ASSERT_NE(Visible, nullptr);
  EXPECT_EQ(Visible->Default, 0);
  EXPECT_EQ(GetPropInfo(TBase::StaticClass(), "Visible")->Default, 1);
  // A base class does not see properties added by a descendant.
  EXPECT_EQ(GetPropInfo(TBase::StaticClass(), "Hint"), nullptr);

  struct Kind {
    const char* Name;
    TTypeKind Kind;
  };
  // Booleans are enumerations, Currency is a float kind, and a dotted name reaches the nested
  // font's set property.
  const Kind Kinds[] = {{"Left", tkInteger}, {"Align", tkEnumeration}, {"Visible", tkEnumeration},
                        {"Caption", tkString}, {"Font", tkClass},     {"Ratio", tkFloat},
                        {"Big", tkInt64},      {"Amount", tkFloat},   {"Letter", tkChar},
                        {"OnClick", tkMethod}, {"Font.Style", tkSet}};
  TDerived D(nullptr);
  for (const Kind& K : Kinds) EXPECT_EQ(PropType(&D, K.Name), K.Kind) << K.Name;
  EXPECT_EQ(GetPropInfo(&D, "Amount")->FloatType, TFloatType::Currency);
  EXPECT_EQ(GetPropInfo(&D, "Font")->ClassType(), TTestFont::StaticClass());
}

TEST(TypInfo, ReadAndWriteByNameAcrossInheritanceAndNesting) {
  TComponent Owner(nullptr);
  auto* D = new TDerived(&Owner);
  SetStrProp(D, "name", "Edit1");
  EXPECT_EQ(D->Name(), "Edit1");
  SetOrdProp(D, "Left", -5);
  EXPECT_EQ(D->Left(), -5);
  // Width is derived from Left: -5 times 2 gives -10.
  EXPECT_EQ(GetOrdProp(D, "Width"), -10);
  // Identifiers match in any case and read back in their declared spelling.
  SetEnumProp(D, "Align", "TACLIENT");
  EXPECT_EQ(D->FAlign, taClient);
  EXPECT_EQ(GetEnumProp(D, "Align"), "taClient");
  SetEnumProp(D, "Visible", "True");
  EXPECT_TRUE(D->FVisible);
  SetStrProp(D, "Font.Name", "Courier New");
  EXPECT_EQ(D->FFont.FName, "Courier New");
  SetSetProp(D, "Font.Style", "[tsBold, tsUnderline]");
  // Passing true asks for brackets; the spaces of the input are dropped.
  EXPECT_EQ(GetSetProp(D, "Font.Style", true), "[tsBold,tsUnderline]");
  // tsBold (1) plus tsUnderline (4) gives the ordinal 5.
  EXPECT_EQ(GetOrdProp(D, "Font.Style"), 5);
  SetFloatProp(D, "Ratio", 0.25L);
  // Currency keeps four decimals: scaled by 10000 this is 123456.5, and the stored value is
  // 123456.
  SetFloatProp(D, "Amount", 12.34565L);
  EXPECT_EQ(D->FAmount.Scaled(), 123456);
  SetInt64Prop(D, "Big", int64_t{1} << 40);
  EXPECT_EQ(D->FBig, int64_t{1} << 40);
  // The value 0xF5 fits the char property and lands as that byte.
  SetOrdProp(D, "Letter", 0xF5);
  EXPECT_EQ(D->FLetter, '\xF5');
  SetStrProp(D, "Hint", "tip");
  EXPECT_EQ(GetStrProp(D, "hint"), "tip");
  // Object properties are assigned through their setter (here: Assign).
  TTestFont Other;
  Other.FName = "Times";
  // Goes through SetFont, so the font is copied by Assign and the copy counter becomes 1.
  SetObjectProp(D, "Font", &Other);
  EXPECT_EQ(D->FFont.FName, "Times");
  EXPECT_EQ(D->FFont.Assigned, 1);
  // The object read back is still the embedded font, not the one passed in.
  EXPECT_EQ(GetObjectProp(D, "Font"), &D->FFont);
}

TEST(TypInfo, BadNamesAndValuesRaisePropertyErrors) {
  TDerived D(nullptr);
  struct Case {
    const char* What;
    std::function<void()> Run;
  };
  // Align has ordinals 0 to 2, Byte takes 0 to 255, and the value 8 asks for a fourth set element
  // that TTestStyle lacks.
  const Case Cases[] = {
      {"unknown", [&] { GetOrdProp(&D, "Nope"); }},
      {"unknown nested", [&] { GetStrProp(&D, "Font.Nope"); }},
      {"path through a non-object", [&] { GetStrProp(&D, "Left.X"); }},
      {"wrong kind", [&] { GetStrProp(&D, "Left"); }},
      {"enum out of range", [&] { SetOrdProp(&D, "Align", 3); }},
      {"byte out of range", [&] { SetOrdProp(&D, "Byte", 256); }},
      {"unknown identifier", [&] { SetEnumProp(&D, "Align", "alClient"); }},
      {"unknown set element", [&] { SetSetProp(&D, "Font.Style", "tsBold,tsStrike"); }},
      {"set bit out of range", [&] { SetOrdProp(&D, "Font.Style", 8); }},
      {"read-only", [&] { SetOrdProp(&D, "Width", 1); }},
      {"wrong class", [&] { SetObjectProp(&D, "Font", &D); }},
      {"unknown method", [&] { SetMethodProp(&D, GetPropInfo(&D, "OnClick"), &D, "Nope"); }},
  };
  for (const Case& C : Cases) EXPECT_THROW(C.Run(), EPropertyError) << C.What;
  try {
    GetOrdProp(&D, "Nope");
  } catch (const EPropertyError& E) {
    // The message names the property as it was asked for.
    EXPECT_STREQ(E.what(), "Property Nope does not exist");
  }
  // Nested lookup is case-insensitive as well; an unknown nested name yields false rather than
  // throwing.
  EXPECT_TRUE(IsPublishedProp(&D, "font.name"));
  EXPECT_FALSE(IsPublishedProp(&D, "Font.Size"));
}

TEST(TypInfo, StoredRulesAndDefaults) {
  TBase B(nullptr);
  auto Default = [&](const char* Name) { return IsDefaultPropValue(&B, GetPropInfo(&B, Name)); };
  EXPECT_FALSE(Default("Left"));  // no declared default: always written
  EXPECT_TRUE(Default("Align"));
  EXPECT_TRUE(Default("Visible"));
  // An empty Caption, a zero real or Int64 and an unassigned event count as default even without a
  // declared one.
  EXPECT_TRUE(Default("Caption"));
  EXPECT_TRUE(Default("Ratio"));
  EXPECT_TRUE(Default("Big"));
  EXPECT_TRUE(Default("OnClick"));
  B.FVisible = false;
  B.FCaption = "-";
  EXPECT_FALSE(Default("Visible"));
  EXPECT_FALSE(Default("Caption"));
  // Caption holding "-" fails its stored rule; Name is reported as not stored, while Left is
  // stored although it has no default.
  EXPECT_FALSE(IsStoredProp(&B, GetPropInfo(&B, "Caption")));
  EXPECT_FALSE(IsStoredProp(&B, GetPropInfo(&B, "Name")));
  EXPECT_TRUE(IsStoredProp(&B, GetPropInfo(&B, "Left")));
}

TEST(TypInfo, EventsBindToPublishedMethodsByName) {
  TBase Form(nullptr), Button(nullptr);
  const TPropInfo* OnClick = GetPropInfo(&Button, "OnClick");
  // The method name matches in any case and binds Form's Click; reading it back gives the declared
  // spelling.
  SetMethodProp(&Button, OnClick, &Form, "click");
  ASSERT_TRUE(Button.OnClick.Assigned());
  Button.OnClick(&Button);
  EXPECT_EQ(Form.Clicks, 1);
  EXPECT_EQ(GetMethodProp(&Button, OnClick), "Click");
  // A handler assigned from code has no name to write.
  Button.OnClick = [](TObject*) {};
  EXPECT_EQ(GetMethodProp(&Button, OnClick), "");
  // An empty method name clears the handler.
  SetMethodProp(&Button, OnClick, &Form, "");
  EXPECT_FALSE(Button.OnClick.Assigned());
}

TEST(TypInfo, ClassesCreateByReference) {
  TComponent Owner(nullptr);
  // Creating through the class reference runs TDerived's own constructor and sets the owner.
  TComponent* C = TDerived::StaticClass()->CreateComponent(&Owner);
  EXPECT_EQ(C->ClassType(), TDerived::StaticClass());
  EXPECT_EQ(C->Owner(), &Owner);
  EXPECT_FALSE(static_cast<TDerived*>(C)->FVisible);  // its own constructor ran
  // TTestFont is not a component, so CreateComponent refuses it, while CreateInstance works and
  // the caller owns the result.
  EXPECT_THROW(TTestFont::StaticClass()->CreateComponent(&Owner), EInvalidOperation);
  std::unique_ptr<TObject> Font(TTestFont::StaticClass()->CreateInstance());
  EXPECT_EQ(Font->ClassName(), "TTestFont");
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST(TypInfo, VariantValuesByName) {
  TDerived D(nullptr);
  // The Variant is converted to the property's type: the text "12" becomes the integer 12.
  SetPropValue(&D, "Left", Variant("12"));
  EXPECT_EQ(D.Left(), 12);
  SetPropValue(&D, "Align", Variant("taTop"));
  EXPECT_EQ(D.FAlign, taTop);
  // An enumeration accepts an identifier or an ordinal; GetPropValue returns the identifier unless
  // its last argument is false.
  SetPropValue(&D, "Align", Variant(2));
  EXPECT_EQ(GetPropValue(&D, "Align").AsString(), "taClient");
  EXPECT_EQ(GetPropValue(&D, "Align", false).AsInteger(), 2);
  SetPropValue(&D, "Visible", Variant(true));
  // A Boolean property comes back as a Boolean Variant, not as an enumeration ordinal.
  EXPECT_EQ(VarType(GetPropValue(&D, "Visible")), varBoolean);
  SetPropValue(&D, "Font.Style", Variant("tsItalic"));
  EXPECT_EQ(GetPropValue(&D, "Font.Style").AsString(), "tsItalic");
  SetPropValue(&D, "Amount", Variant(2.5));
  EXPECT_EQ(VarType(GetPropValue(&D, "Amount")), varCurrency);
  // Null written to a string property leaves it empty.
  SetPropValue(&D, "Caption", Null());
  EXPECT_EQ(D.FCaption, "");
  SetPropValue(&D, "Big", Variant(int64_t{1} << 40));
  EXPECT_EQ(GetPropValue(&D, "Big").AsInt64(), int64_t{1} << 40);
  // Object properties have no Variant form.
  EXPECT_THROW(GetPropValue(&D, "Font"), EPropertyError);
  EXPECT_THROW(SetPropValue(&D, "Left", Variant("abc")), EVariantTypeCastError);
}

TEST(ClassRegistry, FindsRegisteredClassesAndTheirAncestorsByName) {
  // Registering a class makes its ancestors findable too; FindClass matches in any case and throws
  // where GetClass returns null.
  RegisterClass(TDerived::StaticClass());
  EXPECT_EQ(FindClass("tderived"), TDerived::StaticClass());
  EXPECT_EQ(GetClass("TBase"), TBase::StaticClass());  // ancestors come along
  EXPECT_EQ(GetClass("TNope"), nullptr);
  try {
    FindClass("TNope");
    FAIL();
  } catch (const EClassNotFound& E) {
    EXPECT_STREQ(E.what(), "Class TNope not found");
  }
  TComponent Owner(nullptr);
  TComponent* C = CreateComponent("TDerived", &Owner);
  EXPECT_EQ(C->Owner(), &Owner);
  // Registered again at the end so the global registry is left as the other tests expect.
  UnRegisterClass(TDerived::StaticClass());
  EXPECT_EQ(GetClass("TDerived"), nullptr);
  RegisterClass(TDerived::StaticClass());
}

}  // namespace
}  // namespace vx
