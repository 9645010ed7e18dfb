// List boxes, check list boxes and combo boxes: items with their
// selection and checks, geometry (scroll bars, columns, variable heights,
// whole-item heights), the user's choices with the events they fire (and
// none from code), owner drawing, a floating list, and the gallery picture.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QPointer>
#include <QTest>

#include <functional>

#include "rtl/ClassBuilder.h"
#include "testing/ui/ListsTestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/Buttons.h"
#include "ui/CheckLst.h"
#include "ui/ListBoxes.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

struct TListForm {
  std::unique_ptr<TForm> Form;
  TListBox* List;
  std::vector<std::string> Log;
};

std::unique_ptr<TListForm> MakeList(int Items, int Width = 121, int Height = 97) {
  auto F = std::make_unique<TListForm>();
  F->Form = ShownForm(300, 300);
  F->List = new TListBox(F->Form.get());
  F->List->SetParent(F->Form.get());
  F->List->SetBounds(10, 10, Width, Height);
  for (int i = 0; i < Items; ++i) F->List->Items()->Add("Tétel " + std::to_string(i));
  TListForm* P = F.get();
  F->List->OnClick = [P](TObject*) { P->Log.push_back("click " + std::to_string(P->List->ItemIndex())); };
  F->List->OnDblClick = [P](TObject*) { P->Log.push_back("dblclick"); };
  F->List->OnMouseDown = [P](TObject*, TMouseButton, TShiftState, int, int) {
    P->Log.push_back("down " + std::to_string(P->List->ItemIndex()));
  };
  return F;
}

TEST(ListBox, ItemsSelectionAndSorting) {
  TListBox L(nullptr);
  L.SetSorted(true);
  for (const char* S : {"Zoltán", "ábra", "Alma", "Ödön", "Oszkár"}) L.Items()->Add(S);
  EXPECT_EQ(L.Items()->CommaText(), "Alma,ábra,Oszkár,Ödön,Zoltán");
  L.SetItemIndex(3);
  // The selection follows its item when items come and go before it.
  L.Items()->Insert(0, "Elöl");
  EXPECT_EQ(L.ItemIndex(), 4);
  L.Items()->Delete(1);
  EXPECT_EQ(L.ItemIndex(), 3);
  EXPECT_EQ(L.Items()->Strings(L.ItemIndex()), "Ödön");
  L.Items()->Delete(3);
  EXPECT_EQ(L.ItemIndex(), -1);
  L.SetItemIndex(9);
  EXPECT_EQ(L.ItemIndex(), -1);
  L.SetItemIndex(1);
  EXPECT_TRUE(L.Selected(1));
  EXPECT_EQ(L.SelCount(), 1);
  EXPECT_THROW(L.Selected(7), EStringListError);
  L.Clear();
  EXPECT_EQ(L.ItemIndex(), -1);
  EXPECT_EQ(L.Count(), 0);
}

TEST(ListBox, GeometryScrollBarsAndWholeItems) {
  auto F = MakeList(20);
  TListBox* L = F->List;
  ASSERT_EQ(L->ItemHeight(), 13);
  // A sunken border of two pixels; the vertical bar takes 16 when the items do not fit.
  EXPECT_EQ(L->ClientRect(), Rect(0, 0, 121 - 4 - 16, 97 - 4));
  struct TCase {
    TPoint P;
    bool Existing;
    int Expected;
  } Cases[] = {{{5, 0}, true, 0}, {{5, 12}, true, 0}, {{5, 13}, true, 1}, {{5, 90}, true, 6}, {{-1, 5}, true, -1}};
  for (const TCase& C : Cases) EXPECT_EQ(L->ItemAtPos(C.P, C.Existing), C.Expected) << C.P.Y;
  L->SetTopIndex(100);  // as far as the last page
  EXPECT_EQ(L->TopIndex(), 20 - 93 / 13);
  EXPECT_EQ(L->ItemRect(19), Rect(0, 6 * 13, 101, 7 * 13));
  EXPECT_EQ(L->ItemAtPos({5, 5}, true), 13);
  // Few items: no bar, and a point below them is Count unless only existing items count.
  L->Items()->Clear();
  L->Items()->Add("egy");
  EXPECT_EQ(L->ClientRect(), Rect(0, 0, 117, 93));
  EXPECT_EQ(L->ItemAtPos({5, 50}, true), -1);
  EXPECT_EQ(L->ItemAtPos({5, 50}, false), 1);
  // Whole items: the height keeps to the border and whole lines.
  L->SetIntegralHeight(true);
  EXPECT_EQ(L->Height(), 4 + 7 * 13);
  L->SetHeight(60);
  EXPECT_EQ(L->Height(), 4 + 4 * 13);
}

TEST(ListBox, UserChoicesFireOnClickFirstButCodeDoesNot) {
  auto F = MakeList(30);
  TListBox* L = F->List;
  ShowForm(F->Form.get());
  Click(L, 20, 13 + 5);
  Click(L, 20, 13 + 5);  // the selected item again
  EXPECT_EQ(F->Log, (std::vector<std::string>{"click 1", "down 1", "click 1", "down 1"}));
  EXPECT_TRUE(L->Focused());
  F->Log.clear();
  struct TKey {
    int QtKey;
    int Expected;
  } Keys[] = {{Qt::Key_Down, 2}, {Qt::Key_End, 29}, {Qt::Key_PageUp, 29 - 6}, {Qt::Key_Home, 0}, {Qt::Key_Up, 0}};
  for (const TKey& K : Keys) {
    Key(F->Form.get(), K.QtKey);
    EXPECT_EQ(L->ItemIndex(), K.Expected) << K.QtKey;
  }
  // The last Up changed nothing and so fired nothing.
  EXPECT_EQ(F->Log, (std::vector<std::string>{"click 2", "click 29", "click 23", "click 0"}));
  EXPECT_EQ(L->TopIndex(), 0);
  // A typed letter finds the next item that starts with it (Hungarian letters too).
  L->Items()->Strings(5);
  L->Items()->SetStrings(5, "Ödön");
  TypeChar(F->Form.get(), '\xF6');  // ö
  EXPECT_EQ(L->ItemIndex(), 5);
  F->Log.clear();
  L->SetItemIndex(7);
  L->SetSelected(8, true);
  EXPECT_TRUE(F->Log.empty());
  L->SetTopIndex(0);
  DoubleClick(L, 20, 5);
  EXPECT_EQ(F->Log.back(), "dblclick");
  EXPECT_EQ(L->ItemIndex(), 0);
}

TEST(ListBox, ExtendedMultiSelect) {
  auto F = MakeList(10);
  TListBox* L = F->List;
  L->SetMultiSelect(true);
  ShowForm(F->Form.get());
  Click(L, 20, 2 * 13 + 3);
  Click(L, 20, 5 * 13 + 3, 1, TMods::Shift);
  Click(L, 20, 0 * 13 + 3, 1, TMods::Ctrl);
  Click(L, 20, 3 * 13 + 3, 1, TMods::Ctrl);
  std::string Sel;
  for (int i = 0; i < L->Count(); ++i) Sel += L->Selected(i) ? '1' : '0';
  EXPECT_EQ(Sel, "1010110000");  // 2 to 5, then 0 on and 3 off again
  EXPECT_EQ(L->SelCount(), 4);
  EXPECT_EQ(L->ItemIndex(), 3);
  L->DeleteSelected();
  EXPECT_EQ(L->Items()->CommaText(), "\"Tétel 1\",\"Tétel 3\",\"Tétel 6\",\"Tétel 7\",\"Tétel 8\",\"Tétel 9\"");
}

TEST(ListBox, OwnerDrawnVariableHeightsAndColumns) {
  auto F = MakeList(0);
  TListBox* L = F->List;
  L->SetStyle(lbOwnerDrawVariable);
  std::vector<std::string> Drawn;
  L->OnMeasureItem = [](TWinControl*, int Index, int& Height) { Height = 10 + 5 * Index; };
  L->OnDrawItem = [&](TWinControl*, int Index, TRect R, TOwnerDrawState State) {
    Drawn.push_back(std::to_string(Index) + ":" + std::to_string(R.Top) + (State.Contains(odSelected) ? "s" : "") +
                    (State.Contains(odFocused) ? "f" : ""));
  };
  for (int i = 0; i < 6; ++i) L->Items()->Add("x");
  EXPECT_EQ(L->ItemRect(3), Rect(0, 10 + 15 + 20, 101, 10 + 15 + 20 + 25));
  EXPECT_EQ(L->ItemAtPos({3, 44}, true), 2);
  L->SetItemIndex(1);
  ShowForm(F->Form.get());
  L->SetFocus();
  L->Repaint();
  QApplication::processEvents();
  // Items from the top while they show: 10 + 15 + 20 + 25 < 93 <= + 30.
  ASSERT_GE(Drawn.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(Drawn.end() - 5, Drawn.end()),
            (std::vector<std::string>{"0:0", "1:10sf", "2:25", "3:45", "4:70"}));

  // Columns: the day list of 31 days in five columns (check list rows are 14 high).
  auto* Days = new TCheckListBox(F->Form.get());
  Days->SetParent(F->Form.get());
  Days->SetBounds(10, 120, 204, 4 + 7 * 14);
  Days->SetColumns(5);
  for (int d = 1; d <= 31; ++d) Days->Items()->Add(std::to_string(d));
  EXPECT_EQ(Days->ItemRect(0), Rect(0, 0, 40, 14));
  EXPECT_EQ(Days->ItemRect(9), Rect(40, 2 * 14, 80, 3 * 14));
  EXPECT_EQ(Days->ItemAtPos({85, 14}, true), 15);
  // 31 items, 7 a column: 5 columns fit without a horizontal bar.
  EXPECT_EQ(Days->ClientRect(), Rect(0, 0, 200, 98));
  for (int d = 32; d <= 36; ++d) Days->Items()->Add(std::to_string(d));
  // A sixth column: a bar below, and (98 - 16) / 14 = 5 a column then.
  EXPECT_EQ(Days->ClientRect(), Rect(0, 0, 200, 98 - 16));
  EXPECT_EQ(Days->ItemRect(6), Rect(40, 14, 80, 28));
}

TEST(CheckListBox, BoxesToggleBeforeTheClickAndKeepTheirItems) {
  auto Form = ShownForm(300, 200);
  auto* C = new TCheckListBox(Form.get());
  C->SetParent(Form.get());
  C->SetBounds(10, 10, 150, 100);
  for (const char* S : {"Hétfő", "Kedd", "Szerda"}) C->Items()->Add(S);
  std::vector<std::string> Log;
  C->OnClickCheck = [&](TObject*) { Log.push_back("check " + std::to_string(C->Checked(C->ItemIndex() < 0 ? 0 : C->ItemIndex()))); };
  C->OnClick = [&](TObject*) { Log.push_back("click " + std::to_string(C->ItemIndex())); };
  ShowForm(Form.get());
  Click(C, 5, 14 + 5);       // the box of item 1
  Click(C, 60, 2 * 14 + 5);  // the text of item 2: selects only
  EXPECT_TRUE(C->Checked(1));
  EXPECT_FALSE(C->Checked(2));
  EXPECT_EQ(Log, (std::vector<std::string>{"check 0", "click 1", "click 2"}));
  Key(Form.get(), Qt::Key_Space);
  EXPECT_TRUE(C->Checked(2));
  // States stay with their items.
  C->Items()->Insert(0, "Vasárnap");
  EXPECT_TRUE(C->Checked(2) && C->Checked(3));
  EXPECT_FALSE(C->Checked(0));
  C->Items()->Delete(2);
  EXPECT_TRUE(C->Checked(2));
  EXPECT_FALSE(C->Checked(1));
  // Grayed when allowed; a disabled item's box does not move.
  C->SetAllowGrayed(true);
  C->SetState(0, cbChecked);
  C->SetItemIndex(0);
  Key(Form.get(), Qt::Key_Space);
  EXPECT_EQ(C->State(0), cbGrayed);
  Key(Form.get(), Qt::Key_Space);
  EXPECT_EQ(C->State(0), cbUnchecked);
  C->SetItemEnabled(0, false);
  Key(Form.get(), Qt::Key_Space);
  EXPECT_EQ(C->State(0), cbUnchecked);
  EXPECT_THROW(C->SetChecked(5, true), EStringListError);
}

// A list that floats over the desktop, as drop-down lists do: no parent
// window, a thin border, a tool window that stays on top.
class TFloatingList : public TCustomListBox {
  VX_CLASS(TFloatingList, TCustomListBox)

 public:
  using TCustomListBox::TCustomListBox;

 protected:
  void CreateParams(TCreateParams& Params) override {
    inherited::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    Params.WndParent = nullptr;
  }
};

VX_CLASS_IMPL(TFloatingList) {}

TEST(ListBox, FloatingListHasAThinBorderAndAWindowOfItsOwn) {
  TFloatingList L(nullptr);
  L.SetBounds(50, 60, 100, 4 + 3 * 13);
  for (int i = 0; i < 3; ++i) L.Items()->Add(std::to_string(i));
  EXPECT_EQ(L.ClientRect(), Rect(0, 0, 98, 2 + 3 * 13));
  L.HandleNeeded();
  ASSERT_TRUE(L.Widget());
  EXPECT_TRUE(L.Widget()->isWindow());
  EXPECT_EQ(L.ClientOrigin(), (TPoint{51, 61}));
}

struct TComboForm {
  std::unique_ptr<TForm> Form;
  TComboBox* Combo;
  std::vector<std::string> Log;
};

std::unique_ptr<TComboForm> MakeCombo(TComboBoxStyle Style) {
  auto F = std::make_unique<TComboForm>();
  F->Form = ShownForm(300, 200);
  F->Combo = new TComboBox(F->Form.get());
  F->Combo->SetParent(F->Form.get());
  F->Combo->SetBounds(10, 10, 184, 21);
  F->Combo->SetStyle(Style);
  for (const char* S : {"Első Kft.", "Második Bt.", "Harmadik Rt."}) F->Combo->Items()->Add(S);
  TComboForm* P = F.get();
  F->Combo->OnClick = [P](TObject*) { P->Log.push_back("click " + std::to_string(P->Combo->ItemIndex())); };
  F->Combo->OnChange = [P](TObject*) { P->Log.push_back("change " + P->Combo->Text()); };
  F->Combo->OnDropDown = [P](TObject*) { P->Log.push_back("dropdown"); };
  F->Combo->OnCloseUp = [P](TObject*) { P->Log.push_back("closeup"); };
  return F;
}

TEST(ComboBox, DropDownListChoicesFireClickAndChange) {
  auto F = MakeCombo(csDropDownList);
  TComboBox* C = F->Combo;
  C->SetDropDownCount(20);
  C->SetItemIndex(0);
  EXPECT_EQ(C->Text(), "Első Kft.");
  ShowForm(F->Form.get());
  C->SetFocus();
  Key(F->Form.get(), Qt::Key_Down);
  EXPECT_EQ(C->ItemIndex(), 1);
  EXPECT_EQ(C->Text(), "Második Bt.");
  // With OnSelect the choice fires it instead of OnChange.
  C->OnSelect = [&](TObject*) { F->Log.push_back("select " + C->Text()); };
  Key(F->Form.get(), Qt::Key_Down);
  // From code: nothing.
  C->SetItemIndex(0);
  C->SetText("Második Bt.");
  EXPECT_EQ(C->ItemIndex(), 1);
  C->SetText("nincs ilyen");
  EXPECT_EQ(C->ItemIndex(), -1);
  EXPECT_EQ(C->Text(), "");
  EXPECT_EQ(F->Log, (std::vector<std::string>{"click 1", "change Második Bt.", "click 2", "select Harmadik Rt."}));

  // The list drops down with its rows after OnDropDown; OnCloseUp when it goes.
  F->Log.clear();
  C->SetDroppedDown(true);
  EXPECT_TRUE(C->DroppedDown());
  auto* Q = dynamic_cast<QComboBox*>(C->Widget());
  ASSERT_TRUE(Q);
  EXPECT_EQ(Q->maxVisibleItems(), 20);
  EXPECT_TRUE(WaitUntil([&] { return Q->view()->isVisible(); }));
  C->SetDroppedDown(false);
  EXPECT_EQ(F->Log, (std::vector<std::string>{"dropdown", "closeup"}));
  EXPECT_FALSE(C->DroppedDown());
  // Longer lists show DropDownCount rows and scroll.
  for (int i = 0; i < 30; ++i) C->Items()->Add("Cég " + std::to_string(i));
  C->SetDropDownCount(5);
  C->SetDroppedDown(true);
  ASSERT_TRUE(WaitUntil([&] { return Q->view()->isVisible(); }));
  int Row = Q->view()->visualRect(Q->model()->index(0, 0)).height();
  EXPECT_GE(Q->view()->viewport()->height(), 5 * Row);
  EXPECT_LT(Q->view()->viewport()->height(), 6 * Row);
  C->SetDroppedDown(false);
}

// The list that a press on the box drops down takes that press's release
// and every click until it closes; however it closes, the next click goes
// to the control clicked, the first time.
TEST(ComboBox, TheFirstClickAfterTheListClosedReachesItsControl) {
  struct Case {
    const char* Name;
    std::function<void(QAbstractItemView* List)> Close;
  } Cases[] = {
      {"Down Return",
       [](QAbstractItemView* L) {
         QTest::keyClick(L, Qt::Key_Down);
         QTest::keyClick(L, Qt::Key_Return);
       }},
      {"Escape", [](QAbstractItemView* L) { QTest::keyClick(L, Qt::Key_Escape); }},
      {"a click on an item",
       [](QAbstractItemView* L) {
         // The pointer goes to the item first, as a hand moves it.
         const QPoint Item = L->visualRect(L->model()->index(1, 0)).center();
         QTest::mouseMove(L->viewport(), Item);
         QTest::mouseClick(L->viewport(), Qt::LeftButton, Qt::NoModifier, Item);
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto F = MakeCombo(csDropDownList);
    auto* Button = new TSpeedButton(F->Form.get());
    Button->SetParent(F->Form.get());
    Button->SetBounds(200, 10, 80, 21);
    int Clicks = 0;
    Button->OnClick = [&](TObject*) { ++Clicks; };
    ShowForm(F->Form.get());
    auto* Q = dynamic_cast<QComboBox*>(F->Combo->Widget());
    ASSERT_TRUE(Q);
    MouseDown(F->Combo, 170, 10);
    ASSERT_TRUE(WaitUntil([&] { return Q->view()->isVisible(); }));
    ASSERT_TRUE(QApplication::activePopupWidget());
    MouseUp(F->Combo, 170, 10);
    C.Close(Q->view());
    ASSERT_TRUE(WaitUntil([&] { return !F->Combo->DroppedDown() && !QApplication::activePopupWidget(); }));
    Click(Button, 40, 10);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(GetCaptureControl(), nullptr);
  }
}

// A widget that its control let go (the window made anew, or the control
// freed) lives until the program is idle, and Qt may still ask its list
// (the timers of a list just clicked): the list no longer reads the items.
TEST(ComboBox, TheListOfAWidgetLetGoIsEmpty) {
  auto F = MakeCombo(csDropDownList);
  ShowForm(F->Form.get());
  QPointer<QComboBox> Old = dynamic_cast<QComboBox*>(F->Combo->Widget());
  ASSERT_TRUE(Old);
  F->Combo->SetStyle(csDropDown);
  ASSERT_TRUE(Old);
  ASSERT_NE(F->Combo->Widget(), Old.data());
  EXPECT_EQ(Old->model()->rowCount(), 0);
  EXPECT_EQ(F->Combo->Items()->Count(), 3);
}

TEST(ComboBox, TypingInTheEditFiresChange) {
  auto F = MakeCombo(csDropDown);
  TComboBox* C = F->Combo;
  C->SetItemIndex(2);
  EXPECT_EQ(C->Text(), "Harmadik Rt.");
  ShowForm(F->Form.get());
  C->SetFocus();
  TypeChar(F->Form.get(), 'x');
  EXPECT_EQ(C->ItemIndex(), -1);
  ASSERT_FALSE(F->Log.empty());
  EXPECT_EQ(F->Log.back().substr(0, 7), "change ");
  EXPECT_NE(C->Text().find('x'), std::string::npos);
  F->Log.clear();
  C->SetText("Sablon");
  EXPECT_EQ(C->Text(), "Sablon");
  EXPECT_TRUE(F->Log.empty());
  // Items come and go around the chosen one.
  C->SetItemIndex(1);
  C->Items()->Insert(0, "Nulladik");
  EXPECT_EQ(C->ItemIndex(), 2);
  C->Items()->Delete(2);
  EXPECT_EQ(C->ItemIndex(), -1);
}

TEST(ComboBox, OwnerDrawnBoxAndListDrawThroughDrawItem) {
  auto F = MakeCombo(csOwnerDrawFixed);
  TComboBox* C = F->Combo;
  C->SetItemHeight(18);
  std::vector<std::string> Drawn;
  C->OnDrawItem = [&](TWinControl*, int Index, TRect R, TOwnerDrawState State) {
    Drawn.push_back(std::to_string(Index) + (State.Contains(odComboBoxEdit) ? "e" : "") +
                    (State.Contains(odSelected) ? "s" : ""));
    C->Canvas()->FillRect(R);
    C->Canvas()->TextOut(R.Left + 20, R.Top + 2, C->Items()->Strings(Index));
  };
  C->SetItemIndex(1);
  ShowForm(F->Form.get());
  C->Repaint();
  QApplication::processEvents();
  ASSERT_FALSE(Drawn.empty());
  EXPECT_EQ(Drawn.back(), "1es");  // the box has the focus: its item shows selected
  Drawn.clear();
  C->SetDroppedDown(true);
  auto* Q = dynamic_cast<QComboBox*>(C->Widget());
  ASSERT_TRUE(WaitUntil([&] { return Q->view()->isVisible(); }));
  Q->view()->repaint();
  EXPECT_TRUE(WaitUntil([&] { return Drawn.size() >= 3; }));
  EXPECT_EQ(Q->view()->visualRect(Q->model()->index(0, 0)).height(), 18);
  // A look at the dropped-down list.
  Q->view()->window()->grab().save(QString::fromStdString(ShotFile("gallery-combo-list.png")));
  C->SetDroppedDown(false);
}

TEST(ListBoxes, Gallery) {
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, 640, 200);
  Form->SetColor(clBtnFace);
  auto* L = new TListBox(Form.get());
  L->SetParent(Form.get());
  L->SetBounds(8, 8, 140, 120);
  for (const char* S : {"Alma", "Körte", "Szilva", "Barack", "Cseresznye", "Meggy", "Dió", "Mogyoró", "Eper", "Málna"})
    L->Items()->Add(S);
  L->SetItemIndex(2);
  auto* O = new TListBox(Form.get());
  O->SetParent(Form.get());
  O->SetBounds(156, 8, 140, 120);
  O->SetStyle(lbOwnerDrawFixed);
  O->SetItemHeight(18);
  const TColor Colors[] = {clBlack, clMaroon, clGreen, clNavy, clYellow, clWhite};
  const char* Names[] = {"Black", "Maroon", "Green", "Navy", "Yellow", "White"};
  for (const char* S : Names) O->Items()->Add(S);
  O->OnDrawItem = [&](TWinControl*, int Index, TRect R, TOwnerDrawState) {
    TCanvas* C = O->Canvas();
    C->FillRect(R);
    TColor Fill = C->Brush()->Color();
    C->Brush()->SetColor(Colors[Index]);
    C->Pen()->SetColor(clBlack);
    C->Rectangle(R.Left + 2, R.Top + 2, R.Left + 24, R.Bottom - 2);
    C->Brush()->SetColor(Fill);
    C->TextOut(R.Left + 28, R.Top + 2, O->Items()->Strings(Index));
  };
  O->SetItemIndex(3);
  auto* Days = new TCheckListBox(Form.get());
  Days->SetParent(Form.get());
  Days->SetBounds(304, 8, 204, 4 + 7 * 14);
  Days->SetColumns(5);
  for (int d = 1; d <= 31; ++d) Days->Items()->Add(std::to_string(d));
  for (int d : {1, 5, 10, 15, 31}) Days->SetChecked(d - 1, true);
  Days->SetAllowGrayed(true);
  Days->SetState(20, cbGrayed);
  Days->SetItemIndex(9);
  auto* Plain = new TComboBox(Form.get());
  Plain->SetParent(Form.get());
  Plain->SetBounds(8, 140, 184, 21);
  Plain->SetStyle(csDropDownList);
  Plain->Items()->Add("Vornel Kft.");
  Plain->SetItemIndex(0);
  auto* Edit = new TComboBox(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetBounds(200, 140, 150, 21);
  Edit->SetText("Sablon neve");
  auto* Drawn = new TComboBox(Form.get());
  Drawn->SetParent(Form.get());
  Drawn->SetBounds(358, 140, 150, 21);
  Drawn->SetStyle(csOwnerDrawFixed);
  for (const char* S : Names) Drawn->Items()->Add(S);
  Drawn->OnDrawItem = [&](TWinControl*, int Index, TRect R, TOwnerDrawState) {
    TCanvas* C = Drawn->Canvas();
    C->FillRect(R);
    TColor Fill = C->Brush()->Color();
    C->Brush()->SetColor(Colors[Index]);
    C->Rectangle(R.Left + 2, R.Top + 2, R.Left + 24, R.Bottom - 2);
    C->Brush()->SetColor(Fill);
    C->TextOut(R.Left + 28, R.Top + 1, Drawn->Items()->Strings(Index));
  };
  Drawn->SetItemIndex(2);
  auto* Off = new TListBox(Form.get());
  Off->SetParent(Form.get());
  Off->SetBounds(516, 8, 116, 60);
  Off->Items()->Add("Letiltva");
  Off->Items()->Add("Második");
  Off->SetItemIndex(0);
  Off->SetEnabled(false);
  Form->AfterConstruction();
  auto Shot = SnapshotControl(Form.get());
  SaveBitmapAsPng(Shot.get(), ShotFile("gallery-lists.png"));
  TCanvas* C = Shot->Canvas();
  // The selected item's highlight and the sunken edge, exact.
  EXPECT_EQ(C->Pixels(8 + 2 + 60, 8 + 2 + 2 * 13 + 6), clNavy);
  EXPECT_EQ(C->Pixels(8, 8 + 50), clGray);
  EXPECT_EQ(C->Pixels(8 + 1, 8 + 50), clBlack);
}

}  // namespace
}  // namespace vx
