// The library's check list box: every mark set, cleared or inverted at once.
#include <gtest/gtest.h>

#include "controls/VxCheckLst.h"

namespace vx {
namespace {

TEST(VxChecklistBox, SetsClearsAndInvertsEveryMark) {
  TVxChecklistBox Box(nullptr);
  int Clicks = 0;
  Box.OnClickCheck = [&](TObject*) { ++Clicks; };
  Box.CheckAll();  // an empty list: nothing
  Box.UnCheckAll();
  Box.ChangeCheckAll();
  for (const char* S : {"1. oldal", "2. oldal", "3. oldal"}) Box.Items()->Add(S);
  Box.SetChecked(1, true);
  auto Marks = [&] { return std::vector<bool>{Box.Checked(0), Box.Checked(1), Box.Checked(2)}; };
  Box.ChangeCheckAll();
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false, true}));
  Box.ChangeCheckAll();
  EXPECT_EQ(Marks(), (std::vector<bool>{false, true, false}));
  Box.CheckAll();
  EXPECT_EQ(Marks(), (std::vector<bool>{true, true, true}));
  Box.UnCheckAll();
  EXPECT_EQ(Marks(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(Clicks, 0);
}

}  // namespace
}  // namespace vx
