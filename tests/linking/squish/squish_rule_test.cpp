// LinkSquishArea against the chain rule worked out independently (tools/
// chain_rule.h: keys by plain string handling, no table; chains by grouping
// equal keys), on generated areas large enough to take every path of the
// sorts: bucketed frame-offset order, long runs of equal keys, all record
// strides, and distinct keys whose hashes collide; and on many small random
// areas of every shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "linking/link_buffer.h"
#include "linking/link_chain.h"
#include "linking/link_record.h"
#include "linking/squish/squish_area.h"
#include "tests/linking/squish/squish_fixture.h"
#include "tests/support/squish_messages.h"
#include "tools/chain_rule.h"
#include "tools/random_area.h"

namespace skeindo {
namespace test {
namespace {

class SquishRuleTest : public SquishFixture {
 protected:
  // Links the area made by Make() with the given settings and checks the
  // data file and the changed count against the chain rule, then that a
  // second run changes nothing.
  void LinkAndCheck(unsigned link_length, bool fold_russian) {
    BuildSubjectKeyTable(fold_russian);
    SetLinkRecordSize(static_cast<int>(link_length));
    const std::string before = Data();
    std::string expected, error;
    ASSERT_TRUE(ExpectedLinkedData(before, image_.index, link_length,
                                   fold_russian, &expected, &error))
        << error;
    std::uint32_t messages_changed = 0;
    for (std::uint32_t offset : image_.frame_offsets) {
      const std::size_t links = offset + sq::kFrameHeaderSize + sq::kMsgReplyTo;
      if (before.compare(links, 8, expected, links, 8) != 0) {
        ++messages_changed;
      }
    }

    ASSERT_TRUE(Link()) << OsFixture::console();
    EXPECT_EQ(total_, image_.frame_offsets.size());
    EXPECT_EQ(changed_, messages_changed);
    EXPECT_TRUE(Data() == expected) << "the linked area breaks the rule";
    EXPECT_TRUE(ReadFileBytes(index_path_) == image_.index);

    ASSERT_TRUE(Link());
    EXPECT_EQ(changed_, 0u);
    EXPECT_TRUE(Data() == expected);
  }
};

TEST_F(SquishRuleTest, GeneratedAreasFollowTheChainRule) {
  struct Case {
    const char* label;
    std::uint32_t messages;
    std::uint32_t pool;
    bool odd;
    unsigned gaps;
    unsigned link_length;
    bool fold;
  } cases[] = {
      {"small area, odd subjects", 300, 40, true, 20, 15, false},
      {"bucketed offsets, long runs of equal keys", 6000, 30, true, 30, 15,
       false},
      {"many short chains", 20000, 2000, false, 0, 15, false},
      {"link length 1 (stride 20), folding", 5000, 60, true, 10, 1, true},
      {"link length 4 (stride 22)", 3000, 200, true, 0, 4, false},
      {"link length 16 (stride 34), folding", 4000, 300, true, 5, 16, true},
      {"link length 72 (stride 90)", 4000, 100, true, 10, 72, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RandomAreaOptions options = ThreadedAreaOptions(
        c.messages, c.messages + c.link_length, c.pool, c.odd);
    options.distinct_keys = !c.odd;
    options.shuffle = true;
    options.gap_percent = c.gaps;
    options.body_max = 40;
    std::vector<SquishMessage> messages;
    AreaLayout layout;
    MakeRandomArea(options, &messages, &layout);
    Make(messages, layout);
    LinkAndCheck(c.link_length, c.fold);
  }
}

TEST_F(SquishRuleTest, RandomAreasFollowTheChainRule) {
  std::mt19937 random(20261216);
  const unsigned kLengths[] = {1, 2, 3, 4, 6, 15, 16, 40, 72};
  for (int round = 0; round < 150; ++round) {
    RandomAreaOptions o = DrawAreaOptions(random, true);
    const unsigned link_length = kLengths[random() % 9];
    const bool fold = random() % 2 == 0;
    SCOPED_TRACE("round " + std::to_string(round) + ", seed " +
                 std::to_string(o.seed) + ", length " +
                 std::to_string(link_length) + ", fold " +
                 std::to_string(fold));
    std::vector<SquishMessage> messages;
    AreaLayout layout;
    MakeRandomArea(o, &messages, &layout);
    Make(messages, layout);
    LinkAndCheck(link_length, fold);
    if (HasFailure()) break;
  }
}

// Two different keys of LinkLength 15 whose hashes are equal, found by
// trying numbered keys until two collide (a few hundred thousand tries).
std::pair<std::string, std::string> CollidingKeys() {
  SetLinkRecordSize(15);
  std::unordered_map<std::uint32_t, std::string> seen;
  std::vector<std::uint8_t> record(LinkRecordSize);
  for (std::uint32_t i = 0;; ++i) {
    const std::string key = "Topic " + std::to_string(i);
    record[kRecKeyLength] = static_cast<std::uint8_t>(key.size());
    std::copy(key.begin(), key.end(), record.begin() + kRecKey);
    const std::uint32_t hash = HashRecordKey(record.data());
    auto found = seen.emplace(hash, key);
    if (!found.second) return {found.first->second, key};
  }
}

TEST_F(SquishRuleTest, DistinctKeysWithEqualHashesStayApart) {
  const auto keys = CollidingKeys();
  ASSERT_NE(keys.first, keys.second);
  // Both subjects interleaved by umsgid, with prefixes and stale links, and
  // more messages around them.
  std::vector<SquishMessage> messages;
  for (std::uint32_t i = 0; i < 40; ++i) {
    const std::string& key = i % 3 == 0 ? keys.first : keys.second;
    messages.push_back(Msg(100 + 7 * i, (i % 2 ? "Re: " : "") + key,
                           i % 5 == 0 ? 100 + 7 * (i + 1) : 0));
    messages.push_back(Msg(101 + 7 * i, "Other " + std::to_string(i % 4)));
  }
  AreaLayout layout;
  MakeRandomLayout(3, true, 0, &messages, &layout);
  Make(messages, layout);
  LinkAndCheck(15, false);
}

TEST_F(SquishRuleTest, BucketedOrderFindsTheFirstBadFrameAndReadsNoFurther) {
  RandomAreaOptions options;
  options.messages = 5000;
  options.shuffle = true;
  options.gap_percent = 10;
  std::vector<SquishMessage> messages;
  AreaLayout layout;
  MakeRandomArea(options, &messages, &layout);
  Make(messages, layout);
  g_settings.LogLevel = 9;

  // The message whose frame lies in the middle of the file, and two others.
  const auto n = static_cast<std::uint32_t>(messages.size());
  std::vector<std::uint32_t> offsets = image_.frame_offsets;
  std::nth_element(offsets.begin(), offsets.begin() + n / 2, offsets.end());
  std::uint32_t middle = 0;
  while (Offset(middle) != offsets[n / 2]) ++middle;
  const std::uint32_t other = (middle + 1) % n;
  const std::uint32_t outside = (middle + 2) % n;

  // A frame far past the end of the file, and two broken frame ids: the
  // one of them that comes first in the file is reported.
  std::string data = Data();
  std::string index = image_.index;
  sq::Put32(&index, std::size_t{outside} * sq::kIndexRecordSize, 0xFFFFFF00);
  sq::Put32(&data, Offset(middle), 0x12345678);
  sq::Put32(&data, Offset(other), 0x12345678);
  SetData(data);
  WriteFileBytes(index_path_, index);
  char expected[160];
  const std::uint32_t first_bad =
      Offset(middle) < Offset(other) ? middle : other;
  std::snprintf(expected, sizeof expected,
                "\r! Message base of AREA is damaged\n"
                "\r! Bad frame for message with umsgid=%u at offset 0x%08X\n",
                messages[first_bad].umsgid, Offset(first_bad));
  EXPECT_FALSE(Link());
  EXPECT_EQ(OsFixture::console(), expected);
  EXPECT_TRUE(Data() == data);

  // With the ids repaired only the frame past the end is left.
  data = image_.data;
  SetData(data);
  EXPECT_FALSE(Link());
  EXPECT_EQ(OsFixture::console(),
            "\r! Error reading AREA. Area is possibly damaged\n");
  EXPECT_TRUE(Data() == data);
}

}  // namespace
}  // namespace test
}  // namespace skeindo
