/*
 * Checks that a DBF table header can be built and read back. DbfBuildHeader turns a list of field
 * definitions into header bytes, and DbfReadFieldDescriptors parses those bytes back into
 * definitions. So most tests build a header, check bytes at fixed positions, read it back and
 * compare the result with IsEqual. Other tests check which definitions creation refuses, which
 * damaged or random headers reading rejects with an Exception, and that a fixture table written by
 * Clipper parses. A 32-byte fixed header is followed by one 32-byte descriptor per field, so byte
 * positions here are written as 32 + n.
 */
#include "dbf/DbfTableFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "testing/TestSupport.h"
#include "rtl/Exceptions.h"

namespace vx {
namespace {

// Appends a definition to defs, fills it in and returns the new entry, so callers can fill its
// DBFFieldDefs as a nested list. len and dec are narrowed to 16 bits, so callers pass values that
// fit.
TVxDbfFieldDef& AddField(TVxDbfFieldDefs& defs, const char* name, char type, int len, int dec = 0,
                         TVxDbfType ext = dbftUndefined) {
  TVxDbfFieldDef& d = defs.Add();
  d.SetName(name);
  d.Setfield_type(type);
  d.Setextend_type(ext);
  d.len = static_cast<uint16_t>(len);
  d.dec = static_cast<uint16_t>(dec);
  return d;
}

// Views the string's bytes as unsigned, so values above 0x7F compare as 128–255 rather than as
// negative chars.
const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Runs f and returns the Message of the Exception it throws, or "no error" if f returns normally.
// Exceptions of other types propagate and fail the test.
std::string ExpectError(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "no error";
}

TEST(DbfTableFile, HeaderOfANewTable) {
  TVxDbfFieldDefs defs;
  AddField(defs, "LONGTEXT", 'C', 300);
  AddField(defs, "AMOUNT", 'N', 5, 2);
  AddField(defs, "NOTE", 'M', 10);
  std::string h = DbfBuildHeader(defs, 2024, 5, 7);
  TDbfHeader head;
  std::memcpy(head.Bytes, h.data(), 32);
  // 130 = the 32-byte fixed header + 3 descriptors of 32 bytes + the trailing 0x0D and 0x1A bytes.
  EXPECT_EQ(h.size(), 130u);
  EXPECT_EQ(head.HeaderLength(), 130);
  // 316 = 1 byte ahead of the first field + 300 + 5 + 10.
  EXPECT_EQ(head.RecordLength(), 316);
  // The version byte is 0x83 here because the 'M' field NOTE is present.
  EXPECT_EQ(head.Version(), 0x83);
  EXPECT_EQ(head.RecordCount(), 0u);
  // Bytes 1–3 hold the date: the year as 2024 - 1900 = 124 = 0x7C, then month 5 and day 7.
  EXPECT_EQ(std::string(h.data() + 1, 3), std::string("\x7C\x05\x07"));
  // The width of a C field above 255 takes two bytes, 16 low and 17 high: 300 = 0x2C + 1 * 256.
  EXPECT_EQ(U(h)[32 + 16] | U(h)[32 + 17] << 8, 300);
  // For the N field, byte 16 is the width and byte 17 the number of decimals.
  EXPECT_EQ(U(h)[64 + 16], 5);
  EXPECT_EQ(U(h)[64 + 17], 2);
  // 128 = 32 + 3 * 32, the first byte after the last descriptor.
  EXPECT_EQ(U(h)[128], 0x0D);
  EXPECT_EQ(U(h)[129], 0x1A);
  EXPECT_EQ(U(h)[32 + 12], 0) << "no subtype byte for C";

  TVxDbfFieldDefs back;
  DbfReadFieldDescriptors(U(h), static_cast<int>(h.size()), back);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back[0].Name(), "LONGTEXT");
  EXPECT_EQ(back[0].len, 300);
  EXPECT_EQ(back[0].extend_type(), dbftUndefined);
  // Offsets count from the start of the record: AMOUNT is at 1 + 300 = 301 and NOTE at 301 + 5 =
  // 306. OffsetHD is where the descriptor sits in the header.
  EXPECT_EQ(back[1].Offset(), 301);
  EXPECT_EQ(back[1].OffsetHD(), 64);
  EXPECT_EQ(back[1].dec, 2);
  EXPECT_EQ(back[2].Offset(), 306);
  EXPECT_TRUE(back.IsEqual(defs));
}

TEST(DbfTableFile, VersionFollowsMemoFields) {
  struct Case {
    char type;
    TVxDbfType ext;
    int version;
  } cases[] = {{'C', dbftUndefined, 0x03}, {'E', dbftS4, 0x03},        {'E', dbftClob, 0x83},
               {'E', dbftFmtMemo, 0x83},   {'E', dbftBlob_NB, 0x83},   {'E', dbftBCD, 0x03},
               {'E', dbftDBFDataSet_NB, 0x83}};
  // Only the subtypes Clob, FmtMemo, Blob_NB and DBFDataSet_NB raise the version byte to 0x83. S4,
  // BCD and a plain C field leave it at 0x03.
  for (const Case& c : cases) {
    TVxDbfFieldDefs defs;
    AddField(defs, "A", 'C', 2);
    TVxDbfFieldDef& f = AddField(defs, "B", c.type, 4, 0, c.ext);
    // A nested-list subtype needs at least one inner field, or DbfBuildHeader throws, as
    // CreationRefusesWhatItCannotWrite shows.
    if (c.ext == dbftDBFDataSet_NB) AddField(f.DBFFieldDefs(), "X", 'C', 1);
    EXPECT_EQ(U(DbfBuildHeader(defs, 2000, 1, 1))[0], c.version) << int(c.ext);
  }
}

TEST(DbfTableFile, NestedListFollowsItsParent) {
  TVxDbfFieldDefs defs;
  TVxDbfFieldDef& nested = AddField(defs, "ITEMS", 'E', 0, 0, dbftDBFDataSet);
  AddField(nested.DBFFieldDefs(), "CODE", 'C', 4);
  AddField(nested.DBFFieldDefs(), "QTY", 'N', 6);
  AddField(defs, "AFTER", 'C', 3);
  std::string h = DbfBuildHeader(defs, 2000, 1, 1);
  // header, parent, two inner, inner end mark, AFTER, 0x0D, 0x1A
  EXPECT_EQ(h.size(), 32u + 5 * 32 + 2);
  // Byte 12 of the parent's descriptor carries its subtype.
  EXPECT_EQ(U(h)[32 + 12], dbftDBFDataSet);
  // The parent sits at 32, CODE at 64 and QTY at 96, so the inner end mark falls at 128 and
  // AFTER's descriptor starts at 160.
  EXPECT_EQ(U(h)[128], 0x0D) << "the inner list ends with a whole entry";
  // After the 0x0D, the other 31 bytes of its 32-byte slot repeat bytes 1–31 of QTY's descriptor,
  // h[97..127].
  EXPECT_EQ(std::string(h.data() + 129, 31), std::string(h.data() + 97, 31)) << "filled from the last inner entry";
  TDbfHeader head;
  std::memcpy(head.Bytes, h.data(), 32);
  // The parent counts 10 bytes, and the inner widths 4 and 6 are added to the record length as
  // well.
  EXPECT_EQ(head.RecordLength(), 1 + 10 + 4 + 6 + 3);

  TVxDbfFieldDefs back;
  DbfReadFieldDescriptors(U(h), static_cast<int>(h.size()), back);
  ASSERT_EQ(back.Count(), 2);
  ASSERT_EQ(back[0].DBFFieldDefs().Count(), 2);
  // AFTER follows the parent's 10 bytes, at 1 + 10 = 11. Its descriptor sits at 160, after the
  // inner list and its end slot.
  EXPECT_EQ(back[1].Offset(), 11) << "inner fields take no room among the top-level ones";
  EXPECT_EQ(back[1].OffsetHD(), 160);
  // Inner offsets also start at 11 and run on from there: CODE at 11, QTY at 11 + 4 = 15.
  EXPECT_EQ(back[0].DBFFieldDefs()[0].Offset(), 11);
  EXPECT_EQ(back[0].DBFFieldDefs()[1].Offset(), 15);
  EXPECT_EQ(back[0].DBFFieldDefs()[1].OffsetHD(), 96);
  // The lookup ignores case and searches nested lists, returning the inner entry's address. An
  // unknown name gives nullptr.
  EXPECT_EQ(back.FindByName("qty"), &back[0].DBFFieldDefs()[1]);
  EXPECT_EQ(back.FindByName("nothing"), nullptr);
  EXPECT_TRUE(back.IsEqual(defs));
}

TEST(DbfTableFile, CreationRefusesWhatItCannotWrite) {
  TVxDbfFieldDefs none;
  // An empty list and a list whose only field is an empty nested list both count as having no
  // field.
  EXPECT_EQ(ExpectError([&] { DbfBuildHeader(none, 2000, 1, 1); }),
            "TVxSmartDbf.CreateTable: You should define one field at least to create table!");
  TVxDbfFieldDefs emptyNested;
  AddField(emptyNested, "N", 'E', 0, 0, dbftDBFDataSet);
  EXPECT_EQ(ExpectError([&] { DbfBuildHeader(emptyNested, 2000, 1, 1); }),
            "TVxSmartDbf.CreateTable: You should define one field at least to create table!");
  TVxDbfFieldDefs badType;
  // 'Q' is not a known field type, and dbftGuid is a subtype the header cannot carry.
  AddField(badType, "X", 'Q', 1);
  EXPECT_EQ(ExpectError([&] { DbfBuildHeader(badType, 2000, 1, 1); }), "Field_type incarect!");
  TVxDbfFieldDefs badExt;
  AddField(badExt, "X", 'E', 1, 0, dbftGuid);
  EXPECT_EQ(ExpectError([&] { DbfBuildHeader(badExt, 2000, 1, 1); }), "Extend_type incarect!");
  TVxDbfFieldDefs tooLong;
  // Three fields of 30000 give a record of 1 + 90000 bytes, past the 65535 the record length can
  // hold.
  for (int i = 0; i < 3; ++i) AddField(tooLong, ("C" + std::to_string(i)).c_str(), 'C', 30000);
  EXPECT_NE(ExpectError([&] { DbfBuildHeader(tooLong, 2000, 1, 1); }).find("65535"), std::string::npos);
  TVxDbfFieldDefs wideN;
  // An N field is limited to a width of 255, so 300 is refused.
  AddField(wideN, "N", 'N', 300);
  EXPECT_NE(ExpectError([&] { DbfBuildHeader(wideN, 2000, 1, 1); }).find("255"), std::string::npos);
}

TEST(DbfTableFile, NamesAreCheckedAndReadUpperCase) {
  TVxDbfFieldDef d;
  // A name over 10 characters throws ERangeError, while exactly 10 characters is kept.
  EXPECT_EQ(ExpectError([&] { d.SetName("ELEVENCHARS"); }), "Field length must be <= 10, but no 11!");
  EXPECT_THROW(d.SetName("ELEVENCHARS"), ERangeError);
  d.SetName("TENCHARSAB");
  EXPECT_EQ(d.Name(), "TENCHARSAB");

  TVxDbfFieldDefs defs;
  // The name is written in lower case and comes back from the header in upper case.
  AddField(defs, "name", 'C', 3);
  std::string h = DbfBuildHeader(defs, 2000, 1, 1);
  TVxDbfFieldDefs back;
  DbfReadFieldDescriptors(U(h), static_cast<int>(h.size()), back);
  EXPECT_EQ(back[0].Name(), "NAME");
}

TEST(DbfTableFile, DamagedHeadersEndInAClearError) {
  TVxDbfFieldDefs defs;
  AddField(defs, "A", 'C', 4);
  AddField(defs, "B", 'N', 3);
  // good is 32 + 2 * 32 + 2 = 98 bytes, with the top-level 0x0D at 96.
  const std::string good = DbfBuildHeader(defs, 2000, 1, 1);
  struct Case {
    const char* what;
    std::string header;
    const char* error;
  };
  std::string noEnd = good;
  // With the end mark replaced, the bytes from 96 on are read as a third descriptor, which runs
  // past the 98-byte header.
  noEnd[96] = 'X';
  std::string zeroLength = good;
  // Bytes 10–11 hold the record length, little-endian.
  zeroLength[10] = zeroLength[11] = 0;
  std::string shortRecord = good;
  // 5 is less than the 1 + 4 + 3 = 8 bytes the two fields need.
  shortRecord[10] = 5;
  shortRecord[11] = 0;
  // A 32-byte header with record length 1, followed by 40 'E' entries that each open a further
  // nested list and no end mark. The reader has to stop on nesting depth.
  std::string deepNesting(32, '\0');
  deepNesting[10] = 1;
  for (int i = 0; i < 40; ++i) {
    std::string e(32, '\0');
    e[0] = 'N';
    e[11] = 'E';
    e[12] = static_cast<char>(dbftDBFDataSet);
    deepNesting += e;
  }
  const Case cases[] = {
      {"no end mark", good.substr(0, 96), "no end mark"},
      {"end mark overwritten", noEnd, "beyond the header"},
      {"cut inside a descriptor", good.substr(0, 80), "beyond the header"},
      {"shorter than the fixed header", good.substr(0, 20), "shorter than 32"},
      {"record length 0", zeroLength, "record length is 0"},
      {"record shorter than its fields", shortRecord, "record length is 5"},
      {"endless nesting", deepNesting, "too deep"},
  };
  for (const Case& c : cases) {
    TVxDbfFieldDefs back;
    std::string msg = ExpectError([&] { DbfReadFieldDescriptors(U(c.header), int(c.header.size()), back); });
    EXPECT_NE(msg.find(c.error), std::string::npos) << c.what << ": " << msg;
  }
  // An `E` subtype byte beyond every subtype: the field takes no room.
  for (int byte : {72, 127, 128, 200, 255}) {
    TVxDbfFieldDefs one;
    AddField(one, "A", 'E', 0, 0, dbftS4);
    std::string h = DbfBuildHeader(one, 2000, 1, 1);
    // Overwrites the subtype byte of the only descriptor in a header that was otherwise built
    // valid.
    h[32 + 12] = static_cast<char>(byte);
    TVxDbfFieldDefs back;
    DbfReadFieldDescriptors(U(h), static_cast<int>(h.size()), back);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back[0].extend_type(), DbfTypeCount) << byte;
    EXPECT_EQ(back[0].Storage(), 0) << byte;
  }
  // The single 0x0D that ends the top-level list may be the header's last byte.
  TVxDbfFieldDefs back;
  // A length of 97 ends right after the 0x0D at 96, so the 0x1A at 97 is not needed.
  DbfReadFieldDescriptors(U(good), 97, back);
  EXPECT_EQ(back.Count(), 2);
}

TEST(DbfTableFile, FuzzedHeadersNeverCrash) {
  TVxDbfFieldDefs defs;
  AddField(defs, "A", 'C', 4);
  TVxDbfFieldDef& n = AddField(defs, "B", 'E', 0, 0, dbftDBFDataSet);
  AddField(n.DBFFieldDefs(), "C", 'E', 0, 0, dbftR6_N);
  AddField(defs, "D", 'E', 5, 0, dbftString);
  const std::string good = DbfBuildHeader(defs, 2000, 1, 1);
  uint32_t seed = 99;
  // A 32-bit linear congruential generator with a fixed seed, so every run sees the same inputs.
  // The low 8 bits are dropped because they repeat in short cycles.
  auto next = [&seed] {
    seed = seed * 1664525 + 1013904223;
    return seed >> 8;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string h = good;
    // Each round changes 1 to 6 random bytes. Every fifth round also truncates the header to a
    // random length below its full size, which may be 0.
    int flips = 1 + next() % 6;
    for (int i = 0; i < flips; ++i) h[next() % h.size()] = static_cast<char>(next());
    if (round % 5 == 0) h.resize(next() % h.size());
    TVxDbfFieldDefs back;
    try {
      DbfReadFieldDescriptors(U(h), static_cast<int>(h.size()), back);
    } catch (const Exception&) {
      // A rejected header passes. Only a crash, or an accepted field lying outside the record,
      // fails the test.
      continue;
    }
    // Whatever was accepted lies inside the record.
    int recordLength = U(h)[10] | U(h)[11] << 8;
    for (int i = 0; i < back.Count(); ++i) EXPECT_LE(back[i].Offset() + back[i].Storage(), recordLength);
  }
}

TEST(DbfTableFile, ReadsTheClipperFixture) {
  std::string file = testing::ReadFileBytes(testing::FixturePath("clipper/people.dbf"));
  TDbfHeader head;
  std::memcpy(head.Bytes, file.data(), 32);
  EXPECT_TRUE(DbfVersionAccepted(head.Version()));
  TVxDbfFieldDefs defs;
  // The header length from the fixed header bounds how far descriptors are parsed.
  DbfReadFieldDescriptors(U(file), head.HeaderLength(), defs);
  ASSERT_EQ(defs.Count(), 7);
  const char* names[] = {"NAME", "CITY", "AMOUNT", "QTY", "BORN", "ACTIVE", "NOTE"};
  const char types[] = {'C', 'C', 'N', 'N', 'D', 'L', 'M'};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(defs[i].Name(), names[i]);
    EXPECT_EQ(defs[i].field_type(), types[i]);
  }
  EXPECT_EQ(defs[2].len, 12);
  EXPECT_EQ(defs[2].dec, 2);
  // The last field, NOTE, ends exactly at the record length.
  EXPECT_EQ(defs[6].Offset() + defs[6].Storage(), head.RecordLength());
}

}  // namespace
}  // namespace vx
