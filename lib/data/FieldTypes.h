// The field classes of the plain data types, each with the native buffer
// form that datasets store and that their codecs (the DBF engine's among
// them) read and write byte for byte:
//
//   TStringField      Size + 1 bytes: the characters, then a zero byte
//   TWideStringField  2 * Size + 6: u32 byte count, UTF-16 units, two zero bytes
//   TSmallintField    int16        TWordField     uint16
//   TIntegerField     int32        TAutoIncField  int32
//   TLargeintField    int64
//   TBooleanField     int16 (WordBool: 0 false, any other true; written -1)
//   TFloatField       double       TCurrencyField double
//   TBCDField         TBcd, 34 bytes (Bcd.h)
//   TDateField        int32: days since 0001-01-01, plus one
//   TTimeField        int32: milliseconds since midnight
//   TDateTimeField    double: milliseconds since 0001-01-01 (day number * 86400000 + time)
//   TBytesField       Size bytes   TVarBytesField u16 length, then Size bytes
//
// Blob fields and the dataset field are in BlobField.h and DataSetField.h.
#pragma once

#include <functional>
#include <string>

#include "data/Field.h"

namespace vx {

class TStringField : public TField {
  VX_CLASS(TStringField, TField)
 public:
  explicit TStringField(TComponent* AOwner);
  void SetAsString(const std::string& Value) override;
  void SetAsInteger(int Value) override;
  void SetAsFloat(double Value) override;
  void SetAsBoolean(bool Value) override;
  void SetAsDateTime(TDateTime Value) override;
  void CheckTypeSize(int Size) const override;
  // Texts read back without their trailing blanks (fixed-width character columns).
  bool FixedChar() const { return FFixedChar; }
  void SetFixedChar(bool Value) { FFixedChar = Value; }
  // Texts pass the dataset's Translate on every read and write.
  bool Transliterate() const { return FTransliterate; }
  void SetTransliterate(bool Value) { FTransliterate = Value; }
  // The stored text into Value (its room reused); '' and false when null.
  virtual bool GetValue(std::string& Value) const;
  // ftFixedChar makes the field a fixed-width one.
  void SetFieldType(TFieldType Value) override;

 protected:
  int GetDataSize() const override { return Size() + 1; }
  int GetDefaultWidth() const override { return Size(); }
  std::string GetAsString() const override;
  int GetAsInteger() const override;
  double GetAsFloat() const override;
  bool GetAsBoolean() const override;
  TDateTime GetAsDateTime() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;

 private:
  bool FFixedChar = false;
  bool FTransliterate = true;
};

class TWideStringField : public TStringField {
  VX_CLASS(TWideStringField, TStringField)
 public:
  explicit TWideStringField(TComponent* AOwner);
  // The text in code page 1250, read through a buffer of the native wide
  // form (byte count, UTF-16 characters, terminator) and converted.
  bool GetValue(std::string& Value) const override;
  void SetAsString(const std::string& Value) override;
  std::u16string AsWideString() const;
  void SetAsWideString(const std::u16string& Value);

 protected:
  int GetDataSize() const override { return 2 * Size() + 6; }
};

class TNumericField : public TField {
  VX_CLASS(TNumericField, TField)
 public:
  explicit TNumericField(TComponent* AOwner);
  // FormatFloat pictures for display and for editing (empty: the default form).
  const std::string& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const std::string& Value);
  const std::string& EditFormat() const { return FEditFormat; }
  void SetEditFormat(const std::string& Value);
  bool IsValidChar(char C) const override;

 private:
  std::string FDisplayFormat, FEditFormat;
};

class TIntegerField : public TNumericField {
  VX_CLASS(TIntegerField, TNumericField)
 public:
  explicit TIntegerField(TComponent* AOwner);
  void SetAsString(const std::string& Value) override;
  void SetAsInteger(int Value) override;
  void SetAsFloat(double Value) override;
  // A range the values must keep; 0 and 0 allow the type's whole range.
  int MinValue() const { return FMinValue; }
  void SetMinValue(int Value) { FMinValue = Value; }
  int MaxValue() const { return FMaxValue; }
  void SetMaxValue(int Value) { FMaxValue = Value; }
  bool GetValue(int& Value) const;

 protected:
  int GetDataSize() const override { return 4; }
  int GetDefaultWidth() const override { return 11; }
  std::string GetAsString() const override;
  int GetAsInteger() const override;
  double GetAsFloat() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;
  void GetText(std::string& Text, bool DisplayText) const override;
  // Raises SFieldRangeError outside MinValue .. MaxValue (or the type's range).
  void CheckRange(int64_t Value) const;
  int FMinRange, FMaxRange;

 private:
  int FMinValue = 0, FMaxValue = 0;
};

class TSmallintField : public TIntegerField {
  VX_CLASS(TSmallintField, TIntegerField)
 public:
  explicit TSmallintField(TComponent* AOwner);

 protected:
  int GetDataSize() const override { return 2; }
  int GetDefaultWidth() const override { return 6; }
};

class TWordField : public TIntegerField {
  VX_CLASS(TWordField, TIntegerField)
 public:
  explicit TWordField(TComponent* AOwner);

 protected:
  int GetDataSize() const override { return 2; }
  int GetDefaultWidth() const override { return 5; }
};

class TAutoIncField : public TIntegerField {
  VX_CLASS(TAutoIncField, TIntegerField)
 public:
  explicit TAutoIncField(TComponent* AOwner);
};

// Whether a value given for a large integer field is a real that no 64-bit
// integer holds (a real Variant, not a date; every such real is whole):
// Real its value.
bool VarPastInt64(const Variant& Value, double& Real);

// The end of a dataset's write of such a number into its record (the
// datasets' SetFieldReal and SetFieldDigits), as SetFieldData ends a
// write: with Validate, the field's OnValidate runs on it (reading the
// record, as no native value carries the number), and Undo puts the
// record back when it raises; then the field-change event, outside the
// states that compute values (calculated fields, filter, new value).
void EndWritePastInt64(TField* Field, bool Validate, const std::function<void()>& Undo);

// A field's number past the 64 bits of its native value (held where its
// dataset keeps such numbers: TDataSet::GetFieldReal) reads as its real
// (AsFloat, Value) and as its digits (AsString, its text); AsLargeInt and
// AsInteger, which have no such value, refuse it with the field's range
// error.
class TLargeintField : public TNumericField {
  VX_CLASS(TLargeintField, TNumericField)
 public:
  explicit TLargeintField(TComponent* AOwner);
  void SetAsString(const std::string& Value) override;
  void SetAsInteger(int Value) override;
  void SetAsFloat(double Value) override;
  int64_t AsLargeInt() const;
  void SetAsLargeInt(int64_t Value);
  int64_t MinValue() const { return FMinValue; }
  void SetMinValue(int64_t Value) { FMinValue = Value; }
  int64_t MaxValue() const { return FMaxValue; }
  void SetMaxValue(int64_t Value) { FMaxValue = Value; }
  bool GetValue(int64_t& Value) const;

 protected:
  int GetDataSize() const override { return 8; }
  int GetDefaultWidth() const override { return 15; }
  std::string GetAsString() const override;
  int GetAsInteger() const override;
  double GetAsFloat() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;
  void GetText(std::string& Text, bool DisplayText) const override;

 private:
  // A whole number past the 64 bits of the native value, which the field
  // holds where its dataset keeps such numbers: its real; false when the
  // field holds none (or Null).
  bool RealPastInt64(double& Real) const;
  // The same number's digits (the dataset's, else the real's own) and real.
  bool ValuePastInt64(std::string& Digits, double& Real) const;
  // The dataset that writes such a number (Digits its text) after the
  // checks SetAsLargeInt makes (the range of MinValue and MaxValue, a
  // state that writes fields).
  TDataSet* PastInt64Writer(const std::string& Digits);

  int64_t FMinValue = 0, FMaxValue = 0;
};

class TFloatField : public TNumericField {
  VX_CLASS(TFloatField, TNumericField)
 public:
  explicit TFloatField(TComponent* AOwner);
  void SetAsString(const std::string& Value) override;
  void SetAsInteger(int Value) override;
  void SetAsFloat(double Value) override;
  void SetAsCurrency(vx::Currency Value) override;
  // Shown and edited as money (CurrencyString, CurrencyDecimals).
  bool Currency() const { return FCurrency; }
  void SetCurrency(bool Value) { FCurrency = Value; }
  // Significant digits of the default text (2 .. 15).
  int Precision() const { return FPrecision; }
  void SetPrecision(int Value);
  // 0 and 0: no range.
  double MinValue() const { return FMinValue; }
  void SetMinValue(double Value) { FMinValue = Value; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double Value) { FMaxValue = Value; }

 protected:
  int GetDataSize() const override { return 8; }
  std::string GetAsString() const override;
  int GetAsInteger() const override;
  double GetAsFloat() const override;
  vx::Currency GetAsCurrency() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;
  void GetText(std::string& Text, bool DisplayText) const override;

 private:
  bool FCurrency = false;
  int FPrecision = 15;
  double FMinValue = 0, FMaxValue = 0;
};

class TCurrencyField : public TFloatField {
  VX_CLASS(TCurrencyField, TFloatField)
 public:
  explicit TCurrencyField(TComponent* AOwner);
};

// Size is the number of decimals (0 .. 4, default 4); values are Currency.
class TBCDField : public TNumericField {
  VX_CLASS(TBCDField, TNumericField)
 public:
  explicit TBCDField(TComponent* AOwner);
  void SetAsString(const std::string& Value) override;
  void SetAsInteger(int Value) override;
  void SetAsFloat(double Value) override;
  void SetAsCurrency(vx::Currency Value) override;
  void CheckTypeSize(int Size) const override;
  bool Currency() const { return FCurrency; }
  void SetCurrency(bool Value) { FCurrency = Value; }
  int Precision() const { return FPrecision; }
  void SetPrecision(int Value) { FPrecision = Value; }
  vx::Currency MinValue() const { return FMinValue; }
  void SetMinValue(vx::Currency Value) { FMinValue = Value; }
  vx::Currency MaxValue() const { return FMaxValue; }
  void SetMaxValue(vx::Currency Value) { FMaxValue = Value; }

 protected:
  int GetDataSize() const override;
  std::string GetAsString() const override;
  int GetAsInteger() const override;
  double GetAsFloat() const override;
  vx::Currency GetAsCurrency() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;
  void GetText(std::string& Text, bool DisplayText) const override;

 private:
  bool FCurrency = false;
  int FPrecision = 0;
  vx::Currency FMinValue, FMaxValue;
};

class TBooleanField : public TField {
  VX_CLASS(TBooleanField, TField)
 public:
  explicit TBooleanField(TComponent* AOwner);
  void SetAsString(const std::string& Value) override;
  void SetAsBoolean(bool Value) override;
  // "TrueText;FalseText" (default "True;False"): the field's texts, and what
  // SetText accepts (case-blind, a prefix of either will do).
  const std::string& DisplayValues() const { return FDisplayValues; }
  void SetDisplayValues(const std::string& Value);

 protected:
  int GetDataSize() const override { return 2; }
  int GetDefaultWidth() const override { return 5; }
  std::string GetAsString() const override;
  bool GetAsBoolean() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;

 private:
  std::string FDisplayValues;
  std::string FTrueText, FFalseText;
};

class TDateTimeField : public TField {
  VX_CLASS(TDateTimeField, TField)
 public:
  explicit TDateTimeField(TComponent* AOwner);
  void SetAsString(const std::string& Value) override;
  void SetAsFloat(double Value) override;
  void SetAsDateTime(TDateTime Value) override;
  // FormatDateTime picture for display (empty: the settings' short forms).
  const std::string& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const std::string& Value);

 protected:
  int GetDataSize() const override { return 8; }
  int GetDefaultWidth() const override { return 18; }
  std::string GetAsString() const override;
  double GetAsFloat() const override;
  TDateTime GetAsDateTime() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;
  void GetText(std::string& Text, bool DisplayText) const override;

 private:
  std::string FDisplayFormat;
};

class TDateField : public TDateTimeField {
  VX_CLASS(TDateField, TDateTimeField)
 public:
  explicit TDateField(TComponent* AOwner);

 protected:
  int GetDataSize() const override { return 4; }
  int GetDefaultWidth() const override { return 11; }
};

class TTimeField : public TDateTimeField {
  VX_CLASS(TTimeField, TDateTimeField)
 public:
  explicit TTimeField(TComponent* AOwner);

 protected:
  int GetDataSize() const override { return 4; }
  int GetDefaultWidth() const override { return 10; }
};

// Fixed (TBytesField) and counted (TVarBytesField) binary values; their
// variant form is the bytes as a string.
class TBinaryField : public TField {
  VX_CLASS(TBinaryField, TField)
 public:
  explicit TBinaryField(TComponent* AOwner);
  void SetAsString(const std::string& Value) override;
  void CheckTypeSize(int Size) const override;

 protected:
  std::string GetAsString() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& Value) override;
};

class TBytesField : public TBinaryField {
  VX_CLASS(TBytesField, TBinaryField)
 public:
  explicit TBytesField(TComponent* AOwner);

 protected:
  int GetDataSize() const override { return Size(); }
};

class TVarBytesField : public TBinaryField {
  VX_CLASS(TVarBytesField, TBinaryField)
 public:
  explicit TVarBytesField(TComponent* AOwner);

 protected:
  int GetDataSize() const override { return Size() + 2; }
};

}  // namespace vx
