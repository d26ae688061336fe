#include "config/area_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace skeindo {
namespace {

TEST(AreaEntryTest, LaysOutHeadTagPathAndSpareRoom) {
  const std::string tag(99, 'T');
  AreaEntry* entry = NewAreaEntry(tag.c_str(), "base", kDefaultLinkType);
  ASSERT_NE(entry, nullptr);
  const auto* bytes = reinterpret_cast<const unsigned char*>(entry);
  EXPECT_EQ(bytes[0], 104);  // pathOffset = tag length + 5, little-endian
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], kDefaultLinkType);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 4), tag);
  EXPECT_EQ(AreaTag(entry), reinterpret_cast<const char*>(bytes) + 4);
  EXPECT_EQ(AreaPath(entry), reinterpret_cast<const char*>(bytes) + 104);
  EXPECT_STREQ(AreaPath(entry), "base");
  EXPECT_EQ(AreaOrigin(entry), kDefaultLinkType);
  // The four spare bytes take an extension and its terminator (ASan checks
  // the bounds).
  std::strcat(AreaPath(entry), ".SQD");
  std::memcpy(AreaPath(entry) + 4, ".SQI", 4);
  EXPECT_STREQ(AreaPath(entry), "base.SQI");
  FreeAreaEntry(entry);
}

TEST(AreaTableTest, GrowsFromHundredByDoublingAndPrunesInOrder) {
  ReleaseAreaTable();
  for (int i = 0; i < 201; ++i) {
    const std::string tag = "A" + std::to_string(i);
    ASSERT_TRUE(AppendArea(NewAreaEntry(
        tag.c_str(), "p", i % 3 == 0 ? kOwnLinkType : kDefaultLinkType)));
    if (i == 0) {
      EXPECT_EQ(g_area_table.capacity, 100);
    } else if (i == 100) {
      EXPECT_EQ(g_area_table.capacity, 200);
    }
  }
  EXPECT_EQ(g_area_table.capacity, 400);
  PruneDefaultLinkTypeAreas();
  ASSERT_EQ(g_area_table.count, 67);
  EXPECT_EQ(g_area_table.capacity, 400);
  for (int i = 0; i < 67; ++i) {
    EXPECT_EQ(std::string(AreaTag(g_area_table.items[i])),
              "A" + std::to_string(i * 3));
  }
  ReleaseAreaTable();
  EXPECT_EQ(g_area_table.items, nullptr);
  EXPECT_EQ(g_area_table.count, 0);
  EXPECT_EQ(g_area_table.capacity, 0);
}

TEST(AreaTableTest, RefusesGrowthBeyondTheCountRange) {
  AreaTable saved = g_area_table;
  g_area_table.count = std::numeric_limits<std::int32_t>::max() / 2 + 1;
  g_area_table.capacity = g_area_table.count;
  EXPECT_FALSE(AppendArea(nullptr));
  g_area_table = saved;
}

}  // namespace
}  // namespace skeindo
