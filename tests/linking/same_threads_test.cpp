// The same messages in a Squish area, a JAM area and a *.MSG area get the
// same threads, with and without -m: random areas written by the three
// writers, linked, and each message's links compared with the Squish copy's,
// every link mapped back to the message's place in the list of live
// messages. The JAM copy also holds deleted messages, which the others lack,
// headers in another order, dead space between them, subjects longer than
// the 72 bytes the key is made from and stale ReplyNext values; its threads
// are compared whole (Reply1st, then the ReplyNext of each child). The *.MSG
// copy has gaps in its numbering, its high-water mark, and names in lower
// case in some rows; it has one reply slot, so its replyTo and first reply
// (nextReply) are compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "linking/jam/jam_area.h"
#include "linking/link_buffer.h"
#include "linking/msg/msg_area.h"
#include "linking/squish/squish_area.h"
#include "linking/subject_key.h"
#include "platform/file_handle.h"
#include "platform/settings.h"
#include "tests/support/squish_messages.h"
#include "tests/support/test_support.h"
#include "tools/jam_format.h"
#include "tools/jam_writer.h"
#include "tools/msg_format.h"
#include "tools/msg_writer.h"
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

std::uint16_t Le16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1])
                                        << 8);
}

class SameThreadsTest : public ::testing::Test {
 protected:
  ~SameThreadsTest() override { ReleaseLinkBuffer(); }
  OsFixture os_;
  ScopedTempDir dir_;
};

TEST_F(SameThreadsTest, SameMessagesGetTheSameThreadsInAllThreeFormats) {
  struct Case {
    const char* label;
    std::uint32_t messages, pool;
    std::uint32_t jam_base;  // JAM's base message number
    bool odd;
    unsigned link_length;
    bool fold;
    bool trees;
    bool lower;  // *.MSG names in lower case
  } cases[] = {
      {"plain subjects", 3000, 300, 1, false, 15, false, false, false},
      {"odd subjects, JAM base number above 1", 3000, 40, 70001, true, 15,
       false, false, false},
      {"odd subjects, link length 72, folding, lower-case names", 2000, 40, 3,
       true, 72, true, false, true},
      {"odd subjects, link length 1", 1500, 30, 1, true, 1, false, false,
       false},
      {"reply trees, lower-case names", 3000, 100, 1, false, 15, false, true,
       true},
      {"reply trees, odd subjects, JAM base number above 1", 2500, 30, 9000,
       true, 15, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    g_settings.ReplyTrees = c.trees;
    BuildSubjectKeyTable(c.fold);
    SetLinkRecordSize(static_cast<int>(c.link_length));
    RandomAreaOptions options = ThreadedAreaOptions(
        c.messages, c.messages + c.jam_base + c.link_length, c.pool, c.odd);
    options.body_max = 30;
    options.reply_trees = c.trees;
    std::vector<SquishMessage> all;
    AreaLayout unused;
    MakeRandomArea(options, &all, &unused);
    // One order for all three: umsgids, message numbers, index positions.
    std::stable_sort(all.begin(), all.end(),
                     [](const SquishMessage& a, const SquishMessage& b) {
                       return a.umsgid < b.umsgid;
                     });

    // Every 17th message is deleted in the JAM copy only (and missing from
    // the others); 72-byte subjects go on past 72 bytes in JAM.
    std::vector<SquishMessage> live;
    std::vector<SquishMessage> jam_messages = all;
    std::map<std::uint32_t, long> umsgid_place, jam_place, msg_place;
    std::map<std::uint32_t, std::size_t> jam_message;  // number to index
    for (std::size_t i = 0; i < all.size(); ++i) {
      SquishMessage& j = jam_messages[i];
      if (i % 17 == 5) {
        j.deleted = i % 2 ? JamDeleted::kIndex : JamDeleted::kAttribute;
        continue;
      }
      if (j.subject.size() == 72) j.subject += " and a tail past the key";
      j.reply_next = i % 5 == 0 ? 12345 : 0;
      const std::uint32_t number = c.jam_base + static_cast<std::uint32_t>(i);
      umsgid_place[all[i].umsgid] = static_cast<long>(live.size());
      jam_place[number] = static_cast<long>(live.size());
      jam_message[number] = i;
      live.push_back(all[i]);
    }

    AreaLayout squish_layout, jam_layout, msg_layout;
    MakeRandomLayout(c.messages, true, 10, &live, &squish_layout);
    MakeRandomLayout(c.messages + 1, true, 10, &jam_messages, &jam_layout);
    MakeRandomLayout(c.messages + 2, true, 20, &live, &msg_layout);
    AreaImage squish;
    JamImage jam;
    std::string error;
    ASSERT_TRUE(BuildSquishArea(live, squish_layout, &squish, &error)) << error;
    JamOptions jam_options;
    jam_options.base_number = c.jam_base;
    ASSERT_TRUE(
        BuildJamArea(jam_messages, jam_layout, jam_options, &jam, &error))
        << error;
    const std::string folder = dir_.Join(c.lower ? "area" : "AREA");
    MsgOptions msg_options;
    msg_options.lower_case = c.lower;
    msg_options.high_water_mark = true;
    std::vector<std::uint32_t> numbers;
    ASSERT_TRUE(WriteMsgArea(folder, live, msg_layout, msg_options, &numbers,
                             &error))
        << error;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      msg_place[numbers[i]] = static_cast<long>(i);
    }
    const std::string high_water =
        ReadFileBytes(dotmsg::FilePath(folder, 1, c.lower));
    const std::string squish_index = dir_.Join("AREA.SQI");
    const std::string jam_index = dir_.Join("area.jdx");
    WriteFileBytes(squish_index, squish.index);
    WriteFileBytes(jam_index, jam.index);
    // Replies without a usable REPLY are read for their quotes in the text
    // file beside the header file.
    const std::string jam_header_path = dir_.Join("area.jhr");
    WriteFileBytes(dir_.Join("area.jdt"), jam.text);
    const std::string squish_before = squish.data;
    const std::string jam_before = jam.header;
    std::vector<std::string> msg_before;
    for (std::uint32_t number : numbers) {
      msg_before.push_back(
          ReadFileBytes(dotmsg::FilePath(folder, number, c.lower)));
    }

    // changed and total of each format's run: Squish, JAM, *.MSG.
    std::uint32_t changed[3] = {}, total[3] = {};
    {
      FileHandle index;
      ASSERT_TRUE(LinkSquishArea(
          "AREA", reinterpret_cast<std::uint8_t*>(&squish.data[0]),
          squish.data.size(), squish_index.c_str(), &index, &changed[0],
          &total[0]));
    }
    {
      FileHandle index;
      ASSERT_TRUE(LinkJamArea("AREA",
                              reinterpret_cast<std::uint8_t*>(&jam.header[0]),
                              jam.header.size(), jam_header_path.c_str(),
                              jam_index.c_str(),
                              &index, &changed[1], &total[1]))
          << OsFixture::console();
    }
    ASSERT_TRUE(LinkMsgArea("AREA", folder.c_str(), &changed[2], &total[2]))
        << OsFixture::console();
    for (std::uint32_t t : total) EXPECT_EQ(t, live.size());
    // The JAM copy has stale ReplyNext values the others lack.
    EXPECT_GE(changed[1], changed[0]);
    EXPECT_EQ(ReadFileBytes(dotmsg::FilePath(folder, 1, c.lower)), high_water);

    // Each count is the number of messages with a link field changed.
    std::uint32_t rewritten[3] = {};
    for (std::size_t i = 0; i < live.size(); ++i) {
      const std::size_t links = squish.frame_offsets[i] + sq::kFrameHeaderSize;
      for (std::size_t slot = 0; slot < 10; ++slot) {  // ReplyTo, 9 replies
        const std::size_t at = links + sq::kMsgReplyTo + 4 * slot;
        if (sq::Get32(squish.data, at) != sq::Get32(squish_before, at)) {
          ++rewritten[0];
          break;
        }
      }
      const std::string file =
          ReadFileBytes(dotmsg::FilePath(folder, numbers[i], c.lower));
      for (std::size_t field : {dotmsg::kReplyTo, dotmsg::kNextReply}) {
        if (Le16(file, field) != Le16(msg_before[i], field)) {
          ++rewritten[2];
          break;
        }
      }
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (jam_messages[i].deleted != JamDeleted::kNo) continue;
      const std::uint32_t header = jam.header_offsets[i];
      for (std::size_t field :
           {jam::kHdrReplyTo, jam::kHdrReply1st, jam::kHdrReplyNext}) {
        if (sq::Get32(jam.header, header + field) !=
            sq::Get32(jam_before, header + field)) {
          ++rewritten[1];
          break;
        }
      }
    }
    for (int f = 0; f < 3; ++f) {
      SCOPED_TRACE(f == 0 ? "Squish" : f == 1 ? "JAM" : "*.MSG");
      EXPECT_EQ(changed[f], rewritten[f]);
      EXPECT_GT(changed[f], 0u);
    }

    // Squish: ReplyTo and the reply slots (only the first without -m, up to
    // nine with it). JAM: ReplyTo, Reply1st and the ReplyNext of each child
    // after it, cut to nine to compare. *.MSG: replyTo and nextReply, set
    // against the Squish copy's ReplyTo and first slot.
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
    auto jam_thread = [&](std::size_t message) {
      const std::uint32_t header = jam.header_offsets[message];
      Thread t = {PlaceOf(jam_place,
                          sq::Get32(jam.header, header + jam::kHdrReplyTo)),
                  {}};
      std::uint32_t child = sq::Get32(jam.header, header + jam::kHdrReply1st);
      while (child != 0 && t.children.size() < 9) {
        t.children.push_back(PlaceOf(jam_place, child));
        auto found = jam_message.find(child);
        if (found == jam_message.end()) break;
        child = sq::Get32(jam.header, jam.header_offsets[found->second] +
                                          jam::kHdrReplyNext);
      }
      return t;
    };
    auto msg_thread = [&](std::size_t place) {
      const std::string file =
          ReadFileBytes(dotmsg::FilePath(folder, numbers[place], c.lower));
      Thread t = {PlaceOf(msg_place, Le16(file, dotmsg::kReplyTo)), {}};
      if (Le16(file, dotmsg::kNextReply) != 0) {
        t.children.push_back(PlaceOf(msg_place, Le16(file, dotmsg::kNextReply)));
      }
      return t;
    };
    long jam_differing = 0, msg_differing = 0;
    for (std::size_t i = 0, place = 0; i < all.size(); ++i) {
      if (jam_messages[i].deleted != JamDeleted::kNo) continue;
      const Thread s = squish_thread(place);
      const bool last_sibling_ok =
          c.trees ||
          sq::Get32(jam.header, jam.header_offsets[i] + jam::kHdrReplyNext) ==
              0;
      if (!(s == jam_thread(i)) || !last_sibling_ok) ++jam_differing;
      Thread first = s;
      if (first.children.size() > 1) first.children.resize(1);
      if (!(first == msg_thread(place))) ++msg_differing;
      ++place;
    }
    EXPECT_EQ(jam_differing, 0) << "JAM messages threaded differently";
    EXPECT_EQ(msg_differing, 0) << "*.MSG messages threaded differently";

    // Linked once, linked for good.
    ASSERT_TRUE(LinkMsgArea("AREA", folder.c_str(), &changed[2], &total[2]));
    EXPECT_EQ(changed[2], 0u);
  }
}

}  // namespace
}  // namespace test
}  // namespace skeindo
