/*
 * Merges set lists three ways by gathering each set of Base, Ours and Theirs into one TVersions
 * entry per name, compared without regard to case. It then settles each entry with SameSet, which
 * counts a child element that holds nothing as missing. RevertSetList runs the merge against a
 * copy of Ours as its base and then reorders Ours by Theirs. RenamedTo looks for a set in Theirs
 * that is new against Base and matches Base's set in everything but its name.
 */
#include "arkiva/SetListMerge.h"

#include "arkiva/VxTreeData.h"
#include "rtl/AnsiStrings.h"

namespace vx {

namespace {

bool SameValue(const TVxTreeValue* A, const TVxTreeValue* B) {
  return A->Name() == B->Name() && A->Value() == B->Value() && A->DocumentText() == B->DocumentText();
}

// Leaves out empty children, so a set that the editor gave empty lists still compares equal to one
// without them.
std::vector<const TVxTreeDataNode*> ChildrenHolding(const TVxTreeDataNode* Node) {
  std::vector<const TVxTreeDataNode*> Held;
  for (int I = 0; I < Node->Nodes()->Count(); ++I) {
    const TVxTreeDataNode* Child = Node->Nodes()->Items(I);
    if (!Child->Value().empty() || !Child->DocumentText().empty() || Child->Attributes()->Count() > 0 ||
        Child->Nodes()->Count() > 0)
      Held.push_back(Child);
  }
  return Held;
}

std::string NameOf(const TVxTreeDataNode* Set) {
  const TVxTreeValue* Name = Set->Attributes()->Find("Name");
  return Name ? Name->Value() : std::string();
}

// One set in the three lists (nullptr where a list lacks it).
struct TVersions {
  std::string Name;
  TVxTreeDataNode* Base = nullptr;
  TVxTreeDataNode* Ours = nullptr;
  TVxTreeDataNode* Theirs = nullptr;
};

// Version picks which slot of the entry is filled. Entries keep the order in which a name is first
// seen, so the list collected first sets the order of All. A name that no entry has yet gets a new
// entry at the end.
void Collect(std::vector<TVersions>& All, TVxTreeDataNode* List, TVxTreeDataNode* TVersions::*Version) {
  if (!List) return;
  for (int I = 0; I < List->Nodes()->Count(); ++I) {
    TVxTreeDataNode* Set = List->Nodes()->Items(I);
    const std::string Name = NameOf(Set);
    TVersions* Entry = nullptr;
    for (TVersions& V : All)
      if (AnsiSameText(V.Name, Name)) Entry = &V;
    if (!Entry) Entry = &All.emplace_back(TVersions{Name});
    Entry->*Version = Set;  // the last of equal names, as the list finds them
  }
}

// Two missing versions count as the same, and one missing version differs from one that is
// present. A set removed in both programs therefore counts as unchanged.
bool Same(const TVxTreeDataNode* A, const TVxTreeDataNode* B) { return A && B ? SameSet(A, B) : A == B; }

// A node's attributes in order, its "Name" left out when Unnamed.
std::vector<const TVxTreeValue*> AttributesOf(const TVxTreeDataNode* Node, bool Unnamed) {
  std::vector<const TVxTreeValue*> Held;
  for (int I = 0; I < Node->Attributes()->Count(); ++I) {
    const TVxTreeValue* A = Node->Attributes()->Items(I);
    if (!Unnamed || !AnsiSameText(A->Name(), "Name")) Held.push_back(A);
  }
  return Held;
}

// SameSet, with the sets' names left out when Unnamed.
bool Alike(const TVxTreeDataNode* A, const TVxTreeDataNode* B, bool Unnamed) {
  // Only the top node's "Name" attribute is skipped. Children are compared in full through
  // SameSet.
  if (!SameValue(A, B)) return false;
  const std::vector<const TVxTreeValue*> AttrA = AttributesOf(A, Unnamed), AttrB = AttributesOf(B, Unnamed);
  if (AttrA.size() != AttrB.size()) return false;
  for (size_t I = 0; I < AttrA.size(); ++I)
    if (!SameValue(AttrA[I], AttrB[I])) return false;
  const std::vector<const TVxTreeDataNode*> OfA = ChildrenHolding(A), OfB = ChildrenHolding(B);
  if (OfA.size() != OfB.size()) return false;
  for (size_t I = 0; I < OfA.size(); ++I)
    if (!SameSet(OfA[I], OfB[I])) return false;
  return true;
}

}  // namespace

bool SameSet(const TVxTreeDataNode* A, const TVxTreeDataNode* B) { return Alike(A, B, false); }

std::vector<std::string> RevertSetList(TVxTreeDataNode* Ours, TVxTreeDataNode* Theirs) {
  // Against a copy of itself every set of Ours that differs is the other's to give.
  TVxTreeData Mine(nullptr);
  // Because Base is a copy of Ours, each set of Ours matches its base. Every difference from
  // Theirs is therefore taken, and none can count as a conflict.
  TVxTreeDataNode* Base = Mine.Root()->AddNodeCopy(Ours);
  std::vector<std::string> Taken = MergeSetLists(Base, Ours, Theirs).Taken;
  std::vector<TVersions> All;
  // Theirs is collected first, so All follows Theirs' order. The merge has already removed any set
  // that Theirs lacks.
  Collect(All, Theirs, &TVersions::Theirs);
  Collect(All, Ours, &TVersions::Ours);
  int Index = 0;
  // Numbering in All's order puts Ours' sets in the order Theirs gives them.
  for (const TVersions& V : All)
    if (V.Ours) V.Ours->SetIndex(Index++);
  return Taken;
}

std::string RenamedTo(TVxTreeDataNode* Base, TVxTreeDataNode* Theirs, const std::string& Name) {
  std::vector<TVersions> All;
  Collect(All, Theirs, &TVersions::Theirs);
  Collect(All, Base, &TVersions::Base);
  const TVxTreeDataNode* Was = nullptr;
  for (const TVersions& V : All)
    if (AnsiSameText(V.Name, Name)) Was = V.Base;
  if (!Was) return {};
  for (const TVersions& V : All)
    if (!V.Base && V.Theirs && Alike(Was, V.Theirs, true)) return V.Name;
  return {};
}

TSetListMerge MergeSetLists(TVxTreeDataNode* Base, TVxTreeDataNode* Ours, TVxTreeDataNode* Theirs) {
  std::vector<TVersions> All;
  // Collecting Ours first keeps this program's order, with sets that only Theirs or Base has at
  // the end.
  Collect(All, Ours, &TVersions::Ours);
  Collect(All, Theirs, &TVersions::Theirs);
  Collect(All, Base, &TVersions::Base);
  TSetListMerge Result;
  for (const TVersions& V : All) {
    // Alike in both programs, or changed here only: this program's stays.
    if (Same(V.Ours, V.Theirs) || Same(V.Theirs, V.Base)) continue;
    if (!Same(V.Ours, V.Base)) Result.Conflicts.push_back(V.Name);
    Result.Taken.push_back(V.Name);
    // When Theirs lacks the set, Ours must have it, since two missing versions count as the same
    // and would have been skipped earlier.
    if (!V.Theirs)
      Ours->DeleteNode(V.Ours);
    else if (V.Ours)
      V.Ours->Assign(V.Theirs);
    else
      Ours->AddNodeCopy(V.Theirs);
  }
  return Result;
}

}  // namespace vx
