/*
 * Tests TCollection through a small grid-like component. TColumn is an item with a title and a
 * width, and TColumns logs every Update and Notify hook call in Log. TGrid holds TColumns as a
 * member and publishes it as the "Columns" property, so item name paths lead through the grid. The
 * tests check the order of the notifications, index moves, nested BeginUpdate, Assign, item IDs
 * and items moving between collections.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/ClassBuilder.h"
#include "rtl/Collection.h"
#include "rtl/Component.h"

namespace vx {
namespace {

class TColumn : public TCollectionItem {
  VX_CLASS(TColumn, TCollectionItem)

 public:
  // Width starts at 64. The log shows "added 64", which proves Notify runs only after this
  // constructor.
  explicit TColumn(TCollection* Collection) : TCollectionItem(Collection), Width(64) {}
  // A TColumn source copies both fields and calls Changed(false), which reports an update of this
  // item alone (logged as "update <title>"). Any other source goes to the base class.
  void Assign(TPersistent* Source) override {
    if (auto* C = dynamic_cast<TColumn*>(Source)) {
      Title = C->Title;
      Width = C->Width;
      Changed(false);
      return;
    }
    inherited::Assign(Source);
  }
  std::string Title;
  int Width;

 protected:
  // An untitled column falls back to the base name, "TColumn" in the test.
  std::string GetDisplayName() override { return Title.empty() ? inherited::GetDisplayName() : Title; }
};

VX_CLASS_IMPL(TColumn) {}

// Logs the collection's hooks with the item's title and width as the hook sees them.
class TColumns : public TOwnedCollection {
  VX_CLASS(TColumns, TOwnedCollection)

 public:
  explicit TColumns(TPersistent* Owner) : TOwnedCollection(Owner, TColumn::StaticClass()) {}
  // Clears here, while this class's Update and Notify overrides are still the ones called; in the
  // base destructor they no longer dispatch here.
  ~TColumns() override { Clear(); }
  TColumn* Add() { return static_cast<TColumn*>(TCollection::Add()); }
  std::vector<std::string> Log;

 protected:
  void Update(TCollectionItem* Item) override {
    Log.push_back("update " + (Item ? Item->DisplayName() : std::string("all")));
  }
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
    // The array is indexed by Action, so its order must match the enum: added, extracting,
    // deleting.
    static const char* Names[] = {"added", "extracting", "deleting"};
    // A new item is announced once it is whole: its own constructor has run.
    auto* Column = dynamic_cast<TColumn*>(Item);
    Log.push_back(std::string(Names[Action]) + " " + (Column ? std::to_string(Column->Width) : "?"));
  }
};

VX_CLASS_IMPL(TColumns) {}

class TGrid : public TComponent {
  VX_CLASS(TGrid, TComponent)

 public:
  // FColumns(this) makes the grid the owner, which gives name paths such as "Grid1.Columns[1]".
  explicit TGrid(TComponent* Owner) : TComponent(Owner), FColumns(this) {}
  TColumns* Columns() { return &FColumns; }

 private:
  TColumns FColumns;
};

VX_CLASS_IMPL(TGrid) { P.Prop("Columns", [](TGrid& G) { return G.Columns(); }); }

TEST(Collection, AddInsertDeleteClearNotifyInOrder) {
  TGrid Grid(nullptr);
  TColumns& Cols = *Grid.Columns();
  Cols.Add()->Title = "A";
  Cols.Add()->Title = "B";
  // Each Add logs "added", then an update with no item, "update all".
  EXPECT_EQ(Cols.Log, (std::vector<std::string>{"added 64", "update all", "added 64", "update all"}));
  Cols.Log.clear();

  auto* C = static_cast<TColumn*>(Cols.Insert(0));
  C->Title = "C";
  EXPECT_EQ(C->Index(), 0);
  EXPECT_EQ(Cols.Items(1)->DisplayName(), "A");
  Cols.Log.clear();

  // Delete logs "deleting" before "extracting", while Clear only extracts each item. Both end with
  // a single update.
  Cols.Delete(1);
  EXPECT_EQ(Cols.Log, (std::vector<std::string>{"deleting 64", "extracting 64", "update all"}));
  Cols.Log.clear();
  Cols.Clear();
  EXPECT_EQ(Cols.Log, (std::vector<std::string>{"extracting 64", "extracting 64", "update all"}));
  EXPECT_EQ(Cols.Count(), 0);
  EXPECT_THROW(Cols.Delete(0), EListError);
}

TEST(Collection, IndexMovesAndUpdatesWaitForEndUpdate) {
  TGrid Grid(nullptr);
  TColumns& Cols = *Grid.Columns();
  for (const char* T : {"A", "B", "C"}) Cols.Add()->Title = T;
  Cols.Log.clear();
  // Moving A to the end shifts B and C forward and gives one update.
  Cols.Items(0)->SetIndex(2);
  EXPECT_EQ(Cols.Items(0)->DisplayName(), "B");
  EXPECT_EQ(Cols.Items(2)->DisplayName(), "A");
  EXPECT_EQ(Cols.Log, std::vector<std::string>{"update all"});
  // After the move, Items(1) is C. The index -5 is clamped to 0, so C goes first.
  Cols.Items(1)->SetIndex(-5);  // clamped to the list
  EXPECT_EQ(Cols.Items(0)->DisplayName(), "C");

  Cols.Log.clear();
  // Updates are held until the outermost EndUpdate: the Add and the Assign give one "update all".
  // Notify is not held.
  Cols.BeginUpdate();
  Cols.BeginUpdate();
  Cols.Add()->Title = "D";
  static_cast<TColumn*>(Cols.Items(0))->Assign(Cols.Items(1));
  Cols.EndUpdate();
  EXPECT_EQ(Cols.Log, std::vector<std::string>{"added 64"});
  Cols.EndUpdate();
  EXPECT_EQ(Cols.Log, (std::vector<std::string>{"added 64", "update all"}));
  // A change of one item names the item.
  Cols.Log.clear();
  // Items(3) is D. It takes Items(0)'s title, which is "B" since the Assign above, so the log
  // names the item by its new title.
  static_cast<TColumn*>(Cols.Items(3))->Assign(Cols.Items(0));
  EXPECT_EQ(Cols.Log, std::vector<std::string>{"update B"});
}

TEST(Collection, AssignCopiesItemsAndNamePathsFollowTheOwner) {
  TComponent Form(nullptr);
  auto* Grid = new TGrid(&Form);
  Grid->SetName("Grid1");
  Grid->Columns()->Add()->Title = "X";
  Grid->Columns()->Add()->Width = 10;
  TGrid Copy(nullptr);
  Copy.Columns()->Add()->Title = "Old";
  // Assign replaces the existing "Old" item rather than adding to it.
  Copy.Columns()->Assign(Grid->Columns());
  ASSERT_EQ(Copy.Columns()->Count(), 2);
  EXPECT_EQ(static_cast<TColumn*>(Copy.Columns()->Items(1))->Width, 10);
  EXPECT_EQ(Copy.Columns()->Items(0)->DisplayName(), "X");
  EXPECT_EQ(Copy.Columns()->Items(1)->DisplayName(), "TColumn");
  EXPECT_EQ(Grid->Columns()->Items(1)->GetNamePath(), "Grid1.Columns[1]");
  EXPECT_THROW(Copy.Columns()->Assign(&Form), EConvertError);
  // IDs stay unique and follow the item.
  int Id = Grid->Columns()->Items(1)->ID();
  Grid->Columns()->Items(1)->SetIndex(0);
  EXPECT_EQ(Grid->Columns()->FindItemID(Id), Grid->Columns()->Items(0));
}

TEST(Collection, ItemsMoveBetweenCollectionsAndLeaveWhenDestroyed) {
  TGrid A(nullptr), B(nullptr);
  TColumn* Col = A.Columns()->Add();
  // SetCollection takes the item out of A's list and puts it in B's.
  Col->SetCollection(B.Columns());
  EXPECT_EQ(A.Columns()->Count(), 0);
  EXPECT_EQ(B.Columns()->Items(0), Col);
  B.Columns()->Log.clear();
  // Deleting an item removes it from its collection, which logs "extracting" and an update.
  delete Col;
  EXPECT_EQ(B.Columns()->Count(), 0);
  EXPECT_EQ(B.Columns()->Log.size(), 2u);  // extracting, update
}

}  // namespace
}  // namespace vx
