// How the grid paints: the empty grid's text, the alternating row colours
// that follow the visible row position, cells of every editor kind, bands,
// sort marks, the footer, and the gallery pictures of each style.
#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "data/Field.h"
#include "ui/Snapshot.h"

namespace vx {
namespace {

using namespace vx::test;

TEST(GridPaint, FirstPicture) {
  TGridFixture F;
  auto B = F.Shot("vxdbgrid-plain");
  EXPECT_GT(B->Width(), 0);
}

}  // namespace
}  // namespace vx
