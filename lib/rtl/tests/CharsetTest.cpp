#include <gtest/gtest.h>

#include <string>

// Every narrow literal is compiled to code page 1250.
TEST(Charset, LiteralsAreCodePage1250) {
  const std::string s = "Mentés";
  EXPECT_EQ(s, std::string("\x4D\x65\x6E\x74\xE9\x73"));
  const std::string hu = "őűŐŰ";
  EXPECT_EQ(hu, std::string("\xF5\xFB\xD5\xDB"));
}
