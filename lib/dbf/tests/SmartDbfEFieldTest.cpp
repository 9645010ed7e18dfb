// Every `E` subtype that keeps its value in the record, written by the
// engine and read back through each way a program reads a field: the text,
// the variant, a filter, Locate, Lookup and an index key.
#include <gtest/gtest.h>

#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "rtl/DateTime.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using testing::TempDir;

struct TECase {
  TVxDbfType Sub;
  int Length;  // strings: characters; BCD: digits
  Variant Value;
  std::string Text;
};

std::vector<TECase> ECases() {
  const Variant Day = VarFromDateTime(EncodeDate(2024, 5, 7));
  const Variant Moment = VarFromDateTime(EncodeDate(2024, 5, 7) + EncodeTime(12, 34, 56, 0));
  // A 6-byte real holds a date-time to a few milliseconds: noon is exact.
  const Variant Noon = VarFromDateTime(EncodeDate(2024, 5, 7) + 0.5);
  const Variant Clock = VarFromDateTime(EncodeTime(12, 34, 56, 0));
  std::vector<TECase> Cases = {
      {dbftS1, 0, Variant(-5), "-5"},
      {dbftS1_N, 0, Variant(-5), "-5"},
      {dbftU1, 0, Variant(200), "200"},
      {dbftU1_N, 0, Variant(200), "200"},
      {dbftS2, 0, Variant(-300), "-300"},
      {dbftS2_N, 0, Variant(-300), "-300"},
      {dbftU2, 0, Variant(60000), "60000"},
      {dbftU2_N, 0, Variant(60000), "60000"},
      {dbftS4, 0, Variant(-70000), "-70000"},
      {dbftS4_N, 0, Variant(-70000), "-70000"},
      {dbftU4, 0, Variant(70000), "70000"},
      {dbftU4_N, 0, Variant(70000), "70000"},
      {dbftS8, 0, Variant(int64_t{5000000000}), "5000000000"},
      {dbftS8_N, 0, Variant(int64_t{-5000000000}), "-5000000000"},
      {dbftR4, 0, Variant(2.5), "2,5"},
      {dbftR4_N, 0, Variant(2.5), "2,5"},
      {dbftR6, 0, Variant(2.5), "2,5"},
      {dbftR6_N, 0, Variant(2.5), "2,5"},
      {dbftR8, 0, Variant(2.5), "2,5"},
      {dbftR8_N, 0, Variant(2.5), "2,5"},
      {dbftR10, 0, Variant(2.5), "2,5"},
      {dbftR10_N, 0, Variant(2.5), "2,5"},
      {dbftD1, 0, Moment, "2024.05.07. 12:34:56"},
      {dbftD1_N, 0, Moment, "2024.05.07. 12:34:56"},
      {dbftD2, 0, Moment, "2024.05.07. 12:34:56"},
      {dbftD2_N, 0, Moment, "2024.05.07. 12:34:56"},
      {dbftString, 10, Variant("abcdefghij"), "abcdefghij"},
      {dbftString_N, 10, Variant("abcdefghij"), "abcdefghij"},
      {dbftFixedChar, 10, Variant("abcdefghij"), "abcdefghij"},
      {dbftWideString, 10, Variant("abcdefghij"), "abcdefghij"},
      {dbftWideString, 10, Variant("\xE1rv\xEDzt\xFBr\xF5"), "\xE1rv\xEDzt\xFBr\xF5"},
      {dbftCurrency, 0, Variant(Currency::FromScaled(125000)), "12,5"},
      {dbftCurrency_N, 0, Variant(Currency::FromScaled(125000)), "12,5"},
      {dbftBCD, 25, Variant(Currency::FromScaled(125000)), "12,5"},
      {dbftDate, 0, Day, "2024.05.07."},
      {dbftDate_N, 0, Day, "2024.05.07."},
      {dbftTime, 0, Clock, "12:34:56"},
      {dbftTime_N, 0, Clock, "12:34:56"},
      {dbftD3, 0, Noon, "2024.05.07. 12:00:00"},
      {dbftD3_N, 0, Noon, "2024.05.07. 12:00:00"},
      {dbftU1_NB, 0, Variant(100), "100"},
      {dbftU2_NB, 0, Variant(30000), "30000"},
      {dbftU4_NB, 0, Variant(70000), "70000"},
      {dbftR4_NB, 0, Variant(2.5), "2,5"},
      {dbftR6_NB, 0, Variant(2.5), "2,5"},
      {dbftR8_NB, 0, Variant(2.5), "2,5"},
      {dbftD1_NB, 0, Moment, "2024.05.07. 12:34:56"},
      {dbftD2_NB, 0, Moment, "2024.05.07. 12:34:56"},
      {dbftCurrency_NB, 0, Variant(Currency::FromScaled(125000)), "12,5"},
      {dbftDate_NB, 0, Day, "2024.05.07."},
      {dbftTime_NB, 0, Clock, "12:34:56"},
      {dbftD3_NB, 0, Noon, "2024.05.07. 12:00:00"},
  };
  return Cases;
}

// A value written to a field of each subtype reads back the same through
// every read path; a wide string among them (its native form is a byte
// count, UTF-16 characters and a terminator, wider than the text) never
// overruns the buffers those paths read it through.
void CheckReadPaths(const TECase &C) {
  TempDir Dir;
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(Dir.File("e.dbf"));
  TVxDbfFieldDef &D = T.DBFFieldDefs()->Add();
  D.SetName("F");
  D.Setfield_type('E');
  D.Setextend_type(C.Sub);
  D.len = static_cast<uint16_t>(C.Length);
  if (C.Sub == dbftBCD) D.dec = 4;
  T.CreateTable();
  T.AccessMode()->SetAccessMode(0x42);
  T.Open();
  TField *F = T.FieldByName("F");
  T.Append();
  F->SetValue(C.Value);
  T.Post();

  EXPECT_EQ(F->AsString(), C.Text);
  EXPECT_EQ(VarCompareValue(F->Value(), C.Value), vrEqual) << VarToStr(F->Value());
  EXPECT_TRUE(T.Locate("F", C.Value, {}));
  EXPECT_EQ(VarCompareValue(T.Lookup("F", C.Value, "F"), C.Value), vrEqual);
  T.SetFilter("F = F");
  T.SetFiltered(true);
  T.First();
  EXPECT_FALSE(T.Eof()) << "the filter read the field";
  T.SetFiltered(false);

  auto *I = static_cast<TVxNtxIndex *>(T.Indexes()->Add());
  I->SetNTXFileName(Dir.File("e.ntx"));
  I->SetKeyExpresion("F");
  I->CreateIndex(true);
  T.SetIndexName("e");
  EXPECT_TRUE(T.FindKey({C.Value}));
}

TEST(SmartDbfEField, EverySubtypeReadsBackThroughEveryReadPath) {
  for (const TECase &C : ECases()) {
    SCOPED_TRACE(EnumTypeOf(C.Sub).ValueName(C.Sub) + " " + C.Text);
    EXPECT_NO_THROW(CheckReadPaths(C));
  }
}

}  // namespace
}  // namespace vx
