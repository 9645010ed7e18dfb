// The library's speed button and its glyph painter: picture counts of a
// strip, the picture of every state and the faces pinned by pixels, the
// caption cut with "...", groups, the flat look with its grey glyph, the
// drop-down menu and the repeat timer driven by the real mouse, and a
// gallery of every state in vx-speedbuttons.png.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>

#include "ControlsTestSupport.h"
#include "controls/VxControls.h"
#include "controls/VxSpeedBtns.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Menus.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

template <class C>
C* Place(TWinControl* Parent, int X, int Y, int W = 25, int H = 25) {
  auto* Control = new C(Parent);
  Control->SetParent(Parent);
  Control->SetBounds(X, Y, W, H);
  return Control;
}

// A strip of cells of 10 x 10 on olive (the key colour), each with a 6 x 6
// core in its ink.
std::unique_ptr<TBitmap> Strip(const std::vector<TColor>& Inks) {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(10 * static_cast<int>(Inks.size()), 10);
  B->Canvas()->Brush()->SetColor(clOlive);
  B->Canvas()->FillRect(Rect(0, 0, B->Width(), 10));
  for (size_t I = 0; I < Inks.size(); ++I) {
    B->Canvas()->Brush()->SetColor(Inks[I]);
    B->Canvas()->FillRect(Rect(10 * static_cast<int>(I) + 2, 2, 10 * static_cast<int>(I) + 8, 8));
  }
  return B;
}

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

void MoveTo(TControl* Control, int X, int Y) {
  QPoint P;
  QWindow* Win = WindowAt(Control, X, Y, P);
  QTest::mouseMove(Win, P);
}

// The pointer onto a control's point; the window sees it arrive first (the
// first move into a fresh window enters only the window).
void Hover(TControl* Control, int X, int Y) {
  MoveTo(GetParentForm(Control), 1, 1);
  MoveTo(Control, X, Y);
}

TColor PixelIn(TForm* Form, TControl* Control, int X, int Y) {
  auto Shot = SnapshotControl(Form);
  return Shot->Canvas()->Pixels(Control->Left() + X, Control->Top() + Y);
}

// --- The glyph strip ---

TEST(VxButtonGlyph, NumGlyphsFollowsTheStripUpToFive) {
  struct {
    int Width, Height, Before, After;
  } Cases[] = {
      {80, 16, 1, 5},  // five pictures
      {96, 16, 2, 1},  // six are more than five
      {70, 16, 3, 3},  // not a whole multiple: as it was
      {16, 16, 4, 1},
      {32, 16, 1, 2},
  };
  for (const auto& C : Cases) {
    TVxSpeedButton B(nullptr);
    B.SetNumGlyphs(C.Before);
    TBitmap G;
    G.SetSize(C.Width, C.Height);
    B.SetGlyph(&G);
    EXPECT_EQ(B.NumGlyphs(), C.After) << C.Width << " x " << C.Height;
  }
  TVxSpeedButton B(nullptr);
  B.SetNumGlyphs(9);
  EXPECT_EQ(B.NumGlyphs(), 5);
  B.SetNumGlyphs(0);  // refused
  EXPECT_EQ(B.NumGlyphs(), 5);
  B.SetMargin(-2);  // refused
  EXPECT_EQ(B.Margin(), -1);
  // The key colour is the strip's, clFuchsia before there is one.
  TVxButtonGlyph Glyph;
  EXPECT_EQ(Glyph.TransparentColor(), clFuchsia);
  auto S = Strip({clRed});
  Glyph.SetGlyph(S.get());
  EXPECT_EQ(ColorToRGB(Glyph.TransparentColor()), ColorToRGB(clOlive));
  EXPECT_EQ(Glyph.StateImage(vbsUp), Glyph.StateImage(vbsUp));  // built once
  Glyph.SetGlyph(nullptr);
  EXPECT_EQ(Glyph.StateImage(vbsUp), -1);
}

TEST(VxButtonGlyph, GlyphsOfOneSizeShareAListAndGiveBackTheirSlots) {
  auto S = Strip({clRed, clGreen});
  auto A = std::make_unique<TVxButtonGlyph>();
  TVxButtonGlyph B;
  A->SetGlyph(S.get());
  B.SetGlyph(S.get());
  int AUp = A->StateImage(vbsUp);
  A->StateImage(vbsDisabled);
  int BUp = B.StateImage(vbsUp);
  ASSERT_EQ(A->ImageList(), B.ImageList());
  EXPECT_NE(AUp, BUp);
  int Count = B.ImageList()->Count();
  A.reset();  // its two slots are free again; B's picture keeps its place
  TVxButtonGlyph C;
  C.SetGlyph(S.get());
  C.StateImage(vbsUp);
  C.StateImage(vbsDisabled);
  EXPECT_EQ(B.ImageList()->Count(), Count);
  EXPECT_EQ(B.StateImage(vbsUp), BUp);
  TBitmap Out;
  B.ImageList()->GetBitmap(BUp, &Out);
  EXPECT_EQ(Out.Canvas()->Pixels(4, 4), ColorToRGB(clRed));
}

TEST(VxButtonGlyph, EveryStateShowsItsPicture) {
  // Five cells: each state its own; one cell: down and exclusive show the
  // up picture, disabled is embossed, inactive is the up picture in grey.
  const TColor Five[] = {clRed, clGreen, clBlue, clYellow, clPurple};
  struct {
    TVxButtonState State;
    TColor FromFive, FromOne;
  } Cases[] = {
      {vbsUp, clRed, clBlack},           {vbsDown, clBlue, clBlack},    {vbsExclusive, clYellow, clBlack},
      {vbsDisabled, clGreen, clBtnShadow}, {vbsInactive, clPurple, clBlack},
  };
  auto S5 = Strip({Five[0], Five[1], Five[2], Five[3], Five[4]});
  auto S1 = Strip({clBlack});  // the embossed picture is made from the black pixels
  for (const auto& C : Cases) {
    for (bool One : {false, true}) {
      TVxButtonGlyph G;
      G.SetGlyph(One ? S1.get() : S5.get());
      TBitmap B;
      B.SetSize(12, 12);
      B.Canvas()->Brush()->SetColor(clAqua);
      B.Canvas()->FillRect(Rect(0, 0, 12, 12));
      TPoint Size = G.PaintImage(B.Canvas(), 0, 0, C.State);
      EXPECT_EQ(Size.X, 10);
      EXPECT_EQ(B.Canvas()->Pixels(4, 4), ColorToRGB(One ? C.FromOne : C.FromFive))
          << C.State << (One ? " from one" : " from five");
      // The key colour is left out (the embossed picture keys the face colour).
      EXPECT_EQ(B.Canvas()->Pixels(0, 0), ColorToRGB(clAqua)) << C.State;
      if (One && C.State == vbsDisabled) {
        EXPECT_EQ(B.Canvas()->Pixels(8, 8), ColorToRGB(clBtnHighlight));  // one right and down
        EXPECT_EQ(B.Canvas()->Pixels(8, 2), ColorToRGB(clAqua));
      }
    }
  }
  TVxButtonGlyph Empty;
  TBitmap B;
  B.SetSize(4, 4);
  EXPECT_EQ(Empty.PaintImage(B.Canvas(), 0, 0, vbsUp).X, 0);
}

TEST(VxButtonGlyph, PicturesOfAnImageListTakeTheStatesToo) {
  // A red core on olive, olive being the list's mask colour.
  TImageList Images(nullptr);
  Images.SetWidth(10);
  Images.SetHeight(10);
  auto S = Strip({clRed});
  Images.AddMasked(S.get(), clOlive);
  struct {
    TVxButtonState State;
    int32_t Core, Edge;
  } Cases[] = {
      {vbsUp, ColorToRGB(clRed), ColorToRGB(clAqua)},
      {vbsDown, ColorToRGB(clRed), ColorToRGB(clAqua)},
      {vbsInactive, RGB(76, 76, 76), ColorToRGB(clAqua)},
      {vbsDisabled, ColorToRGB(clBtnShadow), ColorToRGB(clAqua)},
  };
  for (const auto& C : Cases) {
    TVxButtonGlyph G;
    TBitmap B;
    B.SetSize(12, 12);
    B.Canvas()->Brush()->SetColor(clAqua);
    B.Canvas()->FillRect(Rect(0, 0, 12, 12));
    TPoint Size = G.PaintListImage(B.Canvas(), 0, 0, C.State, &Images, 0);
    EXPECT_EQ(Size.X, 10) << C.State;
    EXPECT_EQ(B.Canvas()->Pixels(4, 4), C.Core) << C.State;
    EXPECT_EQ(B.Canvas()->Pixels(0, 0), C.Edge) << C.State;
    EXPECT_EQ(G.PaintListImage(B.Canvas(), 0, 0, C.State, &Images, 1).X, 0) << C.State;  // no such picture
  }
  // The up picture built into the shared list keeps the list picture's mask.
  TVxButtonGlyph G;
  int Index = G.ListStateImage(vbsUp, &Images, 0);
  TBitmap B;
  B.SetSize(10, 10);
  B.Canvas()->Brush()->SetColor(clAqua);
  B.Canvas()->FillRect(Rect(0, 0, 10, 10));
  G.ImageList()->Draw(B.Canvas(), 0, 0, Index);
  EXPECT_EQ(B.Canvas()->Pixels(4, 4), ColorToRGB(clRed));
  EXPECT_EQ(B.Canvas()->Pixels(0, 0), ColorToRGB(clAqua));
}

TEST(VxButtonGlyph, GreyKeepsTheKeyAndFaceColours) {
  // Cell: key (olive) border, a face-coloured ring, a red core, which turns
  // (77 R + 150 G + 29 B) shr 8 = 76 grey.
  auto S = Strip({clRed});
  S->Canvas()->Brush()->SetColor(clBtnFace);
  S->Canvas()->FrameRect(Rect(1, 1, 9, 9));
  TVxButtonGlyph G;
  G.SetGlyph(S.get());
  TBitmap B;
  B.SetSize(10, 10);
  B.Canvas()->Brush()->SetColor(clAqua);
  B.Canvas()->FillRect(Rect(0, 0, 10, 10));
  G.PaintImage(B.Canvas(), 0, 0, vbsInactive);
  EXPECT_EQ(B.Canvas()->Pixels(0, 0), ColorToRGB(clAqua));
  EXPECT_EQ(B.Canvas()->Pixels(1, 1), ColorToRGB(clBtnFace));
  EXPECT_EQ(B.Canvas()->Pixels(4, 4), RGB(76, 76, 76));
}

TEST(VxButtonGlyph, TheDropMarkIsATriangleOfSevenFiveThreeOne) {
  for (TVxButtonState State : {vbsUp, vbsDisabled}) {
    TVxButtonGlyph G;
    TBitmap B;
    B.SetSize(20, 20);
    B.Canvas()->Brush()->SetColor(clAqua);
    B.Canvas()->FillRect(Rect(0, 0, 20, 20));
    G.PaintDropMark(B.Canvas(), 5, 5, State);
    int32_t Ink = ColorToRGB(State == vbsUp ? clBtnText : clBtnShadow);
    const int Rows[][2] = {{5, 12}, {6, 11}, {7, 10}, {8, 9}};  // from X to before X, rows 4 .. 7
    for (int Row = 0; Row < 4; ++Row)
      for (int X = 3; X < 14; ++X) {
        bool In = X >= Rows[Row][0] && X < Rows[Row][1];
        if (In) {
          EXPECT_EQ(B.Canvas()->Pixels(X, 4 + Row), Ink) << State << " " << X << "," << 4 + Row;
        } else if (State == vbsUp) {
          EXPECT_EQ(B.Canvas()->Pixels(X, 4 + Row), ColorToRGB(clAqua)) << X << "," << 4 + Row;
        }
      }
    if (State == vbsDisabled) {
      EXPECT_EQ(B.Canvas()->Pixels(12, 5), ColorToRGB(clBtnHighlight));
    }
  }
}

TEST(VxButtonGlyph, CaptionsAreCutPerLineUnlessWordWrap) {
  TBitmap B;
  B.SetSize(200, 100);
  TCanvas* C = B.Canvas();
  TVxButtonGlyph G;
  std::string Long = "Biztonsági mentés indítása";
  int W = C->TextWidth("Biztonsági");
  std::string Cut = G.ShortenCaption(C, Long, W);
  EXPECT_LT(Cut.size(), Long.size());
  EXPECT_EQ(Cut.substr(Cut.size() - 3), "...");
  EXPECT_LE(C->TextWidth(Cut), W);
  // Each line on its own; trailing blanks and breaks go.
  EXPECT_EQ(G.ShortenCaption(C, "Első\r\n" + Long + "  \r\n", W), "Első\r\n" + Cut);
  G.SetWordWrap(true);
  EXPECT_EQ(G.ShortenCaption(C, Long, W), Long);

  // Laid out: a caption under a glyph, centred; the room left for the mark.
  TVxButtonGlyph L;
  auto S = Strip({clRed});
  L.SetGlyph(S.get());
  struct {
    TButtonLayout Layout;
    int Margin, Spacing;
    bool Mark;
    TPoint Glyph;
    int TextLeft, TextTop;
  } Cases[] = {
      // Client 60 x 40; caption "Ab" measured below.
      {blGlyphLeft, 4, 2, false, {4, 15}, 16, -1},
      {blGlyphRight, 4, 2, false, {46, 15}, -1, -1},
      {blGlyphTop, 3, 1, false, {25, 3}, -1, 14},
  };
  TSize Ab = C->TextExtent("Ab");
  for (const auto& Cs : Cases) {
    std::string Text = "Ab";
    TPoint GlyphPos;
    TRect TextR;
    L.LayoutContent(C, Rect(0, 0, 60, 40), Text, -1, nullptr, DT_CENTER, Cs.Layout, Cs.Margin, Cs.Spacing,
                    Cs.Mark, GlyphPos, TextR);
    EXPECT_EQ(GlyphPos.X, Cs.Glyph.X) << Cs.Layout;
    EXPECT_EQ(GlyphPos.Y, Cs.Glyph.Y) << Cs.Layout;
    EXPECT_EQ(TextR.Width(), Ab.cx) << Cs.Layout;
    if (Cs.TextLeft >= 0) {
      EXPECT_EQ(TextR.Left, Cs.TextLeft) << Cs.Layout;
    }
    if (Cs.Layout == blGlyphRight) {
      EXPECT_EQ(TextR.Right, 46 - 2) << Cs.Layout;
    }
    if (Cs.TextTop >= 0) {
      EXPECT_EQ(TextR.Top, Cs.TextTop) << Cs.Layout;
    }
  }
  // Margin -1 and Spacing -1 share the free room in three.
  std::string Text = "Ab";
  TPoint GlyphPos;
  TRect TextR;
  L.LayoutContent(C, Rect(0, 0, 60, 40), Text, -1, nullptr, DT_CENTER, blGlyphLeft, -1, -1, false, GlyphPos, TextR);
  int Third = (60 - 10 - Ab.cx) / 3;
  EXPECT_EQ(GlyphPos.X, Third);
  EXPECT_EQ(TextR.Left, Third + 10 + Third);
}

// --- Faces ---

TEST(VxSpeedButton, FacesOfEveryStyleArePinned) {
  const TColor F = clWindowFrame, H = clBtnHighlight, S = clBtnShadow, Face = clBtnFace, Bg = clAqua;
  struct {
    TButtonStyle Style;
    bool Flat, Down;
    TColor TopLeft, BottomRight, Inner, InnerBottomRight;
    int Inset;
  } Cases[] = {
      {bsNew, false, false, H, F, Face, S, 3},  {bsNew, true, false, H, S, Bg, Bg, 2},
      {bsWin31, false, false, F, F, H, S, 3},   {bsWin31, true, false, H, F, Bg, Bg, 2},
      {bsNew, false, true, F, H, S, Face, 3},   {bsNew, true, true, F, H, Bg, Bg, 2},
      {bsWin31, false, true, F, F, S, Bg, 2},   {bsWin31, true, true, F, H, Bg, Bg, 2},
      {bsAutoDetect, false, false, H, F, Face, S, 3},
  };
  for (const auto& C : Cases) {
    TBitmap B;
    B.SetSize(20, 20);
    B.Canvas()->Brush()->SetColor(Bg);
    B.Canvas()->FillRect(Rect(0, 0, 20, 20));
    TRect R = PaintButtonFace(B.Canvas(), Rect(0, 0, 20, 20), C.Down, C.Style, C.Flat);
    std::string Name = std::to_string(C.Style) + (C.Flat ? " flat" : "") + (C.Down ? " down" : " up");
    EXPECT_EQ(B.Canvas()->Pixels(0, 0), ColorToRGB(C.TopLeft)) << Name;
    EXPECT_EQ(B.Canvas()->Pixels(19, 19), ColorToRGB(C.BottomRight)) << Name;
    EXPECT_EQ(B.Canvas()->Pixels(19, 0), ColorToRGB(C.BottomRight)) << Name;
    EXPECT_EQ(B.Canvas()->Pixels(1, 1), ColorToRGB(C.Inner)) << Name;
    EXPECT_EQ(B.Canvas()->Pixels(18, 18), ColorToRGB(C.InnerBottomRight)) << Name;
    EXPECT_EQ(R, Rect(C.Inset, C.Inset, 20 - C.Inset, 20 - C.Inset)) << Name;
  }
}

TEST(VxSpeedButton, PaintsEachStateFromItsStripAndShiftsWhenDown) {
  auto Form = NewTestForm(200, 60);
  auto* B = Place<TVxSpeedButton>(Form.get(), 10, 10);
  auto G = Strip({clRed, clGreen, clBlue, clYellow});
  B->SetGlyph(G.get());
  // A 25 x 25 rounded face leaves 19 x 19 from (3, 3): the 10 x 10 glyph at
  // (7, 7), its core from (9, 9); down and held down one pixel further.
  struct {
    const char* Name;
    std::function<void()> Act;
    TColor At9, At14;
  } Steps[] = {
      {"up", [] {}, clRed, clRed},
      {"held down in a group", [&] { B->SetGroupIndex(1); B->SetDown(true); }, clBtnFace, clYellow},
      {"disabled", [&] { B->SetEnabled(false); }, clGreen, clGreen},
  };
  for (const auto& S : Steps) {
    S.Act();
    TColor At9 = PixelIn(Form.get(), B, 9, 9);
    EXPECT_EQ(PixelIn(Form.get(), B, 14, 14), ColorToRGB(S.At14)) << S.Name;
    if (S.At9 != clBtnFace) EXPECT_EQ(At9, ColorToRGB(S.At9)) << S.Name;
    else EXPECT_NE(At9, ColorToRGB(clYellow)) << S.Name;  // dithered face, not the glyph
  }
  EXPECT_EQ(B->Width(), 25);
  EXPECT_EQ(B->Layout(), blGlyphTop);
  EXPECT_EQ(B->Spacing(), 1);
}

// --- Mouse ---

TEST(VxSpeedButton, AloneItClicksWhenReleasedOnItAndSetsTheFormsModalResult) {
  auto Form = ShownTestForm(200, 80);
  auto* B = Place<TVxSpeedButton>(Form.get(), 10, 10);
  B->SetCaption("&Mentés");
  B->SetModalResult(mrOk);
  int Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  Press(B, 5, 5);
  EXPECT_EQ(B->State(), vbsDown);
  MoveTo(B, 40, 40);
  EXPECT_EQ(B->State(), vbsUp);
  MoveTo(B, 6, 6);
  EXPECT_EQ(B->State(), vbsDown);
  Release(B, 6, 6);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Form->ModalResult(), mrOk);
  Form->SetModalResult(mrNone);
  Press(B, 5, 5);
  Release(B, 60, 60);  // released elsewhere: no click
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(B->State(), vbsUp);
  QTest::keyClick(Form->Widget()->windowHandle(), Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(Clicks, 2);
  B->SetDown(true);  // no group: never down
  EXPECT_FALSE(B->Down());
  B->SetEnabled(false);
  ClickAt(B, 5, 5);
  QTest::keyClick(Form->Widget()->windowHandle(), Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(Clicks, 2);
}

TEST(VxSpeedButton, AGroupHoldsOneDownAndIgnoresOtherButtonClasses) {
  auto Form = ShownTestForm(200, 80);
  auto* A = Place<TVxSpeedButton>(Form.get(), 10, 10);
  auto* B = Place<TVxSpeedButton>(Form.get(), 40, 10);
  auto* Plain = Place<TSpeedButton>(Form.get(), 70, 10);  // the class library's own, same group number
  for (auto* S : {A, B}) S->SetGroupIndex(1);
  Plain->SetGroupIndex(1);
  Plain->SetDown(true);
  int DblClicks = 0;
  A->OnDblClick = [&](TObject*) { ++DblClicks; };
  struct {
    const char* Step;
    std::function<void()> Act;
    bool ADown, BDown;
  } Steps[] = {
      {"click A", [&] { ClickAt(A, 5, 5); }, true, false},
      {"click A again: no release", [&] { ClickAt(A, 5, 5); }, true, false},
      {"click B", [&] { ClickAt(B, 5, 5); }, false, true},
      {"A down by code", [&] { A->SetDown(true); }, true, false},
      {"AllowAllUp on A, click A", [&] { A->SetAllowAllUp(true); ClickAt(A, 5, 5); }, false, false},
      {"B: down and up again", [&] { ClickAt(B, 5, 5); ClickAt(B, 5, 5); }, false, false},
  };
  for (const auto& S : Steps) {
    S.Act();
    EXPECT_EQ(A->Down(), S.ADown) << S.Step;
    EXPECT_EQ(B->Down(), S.BDown) << S.Step;
    EXPECT_EQ(A->State() == vbsExclusive, S.ADown) << S.Step;
  }
  EXPECT_TRUE(B->AllowAllUp());  // shared by the group
  EXPECT_TRUE(Plain->Down());    // never told
  // A double-click counts only on a button that is down (the first click
  // of it puts a grouped button down; a button alone never is).
  auto* Alone = Place<TVxSpeedButton>(Form.get(), 100, 10);
  int AloneDbl = 0;
  Alone->OnDblClick = [&](TObject*) { ++AloneDbl; };
  QPoint P;
  QTest::mouseDClick(WindowAt(Alone, 5, 5, P), Qt::LeftButton, Qt::NoModifier, P);
  EXPECT_EQ(AloneDbl, 0);
  QTest::mouseDClick(WindowAt(A, 5, 5, P), Qt::LeftButton, Qt::NoModifier, P);
  EXPECT_EQ(DblClicks, 1);
}

TEST(VxSpeedButton, AFlatButtonIsGreyUntilTheMouseComesWhileTheProgramIsActive) {
  auto Form = NewTestForm(200, 60);
  auto* B = Place<TVxSpeedButton>(Form.get(), 10, 10);
  B->SetFlat(true);
  auto G = Strip({clRed});
  B->SetGlyph(G.get());
  int Enters = 0, Leaves = 0;
  B->OnMouseEnter = [&](TObject*) { ++Enters; };
  B->OnMouseLeave = [&](TObject*) { ++Leaves; };
  // A flat face away from the mouse shrinks by 2: 21 x 21 from (2, 2), the glyph at (7, 7).
  EXPECT_EQ(PixelIn(Form.get(), B, 11, 11), RGB(76, 76, 76));
  EXPECT_EQ(PixelIn(Form.get(), B, 0, 0), ColorToRGB(clBtnFace));  // no edge
  B->Perform(CM_MOUSEENTER);  // no window of the program is active
  EXPECT_FALSE(B->MouseInControl());
  EXPECT_EQ(PixelIn(Form.get(), B, 11, 11), RGB(76, 76, 76));

  Form->AfterConstruction();
  Form->Show();
  QWidget* Win = Form->Widget()->window();
  Win->activateWindow();
  ASSERT_TRUE(WaitUntil([&] { return Win->isActiveWindow(); }, 2000));
  Hover(B, 12, 12);
  ASSERT_TRUE(WaitUntil([&] { return B->MouseInControl(); }, 2000));
  EXPECT_EQ(Enters, 1);
  EXPECT_EQ(PixelIn(Form.get(), B, 11, 11), ColorToRGB(clRed));
  EXPECT_EQ(PixelIn(Form.get(), B, 0, 0), ColorToRGB(clBtnHighlight));  // raised edge
  B->SetGrayedInactive(false);
  MoveTo(B, 150, 40);
  ASSERT_TRUE(WaitUntil([&] { return !B->MouseInControl(); }, 2000));
  EXPECT_EQ(Leaves, 1);
  EXPECT_EQ(PixelIn(Form.get(), B, 11, 11), ColorToRGB(clRed));  // colour kept without GrayedInactive
}

TEST(VxSpeedButton, TheDropDownMenuShowsOnThePressInsteadOfAClick) {
  auto Form = ShownTestForm(200, 80);
  auto* Menu = new TPopupMenu(Form.get());
  auto* Item = new TMenuItem(Menu);
  Item->SetCaption("Beállítás");
  Menu->Items()->Add(Item);
  auto* B = Place<TVxSpeedButton>(Form.get(), 10, 10, 60, 25);
  B->SetCaption("Menü");
  B->SetDropDownMenu(Menu);
  int Clicks = 0, Popups = 0, Chosen = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  Menu->OnPopup = [&](TObject*) { ++Popups; };
  Item->OnClick = [&](TObject*) { ++Chosen; };
  QWidget* Shown = nullptr;
  QPoint MenuAt;
  // While the menu is open, the button is clicked again: that closes the menu only.
  WhenPopupShows([&](QWidget* Popup) {
    Shown = Popup;
    MenuAt = Popup->pos();
    Press(B, 5, 5);
    Release(B, 5, 5);
  });
  Press(B, 5, 5);
  Release(B, 5, 5);
  ASSERT_NE(Shown, nullptr);
  EXPECT_EQ(Popups, 1);
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(Chosen, 0);
  EXPECT_EQ(B->State(), vbsUp);
  EXPECT_EQ(Menu->PopupComponent(), B);
  TPoint Below = B->ClientToScreen({-1, B->Height()});
  EXPECT_EQ(MenuAt, QPoint(Below.X, Below.Y));

  // Choosing the item works as usual.
  WhenPopupShows([&](QWidget* Popup) {
    QTest::keyClick(Popup, Qt::Key_Down);
    QTest::keyClick(Popup, Qt::Key_Return);
  });
  Press(B, 5, 5);
  Release(B, 5, 5);
  ASSERT_TRUE(WaitUntil([&] { return Chosen == 1; }));
  EXPECT_EQ(Clicks, 0);
  delete Menu;  // forgotten by the button
  EXPECT_EQ(B->DropDownMenu(), nullptr);
}

// A menu, owned elsewhere, that is a button's drop-down menu and its popup
// menu at once: taken off as the drop-down menu, it keeps the button told
// of its end for the popup menu.
TEST(VxSpeedButton, ADropDownMenuThatIsAlsoThePopupMenuStaysWatched) {
  auto Form = ShownTestForm(200, 80);
  auto* Speed = Place<TVxSpeedButton>(Form.get(), 10, 10, 60, 25);
  auto* Split = Place<TVxPopupButton>(Form.get(), 80, 10, 60, 25);
  auto Check = [](TControl* B, const std::function<void(TPopupMenu*)>& SetDropDown) {
    auto* Menu = new TPopupMenu(nullptr);
    B->SetPopupMenu(Menu);
    SetDropDown(Menu);
    SetDropDown(nullptr);
    delete Menu;
    EXPECT_EQ(B->PopupMenu(), nullptr) << B->ClassName();
  };
  Check(Speed, [&](TPopupMenu* M) { Speed->SetDropDownMenu(M); });
  Check(Split, [&](TPopupMenu* M) { Split->SetDropDownMenu(M); });
}

TEST(VxTimerSpeedButton, RepeatsWhileHeldPausesOffTheButtonAndClicksOnceMoreOnRelease) {
  auto Form = ShownTestForm(200, 80);
  auto* B = Place<TVxTimerSpeedButton>(Form.get(), 10, 10);
  EXPECT_TRUE(B->AllowTimer());
  EXPECT_EQ(B->Style(), bsWin31);
  B->SetInitPause(300);
  B->SetRepeatInterval(50);
  int Clicks = 0;
  B->OnClick = [&](TObject*) { ++Clicks; };
  Press(B, 5, 5);
  EXPECT_EQ(Clicks, 0);
  ASSERT_TRUE(WaitUntil([&] { return Clicks >= 3; }, 3000));
  MoveTo(B, 60, 60);  // off: the state is up, the ticks do nothing
  int Paused = Clicks;
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(Clicks, Paused);
  MoveTo(B, 6, 6);
  ASSERT_TRUE(WaitUntil([&] { return Clicks >= Paused + 2; }, 3000));
  int Held = Clicks;
  Release(B, 6, 6);
  EXPECT_EQ(Clicks, Held + 1);
  WaitUntil([] { return false; }, 200);
  EXPECT_EQ(Clicks, Held + 1);  // the timer stopped
}

TEST(VxSpeedButton, FormFilesGiveItsProperties) {
  auto Form = NewTestForm(200, 60);
  auto Unknown = LoadFormFile(Form.get(),
                              "object Form1: TForm\n"
                              "  object Btn: TVxSpeedButton\n"
                              "    Caption = 'Export'\n"
                              "    Flat = True\n"
                              "    Layout = blGlyphLeft\n"
                              "    GroupIndex = 2\n"
                              "    Down = True\n"
                              "    MenuPosition = vxpRight\n"
                              "    Alignment = taLeftJustify\n"
                              "    NumGlyphs = 2\n"
                              "  end\n"
                              "  object Nav: TVxTimerSpeedButton\n"
                              "  end\n"
                              "end\n");
  EXPECT_TRUE(Unknown.empty());
  auto* B = dynamic_cast<TVxSpeedButton*>(Form->FindComponent("Btn"));
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->Caption(), "Export");
  EXPECT_TRUE(B->Flat());
  EXPECT_EQ(B->Layout(), blGlyphLeft);
  EXPECT_TRUE(B->Down());
  EXPECT_EQ(B->MenuPosition(), vxpRight);
  EXPECT_EQ(B->Alignment(), taLeftJustify);
  EXPECT_EQ(B->NumGlyphs(), 2);
  auto* Nav = dynamic_cast<TVxTimerSpeedButton*>(Form->FindComponent("Nav"));
  ASSERT_NE(Nav, nullptr);
  EXPECT_TRUE(Nav->AllowTimer());
}

// --- The gallery ---

// A button whose state the gallery sets directly.
struct TGalleryButton : TVxSpeedButton {
  using TVxSpeedButton::TVxSpeedButton;
  using TVxSpeedButton::SetState;
};

TEST(Gallery, SpeedButtonsInEveryState) {
  auto Form = ShownTestForm(470, 150);
  Form->SetColor(clBtnFace);
  TGalleryButton* Hovered = nullptr;
  auto G = Strip({clRed, clGreen, clBlue, clYellow});
  auto* Menu = new TPopupMenu(Form.get());
  // Each button shows the picture of its state (the grey one while flat and
  // away from the mouse) and the top-left edge of its face.
  const TColor Grey = RGB(76, 76, 76);
  struct {
    const char* Caption;
    std::function<void(TGalleryButton*)> Set;
    TColor Ink, Edge;
    TGalleryButton* Button = nullptr;
  } Buttons[] = {
      {"Fel", [](TGalleryButton*) {}, clRed, clBtnHighlight},
      {"Lent", [](TGalleryButton* B) { B->SetState(vbsDown); }, clBlue, clWindowFrame},
      {"Csoport", [](TGalleryButton* B) { B->SetGroupIndex(1); B->SetDown(true); }, clYellow, clWindowFrame},
      {"Tiltva", [](TGalleryButton* B) { B->SetEnabled(false); }, clGreen, clBtnHighlight},
      {"Lapos", [](TGalleryButton* B) { B->SetFlat(true); }, Grey, clBtnFace},
      {"Lapos fent", [&](TGalleryButton* B) { B->SetFlat(true); Hovered = B; }, clRed, clBtnHighlight},
      {"Menü", [&](TGalleryButton* B) { B->SetDropDownMenu(Menu); }, clRed, clBtnHighlight},
      {"Balra", [&](TGalleryButton* B) { B->SetLayout(blGlyphLeft); B->SetDropDownMenu(Menu); }, clRed,
       clBtnHighlight},
      {"Win31", [](TGalleryButton* B) { B->SetStyle(bsWin31); }, clRed, clWindowFrame},
      {"Hosszú felirat levágva", [](TGalleryButton*) {}, clRed, clBtnHighlight},
      {"Két sorba\ntörve", [](TGalleryButton* B) { B->SetWordWrap(true); }, clRed, clBtnHighlight},
  };
  int X = 8, Y = 8;
  for (auto& Spec : Buttons) {
    auto* B = Spec.Button = new TGalleryButton(Form.get());
    B->SetParent(Form.get());
    B->SetBounds(X, Y, 70, 40);
    B->SetGlyph(G.get());
    B->SetCaption(Spec.Caption);
    Spec.Set(B);
    X += 76;
    if (X > 400) {
      X = 8;
      Y += 46;
    }
  }
  auto* Nav = new TVxTimerSpeedButton(Form.get());
  Nav->SetParent(Form.get());
  Nav->SetBounds(X, Y, 25, 25);
  Nav->SetCaption("<");
  Hover(Hovered, 30, 20);
  ASSERT_TRUE(WaitUntil([&] { return Hovered->MouseInControl(); }));
  auto Shot = SnapshotControl(Form.get());
  SaveBitmapAsPng(Shot.get(), ShotFile("vx-speedbuttons.png"));
  for (const auto& Spec : Buttons) {
    SCOPED_TRACE(Spec.Caption);
    const TRect Face = Spec.Button->BoundsRect();
    for (TColor Ink : {clRed, clGreen, clBlue, clYellow, Grey})
      EXPECT_EQ(CountPixels(Shot.get(), Face, Ink) >= 36, Ink == Spec.Ink) << Ink;
    EXPECT_EQ(Shot->Canvas()->Pixels(Face.Left, Face.Top), ColorToRGB(Spec.Edge));
  }
}

}  // namespace
}  // namespace vx
