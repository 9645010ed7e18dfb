// The tree view of ComCtrls.h: nodes, their rows, painting, the user's
// mouse and keys, editing in place and dragging.

#include <algorithm>

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Finally.h"
#include "rtl/Format.h"
#include "ui/ComCtrls.h"
#include "ui/DrawUtils.h"
#include "ui/Forms.h"
#include "ui/ImgList.h"
#include "ui/QtBridge.h"
#include "ui/ScrollFrame.h"

namespace vx {

namespace {

// A press must move this many pixels on either axis before an automatic drag starts (see the
// WM_MOUSEMOVE case of WMMouse).
constexpr int DragThreshold = 5;
// Side of the square expand button in pixels; LayoutOf centres it on LinesX and on the row's
// middle.
constexpr int ButtonSize = 9;

// Measures on a scratch canvas, so row heights can be taken without a window; the sample holds a
// tall letter and a descending one.
int LineHeightOf(TFont* Font) {
  TCanvas C;
  C.SetFont(Font);
  return C.TextHeight("Wg");
}

int TextWidthOf(TFont* Font, const std::string& Text) {
  TCanvas C;
  C.SetFont(Font);
  return C.TextWidth(Text);
}

}  // namespace

// Pixel rectangles of one row in client coordinates, built by LayoutOf and shared by hit tests,
// painting, DisplayRect and the label editor.
struct TCustomTreeView::TRowLayout {
  TRect Row;     // the whole row
  int LinesX;    // the middle of the node's own indent column (its button and line)
  TRect Button;  // empty when none
  TRect Icon;    // empty when none
  TRect Label;   // the text with its margin
};

// --- TTreeNode -------------------------------------------------------------------------------------

VX_CLASS_IMPL(TTreeNode) {}

TTreeNode::TTreeNode(TTreeNodes* AOwner) : FOwner(AOwner) {}

// A node owns its children: deleting one deletes its whole subtree, depth first.
TTreeNode::~TTreeNode() {
  for (TTreeNode* Child : FChildren) delete Child;
}

TCustomTreeView* TTreeNode::TreeView() const { return FOwner ? FOwner->Owner() : nullptr; }

// The hidden root held by TTreeNodes has no FParent, so a top-level node reports no parent here
// while its FParent still points at the root.
TTreeNode* TTreeNode::Parent() const { return FParent && FParent->FParent ? FParent : nullptr; }

void TTreeNode::SetText(const std::string& Value) {
  FText = Value;
  if (TCustomTreeView* V = TreeView()) V->Invalidate();
}

void TTreeNode::SetImageIndex(int Value) {
  FImageIndex = Value;
  if (TCustomTreeView* V = TreeView()) V->Invalidate();
}

void TTreeNode::SetSelectedIndex(int Value) {
  FSelectedIndex = Value;
  if (TCustomTreeView* V = TreeView()) V->Invalidate();
}

TTreeNode* TTreeNode::Item(int Index) const {
  // Out of range throws EListError with the index in its message.
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  return FChildren[Index];
}

// Linear search of the parent's child list; the root and detached nodes return -1.
int TTreeNode::Index() const {
  if (!FParent) return -1;
  const auto& S = FParent->FChildren;
  return static_cast<int>(std::find(S.begin(), S.end(), this) - S.begin());
}

// Counts steps back through GetPrev in document order: the first top-level node gives 0, its first
// child 1. The cost grows with the node's position.
int TTreeNode::AbsoluteIndex() const {
  int I = -1;
  for (const TTreeNode* N = this; N; N = N->GetPrev()) ++I;
  return I;
}

int TTreeNode::Level() const {
  // Starts at -1 so the hidden root does not count: a top-level node is level 0 and its child
  // level 1.
  int L = -1;
  for (const TTreeNode* P = FParent; P; P = P->FParent) ++L;
  return L;
}

void TTreeNode::SetHasChildren(bool Value) {
  FHasChildren = Value;
  // The flag can add or remove a button and rows, so the view recomputes rows and scroll range
  // instead of only repainting.
  if (TCustomTreeView* V = TreeView()) V->TreeChanged();
}

TTreeNode* TTreeNode::GetNextSibling() const {
  if (!FParent) return nullptr;
  const int I = Index();
  return I + 1 < FParent->Count() ? FParent->FChildren[I + 1] : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  if (!FParent) return nullptr;
  const int I = Index();
  return I > 0 ? FParent->FChildren[I - 1] : nullptr;
}

// Pre-order step: the first child if any, else the next sibling of this node or of the nearest
// ancestor that has one. The loop stops at the root, which has no FParent.
TTreeNode* TTreeNode::GetNext() const {
  if (!FChildren.empty()) return FChildren.front();
  for (const TTreeNode* N = this; N && N->FParent; N = N->FParent)
    if (TTreeNode* S = N->GetNextSibling()) return S;
  return nullptr;
}

// Inverse of GetNext, ignoring expansion: the deepest last descendant of the previous sibling,
// else the parent (nullptr for a top-level node).
TTreeNode* TTreeNode::GetPrev() const {
  TTreeNode* S = GetPrevSibling();
  if (!S) return Parent();
  while (!S->FChildren.empty()) S = S->FChildren.back();
  return S;
}

// Goes by the view's row list, so expansion counts: nullptr on the last row, inside a collapsed
// branch or without a view.
TTreeNode* TTreeNode::GetNextVisible() const {
  TCustomTreeView* V = TreeView();
  if (!V || !IsVisible()) return nullptr;
  const auto& R = V->Rows();
  const int Row = V->RowOf(this);
  return Row >= 0 && Row + 1 < static_cast<int>(R.size()) ? R[Row + 1] : nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() const {
  TCustomTreeView* V = TreeView();
  if (!V || !IsVisible()) return nullptr;
  const int Row = V->RowOf(this);
  return Row > 0 ? V->Rows()[Row - 1] : nullptr;
}

bool TTreeNode::HasAsParent(const TTreeNode* Value) const {
  if (!Value) return false;
  // Walks Parent() upward, so the hidden root never matches and a node is not its own parent.
  for (const TTreeNode* P = Parent(); P; P = P->Parent())
    if (P == Value) return true;
  return false;
}

void TTreeNode::SetExpanded(bool Value) {
  if (Value) Expand(false);
  else Collapse(false);
}

// Expands only a node with children that OnExpanding allows; the rows are marked stale before
// OnExpanded fires, so the handler sees the new rows. Recursion goes on even when this node was
// refused or already open, over a copy of the child list.
void TTreeNode::Expand(bool Recurse) {
  TCustomTreeView* V = TreeView();
  if (!FExpanded && HasChildren() && (!V || V->CanExpand(this))) {
    FExpanded = true;
    if (V) {
      V->TreeChanged();
      V->Expand(this);
    }
  }
  if (Recurse)
    for (TTreeNode* C : std::vector<TTreeNode*>(FChildren)) C->Expand(true);
}

// Collapse runs OnCollapsing first; with Recurse the descendants are collapsed too, so the subtree
// reopens collapsed level by level.
void TTreeNode::Collapse(bool Recurse) {
  TCustomTreeView* V = TreeView();
  if (FExpanded && (!V || V->CanCollapse(this))) {
    FExpanded = false;
    if (V) {
      V->TreeChanged();
      // A selection hidden by the collapse moves to the collapsed node.
      if (V->FSelected && V->FSelected->HasAsParent(this)) V->SelectNode(this);
      V->Collapse(this);
    }
  }
  if (Recurse)
    for (TTreeNode* C : std::vector<TTreeNode*>(FChildren)) C->Collapse(true);
}

// A node is visible when every ancestor below the hidden root is expanded; a top-level node always
// is.
bool TTreeNode::IsVisible() const {
  for (const TTreeNode* P = Parent(); P; P = P->Parent())
    if (!P->FExpanded) return false;
  return true;
}

void TTreeNode::MakeVisible() {
  // Expands from the nearest ancestor upward; one that OnExpanding refuses stays closed, and
  // ScrollIntoView then does nothing because the node has no row.
  for (TTreeNode* P = Parent(); P; P = P->Parent()) P->Expand(false);
  if (TCustomTreeView* V = TreeView()) V->ScrollIntoView(this);
}

bool TTreeNode::Selected() const {
  TCustomTreeView* V = TreeView();
  return V && V->FSelected == this;
}

// Setting goes through the view so OnChanging may refuse; clearing acts only when this node is the
// selected one.
void TTreeNode::SetSelected(bool Value) {
  TCustomTreeView* V = TreeView();
  if (!V) return;
  if (Value) V->SetSelected(this);
  else if (V->FSelected == this) V->SetSelected(nullptr);
}

// Goes through the owner so selection, OnDeletion and the rows are updated.
void TTreeNode::Delete() { FOwner->Delete(this); }

void TTreeNode::DeleteChildren() {
  // The update count holds back TreeChanged until the last child is gone, and TFinally ends the
  // update even when a handler throws; deleting from the back avoids shifting the child vector.
  FOwner->BeginUpdate();
  TFinally Done([this] { FOwner->EndUpdate(); });
  while (!FChildren.empty()) FChildren.back()->Delete();
}

// Refuses a move under its own descendant, which would cut the subtree off the root, and a move to
// another owner; a null Destination places the node at the top level according to Mode.
void TTreeNode::MoveTo(TTreeNode* Destination, TNodeAttachMode Mode) {
  if (Destination == this) return;
  if (Destination && Destination->HasAsParent(this))
    throw EInvalidOperation("Cannot move a tree node into its own subtree");
  if (Destination && Destination->FOwner != FOwner)
    throw EInvalidOperation("Cannot move a tree node to another tree view");
  FOwner->Detach(this);
  FOwner->Attach(this, Destination, Mode);
  if (TCustomTreeView* V = TreeView()) V->TreeChanged();
}

// Returns whether editing started; ReadOnly, OnEditing or OnChanging can stop StartEdit.
bool TTreeNode::EditText() {
  TCustomTreeView* V = TreeView();
  if (!V) return false;
  V->StartEdit(this);
  return V->FEditNode == this;
}

void TTreeNode::EndEdit(bool Cancel) {
  TCustomTreeView* V = TreeView();
  if (V && V->FEditNode == this) V->EditorDone(Cancel);
}

// Empty when the node has no row (collapsed away or no view); otherwise client pixels, which lie
// above or below the client area when the node is scrolled out.
TRect TTreeNode::DisplayRect(bool TextOnly) const {
  TCustomTreeView* V = TreeView();
  const int Row = V ? V->RowOf(this) : -1;
  if (Row < 0) return {};
  const auto L = V->LayoutOf(this, Row);
  return TextOnly ? L.Label : L.Row;
}

// --- TTreeNodes ------------------------------------------------------------------------------------

VX_CLASS_IMPL(TTreeNodes) {}

TTreeNodes::TTreeNodes(TCustomTreeView* AOwner) : FOwner(AOwner), FRoot(new TTreeNode(this)) {
  FRoot->FExpanded = true;
}

// Destroying FRoot deletes every node through the TTreeNode destructor.
TTreeNodes::~TTreeNodes() = default;

// Counts by a full pre-order walk, so it is linear in the number of nodes.
int TTreeNodes::Count() const {
  int N = 0;
  for (const TTreeNode* P = GetFirstNode(); P; P = P->GetNext()) ++N;
  return N;
}

// The index runs in pre-order over all nodes, expanded or not; a negative index or one past the
// end throws EListError.
TTreeNode* TTreeNodes::Item(int Index) const {
  TTreeNode* P = Index >= 0 ? GetFirstNode() : nullptr;
  for (int I = 0; P && I < Index; ++I) P = P->GetNext();
  if (!P) throw EListError(Format("List index out of bounds (%d)", {Index}));
  return P;
}

TTreeNode* TTreeNodes::GetFirstNode() const { return FRoot->GetFirstChild(); }

// The child modes put Node under Relative (or at the top level when null), last or first; the
// sibling modes use Relative's parent, and naInsert places Node just before Relative. Example:
// Relative at index 2 with naInsert gives At 2 and moves Relative to 3. Nothing is notified here.
void TTreeNodes::Attach(TTreeNode* Node, TTreeNode* Relative, TNodeAttachMode Mode) {
  TTreeNode* Parent;
  size_t At;
  if (Mode == naAddChild || Mode == naAddChildFirst) {
    Parent = Relative ? Relative : FRoot.get();
    At = Mode == naAddChild ? Parent->FChildren.size() : 0;
  } else {
    Parent = Relative ? Relative->FParent : FRoot.get();
    if (Mode == naAdd) At = Parent->FChildren.size();
    else if (Mode == naAddFirst) At = 0;
    else At = Relative ? static_cast<size_t>(Relative->Index()) : Parent->FChildren.size();
  }
  Parent->FChildren.insert(Parent->FChildren.begin() + static_cast<std::ptrdiff_t>(At), Node);
  Node->FParent = Parent;
}

void TTreeNodes::Detach(TTreeNode* Node) {
  // Unlinks without notifying; callers follow with Attach or delete and then TreeChanged.
  if (!Node->FParent) return;
  std::erase(Node->FParent->FChildren, Node);
  Node->FParent = nullptr;
}

TTreeNode* TTreeNodes::AddNode(TTreeNode* Relative, const std::string& S, void* Ptr, TNodeAttachMode Mode) {
  // Every Add and Insert helper comes here; a Relative from another node list is refused before
  // any node is made.
  if (Relative && Relative->FOwner != this) throw EInvalidOperation("Invalid tree node");
  auto* Node = new TTreeNode(this);
  Node->FText = S;
  Node->FData = Ptr;
  Attach(Node, Relative, Mode);
  if (FOwner) FOwner->TreeChanged();
  return Node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const std::string& S) { return AddNode(Sibling, S, nullptr, naAdd); }
TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr) {
  return AddNode(Sibling, S, Ptr, naAdd);
}
TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const std::string& S) {
  return AddNode(Sibling, S, nullptr, naAddFirst);
}
TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const std::string& S) {
  return AddNode(Parent, S, nullptr, naAddChild);
}
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr) {
  return AddNode(Parent, S, Ptr, naAddChild);
}
TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const std::string& S) {
  return AddNode(Parent, S, nullptr, naAddChildFirst);
}
TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const std::string& S) {
  return AddNode(Sibling, S, nullptr, naInsert);
}
TTreeNode* TTreeNodes::InsertObject(TTreeNode* Sibling, const std::string& S, void* Ptr) {
  return AddNode(Sibling, S, Ptr, naInsert);
}

void TTreeNodes::Delete(TTreeNode* Node) {
  // Null, foreign and detached nodes, the root among them, are ignored. The selection is cleared
  // before NodeRemoving fires OnDeletion, so no handler finds a selected node that is about to be
  // freed; the new one is set directly and reported through Change without asking OnChanging.
  if (!Node || Node->FOwner != this || !Node->FParent) return;
  TCustomTreeView* V = FOwner;
  // A selection that goes with the node moves to its next sibling, else
  // its previous one, else its parent (none while clearing).
  bool SelectionGone = false;
  TTreeNode* NewSelection = nullptr;
  if (V && V->FSelected && (V->FSelected == Node || V->FSelected->HasAsParent(Node))) {
    SelectionGone = true;
    if (!V->FClearing) {
      NewSelection = Node->GetNextSibling();
      if (!NewSelection) NewSelection = Node->GetPrevSibling();
      if (!NewSelection) NewSelection = Node->Parent();
    }
    V->FSelected = nullptr;
  }
  if (V) V->NodeRemoving(Node);
  Detach(Node);
  delete Node;
  if (!V) return;
  V->TreeChanged();
  if (SelectionGone && !V->FClearing) {
    V->FSelected = NewSelection;
    V->Change(NewSelection);
  }
}

void TTreeNodes::Clear() {
  // Without a view the top-level subtrees are just deleted. With one, FClearing stops Delete from
  // choosing a new selection each time, and the update count folds all the TreeChanged calls into
  // one when the last node is gone.
  if (!FOwner) {
    for (TTreeNode* C : FRoot->FChildren) delete C;
    FRoot->FChildren.clear();
    return;
  }
  FOwner->FClearing = true;
  TFinally Done([this] { FOwner->FClearing = false; });
  BeginUpdate();
  TFinally Update([this] { EndUpdate(); });
  while (TTreeNode* N = FRoot->GetLastChild()) Delete(N);
}

void TTreeNodes::BeginUpdate() { ++FUpdateCount; }

// Unbalanced calls are ignored; only the outermost one updates the view.
void TTreeNodes::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FOwner) FOwner->TreeChanged();
}

// --- TCustomTreeView: nodes and rows -------------------------------------------------------------------

VX_CLASS_IMPL(TCustomTreeView) {
  P.Prop("BorderStyle", &TCustomTreeView::BorderStyle, &TCustomTreeView::SetBorderStyle).Default(bsSingle);
  P.Prop("DragMode", &TCustomTreeView::DragMode, &TCustomTreeView::SetDragMode).Default(dmManual);
  P.Prop("HideSelection", &TCustomTreeView::HideSelection, &TCustomTreeView::SetHideSelection).Default(true);
  P.Prop("Images", &TCustomTreeView::Images, &TCustomTreeView::SetImages);
  P.Prop("Indent", &TCustomTreeView::Indent, &TCustomTreeView::SetIndent).Default(19);
  P.Prop("ReadOnly", &TCustomTreeView::ReadOnly, &TCustomTreeView::SetReadOnly).Default(false);
  P.Prop("RightClickSelect", &TCustomTreeView::RightClickSelect, &TCustomTreeView::SetRightClickSelect)
      .Default(false);
  P.Prop("ShowButtons", &TCustomTreeView::ShowButtons, &TCustomTreeView::SetShowButtons).Default(true);
  P.Prop("ShowLines", &TCustomTreeView::ShowLines, &TCustomTreeView::SetShowLines).Default(true);
  P.Prop("ShowRoot", &TCustomTreeView::ShowRoot, &TCustomTreeView::SetShowRoot).Default(true);
  P.Prop("TabStop", &TCustomTreeView::TabStop, &TCustomTreeView::SetTabStop).Default(true);
  P.Prop("OnChange", &TCustomTreeView::OnChange);
  P.Prop("OnChanging", &TCustomTreeView::OnChanging);
  P.Prop("OnCollapsed", &TCustomTreeView::OnCollapsed);
  P.Prop("OnCollapsing", &TCustomTreeView::OnCollapsing);
  P.Prop("OnDeletion", &TCustomTreeView::OnDeletion);
  P.Prop("OnDragDrop", &TCustomTreeView::OnDragDrop);
  P.Prop("OnDragOver", &TCustomTreeView::OnDragOver);
  P.Prop("OnEdited", &TCustomTreeView::OnEdited);
  P.Prop("OnEditing", &TCustomTreeView::OnEditing);
  P.Prop("OnEndDrag", &TCustomTreeView::OnEndDrag);
  P.Prop("OnExpanded", &TCustomTreeView::OnExpanded);
  P.Prop("OnExpanding", &TCustomTreeView::OnExpanding);
  P.Prop("OnGetImageIndex", &TCustomTreeView::OnGetImageIndex);
  P.Prop("OnGetSelectedIndex", &TCustomTreeView::OnGetSelectedIndex);
}

VX_CLASS_IMPL(TTreeView) {}

TCustomTreeView::TCustomTreeView(TComponent* AOwner)
    : TScrollFrameControl(AOwner), FItems(std::make_unique<TTreeNodes>(this)), FImageLink(std::make_unique<TChangeLink>()) {
  FControlStyle.Exclude(csSetCaption).Include(csOpaque);
  FImageLink->OnChange = [this](TObject* Sender) { ImagesChanged(Sender); };
  SetBounds(Left(), Top(), 121, 97);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
}

TCustomTreeView::~TCustomTreeView() {
  Destroying();
  // The editor goes before the nodes so it never refers to a freed node.
  if (FEditor) {
    FEditor->Detach();
    FEditor = nullptr;
  }
  FItems->FOwner = nullptr;  // no events while the nodes go
  FItems->Clear();
  DestroyHandle();
}

const std::vector<TTreeNode*>& TCustomTreeView::Rows() const {
  // Rebuilt lazily after TreeChanged marks the cache stale: a pre-order walk that enters children
  // only of expanded nodes, climbing to the nearest ancestor with a next sibling and ending at the
  // top. Example: A expanded with A1 and A2, then B, gives A, A1, A2, B.
  if (!FRowsValid) {
    FRows.clear();
    for (TTreeNode* N = FItems->GetFirstNode(); N;) {
      FRows.push_back(N);
      if (N->FExpanded && !N->FChildren.empty()) {
        N = N->FChildren.front();
        continue;
      }
      while (N && !N->GetNextSibling()) N = N->Parent();
      if (N) N = N->GetNextSibling();
    }
    FRowsValid = true;
  }
  return FRows;
}

// Linear search of the row list; -1 for a node not shown.
int TCustomTreeView::RowOf(const TTreeNode* Node) const {
  const auto& R = Rows();
  auto It = std::find(R.begin(), R.end(), Node);
  return It == R.end() ? -1 : static_cast<int>(It - R.begin());
}

int TCustomTreeView::RowHeight() const {
  // Text height plus 3 pixels, raised to the image height when an image list is set.
  int H = LineHeightOf(Font()) + 3;
  if (FImages) H = std::max(H, FImages->Height());
  return H;
}

// Whole rows only, and never fewer than 1, so paging always moves.
int TCustomTreeView::RowsPerPage() const { return std::max(1, ClientHeight() / std::max(1, RowHeight())); }

// Row is the index in Rows() and Top is relative to FTopRow, so rows above the scroll position get
// negative tops. Example with Indent 19, ShowRoot and level 0: X is 21, LinesX is 21 - 9 - 2 = 10,
// and the button spans 6 to 15.
TCustomTreeView::TRowLayout TCustomTreeView::LayoutOf(const TTreeNode* Node, int Row) const {
  TRowLayout L;
  const int H = RowHeight();
  const int Top = (Row - FTopRow) * H;
  L.Row = Rect(0, Top, ClientWidth(), Top + H);
  const int Columns = Node->Level() + (FShowRoot ? 1 : 0);
  const int X = Columns * FIndent + 2;
  L.LinesX = X - FIndent / 2 - 2;
  // Without ShowRoot a top-level node has no column of its own, so it gets no button.
  L.Button = (FShowButtons && Node->HasChildren() && (FShowRoot || Node->Level() > 0))
                 ? Bounds(L.LinesX - ButtonSize / 2, Top + (H - ButtonSize) / 2, ButtonSize, ButtonSize)
                 : TRect{};
  int TextX = X;
  if (FImages) {
    L.Icon = Bounds(X, Top + (H - FImages->Height()) / 2, FImages->Width(), FImages->Height());
    TextX = L.Icon.Right + 1;
  }
  // Four pixels wider than the text; DrawNode writes the text 2 pixels in.
  L.Label = Rect(TextX, Top, TextX + TextWidthOf(Font(), Node->FText) + 4, Top + H);
  return L;
}

void TCustomTreeView::TreeChanged() {
  // Outside an update or destruction the top row is clamped to the new row count before bars and
  // paint. Example: 10 rows at 4 per page gives a MaxTop of 6.
  FRowsValid = false;
  if (FItems->FUpdateCount > 0 || ComponentState().Contains(csDestroying)) return;
  const int MaxTop = std::max(0, static_cast<int>(Rows().size()) - RowsPerPage());
  FTopRow = std::clamp(FTopRow, 0, MaxTop);
  UpdateScrollBars();
  Invalidate();
}

void TCustomTreeView::UpdateScrollBars() {
  TScrollFrame* Bars = Frame();
  if (!Bars) return;
  const int N = static_cast<int>(Rows().size()), Page = RowsPerPage();
  // Only a vertical bar is used: its range runs 0 to N - Page, one page is Page rows, and it shows
  // only when rows overflow.
  Bars->SetBar(false, false, 0, 1, 0);
  Bars->SetBar(true, N > Page, std::max(0, N - Page), Page, FTopRow);
}

void TCustomTreeView::ScrollTo(int TopRow) {
  // Clamped as in TreeChanged; an open editor is closed with its text kept, since it would no
  // longer sit on its row.
  const int MaxTop = std::max(0, static_cast<int>(Rows().size()) - RowsPerPage());
  TopRow = std::clamp(TopRow, 0, MaxTop);
  if (TopRow == FTopRow) return;
  FTopRow = TopRow;
  if (FEditor) EditorDone(false);
  UpdateScrollBars();
  Invalidate();
}

// Scrolls as little as needed: up so the row comes first, or down so it comes last. Example: 4
// rows per page, top 0 and row 6 give a top of 3.
void TCustomTreeView::ScrollIntoView(const TTreeNode* Node) {
  const int Row = RowOf(Node);
  if (Row < 0) return;
  if (Row < FTopRow) ScrollTo(Row);
  else if (Row >= FTopRow + RowsPerPage()) ScrollTo(Row - RowsPerPage() + 1);
}

TTreeNode* TCustomTreeView::TopItem() const {
  const auto& R = Rows();
  // nullptr when there are no rows.
  return FTopRow < static_cast<int>(R.size()) ? R[FTopRow] : nullptr;
}

void TCustomTreeView::SetTopItem(TTreeNode* Value) {
  // Only a node of this view whose ancestors are all expanded, so RowOf gives a real row.
  if (Value && Value->TreeView() == this && Value->IsVisible()) ScrollTo(RowOf(Value));
}

// --- Selection and events -----------------------------------------------------------------------------

bool TCustomTreeView::CanChange(TTreeNode* Node) {
  bool Allow = true;
  if (OnChanging) OnChanging(this, Node, Allow);
  return Allow;
}

void TCustomTreeView::Change(TTreeNode* Node) {
  if (OnChange) OnChange(this, Node);
}

bool TCustomTreeView::SelectNode(TTreeNode* Node) {
  // Re-selecting the current node succeeds without events; OnChanging may refuse. The editor
  // closes with its text kept, the node is made visible, and OnChange fires last.
  if (Node == FSelected) return true;
  if (!CanChange(Node)) return false;
  if (FEditor) EditorDone(false);
  FSelected = Node;
  if (Node) Node->MakeVisible();
  Invalidate();
  Change(Node);
  return true;
}

void TCustomTreeView::SetSelected(TTreeNode* Value) {
  if (Value && Value->TreeView() != this) return;
  SelectNode(Value);
}

void TCustomTreeView::NodeRemoving(TTreeNode* Node) {
  // Depth first: the children's OnDeletion before their parent's.
  for (TTreeNode* C : std::vector<TTreeNode*>(Node->FChildren)) NodeRemoving(C);
  // Each view pointer to a node about to be freed is cleared, and an edit of it is cancelled,
  // before OnDeletion fires.
  if (FEditNode == Node) EditorDone(true);
  if (FDropTarget == Node) FDropTarget = nullptr;
  if (FPressNode == Node) FPressNode = nullptr;
  Delete(Node);
}

void TCustomTreeView::Delete(TTreeNode* Node) {
  if (OnDeletion) OnDeletion(this, Node);
}

bool TCustomTreeView::CanExpand(TTreeNode* Node) {
  bool Allow = true;
  if (OnExpanding) OnExpanding(this, Node, Allow);
  return Allow;
}

void TCustomTreeView::Expand(TTreeNode* Node) {
  if (OnExpanded) OnExpanded(this, Node);
}

bool TCustomTreeView::CanCollapse(TTreeNode* Node) {
  bool Allow = true;
  if (OnCollapsing) OnCollapsing(this, Node, Allow);
  return Allow;
}

void TCustomTreeView::Collapse(TTreeNode* Node) {
  if (OnCollapsed) OnCollapsed(this, Node);
}

void TCustomTreeView::GetImageIndex(TTreeNode* Node) {
  // DrawNode calls this before drawing an unselected node, so a handler can set its image index on
  // demand.
  if (OnGetImageIndex) OnGetImageIndex(this, Node);
}

void TCustomTreeView::GetSelectedIndex(TTreeNode* Node) {
  if (OnGetSelectedIndex) OnGetSelectedIndex(this, Node);
}

bool TCustomTreeView::ToggleNode(TTreeNode* Node) {
  // False for null or childless nodes; otherwise expansion flips, which the events may still
  // refuse.
  if (!Node || !Node->HasChildren()) return false;
  Node->SetExpanded(!Node->FExpanded);
  return true;
}

void TCustomTreeView::FullExpand() {
  // Walks only the top-level nodes; Expand(true) covers each subtree.
  for (TTreeNode* N = FItems->GetFirstNode(); N; N = N->GetNextSibling()) N->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  for (TTreeNode* N = FItems->GetFirstNode(); N; N = N->GetNextSibling()) N->Collapse(true);
}

// --- Properties ----------------------------------------------------------------------------------------

void TCustomTreeView::SetImages(TCustomImageList* Value) {
  // When the link changes, row height and layout may change, so rows are recomputed.
  if (LinkImageList(this, FImages, Value, FImageLink.get())) TreeChanged();
}

void TCustomTreeView::ImagesChanged(TObject*) { TreeChanged(); }

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Drops the pointer when the linked image list is freed, so painting never reaches it.
  if (Operation == opRemove && AComponent == FImages) {
    FImages = nullptr;
    TreeChanged();
  }
}

void TCustomTreeView::SetIndent(int Value) {
  // Negative indents are ignored; a repaint is enough because rows and row height do not depend on
  // the indent.
  if (Value < 0 || FIndent == Value) return;
  FIndent = Value;
  Invalidate();
}

void TCustomTreeView::SetShowLines(bool Value) {
  FShowLines = Value;
  Invalidate();
}

void TCustomTreeView::SetShowButtons(bool Value) {
  FShowButtons = Value;
  Invalidate();
}

void TCustomTreeView::SetShowRoot(bool Value) {
  FShowRoot = Value;
  Invalidate();
}

void TCustomTreeView::SetHideSelection(bool Value) {
  FHideSelection = Value;
  Invalidate();
}

void TCustomTreeView::SetDropTarget(TTreeNode* Value) {
  // DrawNode gives the drop target the strong highlight.
  if (FDropTarget == Value) return;
  FDropTarget = Value;
  Invalidate();
}

// --- Hit tests ------------------------------------------------------------------------------------------

THitTests TCustomTreeView::GetHitTestInfoAt(int X, int Y) const {
  // Outside the client area only the direction flags are returned, both in a corner. Inside, the
  // button zone covers the row's full height from 2 pixels left of the button to 2 right of it;
  // then come icon, label, the indent left of them and the space to the right.
  THitTests Result;
  if (X < 0) Result.Include(htToLeft);
  if (X >= ClientWidth()) Result.Include(htToRight);
  if (Y < 0) Result.Include(htAbove);
  if (Y >= ClientHeight()) Result.Include(htBelow);
  if (!Result.Empty()) return Result;
  // Integer division maps Y to a row: with 18-pixel rows, Y 40 at top row 5 is row 7.
  const int Row = FTopRow + Y / std::max(1, RowHeight());
  const auto& R = Rows();
  if (Row >= static_cast<int>(R.size())) return THitTests{htNowhere};
  const TRowLayout L = LayoutOf(R[Row], Row);
  const TPoint P{X, Y};
  if (!IsRectEmpty(L.Button) && X >= L.Button.Left - 2 && X < L.Button.Right + 2) return THitTests{htOnButton};
  if (!IsRectEmpty(L.Icon) && PtInRect(L.Icon, P)) return THitTests{htOnItem, htOnIcon};
  if (PtInRect(L.Label, P)) return THitTests{htOnItem, htOnLabel};
  if (X < (IsRectEmpty(L.Icon) ? L.Label.Left : L.Icon.Left)) return THitTests{htOnIndent};
  return THitTests{htOnRight};
}

TTreeNode* TCustomTreeView::GetNodeAt(int X, int Y) const {
  // Only the icon or the label counts as the node; indent and right-hand space give nullptr.
  if (!GetHitTestInfoAt(X, Y).Contains(htOnItem)) return nullptr;
  return Rows()[FTopRow + Y / std::max(1, RowHeight())];
}

// --- Editing in place ---------------------------------------------------------------------------------------

bool TCustomTreeView::CanEdit(TTreeNode* Node) {
  // ReadOnly refuses before OnEditing is asked.
  bool Allow = !FReadOnly;
  if (Allow && OnEditing) OnEditing(this, Node, Allow);
  return Allow;
}

void TCustomTreeView::Edit(TTreeNode* Node, std::string& S) {
  if (OnEdited) OnEdited(this, Node, S);
}

bool TCustomTreeView::IsEditing() const { return FEditor != nullptr; }

void TCustomTreeView::StartEdit(TTreeNode* Node) {
  // Ignored for a foreign node or the one already edited; another open edit closes with its text
  // kept. A scroll frame must exist to hold the editor. The node is made visible and selected
  // first, since the layout needs a real row and OnChanging may refuse.
  if (!Node || Node->TreeView() != this || FEditNode == Node) return;
  if (FEditor) EditorDone(false);
  if (!Frame() || !CanEdit(Node)) return;
  Node->MakeVisible();
  if (FSelected != Node && !SelectNode(Node)) return;
  const TRowLayout L = LayoutOf(Node, RowOf(Node));
  FEditNode = Node;
  // The editor is 16 pixels wider than the label and at least 40 pixels wide.
  FEditor = TLabelEditor::Open(this, Frame()->Client(),
                               Bounds(L.Label.Left, L.Label.Top, std::max(L.Label.Width() + 16, 40), L.Row.Height()),
                               Node->FText, [this](bool Cancel) { EditorDone(Cancel); });
}

void TCustomTreeView::EditorDone(bool Cancel) {
  // FEditor and FEditNode are cleared before any event, so a re-entrant call returns at once.
  // Cancel drops the text; otherwise OnEdited may change it before SetText stores it.
  if (!FEditor) return;
  TLabelEditor* E = FEditor;
  TTreeNode* Node = FEditNode;
  FEditor = nullptr;
  FEditNode = nullptr;
  std::string S = E->Close(Frame());
  Invalidate();
  if (Cancel || !Node) return;
  Edit(Node, S);
  Node->SetText(S);
}

// --- The window -----------------------------------------------------------------------------------------------

void TCustomTreeView::FrameScrolled(bool Vertical, int Position) {
  // Only vertical scrolling is used; Position is the new top row.
  if (Vertical) ScrollTo(Position);
}

void TCustomTreeView::DestroyWnd() {
  // The editor is closed with its text kept before the window goes.
  if (FEditor) EditorDone(false);
  inherited::DestroyWnd();
}

TRect TCustomTreeView::GetClientRect() const {
  const int B = FrameBorder();
  int W = std::max(0, Width() - 2 * B);
  const int H = std::max(0, Height() - 2 * B);
  // The bar's width is taken off whenever all rows together are taller than the client height.
  // Example: 20 rows of 18 pixels in a 300-pixel height lose BarSize.
  if (static_cast<int>(Rows().size()) * std::max(1, RowHeight()) > H) W = std::max(0, W - TScrollFrame::BarSize);
  return Rect(0, 0, W, H);
}

void TCustomTreeView::WMSize(TMessage& Message) {
  // The rows per page change with the height, so the top row is clamped and the bars reset.
  TreeChanged();
  inherited::WMSize(Message);
}

void TCustomTreeView::WMKillFocus(TMessage& Message) {
  inherited::WMKillFocus(Message);
  // Losing focus during a drag cancels it without a drop.
  if (FDragging) EndDrag(false);
}

void TCustomTreeView::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  // The font sets the row height, so layout and scroll range are redone.
  TreeChanged();
}

// --- Painting ------------------------------------------------------------------------------------------------------

namespace {

// The classic dotted line: every other pixel.
void DottedLine(TCanvas* C, int X1, int Y1, int X2, int Y2, TColor Color) {
  // The parity of X plus Y picks the first dot, so dots line up as a checker from row to row; the
  // end point is not drawn.
  if (X1 == X2) {
    for (int Y = Y1 + ((Y1 ^ X1) & 1); Y < Y2; Y += 2) C->SetPixels(X1, Y, Color);
  } else {
    for (int X = X1 + ((X1 ^ Y1) & 1); X < X2; X += 2) C->SetPixels(X, Y1, Color);
  }
}

}  // namespace

void TCustomTreeView::DrawNode(TCanvas* C, TTreeNode* Node, int Row) {
  // Everything is placed from LayoutOf: lines, button, image, label, focus rectangle.
  const TRowLayout L = LayoutOf(Node, Row);
  const int H = L.Row.Height(), MidY = L.Row.Top + H / 2;
  const TColor LineColor = clBtnShadow;
  // The lines: this node's stub and the vertical lines of the ancestors that have later siblings.
  if (FShowLines) {
    const bool OwnColumn = FShowRoot || Node->Level() > 0;
    if (OwnColumn) {
      // Horizontal stub from the node's column towards its icon or label.
      DottedLine(C, L.LinesX, MidY, L.LinesX + FIndent / 2 + 1, MidY, LineColor);
      // The vertical line starts at the middle for the very first top-level node and ends there
      // for a last sibling, so it never runs past the tree's ends.
      const bool First = !Node->GetPrevSibling() && !Node->Parent();
      DottedLine(C, L.LinesX, First ? MidY : L.Row.Top, L.LinesX, Node->GetNextSibling() ? L.Row.Bottom : MidY + 1,
                 LineColor);
    }
    int X = L.LinesX;
    // Each ancestor's column lies one indent further left; without ShowRoot the top-level ancestor
    // has no column, so the loop stops there.
    for (TTreeNode* P = Node->Parent(); P; P = P->Parent()) {
      X -= FIndent;
      if (!FShowRoot && !P->Parent()) break;
      if (P->GetNextSibling()) DottedLine(C, X, L.Row.Top, X, L.Row.Bottom, LineColor);
    }
  }
  if (!IsRectEmpty(L.Button)) {
    TRect B = L.Button;
    C->Brush()->SetColor(clWindow);
    C->FillRect(B);
    C->Brush()->SetColor(LineColor);
    C->FrameRect(B);
    // A minus always; the vertical stroke makes it a plus for a collapsed node.
    const int CX = B.Left + ButtonSize / 2, CY = B.Top + ButtonSize / 2;
    C->Pen()->SetColor(clWindowText);
    C->MoveTo(B.Left + 2, CY);
    C->LineTo(B.Right - 2, CY);
    if (!Node->FExpanded) {
      C->MoveTo(CX, B.Top + 2);
      C->LineTo(CX, B.Bottom - 2);
    }
  }
  const bool IsSelected = Node == FSelected;
  // While painting with csPaintCopy the view draws as unfocused.
  const bool Focus = Focused() && !ControlState().Contains(csPaintCopy);
  if (FImages) {
    // The event fires before each draw, so handlers can fill the index lazily.
    if (IsSelected) GetSelectedIndex(Node);
    else GetImageIndex(Node);
    const int Index = IsSelected ? Node->FSelectedIndex : Node->FImageIndex;
    FImages->Draw(C, L.Icon.Left, L.Icon.Top, Index, Enabled());
  }
  TRect Label = L.Label;
  C->SetFont(Font());
  C->Brush()->SetStyle(bsSolid);
  // Highlighted as the drop target, or when selected with no drop target shown and the view
  // focused or keeping its selection; focus or the drop target gives the strong colours, otherwise
  // the button face.
  const bool Hot = Node == FDropTarget || (IsSelected && !FDropTarget && (Focus || !FHideSelection));
  if (Hot) {
    const bool Strong = Node == FDropTarget || Focus;
    C->Brush()->SetColor(Strong ? clHighlight : clBtnFace);
    C->Font()->SetColor(Strong ? clHighlightText : clWindowText);
  } else {
    C->Brush()->SetColor(Color());
    if (!Enabled()) C->Font()->SetColor(clGrayText);
  }
  C->FillRect(Label);
  C->TextOut(Label.Left + 2, Label.Top + (H - LineHeightOf(Font())) / 2, Node->FText);
  if (IsSelected && Focus && !FDropTarget) {
    C->Brush()->SetColor(Color());
    C->Font()->SetColor(Font()->Color());
    C->DrawFocusRect(Label);
  }
}

void TCustomTreeView::Paint() {
  TCanvas* C = Canvas();
  const TRect Client = ClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color());
  C->FillRect(Client);
  const auto& R = Rows();
  // One row more than fits is drawn, so a partly shown last row is painted.
  const int Last = std::min(static_cast<int>(R.size()), FTopRow + RowsPerPage() + 1);
  for (int Row = FTopRow; Row < Last; ++Row) DrawNode(C, R[Row], Row);
}

// --- Mouse and keys ------------------------------------------------------------------------------------------------

void TCustomTreeView::WMMouse(TMessage& Message) {
  const int X = LoWord(Message.LParam), Y = HiWord(Message.LParam);
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      CancelSlowClick();  // a pending slow click is not one any more
      if (FEditor) EditorDone(false);
      // Read before focusing, so the click that gives focus never counts toward a slow-click edit.
      const bool WasFocused = Focused();
      if (CanFocus() && !Focused()) SetFocus();
      const THitTests Hit = GetHitTestInfoAt(X, Y);
      const int Row = FTopRow + Y / std::max(1, RowHeight());
      // The row under Y even off the label, so the button toggles its own row's node.
      TTreeNode* Node = Row >= 0 && Row < static_cast<int>(Rows().size()) ? Rows()[Row] : nullptr;
      FPressNode = nullptr;
      if (Hit.Contains(htOnButton)) {
        ToggleNode(Node);
      } else if (Hit.Contains(htOnItem)) {
        // Only a press on the text of a node already selected in a focused view can lead to an
        // edit on release.
        FPressWasSelected = Node == FSelected && WasFocused && Hit.Contains(htOnLabel);
        // A double click selects nothing; it toggles after the base handler runs.
        if (Message.Msg == WM_LBUTTONDOWN) {
          SelectNode(Node);
          FPressNode = Node;
          FPressPos = {X, Y};
        }
      }
      inherited::WMMouse(Message);
      if (Message.Msg == WM_LBUTTONDBLCLK && Hit.Contains(htOnItem)) ToggleNode(Node);
      // Returning here makes the base handler run once for these messages, as the other cases
      // reach it below.
      return;
    }
    case WM_RBUTTONDOWN:
      if (FRightClickSelect)
        if (TTreeNode* Node = GetNodeAt(X, Y)) SelectNode(Node);
      break;
    case WM_MOUSEMOVE:
      if (FDragging) {
        DragMoveTo(ClientToScreen({X, Y}));
      } else if (FPressNode && FDragMode == dmAutomatic && (Message.WParam & MK_LBUTTON) &&
                 (std::abs(X - FPressPos.X) >= DragThreshold || std::abs(Y - FPressPos.Y) >= DragThreshold)) {
        FDragging = true;
        FDragTarget = nullptr;
        FDragAccepted = false;
        FPressWasSelected = false;
        DragMoveTo(ClientToScreen({X, Y}));
      }
      break;
    case WM_LBUTTONUP:
      if (FDragging) {
        DragMoveTo(ClientToScreen({X, Y}));
        EndDrag(true);
      } else if (FPressNode && FPressWasSelected && GetNodeAt(X, Y) == FPressNode) {
        // A second, slow click on the selected node's text edits it, unless a double click follows.
        TTreeNode* Node = FPressNode;
        // The edit runs later and only if the node is still selected; a new press cancels it
        // through CancelSlowClick.
        StartSlowClick([this, Node] {
          if (FSelected == Node) StartEdit(Node);
        });
      }
      FPressNode = nullptr;
      break;
    default: break;
  }
  inherited::WMMouse(Message);
}

void TCustomTreeView::DragMoveTo(const TPoint& Screen) {
  // Only tree views act as targets. On a change of target the old one gets dsDragLeave and the new
  // one dsDragEnter, otherwise dsDragMove; acceptance is reset before each query, so the cursor
  // shows only the latest answer.
  TControl* Under = FindDragTarget(Screen, false);
  auto* Target = dynamic_cast<TCustomTreeView*>(Under);
  if (Target != FDragTarget) {
    if (FDragTarget) {
      bool Ignored = false;
      const TPoint P = FDragTarget->ScreenToClient(Screen);
      FDragTarget->DragOver(this, P.X, P.Y, dsDragLeave, Ignored);
    }
    FDragTarget = Target;
    FDragAccepted = false;
    if (Target) {
      const TPoint P = Target->ScreenToClient(Screen);
      Target->DragOver(this, P.X, P.Y, dsDragEnter, FDragAccepted);
    }
  } else if (Target) {
    const TPoint P = Target->ScreenToClient(Screen);
    FDragAccepted = false;
    Target->DragOver(this, P.X, P.Y, dsDragMove, FDragAccepted);
  }
  FDragPos = Screen;
  vx::Screen()->SetCursor(FDragAccepted ? crDrag : crNoDrop);
}

void TCustomTreeView::EndDrag(bool Drop) {
  // State is cleared before notifying, so re-entrant calls do nothing. The target always gets
  // dsDragLeave; DragDrop fires only with Drop set and the last answer accepting, and only then
  // does OnEndDrag receive the target.
  if (!FDragging) return;
  FDragging = false;
  TCustomTreeView* Target = FDragTarget;
  const bool Accepted = FDragAccepted;
  FDragTarget = nullptr;
  FDragAccepted = false;
  vx::Screen()->SetCursor(crDefault);
  TPoint P{};
  if (Target) {
    P = Target->ScreenToClient(FDragPos);
    bool Ignored = false;
    Target->DragOver(this, P.X, P.Y, dsDragLeave, Ignored);
  }
  const bool Dropped = Drop && Target && Accepted;
  if (Dropped) Target->DragDrop(this, P.X, P.Y);
  DoEndDrag(Dropped ? Target : nullptr, P.X, P.Y);
}

void TCustomTreeView::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  // The drop target follows the node under the pointer and clears on leave. Without an OnDragOver
  // handler nothing is accepted; with one, Accept starts true and the handler may refuse.
  SetDropTarget(State == dsDragLeave ? nullptr : GetNodeAt(X, Y));
  Accept = false;
  if (OnDragOver) {
    Accept = true;
    OnDragOver(this, Source, X, Y, State, Accept);
  }
}

void TCustomTreeView::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TCustomTreeView::DoEndDrag(TObject* Target, int X, int Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

void TCustomTreeView::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  // Escape cancels a drag before any navigation.
  if (Key == VK_ESCAPE && FDragging) {
    EndDrag(false);
    Key = 0;
    return;
  }
  const auto& R = Rows();
  const int N = static_cast<int>(R.size());
  if (N == 0) return;
  // With nothing selected Row is -1, so Up and Down both pick the first row.
  const int Row = FSelected ? RowOf(FSelected) : -1;
  TTreeNode* To = nullptr;
  switch (Key) {
    case VK_UP: To = R[std::max(0, Row - 1)]; break;
    case VK_DOWN: To = R[std::min(N - 1, Row + 1)]; break;
    case VK_HOME: To = R.front(); break;
    case VK_END: To = R.back(); break;
    // Pages move one row fewer than fit, so one row stays in view: at 5 rows per page row 10 goes
    // to 6, or to 14 capped at the last row.
    case VK_PRIOR: To = R[std::max(0, Row - (RowsPerPage() - 1))]; break;
    case VK_NEXT: To = R[std::min(N - 1, std::max(0, Row) + RowsPerPage() - 1)]; break;
    case VK_LEFT:
      if (!FSelected) return;
      // An expanded node collapses; otherwise the parent is selected, and a top-level node gets
      // nullptr and stays selected.
      if (FSelected->FExpanded && FSelected->HasChildren()) FSelected->Collapse(false);
      else To = FSelected->Parent();
      break;
    case VK_RIGHT:
      if (!FSelected || !FSelected->HasChildren()) return;
      if (!FSelected->FExpanded) FSelected->Expand(false);
      else To = FSelected->GetFirstChild();
      break;
    case VK_ADD:
      if (FSelected) FSelected->Expand(false);
      break;
    case VK_SUBTRACT:
      if (FSelected) FSelected->Collapse(false);
      break;
    case VK_MULTIPLY:
      if (FSelected) FSelected->Expand(true);
      break;
    case VK_F2:
      if (FSelected) StartEdit(FSelected);
      break;
    default: return;
  }
  // Handled keys are consumed even when nothing moves.
  Key = 0;
  if (To) SelectNode(To);
}

void TCustomTreeView::KeyPress(char& Key) {
  inherited::KeyPress(Key);
  // Control characters, space and the expand and collapse keys are left to the base handling.
  if (static_cast<unsigned char>(Key) <= ' ' || Key == '+' || Key == '-' || Key == '*') return;
  // The next node shown whose text starts with the typed letter.
  const auto& R = Rows();
  const int N = static_cast<int>(R.size());
  const std::string Typed = AnsiUpperCase(std::string(1, Key));
  // The search starts after the selected row and wraps, so repeating a letter cycles through the
  // matches; with no selection it starts at row 0. Only the first byte is compared, upper-cased.
  const int From = FSelected ? RowOf(FSelected) : -1;
  for (int Step = 1; Step <= N; ++Step) {
    TTreeNode* Node = R[(From + Step + N) % N];
    if (!Node->FText.empty() && AnsiUpperCase(Node->FText.substr(0, 1)) == Typed) {
      SelectNode(Node);
      break;
    }
  }
  // The key is consumed whether or not a node matched.
  Key = 0;
}

// Arrow keys and characters are kept for the view, not used by the dialog.
void TCustomTreeView::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

bool TCustomTreeView::DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // Each 120 of delta moves 3 rows against its sign, and a smaller delta still moves one row.
  // Example: 240 gives -6 and 60 gives -1.
  int Lines = -WheelDelta / 120 * 3;
  if (Lines == 0) Lines = WheelDelta > 0 ? -1 : 1;
  ScrollTo(FTopRow + Lines);
  return true;
}

}  // namespace vx
