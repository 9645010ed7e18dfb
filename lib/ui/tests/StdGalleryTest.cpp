// The gallery of the standard controls: every control in its states
// (enabled, disabled, focused, checked, the bevel kinds) on one form,
// grabbed as the screen shows it into ui-shots/std-controls.png, and the
// same form painted for print (no focus marks) into std-controls-print.png.
#include <gtest/gtest.h>

#include <QPixmap>
#include <QWidget>

#include "testing/ui/UiTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/Mask.h"
#include "ui/QtBridge.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

// Every control is created by Place on the parent given first, at the position and size that
// follow; the form is then constructed, shown, focused and drained of messages before either
// picture is taken, so both pictures show the same finished layout.
TEST(Gallery, StandardControlsInTheirStates) {
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetCaption("Szabványos vezérlők");
  Form->SetClientSize(760, 520);
  // F is a plain alias used as the parent for Place; the form itself stays owned by the
  // unique_ptr.
  TForm* F = Form.get();

  // Labels.
  auto* L1 = Place<TLabel>(F, 8, 8, 100, 13);
  L1->SetCaption("&Név:");
  auto* L2 = Place<TLabel>(F, 8, 26, 100, 13);
  L2->SetCaption("Letiltott felirat");
  L2->SetEnabled(false);
  auto* LP = Place<TPanel>(F, 8, 44, 150, 40);
  LP->SetColor(clAqua);
  LP->SetBevelOuter(bvNone);
  // The bounds are set again only after AutoSize is off, at 66x32 rather than the 60x30 given to
  // Place.
  auto* L3 = Place<TLabel>(LP, 4, 4, 60, 30);
  L3->SetAutoSize(false);
  L3->SetBounds(4, 4, 66, 32);
  L3->SetCaption("Középen");
  L3->SetLayout(tlCenter);
  L3->SetColor(clYellow);
  // With ParentColor off, the label keeps its own yellow instead of the panel's aqua.
  L3->SetParentColor(false);
  // Like L3, AutoSize goes off before SetBounds; Transparent lets the panel's aqua show behind the
  // wrapped text.
  auto* L4 = Place<TLabel>(LP, 74, 4, 70, 32);
  L4->SetCaption("Átlátszó, tördelt");
  L4->SetWordWrap(true);
  L4->SetAutoSize(false);
  L4->SetBounds(74, 4, 70, 32);
  L4->SetTransparent(true);
  auto* L5 = Place<TLabel>(F, 8, 90, 150, 13);
  L5->SetCaption("Adat & érték (nincs gyorsbillentyű)");
  // With ShowAccelChar off, the & in the caption is drawn as itself rather than underlining the
  // next letter.
  L5->SetShowAccelChar(false);

  // Edits.
  auto* E1 = Place<TEdit>(F, 180, 8, 140, 21);
  E1->SetText("Kovács János");
  // The "&N" accelerator of L1 leads to E1.
  L1->SetFocusControl(E1);
  auto* E2 = Place<TEdit>(F, 180, 34, 140, 21);
  E2->SetText("Letiltott");
  E2->SetEnabled(false);
  auto* E3 = Place<TEdit>(F, 180, 60, 140, 21);
  E3->SetText("Csak olvasható");
  E3->SetReadOnly(true);
  // The read-only edit gets the button face colour, which sets it apart from the writable edits.
  E3->SetColor(clBtnFace);
  auto* E4 = Place<TEdit>(F, 180, 86, 140, 21);
  E4->SetText("titok");
  E4->SetPasswordChar('*');
  auto* E5 = Place<TEdit>(F, 180, 112, 140, 21);
  E5->SetText("Lapos (Ctl3D nélkül)");
  E5->SetCtl3D(false);
  auto* E6 = Place<TEdit>(F, 180, 138, 140, 21);
  E6->SetText("Keret nélkül");
  E6->SetBorderStyle(bsNone);
  auto* M1 = Place<TMaskEdit>(F, 180, 164, 140, 21);
  M1->SetEditMask("!9999/99/99;1; ");
  M1->SetText("2024.1.31");
  auto* M2 = Place<TMaskEdit>(F, 180, 190, 140, 21);
  M2->SetEditMask("(000)_000-0000;0;_");
  M2->SetText("301234");
  auto* Memo = Place<TMemo>(F, 180, 216, 140, 80);
  Memo->Lines()->SetText("Kitöltési útmutató: a mezőket nyomtatott nagybetűvel töltse ki.\nMásodik sor.\nHarmadik sor.\nNegyedik sor.\nÖtödik sor.\n");
  Memo->SetScrollBars(ssVertical);

  // Buttons.
  auto* B1 = Place<TButton>(F, 340, 8, 90, 25);
  B1->SetCaption("&Rendben");
  // One default and one cancel button, so the form has both kinds to draw.
  B1->SetDefault(true);
  auto* B2 = Place<TButton>(F, 340, 38, 90, 25);
  B2->SetCaption("Mégsem");
  B2->SetCancel(true);
  auto* B3 = Place<TButton>(F, 340, 68, 90, 25);
  B3->SetCaption("Letiltott");
  B3->SetEnabled(false);

  // Check boxes and radio buttons.
  const char* CheckCaptions[] = {"&Bejelölve", "Nincs bejelölve", "Szürke", "Letiltott", "Felirat balra"};
  TCheckBox* Checks[5];
  // Five check boxes 20 pixels apart, at y 104, 124, 144, 164 and 184; the last ends at 201.
  for (int I = 0; I < 5; ++I) {
    Checks[I] = Place<TCheckBox>(F, 340, 104 + 20 * I, 150, 17);
    Checks[I]->SetCaption(CheckCaptions[I]);
  }
  Checks[0]->SetChecked(true);
  Checks[2]->SetAllowGrayed(true);
  Checks[2]->SetState(cbGrayed);
  Checks[3]->SetChecked(true);
  Checks[3]->SetEnabled(false);
  Checks[4]->SetAlignment(taLeftJustify);
  // The group box starts at y 210, just below the last check box.
  auto* Group = Place<TGroupBox>(F, 340, 210, 160, 86);
  Group->SetCaption(" Irány ");
  // Radio button positions are relative to the group box, not the form.
  auto* R1 = Place<TRadioButton>(Group, 10, 18, 140, 17);
  R1->SetCaption("&Első rekord");
  R1->SetChecked(true);
  auto* R2 = Place<TRadioButton>(Group, 10, 38, 140, 17);
  R2->SetCaption("Aktuális pozíció");
  auto* R3 = Place<TRadioButton>(Group, 10, 58, 140, 17);
  R3->SetCaption("Letiltott");
  R3->SetEnabled(false);

  auto* RG = Place<TRadioGroup>(F, 520, 8, 230, 70);
  RG->SetCaption(" Típusa ");
  // Six items in three columns make two rows; index 4 selects the fifth item, "Időzítő".
  RG->Items()->SetText("Naponta\nHetente\nHavonta\nÉvente\nIdőzítő\nEgyszeri\n");
  RG->SetColumns(3);
  RG->SetItemIndex(4);

  // Panels: bevel kinds, border width, caption alignment; bevels.
  struct {
    TBevelCut Outer, Inner;
    int BorderWidth;
    TAlignment Alignment;
    const char* Caption;
  } Panels[] = {{bvRaised, bvNone, 0, taCenter, "Kiemelt"},
                {bvLowered, bvNone, 0, taLeftJustify, "Süllyesztett, balra"},
                {bvRaised, bvLowered, 3, taRightJustify, "Keret 3, jobbra"},
                {bvNone, bvNone, 0, taCenter, "Szegély nélkül"}};
  // Four panels 46 pixels apart, at y 86, 132, 178 and 224, each 40 high, under the radio group
  // that ends at 78.
  for (int I = 0; I < 4; ++I) {
    auto* P = Place<TPanel>(F, 520, 86 + 46 * I, 230, 40);
    P->SetBevelOuter(Panels[I].Outer);
    P->SetBevelInner(Panels[I].Inner);
    P->SetBorderWidth(Panels[I].BorderWidth);
    P->SetAlignment(Panels[I].Alignment);
    P->SetCaption(Panels[I].Caption);
  }
  // Each shape is drawn twice: at y 310 in the default style and at y 336 raised, with x stepping
  // by 26 from 8 to 138.
  TBevelShape Shapes[] = {bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine};
  for (int I = 0; I < 6; ++I) {
    auto* B = Place<TBevel>(F, 8 + 26 * I, 310, 22, 22);
    B->SetShape(Shapes[I]);
    auto* R = Place<TBevel>(F, 8 + 26 * I, 336, 22, 22);
    R->SetShape(Shapes[I]);
    R->SetStyle(bsRaised);
  }

  // A scroll box with content beyond, an image, a splitter between two panels.
  auto* Box = Place<TScrollBox>(F, 8, 370, 200, 140);
  for (int I = 0; I < 6; ++I) {
    // Six edits 30 pixels apart reach y 158 + 21 = 179 and are 240 wide, beyond the box's 200x140,
    // so the box has content outside its client area.
    auto* E = Place<TEdit>(Box, 8, 8 + 30 * I, 240, 21);
    E->SetText("Sor " + std::to_string(I + 1));
  }
  auto* Img = Place<TImage>(F, 220, 370, 64, 64);
  // A 48x48 navy bitmap with a yellow circle, centred in the 64x64 image.
  TBitmap* Pic = Img->Picture()->Bitmap();
  Pic->SetSize(48, 48);
  Pic->Canvas()->Brush()->SetColor(clNavy);
  Pic->Canvas()->FillRect(Rect(0, 0, 48, 48));
  Pic->Canvas()->Brush()->SetColor(clYellow);
  Pic->Canvas()->Ellipse(8, 8, 40, 40);
  Img->SetCenter(true);
  auto* Host = Place<TPanel>(F, 300, 370, 300, 140);
  Host->SetBevelOuter(bvLowered);
  // The heights of 10 given to Place are left to the alignment: Side and then Split sit at the
  // left in that order, and Rest takes what remains of Host.
  auto* Side = Place<TPanel>(Host, 0, 0, 100, 10);
  Side->SetAlign(alLeft);
  Side->SetCaption("Bal panel");
  auto* Split = Place<TSplitter>(Host, 100, 0, 4, 10);
  Split->SetAlign(alLeft);
  Split->SetBeveled(true);
  auto* Rest = Place<TPanel>(Host, 104, 0, 10, 10);
  Rest->SetAlign(alClient);
  Rest->SetCaption("Maradék");
  Rest->SetColor(clWindow);

  // Constructed only once every child exists, and before the form is shown.
  Form->AfterConstruction();
  Form->Show();
  // E1 gets the focus with its text selected; ProcessMessages lets the form paint before the grab.
  E1->SetFocus();
  E1->SelectAll();
  Application()->ProcessMessages();
  QPixmap Screen = Form->Widget()->grab();
  ASSERT_TRUE(Screen.save(QString::fromStdString(ShotFile("std-controls.png")), "PNG"));
  auto Print = SnapshotControl(Form.get());
  // The point 620,100 checked next lies inside the first panel, which spans x 520 to 750 and y 86
  // to 126.
  SaveBitmapAsPng(Print.get(), ShotFile("std-controls-print.png"));
  // The classic face colour of a raised panel, exact.
  EXPECT_EQ(Print->Canvas()->Pixels(620, 100), ColorToRGB(clBtnFace));
}

}  // namespace
}  // namespace vx
