// Buttons with glyphs: the glyph strip's picture count, the bit button's
// kinds (also through form files and in a modal form), speed buttons
// clicked alone and in groups with the real mouse, and the pictures of
// their states (exact colours where the look is the classic one), with a
// gallery in ui-shots/buttons.png.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <QWindow>

#include "rtl/MemoryStream.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Buttons.h"
#include "ui/ExtCtrls.h"
#include "ui/QtBridge.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

// Returns an owned form with its client size set but not yet shown; callers either pass it to Show
// or call AfterConstruction themselves before ShowModal.
std::unique_ptr<TForm> NewForm(int W = 300, int H = 200) {
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetClientSize(W, H);
  return Form;
}

// AfterConstruction runs before Show, which is the order every shown form in these tests follows.
void Show(TForm* Form) {
  Form->AfterConstruction();
  Form->Show();
}

// A bitmap from rows of letters: '.' olive (the glyphs' background), 'k'
// black, 'r' red, 'g' green, 'b' blue, 'w' white.
std::unique_ptr<TBitmap> Art(const std::vector<std::string>& Rows) {
  // The width comes from the first row, so Rows must not be empty and every row is expected to be
  // as long as the first.
  auto B = std::make_unique<TBitmap>();
  B->SetSize(static_cast<int>(Rows[0].size()), static_cast<int>(Rows.size()));
  for (size_t Y = 0; Y < Rows.size(); ++Y)
    for (size_t X = 0; X < Rows[Y].size(); ++X) {
      // Any letter not in the table, '.' included, stays olive.
      TColor C = clOlive;
      switch (Rows[Y][X]) {
        case 'k': C = clBlack; break;
        case 'r': C = clRed; break;
        case 'g': C = clGreen; break;
        case 'b': C = clBlue; break;
        case 'w': C = clWhite; break;
        default: break;
      }
      B->Canvas()->SetPixels(static_cast<int>(X), static_cast<int>(Y), C);
    }
  return B;
}

// A strip of Count cells of 10 x 10 with a 6 x 6 core in Inks[i].
std::unique_ptr<TBitmap> Strip(const std::string& Inks) {
  // Each cell is 10 pixels wide, with its core at 2..7 in both directions. For example, "rg" gives
  // a 20 x 10 bitmap with red at x 2..7 and green at x 12..17.
  std::vector<std::string> Rows(10, std::string(10 * Inks.size(), '.'));
  for (size_t I = 0; I < Inks.size(); ++I)
    for (int Y = 2; Y < 8; ++Y)
      for (int X = 2; X < 8; ++X) Rows[Y][10 * I + X] = Inks[I];
  return Art(Rows);
}

// Maps a point given relative to the control into its top-level window's coordinates, stores it in
// Pos, and returns that window. QTest needs both, so the event enters through the window as a real
// mouse event would.
QWindow* WindowAt(TControl* Control, int X, int Y, QPoint& Pos) {
  QWidget* W = Control->Widget();
  Pos = W->mapTo(W->window(), QPoint(X, Y));
  return W->window()->windowHandle();
}

void Press(TControl* Control, int X, int Y) {
  QPoint P;
  QWindow* Win = WindowAt(Control, X, Y, P);
  QTest::mousePress(Win, Qt::LeftButton, Qt::NoModifier, P);
}

void Release(TControl* Control, int X, int Y) {
  QPoint P;
  QWindow* Win = WindowAt(Control, X, Y, P);
  QTest::mouseRelease(Win, Qt::LeftButton, Qt::NoModifier, P);
}

// Takes a fresh snapshot of the whole form on every call. Adding Left and Top makes X and Y
// relative to the control, which holds for controls placed directly on the form.
TColor PixelIn(TForm* Form, TControl* Control, int X, int Y) {
  auto Shot = SnapshotControl(Form);
  return Shot->Canvas()->Pixels(Control->Left() + X, Control->Top() + Y);
}

// --- The glyph strip ---

TEST(ButtonGlyph, NumGlyphsFollowsTheStripAndStaysBetweenOneAndFour) {
  // Before is the NumGlyphs set ahead of the glyph, and After is what SetGlyph leaves. A strip
  // whose width is a whole multiple of its height, giving one to four pictures, sets the count; 64
  // / 16 gives 4. Otherwise the earlier value stays, as with 80 / 16 = 5 and with 70 / 16.
  struct {
    int Width, Height, Before, After;
  } Cases[] = {
      {16, 16, 3, 1}, {32, 16, 1, 2}, {64, 16, 1, 4},
      {80, 16, 2, 1},  // five pictures are more than a strip holds
      {70, 16, 3, 3},  // not a whole multiple: as it was
  };
  for (const auto& C : Cases) {
    // A fresh button per case, so each Before starts from a known count.
    TSpeedButton B(nullptr);
    B.SetNumGlyphs(C.Before);
    TBitmap G;
    G.SetSize(C.Width, C.Height);
    B.SetGlyph(&G);
    EXPECT_EQ(B.NumGlyphs(), C.After) << C.Width << " x " << C.Height;
  }
  // The setter clamps to the range 1..4: 9 becomes 4 and 0 becomes 1.
  TBitBtn Bit(nullptr);
  Bit.SetNumGlyphs(9);
  EXPECT_EQ(Bit.NumGlyphs(), 4);
  Bit.SetNumGlyphs(0);
  EXPECT_EQ(Bit.NumGlyphs(), 1);
  // A margin below -1 is refused, so the starting -1 remains.
  Bit.SetMargin(-2);  // refused
  EXPECT_EQ(Bit.Margin(), -1);
}

// --- Bit buttons ---

TEST(BitBtn, KindsGiveCaptionResultAndDefaultOrCancelButKeepAnOwnCaption) {
  // Each kind's expected caption, modal result and Default/Cancel flags. bkClose and bkHelp give
  // no modal result.
  struct {
    TBitBtnKind Kind;
    const char* Caption;
    TModalResult Result;
    bool Default, Cancel;
  } Cases[] = {
      {bkOK, "&Rendben", mrOk, true, false},      {bkCancel, "Mégsem", mrCancel, false, true},
      {bkYes, "&Igen", mrYes, true, false},       {bkNo, "&Nem", mrNo, false, true},
      {bkClose, "&Bezárás", mrNone, false, false}, {bkHelp, "Segítség", mrNone, false, false},
      {bkRetry, "Ú&jra", mrRetry, false, false},   {bkAll, "&Mind", mrAll, false, false},
  };
  // The buttons are made with new and given Form as owner; the loop never deletes them itself.
  TForm Form(nullptr);
  for (const auto& C : Cases) {
    auto* B = new TBitBtn(&Form);
    // std::to_string of the kind gives each button a distinct name. Since a new button's caption
    // starts as that name, SetKind must replace it for the caption check to pass.
    B->SetName("BitBtn" + std::to_string(C.Kind));  // a new button's caption is its name
    B->SetKind(C.Kind);
    EXPECT_EQ(B->Caption(), C.Caption) << C.Caption;
    EXPECT_EQ(B->ModalResult(), C.Result) << C.Caption;
    EXPECT_EQ(B->Default(), C.Default) << C.Caption;
    EXPECT_EQ(B->Cancel(), C.Cancel) << C.Caption;
  }
  // Another kind replaces what the kind gave, not what was set.
  TBitBtn B(nullptr);
  B.SetKind(bkOK);
  B.SetKind(bkCancel);
  EXPECT_EQ(B.Caption(), "Mégsem");
  EXPECT_EQ(B.ModalResult(), mrCancel);
  B.SetCaption("Vissza");
  B.SetModalResult(mrAbort);
  B.SetKind(bkNo);
  EXPECT_EQ(B.Caption(), "Vissza");
  EXPECT_EQ(B.ModalResult(), mrAbort);
}

TEST(BitBtn, FormFilesGiveKindAndOwnCaptionInEitherOrderAndTheGlyphIsWrittenBack) {
  // Shared by the first read and the written-back copy. ASSERT_TRUE inside this void lambda leaves
  // only the lambda, so later checks in the test still run.
  auto Check = [](TForm& F, const char* Where) {
    auto* Ok = dynamic_cast<TBitBtn*>(F.FindComponent("BitBtn1"));
    auto* Cancel = dynamic_cast<TBitBtn*>(F.FindComponent("BitBtn2"));
    auto* Print = dynamic_cast<TBitBtn*>(F.FindComponent("BitBtn3"));
    ASSERT_TRUE(Ok && Cancel && Print) << Where;
    EXPECT_EQ(Ok->Caption(), "&Rendben") << Where;
    EXPECT_EQ(Ok->ModalResult(), mrOk) << Where;
    EXPECT_TRUE(Ok->Default()) << Where;
    EXPECT_EQ(Cancel->Caption(), "Vissza") << Where;
    EXPECT_EQ(Cancel->Kind(), bkCancel) << Where;
    EXPECT_TRUE(Cancel->Cancel()) << Where;
    EXPECT_EQ(Print->Caption(), "Nyomtatás") << Where;
    EXPECT_EQ(Print->ModalResult(), mrNone) << Where;
    EXPECT_EQ(Print->Layout(), blGlyphTop) << Where;
  };
  TForm Form(nullptr);
  // BitBtn2 sets Caption before Kind and BitBtn3 sets Kind before Caption; both must keep their
  // own caption. BitBtn3's ModalResult = 0 overrides the mrOk that bkOK gives.
  Form.LoadFromText(
      "object Form1: TForm\n"
      "  object BitBtn1: TBitBtn\n"
      "    Kind = bkOK\n"
      "  end\n"
      "  object BitBtn2: TBitBtn\n"
      "    Caption = 'Vissza'\n"
      "    Kind = bkCancel\n"
      "  end\n"
      "  object BitBtn3: TBitBtn\n"
      "    Kind = bkOK\n"
      "    Caption = 'Nyomtatás'\n"
      "    ModalResult = 0\n"
      "    Layout = blGlyphTop\n"
      "  end\n"
      "end\n");
  Check(Form, "read");
  auto* Print = dynamic_cast<TBitBtn*>(Form.FindComponent("BitBtn3"));
  // Two 10 x 10 cells, so the strip holds two pictures.
  auto G = Strip("rg");
  Print->SetGlyph(G.get());
  EXPECT_EQ(Print->NumGlyphs(), 2);

  TMemoryStream Stream;
  Stream.WriteComponent(&Form);
  // The stream is rewound, so loading starts from the first byte written.
  Stream.SetPosition(0);
  TForm Again(nullptr);
  Again.LoadFromStream(&Stream);
  Check(Again, "written back");
  auto* Glyph = dynamic_cast<TBitBtn*>(Again.FindComponent("BitBtn3"))->Glyph();
  // Pixel (14, 5) lies in the second cell's green core (x 12..17, y 2..7), so both the size and
  // the pixels came back.
  EXPECT_EQ(Glyph->Width(), 20);
  EXPECT_EQ(Glyph->Canvas()->Pixels(14, 5), ColorToRGB(clGreen));
  EXPECT_EQ(dynamic_cast<TBitBtn*>(Again.FindComponent("BitBtn3"))->NumGlyphs(), 2);
}

// Each case acts from a timer while ShowModal's loop runs and checks the result that loop returns.
TEST(BitBtn, OkCancelAndCloseKindsEndAModalForm) {
  struct {
    const char* Name;
    std::function<void(TForm*, TBitBtn* Close)> Act;
    TModalResult Result;
  } Cases[] = {
      {"Enter", [](TForm* F, TBitBtn*) { PressKey(F, Qt::Key_Return); }, mrOk},
      {"Esc", [](TForm* F, TBitBtn*) { PressKey(F, Qt::Key_Escape); }, mrCancel},
      {"Close clicked", [](TForm*, TBitBtn* Close) { ClickAt(Close, 10, 10); }, mrCancel},
  };
  for (const auto& C : Cases) {
    auto Form = NewForm();
    // bkOK makes this button Default, so Enter ends with mrOk; bkCancel makes the next one Cancel,
    // so Esc ends with mrCancel.
    Place<TBitBtn>(Form.get(), 10, 100, 75, 25)->SetKind(bkOK);
    Place<TBitBtn>(Form.get(), 100, 100, 75, 25)->SetKind(bkCancel);
    auto* Close = Place<TBitBtn>(Form.get(), 190, 100, 75, 25);
    Close->SetKind(bkClose);
    int Clicks = 0;
    Close->OnClick = [&](TObject*) { ++Clicks; };
    // Only AfterConstruction here, since ShowModal does the showing.
    Form->AfterConstruction();
    // A 1 ms timer that switches itself off before acting, so the action runs exactly once inside
    // the modal loop.
    auto* Timer = new TTimer(Form.get());
    Timer->SetInterval(1);
    Timer->OnTimer = [&](TObject*) {
      Timer->SetEnabled(false);
      C.Act(Form.get(), Close);
    };
    EXPECT_EQ(Form->ShowModal(), C.Result) << C.Name;
    // Only the "Close clicked" case clicks the button: it alone has mrCancel and a name starting
    // with 'C'. Esc also gives mrCancel, but its name starts with 'E', so it expects 0.
    EXPECT_EQ(Clicks, C.Result == mrCancel && C.Name[0] == 'C' ? 1 : 0) << C.Name;
  }
}

// --- Speed buttons ---

TEST(SpeedButton, AloneItSpringsBackAndClicksOnlyWhenReleasedOnIt) {
  auto Form = NewForm();
  auto* B = Place<TSpeedButton>(Form.get(), 10, 10, 23, 22);
  // The '&' makes M the accelerator that Alt+M uses below.
  B->SetCaption("&Mentés");
  int Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  Show(Form.get());
  ClickAt(B, 5, 5);
  EXPECT_EQ(Clicks, 1);
  EXPECT_FALSE(B->Down());
  EXPECT_EQ(B->State(), bsUp);
  Press(B, 5, 5);
  EXPECT_EQ(B->State(), bsDown);
  // The point (100, 100) is outside the 23 x 22 button, so the press ends up with no click.
  Release(B, 100, 100);  // released elsewhere: no click
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(B->State(), bsUp);
  QTest::keyClick(Form->Widget()->windowHandle(), Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(Clicks, 2);
  // With GroupIndex 0 the button cannot stay down, so SetDown is ignored.
  B->SetDown(true);  // no group: never down
  EXPECT_FALSE(B->Down());
  // Once disabled, neither the mouse nor the accelerator clicks it, and its state reads
  // bsDisabled.
  B->SetEnabled(false);
  ClickAt(B, 5, 5);
  QTest::keyClick(Form->Widget()->windowHandle(), Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(Clicks, 2);
  EXPECT_EQ(B->State(), bsDisabled);
}

TEST(SpeedButton, AGroupHoldsOneButtonDownAndAllowAllUpLetsItGo) {
  auto Form = NewForm();
  auto* A = Place<TSpeedButton>(Form.get(), 10, 10, 23, 22);
  auto* B = Place<TSpeedButton>(Form.get(), 40, 10, 23, 22);
  auto* Other = Place<TSpeedButton>(Form.get(), 70, 10, 23, 22);
  // A and B share group 1. Other sits in group 2, held down, to show that one group's changes
  // leave another alone.
  for (auto* S : {A, B}) S->SetGroupIndex(1);
  Other->SetGroupIndex(2);
  Other->SetDown(true);
  int Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  Show(Form.get());
  // Each step's action and the Down values of A and B after it. Without AllowAllUp, clicking the
  // down button keeps it down, and setting it up by code is refused.
  struct {
    const char* Step;
    std::function<void()> Act;
    bool ADown, BDown;
  } Steps[] = {
      {"click A", [&] { ClickAt(A, 5, 5); }, true, false},
      {"click B", [&] { ClickAt(B, 5, 5); }, false, true},
      {"click B again", [&] { ClickAt(B, 5, 5); }, false, true},
      {"A down by code", [&] { A->SetDown(true); }, true, false},
      {"A up by code refused", [&] { A->SetDown(false); }, true, false},
      {"AllowAllUp on A, click A", [&] { A->SetAllowAllUp(true); ClickAt(A, 5, 5); }, false, false},
      {"B down, then up by a click", [&] { ClickAt(B, 5, 5); ClickAt(B, 5, 5); }, false, false},
  };
  for (const auto& S : Steps) {
    S.Act();
    EXPECT_EQ(A->Down(), S.ADown) << S.Step;
    EXPECT_EQ(B->Down(), S.BDown) << S.Step;
    // A button held down in its group reports bsExclusive rather than bsDown.
    EXPECT_EQ(A->State(), S.ADown ? bsExclusive : bsUp) << S.Step;
  }
  EXPECT_TRUE(B->AllowAllUp());  // shared by the group
  // B is clicked once in "click B", once in "click B again" and twice in the last step, which
  // makes four.
  EXPECT_EQ(Clicks, 4);          // every click inside, also the refused release
  EXPECT_TRUE(Other->Down());    // another group is not touched
}

TEST(SpeedButton, PicturesOfTheStatesComeFromTheStrip) {
  auto Form = NewForm(200, 60);
  Form->SetColor(clAqua);
  auto* B = Place<TSpeedButton>(Form.get(), 10, 10, 23, 22);
  // Three cells: red for up, green for disabled, blue for down, as the checks below read them.
  auto G = Strip("rgb");
  B->SetGlyph(G.get());
  ASSERT_EQ(B->NumGlyphs(), 3);
  Show(Form.get());
  // The glyph's core sits in the middle; the olive background is not drawn.
  EXPECT_EQ(PixelIn(Form.get(), B, 11, 11), ColorToRGB(clRed));
  // Face colour here, not olive, because the glyph's background colour is left undrawn.
  EXPECT_EQ(PixelIn(Form.get(), B, 11, 6), ColorToRGB(clBtnFace));
  Press(B, 5, 5);  // down: the third picture, one pixel right and down
  EXPECT_EQ(PixelIn(Form.get(), B, 12, 12), ColorToRGB(clBlue));
  Release(B, 5, 5);
  // With a strip that has a disabled picture, that picture is drawn as it is rather than embossed.
  B->SetEnabled(false);
  EXPECT_EQ(PixelIn(Form.get(), B, 11, 11), ColorToRGB(clGreen));

  // One picture: the disabled look is embossed from its dark pixels.
  auto Black = Strip("k");
  B->SetGlyph(Black.get());
  auto Shot = SnapshotControl(Form.get());
  // Starts as an inverted rectangle, so the first shadow pixel found sets all four edges. If none
  // is found, Width and Height stay negative and both checks fail.
  TRect Core{1000, 1000, -1, -1};
  for (int Y = 3; Y < 19; ++Y)
    for (int X = 3; X < 20; ++X)
      if (Shot->Canvas()->Pixels(B->Left() + X, B->Top() + Y) == ColorToRGB(clBtnShadow)) {
        Core.Left = std::min(Core.Left, X);
        Core.Top = std::min(Core.Top, Y);
        // Right and Bottom are exclusive, hence X + 1 and Y + 1.
        Core.Right = std::max(Core.Right, X + 1);
        Core.Bottom = std::max(Core.Bottom, Y + 1);
      }
  EXPECT_EQ(Core.Width(), 6);
  EXPECT_EQ(Core.Height(), 6);
  // The highlight shows one pixel right of and below the shadow core. That is why these points sit
  // just outside it, shifted by one along the other edge.
  EXPECT_EQ(Shot->Canvas()->Pixels(B->Left() + Core.Right, B->Top() + Core.Top + 1), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(Shot->Canvas()->Pixels(B->Left() + Core.Left + 1, B->Top() + Core.Bottom), ColorToRGB(clBtnHighlight));
  // The picture's background stays out.
  EXPECT_EQ(Shot->Canvas()->Pixels(B->Left() + Core.Left - 1, B->Top() + Core.Top), ColorToRGB(clBtnFace));
}

TEST(SpeedButton, AFlatButtonShowsItsEdgeOnlyUnderTheMouseOrWhenDown) {
  auto Form = NewForm(200, 60);
  Form->SetColor(clAqua);
  auto* B = Place<TSpeedButton>(Form.get(), 10, 10, 23, 22);
  B->SetFlat(true);
  // A group with AllowAllUp lets SetDown(true) hold; alone the button would refuse it.
  B->SetGroupIndex(1);
  B->SetAllowAllUp(true);
  Show(Form.get());
  // (0, 0) and (22, 21) are the opposite corners of the 23 x 22 button.
  struct {
    const char* Name;
    std::function<void()> Act;
    TColor TopLeft, BottomRight;
  } Cases[] = {
      {"away: the parent shows", [] {}, clAqua, clAqua},
      {"under the mouse: raised", [&] { B->Perform(CM_MOUSEENTER); }, clBtnHighlight, clBtnShadow},
      {"left again", [&] { B->Perform(CM_MOUSELEAVE); }, clAqua, clAqua},
      {"held down: sunken", [&] { B->SetDown(true); }, clBtnShadow, clBtnHighlight},
  };
  for (const auto& C : Cases) {
    C.Act();
    EXPECT_EQ(PixelIn(Form.get(), B, 0, 0), ColorToRGB(C.TopLeft)) << C.Name;
    EXPECT_EQ(PixelIn(Form.get(), B, 22, 21), ColorToRGB(C.BottomRight)) << C.Name;
  }
  // A disabled button does not take note of the mouse entering.
  B->SetEnabled(false);
  B->Perform(CM_MOUSEENTER);
  EXPECT_FALSE(B->MouseInControl());
}

// --- The gallery ---

TEST(Gallery, ButtonsWithGlyphs) {
  auto Form = NewForm(440, 200);
  Form->SetCaption("Gombok");
  TForm* F = Form.get();
  // A 16 x 12 printer. Its '.' pixels become olive, the colour left undrawn.
  const std::vector<std::string> Printer = {
      "................", "....kkkkkkkk....", "....kwwwwwwk....", "....kwwwwwwk....", "..kkkkkkkkkkkk..",
      ".kwwwwwwwwwwwwk.", ".kwwwwwwwwwggwk.", ".kwwwwwwwwwwwwk.", ".kkkkkkkkkkkkkk.", ".kwwwwwwwwwwwwk.",
      "..kkkkkkkkkkkk..", "................",
  };
  // One bitmap is given to three buttons and lives until the test ends.
  auto PrinterGlyph = Art(Printer);

  auto* Ok = Place<TBitBtn>(F, 8, 8, 90, 25);
  Ok->SetKind(bkOK);
  auto* Cancel = Place<TBitBtn>(F, 104, 8, 90, 25);
  Cancel->SetKind(bkCancel);
  Cancel->SetCaption("Mégsem");
  auto* Print = Place<TBitBtn>(F, 200, 8, 110, 25);
  Print->SetCaption("&Nyomtatás");
  Print->SetGlyph(PrinterGlyph.get());
  auto* Top = Place<TBitBtn>(F, 316, 8, 110, 50);
  Top->SetCaption("Felül a kép");
  Top->SetGlyph(PrinterGlyph.get());
  Top->SetLayout(blGlyphTop);
  auto* Off = Place<TBitBtn>(F, 8, 40, 90, 25);
  Off->SetKind(bkOK);
  Off->SetCaption("Letiltva");
  Off->SetEnabled(false);
  auto* Right = Place<TBitBtn>(F, 104, 40, 110, 25);
  Right->SetCaption("Jobbra a kép");
  Right->SetGlyph(PrinterGlyph.get());
  Right->SetLayout(blGlyphRight);

  // A navigator: flat buttons with arrows on a coloured panel, captions beside.
  auto* Nav = Place<TPanel>(F, 8, 80, 165, 41);
  Nav->SetBevelOuter(bvNone);
  // A strong colour, so the check below can tell the panel from the buttons' face.
  Nav->SetColor(clHotLight);
  Nav->SetCaption("");
  const std::vector<std::vector<std::string>> Arrows = {
      {"..........", ".k.....k..", ".k....kk..", ".k...kkk..", ".k..kkkk..", ".k...kkk..", ".k....kk..", ".k.....k..",
       ".........."},
      {"..........", "......k...", ".....kk...", "....kkk...", "...kkkk...", "....kkk...", ".....kk...", "......k...",
       ".........."},
      {"..........", "...k......", "...kk.....", "...kkk....", "...kkkk...", "...kkk....", "...kk.....", "...k......",
       ".........."},
      {"..........", "..k.....k.", "..kk....k.", "..kkk...k.", "..kkkk..k.", "..kkk...k.", "..kk....k.", "..k.....k.",
       ".........."},
  };
  // Keeps each arrow bitmap alive to the end of the test, as PrinterGlyph does for its buttons.
  std::vector<std::unique_ptr<TBitmap>> ArrowGlyphs;
  for (int I = 0; I < 4; ++I) {
    ArrowGlyphs.push_back(Art(Arrows[I]));
    // Coordinates are relative to Nav. The 23-pixel-wide buttons start at x 4, 27, 50 and 73.
    auto* S = Place<TSpeedButton>(Nav, 4 + 23 * I, 4, 23, 18);
    S->SetFlat(true);
    S->SetGlyph(ArrowGlyphs.back().get());
    // The first arrow shows the disabled look and the third the hovered one.
    if (I == 0) S->SetEnabled(false);
    if (I == 2) S->Perform(CM_MOUSEENTER);
  }
  auto* New = Place<TSpeedButton>(Nav, 112, 4, 49, 19);
  New->SetCaption("Új");
  New->SetEnabled(false);
  auto* Del = Place<TSpeedButton>(Nav, 96, 22, 65, 18);
  Del->SetCaption("Törlés");

  // A tool bar's buttons: caption only, glyph only, a group with one held down.
  auto* Gen = Place<TSpeedButton>(F, 190, 80, 70, 22);
  Gen->SetCaption("Generálás");
  Gen->SetFlat(true);
  auto* PrintClick = Place<TSpeedButton>(F, 262, 80, 23, 22);
  PrintClick->SetGlyph(PrinterGlyph.get());
  for (int I = 0; I < 3; ++I) {
    // Three buttons at x 190, 250 and 310 in group 1, the middle one held down.
    auto* S = Place<TSpeedButton>(F, 190 + 60 * I, 110, 58, 22);
    S->SetCaption(std::vector<std::string>{"Bal", "Közép", "Jobb"}[I]);
    S->SetGroupIndex(1);
    if (I == 1) S->SetDown(true);
  }
  auto* Save = Place<TSpeedButton>(F, 8, 140, 90, 25);
  Save->SetCaption("Mentés");
  auto* Abort = Place<TSpeedButton>(F, 104, 140, 90, 25);
  Abort->SetCaption("Megszakítás");
  Abort->SetEnabled(false);

  Show(F);
  // Print takes the focus so its focused look is in the gallery. ProcessMessages lets pending
  // painting finish before the snapshot.
  Print->SetFocus();
  Application()->ProcessMessages();
  auto Shot = SnapshotControl(F);
  SaveBitmapAsPng(Shot.get(), ShotFile("buttons.png"));
  // The navigator's panel shows through its transparent flat buttons.
  EXPECT_EQ(Shot->Canvas()->Pixels(Nav->Left() + 4 + 23, Nav->Top() + 4), ColorToRGB(clHotLight));
}

}  // namespace
}  // namespace vx
