// The form of the visual layer's acceptance: panels aligned top, left and
// client, labels, an edit, a control that paints itself and a page that is
// not showing, rendered to PNG and printed in the paint-copy state.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "rtl/ClassBuilder.h"
#include "ui/DrawUtils.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

// Paints a few shapes; records whether it painted for print.
class TSketch : public TCustomControl {
  VX_CLASS(TSketch, TCustomControl)

 public:
  explicit TSketch(TComponent* AOwner) : TCustomControl(AOwner) { SetColor(clWindow); }
  int PrintPaints = 0;
  int ScreenPaints = 0;

 protected:
  void Paint() override {
    bool Print = ControlState().Contains(csPaintCopy);
    (Print ? PrintPaints : ScreenPaints)++;
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    C->Brush()->SetColor(Print ? clWhite : clInfoBk);
    C->FillRect(R);
    C->Pen()->SetColor(clNavy);
    C->Brush()->SetColor(clYellow);
    C->Ellipse(10, 10, 70, 50);
    C->Brush()->SetStyle(bsDiagCross);
    C->Brush()->SetColor(clRed);
    C->Rectangle(80, 10, 140, 50);
    C->Pen()->SetColor(clGreen);
    C->MoveTo(10, 60);
    C->LineTo(140, 90);
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetStyle({fsBold});
    C->TextOut(10, 95, Print ? "nyomtatás" : "képernyő");
  }
};

VX_CLASS_IMPL(TSketch) {}

struct TDoneWhenForm {
  TForm* Form;
  TTestPanel* Top;
  TTestPanel* Left;
  TTestPanel* Client;
  TTestEdit* Edit;
  TSketch* Sketch;
  TTestPanel* HiddenPage;
  TSketch* HiddenSketch;
};

TDoneWhenForm BuildForm() {
  TDoneWhenForm F{};
  F.Form = new TForm(nullptr);
  F.Form->SetCaption("Árvíztűrő tükörfúrógép");
  F.Form->SetClientSize(400, 260);
  F.Top = new TTestPanel(F.Form);
  F.Top->SetParent(F.Form);
  F.Top->SetAlign(alTop);
  F.Top->SetCaption("Felső panel");
  F.Left = new TTestPanel(F.Form);
  F.Left->SetParent(F.Form);
  F.Left->SetWidth(120);
  F.Left->SetAlign(alLeft);
  F.Client = new TTestPanel(F.Form);
  F.Client->SetParent(F.Form);
  F.Client->SetAlign(alClient);
  auto* L1 = new TTestLabel(F.Form);
  L1->SetParent(F.Left);
  L1->SetBounds(8, 8, 100, 13);
  L1->SetCaption("Név:");
  F.Edit = new TTestEdit(F.Form);
  F.Edit->SetParent(F.Left);
  F.Edit->SetBounds(8, 24, 100, 21);
  F.Edit->SetText("Kovács");
  auto* L2 = new TTestLabel(F.Form);
  L2->SetParent(F.Left);
  L2->SetBounds(8, 56, 100, 40);
  L2->SetCaption("Hosszabb felirat, amely tördelve fér ki");
  F.Sketch = new TSketch(F.Form);
  F.Sketch->SetParent(F.Client);
  F.Sketch->SetBounds(10, 10, 150, 115);
  F.HiddenPage = new TTestPanel(F.Form);
  F.HiddenPage->SetParent(F.Client);
  F.HiddenPage->SetBounds(10, 130, 250, 80);
  F.HiddenPage->SetCaption("Rejtett lap");
  F.HiddenPage->SetColor(clAqua);
  F.HiddenPage->PrintColor = clWhite;
  F.HiddenPage->SetVisible(false);
  F.HiddenSketch = new TSketch(F.Form);
  F.HiddenSketch->SetParent(F.HiddenPage);
  F.HiddenSketch->SetBounds(100, 5, 145, 70);
  F.HiddenSketch->SetColor(clWhite);
  F.Form->AfterConstruction();
  return F;
}

TEST(DoneWhenForm, LaysOutAndRendersWithTheHiddenPageLeftOut) {
  TDoneWhenForm F = BuildForm();
  std::unique_ptr<TForm> Owner(F.Form);
  EXPECT_EQ(F.Top->BoundsRect(), Rect(0, 0, 400, 41));
  EXPECT_EQ(F.Left->BoundsRect(), Rect(0, 41, 120, 260));
  EXPECT_EQ(F.Client->BoundsRect(), Rect(120, 41, 400, 260));

  auto Shot = SnapshotControl(F.Form, true);
  SaveBitmapAsPng(Shot.get(), ShotFile("done-when-form.png"));
  auto Client = SnapshotControl(F.Form);
  TCanvas* C = Client->Canvas();
  // The classic face colour of the panels, exact.
  EXPECT_EQ(C->Pixels(200, 20), clSilver);
  // The hidden page is not drawn: the client panel shows where it would be.
  TPoint PageAt = {120 + 10 + 5, 41 + 130 + 40};
  EXPECT_EQ(C->Pixels(PageAt.X, PageAt.Y), clSilver);
  // The sketch painted for print (the snapshot is a paint-copy).
  EXPECT_GE(F.Sketch->PrintPaints, 1);
  EXPECT_EQ(C->Pixels(120 + 10 + 100, 41 + 10 + 60), clWhite);
}

TEST(DoneWhenForm, HiddenPagePaintsForPrint) {
  TDoneWhenForm F = BuildForm();
  std::unique_ptr<TForm> Owner(F.Form);
  TBitmap B;
  B.SetSize(F.HiddenPage->Width(), F.HiddenPage->Height());
  F.HiddenPage->PaintTo(B.Canvas(), 0, 0);
  SaveBitmapAsPng(&B, ShotFile("done-when-hidden-page.png"));
  EXPECT_EQ(B.Canvas()->Pixels(20, 40), clWhite);      // the print colour, not clAqua
  EXPECT_EQ(B.Canvas()->Pixels(0, 0), clWhite);        // the bevel's highlight
  EXPECT_EQ(B.Canvas()->Pixels(249, 79), clGray);      // the bevel's shadow
  EXPECT_GE(F.HiddenSketch->PrintPaints, 1);
  EXPECT_EQ(F.HiddenSketch->ScreenPaints, 0);
  // The paint-copy state lasts only while printing.
  EXPECT_FALSE(F.HiddenSketch->ControlState().Contains(csPaintCopy));
  EXPECT_FALSE(F.HiddenPage->Showing());
}

}  // namespace
}  // namespace vx
