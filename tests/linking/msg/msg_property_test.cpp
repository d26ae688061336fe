// The same messages in a *.MSG area, a Squish area and a JAM area get the
// same threads, with and without -m: random areas written by the three
// writers, linked, and each message's replyTo and first reply (nextReply,
// the first reply slot, Reply1st) compared, every link mapped back to the
// message's place in the list. The *.MSG copy has gaps in its numbering,
// its high-water mark, and names in lower case half of the time.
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

// Parent and first reply as places in the list; -1 none, -2 not a message.
struct Thread {
  long parent, first;
  bool operator==(const Thread& o) const {
    return parent == o.parent && first == o.first;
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

class MsgPropertyTest : public ::testing::Test {
 protected:
  ~MsgPropertyTest() override { ReleaseLinkBuffer(); }
  OsFixture os_;
  ScopedTempDir dir_;
};

TEST_F(MsgPropertyTest, SameMessagesGetTheSameThreadsInAllThreeFormats) {
  struct Case {
    const char* label;
    std::uint32_t messages, pool;
    bool odd;
    unsigned link_length;
    bool trees;
    bool lower;
  } cases[] = {
      {"plain subjects", 3000, 300, false, 15, false, false},
      {"odd subjects, link length 72, lower-case names", 2000, 40, true, 72,
       false, true},
      {"reply trees", 3000, 100, false, 15, true, true},
      {"reply trees, odd subjects", 2500, 30, true, 15, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    g_settings.ReplyTrees = c.trees;
    BuildSubjectKeyTable(false);
    SetLinkRecordSize(static_cast<int>(c.link_length));
    RandomAreaOptions options = ThreadedAreaOptions(
        c.messages, c.messages + c.link_length, c.pool, c.odd);
    options.body_max = 30;
    options.reply_trees = c.trees;
    std::vector<SquishMessage> messages;
    AreaLayout unused;
    MakeRandomArea(options, &messages, &unused);
    // One order for all three: umsgids, message numbers, index positions.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const SquishMessage& a, const SquishMessage& b) {
                       return a.umsgid < b.umsgid;
                     });
    std::map<std::uint32_t, long> umsgid_place, jam_place, msg_place;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      umsgid_place[messages[i].umsgid] = static_cast<long>(i);
      jam_place[1 + static_cast<std::uint32_t>(i)] = static_cast<long>(i);
    }

    AreaLayout squish_layout, jam_layout, msg_layout;
    MakeRandomLayout(c.messages, true, 10, &messages, &squish_layout);
    MakeRandomLayout(c.messages + 1, true, 10, &messages, &jam_layout);
    MakeRandomLayout(c.messages + 2, true, 20, &messages, &msg_layout);
    AreaImage squish;
    JamImage jam;
    std::string error;
    ASSERT_TRUE(BuildSquishArea(messages, squish_layout, &squish, &error))
        << error;
    ASSERT_TRUE(
        BuildJamArea(messages, jam_layout, JamOptions(), &jam, &error))
        << error;
    const std::string folder = dir_.Join(c.lower ? "area" : "AREA");
    MsgOptions msg_options;
    msg_options.lower_case = c.lower;
    msg_options.high_water_mark = true;
    std::vector<std::uint32_t> numbers;
    ASSERT_TRUE(WriteMsgArea(folder, messages, msg_layout, msg_options,
                             &numbers, &error))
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

    std::uint32_t changed = 0, total = 0;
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
                              &index, &changed, &total));
    }
    ASSERT_TRUE(LinkMsgArea("AREA", folder.c_str(), &changed, &total))
        << OsFixture::console();
    EXPECT_EQ(total, messages.size());
    EXPECT_EQ(ReadFileBytes(dotmsg::FilePath(folder, 1, c.lower)), high_water);

    long differing = 0;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const std::size_t links =
          squish.frame_offsets[i] + sq::kFrameHeaderSize;
      const Thread s = {
          PlaceOf(umsgid_place, sq::Get32(squish.data, links + sq::kMsgReplyTo)),
          PlaceOf(umsgid_place,
                  sq::Get32(squish.data, links + sq::kMsgReplies))};
      const std::uint32_t header = jam.header_offsets[i];
      const Thread j = {
          PlaceOf(jam_place, sq::Get32(jam.header, header + jam::kHdrReplyTo)),
          PlaceOf(jam_place,
                  sq::Get32(jam.header, header + jam::kHdrReply1st))};
      const std::string file =
          ReadFileBytes(dotmsg::FilePath(folder, numbers[i], c.lower));
      const Thread m = {
          PlaceOf(msg_place, Le16(file, dotmsg::kReplyTo)),
          PlaceOf(msg_place, Le16(file, dotmsg::kNextReply))};
      if (!(s == m) || !(j == m)) ++differing;
    }
    EXPECT_EQ(differing, 0) << "messages threaded differently";

    // Linked once, linked for good.
    ASSERT_TRUE(LinkMsgArea("AREA", folder.c_str(), &changed, &total));
    EXPECT_EQ(changed, 0u);
  }
}

}  // namespace
}  // namespace test
}  // namespace skeindo
