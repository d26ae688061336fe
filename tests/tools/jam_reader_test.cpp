#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/squish_messages.h"
#include "tests/support/test_support.h"
#include "tools/jam_format.h"
#include "tools/jam_reader.h"
#include "tools/jam_writer.h"
#include "tools/random_area.h"

namespace skeindo {
namespace test {
namespace {

void Put(std::string* s, std::size_t at, std::uint32_t v) {
  jam::Put32(reinterpret_cast<std::uint8_t*>(&(*s)[0]) + at, v);
}

TEST(JamReaderTest, RandomAreasAreValidAndReadBack) {
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seed);
    RandomAreaOptions o;
    o.seed = seed;
    o.messages = seed * 13 % 70;
    o.shuffle = seed % 2 == 0;
    o.gap_percent = seed % 3 == 0 ? 40 : 0;
    o.odd_subjects = seed % 4 < 2;
    std::vector<SquishMessage> messages;
    AreaLayout layout;
    MakeRandomArea(o, &messages, &layout);
    const std::uint32_t base = seed % 2 == 0 ? 1 : 1000 * seed;
    MakeRandomJamState(seed, base, 30, 20, &messages);
    if (!messages.empty()) messages[0].subject = std::string(90, 'L');
    JamOptions options;
    options.base_number = base;
    JamImage image;
    std::string error;
    ASSERT_TRUE(BuildJamArea(messages, layout, options, &image, &error))
        << error;
    JamArea area;
    DecodeJamArea(image.header, image.text, image.index, &area);
    EXPECT_EQ(CheckJamArea(area), std::vector<std::string>());
    EXPECT_EQ(area.base_number, base);
    ASSERT_EQ(area.messages.size(), messages.size());
    std::size_t live = 0;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const SquishMessage& m = messages[i];
      const JamAreaMessage& r = area.messages[i];
      EXPECT_EQ(r.number, base + i);
      EXPECT_EQ(r.deleted_record, m.deleted == JamDeleted::kIndex);
      EXPECT_EQ(r.Live(), m.deleted == JamDeleted::kNo);
      if (m.deleted == JamDeleted::kIndex) continue;
      live += r.Live() ? 1 : 0;
      EXPECT_EQ(r.header_offset, image.header_offsets[i]);
      EXPECT_EQ(r.subject, m.subject);
      EXPECT_EQ(r.to, m.to);
      EXPECT_EQ(r.reply_to, m.reply_to);
      EXPECT_EQ(r.reply_1st, m.first_reply);
      EXPECT_EQ(r.reply_next, m.reply_next);
      EXPECT_EQ(image.text.substr(r.text_offset, r.text_length), m.body);
      EXPECT_TRUE(r.has_msgid);
      EXPECT_EQ(r.has_reply, !m.reply.empty());
    }
    // The Squish view leaves the deleted messages out and cuts subjects.
    const SquishArea view = JamAsSquishArea(area);
    EXPECT_EQ(view.messages.size(), live);
    for (const AreaMessage& a : view.messages) {
      EXPECT_LE(a.subject.size(), 72u);
      EXPECT_EQ(a.umsgid, a.number);
    }
  }
}

TEST(JamReaderTest, KludgesBecomeSubfields) {
  SquishMessage m = Msg(1, "a");
  m.msgid = "2:5020/1 12345678";
  m.reply = "2:5020/2  abcdef01 ";
  JamImage image;
  std::string error;
  ASSERT_TRUE(BuildJamArea({m}, AreaLayout(), JamOptions(), &image, &error));
  JamArea area;
  DecodeJamArea(image.header, image.text, image.index, &area);
  ASSERT_EQ(area.messages.size(), 1u);
  const JamAreaMessage& r = area.messages[0];
  EXPECT_EQ(r.msgid, "2:5020/1 12345678");
  EXPECT_EQ(r.reply, "2:5020/2  abcdef01 ");  // blanks kept as written
  EXPECT_EQ(r.msgid_crc, jam::Crc32("2:5020/1 12345678"));
  EXPECT_EQ(r.reply_crc, jam::Crc32("2:5020/2  abcdef01 "));
  std::vector<std::uint16_t> ids;
  for (const auto& field : r.subfields) ids.push_back(field.first);
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{0, 2, 3, 6, 4, 5}));
}

TEST(JamReaderTest, CheckNamesEveryKindOfDamage) {
  std::vector<SquishMessage> messages = {Msg(1, "a"), Msg(2, "b"),
                                         Msg(3, "c")};
  messages[1].body = "text";
  JamImage image;
  std::string error;
  ASSERT_TRUE(
      BuildJamArea(messages, AreaLayout(), JamOptions(), &image, &error));
  const std::uint32_t second = image.header_offsets[1];
  struct Case {
    const char* label;
    std::function<void(JamImage*)> damage;
    std::vector<std::string> problems;
    bool second_header_ok;
  };
  const std::vector<Case> cases = {
      {"file header unsigned",
       [](JamImage* i) { i->header[1] = 'X'; },
       {"header file without the JAM signature"}, false},
      {"file header cut",
       [](JamImage* i) { i->header.resize(1000); },
       {"header file shorter than its 1024-byte header"}, false},
      {"index record past the header file",
       [](JamImage* i) { Put(&i->index, 12, 0x7FFFFFF0u); },
       {"message 2: bad header at 0x7FFFFFF0",
        "file header counts 3 active messages, the index 2"}, false},
      {"header without the signature",
       [=](JamImage* i) { i->header[second] = 'j'; },
       {"message 2: bad header at 0x" + [=] {
          char t[16];
          std::snprintf(t, sizeof t, "%08X", second);
          return std::string(t);
        }(),
        "file header counts 3 active messages, the index 2"}, false},
      {"subfields past the file",
       [=](JamImage* i) {
         Put(&i->header, second + jam::kHdrSubfieldLen, 0xFFFFFF00u);
       },
       {}, false},
      {"one subfield past its header",
       [=](JamImage* i) {
         Put(&i->header, second + jam::kHeaderSize + jam::kSubDatLen, 5000);
       },
       {}, false},
      {"index ends in a partial record",
       [](JamImage* i) { i->index += "abc"; },
       {"index file ends in a partial record"}, true},
      {"header numbered wrong",
       [=](JamImage* i) {
         Put(&i->header, second + jam::kHdrMessageNumber, 7);
       },
       {"message 2: header numbered 7"}, true},
      {"index CRC wrong",
       [](JamImage* i) { Put(&i->index, 8, 1); },
       {"message 2: index CRC 0x00000001 is not the addressee's 0x" + [] {
          char t[16];
          std::snprintf(t, sizeof t, "%08X", jam::Crc32("All"));
          return std::string(t);
        }()},
       true},
      {"text outside the text file",
       [](JamImage* i) { i->text.resize(2); },
       {"message 2: text outside the text file",
        "message 3: text outside the text file"},
       true},
      {"active count wrong",
       [](JamImage* i) { Put(&i->header, jam::kFileActiveMsgs, 9); },
       {"file header counts 9 active messages, the index 3"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    JamImage damaged = image;
    c.damage(&damaged);
    JamArea area;
    DecodeJamArea(damaged.header, damaged.text, damaged.index, &area);
    const std::vector<std::string> problems = CheckJamArea(area);
    if (c.problems.empty()) {
      ASSERT_FALSE(problems.empty());
      EXPECT_EQ(problems[0].substr(0, 24), "message 2: bad header at");
    } else {
      EXPECT_EQ(problems, c.problems);
    }
    ASSERT_GE(area.messages.size(), 2u);
    EXPECT_EQ(area.messages[1].header_ok, c.second_header_ok);
    if (!c.second_header_ok) {
      // A bad header is a bad frame in the thread view, not a gap.
      const SquishArea view = JamAsSquishArea(area);
      if (area.file_header_ok) {
        ASSERT_EQ(view.messages.size(), 3u);
        EXPECT_FALSE(view.messages[1].frame_ok);
      }
    }
  }
}

TEST(JamReaderTest, ReadsEitherNameCase) {
  ScopedTempDir dir;
  std::string error;
  JamOptions options;
  options.lower_case = true;
  ASSERT_TRUE(WriteJamArea(dir.Join("low"), {Msg(1, "x")}, AreaLayout(),
                           options, nullptr, &error));
  ASSERT_TRUE(WriteJamArea(dir.Join("UP"), {Msg(1, "y"), Msg(2, "z")},
                           AreaLayout(), JamOptions(), nullptr, &error));
  JamArea area;
  ASSERT_TRUE(ReadJamArea(dir.Join("low"), &area, &error)) << error;
  EXPECT_EQ(area.messages.size(), 1u);
  ASSERT_TRUE(ReadJamArea(dir.Join("UP"), &area, &error)) << error;
  EXPECT_EQ(area.messages.size(), 2u);
  EXPECT_TRUE(JamAreaExists(dir.Join("low")));
  EXPECT_FALSE(JamAreaExists(dir.Join("none")));

  // Files of one area in both cases: .JHR beside .jdt and .jdx.
  std::filesystem::rename(dir.Join("UP.JDX"), dir.Join("UP.jdx"));
  std::filesystem::rename(dir.Join("UP.JDT"), dir.Join("UP.jdt"));
  ASSERT_TRUE(ReadJamArea(dir.Join("UP"), &area, &error)) << error;
  EXPECT_EQ(area.messages.size(), 2u);
  EXPECT_FALSE(ReadJamArea(dir.Join("none"), &area, &error));
  EXPECT_EQ(error, "cannot read " + dir.Join("none") + ".jhr");

  // Both spellings of one base (where names have case): the lower-case
  // files count, as skeindo --fidoconfig takes them.
  if (WindowsBuild()) return;
  for (const char* ext : {".jhr", ".jdt", ".jdx"}) {
    std::filesystem::copy_file(dir.Join(std::string("low") + ext),
                               dir.Join(std::string("both") + ext));
  }
  std::filesystem::copy_file(dir.Join("UP.JHR"), dir.Join("both.JHR"));
  ASSERT_TRUE(ReadJamArea(dir.Join("both"), &area, &error)) << error;
  EXPECT_EQ(area.messages.size(), 1u);
}

}  // namespace
}  // namespace test
}  // namespace skeindo
