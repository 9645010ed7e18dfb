// Numbers written as text: STR, STRZERO, number keys and N fields write a
// number one way, the DOS programs' (fixed point at every magnitude, every
// digit of an integer, a real by their digit rule, asterisks where it does
// not fit), in the width and decimals the DOS programs give the number, and
// indexes over such numbers keep their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "dbf/DbfExprParser.h"
#include "dbf/DbfFieldCodec.h"
#include "dbf/DbfNumberText.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxFormat.h"
#include "dbf/NtxIndex.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "testing/TestSupport.h"
#include "testing/dbf/DbfTestTables.h"

namespace vx {
namespace {

// One record of each: AMOUNT N(12,2), BIG N(20), I and J N(12), QTY N(5).
class DbfNumberText : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::MakeDbf(Name, {{"AMOUNT", 'N', 12, 2}, {"BIG", 'N', 20}, {"I", 'N', 12}, {"J", 'N', 12}, {"QTY", 'N', 5}},
                     {{{"-9764.71", "18446744073709551616", "5000000000", "4000000000", "-7"}}});
    Table.SetDBFFileName(Name);
    Table.AccessMode()->SetAccessMode(0x12);
    Table.Open();
  }
  // The value of Text on the record, in key mode (fields know their widths).
  std::string ValueOf(const std::string& Text) {
    TVxDbfExprParser P(&Table, poExtSyntax, TFilterOptions(), "", "");
    P.SetKeyMode(true);
    P.SetKeyExpr(Text, TFilterOptions(), "", poExtSyntax);
    return VarToStr(P.Evaluate());
  }
  // The key of Expression for the values given for Fields.
  std::string KeyFromValues(const std::string& Expression, const std::string& Fields, const Variant& Values) {
    TVxDbfExprParser P(&Table, poExtSyntax, TFilterOptions(), "", "");
    P.SetKeyMode(true);
    P.SetKeyExpr(Expression, TFilterOptions(), "", poExtSyntax);
    std::string Key;
    P.KeyStringFromValues(Fields, Values, Key, ' ');
    return Key;
  }
  testing::TempDir Dir;
  std::string Name = Dir.File("n.dbf");
  TVxDbfNtx Table{nullptr};
};

// Complements every character as a negative number's key does.
std::string Negative(std::string Key) { return DbfComplementDigits(Key); }

TEST_F(DbfNumberText, StrAndStrZeroWriteAsTheDosPrograms) {
  struct Case {
    const char* text;
    std::string value;
  } cases[] = {
      // A decimal text held a hair below its value (2.675, 1.005, 4.35 / 10)
      // rounds as written: the 17th digit carries into the 16th.
      {"STR(2.675, 5, 2)", " 2.68"},
      {"STR(1.005, 5, 2)", " 1.01"},
      {"STR(0.125, 5, 2)", " 0.13"},
      {"STR(-4882.355, 12, 2)", "    -4882.36"},
      {"STR(4882.355, 12, 2)", "     4882.36"},
      {"STR(AMOUNT * 0.5, 12, 2)", "    -4882.36"},
      {"STR(AMOUNT - AMOUNT / 2, 12, 2)", "    -4882.36"},
      {"STR(0.5, 3)", "  1"},
      {"STR(-2.5, 3)", " -3"},
      {"STR(-0.001, 5, 2)", " 0.00"},
      {"STR(9.995, 5, 2)", "10.00"},
      {"STR(8.995, 5, 2)", " 9.00"},
      {"STR(4.35 / 10, 6, 2)", "  0.44"},
      {"STR(9890.65 / 10, 12, 2)", "      989.07"},
      {"STR(507.15 / 30, 12, 2)", "       16.91"},
      // 864.5714999999999 and 4928806945290.0244140625: the 17th digit, 0
      // and 4, decides whether a 4 before it rounds up.
      {"STR(86457.15 / 100, 8, 3)", " 864.571"},
      {"STR(4928806945290.024, 16, 2)", "4928806945290.03"},
      // Past 16 significant digits zeros; the 17th rounds the 16th.
      {"STR(99999999999999.95, 19, 4)", "99999999999999.9500"},
      {"STR(86902352292301.112, 18, 3)", "86902352292301.130"},
      {"STR(-88785758854926.2246, 17, 1)", "-88785758854926.2"},
      {"STRZERO(934420585951858.1166, 15)", "934420585951858"},
      {"STR(922756616155.64992, 14, 1)", "922756616155.6"},
      {"STR(9007199254740993.0, 16)", "9007199254740993"},  // a real: the rule's digits of 9007199254740994
      // Fixed point at every magnitude: an integer within 64 bits with
      // every digit, a real with its first 16 significant digits and zeros.
      {"STR(9007199254740993, 16)", "9007199254740993"},
      {"STRZERO(9007199254740993, 17)", "09007199254740993"},
      {"STR(-9223372036854775808, 20)", "-9223372036854775808"},
      {"STR(I * J, 22)", "  20000000000000000000"},
      {"STR(10000000000000000000, 20)", "10000000000000000000"},
      {"STR(BIG, 20)", "18446744073709550000"},
      {"STR(18446744073709551616, 20)", "18446744073709550000"},
      {"STR(9223372036854775808, 20)", " 9223372036854776000"},
      {"STR(123456789012345678.0, 20)", "  123456789012345700"},
      {"STR(4503599627370495.5, 18, 1)", "4503599627370495.0"},
      {"STR(BIG, 24, 2)", " 18446744073709550000.00"},
      {"STR(999999999999999, 15)", "999999999999999"},
      {"STR(4503599627370495, 16)", "4503599627370495"},
      {"STR(2251799813685248, 16)", "2251799813685248"},
      {"STR(123456789012.345, 16, 3)", "123456789012.345"},
      // A number written as 0 has no sign.
      {"STR(-1E-320, 320, 310)", std::string(8, ' ') + "0." + std::string(310, '0')},
      // Too wide for the width: asterisks.
      {"STR(123456, 3)", "***"},
      {"STR(-12.5, 4, 1)", "****"},
      {"STR(BIG, 19)", "*******************"},
      {"STR(99.995, 5, 2)", "*****"},
      // STRZERO is STR with the blanks before it written as zeros.
      {"STRZERO(7)", "0000000007"},
      {"STRZERO(-5)", "00000000-5"},
      {"STRZERO(7.5, 3)", "008"},
      {"STRZERO(7.5)", "0000000007.5"},  // the number's width and decimals
      {"STRZERO(-2.5, 4)", "00-3"},
      {"STRZERO(I, 12)", "005000000000"},
      {"STRZERO(I * J, 20)", "20000000000000000000"},
      {"STRZERO(1234, 3)", "***"},
  };
  for (const Case& c : cases) EXPECT_EQ(ValueOf(c.text), c.value) << c.text;
}

TEST_F(DbfNumberText, NumberKeysAreFixedPointInTheKeysWidth) {
  struct Case {
    const char* key;
    const char* fields;
    Variant values;
    std::string expected;
  } cases[] = {
      {"BIG", "BIG", Variant("10000000000000000000"), "10000000000000000000"},
      {"BIG", "BIG", Variant(1e19), "10000000000000000000"},
      // Past 64 bits a real: 16 significant digits and zeros.
      {"BIG", "BIG", Variant("9223372036854775808"), "09223372036854776000"},
      {"BIG", "BIG", Variant("18446744073709551616"), "18446744073709550000"},
      {"BIG", "BIG", Variant("-9223372036854775809"), Negative("09223372036854776000")},
      {"BIG", "BIG", Variant("9223372036854775807"), "09223372036854775807"},
      {"BIG", "BIG", Variant("99999999999999999999"), std::string(20, '*')},
      {"AMOUNT", "AMOUNT", Variant(-4882.355), Negative("000004882.36")},
      {"AMOUNT", "AMOUNT", Variant(2.675), "000000002.68"},
      {"AMOUNT", "AMOUNT", Variant(-0.001), "000000000.00"},
      // A product of integers past 9,999,999,999 or below -999,999,999 has
      // width 20; past 64 bits it is a real with a quotient's 2 decimals.
      {"I * J", "I;J", VarArrayOf({Variant(5000000000LL), Variant(4000000000LL)}), "20000000000000000000.00"},
      {"I * J", "I;J", VarArrayOf({Variant(-50000LL), Variant(40000LL)}), Negative("00000000002000000000")},
      {"I * J", "I;J", VarArrayOf({Variant(-5000LL), Variant(40000LL)}), Negative("0200000000")},
      {"STR(AMOUNT - AMOUNT / 2, 12, 2)", "AMOUNT", Variant(-9764.71), "    -4882.36"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyFromValues(c.key, c.fields, c.values), c.expected) << c.key;
}

// A key of one number field is written straight from the value given for
// the field (FindKey's): byte for byte the key the evaluator makes of the
// same value for the named field, or the same refusal, for a real field
// (AMOUNT N(12,2)), a field of 32-bit integers (QTY N(5)) and one of 64
// (BIG N(20)), each in its width and in key sizes other than it. Values:
// integers, negatives, decimals that round, reals past 2^53 and past 64
// bits, numbers too wide for the key, no digits, Null, and values of
// other types; then random reals and integers of every magnitude.
TEST_F(DbfNumberText, KeysOfNumberFieldsWrittenFromTheValueAreTheEvaluators) {
  const std::vector<Variant> Values = {
      Variant(0), Variant(7), Variant(-7), Variant(int16_t{-300}), Variant(uint8_t{200}), Variant(99999),
      Variant(123456), Variant(2147483647), Variant(int64_t{2147483648LL}), Variant(int64_t{-2147483649LL}),
      Variant(4294967295u), Variant(int64_t{9007199254740993LL}), Variant(int64_t{-9223372036854775807LL - 1}),
      Variant(0.0), Variant(-0.0), Variant(2.675), Variant(-2.675), Variant(1.005), Variant(0.125),
      Variant(-0.001), Variant(-0.005), Variant(9.995), Variant(99.995), Variant(-4882.355), Variant(1234.5),
      Variant(922756616155.64992), Variant(-88785758854926.2246), Variant(9007199254740993.0),
      Variant(1e17 + 64), Variant(18446744073709551616.0), Variant(-1e19), Variant(1e300), Variant(1e-300),
      Variant(std::numeric_limits<double>::infinity()), Variant(-std::numeric_limits<double>::infinity()),
      Variant(std::numeric_limits<double>::quiet_NaN()), Variant(2.5f), Null(), Variant(), Variant("12"),
      Variant(""), Variant(true), Variant(Currency::FromScaled(125000))};
  auto Outcome = [](auto Make) {
    try {
      return Make();
    } catch (const Exception& E) {
      return "refused: " + E.Message();
    }
  };
  auto Compare = [&](TVxDbfExprParser& P, const char* Field, const Variant& V) {
    const std::string Named = Outcome([&] {
      std::string Key;
      P.KeyStringFromValues(Field, V, Key, ' ');
      return Key;
    });
    const std::string Own = Outcome([&] {
      std::string Key = "left over from an earlier key";
      P.KeyStringFromKeyValues(&V, 1, Key);
      return Key;
    });
    EXPECT_EQ(Own, Named) << Field << " in " << P.KeySize() << ": "
                          << (VarIsNull(V) ? std::string("Null") : VarToStr(V));
  };
  std::mt19937_64 Random(11);
  for (const char* Field : {"AMOUNT", "QTY", "BIG"})
    for (const int Size : {0, 4, 9, 25}) {
      TVxDbfExprParser P(&Table, poExtSyntax, TFilterOptions(), "", "");
      P.SetKeyMode(true);
      P.SetKeyExpr(Field, TFilterOptions(), "", poExtSyntax);
      P.SetKeySize(Size, P.KeyDecimals());
      for (const Variant& V : Values) Compare(P, Field, V);
      for (int i = 0; i < 3000; ++i) {
        const double Real = std::ldexp(static_cast<double>(Random() >> 11), static_cast<int>(Random() % 80) - 70);
        Compare(P, Field, Variant(Random() % 2 ? Real : -Real));
        Compare(P, Field, Variant(static_cast<int64_t>(Random()) >> (Random() % 64)));
        Compare(P, Field, Variant(static_cast<int>(Random() % 2000001) - 1000000));
        Compare(P, Field, Variant(static_cast<int>(Random() % 2000001) / 100.0 - 10000));
      }
    }
  // A few of them as they are written.
  struct Case {
    const char* field;
    int size;
    Variant value;
    std::string expected;
  } cases[] = {
      {"AMOUNT", 0, Variant(2.675), "000000002.68"},
      {"AMOUNT", 0, Variant(-2.675), Negative("000000002.68")},
      {"AMOUNT", 0, Variant(-0.001), "000000000.00"},
      {"AMOUNT", 5, Variant(99.995), "*****"},
      {"AMOUNT", 14, Variant(9007199254740993.0), "**************"},
      {"AMOUNT", 25, Variant(9007199254740993.0), "0000009007199254740992.00"},
      {"QTY", 0, Variant(-7), Negative("00007")},
      {"QTY", 0, Variant(123456), "*****"},
      {"QTY", 9, Variant(123456), "000123456"},
      {"BIG", 0, Variant(int64_t{9007199254740993LL}), "00009007199254740993"},
      {"BIG", 0, Variant(18446744073709551616.0), "18446744073709550000"},
      {"BIG", 0, Null(), "00000000000000000000"},
  };
  for (const Case& c : cases) {
    TVxDbfExprParser P(&Table, poExtSyntax, TFilterOptions(), "", "");
    P.SetKeyMode(true);
    P.SetKeyExpr(c.field, TFilterOptions(), "", poExtSyntax);
    P.SetKeySize(c.size, P.KeyDecimals());
    std::string Key;
    P.KeyStringFromKeyValues(&c.value, 1, Key);
    EXPECT_EQ(Key, c.expected) << c.field << " in " << c.size;
  }
}

// Every text an N field of up to 15 characters holds in its own form is
// written back as it stands: the short way of the index keys copies it.
TEST(DbfNumberTextRule, AFieldsOwnTextIsWrittenBackAsItStands) {
  std::mt19937_64 Random(5);
  for (int i = 0; i < 200000; ++i) {
    const int Width = 1 + static_cast<int>(Random() % 15);
    const int Decimals = Width < 3 ? 0 : static_cast<int>(Random() % (Width - 1));
    const int IntDigits = std::max(1, Width - (Decimals ? Decimals + 1 : 0) - static_cast<int>(Random() % 3));
    std::string Text = Random() % 2 && IntDigits < Width - (Decimals ? Decimals + 1 : 0) ? "-" : "";
    for (int d = 0; d < IntDigits; ++d)
      Text += static_cast<char>('0' + (d == 0 && IntDigits > 1 ? 1 + Random() % 9 : Random() % 10));
    if (Decimals) {
      Text += '.';
      for (int d = 0; d < Decimals; ++d) Text += static_cast<char>('0' + Random() % 10);
    }
    if (Text.find_first_of("123456789") == std::string::npos && Text[0] == '-') Text.erase(0, 1);
    double Value = 0;
    ASSERT_TRUE(DbfReadNumber(Text, Value)) << Text;
    ASSERT_EQ(TDbfNumberText(Value, Decimals).Text(), Text) << Width << "," << Decimals;
  }
}


// Adds 1 to the last of the digits, carrying through nines; a carry past
// the first makes one more digit.
void AddOne(std::string& Digits) {
  size_t i = Digits.size();
  while (i > 0 && Digits[i - 1] == '9') Digits[--i] = '0';
  if (i == 0) Digits.insert(Digits.begin(), '1');
  else ++Digits[i - 1];
}

// The digit rule followed step by step, every digit kept in a text: the
// measure of the writer's shorter ways.
std::string RuleText(double Magnitude, int Decimals) {
  std::string Digits;  // the whole part's, then the decimals
  double Rest = std::floor(Magnitude), Fraction = Magnitude - Rest;
  do {
    double Part = 0;
    const double Tenth = std::modf(Rest / 10 + 0.01, &Part);
    Digits.insert(Digits.begin(), static_cast<char>('0' + static_cast<int>(Tenth * 10)));
    Rest = Part;
  } while (Rest >= 1);
  size_t Whole = Digits.size();
  for (int i = 0; i < Decimals + 400; ++i) {
    Fraction *= 10;
    const int Digit = static_cast<int>(Fraction);
    Fraction -= Digit;
    Digits += static_cast<char>('0' + Digit);
  }
  size_t Wanted = Whole + static_cast<size_t>(Decimals);
  const size_t First = Digits.find_first_not_of('0');
  std::string Kept = Digits.substr(0, Wanted);
  if (First != std::string::npos && Wanted < First + 16) {
    // The 17th, 2 or more, carries into the 16th; then the next digit rounds.
    std::string Sixteen = Digits.substr(0, First + 16);
    if (Digits[First + 16] >= '2') AddOne(Sixteen);
    if (Sixteen.size() > First + 16) ++Whole, ++Wanted;
    Kept = Sixteen.substr(0, Wanted);
    if (Sixteen[Wanted] >= '5') AddOne(Kept);
  } else if (First != std::string::npos) {
    // The 16th and zeros after it; the 17th rounds.
    Kept = Digits.substr(0, First + 16);
    if (Digits[First + 16] >= '5') AddOne(Kept);
    Kept.resize(Kept.size() + Wanted - (First + 16), '0');
  }
  const size_t Point = Kept.size() - static_cast<size_t>(Decimals);
  std::string Text = Kept.substr(0, Point);
  Text.erase(0, std::min(Text.find_first_not_of('0'), Text.size() - 1));
  return Decimals > 0 ? Text + "." + Kept.substr(Point) : Text;
}

// Reals of every magnitude, halves and decimal texts held a hair off, with
// every count of decimals: the writer's text is the rule's.
TEST(DbfNumberTextRule, ARealIsWrittenByTheDigitRule) {
  std::mt19937_64 Random(3);
  std::vector<double> Reals = {0.435, 8.995, 2.675, 1.005, 864.5714999999999, 4928806945290.024, 0.0005, 9.5,
                               99.995, 999999999999999.6, 4503599627370495.5, 1e300, 5e-324, 0x1p48, 0x1p48 - 0.5};
  for (int i = 0; i < 5000; ++i) {
    Reals.push_back(std::ldexp(static_cast<double>(Random() >> 11), static_cast<int>(Random() % 120) - 100));
    Reals.push_back(static_cast<double>(Random() % 100000000000) / std::pow(10.0, static_cast<int>(Random() % 12)));
  }
  for (const double Real : Reals)
    for (const int Decimals : {0, 1, 2, 3, 4, 6, 9, 14, 15, 17, 20})
      ASSERT_EQ(TDbfNumberText(Real, Decimals).Magnitude(), RuleText(Real, Decimals)) << Real << " with " << Decimals;
}

// A number's key written straight from the number (DbfPutNumberKey, for
// the keys of searches) is the key of its text (DbfPutNumber of
// TDbfNumberText) in every width and with every count of decimals: reals
// of every magnitude and sign, halves that round, reals past 16 digits,
// numbers without digits, and integers to the ends of 64 bits.
TEST(DbfNumberTextRule, AKeyWrittenFromTheNumberIsTheKeyOfItsText) {
  constexpr double Inf = std::numeric_limits<double>::infinity();
  std::vector<double> Reals = {0.0,  -0.0,   2.675, -2.675, 1.005,  0.125, 9.995, 99.995, -0.001, -0.005, 0.5,
                               -2.5, 1e16,   1e22,  -1e300, 1e-300, 5e-324, 922756616155.64992, 4503599627370495.5,
                               9007199254740993.0,  Inf,    -Inf,   std::numeric_limits<double>::quiet_NaN()};
  std::vector<int64_t> Integers = {0, 7, -7, 99, -100, 2147483648LL, std::numeric_limits<int64_t>::min(),
                                   std::numeric_limits<int64_t>::max()};
  std::mt19937_64 Random(7);
  for (int i = 0; i < 5000; ++i) {
    const double Real = std::ldexp(static_cast<double>(Random() >> 11), static_cast<int>(Random() % 140) - 110);
    Reals.push_back(Random() % 2 ? Real : -Real);
    Reals.push_back(static_cast<double>(static_cast<int64_t>(Random() % 2000001) - 1000000) / 1000 + 0.0005);
    Integers.push_back(static_cast<int64_t>(Random()) >> (Random() % 64));
  }
  auto Check = [](auto Value, int Decimals, int Width) {
    const std::string Text = DbfNumberString(TDbfNumberText(Value, Decimals), Width, TDbfNumberForm::Key);
    std::string Key(static_cast<size_t>(Width), '?');
    DbfPutNumberKey(Value, Decimals, Key.data(), Width);
    return Key == Text ? ::testing::AssertionSuccess()
                       : ::testing::AssertionFailure() << Value << " with " << Decimals << " decimals in " << Width
                                                       << ": " << Key << ", its text's key " << Text;
  };
  for (const int Decimals : {0, 1, 2, 3, 6, 15, 20})
    for (const int Width : {1, 3, 8, 12, 19, 24, 40}) {
      for (const double V : Reals) ASSERT_TRUE(Check(V, Decimals, Width));
      for (const int64_t V : Integers) ASSERT_TRUE(Check(V, Decimals, Width));
    }
}

// The key size and decimals an index file's header holds.
void HeaderKey(const std::string& File, int& KeySize, int& Decimals) {
  const std::string Header = testing::ReadFileBytes(File);
  ASSERT_GE(Header.size(), static_cast<size_t>(NtxPageSize)) << File;
  const auto* H = reinterpret_cast<const unsigned char*>(Header.data());
  KeySize = NtxGetU16(H + NtxHdrKeySize);
  Decimals = NtxGetU16(H + NtxHdrDecimals);
}

// The key a number's STR text stands for: blanks as zeros, a negative
// number's every character complemented.
std::string KeyOfStr(std::string Text) {
  const bool Minus = Text.find('-') != std::string::npos;
  for (char& C : Text)
    if (C == ' ' || C == '-') C = '0';
  return Minus ? Negative(Text) : Text;
}

// Every number carries the width and decimals the DOS programs give it:
// STR without a width writes it in them, and an index on it has that key
// size, writes its keys in it and keeps its decimals in the header (as
// measured on the DOS side). One record: D 2024-03-15, N5 N(5) 7, N82
// N(8,2) 45.50, L true; a blank record gives a new index its key size.
TEST(DbfNumberWidths, NumbersCarryTheDosProgramsWidths) {
  testing::TempDir Dir;
  const std::string Name = Dir.File("w.dbf");
  testing::MakeDbf(Name, {{"D", 'D', 8}, {"N5", 'N', 5}, {"N82", 'N', 8, 2}, {"L", 'L', 1}},
                   {{{"20240315", "7", "45.50", "T"}}});
  struct Case {
    const char* text;
    int keySize;
    int decimals;
    const char* str;  // STR(text) on the record; nullptr: a text key
    const char* key = nullptr;  // the record's key where it is not STR's text zero-filled
    // False where a blank record, whose key a new index's size is, cannot
    // be evaluated (0/0): the key of the record tells the size then.
    bool indexed = true;
  } cases[] = {
      {"YEAR(D)", 5, 0, " 2024"},
      {"MONTH(D)", 3, 0, "  3"},
      {"DAY(D)", 3, 0, " 15"},
      {"N5", 5, 0, "    7"},
      {"N82", 8, 2, "   45.50"},
      // Computed: 10 before the point, then the point and the decimals.
      {"MONTH(D)+1", 10, 0, "         4"},
      {"N5+1", 10, 0, "         8"},
      {"N5*2", 10, 0, "        14"},
      {"YEAR(D)*100+MONTH(D)", 10, 0, "    202403"},
      {"999999-N5", 10, 0, "    999992"},
      {"N82+1", 13, 2, "        46.50"},
      {"N82+N82", 13, 2, "        91.00"},
      {"N82*N82", 15, 4, "      2070.2500"},
      {"N82*1.5", 14, 3, "        68.250"},
      {"N5/2", 13, 2, "         3.50"},
      {"N82/2", 13, 2, "        22.75"},
      {"N5/N5", 13, 2, "         1.00", nullptr, false},
      // A literal: its own digits.
      {"1", 10, 0, "         1"},
      {"-1.5", 12, 1, "        -1.5"},
      {"12.345", 14, 3, "        12.345"},
      {"123456789012", 13, 0, " 123456789012"},
      // Past 9,999,999,999 or below -999,999,999: 20.
      {"N5 + 9999999999", 10, 0, "         10000000006", "**********"},
      {"N5 - 1000000000", 20, 0, "-999999993", ",,,,,,,,,,,########)"},
      {"N5 * 10000000000", 10, 0, "         70000000000", "**********"},
      // IIF: the branch taken (a blank record's L is false), a number in
      // arithmetic; the key in the index's key size and decimals.
      {"IIF(L, N5, N82)", 8, 2, "    7", "00007.00"},
      {"IIF(L, N82, N5)", 5, 0, "   45.50", "00046"},
      {"IIF(L, 1, 2) + 1", 10, 0, "         2"},
      {"N5 * IIF(L, 1, 2)", 10, 0, "         7"},
      {"IIF(L, N5, N82) + 1", 13, 2, "         8", "0000000008.00"},
      {"IIF(L, 1, 2) + IIF(L, 10, 20)", 10, 0, "        11"},
      // A date plus or minus days: a date key (a blank record's is blank).
      {"D + 30", 8, 0, nullptr, "20240414"},
      {"D - N5", 8, 0, nullptr, "20240308"},
      {"D + 1 - 1", 8, 0, nullptr, "20240315"},
      {"D - MONTH(D)", 8, 0, nullptr, "20240312"},
      // Texts of numbers.
      {"STR(DAY(D))", 3, 0, nullptr},
      {"DTOS(D)+STR(DAY(D))", 11, 0, nullptr},
      {"STR(999999-N5, 6)", 6, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TVxDbfNtx Table(nullptr);
    Table.SetDBFFileName(Name);
    Table.AccessMode()->SetAccessMode(0x12);
    Table.Open();
    std::string Key;
    if (c.indexed) {
      auto* Index = static_cast<TVxNtxIndex*>(Table.Indexes()->Add());
      const std::string File = Dir.File("w.ntx");
      Index->SetNTXFileName(File);
      Index->SetKeyExpresion(c.text);
      Index->CreateIndex(true);
      int KeySize = -1, Decimals = -1;
      HeaderKey(File, KeySize, Decimals);
      EXPECT_EQ(KeySize, c.keySize);
      EXPECT_EQ(Decimals, c.decimals);
      int RecNo = 0;
      ASSERT_TRUE(Index->GetLastKey(Key, RecNo));
    } else {
      TVxDbfExprParser P(&Table, poExtSyntax, TFilterOptions(), "", "");
      P.SetKeyMode(true);
      P.SetKeyExpr(c.text, TFilterOptions(), "", poExtSyntax);
      Table.First();
      Key = P.KeyString();
      EXPECT_EQ(P.KeyDecimals(), c.decimals);
    }
    EXPECT_EQ(Key.size(), static_cast<size_t>(c.keySize));
    if (c.str == nullptr) {
      if (c.key) {
        EXPECT_EQ(Key, c.key);
      }
      continue;
    }
    TVxDbfExprParser P(&Table, poExtSyntax, TFilterOptions(), "", "");
    P.SetFilterExpr("STR(" + std::string(c.text) + ") = ' '", TFilterOptions(), "", poExtSyntax);
    Table.First();
    EXPECT_EQ(VarToStr(P.EvaluateNode(P.Root()->Left)), c.str);
    EXPECT_EQ(Key, c.key ? std::string(c.key) : KeyOfStr(c.str));
  }
}

// A table of one N field and its records, opened exclusively, with an
// index on Key built and active.
struct TIndexedNumbers {
  TIndexedNumbers(const testing::TFieldSpec& Field, const std::vector<const char*>& Values, const char* Key) {
    std::vector<testing::TRow> Rows;
    for (const char* V : Values) Rows.push_back({{V}});
    testing::MakeDbf(Dir.File("t.dbf"), {Field}, Rows);
    Table.SetDBFFileName(Dir.File("t.dbf"));
    Table.AccessMode()->SetAccessMode(0x12);
    Table.Open();
    Index = static_cast<TVxNtxIndex*>(Table.Indexes()->Add());
    Index->SetNTXFileName(Dir.File("t.ntx"));
    Index->SetKeyExpresion(Key);
    Index->CreateIndex(true);
  }
  testing::TempDir Dir;
  TVxDbfNtx Table{nullptr};
  TVxNtxIndex* Index = nullptr;
};

// An index over numbers of 19 digits and more walks in numeric order,
// checks as sound, and finds each value's record.
TEST(DbfNumberTextIndex, AnIndexOverHugeNumbersKeepsTheirOrder) {
  const std::vector<const char*> Values = {"18446744073709551616", "-9223372036854775809", "7",
                                           "10000000000000000000", "9223372036854775807",  "9223372036854775808",
                                           "-1",                   "1000000000000000000"};
  TIndexedNumbers N({"BIG", 'N', 20}, Values, "BIG");
  std::vector<int> Order;
  for (N.Table.First(); !N.Table.Eof(); N.Table.Next()) Order.push_back(N.Table.RecNo());
  EXPECT_EQ(Order, (std::vector<int>{2, 7, 3, 8, 5, 6, 4, 1}));
  const TNtxCheckResult R = N.Index->Check();
  EXPECT_TRUE(R.Ok()) << R.Text();
  for (int RecNo = 1; RecNo <= 8; ++RecNo) {
    N.Table.First();
    EXPECT_TRUE(N.Table.FindKey({Variant(Values[RecNo - 1])})) << Values[RecNo - 1];
    EXPECT_EQ(N.Table.RecNo(), RecNo) << Values[RecNo - 1];
  }
}

// An index on STR over arithmetic holds the keys the DOS programs build and
// seek: a half cent rounds away from zero.
TEST(DbfNumberTextIndex, AnIndexOnStrHoldsTheKeysTheDosProgramsSeek) {
  TIndexedNumbers N({"AMOUNT", 'N', 12, 2}, {"-9764.71", "9764.71", "0.25", "5.35", "-0.01", "100.00"},
                    "STR(AMOUNT-AMOUNT/2,12,2)");
  const char* Keys[] = {"    -4882.36", "     4882.36", "        0.13", "        2.68", "       -0.01", "       50.00"};
  for (int RecNo = 1; RecNo <= 6; ++RecNo)
    EXPECT_EQ(N.Index->SeekKey(Keys[RecNo - 1], false, false, 0), RecNo) << Keys[RecNo - 1];
  const TNtxCheckResult R = N.Index->Check();
  EXPECT_TRUE(R.Ok()) << R.Text();
}

// A number key is as wide as its number: an index on YEAR walks the years
// in order (keys cut to one character would put 2024 before 5).
TEST(DbfNumberWidths, AnIndexOnYearWalksTheYearsInOrder) {
  TIndexedNumbers N({"D", 'D', 8}, {"20240101", "20230101", "00050101", "09990101", ""}, "YEAR(D)");
  std::vector<int> Order;
  std::vector<std::string> Keys;
  for (N.Table.First(); !N.Table.Eof(); N.Table.Next()) {
    Order.push_back(N.Table.RecNo());
    Keys.push_back(N.Index->EvaluateKey());
  }
  EXPECT_EQ(Order, (std::vector<int>{5, 3, 4, 2, 1}));
  EXPECT_EQ(Keys, (std::vector<std::string>{"00000", "00005", "00999", "02023", "02024"}));
}

// An index whose key size its maker chose (a DOS program's, another
// version's) gets its number keys in that size, never cut: a number too
// wide for it is asterisks, as STR writes it; the index checks as sound
// after a key was added to it. The same for a key the evaluator makes and
// one a field's text gives (N).
TEST(DbfNumberWidths, NumberKeysAreWrittenInTheIndexsKeySize) {
  for (const char* Key : {"YEAR(D)", "N"})
    for (const int Size : {3, 7}) {
      SCOPED_TRACE(std::string(Key) + " in " + std::to_string(Size));
      testing::TempDir Dir;
      testing::MakeDbf(Dir.File("t.dbf"), {{"D", 'D', 8}, {"N", 'N', 4}},
                       {{{"20240101", "2024"}}, {{"00050101", "5"}}, {{"", ""}}});
      TVxDbfNtx Table(nullptr);
      Table.SetDBFFileName(Dir.File("t.dbf"));
      Table.AccessMode()->SetAccessMode(0x12);
      Table.Open();
      auto* Index = static_cast<TVxNtxIndex*>(Table.Indexes()->Add());
      Index->SetNTXFileName(Dir.File("t.ntx"));
      Index->SetKeyExpresion(Key);
      Index->OnCreateIndex = [Size, Key](TObject*, TIndexAttributes& A) {
        A.KeySize = static_cast<uint16_t>(Size);
        A.KeyExpr = Key;
      };
      Index->CreateIndex(true);
      Index->OnCreateIndex = nullptr;
      Table.AppendRecord({VarFromDateTime(EncodeDate(1999, 1, 1)), Variant(1999)});
      const std::vector<std::string> Expected =
          Size == 3 ? std::vector<std::string>{"***", "***", "000", "005"}
                    : std::vector<std::string>{"0000000", "0000005", "0001999", "0002024"};
      std::vector<std::string> Keys;  // in the index's order
      for (Table.First(); !Table.Eof(); Table.Next()) Keys.push_back(Index->EvaluateKey());
      EXPECT_EQ(Keys, Expected);
      const TNtxCheckResult R = Index->Check();
      EXPECT_TRUE(R.Ok()) << R.Text();
      EXPECT_EQ(Index->SeekKey(Size == 3 ? "005" : "0001999", false, false, 0), Size == 3 ? 2 : 4);
    }
}

// An index over N(19) holds the keys the DOS programs seek: an integer
// within 64 bits with every digit, one past them (a real) with its first
// 16 digits and zeros.
TEST(DbfNumberTextIndex, AnIndexOverN19HoldsTheKeysTheDosProgramsSeek) {
  TIndexedNumbers N({"N", 'N', 19}, {"9223372036854775809", "9007199254740993", "-9007199254740993"}, "N");
  EXPECT_EQ(N.Index->SeekKey("9223372036854776000", false, false, 0), 1);
  EXPECT_EQ(N.Index->SeekKey("0009007199254740993", false, false, 0), 2);
  EXPECT_EQ(N.Index->SeekKey(Negative("0009007199254740993"), false, false, 0), 3);
  const TNtxCheckResult R = N.Index->Check();
  EXPECT_TRUE(R.Ok()) << R.Text();
}

}  // namespace
}  // namespace vx
