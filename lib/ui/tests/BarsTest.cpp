// Progress bars: the range and position driven by property name, as the
// table copy and the print dialog drive them; status bar panels; tool
// bars placing buttons, gaps and other controls in a row, and their
// buttons' clicks; and the gallery picture of the bars.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPixmap>

#include "rtl/DateTime.h"
#include "rtl/TypInfo.h"
#include "testing/ui/ListsTestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/ImgList.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

TEST(ProgressBar, RangeAndPositionByPropertyName) {
  TProgressBar Bar(nullptr);
  // The copy's sequence: Min, Max, Position, then steps.
  SetOrdProp(&Bar, "Min", 1);
  SetOrdProp(&Bar, "Max", 250);
  SetOrdProp(&Bar, "Position", 1);
  EXPECT_EQ(GetOrdProp(&Bar, "Min"), 1);
  EXPECT_EQ(GetOrdProp(&Bar, "Max"), 250);
  EXPECT_EQ(GetOrdProp(&Bar, "Position"), 1);

  struct TCase {
    int Min, Max, Set, Want;
  };
  // The position stays inside the range, also when the range moves past it.
  for (const TCase& T : std::initializer_list<TCase>{
           {0, 100, 50, 50}, {0, 100, 150, 100}, {0, 100, -5, 0}, {10, 20, 0, 10}, {0, 0, 5, 0}}) {
    TProgressBar B(nullptr);
    B.SetMin(T.Min);
    B.SetMax(T.Max);
    B.SetPosition(T.Set);
    EXPECT_EQ(B.Position(), T.Want) << T.Min << ".." << T.Max << " set " << T.Set;
  }
  Bar.SetPosition(200);
  Bar.SetMax(150);
  EXPECT_EQ(Bar.Position(), 150);

  TProgressBar Print(nullptr);
  Print.SetMax(4);
  Print.SetStep(1);
  Print.StepIt();
  Print.StepBy(2);
  EXPECT_EQ(Print.Position(), 3);
  Print.StepBy(5);
  EXPECT_EQ(Print.Position(), 4);
}

TEST(StatusBar, PanelsSideBySideTheLastToTheEnd) {
  auto Form = ShownForm(400, 200);
  auto* S = new TStatusBar(Form.get());
  S->SetParent(Form.get());
  for (int W : {80, 80, 50}) S->Panels()->Add()->SetWidth(W);
  S->Panels()->Items(0)->SetAlignment(taCenter);
  S->Panels()->Items(0)->SetText("Lap : 2/5");
  EXPECT_EQ(S->Align(), alBottom);
  EXPECT_EQ(S->Top(), 200 - S->Height());
  EXPECT_EQ(S->PanelRect(0), Rect(0, 2, 80, S->Height()));
  EXPECT_EQ(S->PanelRect(1), Rect(82, 2, 162, S->Height()));
  EXPECT_EQ(S->PanelRect(2), Rect(164, 2, 400, S->Height()));
  EXPECT_EQ(S->PanelRect(3), TRect{});
}

TEST(ToolBar, ButtonsGapsAndControlsInARowAndTheirClicks) {
  auto Form = ShownForm(400, 200);
  auto* Bar = new TToolBar(Form.get());
  Bar->SetParent(Form.get());
  Bar->SetFlat(true);
  Bar->SetButtonHeight(21);
  std::vector<std::string> Log;
  auto Button = [&](const char* Caption, TToolButtonStyle Style) {
    auto* B = new TToolButton(Form.get());
    B->SetParent(Bar);
    B->SetStyle(Style);
    B->SetCaption(Caption);
    B->OnClick = [&Log, B](TObject*) { Log.push_back(B->GetText() + (B->Down() ? " down" : "")); };
    return B;
  };
  TToolButton* First = Button("", tbsButton);
  Button("", tbsSeparator);
  auto* Combo = new TCustomControl(Form.get());  // a control of its own size
  Combo->SetParent(Bar);
  Combo->SetBounds(0, 0, 169, 17);
  TToolButton* Check = Button("Rács", tbsCheck);
  TToolButton* Exit = Button("Kilépés", tbsButton);
  EXPECT_EQ(Bar->Align(), alTop);
  EXPECT_EQ(Bar->ButtonCount(), 4);
  EXPECT_EQ(Bar->Buttons(3), Exit);
  EXPECT_EQ(First->BoundsRect(), Rect(0, 2, 23, 23));
  EXPECT_EQ(Combo->BoundsRect(), Rect(31, 4, 200, 21));  // after the 8-pixel gap, centred on the buttons
  EXPECT_EQ(Check->Left(), 200);
  EXPECT_GT(Exit->Width(), 23);  // room for its caption
  Exit->SetVisible(false);
  Bar->Arrange();
  Exit->SetVisible(true);
  Bar->Arrange();
  EXPECT_EQ(Exit->Left(), Check->Left() + Check->Width());
  ShowForm(Form.get());
  Click(Check, 5, 5);
  Click(Check, 5, 5);
  Click(Exit, 5, 5);
  EXPECT_EQ(Log, (std::vector<std::string>{"Rács down", "Rács", "Kilépés"}));
}

TEST(DateTimePicker, TimeAndDatePartsAndTheUsersChange) {
  auto Form = ShownForm(300, 100);
  auto* T = new TDateTimePicker(Form.get());
  T->SetParent(Form.get());
  T->SetKind(dtkTime);
  int Changes = 0;
  T->OnChange = [&](TObject*) { ++Changes; };
  T->SetDateTime(EncodeDate(2026, 12, 14) + EncodeTime(14, 30, 0, 0));
  T->SetTime(0.25);  // 6:00, the date kept
  EXPECT_EQ(T->Date(), EncodeDate(2026, 12, 14));
  EXPECT_DOUBLE_EQ(T->Time(), 0.25);
  T->SetDate(EncodeDate(2027, 1, 2) + 0.9);  // the time kept
  EXPECT_DOUBLE_EQ(T->DateTime(), EncodeDate(2027, 1, 2) + 0.25);
  ShowForm(Form.get());
  auto* W = static_cast<QDateTimeEdit*>(T->Widget());
  EXPECT_EQ(W->text().toStdString(), "6:00:00");
  EXPECT_EQ(Changes, 0);
  T->SetFocus();
  Key(Form.get(), Qt::Key_Up);  // the hour field steps up
  EXPECT_EQ(Changes, 1);
  EXPECT_NEAR(T->Time(), 7.0 / 24, 1e-9);
  T->SetKind(dtkDate);
  EXPECT_EQ(static_cast<QDateTimeEdit*>(T->Widget())->text().toStdString(), "2027.01.02.");
  Form->Widget()->grab().save(QString::fromStdString(ShotFile("gallery-datetimepicker.png")));
  EXPECT_NEAR(T->Time(), 7.0 / 24, 1e-9);
}

// The keyboard after a click into the picker, as with the system's picker:
// the click takes the focus and selects the part under the pointer; digits
// replace that part (two of them go on to the next part), Up and Down step it.
TEST(DateTimePicker, AClickInAPartTakesTheFocusAndTheKeysChangeThatPart) {
  struct TCase {
    int Part;  // the character clicked: 0 the hour, 3 the minutes
    std::vector<int> Keys;
    const char* Shows;
  };
  const std::vector<TCase> Cases = {
      {0, {Qt::Key_1, Qt::Key_8}, "18:30:00"},
      {0, {Qt::Key_1, Qt::Key_8, Qt::Key_4, Qt::Key_5}, "18:45:00"},
      {3, {Qt::Key_0, Qt::Key_5}, "16:05:00"},
      {3, {Qt::Key_Up}, "16:31:00"},
      {3, {Qt::Key_Down, Qt::Key_Down}, "16:28:00"},
      {0, {Qt::Key_Down}, "15:30:00"},
  };
  auto Form = ShownForm(300, 100);
  auto* Other = new TTestEdit(Form.get());
  Other->SetParent(Form.get());
  Other->SetBounds(8, 50, 80, 21);
  auto* T = new TDateTimePicker(Form.get());
  T->SetParent(Form.get());
  T->SetKind(dtkTime);
  T->SetBounds(8, 10, 90, 21);
  int Changes = 0;
  T->OnChange = [&](TObject*) { ++Changes; };
  ShowForm(Form.get());
  auto* W = static_cast<QDateTimeEdit*>(T->Widget());
  auto* Line = W->findChild<QLineEdit*>();
  ASSERT_NE(Line, nullptr);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Shows);
    T->SetTime(EncodeTime(16, 30, 0, 0));
    Other->SetFocus();
    Changes = 0;
    // The middle of the character clicked, in the picker's coordinates.
    Line->setCursorPosition(C.Part);
    const QRect Before = Line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    Line->setCursorPosition(C.Part + 1);
    const QRect After = Line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QPoint At = Line->mapTo(W, QPoint((Before.center().x() + After.center().x()) / 2, Line->height() / 2));
    Click(T, At.x(), At.y());
    QCoreApplication::processEvents();  // the part clicked is selected once the click is through
    EXPECT_EQ(Form->ActiveControl(), T);
    for (int K : C.Keys) Key(Form.get(), K);
    EXPECT_EQ(W->text().toStdString(), C.Shows);
    EXPECT_EQ(FormatDateTime("h:nn:ss", T->Time()), C.Shows);
    EXPECT_GT(Changes, 0);
  }
}

TEST(Bars, Gallery) {
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, 320, 140);
  Form->SetColor(clBtnFace);
  int Y = 38;
  for (int Pos : {0, 37, 100}) {
    auto* B = new TProgressBar(Form.get());
    B->SetParent(Form.get());
    B->SetBounds(8, Y, 200, 16);
    B->SetAlign(alNone);
    B->SetPosition(Pos);
    Y += 22;
  }
  auto* S = new TProgressBar(Form.get());
  S->SetParent(Form.get());
  S->SetBounds(216, 38, 96, 20);
  S->SetSmooth(true);
  S->SetPosition(60);
  // A flat tool bar with pictures, gaps and a text button, and a status bar.
  auto* Images = new TImageList(Form.get());
  for (TColor Color : {clBlue, clGreen, clRed}) {
    TBitmap B;
    B.SetSize(16, 16);
    B.Canvas()->Brush()->SetColor(clFuchsia);
    B.Canvas()->FillRect(Rect(0, 0, 16, 16));
    B.Canvas()->Brush()->SetColor(Color);
    B.Canvas()->Pen()->SetColor(clBlack);
    B.Canvas()->Ellipse(2, 2, 14, 14);
    Images->AddMasked(&B, clFuchsia);
  }
  auto* Bar = new TToolBar(Form.get());
  Bar->SetParent(Form.get());
  Bar->SetFlat(true);
  Bar->SetImages(Images);
  for (int I : {0, 1, -1, 2, -1}) {
    auto* B = new TToolButton(Form.get());
    B->SetParent(Bar);
    if (I < 0) B->SetStyle(tbsSeparator);
    else B->SetImageIndex(I);
    if (I == 1) B->SetEnabled(false);
    if (I == 2) B->SetDown(true);
  }
  auto* Exit = new TToolButton(Form.get());
  Exit->SetParent(Bar);
  Exit->SetCaption("Kilépés");
  auto* Status = new TStatusBar(Form.get());
  Status->SetParent(Form.get());
  for (auto [W, Text] : {std::pair{80, "Lap : 2/5"}, {80, "Zoom :100 %"}, {50, ""}}) {
    TStatusPanel* P = Status->Panels()->Add();
    P->SetWidth(W);
    P->SetText(Text);
    P->SetAlignment(taCenter);
  }
  auto Shot = SnapshotControl(Form.get());
  // The empty bar shows no highlight; the full one fills to its inner edge.
  // The flat bar's gap after the second button shows an etched line.
  EXPECT_EQ(Shot->Canvas()->Pixels(49, 12), ColorToRGB(clBtnShadow));
  EXPECT_EQ(Shot->Canvas()->Pixels(50, 12), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(Shot->Canvas()->Pixels(10, 46), ColorToRGB(clBtnFace));
  EXPECT_EQ(Shot->Canvas()->Pixels(10, 68), ColorToRGB(clHighlight));
  EXPECT_EQ(Shot->Canvas()->Pixels(205, 90), ColorToRGB(clHighlight));
  SaveBitmapAsPng(Shot.get(), ShotFile("gallery-bars.png"));
}

}  // namespace
}  // namespace vx
