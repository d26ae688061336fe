// The link record stride the run fixes from its link length.
#include <gtest/gtest.h>

#include <cstddef>

#include "linking/link_buffer.h"

namespace skeindo {
namespace test {
namespace {

TEST(LinkRecordSizeTest, StrideFollowsLinkLength) {
  const int lengths[][2] = {{1, 20}, {2, 20}, {3, 20},  {4, 22},
                            {15, 32}, {16, 34}, {71, 88}, {72, 90}};
  for (const auto& l : lengths) {
    SetLinkRecordSize(l[0]);
    EXPECT_EQ(LinkRecordSize, static_cast<std::size_t>(l[1])) << l[0];
  }
  SetLinkRecordSize(15);
}

}  // namespace
}  // namespace test
}  // namespace skeindo
