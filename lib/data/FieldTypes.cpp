/*
 * Implements the concrete field classes, which convert between a field's slot in the record and
 * string, integer, real, currency, boolean, date-time and variant values. Each class reads its
 * slot through GetData and writes it through SetData. The other As... accessors go through one
 * native getter and setter, so range checks and the rule that empty text clears the field sit in
 * one place. GetText formats numbers with the picture NumberPicture chooses. TLargeintField also
 * carries whole numbers past 64 bits, which it asks the dataset for as digits or as reals.
 */
#include "data/FieldTypes.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/DataSet.h"
#include "data/DbConsts.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/DateTime.h"
#include "rtl/NumConv.h"
#include "rtl/Rounding.h"
#include "rtl/TextConv.h"

namespace vx {

VX_CLASS_IMPL(TStringField) {
  P.Prop("FixedChar", &TStringField::FixedChar, &TStringField::SetFixedChar).Default(false);
  // The default of 20 is the size the constructor sets with SetSizeRaw.
  P.Prop("Size", &TStringField::Size, &TStringField::SetSize).Default(20);
  P.Prop("Transliterate", &TStringField::Transliterate, &TStringField::SetTransliterate).Default(true);
}
VX_CLASS_IMPL(TWideStringField) {}
VX_CLASS_IMPL(TNumericField) {
  P.Prop("DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat);
  P.Prop("EditFormat", &TNumericField::EditFormat, &TNumericField::SetEditFormat);
}
VX_CLASS_IMPL(TIntegerField) {
  P.Prop("MaxValue", &TIntegerField::MaxValue, &TIntegerField::SetMaxValue).Default(0);
  P.Prop("MinValue", &TIntegerField::MinValue, &TIntegerField::SetMinValue).Default(0);
}
VX_CLASS_IMPL(TSmallintField) {}
VX_CLASS_IMPL(TWordField) {}
VX_CLASS_IMPL(TAutoIncField) {}
VX_CLASS_IMPL(TLargeintField) {
  P.Prop("MaxValue", &TLargeintField::MaxValue, &TLargeintField::SetMaxValue).Default(int64_t{0});
  P.Prop("MinValue", &TLargeintField::MinValue, &TLargeintField::SetMinValue).Default(int64_t{0});
}
VX_CLASS_IMPL(TFloatField) {
  P.Prop("Currency", &TFloatField::Currency, &TFloatField::SetCurrency).Default(false);
  P.Prop("MaxValue", &TFloatField::MaxValue, &TFloatField::SetMaxValue).Default(0.0);
  P.Prop("MinValue", &TFloatField::MinValue, &TFloatField::SetMinValue).Default(0.0);
  // The default of 15 is also the upper end that SetPrecision clamps to.
  P.Prop("Precision", &TFloatField::Precision, &TFloatField::SetPrecision).Default(15);
}
VX_CLASS_IMPL(TCurrencyField) {}
VX_CLASS_IMPL(TBCDField) {
  P.Prop("Currency", &TBCDField::Currency, &TBCDField::SetCurrency).Default(false);
  P.Prop("MaxValue", &TBCDField::MaxValue, &TBCDField::SetMaxValue);
  P.Prop("MinValue", &TBCDField::MinValue, &TBCDField::SetMinValue);
  P.Prop("Precision", &TBCDField::Precision, &TBCDField::SetPrecision).Default(0);
  // The default of 4 is the constructor's SetSizeRaw(4) and the largest size CheckTypeSize
  // accepts.
  P.Prop("Size", &TBCDField::Size, &TBCDField::SetSize).Default(4);
}
VX_CLASS_IMPL(TBooleanField) {
  P.Prop("DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues);
}
VX_CLASS_IMPL(TDateTimeField) {
  P.Prop("DisplayFormat", &TDateTimeField::DisplayFormat, &TDateTimeField::SetDisplayFormat);
}
VX_CLASS_IMPL(TDateField) {}
VX_CLASS_IMPL(TTimeField) {}
// The default of 16 is the size both byte-field constructors set.
VX_CLASS_IMPL(TBinaryField) { P.Prop("Size", &TBinaryField::Size, &TBinaryField::SetSize).Default(16); }
VX_CLASS_IMPL(TBytesField) {}
VX_CLASS_IMPL(TVarBytesField) {}

void TStringField::CheckTypeSize(int Size) const {
  // A size of 0 is allowed for strings; only negative sizes raise.
  if (Size < 0) DatabaseError(SInvalidFieldSize);
}
void TBCDField::CheckTypeSize(int Size) const {
  // BCD sizes run from 0 to 4 inclusive.
  if (Size < 0 || Size > 4) DatabaseError(SInvalidFieldSize);
}
void TBinaryField::CheckTypeSize(int Size) const {
  // A binary field needs at least one byte.
  if (Size <= 0) DatabaseError(SInvalidFieldSize);
}

// --- Strings ---------------------------------------------------------------------

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftString);
  SetSizeRaw(20);
}

void TStringField::SetFieldType(TFieldType Value) {
  // Only ftFixedChar changes anything here: it turns on the trailing-blank trimming in GetValue.
  // Any other type leaves FFixedChar as it was.
  if (Value == ftFixedChar) FFixedChar = true;
}

bool TStringField::GetValue(std::string& Value) const {
  // Read straight into Value, whose room is reused: a scan that reads the
  // field on every record allocates nothing once the room is there.
  // A dataset that writes no text gives ''.
  const int N = Size();
  // The extra byte past Size leaves room for a terminator even when GetData fills all N bytes.
  Value.resize(N + 1);
  Value[0] = '\0';
  if (!GetData(Value.data())) {
    Value.clear();
    return false;
  }
  // Ends the text at N, so strlen and Translate never run past the slot.
  Value[N] = '\0';
  // Translate answers the length of its result.
  const bool Translated = FTransliterate && DataSet()->TranslatesTexts();
  const int Len = Translated ? DataSet()->Translate(Value.data(), Value.data(), false)
                             : static_cast<int>(std::strlen(Value.c_str()));
  // The clamp keeps a length outside 0..N from reaching resize. For example, N = 20 and a reported
  // 25 give 20, and a negative result gives 0.
  Value.resize(static_cast<size_t>(std::clamp(Len, 0, N)));
  // Every byte up to and including the space counts as a blank, so tabs and control characters at
  // the end go too. For example, 'AB' followed by two blanks in a size 4 fixed-char field reads as
  // 'AB'.
  if (FFixedChar) {
    // TrimRight, in place.
    size_t End = Value.size();
    while (End > 0 && static_cast<unsigned char>(Value[End - 1]) <= ' ') --End;
    Value.resize(End);
  }
  return true;
}

std::string TStringField::GetAsString() const {
  std::string S;
  // The result of GetValue is ignored: a null field leaves S empty, so null and an empty string
  // both give ''.
  GetValue(S);
  return S;
}

void TStringField::SetAsString(const std::string& Value) {
  // The text cut to the field's size and ended by NULs, on the stack for
  // the sizes fields usually have: a program setting a field allocates
  // nothing.
  const size_t N = static_cast<size_t>(std::max(Size(), 0));
  char Small[256];
  std::vector<char> Large;
  char* Buffer = Small;
  // N + 1 leaves room for the terminating NUL. Sizes up to 255 use the stack buffer, and larger
  // ones allocate.
  if (N + 1 > sizeof Small) {
    Large.resize(N + 1);
    Buffer = Large.data();
  }
  // Longer text is cut to Size bytes without an error. For example, 'abcdef' in a size 4 field
  // stores 'abcd'.
  const size_t Copied = std::min(Value.size(), N);
  std::memcpy(Buffer, Value.data(), Copied);
  // Zeroes the rest of the slot and the terminator, so no bytes of an earlier, longer value
  // remain.
  std::memset(Buffer + Copied, 0, N + 1 - Copied);
  if (FTransliterate) CheckedDataSet()->Translate(Buffer, Buffer, true);
  SetData(Buffer);
}

// These conversions parse or format the text form, so a field holding '42' reads as 42.
int TStringField::GetAsInteger() const { return StrToInt(GetAsString()); }
void TStringField::SetAsInteger(int Value) { SetAsString(IntToStr(Value)); }
double TStringField::GetAsFloat() const { return static_cast<double>(StrToFloat(GetAsString())); }
void TStringField::SetAsFloat(double Value) { SetAsString(FloatToStr(Value)); }

bool TStringField::GetAsBoolean() const {
  std::string S = GetAsString();
  // An empty or null string reads as false.
  if (S.empty()) return false;
  // Only the first character decides: 'Yes', 'true' and 'T' are true, 'No' and 'f' are false, and
  // 'X' raises SInvalidBoolValue.
  switch (S[0]) {
    case 'T': case 't': case 'Y': case 'y': return true;
    case 'F': case 'f': case 'N': case 'n': return false;
    default: DatabaseErrorFmt(SInvalidBoolValue, {S, DisplayName()});
  }
}

void TStringField::SetAsBoolean(bool Value) { SetAsString(Value ? "T" : "F"); }
TDateTime TStringField::GetAsDateTime() const { return StrToDateTime(GetAsString()); }
void TStringField::SetAsDateTime(TDateTime Value) { SetAsString(DateTimeToStr(Value)); }

Variant TStringField::GetAsVariant() const {
  std::string S;
  // The result is Null only for a null slot; an empty non-null string gives an empty string
  // variant.
  return GetValue(S) ? Variant(std::move(S)) : Null();
}

void TStringField::SetVarValue(const Variant& Value) { SetAsString(VarToStr(Value)); }

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) {
  SetDataType(ftWideString);
  // Wide strings are not run through the dataset's translation.
  SetTransliterate(false);
}

std::u16string TWideStringField::AsWideString() const {
  std::u16string W;
  // A null slot gives an empty string.
  if (!GetData(&W, false)) W.clear();
  return W;
}

bool TWideStringField::GetValue(std::string& Value) const {
  std::u16string W;
  if (!GetData(&W, false)) {
    Value.clear();
    return false;
  }
  // Unlike TStringField::GetValue, this does no cut to Size and no blank trimming.
  Value = Utf16ToAnsi(W);
  return true;
}

void TWideStringField::SetAsWideString(const std::u16string& Value) { SetData(&Value, false); }
// Narrow text becomes UTF-16 first, so every string write of this class goes through
// SetAsWideString.
void TWideStringField::SetAsString(const std::string& Value) { SetAsWideString(AnsiToUtf16(Value)); }

// --- Numbers -------------------------------------------------------------------------

TNumericField::TNumericField(TComponent* AOwner) : TField(AOwner) { SetAlignment(taRightJustify); }

void TNumericField::SetDisplayFormat(const std::string& Value) {
  // An unchanged value returns early, so no property change is signalled.
  if (Value == FDisplayFormat) return;
  FDisplayFormat = Value;
  PropertyChanged(false);
}

void TNumericField::SetEditFormat(const std::string& Value) {
  if (Value == FEditFormat) return;
  FEditFormat = Value;
  PropertyChanged(false);
}

bool TNumericField::IsValidChar(char C) const {
  // Digits and signs are accepted for every numeric type. The decimal separator and the exponent
  // letters are accepted only for float, currency and BCD types, so an integer editor refuses '.'
  // and 'E'.
  if ((C >= '0' && C <= '9') || C == '+' || C == '-') return true;
  TFieldType T = DataType();
  bool Real = T == ftFloat || T == ftCurrency || T == ftBCD;
  return Real && (C == FormatSettings().DecimalSeparator || C == 'E' || C == 'e');
}

namespace {

// The picture a numeric field's text uses: the display format for display,
// the edit format for editing (the display format when it has none).
const std::string& NumberPicture(const TNumericField* F, bool DisplayText) {
  // Editing with no EditFormat falls back to DisplayFormat. When both are empty the result is '',
  // which callers take to mean plain formatting.
  return DisplayText || F->EditFormat().empty() ? F->DisplayFormat() : F->EditFormat();
}

[[noreturn]] void RangeError(const TField* F, const std::string& Value, const std::string& Min,
                             const std::string& Max) {
  DatabaseErrorFmt(SFieldRangeError, {Value, F->DisplayName(), Min, Max});
}

// A real that no 64-bit integer holds (every such real is whole).
bool PastInt64(double Value) { return std::isfinite(Value) && (Value >= 0x1p63 || Value < -0x1p63); }

// The digits of such a real: the whole number it is, exactly.
std::string RealDigits(double Value) {
  char Text[320];
  // Fixed format with precision 0 writes every integer digit, so 2^64 comes out as
  // 18446744073709551616.
  const auto Written = std::to_chars(Text, Text + sizeof Text, Value, std::chars_format::fixed, 0);
  return std::string(Text, Written.ptr);
}

// The digits of a text that is a whole number past the 64 bits of a large
// integer (blanks before it, a sign, then digits only): a minus sign
// before a negative one, no plus sign, no leading zeros. Empty for any
// other text.
std::string DigitsPastInt64(const std::string& Text) {
  int64_t Whole = 0;
  size_t i = Text.find_first_not_of(' ');
  // Text that is all blanks, or that fits in 64 bits, gives empty, so callers take their ordinary
  // path; for example, '123' gives ''.
  if (i == std::string::npos || TryStrToInt64(Text, Whole)) return {};
  const bool Negative = Text[i] == '-';
  if (Text[i] == '-' || Text[i] == '+') ++i;
  // Anything but digits after the sign gives empty, including a decimal point, an exponent or
  // trailing blanks; for example, '12.0' and '1e20'.
  if (i == Text.size() || Text.find_first_not_of("0123456789", i) != std::string::npos) return {};
  // Too large for 64 bits, so a digit other than 0 is there.
  std::string Digits;
  if (Negative) Digits.push_back('-');
  // Leading zeros are skipped: '  -000018446744073709551616' gives '-18446744073709551616'.
  return Digits.append(Text, Text.find_first_not_of('0', i));
}

}  // namespace

bool VarPastInt64(const Variant& Value, double& Real) {
  // Only real variants count. Dates are reals too but are excluded, and integer and string
  // variants give false.
  if (!VarIsFloat(Value) || Value.Type() == varDate) return false;
  Real = Value.AsDouble();
  return PastInt64(Real);
}

void EndWritePastInt64(TField* Field, bool Validate, const std::function<void()>& Undo) {
  // OnValidate runs first. If it throws, Undo restores the earlier value before the exception goes
  // on, and the dataset is not told of a change.
  if (Validate && Field->OnValidate) {
    try {
      Field->OnValidate(Field);
    } catch (...) {
      Undo();
      throw;
    }
  }
  // The dataset is told of the change only after validation succeeds or is skipped.
  Field->DataSet()->FieldDataChanged(Field);
}

// Starts with the bounds of a 32-bit int. The subclasses narrow FMinRange and FMaxRange to fit
// their storage.
TIntegerField::TIntegerField(TComponent* AOwner) : TNumericField(AOwner), FMinRange(INT_MIN), FMaxRange(INT_MAX) {
  SetDataType(ftInteger);
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) {
  SetDataType(ftSmallint);
  FMinRange = -32768;
  FMaxRange = 32767;
}

TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner) {
  SetDataType(ftWord);
  FMinRange = 0;
  FMaxRange = 65535;
}

TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftAutoInc); }

bool TIntegerField::GetValue(int& Value) const {
  // The slot width decides the read. Two bytes are unsigned for ftWord and signed otherwise, and
  // any other width is read as 32 bits. For example, the bytes of 65535 read as 65535 in a word
  // field and as -1 in a smallint field.
  switch (GetDataSize()) {
    case 2:
      if (DataType() == ftWord) {
        uint16_t W;
        if (!GetData(&W)) return false;
        Value = W;
      } else {
        int16_t S;
        if (!GetData(&S)) return false;
        Value = S;
      }
      return true;
    default: {
      int32_t I;
      if (!GetData(&I)) return false;
      Value = I;
      return true;
    }
  }
}

void TIntegerField::CheckRange(int64_t Value) const {
  // MinValue and MaxValue both 0 means no custom limits, so the storage range applies. Setting
  // either one makes both count: MinValue 0 and MaxValue 100 refuse 101.
  bool Custom = FMinValue != 0 || FMaxValue != 0;
  int64_t Min = Custom ? FMinValue : FMinRange, Max = Custom ? FMaxValue : FMaxRange;
  // The check runs on 64 bits, so values from text or reals outside int are reported with their
  // true digits before any narrowing.
  if (Value < Min || Value > Max) RangeError(this, IntToStr(Value), IntToStr(Min), IntToStr(Max));
}

int TIntegerField::GetAsInteger() const {
  int V = 0;
  // A null field reads as 0.
  return GetValue(V) ? V : 0;
}

void TIntegerField::SetAsInteger(int Value) {
  CheckRange(Value);
  // A two-byte slot takes the low 16 bits of Value, which are the same bits for signed and
  // unsigned storage.
  if (GetDataSize() == 2) {
    uint16_t W = static_cast<uint16_t>(Value);
    SetData(&W);
  } else {
    int32_t I = Value;
    SetData(&I);
  }
}

std::string TIntegerField::GetAsString() const {
  int V;
  return GetValue(V) ? IntToStr(V) : std::string();
}

void TIntegerField::SetAsString(const std::string& Value) {
  // Empty text clears the field to null instead of raising.
  if (Value.empty()) {
    Clear();
    return;
  }
  int64_t V;
  // Parsing as 64 bits lets '3000000000' reach CheckRange and raise a range error rather than a
  // conversion error.
  if (!TryStrToInt64(Value, V)) DatabaseErrorFmt(SInvalidIntegerValue, {Value, DisplayName()});
  CheckRange(V);
  SetAsInteger(static_cast<int>(V));
}

double TIntegerField::GetAsFloat() const { return GetAsInteger(); }

void TIntegerField::SetAsFloat(double Value) {
  // Round works half to even, so 2.5 gives 2 and 3.5 gives 4, before the range check.
  int64_t V = Round(Value);
  CheckRange(V);
  SetAsInteger(static_cast<int>(V));
}

Variant TIntegerField::GetAsVariant() const {
  int V;
  return GetValue(V) ? Variant(V) : Null();
}

void TIntegerField::SetVarValue(const Variant& Value) {
  int64_t V = Value.AsInt64();
  CheckRange(V);
  SetAsInteger(static_cast<int>(V));
}

void TIntegerField::GetText(std::string& Text, bool DisplayText) const {
  int V;
  if (!GetValue(V)) {
    Text.clear();
    return;
  }
  const std::string& Picture = NumberPicture(this, DisplayText);
  // FormatFloat applies the picture to the integer; without a picture, plain digits are written.
  Text = Picture.empty() ? IntToStr(V) : FormatFloat(Picture, V);
}

TLargeintField::TLargeintField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftLargeint); }

bool TLargeintField::GetValue(int64_t& Value) const { return GetData(&Value); }

int64_t TLargeintField::AsLargeInt() const {
  int64_t V = 0;
  if (GetValue(V)) return V;
  // A number past 64 bits has no such value: refused, as a real out of
  // range is refused as an integer, never read as 0.
  std::string Digits;
  double Real = 0;
  // ValuePastInt64 fills Digits from the dataset, or else from the real, so the error shows the
  // exact number and the full int64 range.
  if (ValuePastInt64(Digits, Real)) RangeError(this, Digits, IntToStr(INT64_MIN), IntToStr(INT64_MAX));
  // A null field, or a dataset that holds no such number, gives 0.
  return 0;
}

// As in CheckRange, MinValue and MaxValue both 0 means no limits. There is no storage range beyond
// int64 itself.
void TLargeintField::SetAsLargeInt(int64_t Value) {
  if ((FMinValue != 0 || FMaxValue != 0) && (Value < FMinValue || Value > FMaxValue))
    RangeError(this, IntToStr(Value), IntToStr(FMinValue), IntToStr(FMaxValue));
  SetData(&Value);
}

bool TLargeintField::RealPastInt64(double& Real) const {
  // While OnValidate runs on a null value the record still holds the old one.
  TDataSet* D = DataSet();
  // This needs a dataset, a non-null field, and a dataset that reports a real for the field.
  return D != nullptr && !IsNull() && D->GetFieldReal(const_cast<TLargeintField*>(this), Real);
}

bool TLargeintField::ValuePastInt64(std::string& Digits, double& Real) const {
  if (!RealPastInt64(Real)) return false;
  // Digits kept by the dataset come first. Otherwise the whole real is written out in full.
  if (!DataSet()->GetFieldDigits(const_cast<TLargeintField*>(this), Digits)) Digits = RealDigits(Real);
  return true;
}

TDataSet* TLargeintField::PastInt64Writer(const std::string& Digits) {
  // Custom limits are int64 values, so a number past 64 bits is always outside them.
  if (FMinValue != 0 || FMaxValue != 0) RangeError(this, Digits, IntToStr(FMinValue), IntToStr(FMaxValue));
  TDataSet* D = CheckedDataSet();
  // The dataset's SetFieldDigits and SetFieldReal are called directly rather than through SetData,
  // so the edit state is checked here.
  if (!IsWriteState(D->State())) DatabaseError(SNotEditing, D);
  return D;
}

std::string TLargeintField::GetAsString() const {
  int64_t V;
  if (GetValue(V)) return IntToStr(V);
  std::string Digits;
  double Real = 0;
  // A null field gives an empty string.
  return ValuePastInt64(Digits, Real) ? Digits : std::string();
}

void TLargeintField::SetAsString(const std::string& Value) {
  if (Value.empty()) {
    Clear();
    return;
  }
  int64_t V;
  if (TryStrToInt64(Value, V)) {
    SetAsLargeInt(V);
    return;
  }
  // A whole number past 64 bits goes to the slot digit for digit, where
  // the dataset keeps such numbers: what AsString read is written back. A
  // dataset that keeps them as reals only takes the digits' real.
  const std::string Digits = DigitsPastInt64(Value);
  if (Digits.empty()) DatabaseErrorFmt(SInvalidIntegerValue, {Value, DisplayName()});
  TDataSet* D = PastInt64Writer(Digits);
  // A true result means the dataset kept the digits; otherwise the digits' real is tried.
  if (D->SetFieldDigits(this, Digits)) return;
  double Real = 0;
  int Code = 0;
  // Code goes unchecked because DigitsPastInt64 has already produced a pure digit string.
  Val(Digits, Real, Code);
  // If the dataset takes neither form, the text is refused as an invalid integer.
  if (!D->SetFieldReal(this, Real)) DatabaseErrorFmt(SInvalidIntegerValue, {Value, DisplayName()});
}

int TLargeintField::GetAsInteger() const { return static_cast<int>(AsLargeInt()); }
void TLargeintField::SetAsInteger(int Value) { SetAsLargeInt(Value); }

double TLargeintField::GetAsFloat() const {
  int64_t V;
  if (GetValue(V)) return static_cast<double>(V);
  double Real = 0;
  // A number past 64 bits reads as its real, and a null field reads as 0.
  return RealPastInt64(Real) ? Real : 0;
}

void TLargeintField::SetAsFloat(double Value) {
  // A real is rounded half to even; one past 64 bits is whole already and
  // is written as the dataset writes reals, where it keeps such numbers
  // (else Round raises, as for any real without a 64-bit integer).
  if (PastInt64(Value) && PastInt64Writer(FloatToStr(Value))->SetFieldReal(this, Value)) return;
  SetAsLargeInt(Round(Value));
}

Variant TLargeintField::GetAsVariant() const {
  int64_t V;
  if (GetValue(V)) return Variant(V);
  double Real = 0;
  // A number past 64 bits comes back as a real variant, and a null field as Null.
  return RealPastInt64(Real) ? Variant(Real) : Null();
}

void TLargeintField::SetVarValue(const Variant& Value) {
  double Real = 0;
  // The order matters. A digit string past 64 bits keeps its exact digits, a large real takes the
  // real path, and anything else converts to int64.
  if (VarIsStr(Value) && !DigitsPastInt64(Value.AsString()).empty()) {
    SetAsString(Value.AsString());
  } else if (VarPastInt64(Value, Real)) {
    SetAsFloat(Real);
  } else {
    SetAsLargeInt(Value.AsInt64());
  }
}

void TLargeintField::GetText(std::string& Text, bool DisplayText) const {
  int64_t V;
  std::string Digits;
  double Real = 0;
  const std::string& Picture = NumberPicture(this, DisplayText);
  if (GetValue(V)) {
    Text = Picture.empty() ? IntToStr(V) : FormatFloat(Picture, static_cast<long double>(V));
  } else if (ValuePastInt64(Digits, Real)) {
    // With a picture, a number past 64 bits is formatted from its real and so follows the real's
    // precision. Without a picture, the exact digits are shown.
    Text = Picture.empty() ? Digits : FormatFloat(Picture, static_cast<long double>(Real));
  } else {
    Text.clear();
  }
}

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftFloat); }

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
  SetDataType(ftCurrency);
  // A currency field is a float field with the Currency flag on, which switches GetText to
  // currency formatting.
  SetCurrency(true);
}

void TFloatField::SetPrecision(int Value) {
  // Precision stays within 2..15: 20 becomes 15 and 0 becomes 2. A clamped value equal to the
  // current one signals nothing.
  Value = std::clamp(Value, 2, 15);
  if (Value == FPrecision) return;
  FPrecision = Value;
  PropertyChanged(false);
}

double TFloatField::GetAsFloat() const {
  double V = 0;
  // A null field reads as 0.
  return GetData(&V) ? V : 0;
}

// As for integers, MinValue and MaxValue both 0 means no limits.
void TFloatField::SetAsFloat(double Value) {
  if ((FMinValue != 0 || FMaxValue != 0) && (Value < FMinValue || Value > FMaxValue))
    RangeError(this, FloatToStr(Value), FloatToStr(FMinValue), FloatToStr(FMaxValue));
  SetData(&Value);
}

std::string TFloatField::GetAsString() const {
  double V;
  return GetData(&V) ? FloatToStr(V) : std::string();
}

void TFloatField::SetAsString(const std::string& Value) {
  if (Value.empty()) {
    Clear();
    return;
  }
  double V;
  if (!TryStrToFloat(Value, V)) DatabaseErrorFmt(SInvalidFloatValue, {Value, DisplayName()});
  SetAsFloat(V);
}

// The value is rounded half to even, not truncated, before narrowing to int.
int TFloatField::GetAsInteger() const { return static_cast<int>(Round(GetAsFloat())); }
void TFloatField::SetAsInteger(int Value) { SetAsFloat(Value); }
vx::Currency TFloatField::GetAsCurrency() const { return FloatToCurr(GetAsFloat()); }
void TFloatField::SetAsCurrency(vx::Currency Value) { SetAsFloat(static_cast<double>(Value.AsExtended())); }

Variant TFloatField::GetAsVariant() const {
  double V;
  return GetData(&V) ? Variant(V) : Null();
}

void TFloatField::SetVarValue(const Variant& Value) { SetAsFloat(Value.AsDouble()); }

void TFloatField::GetText(std::string& Text, bool DisplayText) const {
  double V;
  if (!GetData(&V)) {
    Text.clear();
    return;
  }
  const std::string& Picture = NumberPicture(this, DisplayText);
  // A picture wins. Otherwise currency fields show currency form for display and fixed form for
  // editing, both with CurrencyDecimals. All others use general form with FPrecision significant
  // digits.
  if (!Picture.empty())
    Text = FormatFloat(Picture, V);
  else if (FCurrency)
    Text = FloatToStrF(V, DisplayText ? ffCurrency : ffFixed, FPrecision, FormatSettings().CurrencyDecimals);
  else
    Text = FloatToStrF(V, ffGeneral, FPrecision, 0);
}

TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) {
  SetDataType(ftBCD);
  SetSizeRaw(4);
}

// The slot width is the same whatever Size is.
int TBCDField::GetDataSize() const { return 34; }

vx::Currency TBCDField::GetAsCurrency() const {
  vx::Currency C;
  // A null field reads as a zero currency.
  return GetData(&C, false) ? C : vx::Currency();
}

// A zero MinValue and MaxValue means no limits, as in the other numeric fields.
void TBCDField::SetAsCurrency(vx::Currency Value) {
  if ((FMinValue != vx::Currency() || FMaxValue != vx::Currency()) && (Value < FMinValue || Value > FMaxValue))
    RangeError(this, CurrToStr(Value), CurrToStr(FMinValue), CurrToStr(FMaxValue));
  SetData(&Value, false);
}

std::string TBCDField::GetAsString() const {
  vx::Currency C;
  return GetData(&C, false) ? CurrToStr(C) : std::string();
}

void TBCDField::SetAsString(const std::string& Value) {
  if (Value.empty()) {
    Clear();
    return;
  }
  vx::Currency C;
  // Text that is not a valid currency raises SInvalidFloatValue, the same message float fields
  // use.
  if (!TryStrToCurr(Value, C)) DatabaseErrorFmt(SInvalidFloatValue, {Value, DisplayName()});
  SetAsCurrency(C);
}

int TBCDField::GetAsInteger() const { return static_cast<int>(Round(GetAsCurrency().AsExtended())); }
void TBCDField::SetAsInteger(int Value) { SetAsCurrency(vx::Currency(Value)); }
double TBCDField::GetAsFloat() const { return static_cast<double>(GetAsCurrency().AsExtended()); }
void TBCDField::SetAsFloat(double Value) { SetAsCurrency(FloatToCurr(Value)); }

Variant TBCDField::GetAsVariant() const {
  vx::Currency C;
  return GetData(&C, false) ? Variant(C) : Null();
}

// A variant goes through a double and then through FloatToCurr.
void TBCDField::SetVarValue(const Variant& Value) { SetAsFloat(Value.AsDouble()); }

void TBCDField::GetText(std::string& Text, bool DisplayText) const {
  vx::Currency C;
  if (!GetData(&C, false)) {
    Text.clear();
    return;
  }
  const std::string& Picture = NumberPicture(this, DisplayText);
  // Same order as the float field: picture, then currency form, then plain CurrToStr.
  if (!Picture.empty())
    Text = FormatCurr(Picture, C);
  else if (FCurrency)
    Text = CurrToStrF(C, DisplayText ? ffCurrency : ffFixed, FormatSettings().CurrencyDecimals);
  else
    Text = CurrToStr(C);
}

// --- Boolean -------------------------------------------------------------------------

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftBoolean);
  // Sets the default texts; the part before ';' is the true text.
  SetDisplayValues("True;False");
}

void TBooleanField::SetDisplayValues(const std::string& Value) {
  FDisplayValues = Value;
  // The text before the first ';' is the true text and the rest is the false text. 'Yes;No' gives
  // 'Yes' and 'No', and a value with no ';' leaves the false text empty.
  size_t P = Value.find(';');
  FTrueText = Value.substr(0, P);
  FFalseText = P == std::string::npos ? std::string() : Value.substr(P + 1);
  PropertyChanged(true);
}

bool TBooleanField::GetAsBoolean() const {
  int16_t W = 0;
  // Stored as a 16-bit word: any non-zero value reads as true, and null reads as false.
  return GetData(&W) && W != 0;
}

void TBooleanField::SetAsBoolean(bool Value) {
  // True is written as -1, all bits set.
  int16_t W = Value ? -1 : 0;
  SetData(&W);
}

std::string TBooleanField::GetAsString() const {
  int16_t W;
  if (!GetData(&W)) return {};
  // A null field gives an empty string.
  return W != 0 ? FTrueText : FFalseText;
}

void TBooleanField::SetAsString(const std::string& Value) {
  if (Value.empty()) {
    Clear();
    return;
  }
  auto Prefix = [&](const std::string& Text) {
    // Value matches when it is a case-blind prefix of Text. With 'True;False', 'f' and 'FAL' give
    // false and 't' gives true.
    return Value.size() <= Text.size() && AnsiSameText(Value, Text.substr(0, Value.size()));
  };
  // The false text is tried first, so a prefix shared by both texts means false: with 'On;Off',
  // 'O' sets false. An empty text never matches, because Value is not empty here.
  if (Prefix(FFalseText))
    SetAsBoolean(false);
  else if (Prefix(FTrueText))
    SetAsBoolean(true);
  else
    DatabaseErrorFmt(SInvalidBoolValue, {Value, DisplayName()});
}

Variant TBooleanField::GetAsVariant() const {
  int16_t W;
  return GetData(&W) ? Variant(W != 0) : Null();
}

void TBooleanField::SetVarValue(const Variant& Value) { SetAsBoolean(Value.AsBoolean()); }

// --- Dates and times -------------------------------------------------------------------

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDateTime); }
TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftDate); }
TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftTime); }

void TDateTimeField::SetDisplayFormat(const std::string& Value) {
  if (Value == FDisplayFormat) return;
  FDisplayFormat = Value;
  PropertyChanged(false);
}

TDateTime TDateTimeField::GetAsDateTime() const {
  TDateTime D = 0;
  // A null field reads as 0.
  return GetData(&D, false) ? D : 0;
}

void TDateTimeField::SetAsDateTime(TDateTime Value) { SetData(&Value, false); }
double TDateTimeField::GetAsFloat() const { return GetAsDateTime(); }
void TDateTimeField::SetAsFloat(double Value) { SetAsDateTime(Value); }

std::string TDateTimeField::GetAsString() const {
  std::string S;
  // AsString is the edit text, so DisplayFormat does not apply to it.
  GetText(S, false);
  return S;
}

void TDateTimeField::SetAsString(const std::string& Value) {
  if (Value.empty())
    Clear();
  else
    SetAsDateTime(StrToDateTime(Value));
}

Variant TDateTimeField::GetAsVariant() const {
  TDateTime D;
  return GetData(&D, false) ? VarFromDateTime(D) : Null();
}

void TDateTimeField::SetVarValue(const Variant& Value) {
  // String variants are parsed as date-time text, and any other variant is taken as its double
  // value.
  if (VarIsStr(Value))
    SetAsString(VarToStr(Value));
  else
    SetAsDateTime(Value.AsDouble());
}

void TDateTimeField::GetText(std::string& Text, bool DisplayText) const {
  TDateTime D;
  if (!GetData(&D, false)) {
    Text.clear();
    return;
  }
  // DisplayFormat applies only to display text; otherwise the form follows the data type.
  if (DisplayText && !FDisplayFormat.empty())
    Text = FormatDateTime(FDisplayFormat, D);
  else if (DataType() == ftDate)
    Text = DateToStr(D);
  else if (DataType() == ftTime)
    Text = TimeToStr(D);
  else
    Text = DateTimeToStr(D);
}

// --- Binary ----------------------------------------------------------------------------

TBinaryField::TBinaryField(TComponent* AOwner) : TField(AOwner) {}

TBytesField::TBytesField(TComponent* AOwner) : TBinaryField(AOwner) {
  SetDataType(ftBytes);
  SetSizeRaw(16);
}

TVarBytesField::TVarBytesField(TComponent* AOwner) : TBinaryField(AOwner) {
  SetDataType(ftVarBytes);
  SetSizeRaw(16);
}

std::string TBinaryField::GetAsString() const {
  // At least one byte, so data() is valid even when GetDataSize is 0.
  std::vector<char> Buffer(GetDataSize() > 0 ? GetDataSize() : 1);
  if (!GetData(Buffer.data())) return {};
  // An ftVarBytes slot starts with a 2-byte length read in host byte order. The length is capped
  // at Size, so a stored 30 in a size 16 field yields 16 bytes.
  if (DataType() == ftVarBytes) {
    uint16_t Len;
    std::memcpy(&Len, Buffer.data(), 2);
    Len = std::min<uint16_t>(Len, static_cast<uint16_t>(Size()));
    return std::string(Buffer.data() + 2, Len);
  }
  // A fixed byte field always returns Size bytes, trailing zeros included.
  return std::string(Buffer.data(), Size());
}

void TBinaryField::SetAsString(const std::string& Value) {
  // The buffer starts zeroed, so bytes past the new value are 0.
  std::vector<char> Buffer(GetDataSize() > 0 ? GetDataSize() : 1, '\0');
  // Longer values are cut to Size bytes.
  size_t Len = std::min<size_t>(Value.size(), Size());
  if (DataType() == ftVarBytes) {
    uint16_t L = static_cast<uint16_t>(Len);
    std::memcpy(Buffer.data(), &L, 2);
    std::memcpy(Buffer.data() + 2, Value.data(), Len);
  } else {
    std::memcpy(Buffer.data(), Value.data(), Len);
  }
  SetData(Buffer.data());
}

// IsNull is tested first, so a non-null, zero-length value becomes an empty string variant rather
// than Null.
Variant TBinaryField::GetAsVariant() const { return IsNull() ? Null() : Variant(GetAsString()); }
void TBinaryField::SetVarValue(const Variant& Value) { SetAsString(VarToStr(Value)); }

}  // namespace vx
