/*
 * Tests a block manager that hands out zero-filled blocks, keeps them sorted by address, finds and
 * releases a block only by its exact address, and refuses zero-byte requests; also tests a single
 * block's resize.
 */
#include "dbf/DbfMemMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vx {
namespace {

TEST(DbfMemMgr, BlocksAreKeptInAddressOrderAndFoundAgain) {
  TVxDbfMemMgr mgr;
  TObjectList owner(false);
  std::vector<void*> blocks;
  // Sizes are 1 + (i * 13 % 500), so they stay in 1..500; for example, i = 40 gives 1 + 520 % 500
  // = 21.
  for (int i = 0; i < 200; ++i) blocks.push_back(mgr.Alloc(&owner, 1 + i * 13 % 500));
  for (int i = 1; i < mgr.Count(); ++i) EXPECT_LT(mgr.Blocks(i - 1)->Memory(), mgr.Blocks(i)->Memory());
  EXPECT_EQ(mgr.Blocks(0)->OwnerName(), "TObjectList");
  EXPECT_EQ(static_cast<unsigned char*>(blocks[5])[0], 0) << "zero-filled";
  std::mt19937 rng(7);
  // The fixed seed gives a release order unrelated to address, so Find must locate blocks anywhere
  // in the sorted list.
  std::shuffle(blocks.begin(), blocks.end(), rng);
  for (size_t i = 0; i < blocks.size(); ++i) {
    int index = -1;
    ASSERT_TRUE(mgr.Find(blocks[i], index));
    mgr.Release(blocks[i]);
    EXPECT_EQ(mgr.Count(), static_cast<int>(blocks.size() - i - 1));
  }
}

TEST(DbfMemMgr, ZeroSizeNilAndForeignPointers) {
  TVxDbfMemMgr mgr;
  try {
    mgr.Alloc(nullptr, 0);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TVxDbfOneAlloc: Can not allocate 0 bytes memory!");
  }
  EXPECT_EQ(mgr.Count(), 0);
  void* tagged = mgr.AllocTagged("TProxyStream.LoadFromFile", 64);
  EXPECT_EQ(mgr.Blocks(0)->OwnerName(), "TProxyStream.LoadFromFile");
  EXPECT_EQ(mgr.Blocks(0)->Owner(), nullptr);
  int local = 0;
  mgr.Release(nullptr);
  mgr.Release(&local);
  // An interior pointer, a stack address and null each leave the count unchanged.
  mgr.Release(static_cast<char*>(tagged) + 1);
  EXPECT_EQ(mgr.Count(), 1) << "only the block's own address releases it";
  mgr.Release(tagged);
  EXPECT_EQ(mgr.Count(), 0);
}

TEST(DbfMemMgr, ResizingKeepsTheContents) {
  TVxDbfOneAlloc block;
  block.SetSize(4);
  static_cast<char*>(block.Memory())[3] = 'x';
  block.SetSize(100);
  EXPECT_EQ(static_cast<char*>(block.Memory())[3], 'x');
  // Growing keeps the old bytes and zero-fills the new ones.
  EXPECT_EQ(static_cast<char*>(block.Memory())[99], 0);
  block.FreeMemory();
  EXPECT_EQ(block.Memory(), nullptr);
  EXPECT_EQ(block.Size(), 0);
}

}  // namespace
}  // namespace vx
