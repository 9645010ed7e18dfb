// Tax-form fields, blocks and page panels: the field's size from its font,
// its character boxes with a mask, identifiers painted only for fields of a
// block on a sheet (on the screen and on paper by the two switches), the
// page panels' sizes, list and look-up, and the navigator's stored place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "ControlsTestSupport.h"
#include "controls/VxDorodadudud.h"
#include "rtl/Finally.h"
#include "rtl/Registry.h"
#include "rtl/StringList.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

// A page control with one sheet, a block "B" on it and a field in the block.
struct TSheetFixture {
  std::unique_ptr<TForm> Form = NewTestForm(400, 300);
  TNyPageControl* Pages = new TNyPageControl(Form.get());
  TNyTabSheet* Sheet = new TNyTabSheet(Form.get());
  TNyPanel* Block = new TNyPanel(Form.get());
  TNyEdit* Field = new TNyEdit(Form.get());

  TSheetFixture() {
    Pages->SetParent(Form.get());
    Pages->SetBounds(0, 0, 400, 300);
    Sheet->SetPageControl(Pages);
    Sheet->SetCaption("Első");
    Sheet->SetPageIdent("01");
    Block->SetParent(Sheet);
    Block->SetBounds(10, 10, 300, 150);
    Block->SetBlockIdent("B");
    Field->SetParent(Block);
    Field->SetBounds(40, 40, 100, 50);
  }
};

bool HasRed(TBitmap* B, const TRect& R) {
  for (int Y = R.Top; Y < R.Bottom; ++Y)
    for (int X = R.Left; X < R.Right; ++X)
      if (B->Canvas()->Pixels(X, Y) == clRed) return true;
  return false;
}

TEST(TaxFields, SizeComesFromTheFontAndTheBoxes) {
  TSheetFixture F;
  TNyEdit* E = F.Field;
  const int H = E->Canvas()->TextHeight("My");
  EXPECT_EQ(E->Height(), H + 8);  // what was asked is not used
  EXPECT_EQ(E->Width(), 100);
  struct {
    std::function<void()> Set;
    int Boxes;
  } Steps[] = {
      {[&] { E->SetEditCell(true); }, 1},              // no mask, TxtLength 0: one box wide
      {[&] { E->SetTxtLength(8); }, 1},                // taken, but sized at the next change
      {[&] { E->SetCaption("12"); }, 8},
      {[&] { E->SetMask("!!/!!"); }, 5},               // the mask's length
      {[&] { E->SetTxtLength(9); }, 5},                // refused while there is a mask
      {[&] { E->SetMask(""); }, 5},                    // clearing keeps the length
  };
  for (auto& S : Steps) {
    S.Set();
    EXPECT_EQ(E->Width(), S.Boxes * (H + 3) + 1);
  }
  EXPECT_EQ(E->TxtLength(), 5);
  E->Font()->SetSize(14);
  EXPECT_EQ(E->Height(), E->Canvas()->TextHeight("My") + 8);
  // Without a parent a change of bounds is ignored.
  TNyEdit Loose(nullptr);
  TRect Before = Loose.BoundsRect();
  Loose.SetBounds(5, 5, 300, 300);
  EXPECT_EQ(Loose.BoundsRect(), Before);
}

TEST(TaxFields, ValuesShowAsTextAsTheyAre) {
  TSheetFixture F;
  struct {
    Variant Value;
    const char* Shown;
  } Cases[] = {{Variant(true), "True"}, {Variant(false), "False"}, {Variant(1234567), "1234567"},
               {Variant("R&D Kft."), "R&D Kft."}, {Variant(), ""}};
  for (auto& C : Cases) {
    F.Field->LoadValue([&](const std::string& Ident, Variant& Value) {
      EXPECT_EQ(Ident, "010001B000A");
      Value = C.Value;
    });
    EXPECT_EQ(F.Field->Caption(), C.Shown);
  }
  EXPECT_FALSE(F.Field->ShowAccelChar());  // "&" is drawn, never an accelerator
}

// A value keeps the same inner margin on the side it is aligned to: the last
// digit of a right-aligned value stays clear of the field's right frame as
// the first one of a left-aligned value stays clear of its left frame.
TEST(TaxFields, ARightAlignedValueKeepsTheMarginOfALeftAlignedOne) {
  TSheetFixture F;
  TNyEdit* E = F.Field;
  E->SetBounds(40, 40, 200, 0);
  E->SetCaption("7560000");
  // The columns of the field that hold the text's ink (black), within its frame.
  auto InkColumns = [&](TAlignment Alignment, const char* Shot) {
    E->SetAlignment(Alignment);
    auto Picture = SnapshotControl(F.Block);
    SaveBitmapAsPng(Picture.get(), ShotFile(Shot));
    int First = -1, Last = -1;
    for (int X = 0; X < E->Width(); ++X)
      for (int Y = 2; Y < E->Height() - 2; ++Y)
        if (Picture->Canvas()->Pixels(E->Left() + X, E->Top() + Y) == clBlack) {
          if (First < 0) First = X;
          Last = X;
        }
    return std::pair{First, Last};
  };
  const auto [LeftFirst, LeftLast] = InkColumns(taLeftJustify, "tax-field-left.png");
  const auto [RightFirst, RightLast] = InkColumns(taRightJustify, "tax-field-right.png");
  ASSERT_GE(LeftFirst, 0);
  ASSERT_GE(RightFirst, 0);
  EXPECT_EQ(RightLast - RightFirst, LeftLast - LeftFirst);  // the whole value shows
  const int LeftMargin = LeftFirst, RightMargin = E->Width() - 1 - RightLast;
  EXPECT_GE(RightMargin, 2);
  EXPECT_NEAR(RightMargin, LeftMargin, 1);
}

TEST(TaxFields, MaskedBoxesLeaveFixedCharactersOnTheParentsColour) {
  TSheetFixture F;
  F.Block->SetColor(clYellow);
  TNyEdit* E = F.Field;
  E->SetEditCell(true);
  E->SetMask("!!/!!");
  E->SetCaption("1234");
  auto Shot = SnapshotControl(F.Block);
  const int B = E->Height() - 4, X0 = E->Left(), Y0 = E->Top();
  TCanvas* C = Shot->Canvas();
  for (int I = 0; I < 5; ++I) {
    int X = X0 + (B - 1) * I;
    SCOPED_TRACE(I);
    if (I == 2) {
      EXPECT_EQ(C->Pixels(X + 2, Y0 + 1), clYellow);  // the slash sits on the block's colour, boxless
      EXPECT_EQ(C->Pixels(X + B - 2, Y0 + E->Height() - 2), clYellow);
    } else {
      EXPECT_EQ(C->Pixels(X + 1, Y0 + E->Height() - 2), clWhite);
      EXPECT_EQ(C->Pixels(X + 1, Y0), ColorToRGB(clBtnShadow));  // the box's outline
    }
  }
  SaveBitmapAsPng(Shot.get(), ShotFile("tax-field-boxes.png"));
}

TEST(TaxFields, IdentifiersShowForFieldsOfABlockOnASheet) {
  TSheetFixture F;
  F.Field->SetSorszam(5);
  EXPECT_EQ(F.Field->Ident(), "010001B005A");
  auto* Loose = new TNyEdit(F.Form.get());  // outside any block
  Loose->SetParent(F.Form.get());
  Loose->SetBounds(10, 250, 100, 20);
  Loose->SetSorszam(5);
  EXPECT_EQ(Loose->Ident(), "005A");
  F.Field->SetId("X12");
  EXPECT_EQ(F.Field->Ident(), "010001BX12");
  F.Field->SetSorszam(1234);
  F.Field->SetId("");
  EXPECT_EQ(F.Field->OwnIdent(), "1234A");
  F.Form->Show();
  TFinally Off([] {
    SetShowIdentFlag(false);
    SetPrintIdentFlag(false);
  });
  const TRect FieldCorner{F.Field->Left(), F.Field->Top(), F.Field->Left() + 12, F.Field->Top() + 6};
  struct {
    bool Show, Print, OnPaper;
  } Cases[] = {{false, false, false}, {true, false, false}, {false, true, true}, {true, true, true}};
  for (auto& C : Cases) {
    SetShowIdentFlag(C.Show);
    SetPrintIdentFlag(C.Print);
    SCOPED_TRACE(std::to_string(C.Show) + std::to_string(C.Print));
    auto Paper = SnapshotControl(F.Block);
    EXPECT_EQ(HasRed(Paper.get(), FieldCorner), C.OnPaper);
    EXPECT_EQ(HasRed(Paper.get(), Rect(18, 8, 40, 14)), C.OnPaper);  // the block's identifier
    auto Loose = SnapshotControl(F.Form.get());
    EXPECT_FALSE(HasRed(Loose.get(), Rect(10, 250, 30, 256)));
  }
  // On the screen ShowIdent decides.
  F.Pages->SetShowIdent(true);
  EXPECT_TRUE(IsShowIdent());
  QImage Screen = F.Block->Widget()->grab().toImage();
  int Red = 0;
  for (int Y = FieldCorner.Top; Y < FieldCorner.Bottom; ++Y)
    for (int X = FieldCorner.Left; X < FieldCorner.Right; ++X) Red += (Screen.pixel(X, Y) & 0xFFFFFF) == 0xFF0000u;
  EXPECT_GT(Red, 0);
}

TEST(TaxPages, PanelsAreA4AndListedByTheirSheets) {
  TSheetFixture F;
  auto* Page = new TNyPage(F.Form.get());
  Page->SetParent(F.Sheet);
  Page->SetAlign(alNone);
  Page->SetBounds(5, 5, 100, 100);
  EXPECT_EQ(Page->BoundsRect(), Rect(5, 5, 765, 1079));
  Page->SetOrientation(nyLandscape);
  EXPECT_EQ(Page->BoundsRect(), Rect(0, 0, 1074, 760));
  auto* Second = new TNyPage(F.Form.get());  // two panels on one sheet
  Second->SetParent(F.Sheet);
  auto* Other = new TNyTabSheet(F.Form.get());
  Other->SetPageControl(F.Pages);
  Other->SetCaption("FŐLAP");
  auto* Third = new TNyPage(F.Form.get());
  Third->SetParent(Other);
  auto* Plain = new TTabSheet(F.Form.get());  // a plain sheet is passed over
  Plain->SetPageControl(F.Pages);

  TStringList L;
  ListFormPages(&L, F.Pages);
  ASSERT_EQ(L.Count(), 3);
  EXPECT_EQ(L.Strings(0), "Első");
  EXPECT_EQ(L.Strings(1), "Első");
  EXPECT_EQ(L.Objects(0), Page);  // the panels are told apart by the object
  EXPECT_EQ(L.Objects(1), Second);
  EXPECT_EQ(FindFormPage(L.Objects(1)), Second);
  Other->SetTabVisible(false);
  ListFormPages(&L, nullptr);
  EXPECT_EQ(L.Count(), 2);
  // Only A to Z are compared without regard to case.
  EXPECT_EQ(FindFormPage("első"), Second);  // the last panel of that sheet
  EXPECT_EQ(FindFormPage("Főlap"), nullptr);
  EXPECT_EQ(FindFormPage("fŐlap"), Third);
  delete Second;
  EXPECT_EQ(FindFormPage(L.Objects(1)), nullptr);
  // Page changes pass plain sheets over.
  F.Pages->SetActivePage(Plain);
  F.Pages->OnGetValue = [](const std::string&, Variant&) {};
  EXPECT_NO_THROW(F.Pages->ReloadValues(true));
  EXPECT_EQ(F.Pages->ActiveNySheet(), nullptr);
}

TEST(TaxPages, DraggingTheNavigatorStoresItsPlace) {
  TSheetFixture F;
  F.Sheet->SetDynamicPage(true);
  F.Pages->SetActivePage(F.Sheet);
  F.Pages->UpdateNavigator();
  F.Form->Show();
  TNyBtnForm* Nav = F.Pages->Navigator();
  ASSERT_TRUE(Nav->Visible());
  TPoint Start{Nav->Left(), Nav->Top()};
  QWindow* Win = F.Form->Widget()->windowHandle();
  QPoint At = Nav->Widget()->mapTo(F.Form->Widget(), QPoint(20, 30));  // on the label
  QTest::mousePress(Win, Qt::LeftButton, Qt::NoModifier, At);
  QTest::mouseMove(Win, At + QPoint(30, 20));
  QTest::mouseRelease(Win, Qt::LeftButton, Qt::NoModifier, At + QPoint(30, 20));
  EXPECT_EQ(Nav->Left(), Start.X + 30);
  EXPECT_EQ(Nav->Top(), Start.Y + 20);
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(Reg.OpenKey("Software\\Vornel\\Dorodadudud", false));
  EXPECT_EQ(Reg.ReadInteger("ButtonsLeft"), Start.X + 30);
  EXPECT_EQ(Reg.ReadInteger("ButtonsTop"), Start.Y + 20);
  // A page control made afterwards puts its navigator there.
  TNyPageControl Next(nullptr);
  EXPECT_EQ(Next.Navigator()->Left(), Start.X + 30);
  EXPECT_EQ(Next.Navigator()->Top(), Start.Y + 20);
  StoreNavigatorPosition(0, 0);
  // The navigator outlives a sheet that is freed under it.
  delete F.Sheet;
  EXPECT_EQ(Nav->Parent(), nullptr);
  EXPECT_EQ(F.Pages->Navigator(), Nav);
  F.Pages->UpdateNavigator();
  EXPECT_FALSE(Nav->Visible());
}

}  // namespace
}  // namespace vx
