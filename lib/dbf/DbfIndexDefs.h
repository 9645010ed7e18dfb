// The design-time definitions of a table's index files: TVxDbfIndexDefs is
// the table's list of index files (published as DBFIndexDefs), each a
// TVxDbfIndexBag ("bag") holding the keys ("orders", TVxDbfOrder) stored in
// that file, and the facade its bytes go through. The NTX bag and order
// (NtxIndex.h) implement the file operations; the base answers false.
//
// Kinds by the item class's name: 1 NTX, 2 NDX, 3 MDX, 5 CDX, 0 any other;
// only NTX has an implementation. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbf/DbfIndex.h"
#include "dbf/ProxyStream.h"
#include "rtl/Collection.h"

namespace vx {

class TDataSet;
class TFiler;
class TVxDbfIndexBag;
class TVxDbfOrders;

// One key (order) of a bag: a definition record; the NTX code reads Name,
// KeyExpresion, ForExpresion, Unique, Desc, ClipperVer, OnCreateIndex and
// OnEvaluteKey, the rest is carried and streamed.
class TVxDbfOrder : public TCollectionItem {
  VX_CLASS(TVxDbfOrder, TCollectionItem)

 public:
  explicit TVxDbfOrder(TCollection* Collection = nullptr);

  std::string Name;
  std::string KeyExpresion;
  std::string ForExpresion;
  // A new order has every flag False (KeyTranslate's declared default is True).
  bool KeyTranslate = false;
  bool Clipper501RusOrder = false;
  bool Unique = false;
  bool Desc = false;
  bool Temp = false;
  TCLIPPER_VERSION ClipperVer = v500;
  TOnEvaluteKey OnEvaluteKey;
  TOnEvaluteFor OnEvaluteFor;
  TOnCompareKeys OnCompareKeys;
  TOnCreateIndex OnCreateIndex;

  // The bag that holds the order.
  TVxDbfIndexBag* Bag() const;
  // Writes the order into the bag's new file; the base does nothing.
  virtual bool CreateOrder() { return false; }
  // Orders are not copied between bags: raises the cannot-assign error.
  void Assign(TPersistent* Source) override;

 protected:
  std::string GetDisplayName() override { return Name; }
};

class TVxDbfOrders : public TOwnedCollection {
  VX_CLASS(TVxDbfOrders, TOwnedCollection)

 public:
  TVxDbfOrders(TVxDbfIndexBag* Bag, TClass ItemClass);
  TVxDbfOrder* GetItem(int Index) const { return static_cast<TVxDbfOrder*>(Items(Index)); }
  // True only when both lists are empty.
  bool IsSame(const TVxDbfOrders* Other) const;
};

// One index file.
class TVxDbfIndexBag : public TCollectionItem {
  VX_CLASS(TVxDbfIndexBag, TCollectionItem)

 public:
  explicit TVxDbfIndexBag(TCollection* Collection = nullptr);
  ~TVxDbfIndexBag() override;

  std::string Name;
  const std::string& IndexFileName() const { return FIndexFileName; }
  // Sets the path; a bag still carrying its default name takes the file's
  // name without folder and extension; the stream gets the path.
  void SetIndexFileName(const std::string& Value);
  TProxyStreamType StorageType = pstFile;
  // The stream used with pstOuterStream; not owned.
  TStream* OuterStream = nullptr;
  TVxDbfOrders* Orders() const { return FOrders.get(); }
  void SetOrders(TVxDbfOrders* Value);
  TProxyStream* Stream() const { return FStream.get(); }
  // The table that owns the bag list, or nullptr.
  TDataSet* Table() const;

  virtual bool CreateBag() { return false; }
  virtual bool Open() { return false; }
  virtual bool IsOpen() { return false; }
  virtual void Close() { FStream->Close(); }

  void DefineProperties(TFiler* Filer) override;
  // Bags are not copied: raises the cannot-assign error.
  void Assign(TPersistent* Source) override;

 protected:
  std::string GetDisplayName() override { return Name; }
  // Replaces the (empty) order list by one of OrderClass items.
  void SetOrderClass(TClass OrderClass);

 private:
  std::string DefaultName() const;
  std::string FIndexFileName;
  std::unique_ptr<TVxDbfOrders> FOrders;
  std::unique_ptr<TProxyStream> FStream;
};

class TVxDbfIndexDefs : public TOwnedCollection {
  VX_CLASS(TVxDbfIndexDefs, TOwnedCollection)

 public:
  // Kind from ItemClass's name: 1 TVxNtxBag, 2 TVxNdxBag, 3 TVxMdxBag,
  // 5 TVxCdxBag, 0 any other.
  TVxDbfIndexDefs(TPersistent* Table, TClass ItemClass);
  TVxDbfIndexBag* GetItem(int Index) const { return static_cast<TVxDbfIndexBag*>(Items(Index)); }
  uint8_t Kind() const { return FKind; }
  TDataSet* DataSet() const;
  // True when both lists are empty (equal counts are never found equal).
  bool IsSame(const TVxDbfIndexDefs* Other) const;

 private:
  uint8_t FKind = 0;
};

// The file name of Path without folder and extension.
std::string DbfIndexBaseName(const std::string& Path);

}  // namespace vx
