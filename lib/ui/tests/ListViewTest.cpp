// List views: items kept sorted by caption, selection events from code and
// from the user (single and multiple selection, keys through the icon
// grid, a click on empty space, the right button, Shift and Ctrl clicks
// taken as a list box takes them), the report view's
// columns and header clicks, editing captions in place (an error in
// OnEdited keeps the caption), and the gallery pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>

#include "rtl/Finally.h"
#include "testing/ui/ListsTestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/ImgList.h"
#include "ui/ListBoxes.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

std::string Captions(TCustomListView& V) {
  std::string S;
  for (int I = 0; I < V.Items()->Count(); ++I) S += (I ? "," : "") + V.Items()->Item(I)->Caption();
  return S;
}

std::string SelectedCaptions(TCustomListView& V) {
  std::string S;
  for (TListItem* I = V.GetNextItem(nullptr, sdAll, {isSelected}); I; I = V.GetNextItem(I, sdAll, {isSelected}))
    S += (S.empty() ? "" : ",") + I->Caption();
  return S;
}

struct TViewForm {
  std::unique_ptr<TForm> Form;
  TListView* View;
  std::vector<std::string> Log;
};

const char* const ChangeNames[] = {"text", "image", "state"};

std::unique_ptr<TViewForm> MakeView(TViewStyle Style, std::initializer_list<const char*> Captions, int W = 300,
                                    int H = 200) {
  auto F = std::make_unique<TViewForm>();
  F->Form = ShownForm(W + 20, H + 20);
  F->View = new TListView(F->Form.get());
  F->View->SetParent(F->Form.get());
  F->View->SetBounds(10, 10, W, H);
  F->View->SetViewStyle(Style);
  for (const char* C : Captions) F->View->Items()->Add()->SetCaption(C);
  TViewForm* P = F.get();
  F->View->OnSelectItem = [P](TObject*, TListItem* I, bool Selected) {
    P->Log.push_back((Selected ? "+" : "-") + I->Caption());
  };
  ShowForm(F->Form.get());
  return F;
}

// The middle of an item's caption, in the coordinates the mouse helpers take (border included).
TPoint At(TListItem* I, TCustomListView& V) {
  TRect R = I->DisplayRect();
  const int IconHeight = V.LargeImages() ? V.LargeImages()->Height() : 32;
  if (V.ViewStyle() == vsIcon) return {R.Left + R.Width() / 2 + 2, R.Top + IconHeight + 6 + 5 + 2};
  return {R.Left + 8 + 2, R.Top + R.Height() / 2 + 2};
}

TEST(ListView, SortedItemsAndTheEventsOfCode) {
  TListView V(nullptr);
  std::vector<std::string> Log;
  V.OnChange = [&](TObject*, TListItem* I, TItemChange C) { Log.push_back(I->Caption() + " " + ChangeNames[C]); };
  V.OnSelectItem = [&](TObject*, TListItem* I, bool S) { Log.push_back((S ? "+" : "-") + I->Caption()); };
  V.SetSortType(stText);
  for (const char* C : {"Zoltán", "ábra", "Alma", "Ödön"}) V.Items()->Add()->SetCaption(C);
  EXPECT_EQ(Captions(V), "Alma,ábra,Ödön,Zoltán");
  Log.clear();
  V.SetSelected(V.Items()->Item(1));
  V.Items()->Item(2)->SetSelected(true);  // single selection: the other goes
  V.Items()->Item(0)->SetCaption("Péter");
  EXPECT_EQ(Captions(V), "ábra,Ödön,Péter,Zoltán");
  V.Items()->Item(2)->SetImageIndex(3);
  EXPECT_EQ(Log, (std::vector<std::string>{"ábra state", "+ábra", "ábra state", "-ábra", "Ödön state", "+Ödön",
                                           "Péter text", "Péter image"}));
  EXPECT_EQ(V.Selected()->Caption(), "Ödön");
  EXPECT_EQ(V.SelCount(), 1);

  V.SetMultiSelect(true);
  V.SelectAll();
  EXPECT_EQ(SelectedCaptions(V), "ábra,Ödön,Péter,Zoltán");
  std::vector<std::string> Gone;
  V.OnDeletion = [&](TObject*, TListItem* I) { Gone.push_back(I->Caption()); };
  V.Items()->Delete(1);
  V.Items()->Item(0)->Delete();
  EXPECT_EQ(Captions(V), "Péter,Zoltán");
  V.ClearSelection();
  EXPECT_EQ(V.Selected(), nullptr);
  V.Items()->Clear();
  EXPECT_EQ(Gone, (std::vector<std::string>{"Ödön", "ábra", "Zoltán", "Péter"}));
  EXPECT_THROW(V.Items()->Item(0), EListError);
}

TEST(ListView, IconsChosenWithTheMouseAndKeys) {
  // Sets of a backup program: several selectable, kept visible, sorted.
  auto F = MakeView(vsIcon, {"Napi", "Heti", "Havi", "Éves", "Teszt"}, 300, 200);
  TListView* V = F->View;
  TImageList Icons(nullptr);
  Icons.SetWidth(48);
  Icons.SetHeight(48);
  V->SetLargeImages(&Icons);
  V->SetMultiSelect(true);
  V->SetSortType(stText);
  V->OnDblClick = [&](TObject*) { F->Log.push_back("dblclick"); };
  EXPECT_EQ(Captions(*V), "Éves,Havi,Heti,Napi,Teszt");
  TListItem* I0 = V->Items()->Item(0);
  TListItem* I2 = V->Items()->Item(2);
  TListItem* I3 = V->Items()->Item(3);
  // Three 91-pixel cells to a row of the 296-pixel client area.
  EXPECT_EQ(I3->DisplayRect().Top, I0->DisplayRect().Bottom);
  EXPECT_EQ(V->GetItemAt(At(I2, *V).X - 2, At(I2, *V).Y - 2), I2);
  Click(V, At(I0, *V).X, At(I0, *V).Y);
  Click(V, At(I2, *V).X, At(I2, *V).Y, 1, TMods::Shift);
  Click(V, At(I3, *V).X, At(I3, *V).Y, 1, TMods::Ctrl);
  EXPECT_EQ(SelectedCaptions(*V), "Éves,Havi,Heti,Napi");
  Click(V, At(V->Items()->Item(1), *V).X, At(V->Items()->Item(1), *V).Y, 1, TMods::Ctrl);
  EXPECT_EQ(SelectedCaptions(*V), "Éves,Heti,Napi");
  Click(V, 290, 190);  // empty space
  EXPECT_EQ(V->SelCount(), 0);
  Key(F->Form.get(), Qt::Key_Down);  // from the focused item, one row down
  EXPECT_EQ(V->Selected()->Caption(), "Teszt");
  Key(F->Form.get(), Qt::Key_Left, TMods::Shift);
  EXPECT_EQ(SelectedCaptions(*V), "Napi,Teszt");
  F->Log.clear();
  Click(V, At(I0, *V).X, At(I0, *V).Y, 2);  // the right button selects the item under it
  DoubleClick(V, At(I0, *V).X, At(I0, *V).Y);
  EXPECT_EQ(F->Log, (std::vector<std::string>{"-Napi", "-Teszt", "+Éves", "dblclick"}));
}

TEST(ListView, TakesShiftAndCtrlClicksAsTheListBoxDoes) {
  // Six items in a list view with MultiSelect and in a list box with
  // extended selection, items 1 and 3 selected by code (no anchor yet).
  auto F = MakeView(vsIcon, {"a", "b", "c", "d", "e", "f"});
  TListView* V = F->View;
  V->SetMultiSelect(true);
  auto BoxForm = ShownForm(150, 120);
  auto* L = new TListBox(BoxForm.get());
  L->SetParent(BoxForm.get());
  L->SetBounds(10, 10, 121, 97);
  for (const char* C : {"a", "b", "c", "d", "e", "f"}) L->Items()->Add(C);
  L->SetMultiSelect(true);
  ShowForm(BoxForm.get());
  for (int I : {1, 3}) {
    V->Items()->Item(I)->SetSelected(true);
    L->SetSelected(I, true);
  }
  struct {
    int Item;
    TMods Mods;
    const char* Selected;
  } Steps[] = {
      {4, TMods::Shift, "000010"},                // no anchor: the item alone, now the anchor
      {2, TMods::Shift, "001110"},                // the range from the anchor
      {3, TMods::Ctrl, "001010"},                 // toggled, and the anchor
      {0, TMods::Ctrl | TMods::Shift, "111110"},  // the range added
      {5, TMods::None, "000001"},
  };
  for (const auto& S : Steps) {
    Click(V, At(V->Items()->Item(S.Item), *V).X, At(V->Items()->Item(S.Item), *V).Y, 1, S.Mods);
    Click(L, 20, S.Item * 13 + 3, 1, S.Mods);
    std::string InView, InBox;
    for (int I = 0; I < 6; ++I) {
      InView += V->Items()->Item(I)->Selected() ? '1' : '0';
      InBox += L->Selected(I) ? '1' : '0';
    }
    EXPECT_EQ(InView, S.Selected) << "list view, item " << S.Item;
    EXPECT_EQ(InBox, S.Selected) << "list box, item " << S.Item;
  }
}

TEST(ListView, ReportRowsColumnsAndHeaderClicks) {
  auto F = MakeView(vsReport, {}, 400, 150);
  TListView* V = F->View;
  for (auto [Caption, W] : {std::pair{" ", 77}, {"Mező", 180}, {"Feltétel", 120}}) {
    TListColumn* C = V->Columns()->Add();
    C->SetCaption(Caption);
    C->SetWidth(W);
  }
  for (const char* Field : {"NEV", "IRSZ", "VAROS"}) {
    TListItem* I = V->Items()->Add();
    I->SetCaption("ÉS");
    I->SubItems()->Add(Field);
    I->SubItems()->Add("egyenlő");
  }
  V->SetReadOnly(true);
  std::vector<std::string> Clicks;
  V->OnColumnClick = [&](TObject*, TListColumn* C) { Clicks.push_back(C->Caption()); };
  Click(V, 100, 8);
  EXPECT_EQ(Clicks, (std::vector<std::string>{"Mező"}));
  // Without RowSelect only the caption counts; with it, the whole row.
  TListItem* Row1 = V->Items()->Item(1);
  const int Y = Row1->DisplayRect().Top + 3;
  EXPECT_EQ(V->GetItemAt(150, Y), nullptr);
  V->SetRowSelect(true);
  EXPECT_EQ(V->GetItemAt(150, Y), Row1);
  EXPECT_EQ(V->GetItemAt(390, Y), nullptr);
  Click(V, 150 + 2, Y + 2);
  Key(F->Form.get(), Qt::Key_Down);
  Key(F->Form.get(), Qt::Key_Down);  // stays on the last row
  EXPECT_EQ(F->Log, (std::vector<std::string>{"+ÉS", "-ÉS", "+ÉS"}));
  EXPECT_EQ(V->Selected(), V->Items()->Item(2));
  EXPECT_FALSE(V->Items()->Item(2)->EditCaption());  // read-only
  V->Widget()->grab().save(QString::fromStdString(ShotFile("gallery-listview-report.png")));
}

TEST(ListView, EditingCaptionsInPlace) {
  auto F = MakeView(vsIcon, {"Mentés", "Napi"});
  TListView* V = F->View;
  V->SetSortType(stText);
  V->OnEdited = [&](TObject*, TListItem* I, std::string& S) {
    F->Log.push_back("edited " + I->Caption() + " to " + S);
    if (S == "Napi") throw Exception("Létező név!");
  };
  std::vector<std::string> Errors;
  Application()->OnException = [&](TObject*, const Exception& E) { Errors.push_back(E.Message()); };
  TFinally Restore([] { Application()->OnException = nullptr; });
  TListItem* M = V->Items()->Item(0);
  V->SetFocus();
  ASSERT_TRUE(M->EditCaption());
  EXPECT_TRUE(V->IsEditing());
  for (char C : std::string("Zárás")) TypeChar(F->Form.get(), C);
  Key(F->Form.get(), Qt::Key_Return);
  EXPECT_FALSE(V->IsEditing());
  EXPECT_EQ(Captions(*V), "Napi,Zárás");  // renamed and sorted again

  // A taken name: the handler's error is reported and the caption stays.
  TListItem* Z = V->Items()->Item(1);
  Z->SetSelected(true);
  Key(F->Form.get(), Qt::Key_F2);
  for (char C : std::string("Napi")) TypeChar(F->Form.get(), C);
  Key(F->Form.get(), Qt::Key_Return);
  EXPECT_EQ(Z->Caption(), "Zárás");
  EXPECT_EQ(Errors, (std::vector<std::string>{"Létező név!"}));
  // Esc cancels; a slow second click on the selected item edits it.
  Z->EditCaption();
  Key(F->Form.get(), Qt::Key_Escape);
  TPoint P = At(Z, *V);
  Click(V, P.X, P.Y);
  EXPECT_TRUE(WaitUntil([&] { return V->IsEditing(); }));
  Z->CancelEdit();
  EXPECT_EQ(F->Log, (std::vector<std::string>{"edited Mentés to Zárás", "+Zárás", "edited Zárás to Napi"}));
}

TEST(ListView, ASlowClickPendingWhenTheViewGoesEditsNothing) {
  auto F = MakeView(vsIcon, {"Napi"});
  TListItem* I = F->View->Items()->Item(0);
  bool Asked = false;
  F->View->OnEditing = [&](TObject*, TListItem*, bool&) { Asked = true; };
  F->View->SetFocus();
  I->SetSelected(true);
  Click(F->View, At(I, *F->View).X, At(I, *F->View).Y);  // the timer of a slow second click runs
  F.reset();
  EXPECT_FALSE(WaitUntil([&] { return Asked; }, 2 * QApplication::doubleClickInterval()));
}

// Large and small images from one list that another owner frees: giving one
// of them another list keeps the view told of the shared list's end for the
// other, which is cleared before the view paints again.
TEST(ListView, ASharedImageListStaysWatchedWhileEitherPropertyNamesIt) {
  for (bool LargeMoves : {true, false}) {
    auto F = MakeView(LargeMoves ? vsList : vsIcon, {"Napi", "Heti"});
    for (int I = 0; I < 2; ++I) F->View->Items()->Item(I)->SetImageIndex(0);
    auto* Shared = new TImageList(nullptr);
    TImageList Other(nullptr);
    F->View->SetLargeImages(Shared);
    F->View->SetSmallImages(Shared);
    auto Move = LargeMoves ? &TCustomListView::SetLargeImages : &TCustomListView::SetSmallImages;
    (F->View->*Move)(&Other);
    delete Shared;
    EXPECT_EQ(LargeMoves ? F->View->SmallImages() : F->View->LargeImages(), nullptr) << LargeMoves;
    F->View->Repaint();
  }
}

TEST(ListView, Gallery) {
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, 560, 180);
  Form->SetColor(clBtnFace);
  auto* Icons = new TImageList(Form.get());
  Icons->SetWidth(32);
  Icons->SetHeight(32);
  TBitmap B;
  B.SetSize(32, 32);
  B.Canvas()->Brush()->SetColor(clFuchsia);
  B.Canvas()->FillRect(Rect(0, 0, 32, 32));
  B.Canvas()->Brush()->SetColor(clYellow);
  B.Canvas()->Pen()->SetColor(clBlack);
  B.Canvas()->Rectangle(Rect(3, 6, 29, 27));
  Icons->AddMasked(&B, clFuchsia);
  auto* V = new TListView(Form.get());
  V->SetParent(Form.get());
  V->SetBounds(8, 8, 300, 164);
  V->SetLargeImages(Icons);
  V->SetHideSelection(false);
  V->SetMultiSelect(true);
  for (const char* C : {"Napi mentés", "Heti mentés a hálózatra", "Havi", "Éves archívum", "Teszt"}) {
    TListItem* I = V->Items()->Add();
    I->SetCaption(C);
    I->SetImageIndex(0);
  }
  V->Items()->Item(1)->SetSelected(true);
  V->Items()->Item(3)->SetSelected(true);
  auto* R = new TListView(Form.get());
  R->SetParent(Form.get());
  R->SetBounds(316, 8, 236, 164);
  R->SetViewStyle(vsReport);
  R->SetRowSelect(true);
  R->SetHideSelection(false);
  for (auto [Caption, W] : {std::pair{"Szolgáltatás neve", 110}, {"Állapot", 80}}) {
    TListColumn* C = R->Columns()->Add();
    C->SetCaption(Caption);
    C->SetWidth(W);
  }
  for (auto [Name, State] : {std::pair{"cups", "Elindítva"}, {"cron", "Leállítva"}, {"sshd", "Elindítva"}}) {
    TListItem* I = R->Items()->Add();
    I->SetCaption(Name);
    I->SubItems()->Add(State);
  }
  R->Items()->Item(1)->SetSelected(true);
  auto Shot = SnapshotControl(Form.get());
  SaveBitmapAsPng(Shot.get(), ShotFile("gallery-listview.png"));
  // Every icon is drawn whole through its mask: its yellow box in each
  // item's area and no fuchsia anywhere. The selection shows without the
  // focus, on the face colour: in the labels of the selected icons only, and
  // across both columns of the selected report row.
  EXPECT_EQ(CountPixels(Shot.get(), Form->ClientRect(), clFuchsia), 0);
  for (int I = 0; I < V->Items()->Count(); ++I) {
    SCOPED_TRACE(I);
    const TRect Area = InForm(V, Form.get(), V->Items()->Item(I)->DisplayRect());
    EXPECT_EQ(CountPixels(Shot.get(), Area, clYellow), 24 * 19);
    EXPECT_EQ(CountPixels(Shot.get(), Area, clBtnFace) > 0, I == 1 || I == 3);
  }
  for (int I = 0; I < R->Items()->Count(); ++I) {
    SCOPED_TRACE(I);
    const TRect Row = InForm(R, Form.get(), R->Items()->Item(I)->DisplayRect());
    const TRect First = Rect(Row.Left, Row.Top, Row.Left + 110, Row.Bottom);
    const TRect Second = Rect(Row.Left + 110, Row.Top, Row.Left + 190, Row.Bottom);
    EXPECT_EQ(CountPixels(Shot.get(), First, clBtnFace) > 0, I == 1);
    EXPECT_EQ(CountPixels(Shot.get(), Second, clBtnFace) > 0, I == 1);
  }
}

}  // namespace
}  // namespace vx
