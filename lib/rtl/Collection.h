// Collections: TCollection holds items of one item class (TCollectionItem
// descendants) that it creates itself (Add, Insert) and destroys (Delete,
// Clear, its own destruction). Form files stream collections item by item.
//
// Hooks for descendants: Notify(Item, cnAdded / cnExtracting / cnDeleting) as
// items come and go, Update(Item) after a change (Item nullptr: the whole
// collection) unless an update is open (BeginUpdate ... EndUpdate, which then
// calls Update(nullptr) once), SetItemName for a new item.
//
// Creating and destroying items in C++:
// - Add and Insert create the item through its class and announce it
//   (cnAdded, Update) once it is fully constructed. An item created directly
//   with `new TFoo(Collection)` joins while TCollectionItem's constructor
//   runs and is announced at once, before it is a TFoo.
// - Delete and Clear take an item out of the collection (cnExtracting, with
//   cnDeleting first for Delete) while it is whole, then destroy it. An item
//   destroyed directly leaves its collection in TCollectionItem's destructor;
//   a derived item class whose collection's Notify looks at the item calls
//   SetCollection(nullptr) first in its own destructor.
// - A collection class that overrides Notify or Update and must hear about
//   its items' removal when it is destroyed calls Clear() in its destructor.
#pragma once

#include <string>
#include <vector>

#include "rtl/Persistent.h"

namespace vx {

class TCollection;

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
  VX_CLASS(TCollectionItem, TPersistent)

 public:
  // Joins Collection (when not nullptr); see the header comment.
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  // Moves the item to another collection (nullptr: out of any).
  virtual void SetCollection(TCollection* Value);
  // A number unique within the collection, kept when the item moves.
  int ID() const { return FID; }
  // The item's position; -1 outside a collection.
  int Index() const;
  // Moves the item to another position (clamped), then Changed(true).
  virtual void SetIndex(int Value);
  std::string DisplayName() { return GetDisplayName(); }
  virtual void SetDisplayName(const std::string& Value);

  TPersistent* GetOwner() override;
  // "<collection's path>[<index>]".
  std::string GetNamePath() override;

 protected:
  // Tells the collection the item changed: Update(this), or Update(nullptr)
  // when AllItems; nothing while the collection's update is open.
  void Changed(bool AllItems);
  // The name in the designer and in texts; the base gives the class name.
  virtual std::string GetDisplayName();

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FID = 0;
  bool FAnnounced = false;
};

class TCollection : public TPersistent {
  VX_CLASS(TCollection, TPersistent)

 public:
  // ItemClass: a TCollectionItem class that can be created from a collection.
  explicit TCollection(TClass ItemClass);
  ~TCollection() override;

  // A new item of the item class, appended.
  TCollectionItem* Add();
  // A new item at Index (appended, then moved there).
  TCollectionItem* Insert(int Index);
  // Index out of range raises EListError "List index out of bounds (<n>)".
  void Delete(int Index);
  // Destroys every item, last first, inside one update.
  void Clear();
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  int Count() const { return static_cast<int>(FItems.size()); }
  TCollectionItem* Items(int Index) const;
  // Assigns Value to the item at Index.
  void SetItems(int Index, TCollectionItem* Value);
  TCollectionItem* FindItemID(int ID) const;
  TClass ItemClass() const { return FItemClass; }

  // From another collection: Clear, then one new item assigned from each of
  // Source's items, inside one update.
  void Assign(TPersistent* Source) override;
  // "<owner's path>.<property name>", or the class name without owner.
  std::string GetNamePath() override;
  // The name of the owner's published property that holds this collection;
  // empty when none does.
  std::string PropName();

 protected:
  virtual void Update(TCollectionItem* Item);
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action);
  virtual void SetItemName(TCollectionItem* Item);
  // Update(nullptr) unless an update is open.
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);
  void Announce(TCollectionItem* Item);

  TClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  int FUpdateCount = 0;
  int FNextID = 0;
  int FCreating = 0;  // Add is constructing an item: announce it afterwards
};

// A collection with an owner (the component or item that publishes it).
class TOwnedCollection : public TCollection {
  VX_CLASS(TOwnedCollection, TCollection)

 public:
  TOwnedCollection(TPersistent* AOwner, TClass ItemClass) : TCollection(ItemClass), FOwner(AOwner) {}
  TPersistent* GetOwner() override { return FOwner; }

 private:
  TPersistent* FOwner;
};

}  // namespace vx
