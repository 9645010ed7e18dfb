// The colour and font pickers: the colour list with its names and options,
// colours chosen by value, swatches; the font families with their filters,
// names chosen without regard to case, and the change events.
#include <gtest/gtest.h>

#include "pagell/ui/VxCombos.h"
#include "pagell/ui/VxUtilVcl.h"
#include "rtl/AnsiStrings.h"
#include "rtl/StringList.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/FontFamilies.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

// Each test gets a 300x120 form. Place creates a control of type T, owned and parented by the form
// at (8, Top) with size 200x22, and makes its handle before returning it.
class Combos : public ::testing::Test {
 protected:
  Combos() : Form(std::make_unique<TForm>(nullptr)) {
    Form->SetBounds(0, 0, 300, 120);
    Form->SetColor(clBtnFace);
  }
  template <class T>
  T* Place(int Top) {
    auto* C = new T(Form.get());
    C->SetParent(Form.get());
    C->SetBounds(8, Top, 200, 22);
    C->HandleNeeded();
    return C;
  }
  // The form owns every control Place made, so releasing it frees them all.
  std::unique_ptr<TForm> Form;
};

// By default the list holds 50 colours. coIncludeNone and coIncludeDefault add "None" at 50 and
// "Default" at 51. SetColorNames renames items by position, and an empty name keeps the built-in
// one.
TEST_F(Combos, TheColourListWithItsNamesAndOptions) {
  auto* Box = Place<TVxColorComboBox>(8);
  ASSERT_EQ(Box->Items()->Count(), 50) << "default and none left out";
  struct {
    int Index;
    const char* Name;
    TColor Color;
  } Cases[] = {{0, "Black", clBlack},        {1, "Maroon", clMaroon},    {12, "ScrollBar", clScrollBar},
               {27, "BtnFace", clBtnFace},   {37, "HotLight", clHotLight}, {40, "Teal", clTeal},
               {46, "MoneyGreen", clMoneyGreen}, {47, "0FFFBF0", MakeColor(0xFFFBF0)}, {49, "MedGray", clMedGray}};
  // The cases include item 47, a colour with no name, which is listed as "0" followed by its hex
  // value.
  for (auto C : Cases) {
    EXPECT_EQ(Box->Items()->Strings(C.Index), C.Name) << C.Index;
    EXPECT_EQ(Box->Colors(C.Index), C.Color) << C.Index;
  }
  Box->SetOptions({coIncludeDefault, coIncludeNone});
  ASSERT_EQ(Box->Items()->Count(), 52);
  EXPECT_EQ(Box->Items()->Strings(50), "None");
  EXPECT_EQ(Box->Items()->Strings(51), "Default");

  TStringList Names;
  Names.Add("Fekete");
  Names.Add("");
  Box->SetColorNames(&Names);
  EXPECT_EQ(Box->Items()->Strings(0), "Fekete");
  EXPECT_EQ(Box->Items()->Strings(1), "Maroon") << "an empty name keeps the built-in one";
}

// SetColorValue selects the item whose colour equals the value. A value equal to clBtnFace selects
// "BtnFace". OnChange fires only when the colour actually changes.
TEST_F(Combos, ColoursAreChosenByValue) {
  auto* Box = Place<TVxColorComboBox>(8);
  int Changes = 0;
  Box->OnChange = [&](TObject*) { ++Changes; };
  Box->SetColorValue(MakeColor(0xFF00000F));
  EXPECT_EQ(Box->GetText(), "BtnFace");
  EXPECT_EQ(Box->ColorValue(), clBtnFace);
  EXPECT_EQ(Changes, 1);
  Box->SetColorValue(clBtnFace);
  EXPECT_EQ(Changes, 1) << "the same colour again changes nothing";
  Box->SetColorValue(MakeColor(0x123456));
  // An unlisted colour selects no item, yet ColorValue still returns it and OnChange fires.
  EXPECT_EQ(Box->ItemIndex(), -1);
  EXPECT_EQ(Box->ColorValue(), MakeColor(0x123456));
  EXPECT_EQ(Changes, 2);

  // A drop-down box shows an unlisted colour's value and reads a typed name.
  Box->SetComboStyle(ocsDropDown);
  Box->SetColorValue(MakeColor(0x654321));
  // Drop-down style writes an unlisted colour as "$" followed by eight hex digits. The typed name
  // "navy" is matched to clNavy despite its case.
  EXPECT_EQ(Box->GetText(), "$00654321");
  Box->SetText("navy");
  EXPECT_EQ(Box->ColorValue(), clNavy);
  // The user's choice of an item.
  Box->SetComboStyle(ocsDropDownList);
  Changes = 0;
  // Simulates the user choosing item 9, which is Red. OnChange fires once for the choice rather
  // than twice.
  Box->WidgetChose(9);
  EXPECT_EQ(Box->ColorValue(), clRed);
  EXPECT_EQ(Changes, 1) << "once for the click, not again for the change";
}

// The snapshot shows how swatches are outlined: a dark colour serves as its own outline, a light
// one gets a black outline, and without names the swatch fills the item.
TEST_F(Combos, SwatchesAreOutlinedToShowOnTheirGround) {
  auto* Box = Place<TVxColorComboBox>(8);
  Box->SetColorValue(clNavy);
  auto* Light = Place<TVxColorComboBox>(40);
  Light->SetColorValue(clYellow);
  auto* Plain = Place<TVxColorComboBox>(72);
  Plain->SetDisplayNames(false);
  Plain->SetColorValue(clGreen);
  auto Shot = SnapshotControl(Form.get());
  SaveBitmapAsPng(Shot.get(), test::ShotFile("pagell-color-combos.png"));
  // The swatch's outline and inside (the item lies inside the box's frame).
  auto Pixel = [&](TVxColorComboBox* B, int X, int Y) {
    return Shot->Canvas()->Pixels(B->Left() + X, B->Top() + Y);
  };
  // 2 px of the box's frame plus 2 px to the swatch's left edge. L is on the outline, and L + 5 is
  // inside the swatch.
  const int L = 2 + 2, T = 2 + 2;  // frame, then the swatch's place in the item
  EXPECT_EQ(Pixel(Box, L, T + 4), ColorToRGB(clNavy)) << "a dark colour is its own outline";
  EXPECT_EQ(Pixel(Light, L, T + 4), ColorToRGB(clBlack)) << "a light one is outlined black";
  EXPECT_EQ(Pixel(Light, L + 5, T + 4), ColorToRGB(clYellow));
  // x = 150 lies where the name would be drawn, so green there means the swatch spans the item.
  EXPECT_EQ(Pixel(Plain, 150, T + 4), ColorToRGB(clGreen)) << "without names the swatch fills the item";
}

// Font families come sorted, each with its type and symbol flag. Names are chosen without regard
// to case, each option filters the list, and a chosen family that is filtered out clears the text.
TEST_F(Combos, FontFamiliesWithTheirKindsAndFilters) {
  auto* Box = Place<TVxFontComboBox>(8);
  const int Count = Box->Items()->Count();
  ASSERT_GT(Count, 10);
  for (int I = 1; I < Count; ++I)
    EXPECT_LT(AnsiCompareText(Box->Items()->Strings(I - 1), Box->Items()->Strings(I)), 0) << "sorted";
  const int Ms = Box->Items()->IndexOf("MS Sans Serif"), Courier = Box->Items()->IndexOf("Courier New");
  const int Symbol = Box->Items()->IndexOf("Symbol");
  ASSERT_GE(Ms, 0);
  EXPECT_EQ(Box->FontType(Ms), RASTER_FONTTYPE);
  EXPECT_EQ(Box->FontType(Courier), TRUETYPE_FONTTYPE);
  EXPECT_TRUE(Box->NotSymbol(Courier));
  EXPECT_FALSE(Box->NotSymbol(Symbol));

  int Changes = 0;
  Box->OnChange = [&](TObject*) { ++Changes; };
  // The lower-case name selects "Courier New" and fires OnChange once.
  Box->SetFontName("courier new");
  EXPECT_EQ(Box->FontName(), "Courier New");
  EXPECT_EQ(Changes, 1);

  struct {
    TFontListOptions Options;
    const char* Present;
    const char* Gone;
  } Cases[] = {{{foTrueTypeOnly}, "Arial", "MS Sans Serif"},
               {{foScalableOnly}, "Arial", "MS Serif"},
               {{foFixedPitchOnly}, "Courier New", "Arial"},
               {{foNoSymbolFonts}, "Arial", "Wingdings"},
               {{foAnsiOnly}, "Tahoma", "Marlett"},
               {{foOEMFontsOnly}, nullptr, "Arial"}};
  // SetOptions replaces the previous set, so each case filters alone. The OEM case only checks
  // that Arial is gone.
  for (auto C : Cases) {
    Box->SetOptions(C.Options);
    if (C.Present) {
      EXPECT_GE(Box->Items()->IndexOf(C.Present), 0) << C.Present;
    }
    EXPECT_LT(Box->Items()->IndexOf(C.Gone), 0) << C.Gone;
  }
  Box->SetOptions({});
  Box->SetFontName("MS Sans Serif");
  Changes = 0;
  // MS Sans Serif is a raster font, so TrueTypeOnly removes it. The text empties, and that counts
  // as one change.
  Box->SetTrueTypeOnly(true);
  EXPECT_EQ(Box->FontName(), "") << "a chosen family that goes leaves no text";
  EXPECT_EQ(Changes, 1);
  Box->SetFontName("Arial");
  Changes = 0;
  // Arial stays listed under fdBoth, so neither the text nor OnChange changes.
  Box->SetDevice(fdBoth);
  EXPECT_EQ(Box->FontName(), "Arial") << "kept while it is still listed";
  EXPECT_EQ(Changes, 0);
  Box->SetUseFonts(true);
  Box->SetItemIndex(Courier);
  SaveBitmapAsPng(SnapshotControl(Form.get()).get(), test::ShotFile("pagell-font-combo.png"));
}

// CreateBitmapFromResource returns null for a missing name or id. RaiseResNotFound throws
// EResNotFound with the resource name in parentheses in its message.
TEST(PictureResources, MissingPicturesAreNamed) {
  EXPECT_NE(CreateBitmapFromResource("TRUETYPE_FNT"), nullptr);
  EXPECT_EQ(CreateBitmapFromResource("NINCS_ILYEN"), nullptr);
  EXPECT_EQ(CreateBitmapFromResource(12345), nullptr);
  try {
    RaiseResNotFound("DEVICE_FNT");
    // Reached only when no exception was thrown.
    FAIL();
  } catch (const EResNotFound& E) {
    EXPECT_EQ(E.Message(), "Resource nincs (DEVICE_FNT)");
  }
}

}  // namespace
}  // namespace vx
