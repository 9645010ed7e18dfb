// The parameters of an SQL dataset: TParam, a named value with its data type
// and direction, in a TParams collection that TQuery publishes as Params.
// A statement names its parameters ":Name"; the values are always handed to
// the database engine beside the statement (bound), never pasted into its
// text. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "data/DbTypes.h"
#include "rtl/Collection.h"

namespace vx {

VX_ENUM(TParamType, ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult);

class TParam : public TCollectionItem {
  VX_CLASS(TParam, TCollectionItem)
 public:
  explicit TParam(TCollection* Collection);

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  TParamType ParamType() const { return FParamType; }
  void SetParamType(TParamType Value) { FParamType = Value; }
  // Unassigned until a value is given; Null is a value (SQL NULL).
  const Variant& Value() const { return FValue; }
  // Stores the value and marks the parameter bound; a parameter of unknown
  // type takes the type of the value.
  void SetValue(const Variant& Value);
  // Whether a value was given.
  bool Bound() const { return FBound; }
  void SetBound(bool Value);
  bool IsNull() const { return FValue.Type() == varNull || FValue.Type() == varEmpty; }
  // Null, bound.
  void Clear() { SetValue(Null()); }

  std::string AsString() const { return FValue.AsString(); }
  void SetAsString(const std::string& Value);
  void SetAsInteger(int Value);
  void SetAsFloat(double Value);
  void SetAsBoolean(bool Value);
  void SetAsDate(TDateTime Value);
  void SetAsDateTime(TDateTime Value);

  // Copies name, type, direction, value and bound state of another TParam.
  void Assign(TPersistent* Source) override;

 protected:
  std::string GetDisplayName() override;

 private:
  std::string FName;
  TFieldType FDataType = ftUnknown;
  TParamType FParamType = ptUnknown;
  Variant FValue;
  bool FBound = false;
};

class TParams : public TOwnedCollection {
  VX_CLASS(TParams, TOwnedCollection)
 public:
  explicit TParams(TPersistent* Owner = nullptr);

  TParam* Items(int Index) const { return static_cast<TParam*>(TCollection::Items(Index)); }
  TParam* operator[](int Index) const { return Items(Index); }
  TParam* CreateParam(TFieldType DataType, const std::string& Name, TParamType ParamType);
  // The parameter of that name (compared without regard to ASCII case), or
  // nullptr.
  TParam* FindParam(const std::string& Name) const;
  // Raises EDatabaseError "Parameter '<Name>' not found" when there is none.
  TParam* ParamByName(const std::string& Name) const;
  // Gives each parameter of this list the value (and type) of the parameter
  // of the same name in Value, when Value has one.
  void AssignValues(const TParams* Value);
  // Replaces the list by the parameters the statement names, in order of
  // first appearance, each as an input parameter of unknown type.
  void ParseSQL(const std::string& SQL);
};

// The parameter names in a statement: every ":" followed by a name, outside
// quoted texts and names ('...', "...", [...]) and comments (-- to the end
// of the line, /* ... */), once each in order of first appearance. A name is
// letters, digits, "_" and the bytes from 128 up; "::" is no parameter.
std::vector<std::string> SqlParamNames(const std::string& SQL);

}  // namespace vx
