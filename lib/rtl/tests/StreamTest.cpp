/*
 * Exercises the memory stream and the string stream. It covers reads that stop at the end, seeks
 * from the start, the current position and the end, writes past the end, resizing and copying
 * between streams. It also checks the read errors raised when a buffer cannot be filled.
 */
#include <gtest/gtest.h>

#include <string>

#include "rtl/MemoryStream.h"
#include "rtl/StringStream.h"

namespace vx {
namespace {

TEST(MemoryStream, ReadWriteSeekAndSize) {
  TMemoryStream S;
  S.WriteBuffer("abcdef", 6);
  EXPECT_EQ(S.Size(), 6);
  EXPECT_EQ(S.Position(), 6);
  S.SetPosition(2);
  char Buf[8] = {};
  // From position 2 of six bytes only four remain, so an eight-byte Read returns 4 and the next
  // Read returns 0 without raising.
  EXPECT_EQ(S.Read(Buf, 8), 4);
  EXPECT_EQ(std::string(Buf, 4), "cdef");
  EXPECT_EQ(S.Read(Buf, 8), 0);
  // Writing past the end fills the gap with zeros.
  S.Seek(2, soEnd);
  // Two past the end of six bytes is position 8, so the write leaves bytes 6 and 7 zero and the
  // size becomes 9.
  S.WriteBuffer("Z", 1);
  EXPECT_EQ(std::string(S.Memory(), S.Size()), std::string("abcdef\0\0Z", 9));
  S.SetSize(3);
  EXPECT_EQ(S.Size(), 3);
  // Positions are 64-bit; standing beyond the end costs nothing.
  EXPECT_EQ(S.Seek(int64_t{5} << 30, soBeginning), int64_t{5} << 30);
  EXPECT_EQ(S.Read(Buf, 1), 0);
  EXPECT_EQ(S.Size(), 3);
  S.Clear();
  EXPECT_EQ(S.Size(), 0);
  EXPECT_EQ(S.Position(), 0);
}

TEST(MemoryStream, ShortReadsRaiseAndCopyFromCopies) {
  TMemoryStream S;
  S.WriteBuffer("abc", 3);
  S.SetPosition(1);
  char Buf[4];
  // Only two bytes follow position 1, so ReadBuffer, unlike Read, raises for the missing third
  // byte.
  EXPECT_THROW(S.ReadBuffer(Buf, 3), EReadError);
  TMemoryStream Copy;
  EXPECT_EQ(Copy.CopyFrom(&S, 0), 3);  // 0: the whole source from its start
  EXPECT_EQ(std::string(Copy.Memory(), 3), "abc");
  S.SetPosition(1);
  // Five bytes are asked for while only two remain after position 1, so the copy raises rather
  // than copying a short count.
  EXPECT_THROW(Copy.CopyFrom(&S, 5), EReadError);
  TMemoryStream Loaded;
  Loaded.LoadFromStream(&Copy);
  EXPECT_EQ(Loaded.Size(), 3);
  TStringStream Out;
  Loaded.SaveToStream(&Out);
  EXPECT_EQ(Out.DataString(), "abc");
}

TEST(StringStream, WritesOverwriteInPlaceAndSeeksStayInside) {
  TStringStream S("hello world");
  S.SetPosition(6);
  S.WriteString("W");
  EXPECT_EQ(S.DataString(), "hello World");  // the rest of the string stays
  // Position 10 is the last character, so the two-byte write replaces it and lengthens the string
  // by one, to 12.
  S.Seek(-1, soEnd);
  S.WriteString("D!");
  EXPECT_EQ(S.DataString(), "hello WorlD!");
  // Seeks clamp to the data: 100 from the start stops at the size, 12, and 100 back from there
  // stops at 0.
  EXPECT_EQ(S.Seek(100, soBeginning), 12);
  EXPECT_EQ(S.Seek(-100, soCurrent), 0);
  EXPECT_EQ(S.ReadString(5), "hello");
  EXPECT_EQ(S.ReadString(100), " WorlD!");
  S.SetSize(3);
  // The two reads left the position at 12, so shrinking the size to 3 pulls the position back to
  // 3.
  EXPECT_EQ(S.Position(), 3);
  EXPECT_EQ(S.DataString(), "hel");
}

}  // namespace
}  // namespace vx
