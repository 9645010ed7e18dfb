/*
 * Tests the Variant type. The C++ type of a constructor's argument picks its type tag, and the
 * tests cover the predicates, VarAsType conversions, comparisons, arithmetic and arrays. Results
 * are checked as "Type:text" strings built by PrintTo and Describe, and errors as "Class: message"
 * built by Outcome, so each case compares a single string. Text conversions follow format settings
 * that, as the expectations show, use a comma as the decimal separator and a dotted date form.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sstream>

#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Variant.h"

namespace vx {

// gtest prints Variants as "Type:text".
void PrintTo(const Variant& V, std::ostream* os) {
  *os << VarTypeAsText(V.Type()) << ":" << (VarIsArray(V) ? "[...]" : VarToStr(V));
}

namespace {

// Used both for the failure messages and for the expected-result strings, so both sides print the
// same way.
std::string Describe(const Variant& V) {
  std::ostringstream os;
  PrintTo(V, &os);
  return os.str();
}

// The outcome of a computation: its description, or the exception's class and text.
std::string Outcome(const std::function<Variant()>& F) {
  // Only the listed exception classes become text; any other exception leaves Outcome and fails
  // the test.
  try {
    return Describe(F());
  } catch (const EVariantTypeCastError& e) {
    return "EVariantTypeCastError: " + e.Message();
  } catch (const EVariantOverflowError& e) {
    return "EVariantOverflowError: " + e.Message();
  } catch (const EVariantInvalidOpError& e) {
    return "EVariantInvalidOpError: " + e.Message();
  } catch (const EDivByZero& e) {
    return "EDivByZero: " + e.Message();
  } catch (const EZeroDivide& e) {
    return "EZeroDivide: " + e.Message();
  } catch (const EInvalidOp& e) {
    return "EInvalidOp: " + e.Message();
  } catch (const EOverflow& e) {
    return "EOverflow: " + e.Message();
  }
}

const TDateTime March5 = EncodeDate(2008, 3, 5);

TEST(Variant, ConstructionGivesTheClassLibraryTypes) {
  struct Case { Variant V; TVarType Type; };
  // Long double maps to Double, std::size_t and long long map to Int64, a char becomes a
  // one-character string, and VarArrayOf gives an array of Variants.
  const Case cases[] = {{Variant(), varEmpty},
                        {Null(), varNull},
                        {Unassigned(), varEmpty},
                        {true, varBoolean},
                        {int8_t{-1}, varShortInt},
                        {uint8_t{1}, varByte},
                        {int16_t{1}, varSmallint},
                        {uint16_t{1}, varWord},
                        {1, varInteger},
                        {1u, varLongWord},
                        {int64_t{1}, varInt64},
                        {1LL, varInt64},
                        {std::size_t{1}, varInt64},
                        {1.5f, varSingle},
                        {1.5, varDouble},
                        {1.5L, varDouble},
                        {Currency(1), varCurrency},
                        {'x', varString},
                        {"abc", varString},
                        {std::string("abc"), varString},
                        {std::string_view("abc"), varString},
                        {VarFromDateTime(March5), varDate},
                        {VarArrayOf({1, 2}), varArray | varVariant}};
  for (const auto& c : cases) EXPECT_EQ(VarType(c.V), c.Type) << Describe(c.V);
  EXPECT_EQ(Variant('x').AsString(), "x");
  // A null char pointer gives an empty string rather than failing.
  EXPECT_EQ(Variant(static_cast<const char*>(nullptr)).AsString(), "");
  // Unsigned values above INT64_MAX cannot fit Int64, so construction raises an overflow error.
  EXPECT_THROW(Variant(static_cast<unsigned long long>(INT64_MAX) + 1), EVariantOverflowError);
  Variant v = 5;
  v.Clear();
  EXPECT_TRUE(VarIsEmpty(v));
}

TEST(Variant, TypePredicates) {
  struct Case { Variant V; const char* Flags; };  // Empty Null Clear Ordinal Float Numeric Str Array
  // Boolean counts as ordinal and numeric; Currency and dates count as floats; Null is not clear;
  // an empty array is neither empty nor clear.
  const Case cases[] = {{Variant(), "E.C....."},  {Null(), ".N......"},        {true, "...O.N.."},
                        {1, "...O.N.."},           {int64_t{1}, "...O.N.."},     {1.5, "....fN.."},
                        {Currency(1), "....fN.."}, {VarFromDateTime(1), "....fN.."}, {"1", "......S."},
                        {VarArrayOf({}), ".......A"}};
  for (const auto& c : cases) {
    std::string flags = std::string(VarIsEmpty(c.V) ? "E" : ".") + (VarIsNull(c.V) ? "N" : ".") +
                        (VarIsClear(c.V) ? "C" : ".") + (VarIsOrdinal(c.V) ? "O" : ".") +
                        (VarIsFloat(c.V) ? "f" : ".") + (VarIsNumeric(c.V) ? "N" : ".") + (VarIsStr(c.V) ? "S" : ".") +
                        (VarIsArray(c.V) ? "A" : ".");
    EXPECT_EQ(flags, c.Flags) << Describe(c.V);
  }
}

// Empty converts to zero, an empty string, False or date zero, while Null refuses every target
// except Null; any value converts to Empty.
TEST(Variant, ConversionRules) {
  // True converts to -1 in every numeric type, so it is out of range for Byte; a number converts
  // to True when it is not zero, even a single scaled Currency unit.
  struct Case { Variant V; TVarType To; std::string Result; };
  // Text is parsed by the format settings: spaces are trimmed, "$1F" is hexadecimal 31, "2,5" to
  // Integer goes through a real and rounds to 2, "True" gives -1, and "1.5" fails because the
  // separator is a comma.
  const std::string cast = "EVariantTypeCastError: Could not convert variant of type ";
  // Range errors name the source and target types: 300 and -1 do not fit Byte, 40000 fits Word but
  // not Smallint, and 1e300 fits neither Currency nor Single.
  const std::string range = "EVariantOverflowError: Range check error converting variant of type ";
  // Reals round half to even: 1.5 gives 2, 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, and
  // Currency and dates follow the same rule. 0.1f shown as a Double prints the Single's binary
  // value, and "1,23456" to Currency keeps four decimals, 1,2346.
  const Case cases[] = {
      // Empty reads as zero, Null refuses.
      {Variant(), varInteger, "Integer:0"},
      {Variant(), varString, "String:"},
      {Variant(), varBoolean, "Boolean:False"},
      {Variant(), varDate, "Date:1899.12.30."},
      {Null(), varInteger, cast + "(Null) into type (Integer)"},
      {Null(), varBoolean, cast + "(Null) into type (Boolean)"},
      {Null(), varString, cast + "(Null) into type (String)"},
      {Null(), varNull, "Null:"},
      {5, varEmpty, "Empty:"},
      // Booleans are -1 and 0; numbers are True when not zero.
      {true, varInteger, "Integer:-1"},
      {true, varDouble, "Double:-1"},
      {true, varString, "String:True"},
      {false, varString, "String:False"},
      {true, varCurrency, "Currency:-1"},
      {true, varByte, range + "(Boolean) into type (Byte)"},
      {2, varBoolean, "Boolean:True"},
      {0.0, varBoolean, "Boolean:False"},
      {Currency::FromScaled(1), varBoolean, "Boolean:True"},
      // Reals become integers by Round, half to even.
      {1.5, varInteger, "Integer:2"},
      {2.5, varInteger, "Integer:2"},
      {3.5, varInteger, "Integer:4"},
      {-2.5, varInteger, "Integer:-2"},
      {Currency::FromScaled(25000), varInteger, "Integer:2"},
      {Currency::FromScaled(35000), varSmallint, "Smallint:4"},
      {VarFromDateTime(1.5), varInteger, "Integer:2"},
      {1.5, varString, "String:1,5"},
      {1.5f, varString, "String:1,5"},
      {0.1f, varString, "String:0,1"},
      {0.1f, varDouble, "Double:0,100000001490116"},
      {1.25, varCurrency, "Currency:1,25"},
      {0.00005, varCurrency, "Currency:0,0001"},  // 0.00005 is a little above in binary
      {1e300, varCurrency, range + "(Double) into type (Currency)"},
      {1e300, varSingle, range + "(Double) into type (Single)"},
      {VarFromDateTime(March5 + 0.5), varString, "String:2008.03.05. 12:00:00"},
      {VarFromDateTime(March5), varDouble, "Double:39512"},
      {int64_t{5000000000}, varDouble, "Double:5000000000"},
      {Currency::FromScaled(-15000), varString, "String:-1,5"},
      // Text through the format settings.
      {"42", varInteger, "Integer:42"},
      {" 42 ", varInteger, "Integer:42"},
      {"$1F", varInteger, "Integer:31"},
      {"2,5", varInteger, "Integer:2"},
      {"True", varInteger, "Integer:-1"},
      {"abc", varInteger, cast + "(String) into type (Integer)"},
      {"1,5", varDouble, "Double:1,5"},
      {"1.5", varDouble, cast + "(String) into type (Double)"},
      {"1,23456", varCurrency, "Currency:1,2346"},
      {"1e30", varCurrency, range + "(String) into type (Currency)"},
      {"x", varCurrency, cast + "(String) into type (Currency)"},
      {"true", varBoolean, "Boolean:True"},
      {"FALSE", varBoolean, "Boolean:False"},
      {"0", varBoolean, "Boolean:False"},
      {"2,5", varBoolean, "Boolean:True"},
      {"igen", varBoolean, cast + "(String) into type (Boolean)"},
      {"2008.03.05.", varDate, "Date:2008.03.05."},
      {"2008.03.05. 12:30", varDate, "Date:2008.03.05. 12:30:00"},
      {"x", varDate, cast + "(String) into type (Date)"},
      // Ranges.
      {300, varByte, range + "(Integer) into type (Byte)"},
      {-1, varByte, range + "(Integer) into type (Byte)"},
      {-1, varLongWord, range + "(Integer) into type (LongWord)"},
      {40000, varSmallint, range + "(Integer) into type (Smallint)"},
      {40000, varWord, "Word:40000"},
      {-128, varShortInt, "ShortInt:-128"},
      {int64_t{5000000000}, varInteger, range + "(Int64) into type (Integer)"},
      {1e10, varInteger, range + "(Double) into type (Integer)"},
      {4294967295u, varInt64, "Int64:4294967295"},
      // Arrays convert to nothing else.
      {VarArrayOf({1}), varInteger, cast + "(Array Variant) into type (Integer)"},
      {1, varArray | varInteger, cast + "(Integer) into type (Array Integer)"},
  };
  // Each case converts one value and compares the printed outcome, so type and text are checked
  // together.
  for (const auto& c : cases)
    EXPECT_EQ(Outcome([&] { return VarAsType(c.V, c.To); }), c.Result) << Describe(c.V) << " to " << VarTypeAsText(c.To);
  // A type code with no meaning, and varVariant as a target, are refused with a bad-type error.
  EXPECT_THROW(VarAsType(1, 0x000F), EVariantBadVarTypeError);
  EXPECT_THROW(VarAsType(Null(), varVariant), EVariantBadVarTypeError);
}

TEST(Variant, AccessorsAndVarToStr) {
  EXPECT_EQ(Variant("12").AsInteger(), 12);
  EXPECT_EQ(Variant(int64_t{1} << 40).AsInt64(), int64_t{1} << 40);
  EXPECT_EQ(Variant(7).AsDouble(), 7.0);
  EXPECT_EQ(Variant("1,5").AsCurrency(), Currency::FromScaled(15000));
  EXPECT_EQ(Variant("2008.03.05.").AsDateTime(), March5);
  EXPECT_EQ(VarToDateTime(VarFromDateTime(March5)), March5);
  EXPECT_TRUE(Variant(-3).AsBoolean());
  EXPECT_EQ(Variant(true).AsString(), "True");
  // The text of a string as it stands (with its zero bytes); nothing of other types.
  EXPECT_EQ(Variant(std::string("a\0b", 3)).StringView(), std::string_view("a\0b", 3));
  // StringView gives the text only for string Variants; any other type, Null included, yields an
  // empty view.
  EXPECT_EQ(Variant(12).StringView(), "");
  EXPECT_EQ(Null().StringView(), "");
  // The As accessors follow the conversion rules: Null throws, Empty reads as 0.
  EXPECT_THROW(Null().AsString(), EVariantTypeCastError);
  EXPECT_THROW(Null().AsBoolean(), EVariantTypeCastError);
  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_EQ(VarToStr(Null()), "");
  EXPECT_EQ(VarToStr(Variant()), "");
  EXPECT_EQ(VarToStr(1234.5), "1234,5");
  // VarToStrDef uses the fallback only for Null; Empty still gives an empty string.
  EXPECT_EQ(VarToStrDef(Null(), "n/a"), "n/a");
  EXPECT_EQ(VarToStrDef(Variant(), "n/a"), "");
  EXPECT_EQ(VarTypeAsText(varArray | varString), "Array String");
  // An unknown type code prints as four hexadecimal digits.
  EXPECT_EQ(VarTypeAsText(0x0F), "$000F");
}

// Null sorts below everything, Empty included, and Empty sorts below 0 and below an empty string.
TEST(Variant, ComparisonRules) {
  struct Case { Variant A, B; const char* Result; };  // "<", "=", ">" or the error
  // Strings compare by byte value, so "B" is below "a" and a non-ASCII letter sorts after "b";
  // beside a number a string is read as a number, and text that is not a number raises a cast
  // error.
  const Case cases[] = {
      {Null(), Null(), "="},
      {Null(), 0, "<"},
      {0, Null(), ">"},
      {Null(), Variant(), "<"},
      {Variant(), Variant(), "="},
      {Variant(), 0, "<"},
      {Variant(), "", "<"},
      {"a", "b", "<"},
      {"B", "a", "<"},  // byte order, letter case counting
      {"abc", "abc", "="},
      {"ab", "abc", "<"},
      {"á", "b", ">"},
      {1, 1.0, "="},
      {1, 1.5, "<"},
      {int64_t{5000000000}, 7, ">"},
      {uint8_t{200}, int8_t{-1}, ">"},
      {"10", 9, ">"},  // a string beside a number compares as a number
      {"1,5", 1.5, "="},
      // A text beside a real is read as that real's type: a number and the
      // text it is written as are equal, whatever its decimals.
      {0.1, "0,1", "="},
      {"0,3", 0.3, "="},
      {-0.1, "-0,10", "="},
      {0.3, "0,30000000000000001", "="},  // the same Double
      {0.1, "0,1000000000000001", "<"},
      {0.1f, "0,1", "="},
      {0.1, 0.1f, "<"},  // two reals compare as they are
      // Beside an integer the text is read exactly.
      {int64_t{9007199254740993}, "9007199254740993", "="},
      {int64_t{9007199254740993}, "9007199254740992", ">"},
      {int64_t{4294967296}, "4294967295,5", ">"},
      {"abc", 1, "EVariantTypeCastError"},
      {true, "True", "="},
      {false, true, "<"},
      {"false", true, "<"},
      {true, 1, "<"},  // True counts -1 beside a number
      {Currency::FromScaled(15000), 1.5, "="},
      {Currency::FromScaled(15000), "1,5", "="},
      {Currency::FromScaled(15000), 2, "<"},
      {VarFromDateTime(March5), "2008.03.05.", "="},
      {VarFromDateTime(March5), March5 + 1, "<"},
      {VarFromDateTime(March5), "x", "EVariantTypeCastError"},
      {VarArrayOf({1}), 1, "EVariantInvalidOpError"},
  };
  // Beside a real the text is parsed into that real's own type, so "0,1" equals both 0.1 and 0.1f.
  // Beside an Int64 it is read exactly: 9007199254740993 is above 9007199254740992, though both
  // round to the same Double because 2 to the 53rd is the limit of exact integers.
  for (const auto& c : cases) {
    const char* result = "";
    try {
      TVariantRelationship r = VarCompareValue(c.A, c.B);
      result = r == vrLessThan ? "<" : r == vrEqual ? "=" : ">";
    } catch (const EVariantTypeCastError&) {
      result = "EVariantTypeCastError";
    } catch (const EVariantInvalidOpError&) {
      result = "EVariantInvalidOpError";
    }
    EXPECT_STREQ(result, c.Result) << Describe(c.A) << " vs " << Describe(c.B);
  }
  // The operators are built on the same comparison; Null differs from 0.
  EXPECT_TRUE(Variant(1) < Variant(2));
  EXPECT_TRUE(Variant("a") == "a");
  EXPECT_TRUE(5 == Variant(5));
  EXPECT_TRUE(Variant(2.5) >= 2);
  EXPECT_TRUE(Null() != 0);
  // VarSameValue keeps Empty and Null apart from each other and from 0, unlike VarCompareValue,
  // while 1 and 1.0 still match.
  EXPECT_TRUE(VarSameValue(Variant(), Variant()));
  EXPECT_FALSE(VarSameValue(Variant(), Null()));
  EXPECT_TRUE(VarSameValue(Null(), Null()));
  EXPECT_FALSE(VarSameValue(Null(), 0));
  EXPECT_FALSE(VarSameValue(0, Variant()));
  EXPECT_TRUE(VarSameValue(1, 1.0));
}

TEST(Variant, ArithmeticRules) {
  // Adding days to a date stays a date, subtracting two dates gives a Double of days, and
  // multiplying leaves dates: 39512 times 2 is 79024.
  const Variant date = VarFromDateTime(March5);
  const Variant cur = Currency::FromScaled(15000);  // 1.5
  // Holds the largest scaled value, so adding to it or doubling it overflows.
  const Variant big = Currency::FromScaled(INT64_MAX);
  // Plus joins two strings, but a string beside a number is read as a Double, so "12" plus 3 is
  // Double 15. Empty acts as 0 or as an empty string, and Null makes any result Null.
  struct Case { std::function<Variant()> F; const char* Result; };
  // Integer results that leave 32 bits widen to Int64, but Int64 overflow raises. The / operator
  // gives a Double (7 / 2 is 3,5); VarIntDiv truncates toward zero (-7 div 2 is -3) after rounding
  // a real (7.6 becomes 8, div 2 is 4); % keeps the dividend's sign. A zero integer divisor, Empty
  // included, raises EDivByZero; a real 1/0 raises EZeroDivide and 0/0 raises EInvalidOp.
  const Case cases[] = {
      {[] { return Variant(2) + 3; }, "Integer:5"},
      {[] { return Variant(2147483647) + 1; }, "Int64:2147483648"},  // leaves 32 bits: Int64
      {[] { return Variant(-2147483647 - 1) - 1; }, "Int64:-2147483649"},
      {[] { return Variant(65536) * 65536; }, "Int64:4294967296"},
      {[] { return Variant(int16_t{2}) + uint8_t{3}; }, "Integer:5"},
      {[] { return Variant(int64_t{5}) + 1; }, "Int64:6"},
      {[] { return Variant(INT64_MAX) + 1; }, "EVariantOverflowError: Variant overflow"},
      {[] { return Variant(7) / 2; }, "Double:3,5"},
      {[] { return VarIntDiv(7, 2); }, "Integer:3"},
      {[] { return VarIntDiv(-7, 2); }, "Integer:-3"},
      {[] { return Variant(-7) % 2; }, "Integer:-1"},
      {[] { return VarIntDiv(7.6, 2); }, "Integer:4"},
      {[] { return VarIntDiv(INT64_MIN, -1); }, "EVariantOverflowError: Variant overflow"},
      {[] { return Variant(INT64_MIN) % -1; }, "Int64:0"},
      {[] { return Variant(7) % 0; }, "EDivByZero: Division by zero"},
      {[] { return VarIntDiv(7, Variant()); }, "EDivByZero: Division by zero"},
      {[] { return Variant(1) / 0; }, "EZeroDivide: Floating point division by zero"},
      {[] { return Variant(0.0) / 0; }, "EInvalidOp: Invalid floating point operation"},
      {[] { return Variant(1e308) * 10; }, "EOverflow: Floating point overflow"},
      {[] { return Variant(1.5) + 1; }, "Double:2,5"},
      {[] { return Variant(1.5f) * 2; }, "Double:3"},
      {[] { return Variant("ab") + "cd"; }, "String:abcd"},
      {[] { return Variant("12") + 3; }, "Double:15"},
      {[] { return Variant("1,5") * 2; }, "Double:3"},
      {[] { return Variant("12") - "2"; }, "Double:10"},
      {[] { return Variant("abc") + 1; }, "EVariantTypeCastError: Could not convert variant of type (String) into type (Double)"},
      {[] { return Variant() + 5; }, "Integer:5"},
      {[] { return Variant() + "x"; }, "String:x"},
      {[] { return Variant() + Variant(); }, "Integer:0"},
      {[] { return Null() + 5; }, "Null:"},
      {[] { return Variant(5) * Null(); }, "Null:"},
      {[] { return Null() + "x"; }, "Null:"},
      {[] { return Variant(true) + true; }, "Integer:-2"},
      {[] { return Variant(true) + 1; }, "Integer:0"},
      {[&] { return cur + 1; }, "Currency:2,5"},
      {[&] { return cur * 1.5; }, "Currency:2,25"},
      {[] { return Variant(Currency(10)) / 3; }, "Currency:3,3333"},
      {[&] { return cur + "1,5"; }, "Currency:3"},
      {[&] { return big + cur; }, "EVariantOverflowError: Variant overflow"},
      {[&] { return big * 2; }, "EVariantOverflowError: Variant overflow"},
      {[] { return Variant(Currency(1)) / 0; }, "EZeroDivide: Floating point division by zero"},
      {[&] { return date + 1; }, "Date:2008.03.06."},
      {[&] { return date - 0.5; }, "Date:2008.03.04. 12:00:00"},
      {[&] { return date - VarFromDateTime(March5 - 2); }, "Double:2"},
      {[&] { return date * 2; }, "Double:79024"},
      {[] { return Variant(true) & false; }, "Boolean:False"},
      {[] { return Variant(true) | "False"; }, "Boolean:True"},
      {[] { return Variant(true) ^ true; }, "Boolean:False"},
      {[] { return Variant(12) & 10; }, "Integer:8"},
      {[] { return Variant(12) | 3; }, "Integer:15"},
      {[] { return Variant(12) ^ 10; }, "Integer:6"},
      {[] { return Variant(int64_t{1} << 40) | 1; }, "Int64:1099511627777"},
      {[] { return Variant("12") & 10; }, "Integer:8"},
      {[] { return Variant(1.5) & 1; }, "EVariantInvalidOpError: Invalid variant operation"},
      {[] { return Null() & true; }, "Null:"},
      {[] { return ~Variant(true); }, "Boolean:False"},
      {[] { return ~Variant(0); }, "Integer:-1"},
      {[] { return ~Variant("True"); }, "Boolean:False"},
      {[] { return ~Variant(int64_t{0}); }, "Int64:-1"},
      {[] { return ~Variant(1.5); }, "EVariantInvalidOpError: Invalid variant operation"},
      {[] { return -Variant(5); }, "Integer:-5"},
      {[] { return -Variant(-2147483647 - 1); }, "Int64:2147483648"},
      {[] { return -Variant(INT64_MIN); }, "EVariantOverflowError: Variant overflow"},
      {[] { return -Null(); }, "Null:"},
      {[] { return -Variant(); }, "Integer:0"},
      {[] { return -Variant(true); }, "Integer:1"},
      {[] { return -Variant("1,5"); }, "Double:-1,5"},
      {[&] { return -cur; }, "Currency:-1,5"},
      {[] { return VarArrayOf({1}) + 1; }, "EVariantInvalidOpError: Invalid variant operation"},
  };
  // True is -1 here, so True plus True is -2, True plus 1 is 0 and negated True is 1. Currency
  // stays Currency with four decimals (10 / 3 is 3,3333). Bitwise operators on Booleans give
  // Booleans and on integers give integers (12 and 10 is 8, 12 xor 10 is 6); strings are converted
  // first, and reals are refused.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Outcome(cases[i].F), cases[i].Result) << "case " << i;

  // Each += keeps the Integer type while the sum stays within 32 bits: 1+2+3+4 is 10.
  Variant sum = 0;
  for (int i = 1; i <= 4; ++i) sum += i;
  EXPECT_EQ(Describe(sum), "Integer:10");
}

TEST(Variant, Arrays) {
  // The bounds 1 and 3 give three elements indexed 1 to 3, each starting as zero.
  Variant a = VarArrayCreate({1, 3}, varInteger);
  EXPECT_EQ(VarType(a), varArray | varInteger);
  EXPECT_EQ(VarArrayDimCount(a), 1);
  EXPECT_EQ(VarArrayLowBound(a, 1), 1);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  EXPECT_EQ(Describe(a[2]), "Integer:0");
  a.SetElement(2, "7");  // converted to the element type
  EXPECT_EQ(Describe(a[2]), "Integer:7");
  // Text that cannot become an Integer is refused instead of being stored.
  EXPECT_THROW(a.SetElement(3, "x"), EVariantTypeCastError);
  // Indexes below the low bound or above the high bound raise a bad-index error, and asking for a
  // second dimension is an invalid argument.
  EXPECT_THROW(a[0], EVariantBadIndexError);
  EXPECT_THROW(a.SetElement(4, 1), EVariantBadIndexError);
  EXPECT_THROW(VarArrayLowBound(a, 2), EVariantInvalidArgError);

  // Copies are values: changing one leaves the other.
  Variant b = a;
  b.SetElement(2, 8);
  // The original keeps 7 after the copy changed its own element.
  EXPECT_EQ(a[2].AsInteger(), 7);
  EXPECT_EQ(b[2].AsInteger(), 8);

  // VarArrayOf counts from 0, holds values of mixed types, and nested arrays are reached by
  // chained indexing.
  Variant list = VarArrayOf({5, "AB", true, Null(), VarArrayOf({1, 2})});
  EXPECT_EQ(VarArrayLowBound(list, 1), 0);
  EXPECT_EQ(VarArrayHighBound(list, 1), 4);
  EXPECT_EQ(Describe(list[1]), "String:AB");
  EXPECT_TRUE(VarIsNull(list[3]));
  EXPECT_EQ(list[4][1].AsInteger(), 2);
  list.SetElement(0, 1.5);  // a Variant array keeps what it is given
  EXPECT_EQ(Describe(list[0]), "Double:1,5");

  // A high bound one below the low bound gives an empty array; anything lower is refused.
  Variant empty = VarArrayCreate({0, -1}, varVariant);
  EXPECT_EQ(VarArrayHighBound(empty, 1), -1);
  // New string elements start empty and new Boolean elements start as False.
  EXPECT_EQ(Describe(VarArrayCreate({0, 1}, varString)[0]), "String:");
  EXPECT_EQ(Describe(VarArrayCreate({0, 1}, varBoolean)[1]), "Boolean:False");
  EXPECT_THROW(VarArrayCreate({0, -2}, varVariant), EVariantArrayCreateError);
  // Four bounds, and Null as an element type, are both refused at creation.
  EXPECT_THROW(VarArrayCreate({0, 1, 0, 1}, varVariant), EVariantArrayCreateError);
  EXPECT_THROW(VarArrayCreate({0, 1}, varNull), EVariantArrayCreateError);
  EXPECT_THROW(Variant(1)[0], EVariantNotAnArrayError);
  EXPECT_THROW(VarArrayHighBound(Variant(1), 1), EVariantNotAnArrayError);
  // A value that is not an array reports zero dimensions instead of throwing.
  EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);
}

}  // namespace
}  // namespace vx
