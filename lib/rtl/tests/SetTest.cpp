/*
 * Checks the set template and the event type. It covers union, difference, intersection and subset
 * over a three-value enum, the bit mask a set packs into, and character-set ranges and members. It
 * also assigns, calls and clears a notify event.
 */
#include <gtest/gtest.h>

#include "rtl/Event.h"
#include "rtl/Set.h"

namespace vx {
namespace {

enum TColorPart { cpRed, cpGreen, cpBlue };

TEST(Set, OperatorsFollowSetAlgebra) {
  Set<TColorPart> rg{cpRed, cpGreen}, gb{cpGreen, cpBlue};
  EXPECT_TRUE(rg.Contains(cpRed));
  EXPECT_FALSE(rg.Contains(cpBlue));
  EXPECT_EQ(rg + gb, (Set<TColorPart>{cpRed, cpGreen, cpBlue}));
  EXPECT_EQ(rg - gb, (Set<TColorPart>{cpRed}));
  EXPECT_EQ(rg * gb, (Set<TColorPart>{cpGreen}));
  EXPECT_TRUE((Set<TColorPart>{cpGreen}) <= rg);
  EXPECT_FALSE(gb <= rg);
  // Members map to bits in enum order. cpRed is bit 0 (1) and cpGreen is bit 1 (2), so {cpRed,
  // cpGreen} packs to 3, and 4 is bit 2, which is cpBlue.
  EXPECT_EQ(rg.Bits(), 3u);
  EXPECT_EQ(Set<TColorPart>::FromBits(4), (Set<TColorPart>{cpBlue}));
}

TEST(Set, CharSetRangeAndMembership) {
  CharSet digits = CharSet::Range('0', '9');
  EXPECT_TRUE(digits.Contains('5'));
  EXPECT_FALSE(digits.Contains('a'));
  CharSet hu{'\xE1', '\xF5'};
  EXPECT_TRUE(hu.Contains('\xF5'));
  EXPECT_TRUE((digits + hu).Contains('\xE1'));
}

TEST(Event, SetClearAndCall) {
  TNotifyEvent e;
  EXPECT_FALSE(e.Assigned());
  int calls = 0;
  e = [&](TObject*) { ++calls; };
  // The event converts to bool the same way Assigned reports it.
  ASSERT_TRUE(e);
  e(nullptr);
  EXPECT_EQ(calls, 1);
  e = nullptr;
  EXPECT_FALSE(e.Assigned());
}

}  // namespace
}  // namespace vx
