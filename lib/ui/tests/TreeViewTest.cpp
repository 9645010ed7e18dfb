// Tree views: the node structure (adding, moving, deleting), the selection
// with its events from code and from the user, expanding and collapsing,
// hit tests, editing in place, dragging nodes within a view and refused
// between views, and the gallery picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

#include "testing/ui/ListsTestSupport.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/ImgList.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

// The texts of the nodes in tree order, each indented by a dot per level.
std::string Outline(TCustomTreeView& V) {
  // Walks GetNext, so parents come before their children in depth-first order; nodes are joined by
  // single spaces, a node at level 2 named x gives "..x", and an empty tree gives "".
  std::string S;
  for (TTreeNode* N = V.Items()->GetFirstNode(); N; N = N->GetNext()) {
    if (!S.empty()) S += ' ';
    S += std::string(static_cast<size_t>(N->Level()), '.') + N->Text();
  }
  return S;
}

// The form owns the view; Log collects the lines the event handlers push.
struct TTreeForm {
  std::unique_ptr<TForm> Form;
  TTreeView* View;
  std::vector<std::string> Log;
};

// A shown tree view of flat entries, logging its selection events.
std::unique_ptr<TTreeForm> MakeTree(std::initializer_list<const char*> Texts) {
  // The struct lives on the heap so the pointer P captured by OnChange stays valid after the
  // unique_ptr is returned.
  auto F = std::make_unique<TTreeForm>();
  F->Form = ShownForm(300, 300);
  F->View = new TTreeView(F->Form.get());
  F->View->SetParent(F->Form.get());
  F->View->SetBounds(10, 10, 200, 150);
  // A nullptr sibling adds each text as a top-level node at the end.
  for (const char* T : Texts) F->View->Items()->Add(nullptr, T);
  TTreeForm* P = F.get();
  // A null node, when the selection goes away, is logged as "change -".
  F->View->OnChange = [P](TObject*, TTreeNode* N) { P->Log.push_back("change " + (N ? N->Text() : "-")); };
  ShowForm(F->Form.get());
  return F;
}

// A point on a node's text, in the coordinates the mouse helpers take (the
// window's, border included).
TPoint At(TTreeNode* N) {
  // DisplayRect(true) is the text rectangle; 2 skips the border and 4 goes into the text. For R =
  // (20, 0) with height 16, the point is (26, 10).
  TRect R = N->DisplayRect(true);
  return {R.Left + 2 + 4, R.Top + 2 + R.Height() / 2};
}

TEST(TreeNodes, AddInsertMoveAndDelete) {
  // A view that is never shown, used here only for its node structure.
  TTreeView V(nullptr);
  TTreeNodes* I = V.Items();
  TTreeNode* A = I->Add(nullptr, "A");
  // Add(A, "C") adds C as a sibling after A, Insert puts B before C, AddFirst puts 0 before A, and
  // the AddChild calls build A's children.
  TTreeNode* C = I->Add(A, "C");
  I->Insert(C, "B");
  I->AddFirst(A, "0");
  TTreeNode* A2 = I->AddChild(A, "a2");
  I->AddChildFirst(A, "a1");
  I->AddChild(A2, "x");
  EXPECT_EQ(Outline(V), "0 A .a1 .a2 ..x B C");
  EXPECT_EQ(I->Count(), 7);
  // Absolute indexes count in tree order from 0 (0, A, a1, a2, x), so x is 4; Index counts only
  // among siblings, so a2 is 1 after a1.
  EXPECT_EQ(I->Item(4)->Text(), "x");
  EXPECT_EQ(I->Item(4)->AbsoluteIndex(), 4);
  EXPECT_EQ(A2->Index(), 1);
  EXPECT_EQ(A2->Parent(), A);
  EXPECT_EQ(A->Parent(), nullptr);
  EXPECT_EQ(I->Item(4)->GetPrev(), A2);
  EXPECT_EQ(I->Item(4)->GetNext()->Text(), "B");
  // Seven nodes make index 7 out of range, and A has only two children.
  EXPECT_THROW(I->Item(7), EListError);
  EXPECT_THROW(A->Item(2), EListError);

  // Moving, by every attach mode; the first of four entries dropped onto the third.
  struct TCase {
    const char* Node;
    const char* Dest;  // nullptr: none
    TNodeAttachMode Mode;
    const char* Want;
  };
  // Each case starts from a fresh view holding p, q, r and s at the top level.
  for (const TCase& T : std::initializer_list<TCase>{
           {"p", "r", naInsert, "q p r s"},
           {"s", "p", naInsert, "s p q r"},
           {"p", "r", naAdd, "q r s p"},
           {"s", "q", naAddFirst, "s p q r"},
           {"p", "r", naAddChild, "q r .p s"},
           {"s", "p", naAddChildFirst, "p .s q r"},
           {"q", nullptr, naAdd, "p r s q"},
           {"q", "q", naInsert, "p q r s"},
       }) {
    TTreeView W(nullptr);
    for (const char* S : {"p", "q", "r", "s"}) W.Items()->Add(nullptr, S);
    // Returns the first node with the text, or null; every text in the table exists.
    auto Find = [&](const char* S) {
      for (TTreeNode* N = W.Items()->GetFirstNode(); N; N = N->GetNext())
        if (N->Text() == S) return N;
      return static_cast<TTreeNode*>(nullptr);
    };
    // For example p with naAddChild onto r becomes r's last child, giving "q r .p s"; a null
    // destination with naAdd moves q to the end of the top level, and q inserted before itself
    // stays where it is.
    Find(T.Node)->MoveTo(T.Dest ? Find(T.Dest) : nullptr, T.Mode);
    EXPECT_EQ(Outline(W), T.Want) << T.Node << " to " << (T.Dest ? T.Dest : "-");
  }
  // Moving A under its own grandchild's parent a2 throws and leaves the tree as it was, as the
  // next check shows.
  EXPECT_THROW(A->MoveTo(A2, naAddChild), EInvalidOperation);
  EXPECT_EQ(Outline(V), "0 A .a1 .a2 ..x B C");

  // Deleting: OnDeletion for each node, the children first.
  std::vector<std::string> Gone;
  V.OnDeletion = [&](TObject*, TTreeNode* N) { Gone.push_back(N->Text()); };
  A->Delete();
  // Children go before their parent and depth comes first: x, a2's child, is reported before a2.
  EXPECT_EQ(Gone, (std::vector<std::string>{"a1", "x", "a2", "A"}));
  EXPECT_EQ(Outline(V), "0 B C");
  I->Clear();
  EXPECT_EQ(I->Count(), 0);
  EXPECT_EQ(I->GetFirstNode(), nullptr);
}

TEST(TreeView, SelectionFromCodeAndWhereItGoesWhenNodesGo) {
  auto F = MakeTree({"A", "B", "C"});
  TTreeView* V = F->View;
  TTreeNode* A = V->Items()->Item(0);
  bool Allow = true;
  V->OnChanging = [&](TObject*, TTreeNode* N, bool& AllowChange) {
    F->Log.push_back("changing " + N->Text());
    AllowChange = Allow;
  };
  // Each accepted change logs "changing" and then "change"; the refused one logs only "changing",
  // and C stays selected.
  V->SetSelected(A);
  V->Items()->Item(2)->SetSelected(true);
  Allow = false;
  V->SetSelected(A);
  EXPECT_EQ(V->Selected()->Text(), "C");
  EXPECT_EQ(F->Log, (std::vector<std::string>{"changing A", "change A", "changing C", "change C", "changing A"}));
  EXPECT_TRUE(V->Items()->Item(2)->Selected());
  Allow = true;

  // The selection goes to the next sibling, else the previous one, else the parent, else none.
  TTreeNode* B = V->Items()->Item(1);
  TTreeNode* B1 = V->Items()->AddChild(B, "b1");
  V->Items()->AddChild(B, "b2");
  V->SetSelected(B1);
  F->Log.clear();
  B1->Delete();
  EXPECT_EQ(V->Selected()->Text(), "b2");
  V->Items()->Item(2)->Delete();
  EXPECT_EQ(V->Selected(), B);
  V->Items()->Item(2)->Delete();  // C
  EXPECT_EQ(V->Selected(), B);
  B->Delete();
  EXPECT_EQ(V->Selected(), A);
  A->Delete();
  EXPECT_EQ(V->Selected(), nullptr);
  EXPECT_EQ(F->Log, (std::vector<std::string>{"change b2", "change B", "change A", "change -"}));

  // Clear selects nothing and says nothing; a collapse moves a hidden selection to its node.
  TTreeNode* P = V->Items()->Add(nullptr, "P");
  TTreeNode* Q = V->Items()->AddChild(P, "Q");
  V->SetSelected(Q);
  EXPECT_TRUE(P->Expanded());  // selecting showed it
  F->Log.clear();
  P->Collapse(false);
  EXPECT_EQ(V->Selected(), P);
  V->Items()->Clear();
  EXPECT_EQ(V->Selected(), nullptr);
  EXPECT_EQ(F->Log, (std::vector<std::string>{"changing P", "change P"}));
}

TEST(TreeView, HitTestsAcrossARow) {
  // The image list gives each row an icon area, which the cases below hit.
  TImageList Images(nullptr);
  TTreeView V(nullptr);
  V.SetBounds(0, 0, 200, 100);
  V.SetImages(&Images);
  TTreeNode* A = V.Items()->Add(nullptr, "Alma");
  V.Items()->AddChild(A, "Körte");
  // Y lies 3 pixels into A's text row.
  const TRect Label = A->DisplayRect(true);
  const int Y = Label.Top + 3;
  struct TCase {
    int X, Y;
    THitTests Want;
  };
  // A has a child, so x 10 is on its button; 8 pixels left of the text is the icon and past its
  // right end is the empty row; y 60 is below the rows, and -1 is above the view or left of it.
  for (const TCase& T : std::initializer_list<TCase>{
           {10, Y, THitTests{htOnButton}},
           {Label.Left - 8, Y, THitTests{htOnItem, htOnIcon}},
           {Label.Left + 3, Y, THitTests{htOnItem, htOnLabel}},
           {Label.Right + 5, Y, THitTests{htOnRight}},
           {10, 60, THitTests{htNowhere}},
           {10, -1, THitTests{htAbove}},
           {-1, Y, THitTests{htToLeft}},
       }) {
    EXPECT_EQ(V.GetHitTestInfoAt(T.X, T.Y), T.Want) << T.X << "," << T.Y;
  }
  EXPECT_EQ(V.GetNodeAt(Label.Left + 3, Y), A);
  EXPECT_EQ(V.GetNodeAt(Label.Right + 5, Y), nullptr);
  EXPECT_EQ(V.RowHeight(), 16);
}

TEST(TreeView, TheUsersMouseAndKeys) {
  auto F = MakeTree({"Alma", "Barack", "Cseresznye"});
  TTreeView* V = F->View;
  TTreeNode* B = V->Items()->Item(1);
  V->Items()->AddChild(B, "Birs");
  // The right click at 729 selects a node only because of this setting.
  V->SetRightClickSelect(true);
  V->OnDblClick = [&](TObject*) { F->Log.push_back("dblclick"); };
  TPoint P = At(V->Items()->Item(0));
  Click(V, P.X, P.Y);
  EXPECT_TRUE(V->Focused());
  // The button of "Barack" opens it; keys walk the rows shown.
  Click(V, 2 + 10, At(B).Y);
  EXPECT_TRUE(B->Expanded());
  // Traced: Down to Barack, Down to Birs, Left to its parent Barack, Left collapses Barack, End to
  // Cseresznye, 'b' to Barack, Right opens it, Right to Birs. This gives the seven logged changes.
  Key(F->Form.get(), Qt::Key_Down);
  Key(F->Form.get(), Qt::Key_Down);
  Key(F->Form.get(), Qt::Key_Left);
  Key(F->Form.get(), Qt::Key_Left);
  EXPECT_FALSE(B->Expanded());
  Key(F->Form.get(), Qt::Key_End);
  TypeChar(F->Form.get(), 'b');
  Key(F->Form.get(), Qt::Key_Right);
  Key(F->Form.get(), Qt::Key_Right);
  EXPECT_EQ(F->Log, (std::vector<std::string>{"change Alma", "change Barack", "change Birs", "change Barack",
                                               "change Cseresznye", "change Barack", "change Birs"}));
  F->Log.clear();
  P = At(V->Items()->Item(0));
  // Alma is selected again, and the double click then selects Barack and closes it after the Right
  // key had opened it.
  Click(V, P.X, P.Y, 2);
  DoubleClick(V, At(B).X, At(B).Y);
  EXPECT_FALSE(B->Expanded());  // the double click closed it again
  EXPECT_EQ(F->Log, (std::vector<std::string>{"change Alma", "change Barack", "dblclick"}));
}

TEST(TreeView, EditingInPlace) {
  auto F = MakeTree({"Alma", "Barack"});
  TTreeView* V = F->View;
  TTreeNode* A = V->Items()->Item(0);
  bool Allow = true;
  V->OnEditing = [&](TObject*, TTreeNode* N, bool& AllowEdit) {
    F->Log.push_back("editing " + N->Text());
    AllowEdit = Allow;
  };
  V->OnEdited = [&](TObject*, TTreeNode* N, std::string& S) {
    F->Log.push_back("edited " + N->Text() + " to " + S);
    // A handler may rewrite S; putting back the node's text refuses the name.
    if (S == "Barack") S = N->Text();  // a taken name: the text stays
  };
  V->SetFocus();
  V->SetSelected(A);
  // The in-place editor is the QLineEdit child of the view's widget.
  auto Editor = [&] { return V->Widget()->findChild<QLineEdit*>(); };
  Key(F->Form.get(), Qt::Key_F2);
  ASSERT_TRUE(V->IsEditing());
  EXPECT_EQ(V->EditingNode(), A);
  EXPECT_EQ(Editor()->selectedText(), "Alma");
  V->Widget()->grab().save(QString::fromStdString(ShotFile("gallery-tree-edit.png")));
  // The typed text replaces the selected "Alma".
  for (char C : std::string("Körte")) TypeChar(F->Form.get(), C);
  Key(F->Form.get(), Qt::Key_Return);
  EXPECT_FALSE(V->IsEditing());
  EXPECT_EQ(A->Text(), "Körte");
  EXPECT_TRUE(V->Focused());

  // Escape cancels: the log shows a second "editing Körte" but no "edited" line.
  A->EditText();
  TypeChar(F->Form.get(), 'X');
  Key(F->Form.get(), Qt::Key_Escape);
  EXPECT_EQ(A->Text(), "Körte");
  A->EditText();
  for (char C : std::string("Barack")) TypeChar(F->Form.get(), C);
  // EndEdit(false) commits through OnEdited, which logs "edited Körte to Barack" and keeps the old
  // text; EndEdit(true) at 775 logs nothing.
  A->EndEdit(false);
  EXPECT_EQ(A->Text(), "Körte");

  // A slow second click on the selected node's text edits it; a refusal or ReadOnly does not.
  TPoint P = At(A);
  // A single click on the text of the node already selected starts editing only after a delay, so
  // the test waits for it.
  Click(V, P.X, P.Y);
  EXPECT_TRUE(WaitUntil([&] { return V->IsEditing(); }));
  A->EndEdit(true);
  Allow = false;
  // A refusal returns false after asking, as logged; with ReadOnly set, EditText returns false
  // without asking, and nothing more is logged.
  EXPECT_FALSE(A->EditText());
  V->SetReadOnly(true);
  Allow = true;
  EXPECT_FALSE(A->EditText());
  EXPECT_EQ(F->Log, (std::vector<std::string>{"change Alma", "editing Alma", "edited Alma to Körte", "editing Körte",
                                               "editing Körte", "edited Körte to Barack", "editing Körte",
                                               "editing Körte"}));
}

TEST(TreeView, ASlowClickPendingWhenTheViewGoesEditsNothing) {
  auto F = MakeTree({"Alma"});
  TTreeNode* A = F->View->Items()->Item(0);
  bool Asked = false;
  F->View->OnEditing = [&](TObject*, TTreeNode*, bool&) { Asked = true; };
  F->View->SetFocus();
  F->View->SetSelected(A);
  Click(F->View, At(A).X, At(A).Y);  // the timer of a slow second click runs
  // Destroying the form and view while the slow-click timer is pending must never reach OnEditing,
  // even after twice the double click interval.
  F.reset();
  EXPECT_FALSE(WaitUntil([&] { return Asked; }, 2 * QApplication::doubleClickInterval()));
}

TEST(TreeView, DraggingANodeWithinTheViewAndRefusedBetweenViews) {
  auto F = MakeTree({"p", "q", "r", "s"});
  TTreeView* V = F->View;
  // Owned by the same form and placed below V at y 170.
  auto* Other = new TTreeView(F->Form.get());
  Other->SetParent(F->Form.get());
  Other->SetBounds(10, 170, 200, 100);
  Other->Items()->Add(nullptr, "other");
  for (TTreeView* T : {V, Other}) {
    T->SetDragMode(dmAutomatic);
    // Drags between lists are refused; a drop puts the dragged node before the target.
    T->OnDragOver = [](TObject* Sender, TObject* Source, int, int, TDragState, bool& Accept) {
      // Accepts only drops onto the view the drag started in.
      Accept = Source == Sender;
    };
    T->OnDragDrop = [T, &F](TObject*, TObject* Source, int X, int Y) {
      auto* From = static_cast<TTreeView*>(Source);
      F->Log.push_back("drop on " + T->GetNodeAt(X, Y)->Text());
      // Moves the source's selected node before the drop target, or else before the node under the
      // point.
      From->Selected()->MoveTo(T->DropTarget() ? T->DropTarget() : T->GetNodeAt(X, Y), naInsert);
    };
    T->OnEndDrag = [&F](TObject*, TObject* Target, int, int) {
      // A null target means the drop was refused.
      F->Log.push_back(Target ? "end on target" : "end refused");
    };
  }
  QApplication::processEvents();
  const TPoint P = At(V->Items()->Item(0)), R = At(V->Items()->Item(2));
  // Pressing on p selects it; a 3-pixel move does not start the drag and an 8-pixel move does.
  MouseDown(V, P.X, P.Y);
  MouseMoveTo(V, P.X, P.Y + 3);
  EXPECT_FALSE(V->Dragging());
  MouseMoveTo(V, P.X, P.Y + 8);
  EXPECT_TRUE(V->Dragging());
  MouseMoveTo(V, R.X, R.Y);
  EXPECT_EQ(V->DropTarget(), V->Items()->Item(2));
  // Releasing over r moves p before it and logs "drop on r" and then "end on target".
  MouseUp(V, R.X, R.Y);
  EXPECT_FALSE(V->Dragging());
  EXPECT_EQ(V->DropTarget(), nullptr);
  EXPECT_EQ(Outline(*V), "q p r s");

  // Onto the other view: refused, nothing moves.
  const TPoint O = At(Other->Items()->Item(0));
  // The mouse helpers keep addressing V, so Other's point is shifted into V's coordinates by the
  // difference of the two positions, here by 160 in y.
  const TPoint OInV{O.X + Other->Left() - V->Left(), O.Y + Other->Top() - V->Top()};
  const TPoint S = At(V->Items()->Item(3));
  MouseDown(V, S.X, S.Y);
  MouseMoveTo(V, S.X + 10, S.Y);
  MouseMoveTo(V, OInV.X, OInV.Y);
  // Other marks a drop target even though OnDragOver refuses the drop.
  EXPECT_EQ(Other->DropTarget(), Other->Items()->Item(0));
  // The refused drop logs "end refused" only; "change s" came from pressing on s.
  MouseUp(V, OInV.X, OInV.Y);
  EXPECT_EQ(Other->DropTarget(), nullptr);
  EXPECT_EQ(Outline(*V), "q p r s");
  EXPECT_EQ(Outline(*Other), "other");
  EXPECT_EQ(F->Log, (std::vector<std::string>{"change p", "drop on r", "end on target", "change s", "end refused"}));
}

TEST(TreeView, Gallery) {
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, 420, 170);
  Form->SetColor(clBtnFace);
  TImageList* Images = new TImageList(Form.get());
  // Two 16x16 pictures on fuchsia, a yellow one and a blue one, each framed in black; AddMasked
  // takes fuchsia as the mask colour.
  for (TColor C : {clYellow, clBlue}) {
    TBitmap B;
    B.SetSize(16, 16);
    B.Canvas()->Brush()->SetColor(clFuchsia);
    B.Canvas()->FillRect(Rect(0, 0, 16, 16));
    B.Canvas()->Brush()->SetColor(C);
    B.Canvas()->Pen()->SetColor(clBlack);
    B.Canvas()->Rectangle(Rect(2, 3, 14, 13));
    Images->AddMasked(&B, clFuchsia);
  }
  auto* T = new TTreeView(Form.get());
  T->SetParent(Form.get());
  T->SetBounds(8, 8, 200, 150);
  T->SetImages(Images);
  // With HideSelection off, the selection shows without the focus.
  T->SetHideSelection(false);
  TTreeNode* Root = T->Items()->Add(nullptr, "Mentések");
  for (const char* S : {"Napi", "Heti", "Havi"}) {
    TTreeNode* N = T->Items()->AddChild(Root, S);
    N->SetImageIndex(1);
    N->SetSelectedIndex(1);
    T->Items()->AddChild(N, "c:\\adat\\*.*");
  }
  // The root and its second child are opened, and that child's own child is selected.
  Root->Expand(false);
  Root->Item(1)->Expand(false);
  T->SetSelected(Root->Item(1)->Item(0));
  T->Items()->Add(nullptr, "Események");
  auto* Flat = new TTreeView(Form.get());
  Flat->SetParent(Form.get());
  Flat->SetBounds(216, 8, 196, 150);
  // The second view has no root buttons and no lines.
  Flat->SetShowRoot(false);
  Flat->SetShowLines(false);
  for (const char* S : {"c:\\adat\\*.dbf", "d:\\szamla", "e:\\mentes\\egy.txt"}) Flat->Items()->Add(nullptr, S);
  Flat->SetSelected(Flat->Items()->Item(1));
  Flat->SetDropTarget(Flat->Items()->Item(2));
  auto Shot = SnapshotControl(Form.get());
  SaveBitmapAsPng(Shot.get(), ShotFile("gallery-tree.png"));
  // Count maps a rectangle of the view into form coordinates with InForm and counts the pixels of
  // Color in it.
  auto Count = [&](TCustomTreeView* View, const TRect& R, TColor Color) {
    return CountPixels(Shot.get(), InForm(View, Form.get(), R), Color);
  };
  // The pictures are drawn through their mask, each child of the root with
  // its blue one; the selection shows without the focus, on the face colour.
  EXPECT_EQ(CountPixels(Shot.get(), Form->ClientRect(), clFuchsia), 0);
  // The rectangle from (2,3) to (14,13) is 12x10; without its one-pixel black frame that leaves
  // 10x8 blue pixels.
  for (int I = 0; I < 3; ++I) EXPECT_EQ(Count(T, Root->Item(I)->DisplayRect(false), clBlue), 10 * 8) << I;
  const TRect Selected = Root->Item(1)->Item(0)->DisplayRect(true);
  // Every pixel of the selected text that is not black text is face colour, so the selection is
  // drawn on the face colour.
  EXPECT_EQ(Count(T, Selected, clBtnFace), Selected.Width() * Selected.Height() - Count(T, Selected, clBlack));
  EXPECT_EQ(Count(T, Root->Item(0)->DisplayRect(true), clBtnFace), 0);
  // Dotted lines in the first view, none in the second; there the drop
  // target is highlighted and hides the selection.
  EXPECT_GT(Count(T, T->ClientRect(), clBtnShadow), 40);
  EXPECT_EQ(Count(Flat, Flat->ClientRect(), clBtnShadow), 0);
  const TRect Target = Flat->Items()->Item(2)->DisplayRect(true);
  // The drop target's text is all highlight except its highlight-text pixels.
  EXPECT_EQ(Count(Flat, Target, clHighlight),
            Target.Width() * Target.Height() - Count(Flat, Target, clHighlightText));
  // The selected item shows neither face colour nor highlight, because the drop target hides the
  // selection.
  EXPECT_EQ(Count(Flat, Flat->Items()->Item(1)->DisplayRect(false), clBtnFace), 0);
  EXPECT_EQ(Count(Flat, Flat->Items()->Item(1)->DisplayRect(false), clHighlight), 0);
}

}  // namespace
}  // namespace vx
