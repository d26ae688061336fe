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

#include "linking/jam/jam_area.h"
#include "linking/link_buffer.h"
#include "linking/squish/squish_area.h"
#include "linking/subject_key.h"
#include "platform/file_handle.h"
#include "platform/settings.h"
#include "tests/support/squish_messages.h"
#include "tests/support/test_support.h"
#include "tools/jam_format.h"
#include "tools/jam_writer.h"
#include "tools/random_area.h"
#include "tools/squish_format.h"
#include "tools/squish_writer.h"

namespace skeindo {
namespace test {
namespace {

// Where a message hangs: its parent and its children, as places in the list
// of live messages; -1 for no message, -2 for a link to something that is
// not a live message of the area.
struct Thread {
  long parent;
  std::vector<long> children;
  bool operator==(const Thread& o) const {
    return parent == o.parent && children == o.children;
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
    bool trees;
  } cases[] = {
      {"plain subjects", 3000, 300, 1, false, 15, false, false},
      {"odd subjects, base number above 1", 3000, 40, 70001, true, 15, false,
       false},
      {"odd subjects, link length 72, folding", 2000, 60, 3, true, 72, true,
       false},
      {"odd subjects, link length 1", 1500, 30, 1, true, 1, false, false},
      {"reply trees", 3000, 100, 1, false, 15, false, true},
      {"reply trees, odd subjects, base number above 1", 2500, 30, 9000, true,
       15, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    g_settings.ReplyTrees = c.trees;
    BuildSubjectKeyTable(c.fold);
    SetLinkRecordSize(static_cast<int>(c.link_length));
    RandomAreaOptions options = ThreadedAreaOptions(
        c.messages, c.messages + c.base_number, c.pool, c.odd);
    options.body_max = 30;
    options.reply_trees = c.trees;
    std::vector<SquishMessage> all;
    AreaLayout unused;
    MakeRandomArea(options, &all, &unused);

    // Every 17th message is deleted in the JAM copy only (and missing from
    // the Squish one); 72-byte subjects go on past 72 bytes in JAM.
    std::vector<SquishMessage> live;
    std::vector<SquishMessage> jam_messages = all;
    std::map<std::uint32_t, long> umsgid_place, number_place;
    std::map<std::uint32_t, std::size_t> number_message;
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
      number_message[c.base_number + static_cast<std::uint32_t>(i)] = i;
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
    // Replies without a usable REPLY are read for their quotes in the text
    // file beside the header file.
    const std::string jam_header_path = dir_.Join("area.jhr");
    WriteFileBytes(dir_.Join("area.jdt"), jam.text);

    std::uint32_t changed = 0, total = 0, jam_changed = 0, jam_total = 0;
    {
      FileHandle index;
      ASSERT_TRUE(LinkSquishArea(
          "AREA", reinterpret_cast<std::uint8_t*>(&squish.data[0]),
          squish.data.size(), squish_index.c_str(), &index, &changed, &total));
    }
    {
      FileHandle index;
      ASSERT_TRUE(LinkJamArea("AREA",
                              reinterpret_cast<std::uint8_t*>(&jam.header[0]),
                              jam.header.size(), jam_header_path.c_str(),
                              jam_index.c_str(),
                              &index, &jam_changed, &jam_total))
          << OsFixture::console();
    }
    EXPECT_EQ(jam_total, live.size());
    EXPECT_EQ(total, live.size());
    EXPECT_GE(jam_changed, changed);

    // Squish: ReplyTo and the reply slots (only the first without -m, up to
    // nine with it). JAM: ReplyTo, Reply1st and the ReplyNext of each child
    // after it, cut to nine to compare.
    auto squish_thread = [&](std::size_t place) {
      const std::size_t links =
          squish.frame_offsets[place] + sq::kFrameHeaderSize;
      Thread t = {PlaceOf(umsgid_place,
                          sq::Get32(squish.data, links + sq::kMsgReplyTo)),
                  {}};
      for (std::size_t slot = 0; slot < (c.trees ? 9u : 1u); ++slot) {
        const std::uint32_t id =
            sq::Get32(squish.data, links + sq::kMsgReplies + 4 * slot);
        if (id == 0) break;
        t.children.push_back(PlaceOf(umsgid_place, id));
      }
      return t;
    };
    auto jam_header = [&](std::size_t message) {
      return jam.header_offsets[message];
    };
    auto jam_thread = [&](std::size_t message) {
      const std::uint32_t header = jam_header(message);
      Thread t = {PlaceOf(number_place,
                          sq::Get32(jam.header, header + jam::kHdrReplyTo)),
                  {}};
      std::uint32_t child = sq::Get32(jam.header, header + jam::kHdrReply1st);
      while (child != 0 && t.children.size() < 9) {
        t.children.push_back(PlaceOf(number_place, child));
        auto found = number_message.find(child);
        if (found == number_message.end()) break;
        child = sq::Get32(jam.header,
                          jam_header(found->second) + jam::kHdrReplyNext);
      }
      return t;
    };
    long differing = 0;
    for (std::size_t i = 0, place = 0; i < all.size(); ++i) {
      if (jam_messages[i].deleted != JamDeleted::kNo) continue;
      const bool last_sibling_ok =
          c.trees ||
          sq::Get32(jam.header, jam_header(i) + jam::kHdrReplyNext) == 0;
      if (!(squish_thread(place) == jam_thread(i)) || !last_sibling_ok) {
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
