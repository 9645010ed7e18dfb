/*
 * Tests TList and TObjectList. A TList subclass logs every Notify call, showing which operations
 * announce added, extracted and deleted items. A plain TList checks Sort, Move and Exchange.
 * TCounted keeps a count of live instances, so the tests can tell which removals from a
 * TObjectList free the object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/ClassBuilder.h"
#include "rtl/ObjectList.h"

namespace vx {
namespace {

class TCounted : public TObject {
  VX_CLASS(TCounted, TObject)

 public:
  // Each instance adds one to *Live when built and takes one away when destroyed, so *Live counts
  // the instances alive.
  explicit TCounted(int* ALive) : Live(ALive) { ++*Live; }
  ~TCounted() override { --*Live; }
  int* Live;
};

VX_CLASS_IMPL(TCounted) {}

class TRecordingList : public TList {
 public:
  // Clear runs in this destructor, while Notify still dispatches to this class and Log still
  // exists.
  ~TRecordingList() override { Clear(); }
  std::vector<std::string> Log;

 protected:
  void Notify(void* Ptr, TListNotification Action) override {
    // Indexed by TListNotification, so the order must follow the enum: added, extracted, deleted.
    static const char* Names[] = {"added", "extracted", "deleted"};
    Log.push_back(std::string(Names[Action]) + " " + static_cast<const char*>(Ptr));
  }
};

TEST(List, NotifiesAdditionsDeletionsAndExtractions) {
  char A[] = "a", B[] = "b", C[] = "c";
  TRecordingList L;
  L.Add(A);
  L.Add(nullptr);  // nil items are not announced
  L.Insert(0, B);
  // Insert(0, B) shifted the nil to index 2, giving [B, A, nil]; SetItems replaces it with C and
  // announces only the new item. After Extract(A) and Remove(B), only C is left.
  L.SetItems(2, C);
  EXPECT_EQ(L.Extract(A), A);
  EXPECT_EQ(L.Extract(A), nullptr);
  L.Remove(B);
  EXPECT_EQ(L.Log, (std::vector<std::string>{"added a", "added b", "added c", "extracted a", "deleted b"}));
  EXPECT_EQ(L.Count(), 1);
  EXPECT_THROW(L.Items(1), EListError);
  EXPECT_THROW(L.Delete(-1), EListError);
  // SetCount(3) pads with nil items, [C, nil, nil], and Pack removes them again.
  L.SetCount(3);
  EXPECT_EQ(L.Items(2), nullptr);
  L.Pack();
  EXPECT_EQ(L.Count(), 1);
}

TEST(List, MoveExchangeSort) {
  int V[] = {3, 1, 2};
  TList L;
  for (int& X : V) L.Add(&X);
  // The comparator returns a negative, zero or positive difference, as Sort expects.
  L.Sort([](void* A, void* B) { return *static_cast<int*>(A) - *static_cast<int*>(B); });
  EXPECT_EQ(*static_cast<int*>(L.First()), 1);
  EXPECT_EQ(*static_cast<int*>(L.Last()), 3);
  // Move(0, 2) turns [1, 2, 3] into [2, 3, 1]; Exchange(0, 2) then gives [1, 3, 2].
  L.Move(0, 2);
  EXPECT_EQ(*static_cast<int*>(L[2]), 1);
  L.Exchange(0, 2);
  EXPECT_EQ(*static_cast<int*>(L[0]), 1);
}

TEST(ObjectList, FreesDeletedObjectsButNotExtractedOnes) {
  int Live = 0;
  TCounted* Kept;
  {
    TObjectList L;
    L.Add(new TCounted(&Live));
    Kept = new TCounted(&Live);
    L.Add(Kept);
    L.Add(new TCounted(&Live));
    // Delete frees the object: of three made, one is freed, so Live is 2.
    L.Delete(0);
    EXPECT_EQ(Live, 2);
    // Extract removes Kept without freeing it, so Live stays 2 and the test has to delete Kept
    // itself.
    EXPECT_EQ(L.Extract(Kept), Kept);
    EXPECT_EQ(Live, 2);
    L.SetItems(0, new TCounted(&Live));  // replaces and frees the old one
    EXPECT_EQ(Live, 2);
    // By default only an object of exactly the given class is found. Passing false lets a TObject
    // search accept the derived TCounted.
    EXPECT_EQ(L.FindInstanceOf(TCounted::StaticClass()), 0);
    EXPECT_EQ(L.FindInstanceOf(TObject::StaticClass()), -1);
    EXPECT_EQ(L.FindInstanceOf(TObject::StaticClass(), false), 0);
  }
  // Leaving the scope frees the one object still in the list, so only Kept stays alive.
  EXPECT_EQ(Live, 1);
  delete Kept;
  {
    // Built with false, the list does not own its items, so Clear leaves the stack object alone.
    TObjectList NotOwning(false);
    TCounted Local(&Live);
    NotOwning.Add(&Local);
    NotOwning.Clear();
    EXPECT_EQ(Live, 1);
  }
}

}  // namespace
}  // namespace vx
