// The popup button: the split menu button's parts pressed and released with
// the real mouse (menu below the left edge, clicks only from the main part),
// its flat frames pinned by pixels, groups, the style's rules, glyph counts,
// and a gallery in vx-popupbuttons.png.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <QWindow>

#include "ControlsTestSupport.h"
#include "controls/VxSpeedBtns.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Menus.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

template <class C>
C* Place(TWinControl* Parent, int X, int Y, int W, int H) {
  auto* Control = new C(Parent);
  Control->SetParent(Parent);
  Control->SetBounds(X, Y, W, H);
  return Control;
}

void Mouse(QTest::MouseAction Action, TControl* Control, int X, int Y) {
  QWidget* W = Control->Widget();
  QPoint P = W->mapTo(W->window(), QPoint(X, Y));
  QWindow* Win = W->window()->windowHandle();
  if (Action == QTest::MouseMove) QTest::mouseMove(Win, P);
  else QTest::mouseEvent(Action, Win, Qt::LeftButton, Qt::NoModifier, P);
}

int32_t PixelIn(TForm* Form, TControl* Control, int X, int Y) {
  auto Shot = SnapshotControl(Form);
  return Shot->Canvas()->Pixels(Control->Left() + X, Control->Top() + Y);
}

std::unique_ptr<TBitmap> Strip(int Cells, TColor Ink) {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(10 * Cells, 10);
  B->Canvas()->Brush()->SetColor(clOlive);
  B->Canvas()->FillRect(Rect(0, 0, 10 * Cells, 10));
  B->Canvas()->Brush()->SetColor(Ink);
  for (int I = 0; I < Cells; ++I) B->Canvas()->FillRect(Rect(10 * I + 2, 2, 10 * I + 8, 8));
  return B;
}

TEST(VxPopupButton, TheMenuButtonsPartsPressAndReleaseApart) {
  auto Form = ShownTestForm(220, 80);
  auto* Menu = new TPopupMenu(Form.get());
  auto* Item = new TMenuItem(Menu);
  Item->SetCaption("XML export");
  Menu->Items()->Add(Item);
  auto* B = Place<TVxPopupButton>(Form.get(), 20, 20, 60, 23);
  B->SetStyle(sbsMenu);
  B->SetFlat(true);
  B->SetCaption("Export");
  B->SetDropDownMenu(Menu);
  int Clicks = 0, Popups = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  Menu->OnPopup = [&](TObject*) { ++Popups; };
  const int32_t White = ColorToRGB(clWhite), Light = ColorToRGB(clBtnHighlight), Dark = ColorToRGB(clBtnShadow);
  // Away from the mouse: no frame at all.
  EXPECT_EQ(PixelIn(Form.get(), B, 0, 0), White);
  EXPECT_EQ(PixelIn(Form.get(), B, 49, 0), White);
  // Hovered: both parts raised.
  Mouse(QTest::MouseMove, Form.get(), 1, 1);
  Mouse(QTest::MouseMove, B, 10, 10);
  ASSERT_TRUE(WaitUntil([&] { return B->MouseInControl(); }));
  EXPECT_EQ(PixelIn(Form.get(), B, 0, 0), Light);
  EXPECT_EQ(PixelIn(Form.get(), B, 49, 0), Light);
  // The arrow part pressed: only it sinks.
  Mouse(QTest::MousePress, B, 54, 10);
  EXPECT_EQ(B->State(), pbsMenuDown);
  EXPECT_EQ(PixelIn(Form.get(), B, 0, 0), Light);
  EXPECT_EQ(PixelIn(Form.get(), B, 49, 0), Dark);
  // Moved onto the main part and released there: nothing.
  Mouse(QTest::MouseMove, B, 10, 10);
  EXPECT_EQ(B->State(), pbsUp);
  Mouse(QTest::MouseRelease, B, 10, 10);
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(Popups, 0);
  // Pressed and released on the arrow: the menu, below the left edge.
  QPoint MenuAt;
  WhenPopupShows([&](QWidget* Popup) {
    MenuAt = Popup->pos();
    Popup->close();
  });
  Mouse(QTest::MousePress, B, 54, 10);
  Mouse(QTest::MouseRelease, B, 54, 10);
  EXPECT_EQ(Popups, 1);
  EXPECT_EQ(Clicks, 0);
  TPoint Below = B->ClientToScreen({0, B->Height()});
  EXPECT_EQ(MenuAt, QPoint(Below.X, Below.Y));
  EXPECT_EQ(Menu->PopupComponent(), B);
  // Pressed on the main part, released on the arrow: a click.
  Mouse(QTest::MousePress, B, 10, 10);
  EXPECT_EQ(B->State(), pbsDown);
  Mouse(QTest::MouseMove, B, 54, 10);
  Mouse(QTest::MouseRelease, B, 54, 10);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Popups, 1);
  EXPECT_EQ(B->State(), pbsUp);
}

TEST(VxPopupButton, GroupsHoldOneDownIgnoreOtherClassesAndTheMenuStyleLeavesThem) {
  auto Form = ShownTestForm(220, 80);
  auto* A = Place<TVxPopupButton>(Form.get(), 10, 10, 30, 23);
  auto* B = Place<TVxPopupButton>(Form.get(), 50, 10, 30, 23);
  auto* Plain = Place<TSpeedButton>(Form.get(), 90, 10, 30, 23);
  for (auto* P : {A, B}) P->SetGroupIndex(3);
  Plain->SetGroupIndex(3);
  Mouse(QTest::MousePress, A, 5, 5);
  Mouse(QTest::MouseRelease, A, 5, 5);
  EXPECT_TRUE(A->Down());
  EXPECT_EQ(A->State(), pbsExclusive);
  Mouse(QTest::MousePress, A, 5, 5);  // again: no AllowAllUp, stays down
  Mouse(QTest::MouseRelease, A, 5, 5);
  EXPECT_TRUE(A->Down());
  Plain->SetDown(true);  // the class library's own button: ignored
  EXPECT_TRUE(A->Down());
  B->SetDown(true);
  EXPECT_FALSE(A->Down());
  EXPECT_EQ(A->State(), pbsUp);
  // The menu style takes B out of the group, released.
  B->SetStyle(sbsMenu);
  EXPECT_FALSE(B->Down());
  EXPECT_EQ(B->GroupIndex(), 0);
  B->SetGroupIndex(3);
  B->SetDown(true);
  EXPECT_EQ(B->GroupIndex(), 0);
  EXPECT_FALSE(B->Down());
  // The combo style is never flat or transparent.
  auto* Combo = Place<TVxPopupButton>(Form.get(), 130, 10, 30, 23);
  Combo->SetFlat(true);
  Combo->SetStyle(sbsComboButton);
  Combo->SetTransparent(true);
  Combo->SetFlat(true);
  EXPECT_FALSE(Combo->Flat());
  EXPECT_FALSE(Combo->Transparent());
}

TEST(VxPopupButton, GlyphCountsAndTheDisabledPicture) {
  struct {
    int Cells, Set, Expected;
  } Cases[] = {{1, 5, 4}, {5, 2, 1}, {3, 1, 3}};
  for (const auto& C : Cases) {
    TVxPopupButton B(nullptr);
    auto S = Strip(C.Cells, clBlack);
    B.SetGlyph(S.get());
    if (C.Cells == 1) B.SetNumGlyphs(C.Set);
    EXPECT_EQ(B.NumGlyphs(), C.Expected) << C.Cells;
  }
  TVxPopupButton B(nullptr);
  B.SetMargin(-2);
  EXPECT_EQ(B.Margin(), -1);
  EXPECT_EQ(B.Width(), 22);
  EXPECT_EQ(B.Height(), 23);

  // One black picture disabled: shadow in place, highlight one right and down.
  auto Form = NewTestForm(60, 40);
  auto* D = Place<TVxPopupButton>(Form.get(), 0, 0, 22, 23);
  auto S = Strip(1, clBlack);
  D->SetGlyph(S.get());
  D->SetEnabled(false);
  // 22 x 23 push frame leaves (2, 2, 20, 21): the glyph at 2 + 4, 2 + 5 (centred), core from (8, 9).
  EXPECT_EQ(PixelIn(Form.get(), D, 8, 9), ColorToRGB(clBtnShadow));
  EXPECT_EQ(PixelIn(Form.get(), D, 14, 15), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(PixelIn(Form.get(), D, 7, 8), ColorToRGB(clBtnFace));
}

TEST(Gallery, PopupButtons) {
  auto Form = ShownTestForm(330, 110);
  Form->SetColor(clBtnFace);
  auto* Menu = new TPopupMenu(Form.get());
  auto G = Strip(1, clNavy);
  // Enabled buttons show their navy picture, disabled ones its grey copy;
  // the faces are raised (a highlight along the top) but for the one held
  // down and the flat one away from the mouse.
  struct {
    const char* Caption;
    TVxPopupButtonStyle Style;
    bool Flat;
    std::function<void(TVxPopupButton*)> Set;
    bool Navy, Raised;
    TVxPopupButton* Button = nullptr;
  } Specs[] = {
      {"Normál", sbsNormal, false, [](TVxPopupButton*) {}, true, true},
      {"Lent", sbsNormal, false, [](TVxPopupButton* B) { B->SetGroupIndex(1); B->SetDown(true); }, true, false},
      {"Tiltva", sbsNormal, false, [](TVxPopupButton* B) { B->SetEnabled(false); }, false, true},
      {"Kombó", sbsComboButton, false, [](TVxPopupButton*) {}, true, true},
      {"Beállítás", sbsMenu, true, [](TVxPopupButton*) {}, true, false},
      {"Export File", sbsMenu, true, [](TVxPopupButton*) {}, true, true},
      {"Menü", sbsMenu, false, [](TVxPopupButton*) {}, true, true},
      {"Menü tiltva", sbsMenu, false, [](TVxPopupButton* B) { B->SetEnabled(false); }, false, true},
  };
  int X = 8, Y = 8;
  TVxPopupButton* Hovered = nullptr;
  for (auto& S : Specs) {
    auto* B = S.Button = Place<TVxPopupButton>(Form.get(), X, Y, 76, 26);
    B->SetStyle(S.Style);
    B->SetFlat(S.Flat);
    B->SetCaption(S.Caption);
    B->SetGlyph(G.get());
    B->SetDropDownMenu(Menu);
    S.Set(B);
    if (std::string(S.Caption) == "Export File") Hovered = B;
    X += 80;
    if (X > 300) {
      X = 8;
      Y += 32;
    }
  }
  Mouse(QTest::MouseMove, Form.get(), 1, 1);
  Mouse(QTest::MouseMove, Hovered, 20, 10);
  ASSERT_TRUE(WaitUntil([&] { return Hovered->MouseInControl(); }));
  auto Shot = SnapshotControl(Form.get());
  SaveBitmapAsPng(Shot.get(), ShotFile("vx-popupbuttons.png"));
  for (const auto& S : Specs) {
    SCOPED_TRACE(S.Caption);
    const TRect Face = S.Button->BoundsRect();
    EXPECT_EQ(CountPixels(Shot.get(), Face, clNavy), S.Navy ? 36 : 0);
    const TRect Top = Rect(Face.Left, Face.Top, Face.Right, Face.Top + 2);
    EXPECT_EQ(CountPixels(Shot.get(), Top, clBtnHighlight) > 0, S.Raised);
  }
}

}  // namespace
}  // namespace vx
