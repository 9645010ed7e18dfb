#include "arkiva/SetListMerge.h"

#include "arkiva/VxTreeData.h"
#include "rtl/AnsiStrings.h"

namespace vx {

namespace {

bool SameValue(const TVxTreeValue* A, const TVxTreeValue* B) {
  return A->Name() == B->Name() && A->Value() == B->Value() && A->DocumentText() == B->DocumentText();
}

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

bool Same(const TVxTreeDataNode* A, const TVxTreeDataNode* B) { return A && B ? SameSet(A, B) : A == B; }

}  // namespace

bool SameSet(const TVxTreeDataNode* A, const TVxTreeDataNode* B) {
  if (!SameValue(A, B) || A->Attributes()->Count() != B->Attributes()->Count()) return false;
  for (int I = 0; I < A->Attributes()->Count(); ++I)
    if (!SameValue(A->Attributes()->Items(I), B->Attributes()->Items(I))) return false;
  const std::vector<const TVxTreeDataNode*> OfA = ChildrenHolding(A), OfB = ChildrenHolding(B);
  if (OfA.size() != OfB.size()) return false;
  for (size_t I = 0; I < OfA.size(); ++I)
    if (!SameSet(OfA[I], OfB[I])) return false;
  return true;
}

TSetListMerge MergeSetLists(TVxTreeDataNode* Base, TVxTreeDataNode* Ours, TVxTreeDataNode* Theirs) {
  std::vector<TVersions> All;
  Collect(All, Ours, &TVersions::Ours);
  Collect(All, Theirs, &TVersions::Theirs);
  Collect(All, Base, &TVersions::Base);
  TSetListMerge Result;
  for (const TVersions& V : All) {
    // Alike in both programs, or changed here only: this program's stays.
    if (Same(V.Ours, V.Theirs) || Same(V.Theirs, V.Base)) continue;
    if (!Same(V.Ours, V.Base)) Result.Conflicts.push_back(V.Name);
    Result.Taken.push_back(V.Name);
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
