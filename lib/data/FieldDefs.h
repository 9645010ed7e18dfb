// Field and index definitions of a dataset: TFieldDefs describes the columns
// a dataset's cursor offers (read by InternalInitFieldDefs, or given by the
// user for datasets that make their own storage), from which default fields
// are created; TIndexDefs lists the indexes a dataset offers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/DbTypes.h"
#include "data/Field.h"

namespace vx {

class TFieldDefs;

class TFieldDef {
 public:
  TFieldDef(TFieldDefs* Owner, const std::string& Name, TFieldType DataType, int Size, bool Required, int FieldNo);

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
  int FieldNo() const { return FFieldNo; }
  // The field class the owning dataset gives for DataType, or nullptr.
  TFieldClass FieldClass() const;
  // Creates a field of FieldClass for this definition, owned by Owner, in the
  // dataset of the definitions. Raises SUnknownFieldType without a class.
  TField* CreateField(TComponent* Owner) const;

 private:
  friend class TFieldDefs;
  TFieldDefs* FOwner;
  std::string FName;
  TFieldType FDataType;
  int FSize;
  int FPrecision = 0;
  TFieldAttributes FAttributes;
  int FFieldNo;
};

class TFieldDefs {
 public:
  explicit TFieldDefs(TDataSet* ADataSet) : FDataSet(ADataSet) {}
  TDataSet* DataSet() const { return FDataSet; }
  int Count() const { return static_cast<int>(FItems.size()); }
  TFieldDef* Items(int Index) const;
  TFieldDef* operator[](int Index) const { return Items(Index); }
  // Adds a definition; raises SDuplicateFieldName for a name already there
  // and SFieldNameMissing for an empty one.
  TFieldDef* Add(const std::string& Name, TFieldType DataType, int Size = 0, bool Required = false);
  void Clear();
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
  std::vector<std::unique_ptr<TFieldDef>> FItems;
  bool FUpdated = false;
};

enum TIndexOption { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained };
using TIndexOptions = Set<TIndexOption>;

class TIndexDef {
 public:
  TIndexDef(const std::string& Name, const std::string& Fields, TIndexOptions Options)
      : FName(Name), FFields(Fields), FOptions(Options) {}
  const std::string& Name() const { return FName; }
  // The key fields, separated by ";".
  const std::string& Fields() const { return FFields; }
  // The key expression of an expression index.
  const std::string& Expression() const { return FExpression; }
  void SetExpression(const std::string& Value) { FExpression = Value; }
  TIndexOptions Options() const { return FOptions; }

 private:
  std::string FName, FFields, FExpression;
  TIndexOptions FOptions;
};

class TIndexDefs {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TIndexDef* Items(int Index) const;
  TIndexDef* Add(const std::string& Name, const std::string& Fields, TIndexOptions Options);
  void Clear() { FItems.clear(); }
  // Case-blind; nullptr when absent.
  TIndexDef* Find(const std::string& Name) const;
  // The first index whose key fields begin with Fields (case-blind), or nullptr.
  TIndexDef* GetIndexForFields(const std::string& Fields, bool CaseInsensitive) const;

 private:
  std::vector<std::unique_ptr<TIndexDef>> FItems;
};

}  // namespace vx
