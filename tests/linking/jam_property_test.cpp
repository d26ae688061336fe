// The same messages in a Squish area and in a JAM area get the same threads:
// random areas written by both writers, linked, and their links compared
// message by message (umsgids and message numbers both mapped back to the
// message's place in the list). The JAM copy also holds deleted messages,
// which the Squish copy lacks, headers in another order, dead space between
// them and subjects longer than the 72 bytes the key is made from.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "linking/jam_area.h"
#include "linking/link_area.h"
#include "linking/subject_key.h"
#include "platform/file_handle.h"
#include "tests/support/test_support.h"
#include "tools/jam_format.h"
#include "tools/jam_writer.h"
#include "tools/random_area.h"
#include "tools/squish_format.h"
#include "tools/squish_writer.h"

namespace skeindo {
namespace test {
namespace {

struct Thread {
  // Places in the list of live messages; -1 for no message, -2 for a link
  // to something that is not a live message of the area.
  long reply_to, first_reply;
  bool operator==(const Thread& o) const {
    return reply_to == o.reply_to && first_reply == o.first_reply;
  }
};

long PlaceOf(const std::map<std::uint32_t, long>& places, std::uint32_t id) {
  if (id == 0) return -1;
  auto found = places.find(id);
  return found == places.end() ? -2 : found->second;
}

class JamPropertyTest : public ::testing::Test {
 protected:
  ~JamPropertyTest() override { ReleaseLinkBuffer(); }
  OsFixture os_;
  ScopedTempDir dir_;
};

TEST_F(JamPropertyTest, SameMessagesGetTheSameThreadsInBothFormats) {
  struct Case {
    const char* label;
    std::uint32_t messages, pool, base_number;
    bool odd;
    unsigned link_length;
    bool fold;
  } cases[] = {
      {"plain subjects", 3000, 300, 1, false, 15, false},
      {"odd subjects, base number above 1", 3000, 40, 70001, true, 15, false},
      {"odd subjects, link length 72, folding", 2000, 60, 3, true, 72, true},
      {"odd subjects, link length 1", 1500, 30, 1, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    BuildSubjectKeyTable(c.fold);
    SetLinkRecordSize(static_cast<int>(c.link_length));
    RandomAreaOptions options;
    options.messages = c.messages;
    options.seed = c.messages + c.base_number;
    options.subject_pool = c.pool;
    options.reply_percent = 70;
    options.bogus_percent = 30;
    options.odd_subjects = c.odd;
    options.body_max = 30;
    std::vector<SquishMessage> all;
    AreaLayout unused;
    MakeRandomArea(options, &all, &unused);

    // Every 17th message is deleted in the JAM copy only (and missing from
    // the Squish one); 72-byte subjects go on past 72 bytes in JAM.
    std::vector<SquishMessage> live;
    std::vector<SquishMessage> jam_messages = all;
    std::map<std::uint32_t, long> umsgid_place, number_place;
    for (std::size_t i = 0; i < all.size(); ++i) {
      SquishMessage& j = jam_messages[i];
      if (i % 17 == 5) {
        j.deleted = i % 2 ? JamDeleted::kIndex : JamDeleted::kAttribute;
        continue;
      }
      if (j.subject.size() == 72) j.subject += " and a tail past the key";
      j.reply_next = i % 5 == 0 ? 12345 : 0;
      umsgid_place[all[i].umsgid] = static_cast<long>(live.size());
      number_place[c.base_number + static_cast<std::uint32_t>(i)] =
          static_cast<long>(live.size());
      live.push_back(all[i]);
    }

    AreaLayout squish_layout, jam_layout;
    MakeRandomLayout(c.messages, true, 10, &live, &squish_layout);
    MakeRandomLayout(c.messages + 1, true, 10, &jam_messages, &jam_layout);
    AreaImage squish;
    JamImage jam;
    std::string error;
    ASSERT_TRUE(BuildSquishArea(live, squish_layout, &squish, &error)) << error;
    JamOptions jam_options;
    jam_options.base_number = c.base_number;
    ASSERT_TRUE(
        BuildJamArea(jam_messages, jam_layout, jam_options, &jam, &error))
        << error;
    const std::string squish_index = dir_.Join("AREA.SQI");
    const std::string jam_index = dir_.Join("area.jdx");
    WriteFileBytes(squish_index, squish.index);
    WriteFileBytes(jam_index, jam.index);

    std::uint32_t changed = 0, total = 0, jam_changed = 0, jam_total = 0;
    {
      FileHandle index;
      ASSERT_TRUE(LinkArea(
          "AREA", reinterpret_cast<std::uint8_t*>(&squish.data[0]),
          squish.data.size(), squish_index.c_str(), &index, &changed, &total));
    }
    {
      FileHandle index;
      ASSERT_TRUE(LinkJamArea("AREA",
                              reinterpret_cast<std::uint8_t*>(&jam.header[0]),
                              jam.header.size(), "area.jhr", jam_index.c_str(),
                              &index, &jam_changed, &jam_total))
          << OsFixture::console();
    }
    EXPECT_EQ(jam_total, live.size());
    EXPECT_EQ(total, live.size());
    EXPECT_GE(jam_changed, changed);

    long differing = 0;
    for (std::size_t i = 0, place = 0; i < all.size(); ++i) {
      if (jam_messages[i].deleted != JamDeleted::kNo) continue;
      const std::uint32_t frame = squish.frame_offsets[place];
      const std::uint32_t header = jam.header_offsets[i];
      const Thread in_squish = {
          PlaceOf(umsgid_place,
                  sq::Get32(squish.data,
                            frame + sq::kFrameHeaderSize + sq::kMsgReplyTo)),
          PlaceOf(umsgid_place,
                  sq::Get32(squish.data,
                            frame + sq::kFrameHeaderSize + sq::kMsgReplies))};
      const Thread in_jam = {
          PlaceOf(number_place,
                  sq::Get32(jam.header, header + jam::kHdrReplyTo)),
          PlaceOf(number_place,
                  sq::Get32(jam.header, header + jam::kHdrReply1st))};
      if (!(in_squish == in_jam) ||
          sq::Get32(jam.header, header + jam::kHdrReplyNext) != 0) {
        ++differing;
      }
      ++place;
    }
    EXPECT_EQ(differing, 0) << "messages threaded differently";
  }
}

}  // namespace
}  // namespace test
}  // namespace skeindo
