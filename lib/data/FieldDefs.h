// Field and index definitions of a dataset: TFieldDefs describes the columns
// a dataset's cursor offers (read by InternalInitFieldDefs, or given by the
// user for datasets that keep their own rows, and then streamed with the
// form), from which default fields are created; TIndexDefs lists the
// indexes a dataset offers. Both are collections owned by their dataset.
#pragma once

#include <string>

#include "data/DbTypes.h"
#include "data/Field.h"
#include "rtl/Collection.h"

namespace vx {

class TFieldDefs;

class TFieldDef : public TCollectionItem {
  VX_CLASS(TFieldDef, TCollectionItem)
 public:
  explicit TFieldDef(TCollection* Collection);

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  int Precision() const { return FPrecision; }
  void SetPrecision(int Value) { FPrecision = Value; }
  bool Required() const { return FAttributes.Contains(faRequired); }
  void SetRequired(bool Value);
  TFieldAttributes Attributes() const { return FAttributes; }
  void SetAttributes(TFieldAttributes Value) { FAttributes = Value; }
  // 1-based position among the definitions.
  int FieldNo() const { return Index() + 1; }
  // The field class the owning dataset gives for DataType, or nullptr.
  TFieldClass FieldClass() const;
  // Creates a field of FieldClass for this definition, owned by Owner, in the
  // dataset of the definitions. Raises SUnknownFieldType without a class.
  TField* CreateField(TComponent* Owner) const;
  // Copies name, type, size, precision and attributes of another TFieldDef
  // (TFieldDefs::Assign copies definitions this way).
  void Assign(TPersistent* Source) override;

 protected:
  std::string GetDisplayName() override { return FName; }

 private:
  TFieldDefs* Defs() const;
  std::string FName;
  TFieldType FDataType = ftUnknown;
  int FSize = 0;
  int FPrecision = 0;
  TFieldAttributes FAttributes;
};

class TFieldDefs : public TOwnedCollection {
  VX_CLASS(TFieldDefs, TOwnedCollection)
 public:
  explicit TFieldDefs(TDataSet* ADataSet);
  TDataSet* DataSet() const { return FDataSet; }
  TFieldDef* Items(int Index) const { return static_cast<TFieldDef*>(TCollection::Items(Index)); }
  TFieldDef* operator[](int Index) const { return Items(Index); }
  // Adds a definition; raises SDuplicateFieldName for a name already there
  // and SFieldNameMissing for an empty one.
  TFieldDef* Add(const std::string& Name, TFieldType DataType, int Size = 0, bool Required = false);
  // Case-blind; -1 / nullptr when absent.
  int IndexOf(const std::string& Name) const;
  TFieldDef* Find(const std::string& Name) const;
  // Whether the definitions reflect the dataset (cleared by a property change).
  bool Updated() const { return FUpdated; }
  void SetUpdated(bool Value) { FUpdated = Value; }
  // Reads the definitions from the dataset when they are not up to date.
  void Update();

 private:
  TDataSet* FDataSet;
  bool FUpdated = false;
};

VX_ENUM(TIndexOption, ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained);
using TIndexOptions = Set<TIndexOption>;

class TIndexDef : public TCollectionItem {
  VX_CLASS(TIndexDef, TCollectionItem)
 public:
  explicit TIndexDef(TCollection* Collection) : TCollectionItem(Collection) {}
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  // The key fields, separated by ";".
  const std::string& Fields() const { return FFields; }
  void SetFields(const std::string& Value) { FFields = Value; }
  // The key expression of an expression index.
  const std::string& Expression() const { return FExpression; }
  void SetExpression(const std::string& Value) { FExpression = Value; }
  TIndexOptions Options() const { return FOptions; }
  void SetOptions(TIndexOptions Value) { FOptions = Value; }

 protected:
  std::string GetDisplayName() override { return FName; }

 private:
  std::string FName, FFields, FExpression;
  TIndexOptions FOptions;
};

class TIndexDefs : public TOwnedCollection {
  VX_CLASS(TIndexDefs, TOwnedCollection)
 public:
  explicit TIndexDefs(TDataSet* ADataSet);
  TIndexDef* Items(int Index) const { return static_cast<TIndexDef*>(TCollection::Items(Index)); }
  TIndexDef* Add(const std::string& Name, const std::string& Fields, TIndexOptions Options);
  // Case-blind; nullptr when absent.
  TIndexDef* Find(const std::string& Name) const;
  // The first index whose key fields begin with Fields (case-blind, whole
  // names), or nullptr.
  TIndexDef* GetIndexForFields(const std::string& Fields, bool CaseInsensitive) const;
};

}  // namespace vx
