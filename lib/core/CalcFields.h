// Definitions of the calculated and lookup fields a dataset creates beside
// its data fields each time it creates its fields: TCalcFields, a collection
// of TCalcField items, published by the owning dataset as CalcFields (the DBF
// table, the BDE table and query). The definitions are plain data whose size,
// display width and precision follow the data type while they keep their
// defaults; the work is in creating the fields, with their checks.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "data/DbTypes.h"
#include "rtl/Collection.h"

namespace vx {

class TCalcFields;

class TCalcField : public TCollectionItem {
  VX_CLASS(TCalcField, TCollectionItem)

 public:
  explicit TCalcField(TCollection* Collection);
  // Drops the free-notification registration of the lookup dataset.
  ~TCalcField() override;

  const std::string& FieldName() const { return FFieldName; }
  // Stores the name, then raises Exception "Túl Hosszú mezőnév %s %d" (with
  // 31) for a name longer than 31 characters; the long name stays stored.
  void SetFieldName(const std::string& Value);
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind Value) { FFieldKind = Value; }
  const std::string& DisplayLabel() const { return FDisplayLabel; }
  void SetDisplayLabel(const std::string& Value) { FDisplayLabel = Value; }
  // Kept and streamed with the definition (not the collection's display name).
  const std::string& DisplayName() const { return FDisplayName; }
  void SetDisplayName(const std::string& Value) override { FDisplayName = Value; }
  int DisplayWidth() const { return FDisplayWidth; }
  void SetDisplayWidth(int Value) { FDisplayWidth = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  TDataSet* LookupDataset() const { return FLookupDataset; }
  // Registers the owning dataset for the new lookup dataset's free
  // notification (and drops the old registration unless the collection
  // still holds the old lookup dataset, see TCalcFields::Holds).
  void SetLookupDataset(TDataSet* Value);
  const std::string& LookupKeyFields() const { return FLookupKeyFields; }
  void SetLookupKeyFields(const std::string& Value) { FLookupKeyFields = Value; }
  const std::string& KeyFields() const { return FKeyFields; }
  void SetKeyFields(const std::string& Value) { FKeyFields = Value; }
  const std::string& LookupResultField() const { return FLookupResultField; }
  void SetLookupResultField(const std::string& Value) { FLookupResultField = Value; }
  int Size() const { return FSize; }
  // Nothing for a type that takes no size; the display width follows a size
  // while it equals its default.
  void SetSize(int Value);
  TFieldType DataType() const { return FDataType; }
  // Size, display width and precision that equal their defaults take the
  // new type's defaults.
  void SetDataType(TFieldType Value);
  int Precision() const { return FPrecision; }
  void SetPrecision(int Value) { FPrecision = Value; }
  TFieldGetTextEvent OnGetText;

  // The defaults of the current type (the default size may set Size to 0,
  // see TakesSize).
  int DefaultSize();
  int DefaultDisplayWidth() const;
  int DefaultPrecision() const;

  // The dataset the fields are created on (the collection's DataSet).
  TDataSet* DataSet() const;
  // Creates this definition's field on DataSet.
  void CreateField();

  void Assign(TPersistent* Source) override;

 protected:
  std::string GetDisplayName() override;

 private:
  friend class TCalcFields;
  // Whether the dataset's field class for the type takes a size; when it
  // refuses one, Size becomes 0.
  bool TakesSize();
  bool TypeTakesSize() const;
  int TypeDefaultSize() const;
  bool SizeStored() const;
  bool DisplayWidthStored() const;
  bool PrecisionStored() const;

  std::string FFieldName;
  TFieldKind FFieldKind = fkCalculated;
  std::string FDisplayLabel;
  std::string FDisplayName;
  int FDisplayWidth = 0;
  bool FVisible = true;
  TDataSet* FLookupDataset = nullptr;
  std::string FLookupKeyFields;
  std::string FKeyFields;
  std::string FLookupResultField;
  int FSize = 0;
  TFieldType FDataType = ftString;
  int FPrecision = 0;
};

class TCalcFields : public TOwnedCollection {
  VX_CLASS(TCalcFields, TOwnedCollection)

 public:
  // An owned collection of TCalcField with DataSet as owner.
  explicit TCalcFields(TDataSet* DataSet);

  TCalcField* Items(int Index) const { return static_cast<TCalcField*>(TCollection::Items(Index)); }
  TCalcField* Add() { return static_cast<TCalcField*>(TCollection::Add()); }
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* Value) { FDataSet = Value; }
  // Creates every item's field on DataSet in order; the first failure stops
  // with its exception, the fields made before it stay.
  void CreateFields();
  // Clears the lookup dataset of every item that names AComponent (the owning
  // dataset calls it when a component is removed).
  void ForgetLookupDataset(TComponent* AComponent);
  // Whether an item, or the owning dataset through OwnerHolds, names
  // Dataset: the owner has one notice of a dataset's end for all of them.
  bool Holds(const TDataSet* Dataset) const;
  // The owning dataset's own references to other datasets (none when unset).
  std::function<bool(const TDataSet*)> OwnerHolds;

 private:
  TDataSet* FDataSet;
};

}  // namespace vx
