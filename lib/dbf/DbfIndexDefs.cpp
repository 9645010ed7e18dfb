/*
 * Holds the published properties and the plain behaviour of a table's index-file definitions:
 * orders inside a bag, bags inside the table's definition list. A bag owns its order list and its
 * stream, and picks the order class from the kind of the list it joins: the CDX kind gets
 * TVxCdxOrder items, any other kind gets TVxDbfOrder. A bag reaches its table through the owner of
 * the definition list. Orders are streamed as a nested "Orders" collection of their bag. Neither
 * orders nor bags can be assigned, and both IsSame checks answer true only for two empty lists.
 */
#include "dbf/DbfIndexDefs.h"

#include "data/DataSet.h"
#include "dbf/DbfCdx.h"
#include "rtl/ClassBuilder.h"
#include "rtl/FilePaths.h"
#include "rtl/Reader.h"
#include "rtl/Writer.h"

namespace vx {

VX_CLASS_IMPL(TVxDbfOrder) {
  P.Prop("Name", &TVxDbfOrder::Name, &TVxDbfOrder::Name);
  P.Prop("KeyExpresion", &TVxDbfOrder::KeyExpresion, &TVxDbfOrder::KeyExpresion);
  P.Prop("ForExpresion", &TVxDbfOrder::ForExpresion, &TVxDbfOrder::ForExpresion);
  P.Prop("KeyTranslate", &TVxDbfOrder::KeyTranslate, &TVxDbfOrder::KeyTranslate).Default(true);
  P.Prop("Clipper501RusOrder", &TVxDbfOrder::Clipper501RusOrder, &TVxDbfOrder::Clipper501RusOrder);
  P.Prop("Unique", &TVxDbfOrder::Unique, &TVxDbfOrder::Unique);
  P.Prop("Desc", &TVxDbfOrder::Desc, &TVxDbfOrder::Desc);
  P.Prop("Temp", &TVxDbfOrder::Temp, &TVxDbfOrder::Temp);
  P.Prop("ClipperVer", &TVxDbfOrder::ClipperVer, &TVxDbfOrder::ClipperVer).Default(v500);
  P.Prop("OnEvaluteKey", &TVxDbfOrder::OnEvaluteKey);
  P.Prop("OnEvaluteFor", &TVxDbfOrder::OnEvaluteFor);
  P.Prop("OnCompareKeys", &TVxDbfOrder::OnCompareKeys);
  P.Prop("OnCreateIndex", &TVxDbfOrder::OnCreateIndex);
}
VX_CLASS_IMPL(TVxDbfOrders) {}
VX_CLASS_IMPL(TVxDbfIndexBag) {
  P.Prop("Name", &TVxDbfIndexBag::Name, &TVxDbfIndexBag::Name);
  P.Prop("IndexFileName", &TVxDbfIndexBag::IndexFileName, &TVxDbfIndexBag::SetIndexFileName);
  P.Prop("StorageType", &TVxDbfIndexBag::StorageType, &TVxDbfIndexBag::StorageType);
}
VX_CLASS_IMPL(TVxDbfIndexDefs) {}
VX_CLASS_IMPL(TVxCdxOrder) {}

std::string DbfIndexBaseName(const std::string& Path) { return ChangeFileExt(ExtractFileName(Path), ""); }

// --- Orders ---------------------------------------------------------------------------

TVxDbfOrder::TVxDbfOrder(TCollection* Collection) : TCollectionItem(Collection) {
  // The name carries the position the order took on joining Collection, so the third order of a
  // list starts as TVxDbfOrder2.
  Name = "TVxDbfOrder" + std::to_string(Index());
}

// Two casts, each of which can fail: the answer is nullptr when the order is not in a
// TVxDbfOrders, or when that list's owner is not a bag.
TVxDbfIndexBag* TVxDbfOrder::Bag() const {
  auto* Orders = dynamic_cast<TVxDbfOrders*>(Collection());
  return Orders ? dynamic_cast<TVxDbfIndexBag*>(Orders->GetOwner()) : nullptr;
}

void TVxDbfOrder::Assign(TPersistent* Source) { AssignError(Source); }

TVxDbfOrders::TVxDbfOrders(TVxDbfIndexBag* Bag, TClass ItemClass) : TOwnedCollection(Bag, ItemClass) {}

bool TVxDbfOrders::IsSame(const TVxDbfOrders* Other) const { return Count() == 0 && Other && Other->Count() == 0; }

// --- Bags -----------------------------------------------------------------------------

TVxDbfIndexBag::TVxDbfIndexBag(TCollection* Collection)
    : TCollectionItem(Collection), FStream(std::make_unique<TProxyStream>()) {
  // SetIndexFileName compares Name with DefaultName to decide whether to rename, so a bag keeps
  // this name only until it is given a file.
  Name = DefaultName();
  // A bag of NTX kind is a TVxNtxBag, which sets its own order class.
  uint8_t Kind = 0;
  // A bag created outside a TVxDbfIndexDefs has kind 0 and so gets TVxDbfOrder items.
  if (auto* Defs = dynamic_cast<TVxDbfIndexDefs*>(Collection)) Kind = Defs->Kind();
  SetOrderClass(Kind == 5 ? TVxCdxOrder::StaticClass() : TVxDbfOrder::StaticClass());
}

void TVxDbfIndexBag::SetOrderClass(TClass OrderClass) {
  FOrders = std::make_unique<TVxDbfOrders>(this, OrderClass);
}

// The stream is closed and the orders are freed while the bag is still whole, before its members
// are destroyed.
TVxDbfIndexBag::~TVxDbfIndexBag() {
  FStream->Close();
  FOrders.reset();
}

std::string TVxDbfIndexBag::DefaultName() const { return "TVxDbfIndexBag" + std::to_string(Index()); }

void TVxDbfIndexBag::SetIndexFileName(const std::string& Value) {
  FIndexFileName = Value;
  // For example, bag 0 still named TVxDbfIndexBag0 and given "data/cust.ntx" becomes "cust". A
  // name set by hand, or a default name that no longer matches the bag's current position, is
  // kept.
  if (Name == DefaultName()) Name = DbfIndexBaseName(Value);
  FStream->SetFileName(Value);
}

// Copies into the list the bag already owns; the bag never takes ownership of Value.
void TVxDbfIndexBag::SetOrders(TVxDbfOrders* Value) { FOrders->Assign(Value); }

TDataSet* TVxDbfIndexBag::Table() const {
  auto* Defs = dynamic_cast<TVxDbfIndexDefs*>(Collection());
  return Defs ? Defs->DataSet() : nullptr;
}

void TVxDbfIndexBag::DefineProperties(TFiler* Filer) {
  TCollectionItem::DefineProperties(Filer);
  // The last argument writes "Orders" only when the list has items. Reading fills the existing
  // list, so the items get the order class chosen at construction.
  Filer->DefineProperty(
      "Orders",
      [this](TReader* Reader) {
        Reader->CheckValue(vaCollection);
        Reader->ReadCollection(FOrders.get());
      },
      [this](TWriter* Writer) { Writer->WriteCollection(FOrders.get()); }, FOrders->Count() > 0);
}

void TVxDbfIndexBag::Assign(TPersistent* Source) { AssignError(Source); }

TVxDbfIndexDefs::TVxDbfIndexDefs(TPersistent* Table, TClass ItemClass) : TOwnedCollection(Table, ItemClass) {
  static const char* const Names[4] = {"TVxNtxBag", "TVxNdxBag", "TVxMdxBag", "TVxCdxBag"};
  FKind = DbfIndexKindOf(ItemClass, Names);
}

TDataSet* TVxDbfIndexDefs::DataSet() const {
  // GetOwner is not const, hence the cast; the answer is nullptr when the owner is not a TDataSet.
  return dynamic_cast<TDataSet*>(const_cast<TVxDbfIndexDefs*>(this)->GetOwner());
}

bool TVxDbfIndexDefs::IsSame(const TVxDbfIndexDefs* Other) const {
  return Count() == 0 && Other && Other->Count() == 0;
}

}  // namespace vx
