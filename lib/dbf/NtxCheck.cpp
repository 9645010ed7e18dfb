/*
 * Checks an NTX index by walking its tree depth first and collecting each fault as text instead of
 * stopping at the first. NtxCheckFile opens the file, reads its header, attaches a TVxNtxTree and
 * passes it to NtxCheck, which takes the index lock, refreshes the header and runs a TChecker.
 * Walk visits pages in key order, so Entry can compare each key with the one before it. The set of
 * pages the walk has seen is then used by CheckFreeList and by the page count in Run to sort the
 * file's pages into tree pages, free pages and pages that belong to neither.
 */
#include "dbf/NtxCheck.h"

#include <algorithm>
#include <set>

#include "dbf/ProxyStream.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

namespace vx {

std::string TNtxCheckResult::Text() const {
  std::string S;
  for (const std::string& P : Problems) S += P + "\n";
  return S;
}

namespace {

constexpr size_t MaxProblems = 50;

class TChecker {
 public:
  TChecker(TVxNtxTree& Tree, const TNtxCheckOptions& Options, TNtxCheckResult& Result)
      : FTree(Tree), FOptions(Options), FResult(Result), FLayout(Tree.Layout()) {}

  void Run() {
    uint32_t Root = FTree.Root();
    FLeafDepth = -1;
    Walk(Root, 1, true);
    FResult.Depth = FLeafDepth;
    CheckFreeList();
    // Pages after the header, with a partial last page rounded up: a limit of 5120 bytes gives
    // (5120 + 1023) / 1024 - 1 = 4 pages, and 5121 gives 5. Only a shortfall is reported. A page
    // that could not be read was counted in neither total, so it also shows up here.
    uint64_t FilePages = (FTree.Pages().Limit() + NtxPageSize - 1) / NtxPageSize - 1;
    uint64_t Known = static_cast<uint64_t>(FResult.TreePages) + static_cast<uint64_t>(FResult.FreePages);
    if (Known < FilePages)
      Problem(Format("%d pages are neither in the tree nor on the free list", {static_cast<int64_t>(FilePages - Known)}));
    if (FOptions.Expected) CheckExpected();
  }

 private:
  // After fifty problems the rest are dropped, but the counters keep counting.
  void Problem(const std::string& Text) {
    if (FResult.Problems.size() < MaxProblems) FResult.Problems.push_back(Text);
  }

  void Walk(uint32_t Offset, int Depth, bool IsRoot) {
    // Bounds the recursion. A page reached below depth 32 is reported and its subtree is skipped.
    if (Depth > 32) {
      Problem(Format("page at %u: deeper than 32 levels", {Offset}));
      return;
    }
    // The offset is recorded before the page is read. A second reference to it, from a cycle or a
    // shared child, is therefore reported instead of walked again, and CheckFreeList can tell tree
    // pages apart from free ones.
    if (!FSeen.insert(Offset).second) {
      Problem(Format("page at %u is reached twice", {Offset}));
      return;
    }
    TVxNtxBuffer* Buffer;
    try {
      Buffer = FTree.Pages().GetPage(Offset, true);
    } catch (const Exception& E) {
      Problem(E.Message());
      return;
    }
    ++FResult.TreePages;
    TNtxPage P(Buffer->Data, FLayout);
    int n = P.Count();
    // Only the root may be empty, as it is in an index with no entries.
    if (n == 0 && !IsRoot) Problem(Format("page at %u is empty", {Offset}));
    int Children = 0;
    // Counts non-zero child fields over slots 0 .. n, the right child included, and a page with
    // none is a leaf. For example, n = 3 with children in slots 0, 1 and 3 gives Children 3, which
    // is reported as 1 of its 4 child fields empty.
    for (int i = 0; i <= n; ++i)
      if (P.Child(i)) ++Children;
    bool Leaf = Children == 0;
    if (!Leaf && Children != n + 1 && !FOptions.AllowEmptyChildren)
      Problem(Format("page at %u: %d of its %d child fields are empty", {Offset, n + 1 - Children, n + 1}));
    // In strict mode the first leaf fixes the depth that every other leaf must match. With
    // AllowEmptyChildren leaves may differ, and Depth reports the deepest.
    if (Leaf && !FOptions.AllowEmptyChildren) {
      if (FLeafDepth < 0) FLeafDepth = Depth;
      else if (FLeafDepth != Depth)
        Problem(Format("leaf at %u lies at depth %d, others at %d", {Offset, Depth, FLeafDepth}));
    }
    if (Leaf && FOptions.AllowEmptyChildren) FLeafDepth = std::max(FLeafDepth, Depth);
    // Each child is walked before the item in its slot, and the right child is walked at i == n.
    // This in-order walk hands Entry the keys in the order the index holds them.
    for (int i = 0; i <= n; ++i) {
      if (uint32_t Child = P.Child(i)) Walk(Child, Depth + 1, false);
      if (i < n) Entry(Offset, P, i);
    }
  }

  // Compares each entry with the one before it in the walk, across page boundaries, and reports
  // only the first rule it breaks. For equal keys, RecNoOrder requires strictly ascending record
  // numbers.
  void Entry(uint32_t Offset, const TNtxPage& P, int Slot) {
    TNtxEntry E;
    E.Key.assign(P.Key(Slot), static_cast<size_t>(FLayout.KeySize));
    E.RecNo = P.RecNo(Slot);
    if (FHavePrevious) {
      int c = FTree.Compare(E.Key, FPrevious.Key, FLayout.KeySize);
      if (c < 0)
        Problem(Format("page at %u, slot %d: key of record %u sorts before the key of record %u",
                       {Offset, Slot, E.RecNo, FPrevious.RecNo}));
      else if (c == 0 && FTree.Unique())
        Problem(Format("page at %u, slot %d: records %u and %u share a key in a unique index",
                       {Offset, Slot, FPrevious.RecNo, E.RecNo}));
      else if (c == 0 && FOptions.RecNoOrder && E.RecNo <= FPrevious.RecNo)
        Problem(Format("page at %u, slot %d: equal keys of records %u and %u out of record order",
                       {Offset, Slot, FPrevious.RecNo, E.RecNo}));
    }
    ++FResult.Entries;
    // Entries are kept only when there is a list to compare them with.
    if (FOptions.Expected) FEntries.push_back(E);
    FPrevious = std::move(E);
    FHavePrevious = true;
  }

  // Follows the chain from the header through the child of slot 0 of each page. It stops at the
  // first link that is out of range, that points into the tree, or that returns to a page already
  // on the chain. FreePages is counted before the read, so an unreadable free page still counts as
  // known.
  void CheckFreeList() {
    uint32_t Offset = NtxGetU32(FTree.Header() + NtxHdrFreeList);
    std::set<uint32_t> Free;
    while (Offset != 0) {
      if (!NtxValidPageOffset(Offset, FTree.Pages().Limit())) {
        Problem(Format("free list points to %u", {Offset}));
        return;
      }
      if (FSeen.count(Offset)) {
        Problem(Format("free page at %u is in the tree", {Offset}));
        return;
      }
      if (!Free.insert(Offset).second) {
        Problem(Format("free list returns to %u", {Offset}));
        return;
      }
      ++FResult.FreePages;
      TVxNtxBuffer* Buffer;
      try {
        Buffer = FTree.Pages().GetPage(Offset, true, true);
      } catch (const Exception& E) {
        Problem(E.Message());
        return;
      }
      TNtxPage P(Buffer->Data, FLayout);
      // A non-empty free page is reported, but the chain is still followed past it.
      if (P.Count() != 0) Problem(Format("free page at %u holds %d items", {Offset, P.Count()}));
      Offset = P.Child(0);
    }
  }

  // Both lists sorted by key and record number, then walked side by side.
  void CheckExpected() {
    // Expected keys go through FitKey so that they compare with the stored form. The two sorted
    // lists are merged: an unmatched expected entry is missing, and an unmatched tree entry is
    // extra. For example, expected {(A,1)} against tree {(A,1),(A,1)} matches the first tree entry
    // and reports the second.
    auto Less = [](const TNtxEntry& A, const TNtxEntry& B) {
      return A.Key != B.Key ? A.Key < B.Key : A.RecNo < B.RecNo;
    };
    std::vector<TNtxEntry> Want;
    Want.reserve(FOptions.Expected->size());
    for (const TNtxEntry& E : *FOptions.Expected) Want.push_back({FTree.FitKey(E.Key), E.RecNo});
    std::sort(Want.begin(), Want.end(), Less);
    std::sort(FEntries.begin(), FEntries.end(), Less);
    size_t w = 0, h = 0;
    while (w < Want.size() || h < FEntries.size()) {
      if (h == FEntries.size() || (w < Want.size() && Less(Want[w], FEntries[h]))) {
        if (!FOptions.ExpectedSubset) Problem(Format("record %u has no entry", {Want[w].RecNo}));
        ++w;
      } else if (w == Want.size() || Less(FEntries[h], Want[w])) {
        Problem(Format("record %u has an entry it should not have (or twice)", {FEntries[h].RecNo}));
        ++h;
      } else {
        ++w;
        ++h;
      }
    }
  }

  TVxNtxTree& FTree;
  const TNtxCheckOptions& FOptions;
  TNtxCheckResult& FResult;
  const TNtxLayout& FLayout;
  std::set<uint32_t> FSeen;
  int FLeafDepth = -1;
  bool FHavePrevious = false;
  TNtxEntry FPrevious;
  std::vector<TNtxEntry> FEntries;
};

}  // namespace

TNtxCheckResult NtxCheck(TVxNtxTree& Tree, const TNtxCheckOptions& Options) {
  TNtxCheckResult Result;
  // Under the index lock, so that no other program changes the file meanwhile.
  if (!Tree.Lock()) {
    Result.Problems.push_back("the index is locked by another program");
    return Result;
  }
  // An Exception from RefreshHeader or from the walk becomes the last problem; the lock is
  // released after it.
  try {
    Tree.RefreshHeader();
    TChecker(Tree, Options, Result).Run();
  } catch (const Exception& E) {
    Result.Problems.push_back(E.Message());
  }
  Tree.Unlock();
  return Result;
}

// A file that cannot be opened, a header shorter than 1024 bytes, or a header Attach rejects is
// reported as the single problem.
TNtxCheckResult NtxCheckFile(const std::string& FileName, const TNtxCheckOptions& Options) {
  TNtxCheckResult Result;
  TProxyStream Stream;
  Stream.SetFileName(FileName);
  Stream.AccessMode()->SetAccessMode(0x40);
  Stream.Open();
  if (!Stream.IsOpen()) {
    Result.Problems.push_back("cannot open \"" + FileName + "\"");
    return Result;
  }
  unsigned char Header[NtxPageSize] = {};
  if (Stream.Read(Header, NtxPageSize) != NtxPageSize) {
    Result.Problems.push_back("\"" + FileName + "\" is shorter than its header");
    return Result;
  }
  TVxNtxTree Tree;
  try {
    Tree.Attach(&Stream, Header, FileName);
  } catch (const Exception& E) {
    Result.Problems.push_back(E.Message());
    return Result;
  }
  return NtxCheck(Tree, Options);
}

}  // namespace vx
