/*
 * Checks the message table's lookup by code and by key, how rows are formatted, and how a caption
 * from the current system can replace a row's text. SetUp empties gCaptions and installs
 * FakeCaption as the caption hook, so every caption lookup reads only the entries a test adds with
 * insert_or_assign. TearDown puts the previous hook back. ErrorOf turns a raised Exception into
 * its message, so tests can compare error texts directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/MessageTable.h"
#include "rtl/Variant.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Exceptions.h"

namespace vx {
namespace {

// A stand-in for the current system's captions.
std::map<std::string, std::string> gCaptions;

// Scans gCaptions for an ident equal to Key, ignoring case, and returns "" when none matches. The
// override test shows that an empty caption leaves the row's own text in force.
std::string FakeCaption(std::string_view Key) {
  for (const auto& [ident, text] : gCaptions)
    if (SameText(ident, Key)) return text;
  return {};
}

class MessageTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCaptions.clear();
    // Keeps the hook that was installed before, so TearDown can restore it and the fake does not
    // stay installed for later tests.
    previous_ = SetMessageCaptionHook(FakeCaption);
  }
  void TearDown() override { SetMessageCaptionHook(previous_); }
  TMessageCaptionHook previous_ = nullptr;
};

// Runs f and returns the message of any Exception it raises, or "(no error)" when it returns
// normally. Exceptions of other types pass through.
std::string ErrorOf(auto&& f) {
  try {
    f();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "(no error)";
}

TEST_F(MessageTableTest, RowsAscendByCodeWithUniqueKeys) {
  // Rows are indexed from 1 to MessageCount(). Codes strictly ascend from 1 to 623 across 344
  // rows, so gaps exist, and keys stay unique once upper-cased.
  ASSERT_EQ(MessageCount(), 344);
  std::set<std::string> keys;
  for (int i = 1; i <= MessageCount(); ++i) {
    if (i > 1) {
      EXPECT_LT(MessageRow(i - 1).Code, MessageRow(i).Code) << MessageRow(i).Key;
    }
    EXPECT_TRUE(keys.insert(UpperCase(MessageRow(i).Key)).second) << MessageRow(i).Key;
    // Each lookup must return the row's own index, which also rules out a second row under the
    // same code or key.
    EXPECT_EQ(FindMessageByCode(MessageRow(i).Code), i);
    EXPECT_EQ(FindMessageByKey(MessageRow(i).Key), i);
  }
  EXPECT_EQ(MessageRow(1).Code, 1);
  EXPECT_EQ(MessageRow(344).Code, 623);
}

TEST_F(MessageTableTest, TextsByCodeAndKey) {
  EXPECT_EQ(GetMessageText(51), "Nem létező üzenet (%s)");
  EXPECT_EQ(GetMessageTextByKey("sys_yes"), "Igen");
  // Row 575 exists but has an empty text; the override test gives it one through a caption.
  EXPECT_EQ(GetMessageText(575), "");
  EXPECT_EQ(GetMessageText(155), "%s\rJavít ?");
  EXPECT_EQ(GetMessageText(420), "Ez a művelet törli a régi mezőket\r\nTovább?");
  // Two rows with the same text: each key finds its own row.
  EXPECT_EQ(MessageKeyOf(302), "sOverWrite");
  EXPECT_EQ(MessageKeyOf(413), "SysOverWrite");
  EXPECT_EQ(GetMessageText(302), GetMessageText(413));
  // The text is code page 1250 bytes.
  EXPECT_EQ(GetMessageText(509), "\xC9S");
}

TEST_F(MessageTableTest, UnknownCodeOrKeyRaisesMessage51) {
  // Codes that match no row raise message 51 with the code put in its %s.
  for (int code : {0, 12, -1})
    EXPECT_EQ(ErrorOf([&] { GetMessageText(code); }), "Nem létező üzenet (" + std::to_string(code) + ")");
  EXPECT_EQ(ErrorOf([] { GetMessageTextByKey("Sys Yes"); }), "Nem létező üzenet (Sys Yes)");
  // A caption under VxMessageNotFound replaces message 51's text, so the not-found error itself
  // also goes through the caption hook.
  gCaptions.insert_or_assign("VxMessageNotFound", "Nincs ilyen: %s");
  EXPECT_EQ(ErrorOf([] { FindMessageByCode(7777); }), "Nincs ilyen: 7777");
}

TEST_F(MessageTableTest, FormattedTexts) {
  EXPECT_EQ(FormatMessageText(6, {"KONYV"}), "Nem azonosítható logikai név (KONYV)");
  EXPECT_EQ(FormatMessageText(305, {3, 12}), "Sor:   3   Oszlop:  12");
  EXPECT_EQ(FormatMessageText(343, {1, 99}), "Nem megfelelő érték (1 - 99)");
  // A text with a %s and no argument for it raises EConvertError.
  EXPECT_THROW(FormatMessageText(6, {}), EConvertError);
}

TEST_F(MessageTableTest, CurrentSystemCaptionOverridesARow) {
  // A non-empty caption under a row's key wins over the row's text. Setting the caption to empty
  // brings the row's text back, so whether the caption is empty decides, not whether the key is
  // present.
  gCaptions.insert_or_assign("SysHelpButton", "Súgó");
  EXPECT_EQ(GetMessageText(387), "Súgó");
  gCaptions.insert_or_assign("SysHelpButton", "");
  EXPECT_EQ(GetMessageText(387), "Segítség");
  gCaptions.insert_or_assign("emdbanOf", "lap");
  EXPECT_EQ(GetMessageText(575), "lap");
  // A caption under a key that no row has answers by key.
  gCaptions.insert_or_assign("OwnKey", "Saját");
  EXPECT_EQ(GetMessageTextByKey("ownkey"), "Saját");
}

}  // namespace
}  // namespace vx
