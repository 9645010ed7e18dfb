// Fields: the native buffer forms the engines' codecs rely on, the value and
// text conversions, the field errors with the dataset's name, validation and
// change events.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "data/Bcd.h"
#include "data/BlobField.h"
#include "data/DbConsts.h"
#include "data/FieldTypes.h"
#include "rtl/DateTime.h"
#include "rtl/MemoryStream.h"
#include "rtl/MetaClass.h"
#include "testing/data/TestDataSet.h"

namespace vx::testing {
namespace {

// Each test starts from a dataset named Table1, with one field of each listed type, opened and
// positioned on a freshly appended record that has not been posted, so every field starts null.
class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    D.SetName("Table1");
    auto* Defs = D.FieldDefs();
    Defs->Add("S", ftString, 5);
    Defs->Add("I", ftInteger);
    Defs->Add("SI", ftSmallint);
    Defs->Add("W", ftWord);
    Defs->Add("L", ftLargeint);
    Defs->Add("B", ftBoolean);
    Defs->Add("F", ftFloat);
    Defs->Add("C", ftCurrency);
    Defs->Add("BC", ftBCD, 4);
    Defs->Add("D", ftDate);
    Defs->Add("T", ftTime);
    Defs->Add("DT", ftDateTime);
    Defs->Add("BY", ftBytes, 3);
    Defs->Add("VB", ftVarBytes, 4);
    Defs->Add("WS", ftWideString, 4);
    D.Open();
    // Append leaves the dataset in dsInsert; RequiredFieldStopsThePost relies on this state.
    D.Append();
  }
  // The field's native bytes.
  std::string Native(const char* Name) {
    // Copies DataSize bytes through GetData. GetData returns false for a null field, which the
    // expectation reports.
    TField* F = D.FieldByName(Name);
    std::string Bytes(F->DataSize(), '\0');
    EXPECT_TRUE(F->GetData(Bytes.data())) << Name;
    return Bytes;
  }
  template <typename T>
  static std::string Bytes(T Value) {
    // The object representation in host byte order, so the expectations compare against the same
    // layout the field stores.
    return std::string(reinterpret_cast<const char*>(&Value), sizeof Value);
  }
  TTestDataSet D;
};

TEST_F(FieldTest, NativeBufferForms) {
  TDateTime Date = EncodeDate(2024, 5, 7);
  D.FieldByName("S")->SetAsString("ab");
  D.FieldByName("I")->SetAsInteger(123456);
  D.FieldByName("SI")->SetAsInteger(-2);
  D.FieldByName("W")->SetAsInteger(65535);
  static_cast<TLargeintField*>(D.FieldByName("L"))->SetAsLargeInt(int64_t{1} << 40);
  D.FieldByName("B")->SetAsBoolean(true);
  D.FieldByName("F")->SetAsFloat(2.5);
  D.FieldByName("C")->SetAsFloat(1.25);
  D.FieldByName("BC")->SetAsCurrency(Currency::FromScaled(123456));
  D.FieldByName("D")->SetAsDateTime(Date);
  D.FieldByName("T")->SetAsDateTime(EncodeTime(13, 30, 15, 250));
  D.FieldByName("DT")->SetAsDateTime(Date + EncodeTime(13, 30, 0, 0));
  D.FieldByName("BY")->SetAsString("xyz");
  D.FieldByName("VB")->SetAsString("ab");
  static_cast<TWideStringField*>(D.FieldByName("WS"))->SetAsWideString(u"\u0151k");

  // Size 5 plus a terminator gives a 6-byte buffer, padded with zeros.
  EXPECT_EQ(Native("S"), std::string("ab\0\0\0\0", 6));
  EXPECT_EQ(Native("I"), Bytes<int32_t>(123456));
  EXPECT_EQ(Native("SI"), Bytes<int16_t>(-2));
  EXPECT_EQ(Native("W"), Bytes<uint16_t>(65535));
  EXPECT_EQ(Native("L"), Bytes<int64_t>(int64_t{1} << 40));
  // Boolean true is stored as the 16-bit value -1.
  EXPECT_EQ(Native("B"), Bytes<int16_t>(-1));
  EXPECT_EQ(Native("F"), Bytes<double>(2.5));
  EXPECT_EQ(Native("C"), Bytes<double>(1.25));
  EXPECT_EQ(Native("D"), Bytes<int32_t>(739013));
  // Time is milliseconds since midnight: 13*3600000 + 30*60000 + 15*1000 + 250 = 48615250.
  EXPECT_EQ(Native("T"), Bytes<int32_t>(48615250));
  // DateTime is a double of milliseconds: the day count 739013 times 86400000, plus 48600000 for
  // 13:30, gives 63850771800000.
  EXPECT_EQ(Native("DT"), Bytes<double>(63850771800000.0));
  EXPECT_EQ(Native("BY"), "xyz");
  // A 2-byte length, here 2, followed by the data in room for 4 bytes.
  EXPECT_EQ(Native("VB"), std::string("\x02\x00" "ab\0\0", 6));
  // A 4-byte length that counts bytes (4 for two UTF-16 units), the units little-endian, then
  // zeros padding the buffer to 14 bytes.
  EXPECT_EQ(Native("WS"), std::string("\x04\0\0\0\x51\x01k\0\0\0", 10) + std::string(4, '\0'));
  TBcd Bcd;
  std::memcpy(&Bcd, Native("BC").data(), sizeof Bcd);
  // The low 6 bits of SignSpecialPlaces hold the decimal places, which equal the field's size of
  // 4; the scaled value 123456 therefore reads as 12.3456.
  EXPECT_EQ(Bcd.SignSpecialPlaces & 0x3F, 4);
  EXPECT_EQ(BCDToCurr(Bcd), Currency::FromScaled(123456));

  // And back through the value accessors.
  EXPECT_EQ(D.FieldByName("D")->AsDateTime(), Date);
  EXPECT_EQ(D.FieldByName("DT")->AsDateTime(), Date + EncodeTime(13, 30, 0, 0));
  EXPECT_EQ(D.FieldByName("W")->AsInteger(), 65535);
  EXPECT_EQ(D.FieldByName("BC")->AsFloat(), 12.3456);
  EXPECT_EQ(D.FieldByName("VB")->AsString(), "ab");
  // Reading a wide string as a narrow string gives one byte per character.
  EXPECT_EQ(D.FieldByName("WS")->AsString(), "\xF5k");
  D.Post();
  // After Post the values read back from the posted record; they are unchanged.
  EXPECT_EQ(D.FieldByName("S")->AsString(), "ab");
  EXPECT_EQ(D.FieldByName("T")->AsDateTime(), EncodeTime(13, 30, 15, 250));
}

TEST_F(FieldTest, NullUntilSetAndAfterClear) {
  // On the fresh record every field reports null both through IsNull and as a Null variant.
  for (int i = 0; i < D.FieldCount(); ++i) {
    TField* F = D.Fields()->Fields(i);
    EXPECT_TRUE(F->IsNull()) << F->FieldName();
    EXPECT_TRUE(VarIsNull(F->Value())) << F->FieldName();
  }
  D.FieldByName("I")->SetAsInteger(7);
  EXPECT_FALSE(D.FieldByName("I")->IsNull());
  D.FieldByName("I")->Clear();
  EXPECT_TRUE(D.FieldByName("I")->IsNull());
  // Empty text clears an integer field rather than raising a conversion error.
  D.FieldByName("I")->SetAsString("");
  EXPECT_TRUE(D.FieldByName("I")->IsNull());
}

TEST_F(FieldTest, TextsFollowTheFormatSettings) {
  struct Case {
    const char* Field;
    Variant Value;
    const char* DisplayText;
    const char* Text;
  } Cases[] = {
      {"F", 2.5, "2,5", "2,5"},
      {"C", 1234.5, "1\xA0" "234,50 Ft", "1234,50"},
      {"B", true, "True", "True"},
      {"D", VarFromDateTime(EncodeDate(2024, 5, 7)), "2024.05.07.", "2024.05.07."},
      {"I", -42, "-42", "-42"},
      {"S", "abc", "abc", "abc"},
  };
  // These expectations depend on the test dataset's format settings: a comma as decimal separator,
  // and a no-break space (0xA0) as thousands separator. Currency display text adds thousands
  // grouping and the currency string, while its Text keeps only two decimals.
  for (const Case& C : Cases) {
    TField* F = D.FieldByName(C.Field);
    F->SetValue(C.Value);
    EXPECT_EQ(F->DisplayText(), C.DisplayText) << C.Field;
    EXPECT_EQ(F->Text(), C.Text) << C.Field;
  }
  auto* I = static_cast<TIntegerField*>(D.FieldByName("I"));
  I->SetAsInteger(1234567);
  I->SetDisplayFormat("#,##0");
  EXPECT_EQ(I->DisplayText(), "1\xA0" "234\xA0" "567");
  EXPECT_EQ(I->Text(), "1\xA0" "234\xA0" "567");
  I->SetEditFormat("0");
  EXPECT_EQ(I->Text(), "1234567");

  auto* B = static_cast<TBooleanField*>(D.FieldByName("B"));
  // The two values separated by the semicolon are the true text and the false text.
  B->SetDisplayValues("Igen;Nem");
  // A case-insensitive prefix of either display value is accepted ("n", "IG"); text matching
  // neither raises an error.
  B->SetText("n");
  EXPECT_FALSE(B->AsBoolean());
  EXPECT_EQ(B->DisplayText(), "Nem");
  B->SetText("IG");
  EXPECT_TRUE(B->AsBoolean());
  EXPECT_THROW(B->SetText("x"), EDatabaseError);
  // Input text is parsed with the same comma decimal separator.
  D.FieldByName("F")->SetText("3,75");
  EXPECT_EQ(D.FieldByName("F")->AsFloat(), 3.75);
}

TEST_F(FieldTest, ErrorsNameTheDatasetAndTheField) {
  // Returns the EDatabaseError message, or "no error" when nothing was thrown; any other exception
  // type propagates.
  auto Message = [](auto&& F) {
    try {
      F();
    } catch (const EDatabaseError& E) {
      return E.Message();
    }
    return std::string("no error");
  };
  // Lookup and state errors are prefixed with the dataset name, whereas conversion and range
  // errors name only the field.
  EXPECT_EQ(Message([&] { D.FieldByName("Nope"); }), "Table1: Field 'Nope' not found");
  EXPECT_EQ(Message([&] { D.FieldByName("I")->SetAsString("12x"); }),
            "'12x' is not a valid integer value for field 'I'");
  EXPECT_EQ(Message([&] { D.FieldByName("SI")->SetAsInteger(40000); }),
            "40000 is not a valid value for field 'SI'. The allowed range is -32768 to 32767");
  D.FieldByName("I")->SetReadOnly(true);
  EXPECT_EQ(Message([&] { D.FieldByName("I")->SetAsInteger(1); }), "Table1: Field 'I' cannot be modified");
  // Cancel drops the appended record and leaves the dataset browsing and empty, which sets up the
  // edit-mode and empty-dataset errors.
  D.Cancel();
  EXPECT_EQ(Message([&] { D.FieldByName("S")->SetAsString("x"); }), "Table1: Dataset not in edit or insert mode");
  EXPECT_EQ(Message([&] { D.FieldByName("BY")->AsInteger(); }), "Cannot access field 'BY' as type Integer");
  EXPECT_EQ(Message([&] { D.Delete(); }), "Table1: Cannot perform this operation on an empty dataset");
  D.Close();
  EXPECT_EQ(Message([&] { D.Edit(); }), "Table1: Cannot perform this operation on a closed dataset");
  // The dataset is reopened inside the lambda, so SetSize fails because the dataset is open.
  EXPECT_EQ(Message([&] { D.Open(); D.FieldByName("S")->SetSize(8); }),
            "Table1: Cannot perform this operation on an open dataset");
}

TEST_F(FieldTest, ValidationSeesTheNewValueAndChangeFollowsTheWrite) {
  TField* I = D.FieldByName("I");
  std::vector<std::string> Seen;
  // OnValidate reads the incoming value through F; throwing from it rejects the write.
  I->OnValidate = [&](TField* F) {
    Seen.push_back("validate " + F->AsString());
    if (F->AsInteger() < 0) throw EDatabaseError("negative");
  };
  I->OnChange = [&](TField* F) { Seen.push_back("change " + F->AsString()); };
  I->SetAsInteger(5);
  EXPECT_THROW(I->SetAsInteger(-1), EDatabaseError);
  EXPECT_EQ(I->AsInteger(), 5);
  // Trace: 5 is validated, stored, then reported as changed. -1 is validated and rejected, so no
  // change event fires and the value stays 5.
  EXPECT_EQ(Seen, (std::vector<std::string>{"validate 5", "change 5", "validate -1"}));
  EXPECT_TRUE(D.Modified());

  // The flag tells the handler whether DisplayText or Text was requested.
  I->OnGetText = [](TField* F, std::string& Text, bool DisplayText) {
    Text = std::to_string(F->AsInteger());
    if (DisplayText) Text.insert(Text.begin(), '#');
  };
  // OnSetText replaces the field's own parsing, so "abc" stores its length, 3.
  I->OnSetText = [](TField* F, const std::string& Text) { F->SetAsInteger(static_cast<int>(Text.size())); };
  EXPECT_EQ(I->DisplayText(), "#5");
  EXPECT_EQ(I->Text(), "5");
  I->SetText("abc");
  EXPECT_EQ(I->AsInteger(), 3);
}

TEST_F(FieldTest, RequiredFieldStopsThePost) {
  D.FieldByName("S")->SetRequired(true);
  try {
    // A missing required value makes Post throw, and the record stays in insert mode so it can be
    // completed and posted.
    D.Post();
    FAIL() << "posted without the required field";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Field 'S' must have a value");
  }
  EXPECT_EQ(D.State(), dsInsert);
  D.FieldByName("S")->SetAsString("x");
  D.Post();
  EXPECT_EQ(D.RecordCount(), 1);
}

TEST_F(FieldTest, ATextIsReadIntoTheCallersStringWhateverItHeld) {
  auto* S = static_cast<TStringField*>(D.FieldByName("S"));
  std::string Text = "left over from before";
  // A null field returns false and also clears whatever the caller's string held.
  EXPECT_FALSE(S->GetValue(Text));  // null
  EXPECT_EQ(Text, "");
  S->SetAsString("ab");
  Text = "left over from before";
  EXPECT_TRUE(S->GetValue(Text));
  EXPECT_EQ(Text, "ab");
}

TEST(FieldClasses, TheFieldListsStampChangesWithEveryChangeANameLookupSees) {
  TTestDataSet D, Other;
  // Stamps are unique across lists, not just within one. Changed asserts that each new stamp was
  // never seen before.
  std::set<uint64_t> Seen = {D.Fields()->ChangeStamp(), Other.Fields()->ChangeStamp()};
  EXPECT_EQ(Seen.size(), 2u);  // no two lists share a stamp
  auto Changed = [&](const char* What) { EXPECT_TRUE(Seen.insert(D.Fields()->ChangeStamp()).second) << What; };
  // The dataset is passed to the constructor, but the field joins D's list only at SetDataSet.
  auto* A = new TIntegerField(&D);
  A->SetFieldName("A");
  A->SetDataSet(&D);
  Changed("a field joins");
  auto* B = new TStringField(&D);
  B->SetFieldName("B");
  B->SetDataSet(&D);
  Changed("another joins");
  A->SetFieldName("C");
  Changed("a field renamed");
  B->SetIndex(0);
  Changed("a field moved");
  B->SetParentField(A);
  Changed("a field given a parent");
  B->SetParentField(nullptr);
  Changed("a field's parent taken away");
  // Deleting a field removes it from its dataset's list, which also changes the stamp.
  delete A;
  Changed("a field freed");
  B->SetDataSet(nullptr);
  Changed("a field leaves");
}

TEST(FieldClasses, SizeRulesAndClassesByType) {
  TTestDataSet D;
  EXPECT_EQ(D.GetFieldClass(ftString), TStringField::StaticClass());
  EXPECT_EQ(D.GetFieldClass(ftFmtMemo)->ClassName(), "TBlobField");
  // ftFmtMemo maps to the generic blob class, and ftCursor has no field class.
  EXPECT_EQ(D.GetFieldClass(ftCursor), nullptr);
  EXPECT_NO_THROW(CheckFieldTypeSize(D.GetFieldClass(ftString), 1));
  // An integer field takes no size, BCD refuses 5 places, and bytes fields refuse size 0.
  EXPECT_THROW(CheckFieldTypeSize(D.GetFieldClass(ftInteger), 1), EDatabaseError);
  EXPECT_THROW(CheckFieldTypeSize(D.GetFieldClass(ftBCD), 5), EDatabaseError);
  EXPECT_THROW(CheckFieldTypeSize(D.GetFieldClass(ftBytes), 0), EDatabaseError);
}

TEST(FieldClasses, AFieldWithoutDatasetRefusesValueAccess) {
  TStringField S(nullptr);
  S.SetFieldName("S");
  TMemoField M(nullptr);
  M.SetFieldName("M");
  TMemoryStream Stream;
  const std::vector<std::pair<const char*, std::function<void()>>> Cases = {
      {"S.AsString", [&] { S.AsString(); }},
      {"S.SetAsString", [&] { S.SetAsString("x"); }},
      {"S.OldValue", [&] { S.OldValue(); }},
      {"S.NewValue", [&] { S.NewValue(); }},
      {"S.CurValue", [&] { S.CurValue(); }},
      {"M.AsString", [&] { M.AsString(); }},
      {"M.SetAsString", [&] { M.SetAsString("x"); }},
      {"M.BlobSize", [&] { M.BlobSize(); }},
      {"M.LoadFromStream", [&] { M.LoadFromStream(&Stream); }},
      {"M.SaveToStream", [&] { M.SaveToStream(&Stream); }},
  };
  for (const auto& [What, Access] : Cases) {
    try {
      Access();
      ADD_FAILURE() << What << " gave no error";
    } catch (const EDatabaseError& E) {
      // What[0], the first letter of the case label, is the field's name, S or M.
      EXPECT_EQ(E.Message(), std::string("Field '") + What[0] + "' has no dataset") << What;
    }
  }
}

TEST(Bcd, RoundTripsAndRefusesWhatDoesNotFit) {
  // Round trips hold at both ends of the 64-bit scaled range.
  for (int64_t Scaled : {int64_t{0}, int64_t{1}, int64_t{-123456789}, INT64_MAX, INT64_MIN}) {
    Currency C = Currency::FromScaled(Scaled);
    EXPECT_EQ(BCDToCurr(CurrToBCD(C)), C) << Scaled;
  }
  // Rounding to 2 places goes half to even: 1.2345 becomes 1.23, 1.2350 becomes 1.24 and 1.2250
  // becomes 1.22.
  EXPECT_EQ(BCDToCurr(CurrToBCD(Currency::FromScaled(12345), 10, 2)), Currency::FromScaled(12300));
  EXPECT_EQ(BCDToCurr(CurrToBCD(Currency::FromScaled(12350), 10, 2)), Currency::FromScaled(12400));
  EXPECT_EQ(BCDToCurr(CurrToBCD(Currency::FromScaled(12250), 10, 2)), Currency::FromScaled(12200));
  EXPECT_THROW(CurrToBCD(Currency(1000), 4, 2), EConvertError);
  TBcd Bad{};
  Bad.Precision = 2;
  // A nibble above 9 is not a decimal digit.
  Bad.Fraction[0] = 0xA1;
  EXPECT_THROW(BCDToCurr(Bad), EConvertError);
  Bad.Precision = 64;
  // 64 digits of 9 exceed what a Currency can hold.
  std::memset(Bad.Fraction, 0x99, sizeof Bad.Fraction);
  EXPECT_THROW(BCDToCurr(Bad), EConvertError);
}

}  // namespace
}  // namespace vx::testing
