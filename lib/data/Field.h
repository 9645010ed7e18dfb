// TField, the base of every field of a dataset: its identity (name, kind,
// data type, size, number), display properties, lookup definition, events,
// and the value accessors. A field holds no value of its own: it reads and
// writes the dataset's current record buffer through the dataset's
// GetFieldData / SetFieldData, in the field class's native buffer form (see
// FieldTypes.h). Also TFields, a dataset's ordered field list, and the field
// class references that GetFieldClass answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/DbTypes.h"
#include "rtl/Object.h"

namespace vx {

class TField;
class TLookupList;

// A field class reference (the class library's TFieldClass): the class's
// entry, through which fields are created (CreateComponent).
using TFieldClass = TClass;

// The class library's class-level CheckTypeSize: raises EDatabaseError
// "Invalid field size" when fields of FieldClass cannot take Size.
void CheckFieldTypeSize(TFieldClass FieldClass, int Size);

class TField : public TComponent {
  VX_CLASS(TField, TComponent)
 public:
  explicit TField(TComponent* AOwner);
  // Leaves its dataset's field list. Never throws.
  ~TField() override;

  // Raises "Invalid field size" when the field's class cannot take Size;
  // the base takes no size but 0.
  virtual void CheckTypeSize(int Size) const;

  // --- Identity -----------------------------------------------------------
  TDataSet* DataSet() const { return FDataSet; }
  // Moves the field into another dataset's field list (nullptr: out of any).
  // Raises SDataSetOpen when either dataset is open, SDuplicateFieldName when
  // the name is taken there.
  void SetDataSet(TDataSet* Value);
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::string& Value);
  // The parent field's full name, ".", and this name; the name alone without parent.
  std::string FullName() const;
  TField* ParentField() const { return FParentField; }
  void SetParentField(TField* Value);
  // 1-based position of the field's definition among the dataset's field
  // definitions; 0 for calculated and lookup fields and before binding.
  int FieldNo() const { return FFieldNo; }
  int Index() const;
  void SetIndex(int Value);
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind Value);
  bool Calculated() const { return FFieldKind == fkCalculated; }
  bool Lookup() const { return FFieldKind == fkLookup; }
  TFieldType DataType() const { return FDataType; }
  // For structured field classes; the plain classes keep their type.
  virtual void SetFieldType(TFieldType) {}
  int Size() const { return FSize; }
  // Raises SDataSetOpen while the dataset is open; SInvalidFieldSize when the
  // class refuses the size.
  void SetSize(int Value);
  // Bytes of the native buffer form (GetData / SetData).
  int DataSize() const { return GetDataSize(); }
  // Position of a calculated or lookup field in the dataset's calculated-field
  // area; each such field has DataSize() + 1 bytes there.
  int Offset() const { return FOffset; }
  // A slot the dataset engine may use for its own descriptor of the field.
  void* EngineData() const { return FEngineData; }
  // A reader of the field's native value the engine may install with its
  // descriptor: it answers exactly as the dataset's GetFieldData(Field,
  // Buffer) does, by a shorter road (no dispatch on the kind and type of the
  // field on every read). Setting the descriptor again drops the reader.
  using TDirectRead = bool (*)(const TField* Field, void* Buffer);
  void SetEngineData(void* Value, TDirectRead Read = nullptr) {
    FEngineData = Value;
    FDirectRead = Read;
  }

  // --- Display and editing --------------------------------------------------
  std::string DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const std::string& Value);
  bool IsDisplayLabelStored() const { return !FDisplayLabel.empty(); }
  std::string DisplayName() const { return DisplayLabel(); }
  int DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : GetDefaultWidth(); }
  void SetDisplayWidth(int Value);
  bool IsDisplayWidthStored() const { return FDisplayWidth > 0; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  const std::string& EditMask() const { return FEditMask; }
  void SetEditMask(const std::string& Value) { FEditMask = Value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool Required() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  // The controls may change the field: it is not read-only, the dataset is
  // open and can be modified, and a lookup field's key fields can be modified.
  bool CanModify() const;
  // Asks the controls linked to the field to take the focus.
  void FocusControl();
  // Characters a control may let the user type into the field.
  virtual bool IsValidChar(char C) const;
  // Whether the field's values are blobs (memo, graphic ...): true for
  // TBlobField and its descendants alone, which the dataset relies on when
  // it takes the field as a TBlobField.
  virtual bool IsBlob() const { return false; }

  // --- Lookup definition -----------------------------------------------------
  TDataSet* LookupDataSet() const { return FLookupDataSet; }
  void SetLookupDataSet(TDataSet* Value);
  const std::string& KeyFields() const { return FKeyFields; }
  void SetKeyFields(const std::string& Value);
  const std::string& LookupKeyFields() const { return FLookupKeyFields; }
  void SetLookupKeyFields(const std::string& Value);
  const std::string& LookupResultField() const { return FLookupResultField; }
  void SetLookupResultField(const std::string& Value);
  // With LookupCache the lookup values are read once into LookupList when the
  // dataset opens (and by RefreshLookupList) instead of per record.
  bool LookupCache() const { return FLookupCache; }
  void SetLookupCache(bool Value);
  TLookupList* LookupList() const { return FLookupList.get(); }
  void RefreshLookupList();

  // --- Events ----------------------------------------------------------------
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;
  TFieldNotifyEvent OnValidate;
  TFieldNotifyEvent OnChange;

  // --- Values -----------------------------------------------------------------
  bool IsNull() const;
  Variant Value() const { return GetAsVariant(); }
  void SetValue(const Variant& V) { SetAsVariant(V); }
  Variant AsVariant() const { return GetAsVariant(); }
  void SetAsVariant(const Variant& V);
  // The value as each type; the setters are the class's conversions.
  std::string AsString() const { return GetAsString(); }
  virtual void SetAsString(const std::string& Value);
  int AsInteger() const { return GetAsInteger(); }
  virtual void SetAsInteger(int Value);
  double AsFloat() const { return GetAsFloat(); }
  virtual void SetAsFloat(double Value);
  bool AsBoolean() const { return GetAsBoolean(); }
  virtual void SetAsBoolean(bool Value);
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  virtual void SetAsDateTime(TDateTime Value);
  Currency AsCurrency() const { return GetAsCurrency(); }
  virtual void SetAsCurrency(Currency Value);
  // The value in the old-value, new-value and current-value states (the
  // record as read, as edited, as stored now), through the dataset.
  Variant OldValue() const;
  Variant NewValue() const;
  Variant CurValue() const;
  // The text shown while the field is edited (OnGetText with DisplayText false).
  std::string Text() const;
  // Through OnSetText when assigned, else AsString.
  void SetText(const std::string& Value);
  // The text shown when the field is not edited.
  std::string DisplayText() const;
  // Sets the field to null.
  void Clear() { SetData(nullptr); }

  // --- Native access -------------------------------------------------------------
  // Copies the value in native form (or, with NativeFormat false, in the form
  // the dataset's DataConvert gives) into Buffer; false when null. A null
  // Buffer only asks for presence. While OnValidate runs, the value under
  // validation is read.
  bool GetData(void* Buffer, bool NativeFormat = true) const {
    // The read of every field of every record: through the engine's reader
    // where it applies, without a call more.
    if (FDirectRead && FDataSet && !FIsValidating && (NativeFormat || !Buffer)) return FDirectRead(this, Buffer);
    return GetDataOther(Buffer, NativeFormat);
  }
  // Writes a value (nullptr: null) into the dataset's record buffer. Raises
  // SNotEditing unless the dataset is in a state that writes fields.
  void SetData(const void* Buffer, bool NativeFormat = true);
  // Runs OnValidate with Buffer as the field's value for its duration. The
  // dataset's SetFieldData calls it before it writes.
  void Validate(const void* Buffer);
  // Fires OnChange; the dataset calls it after a field-change data event.
  virtual void Change();

 protected:
  friend class TDataSet;
  friend class TFields;

  void SetDataType(TFieldType Value) { FDataType = Value; }
  void SetSizeRaw(int Value) { FSize = Value; }
  virtual int GetDataSize() const { return 0; }
  virtual int GetDefaultWidth() const { return 10; }
  // Checks the field can be changed now (dataset closed).
  void CheckInactive() const;
  // The dataset the field's value lives in; raises SDataSetMissing when the
  // field has none.
  TDataSet* CheckedDataSet() const {
    if (!FDataSet) DataSetMissing();
    return FDataSet;
  }
  [[noreturn]] void DataSetMissing() const;
  // The error for a conversion the class does not have ("Cannot access field
  // '%s' as type %s").
  [[noreturn]] void AccessError(const char* TypeName) const;

  virtual std::string GetAsString() const;
  virtual int GetAsInteger() const;
  virtual double GetAsFloat() const;
  virtual bool GetAsBoolean() const;
  virtual TDateTime GetAsDateTime() const;
  virtual Currency GetAsCurrency() const;
  virtual Variant GetAsVariant() const;
  // Called by SetAsVariant for a value that is neither Null nor Empty.
  virtual void SetVarValue(const Variant& Value);
  // The text of the value for display or for editing; the base gives AsString.
  virtual void GetText(std::string& Text, bool DisplayText) const;
  virtual void SetTextValue(const std::string& Value) { SetAsString(Value); }
  // Called by the dataset when fields are bound (Binding true) or unbound.
  virtual void Bind(bool Binding);
  void PropertyChanged(bool LayoutAffected);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // GetData without the engine's reader: through the dataset, without a
  // dataset (raises) or while OnValidate runs.
  bool GetDataOther(void* Buffer, bool NativeFormat) const;

  TDataSet* FDataSet = nullptr;
  TField* FParentField = nullptr;
  std::string FFieldName;
  std::string FDisplayLabel;
  std::string FEditMask;
  TFieldKind FFieldKind = fkData;
  TFieldType FDataType = ftUnknown;
  int FSize = 0;
  int FFieldNo = 0;
  int FOffset = 0;
  int FDisplayWidth = 0;
  TAlignment FAlignment = taLeftJustify;
  bool FReadOnly = false;
  bool FVisible = true;
  bool FRequired = false;
  void* FEngineData = nullptr;
  TDirectRead FDirectRead = nullptr;
  TDataSet* FLookupDataSet = nullptr;
  std::string FKeyFields;
  std::string FLookupKeyFields;
  std::string FLookupResultField;
  bool FLookupCache = false;
  std::unique_ptr<TLookupList> FLookupList;
  // While OnValidate runs: the value under validation.
  const void* FValidating = nullptr;
  bool FIsValidating = false;
};

// The cached values of a lookup field: key value to result value.
class TLookupList {
 public:
  void Add(const Variant& Key, const Variant& Value) { FItems.push_back({Key, Value}); }
  void Clear() { FItems.clear(); }
  // The value stored for Key; Null when there is none.
  Variant ValueOfKey(const Variant& Key) const;

 private:
  std::vector<std::pair<Variant, Variant>> FItems;
};

// A dataset's fields in their order. The list does not own them: fields are
// components owned by their owner (the dataset for default fields).
class TFields {
 public:
  explicit TFields(TDataSet* ADataSet);
  int Count() const { return static_cast<int>(FList.size()); }
  // Raises "Field index out of range" for an index outside the list.
  TField* Fields(int Index) const {
    if (Index < 0 || Index >= Count()) IndexError();
    return FList[static_cast<size_t>(Index)];
  }
  TField* operator[](int Index) const { return Fields(Index); }
  TDataSet* DataSet() const { return FDataSet; }
  // The field of that name (case-blind), or nullptr.
  TField* FindField(const std::string& FieldName) const;
  // The field of that name; raises "Field '%s' not found" with the dataset's name.
  TField* FieldByName(const std::string& FieldName) const;
  // The data field whose FieldNo is FieldNo, or nullptr.
  TField* FieldByNumber(int FieldNo) const;
  int IndexOf(const TField* Field) const;
  void Add(TField* Field);
  void Remove(TField* Field);
  void Clear() {
    FList.clear();
    Changed();
  }
  void SetFieldIndex(TField* Field, int Value);

  // Changes whenever a field joins, leaves or moves in the list, or a field
  // of it is renamed or given another parent: what FindField answers can
  // only differ while this differs. No two lists, and no two states of one
  // list, share a stamp, so a lookup remembered with a stamp cannot be taken
  // for another list's (even one at the same address).
  uint64_t ChangeStamp() const { return FChangeStamp; }
  // Takes a new stamp.
  void Changed();

 private:
  [[noreturn]] void IndexError() const;

  TDataSet* FDataSet;
  std::vector<TField*> FList;
  uint64_t FChangeStamp;
};

}  // namespace vx
