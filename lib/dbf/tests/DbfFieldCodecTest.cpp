/*
 * Exercises the DBF field codec against hand-built record buffers. DbfFieldLayout and
 * DbfFieldStorageSize give each descriptor kind its stored size, width and decimals.
 * DbfGetFieldData and DbfFieldHasValue decode a slot into its native buffer, and DbfSetFieldData
 * encodes a native value back into the slot, or writes null when given a null pointer. The Field
 * helper builds a descriptor from the layout and puts its slot at offset 1 of a record, with a
 * blank byte before it and 0xEE guard bytes after it, so each test can see exactly what the codec
 * touched. Table cases pin exact bytes, while the number and date tests check the reader against
 * Val and TryEncodeDayNumber over generated inputs.
 */
#include "dbf/DbfFieldCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/NumConv.h"

namespace vx {
namespace {

// Copies the in-memory bytes of v into a string, so expected slots and native buffers are spelled
// in host byte order and compared byte for byte.
template <typename T>
std::string B(T v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}
// The 16-bit native form, which the expectations use for logical fields and for the one- and
// two-byte integer subtypes.
std::string B16(int v) { return B<int16_t>(static_cast<int16_t>(v)); }
// Narrows to 32 bits; callers pass bit patterns such as 0x80000007 as int64_t so that the bit-31
// flag survives into the four stored bytes.
std::string B32(int64_t v) { return B<int32_t>(static_cast<int32_t>(v)); }
// Six-byte real bytes made by the same DoubleToReal48 conversion that SixByteReals checks, so R6
// and D3 expectations are built the way the codec builds them.
std::string R48(double v) {
  unsigned char p[6];
  DoubleToReal48(v, p);
  return std::string(reinterpret_cast<char*>(p), 6);
}
// Native text buffers are zero-terminated, so expected string contents carry the terminator that
// the reader writes.
std::string Str(const char* s) { return std::string(s) + '\0'; }
// Each int is truncated to one char, which lets tables spell bytes above 0x7F and zero bytes
// inside a string.
std::string Raw(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Day numbers of the framework (0001-01-01 is 1).
constexpr int Day2024_02_29 = 738945;
constexpr int Day2004_03_15 = 731655;
constexpr int Day2000_02_29 = 730179;
constexpr int Day0001_01_01 = 1;
// The last day a D slot can spell; 3652060, one past it, is used as the refused day in the read
// and write tests.
constexpr int Day9999_12_31 = 3652059;
constexpr double MSecsPerDay = 86400000.0;

// A descriptor placed at offset 1 of a record, as a table's reader sets it up.
struct Field {
  TVxDbfFieldDef def;
  // Width and decimals are taken from DbfFieldLayout, not from the arguments, so a descriptor
  // carries the same values a reader would derive. The extension is kept only for 'E'. The slot
  // sits at offset 1, leaving byte 0 for the deletion byte that the write test checks is never
  // touched.
  Field(char type, TVxDbfType ext, int length, int decimals = 0) {
    def.SetName("F");
    def.Setfield_type(type);
    def.Setextend_type(type == 'E' ? ext : dbftUndefined);
    TDbfFieldLayout l = DbfFieldLayout(type, ext, length, decimals);
    def.len = static_cast<uint16_t>(l.Width);
    def.dec = static_cast<uint16_t>(l.Decimals);
    def.SetPlacement(1, 32, l.Storage);
  }
  // The record is filled with 0xEE, byte 0 is made blank and the slot is copied in, cut to the
  // storage size. A shorter slot (Record("") included) leaves 0xEE in the rest of the slot, and
  // the 8 bytes past the slot stay 0xEE to catch writes beyond it.
  std::vector<unsigned char> Record(const std::string& slot) const {
    std::vector<unsigned char> r(1 + def.Storage() + 8, 0xEE);
    r[0] = ' ';
    std::memcpy(r.data() + 1, slot.data(), std::min<size_t>(slot.size(), def.Storage()));
    return r;
  }
};

// Each row gives type, extension, length and decimals, then the expected storage, width and
// decimals. For example, R6 stores 6 bytes but reports width 26 with 12 decimals, and a String of
// length 10 stores 12 bytes because of its two-byte count. An unknown 'X', dbftUndefined, dbftGuid
// and byte 200 all lay out as zero rather than failing.
TEST(DbfFieldCodec, LayoutOfEveryKindOfDescriptor) {
  struct Case {
    char type;
    TVxDbfType ext;
    int length, decimals;
    int storage, width, dec;
  } cases[] = {
      {'C', dbftUndefined, 300, 0, 300, 300, 0}, {'N', dbftUndefined, 5, 2, 5, 5, 2},
      {'N', dbftUndefined, 10, 0, 10, 10, 0},    {'D', dbftUndefined, 8, 0, 8, 8, 0},
      {'L', dbftUndefined, 1, 0, 1, 1, 0},       {'M', dbftUndefined, 10, 0, 10, 10, 0},
      {'X', dbftUndefined, 7, 0, 0, 0, 0},       {'E', dbftS1, 0, 0, 1, 4, 0},
      {'E', dbftU2_N, 0, 0, 3, 6, 0},            {'E', dbftS8_N, 0, 0, 9, 21, 0},
      {'E', dbftR6, 0, 0, 6, 26, 12},            {'E', dbftR10_N, 0, 0, 11, 42, 20},
      {'E', dbftString, 10, 0, 12, 10, 0},       {'E', dbftString_N, 10, 0, 13, 10, 0},
      {'E', dbftFixedChar, 10, 0, 11, 10, 0},    {'E', dbftWideString, 10, 0, 26, 10, 0},
      {'E', dbftCurrency, 0, 0, 8, 25, 4},       {'E', dbftBCD, 25, 4, 34, 25, 4},
      {'E', dbftU1_NB, 0, 0, 1, 3, 0},           {'E', dbftD3_NB, 0, 0, 6, 8, 0},
      {'E', dbftBlob_NB, 0, 0, 4, 4, 0},         {'E', dbftDBFDataSet, 0, 0, 10, 10, 0},
      {'E', dbftUndefined, 0, 0, 0, 0, 0},       {'E', dbftGuid, 0, 0, 0, 0, 0},
      {'E', DbfTypeOfByte(200), 0, 0, 0, 0, 0},
  };
  // The type and extension are streamed into each failure message so a wrong row can be found
  // among the table.
  for (const Case& c : cases) {
    TDbfFieldLayout l = DbfFieldLayout(c.type, c.ext, c.length, c.decimals);
    EXPECT_EQ(l.Storage, c.storage) << c.type << int(c.ext);
    EXPECT_EQ(l.Width, c.width) << c.type << int(c.ext);
    EXPECT_EQ(l.Decimals, c.dec) << c.type << int(c.ext);
  }
}

// Unlike DbfFieldLayout, the storage-size query throws for kinds that have no slot. A wide string
// of length 4 needs 14 bytes, as length 10 needs 26 in the layout table.
TEST(DbfFieldCodec, StorageSizeRefusesWhatCannotBeStored) {
  EXPECT_EQ(DbfFieldStorageSize('E', dbftWideString, 4), 14);
  // ADD_FAILURE is reached only if no exception is thrown; the message of each throw is checked
  // exactly.
  for (TVxDbfType t : {dbftUndefined, dbftBytes, dbftGuid, DbfTypeOfByte(255)}) {
    try {
      DbfFieldStorageSize('E', t, 0);
      ADD_FAILURE() << int(t);
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Extend_type incarect!");
    }
  }
  try {
    // An unknown field type is refused with a different message than an unknown extension.
    DbfFieldStorageSize('F', dbftUndefined, 4);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Field_type incarect!");
  }
}

// When present is true, DbfGetFieldData must return true, and only the first native.size() bytes
// of the buffer are compared.
struct ReadCase {
  const char* what;
  char type;
  TVxDbfType ext;
  int length, decimals;
  std::string slot;
  bool present;
  std::string native;  // the native buffer's bytes when present
};

TEST(DbfFieldCodec, ReadsEachSlotIntoItsNativeForm) {
  const double dt = 1.5;  // 1899-12-31 12:00
  // The millisecond form that the D1 and D3 readings of dt, and the D2 slot itself, are expected
  // to give, built from the whole day of dt and half a day.
  const double msOfDt = (1 + 693594) * MSecsPerDay + MSecsPerDay / 2;
  // Reading rules the table pins down. An N slot with a trailing blank, stars, a lone sign or a
  // point in an integer field is absent, and widths up to 9 read into 32 bits while width 10 reads
  // into 64 bits. For the _NB kinds the top bit or the sign marks presence and the value is the
  // rest, so 0x85 reads 5 and -2.5 reads 2.5. A BCD slot is present with 0x42 but not with 0x02 in
  // its second byte, and a damaged String count of 900 is cut to the 5 slot bytes.
  const std::vector<ReadCase> cases = {
      {"C keeps trailing blanks", 'C', dbftUndefined, 5, 0, "ab   ", true, Str("ab   ")},
      {"C never null", 'C', dbftUndefined, 3, 0, "   ", true, Str("   ")},
      {"long C", 'C', dbftUndefined, 300, 0, std::string(299, 'x') + "y", true, Str((std::string(299, 'x') + "y").c_str())},
      {"N right-aligned", 'N', dbftUndefined, 5, 0, "   12", true, B32(12)},
      {"N negative", 'N', dbftUndefined, 5, 0, "  -12", true, B32(-12)},
      {"N trailing blank", 'N', dbftUndefined, 5, 0, "  12 ", false, ""},
      {"N blank", 'N', dbftUndefined, 5, 0, "     ", false, ""},
      {"N overflow stars", 'N', dbftUndefined, 5, 0, "*****", false, ""},
      {"N sign only", 'N', dbftUndefined, 5, 0, "    -", false, ""},
      {"N width 10 is large", 'N', dbftUndefined, 10, 0, "1234567890", true, B<int64_t>(1234567890)},
      {"N beyond int64", 'N', dbftUndefined, 20, 0, "99999999999999999999", false, ""},
      {"N point in an integer", 'N', dbftUndefined, 18, 0, "               1.5", false, ""},
      {"N exponent in an integer", 'N', dbftUndefined, 18, 0, "               1e5", false, ""},
      {"N exponent past 64 bits", 'N', dbftUndefined, 20, 0, "               1e20", false, ""},
      {"N decimals", 'N', dbftUndefined, 8, 2, "   12.50", true, B(12.5)},
      {"N negative decimals", 'N', dbftUndefined, 8, 2, "  -12.50", true, B(-12.5)},
      {"N no leading digit", 'N', dbftUndefined, 8, 2, "     .50", true, B(0.5)},
      {"N two points", 'N', dbftUndefined, 8, 2, "  1.2.30", false, ""},
      {"N inf", 'N', dbftUndefined, 8, 2, "     inf", false, ""},
      {"N huge exponent", 'N', dbftUndefined, 8, 2, "  1e9999", false, ""},
      {"N blank decimals", 'N', dbftUndefined, 8, 2, "        ", false, ""},
      {"D leap day", 'D', dbftUndefined, 8, 0, "20240229", true, B32(Day2024_02_29)},
      {"D 15 March 2004", 'D', dbftUndefined, 8, 0, "20040315", true, B32(Day2004_03_15)},
      {"D no such day", 'D', dbftUndefined, 8, 0, "20230229", false, ""},
      {"D empty", 'D', dbftUndefined, 8, 0, "        ", false, ""},
      {"D garbage digit", 'D', dbftUndefined, 8, 0, "2023011:", false, ""},
      {"D a byte below the digits", 'D', dbftUndefined, 8, 0, "2023/115", false, ""},
      {"D a byte above the digits", 'D', dbftUndefined, 8, 0, "?0230115", false, ""},
      {"D year 0", 'D', dbftUndefined, 8, 0, "00000101", false, ""},
      {"D first day", 'D', dbftUndefined, 8, 0, "00010101", true, B32(Day0001_01_01)},
      {"D last day", 'D', dbftUndefined, 8, 0, "99991231", true, B32(Day9999_12_31)},
      {"D leap day of a fourth century", 'D', dbftUndefined, 8, 0, "20000229", true, B32(Day2000_02_29)},
      {"D leap day of another century", 'D', dbftUndefined, 8, 0, "19000229", false, ""},
      {"D leap day of year 0", 'D', dbftUndefined, 8, 0, "00000229", false, ""},
      {"D 30 February", 'D', dbftUndefined, 8, 0, "20240230", false, ""},
      {"D 31 April", 'D', dbftUndefined, 8, 0, "20230431", false, ""},
      {"D day 0", 'D', dbftUndefined, 8, 0, "20230100", false, ""},
      {"D month 0", 'D', dbftUndefined, 8, 0, "20230015", false, ""},
      {"D month 13", 'D', dbftUndefined, 8, 0, "20231315", false, ""},
      {"D month 99", 'D', dbftUndefined, 8, 0, "20239901", false, ""},
      {"L T", 'L', dbftUndefined, 1, 0, "T", true, B16(-1)},
      {"L F", 'L', dbftUndefined, 1, 0, "F", true, B16(0)},
      {"L small t", 'L', dbftUndefined, 1, 0, "t", true, B16(-1)},
      {"L Y", 'L', dbftUndefined, 1, 0, "Y", true, B16(-1)},
      {"L small y", 'L', dbftUndefined, 1, 0, "y", true, B16(-1)},
      {"L small f", 'L', dbftUndefined, 1, 0, "f", true, B16(0)},
      {"L N", 'L', dbftUndefined, 1, 0, "N", true, B16(0)},
      {"L small n", 'L', dbftUndefined, 1, 0, "n", true, B16(0)},
      {"L question mark", 'L', dbftUndefined, 1, 0, "?", false, ""},
      {"L blank", 'L', dbftUndefined, 1, 0, " ", false, ""},
      {"L zero byte", 'L', dbftUndefined, 1, 0, std::string(1, '\0'), false, ""},
      {"M block", 'M', dbftUndefined, 10, 0, "        12", true, "        12"},
      {"M blank", 'M', dbftUndefined, 10, 0, "          ", false, ""},
      {"S1 signed", 'E', dbftS1, 0, 0, Raw({0xFF}), true, B16(-1)},
      {"U1 unsigned", 'E', dbftU1, 0, 0, Raw({0xFF}), true, B16(255)},
      {"S1_N null flag", 'E', dbftS1_N, 0, 0, Raw({0x20, 5}), false, ""},
      {"S1_N any flag", 'E', dbftS1_N, 0, 0, Raw({0x00, 5}), true, B16(5)},
      {"S2", 'E', dbftS2, 0, 0, B16(-300), true, B16(-300)},
      {"U2", 'E', dbftU2, 0, 0, Raw({0xFF, 0xFF}), true, B<uint16_t>(65535)},
      {"U4 read signed", 'E', dbftU4, 0, 0, Raw({0xFF, 0xFF, 0xFF, 0xFF}), true, B32(-1)},
      {"S4_N", 'E', dbftS4_N, 0, 0, "\x01" + B32(70000), true, B32(70000)},
      {"S8", 'E', dbftS8, 0, 0, B<int64_t>(-5000000000), true, B<int64_t>(-5000000000)},
      {"U1_NB present", 'E', dbftU1_NB, 0, 0, Raw({0x85}), true, B16(5)},
      {"U1_NB null", 'E', dbftU1_NB, 0, 0, Raw({0x05}), false, ""},
      {"U4_NB", 'E', dbftU4_NB, 0, 0, B32(int64_t(0x80000007)), true, B32(7)},
      {"R4", 'E', dbftR4, 0, 0, B(1.5f), true, B(1.5)},
      {"R6", 'E', dbftR6, 0, 0, R48(-3.25), true, B(-3.25)},
      {"R8_N", 'E', dbftR8_N, 0, 0, "\x01" + B(2.75), true, B(2.75)},
      {"R8_NB keeps magnitude", 'E', dbftR8_NB, 0, 0, B(-2.5), true, B(2.5)},
      {"R8_NB null", 'E', dbftR8_NB, 0, 0, B(2.5), false, ""},
      {"R10", 'E', dbftR10, 0, 0, B<long double>(0.25L).substr(0, 10), true, B(0.25)},
      {"D1 date-time", 'E', dbftD1, 0, 0, B(dt), true, B(msOfDt)},
      {"D2 millis", 'E', dbftD2, 0, 0, B(msOfDt), true, B(msOfDt)},
      {"D3 date-time real48", 'E', dbftD3, 0, 0, R48(dt), true, B(msOfDt)},
      {"D3_NB millis real48", 'E', dbftD3_NB, 0, 0, R48(-1024 * MSecsPerDay), true, B(1024 * MSecsPerDay)},
      {"String", 'E', dbftString, 5, 0, B16(3) + "abc\0\0", true, Str("abc")},
      {"String null", 'E', dbftString, 5, 0, "  abcde", false, ""},
      {"String damaged count", 'E', dbftString, 5, 0, B16(900) + "abcde", true, Str("abcde")},
      {"String_N", 'E', dbftString_N, 5, 0, "\x01" + B16(2) + "xy\0\0\0", true, Str("xy")},
      {"FixedChar", 'E', dbftFixedChar, 3, 0, std::string("ab ") + '\0', true, Str("ab ")},
      {"FixedChar null", 'E', dbftFixedChar, 3, 0, "    ", false, ""},
      {"Currency", 'E', dbftCurrency, 0, 0, B(12.3456), true, B(12.3456)},
      {"Currency_NB", 'E', dbftCurrency_NB, 0, 0, B(-1.5), true, B(1.5)},
      {"Blob block", 'E', dbftBlob, 0, 0, "         7", true, "         7"},
      {"Blob_NB keeps bit 31", 'E', dbftBlob_NB, 0, 0, B32(int64_t(0x80000010)), true, B32(int64_t(0x80000010))},
      {"Blob_NB null", 'E', dbftBlob_NB, 0, 0, B32(0x10), false, ""},
      {"BCD present", 'E', dbftBCD, 0, 0, Raw({5, 0x42}) + std::string(32, '\x12'), true,
       Raw({5, 0x42}) + std::string(32, '\x12')},
      {"BCD null", 'E', dbftBCD, 0, 0, Raw({5, 0x02}) + std::string(32, '\x12'), false, ""},
      {"Date", 'E', dbftDate, 0, 0, B32(Day2004_03_15), true, B32(Day2004_03_15)},
      {"Date_NB", 'E', dbftDate_NB, 0, 0, B32(Day2004_03_15 | int64_t(0x80000000)), true, B32(Day2004_03_15)},
      {"Time_N", 'E', dbftTime_N, 0, 0, "\x01" + B32(3600000), true, B32(3600000)},
      // Blank or damaged slots of the subtypes that are never null name no
      // moment: they read as absent rather than fail in a later conversion.
      {"Date blank", 'E', dbftDate, 0, 0, "    ", false, ""},
      {"Date beyond 9999", 'E', dbftDate, 0, 0, B32(3652060), false, ""},
      {"Time blank", 'E', dbftTime, 0, 0, "    ", false, ""},
      {"Time of a second day", 'E', dbftTime_N, 0, 0, "\x01" + B32(MSecsPerDay), false, ""},
      {"D2 zero", 'E', dbftD2, 0, 0, B(0.0), false, ""},
      {"D2 blank", 'E', dbftD2, 0, 0, "        ", false, ""},
      {"D2_NB NaN", 'E', dbftD2_NB, 0, 0, Raw({0, 0, 0, 0, 0, 0, 0xF8, 0xFF}), false, ""},
      {"D3_NB zero", 'E', dbftD3_NB, 0, 0, R48(-0.0), false, ""},
      {"DataSet_NB", 'E', dbftDBFDataSet_NB, 0, 0, B32(int64_t(0x80000400)), true, B32(int64_t(0x80000400))},
  };
  for (const ReadCase& c : cases) {
    Field f(c.type, c.ext, c.length, c.decimals);
    auto rec = f.Record(c.slot);
    // A slot that reads as no value is null, blank or not; an integer past
    // 64 bits is a value its native form cannot carry.
    const bool valued = c.present || std::string(c.what) == "N beyond int64";
    EXPECT_EQ(DbfFieldHasValue(f.def, rec.data()), valued) << c.what;
    // The buffer is larger than the slot and filled with 0xCC, so a reader that writes more than
    // the native form still stays inside the allocation.
    std::vector<unsigned char> buf(f.def.Storage() + 16, 0xCC);
    bool got = DbfGetFieldData(f.def, rec.data(), buf.data());
    EXPECT_EQ(got, c.present) << c.what;
    // The buffer is compared only when both the reader and the case agree on presence; a
    // disagreement has already been reported on the line above.
    if (got && c.present) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), c.native.size()), c.native) << c.what;
    }
  }
}

// The DOS programs' reading of a plain text of 16 to 19 significant digits
// (a sign, the digits, at most one point): the digits as one whole number
// taken to double, divided by the power of ten of the decimals. False for
// any other text.
bool DosReading(const std::string& Text, double& Value) {
  // Digits collects only significant digits: a zero is kept once some nonzero digit has come, so
  // "00012" gives "12" and its count is the significant-digit count.
  std::string Digits;
  int Decimals = 0;
  bool Point = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    // A sign is allowed only as the first character; "--1" fails on its second character.
    if (i == 0 && (c == '-' || c == '+')) continue;
    // A second point reaches the final branch and makes the whole text refused.
    if (c == '.' && !Point) {
      Point = true;
    } else if (c >= '0' && c <= '9') {
      if (c != '0' || !Digits.empty()) Digits += c;
      // Every digit after the point counts toward Decimals, including the leading zeros skipped
      // above, so "0.05" gives Digits "5" and Decimals 2, which is 5 / 100.
      Decimals += Point ? 1 : 0;
    } else {
      return false;
    }
  }
  // Outside 16 to 19 significant digits Value is left unchanged, so the caller keeps the value Val
  // gave; 19 digits always fit in an unsigned 64-bit integer.
  if (Digits.size() < 16 || Digits.size() > 19) return false;
  // The whole number is rounded to double once and then divided. "9245800942632.7000" gives
  // 92458009426327000 over 10^4, the reading the final assertion expects.
  Value = static_cast<double>(std::stoull(Digits)) / std::pow(10.0, Decimals);
  // Text is never empty here because at least 16 digits were found, so Text[0] is safe to read.
  if (Text[0] == '-') Value = -Value;
  return true;
}

// The plain form of a number slot is read directly: to the very value the
// run-time's Val gives the same text, for whole numbers and reals of up to
// 15 significant digits, in fields of every width; a real of more as the
// DOS programs read it (their keys and texts of it are made from that
// double: 9245800942632.7000 is 9245800942632.701171875, where Val gives
// the nearest double, 9245800942632.69921875); Val decides every other
// form.
TEST(DbfFieldCodec, NumberSlotsReadAsTheDosProgramsReadThem) {
  // Hand-picked forms: signs, leading zeros, 18 to 20 digits, bare points, exponents, commas,
  // inner blanks, hex notations, a value past 2^53 and the worked example above.
  std::vector<std::string> Texts = {"0", "-0", "+7", "-7", "12", "00012", "999999999", "123456789012345678",
                                    "1234567890123456789", "12345678901234567890", "0.1", "-0.1", ".5", "5.", "-.25",
                                    "3.14159265358979323", "0.30000000000000004", "1.5e3", "1,5", "1 2", "--1", "-",
                                    ".", "12 ", "0x10", "$1F", "9007199254740993", "-922337203685477580.8",
                                    "9245800942632.7000"};
  // Reals whose nearest double is hard to hit: many digits, halfway cases.
  uint64_t Seed = 7;
  // A 64-bit linear congruential step. Shifting by Seed % 40 varies the digit count, Point falls
  // anywhere from before the first digit to after the last, and the low bit chooses the sign.
  for (int i = 0; i < 3000; ++i) {
    Seed = Seed * 6364136223846793005ull + 1442695040888963407ull;
    const std::string Digits = std::to_string(Seed >> (Seed % 40));
    const size_t Point = Seed % (Digits.size() + 1);
    std::string Text(Seed & 1 ? 1 : 0, '-');
    Text.append(Digits, 0, Point).append(1, '.').append(Digits, Point, std::string::npos);
    Texts.push_back(Text);
  }
  // Up to four decimals after as many digits as a double holds (the reader's
  // shortest path).
  for (int i = 0; i < 3000; ++i) {
    // Shifting right by 11 first leaves at most 53 bits, and Point leaves 1 to 4 digits after the
    // point, or every digit when the number is shorter.
    Seed = Seed * 6364136223846793005ull + 1442695040888963407ull;
    const std::string Digits = std::to_string((Seed >> 11) >> (Seed % 24));
    const size_t Point = Digits.size() - std::min<size_t>(Digits.size(), 1 + Seed % 4);
    Texts.push_back(std::string(Seed & 2 ? 1 : 0, '-') + Digits.substr(0, Point) + "." + Digits.substr(Point));
  }
  // Each text right-aligned in a slot two wider and in one of 20 (leading
  // blanks of every count).
  for (const std::string& Text : Texts) {
    // Each text is tried as an integer and as a 2-decimal field, once two wider than the text (at
    // least 5) and once at width 20.
    for (const auto& [Decimals, Width] : {std::pair{0, std::max<int>(static_cast<int>(Text.size()) + 2, 5)},
                                         std::pair{2, std::max<int>(static_cast<int>(Text.size()) + 2, 5)},
                                         std::pair{0, 20}, std::pair{2, 20}}) {
      // Widths above 20 are skipped, and so are texts that would not fit in the 20-wide slot.
      if (Width > 20 || static_cast<int>(Text.size()) > Width) continue;
      Field F('N', dbftUndefined, Width, Decimals);
      // The slot is the text right-aligned under leading blanks, the form a writer produces; the
      // trailing-blank form is covered by the read table.
      std::string Slot = std::string(static_cast<size_t>(Width) - Text.size(), ' ') + Text;
      auto Rec = F.Record(Slot);
      // With decimals the reader fills a double. Val must accept the text and give a finite value
      // for the read to succeed, and for 16 to 19 significant digits DosReading replaces Val's
      // value with the expected one.
      if (Decimals > 0) {
        double Expected = 0, Got = 0;
        int Code = 0;
        Val(Slot, Expected, Code);
        if (Code == 0) DosReading(Text, Expected);
        const bool Read = DbfGetFieldData(F.def, Rec.data(), &Got);
        EXPECT_EQ(Read, Code == 0 && std::isfinite(Expected)) << Text;
        if (Read) {
          // Compared with memcmp so that -0.0 and 0.0, and any differing last bit, count as
          // different readings.
          EXPECT_EQ(std::memcmp(&Got, &Expected, sizeof Got), 0) << Text << ": " << Got << " " << Expected;
        }
      } else {
        // Without decimals even a text with a point or an exponent is read as an integer, and the
        // reader must succeed exactly when Val into int64 does.
        int64_t Expected = 0, Got = 0;
        int Code = 0;
        Val(Slot, Expected, Code);
        const bool Read = DbfGetFieldData(F.def, Rec.data(), &Got);
        EXPECT_EQ(Read, Code == 0) << Text;
        if (Read) {
          // Widths up to 9 fill only the 32-bit native form, so just those bits are compared;
          // wider fields compare all 64 bits.
          EXPECT_EQ(Width <= 9 ? static_cast<int32_t>(Got) : Got, Width <= 9 ? static_cast<int32_t>(Expected) : Expected)
              << Text;
        }
      }
    }
  }
  // The worked example from the comment above the test, checked directly in a 19-wide, 4-decimal
  // field.
  Field F('N', dbftUndefined, 19, 4);
  double Got = 0;
  ASSERT_TRUE(DbfGetFieldData(F.def, F.Record(" 9245800942632.7000").data(), &Got));
  EXPECT_EQ(Got, 9245800942632.701171875);
}

// A D slot reads as the date its digits spell when the calendar has it,
// and only then holds a value: for every month and day number of years on
// the edges of the leap rules, and February 29 of every year.
TEST(DbfFieldCodec, DateSlotsReadAsTheCalendarHasThem) {
  Field f('D', dbftUndefined, 8);
  // Formats any year, month and day as 8 digits; months up to 19 and days up to 39 still take two
  // digits, so every slot is a full digit string. TryEncodeDayNumber decides validity and gives
  // the expected day number.
  auto check = [&](int y, int m, int d) {
    char text[9];
    std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
    const auto rec = f.Record(text);
    int expected = 0, got = 0;
    const bool valid = TryEncodeDayNumber(y, m, d, expected);
    EXPECT_EQ(DbfFieldHasValue(f.def, rec.data()), valid) << text;
    ASSERT_EQ(DbfGetFieldData(f.def, rec.data(), &got), valid) << text;
    if (valid) {
      EXPECT_EQ(got, expected) << text;
    }
  };
  // Years on the edges of the leap rules (0, centuries, multiples of 400, 9999), with months and
  // days running past their valid ranges.
  for (int y : {0, 1, 4, 99, 100, 400, 1582, 1900, 1999, 2000, 2023, 2024, 2100, 9996, 9999})
    for (int m = 0; m <= 19; ++m)
      for (int d = 0; d <= 39; ++d) check(y, m, d);
  // Year 0 is included; the read table expects its February 29 to be refused like that of year
  // 1900.
  for (int y = 0; y <= 9999; ++y) check(y, 2, 29);
}

TEST(DbfFieldCodec, WideStringCarriesItsByteCount) {
  // The native form is a 32-bit byte count followed by two-byte characters and a two-byte
  // terminator: "hi" is 4 bytes and the buffer is 10.
  Field f('E', dbftWideString, 4);
  std::string native = B32(4) + Raw({'h', 0, 'i', 0, 0, 0});
  // An all-blank slot must read as no value before anything is written.
  auto rec = f.Record(std::string(f.def.Storage(), ' '));
  EXPECT_FALSE(DbfFieldHasValue(f.def, rec.data()));
  DbfSetFieldData(f.def, rec.data(), native.data());
  std::vector<unsigned char> buf(32, 0xCC);
  ASSERT_TRUE(DbfGetFieldData(f.def, rec.data(), buf.data()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), 10), native);
  // A count beyond the slot is cut to the slot.
  std::string damaged = B32(1000) + std::string(8, 'a');
  // Writes 12 bytes from offset 1, the count and the character bytes, leaving the rest of the
  // earlier written slot as it was.
  std::memcpy(rec.data() + 1, damaged.data(), damaged.size());
  ASSERT_TRUE(DbfGetFieldData(f.def, rec.data(), buf.data()));
  EXPECT_EQ(B32(8), std::string(reinterpret_cast<char*>(buf.data()), 4));
}

// The after field is the whole slot; before is padded with 'Z' to the storage size at the start of
// the loop.
struct WriteCase {
  const char* what;
  char type;
  TVxDbfType ext;
  int length, decimals;
  std::string native;  // empty: write null
  std::string before;  // slot before
  std::string after;   // slot afterwards
};

TEST(DbfFieldCodec, WritesEachNativeValueIntoItsSlot) {
  // Distinct letters show which slot positions a write blanked and which it left as they were.
  const std::string junk8 = "ABCDEFGH";
  // Writing rules the table pins down. N rounds half away from zero on the decimal value, so 2.675
  // and 1.005 round up, and -0.001 becomes 0.00 with no sign. Large reals are written without an
  // exponent. A null write leaves S1 untouched, blanks only the flag and the first value byte of
  // S2_N and the count of String, blanks all of Blob, and clears only the 0x80 bit of U1_NB.
  const std::vector<WriteCase> cases = {
      {"C pads with blanks", 'C', dbftUndefined, 5, 0, Str("ab"), junk8, "ab   "},
      {"C cuts at the width", 'C', dbftUndefined, 3, 0, Str("abcdef"), junk8, "abc"},
      {"C null", 'C', dbftUndefined, 3, 0, "", junk8, "   "},
      {"N integer", 'N', dbftUndefined, 5, 0, B32(12), junk8, "   12"},
      {"N negative", 'N', dbftUndefined, 5, 0, B32(-12), junk8, "  -12"},
      {"N exactly wide", 'N', dbftUndefined, 5, 0, B32(-9999), junk8, "-9999"},
      {"N large", 'N', dbftUndefined, 12, 0, B<int64_t>(-12345678901), junk8, "-12345678901"},
      {"N decimals", 'N', dbftUndefined, 8, 2, B(12.5), junk8, "   12.50"},
      {"N negative decimals", 'N', dbftUndefined, 8, 2, B(-12.5), junk8, "  -12.50"},
      {"N half away from zero", 'N', dbftUndefined, 8, 2, B(0.125), junk8, "    0.13"},
      {"N negative half", 'N', dbftUndefined, 8, 2, B(-0.125), junk8, "   -0.13"},
      {"N tiny negative is zero", 'N', dbftUndefined, 8, 2, B(-0.001), junk8, "    0.00"},
      {"N carry", 'N', dbftUndefined, 8, 2, B(9.999), junk8, "   10.00"},
      {"N rounds the decimal value, not the double", 'N', dbftUndefined, 8, 2, B(2.675), junk8, "    2.68"},
      {"N 1.005 is 1.01", 'N', dbftUndefined, 8, 2, B(1.005), junk8, "    1.01"},
      {"N -4882.355 is -4882.36", 'N', dbftUndefined, 12, 2, B(-4882.355), junk8, "    -4882.36"},
      {"N 2^64, a real: 16 digits and zeros", 'N', dbftUndefined, 25, 2, B(18446744073709551616.0), junk8,
       "  18446744073709550000.00"},
      {"N 10^20 without an exponent", 'N', dbftUndefined, 24, 1, B(1e20), junk8, " 100000000000000000000.0"},
      {"N null", 'N', dbftUndefined, 5, 0, "", junk8, "     "},
      {"D", 'D', dbftUndefined, 8, 0, B32(Day2004_03_15), junk8, "20040315"},
      {"D null", 'D', dbftUndefined, 8, 0, "", junk8, "        "},
      {"L true", 'L', dbftUndefined, 1, 0, B16(1), junk8, "T"},
      {"L false", 'L', dbftUndefined, 1, 0, B16(0), junk8, "F"},
      {"L null", 'L', dbftUndefined, 1, 0, "", junk8, " "},
      {"M", 'M', dbftUndefined, 10, 0, "         9", junk8, "         9"},
      {"S1 truncates", 'E', dbftS1, 0, 0, B16(300), junk8, Raw({44})},
      {"S1 null leaves it", 'E', dbftS1, 0, 0, "", junk8, "A"},
      {"S2_N", 'E', dbftS2_N, 0, 0, B16(-2), junk8, "\x01" + B16(-2)},
      {"S2_N null", 'E', dbftS2_N, 0, 0, "", junk8, "  C"},
      {"U1_NB sets the bit", 'E', dbftU1_NB, 0, 0, B16(200), junk8, Raw({0xC8})},
      {"U1_NB null clears it", 'E', dbftU1_NB, 0, 0, "", Raw({0xC5}), Raw({0x45})},
      {"U4_NB", 'E', dbftU4_NB, 0, 0, B32(5), junk8, B32(int64_t(0x80000005))},
      {"R4", 'E', dbftR4, 0, 0, B(1.5), junk8, B(1.5f)},
      {"R6", 'E', dbftR6, 0, 0, B(1.0), junk8, Raw({0x81, 0, 0, 0, 0, 0})},
      {"R8_NB", 'E', dbftR8_NB, 0, 0, B(2.5), junk8, B(-2.5)},
      {"Currency_NB", 'E', dbftCurrency_NB, 0, 0, B(1.5), junk8, B(-1.5)},
      {"D1", 'E', dbftD1, 0, 0, B((1 + 693594) * MSecsPerDay + MSecsPerDay / 4), junk8, B(1.25)},
      {"String", 'E', dbftString, 4, 0, Str("ab"), junk8, B16(2) + Raw({'a', 'b', 0, 0})},
      {"String null", 'E', dbftString, 4, 0, "", junk8, "  CDEF"},
      {"String_N", 'E', dbftString_N, 2, 0, Str("z"), junk8, "\x01" + B16(1) + Raw({'z', 0})},
      {"FixedChar", 'E', dbftFixedChar, 3, 0, Str("ab"), junk8, Raw({'a', 'b', 0, 0})},
      {"FixedChar null", 'E', dbftFixedChar, 3, 0, "", junk8, "    "},
      {"Blob null", 'E', dbftBlob, 0, 0, "", junk8 + junk8, "          "},
      {"Clob_NB", 'E', dbftClob_NB, 0, 0, B32(0x40), junk8, B32(int64_t(0x80000040))},
      {"BCD sets presence", 'E', dbftBCD, 0, 0, Raw({5, 0x02}) + std::string(32, '\x01'), std::string(34, 'x'),
       Raw({5, 0x42}) + std::string(32, '\x01')},
      {"BCD null", 'E', dbftBCD, 0, 0, "", Raw({5, 0x42}) + std::string(32, '\x01'),
       Raw({0x20, 0x20}) + std::string(32, '\x01')},
      {"Date_NB", 'E', dbftDate_NB, 0, 0, B32(Day2004_03_15), junk8, B32(Day2004_03_15 | int64_t(0x80000000))},
      {"Time", 'E', dbftTime, 0, 0, B32(1000), junk8, B32(1000)},
  };
  for (const WriteCase& c : cases) {
    Field f(c.type, c.ext, c.length, c.decimals);
    std::string before = c.before;
    // The slot starts at exactly its storage size, so an expected after of a different length
    // fails rather than matching a prefix.
    before.resize(f.def.Storage(), 'Z');
    auto rec = f.Record(before);
    // An empty native string stands for a null write, which the codec receives as a null pointer.
    DbfSetFieldData(f.def, rec.data(), c.native.empty() ? nullptr : c.native.data());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec.data() + 1), f.def.Storage()), c.after) << c.what;
    EXPECT_EQ(rec[0], ' ') << c.what << ": the deletion byte is not the field's";
    // Record leaves 0xEE just past the slot, so any byte written there shows as a changed guard.
    EXPECT_EQ(rec[1 + f.def.Storage()], 0xEE) << c.what << ": wrote past the slot";
  }
}

TEST(DbfFieldCodec, RoundTripsThroughTheSlot) {
  // 200 is 0xC8, whose 0x80 bit is the presence flag, so only the low seven bits survive and 200
  // reads back as 72.
  Field u1nb('E', dbftU1_NB, 0);
  auto rec = u1nb.Record("");
  std::string v = B16(200);
  DbfSetFieldData(u1nb.def, rec.data(), v.data());
  int16_t back = 0;
  ASSERT_TRUE(DbfGetFieldData(u1nb.def, rec.data(), &back));
  EXPECT_EQ(back, 72);

  Field s('E', dbftString, 4);
  // The slot starts as 0xEE, so finding 0x20 in both count bytes proves the null write blanked
  // them.
  auto rec2 = s.Record("");
  DbfSetFieldData(s.def, rec2.data(), nullptr);
  EXPECT_EQ(rec2[1], 0x20);
  EXPECT_EQ(rec2[2], 0x20);
  EXPECT_FALSE(DbfFieldHasValue(s.def, rec2.data()));
}

TEST(DbfFieldCodec, NumberTooWideForItsFieldIsRefusedNamingTheField) {
  // Both values need six characters in a five-wide field: "123456" and "-12345". The error must
  // name the field, and the slot must keep its earlier text.
  Field n('N', dbftUndefined, 5, 0);
  n.def.SetName("QTY");
  auto rec = n.Record("   12");
  for (const std::string& v : {B32(123456), B32(-12345)}) {
    try {
      DbfSetFieldData(n.def, rec.data(), v.data());
      ADD_FAILURE();
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("QTY"), std::string::npos) << e.what();
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec.data() + 1), 5), "   12") << "the slot stays as it was";
  }
  Field r('N', dbftUndefined, 6, 2);
  auto rec2 = r.Record("");
  // In width 6 with 2 decimals, 1000.00 is 7 characters, 999.999 rounds to that same text, and NaN
  // and infinity cannot be written; -99.99 fills the width exactly.
  for (double v : {1000.0, 999.999, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    std::string b = B(v);
    EXPECT_THROW(DbfSetFieldData(r.def, rec2.data(), b.data()), EDatabaseError) << v;
  }
  std::string ok = B(-99.99);
  DbfSetFieldData(r.def, rec2.data(), ok.data());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec2.data() + 1), 6), "-99.99");
}

TEST(DbfFieldCodec, DayNumberOutsideTheCalendarIsRefused) {
  Field d('D', dbftUndefined, 8);
  auto rec = d.Record("");
  // Day 0, a negative day and the day after 9999-12-31 are refused; the two edges of the range
  // still write.
  for (int day : {0, -5, 3652060}) {
    std::string b = B32(day);
    EXPECT_THROW(DbfSetFieldData(d.def, rec.data(), b.data()), EDatabaseError) << day;
  }
  std::string last = B32(3652059);
  DbfSetFieldData(d.def, rec.data(), last.data());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec.data() + 1), 8), "99991231");
  std::string first = B32(1);
  DbfSetFieldData(d.def, rec.data(), first.data());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec.data() + 1), 8), "00010101");
}

TEST(DbfFieldCodec, SixByteReals) {
  // Round trips must hold to a relative 1e-11, over magnitudes close to both ends of the six-byte
  // range.
  for (double v : {1.0, -1.0, 0.5, 0.1, -123456.789, 1e38, 3e-39, 6.3e13}) {
    unsigned char p[6];
    DoubleToReal48(v, p);
    EXPECT_NEAR(Real48ToDouble(p), v, std::fabs(v) * 1e-11) << v;
  }
  unsigned char p[6];
  DoubleToReal48(-2.0, p);
  EXPECT_EQ(Raw({0x82, 0, 0, 0, 0, 0x80}), std::string(reinterpret_cast<char*>(p), 6));
  // A value below the six-byte range comes back as exactly zero instead of throwing, while too
  // large a value and NaN throw EOverflow.
  DoubleToReal48(1e-40, p);
  EXPECT_EQ(Real48ToDouble(p), 0.0);
  EXPECT_THROW(DoubleToReal48(1e39, p), EOverflow);
  EXPECT_THROW(DoubleToReal48(std::numeric_limits<double>::quiet_NaN(), p), EOverflow);
}

TEST(DbfFieldCodec, GarbageSlotsNeverCrashTheReader) {
  // Every descriptor kind over slots of pseudo-random bytes.
  uint32_t seed = 12345;
  // A 32-bit linear congruential step; bits 16 to 23 give each byte.
  auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return static_cast<unsigned char>(seed >> 16);
  };
  std::vector<Field*> fields;
  // The N field is 12 wide so both the 64-bit integer path and the decimal path see random text;
  // the other plain types use 10.
  for (char t : {'C', 'N', 'D', 'L', 'M'}) fields.push_back(new Field(t, dbftUndefined, t == 'N' ? 12 : 10, 3));
  // Every extension value up to DbfTypeCount is tried, including kinds that lay out with zero
  // storage and so get an empty slot.
  for (int e = 0; e < DbfTypeCount; ++e) fields.push_back(new Field('E', static_cast<TVxDbfType>(e), 7, 2));
  for (int round = 0; round < 2000; ++round)
    for (Field* f : fields) {
      std::string slot;
      for (int i = 0; i < f->def.Storage(); ++i) slot.push_back(static_cast<char>(next()));
      // Every third round maps the bytes onto digits, blanks, points, signs, exponents and stars,
      // so the number and date parsers get past their first characters.
      if (round % 3 == 0)
        for (char& ch : slot) ch = "0123456789 .-+eE*"[static_cast<unsigned char>(ch) % 17];
      auto rec = f->Record(slot);
      std::vector<unsigned char> buf(f->def.Storage() + 16);
      // Results are discarded: the test fails only if a call throws or the process crashes.
      DbfFieldHasValue(f->def, rec.data());
      DbfGetFieldData(f->def, rec.data(), buf.data());
    }
  for (Field* f : fields) delete f;
}

}  // namespace
}  // namespace vx
