// The *.MSG writer and reader of the tools, the link rules over *.MSG files,
// and sqgen and sqdump on *.MSG areas.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/squish_messages.h"
#include "tests/support/test_support.h"
#include "tools/chain_rule.h"
#include "tools/msg_format.h"
#include "tools/msg_reader.h"
#include "tools/msg_writer.h"
#include "tools/random_area.h"
#include "tools/squish_reader.h"
#include "tools/thread_view.h"
#include "tools/tree_rule.h"

namespace skeindo {
namespace test {
namespace {

std::map<std::string, std::string> Files(const std::vector<MsgFile>& files,
                                         bool lower_case = false) {
  std::map<std::string, std::string> named;
  for (const MsgFile& f : files) {
    named[dotmsg::FileName(f.number, lower_case)] = f.bytes;
  }
  return named;
}

std::uint16_t Field16(const std::string& bytes, std::size_t at) {
  return dotmsg::Get16(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
}

TEST(MsgWriterReader, RoundTrip) {
  SquishMessage plain = Msg(0x10, "Hello", 7, 9);
  SquishMessage full = Msg(0x11, std::string(72, 'S'), 0x12345, 0x10003);
  full.from = std::string(40, 'F');  // cut to 35 bytes
  full.to = "Someone";
  full.reply = "2:5020/1 0000abcd";
  full.body = "Text line\rsecond\r";
  SquishMessage no_msgid = Msg(0x12, "Re: Hello\0tail", 0, 0);
  no_msgid.subject = std::string("Re: Hello\0tail", 14);
  no_msgid.omit_msgid = true;
  const std::vector<SquishMessage> messages = {plain, full, no_msgid};

  const struct {
    const char* label;
    MsgOptions options;
    std::vector<std::uint32_t> gaps;
    std::vector<std::uint32_t> numbers;
    bool high_water_mark;
    std::uint16_t high_water;
  } cases[] = {
      {"plain", {}, {}, {2, 3, 4}, false, 0},
      {"gaps", {}, {1, 0, 5}, {3, 4, 6}, false, 0},
      {"from 1", {1, false, false, 0}, {}, {1, 2, 3}, false, 0},
      {"base", {40, true, false, 0}, {}, {40, 41, 42}, false, 0},
      {"mark", {2, false, true, 0}, {}, {2, 3, 4}, true, 4},
      {"mark at", {10, false, true, 7}, {0, 3, 0}, {10, 12, 13}, true, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    AreaLayout layout;
    layout.free_before = c.gaps;
    std::vector<MsgFile> files;
    std::vector<std::uint32_t> numbers;
    std::string error;
    ASSERT_TRUE(BuildMsgArea(messages, layout, c.options, &files, &numbers,
                             &error))
        << error;
    EXPECT_EQ(numbers, c.numbers);
    MsgArea area;
    DecodeMsgArea(Files(files, c.options.lower_case), &area);
    EXPECT_EQ(area.has_high_water_mark, c.high_water_mark);
    EXPECT_EQ(area.high_water, c.high_water);
    EXPECT_EQ(area.upper_case, !c.options.lower_case);
    EXPECT_TRUE(CheckMsgArea(area).empty());
    ASSERT_EQ(area.messages.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(area.messages[i].number, c.numbers[i]);
      EXPECT_TRUE(area.messages[i].header_ok);
      EXPECT_TRUE(area.messages[i].text_ended);
    }
    const MsgAreaMessage& a = area.messages[0];
    EXPECT_EQ(a.name, dotmsg::FileName(c.numbers[0], c.options.lower_case));
    EXPECT_EQ(a.subject, "Hello");
    EXPECT_EQ(a.from, "Sysop");
    EXPECT_EQ(a.to, "All");
    EXPECT_EQ(a.reply_to, 7);
    EXPECT_EQ(a.next_reply, 9);
    EXPECT_EQ(a.msgid, " 2:5020/9999 00000010");
    EXPECT_FALSE(a.has_reply);
    EXPECT_EQ(a.date, "16 Dec 26  00:16:08");
    const MsgAreaMessage& b = area.messages[1];
    EXPECT_EQ(b.subject, std::string(72, 'S'));
    EXPECT_EQ(b.from, std::string(35, 'F'));
    EXPECT_EQ(b.to, "Someone");
    EXPECT_EQ(b.reply_to, 0x2345);  // links keep their low 16 bits
    EXPECT_EQ(b.next_reply, 3);
    EXPECT_EQ(b.kludges, (std::vector<std::string>{
                             "MSGID: 2:5020/9999 00000011",
                             "REPLY: 2:5020/1 0000abcd"}));
    EXPECT_EQ(b.reply, " 2:5020/1 0000abcd");
    const MsgAreaMessage& d = area.messages[2];
    EXPECT_EQ(d.subject, std::string("Re: Hello\0tail", 14));
    EXPECT_FALSE(d.has_msgid);
    EXPECT_TRUE(d.kludges.empty());
  }

  // The text: kludge lines, the body, one NUL.
  const std::string bytes = MsgFileBytes(full);
  EXPECT_EQ(bytes.substr(dotmsg::kHeaderSize),
            std::string("\x01MSGID: 2:5020/9999 00000011\r"
                        "\x01REPLY: 2:5020/1 0000abcd\r"
                        "Text line\rsecond\r") +
                std::string(1, '\0'));
}

TEST(MsgWriterReader, AreasThatCannotBeWritten) {
  std::vector<MsgFile> files;
  std::string error;
  MsgOptions options;
  options.base_number = 65535;
  EXPECT_FALSE(BuildMsgArea({Msg(1, "a"), Msg(2, "b")}, AreaLayout(), options,
                            &files, nullptr, &error));
  EXPECT_EQ(error, "message numbers past 65535");
  options.base_number = 1;
  options.high_water_mark = true;
  EXPECT_FALSE(BuildMsgArea({Msg(1, "a")}, AreaLayout(), options, &files,
                            nullptr, &error));
  EXPECT_EQ(error, "message 1 is the high-water mark");
}

TEST(MsgWriterReader, WhatTheReaderLeavesOut) {
  const std::string good = MsgFileBytes(Msg(5, "Hello"));
  // A high-water mark as each generation of tossers wrote it.
  auto mark = [](const std::string& from, std::uint16_t at) {
    std::string bytes = HighWaterMarkBytes(at);
    bytes.replace(0, dotmsg::kNameSize, std::string(dotmsg::kNameSize, '\0'));
    bytes.replace(0, from.size(), from);
    return bytes;
  };
  const std::map<std::string, std::string> files = {
      {"1.msg", mark("-=|\xFFSquishMail\xFF|=-", 12)},
      {"2.MSG", good},
      {"2.msg", good},                       // number 2 twice
      {"3.MSG", good.substr(0, 189)},        // short of the header
      // A text without its NUL, as the husky tosser writes every message.
      {"4.MSG", good.substr(0, good.size() - 1)},
      {"07.MSG", good},
      {"x1.MSG", good},
      {"65536.MSG", good},
      {"65535.MSG", mark("-=|smapi internal|=-", 3)},  // not the lowest file
      {"lastread", "\x01\x02"},
      {"1.MSG.bak", good},
  };
  MsgArea area;
  DecodeMsgArea(files, &area);
  EXPECT_TRUE(area.has_high_water_mark);
  EXPECT_EQ(area.high_water, 12);
  EXPECT_EQ(area.high_water_name, "1.msg");
  std::vector<std::uint32_t> numbers;
  for (const MsgAreaMessage& m : area.messages) numbers.push_back(m.number);
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{2, 3, 4, 65535}));
  EXPECT_FALSE(area.messages[1].header_ok);
  EXPECT_EQ(area.messages[1].size, 189u);
  EXPECT_EQ(MsgAsSquishArea(area).messages.size(), 3u);
  EXPECT_EQ(CheckMsgArea(area),
            (std::vector<std::string>{
                "07.MSG: not a message number",
                "2.msg: number 2 already taken by another file",
                "65536.MSG: number past 65535",
                "x1.MSG: not a message number",
                "3.MSG: 189 bytes, shorter than the 190-byte header"}));
  EXPECT_FALSE(area.messages[2].text_ended);

  // The other markers; any other 1.MSG is a message.
  const struct {
    std::string from;
    bool is_mark;
  } marks[] = {{"-=|smapi internal|=-", true},
               {"-=|\xA0SquishMail\xA0|=-", true},
               {"-=|SMAPI INTERNAL|=-", false},
               {"-=|smapi internal|=- ", false},
               {"Sysop", false}};
  for (const auto& m : marks) {
    SCOPED_TRACE(m.from);
    DecodeMsgArea({{"1.MSG", mark(m.from, 9)}, {"2.MSG", good}}, &area);
    EXPECT_EQ(area.has_high_water_mark, m.is_mark);
    EXPECT_EQ(area.messages.size(), m.is_mark ? 1u : 2u);
  }

  // With 1.MSG deleted the tosser keeps the mark in the lowest file left.
  DecodeMsgArea({{"12.MSG", good}, {"3.MSG", mark("-=|smapi internal|=-", 9)}},
                &area);
  EXPECT_TRUE(area.has_high_water_mark);
  EXPECT_EQ(area.high_water_name, "3.MSG");
  ASSERT_EQ(area.messages.size(), 1u);
  EXPECT_EQ(area.messages[0].number, 12u);
}

// The rules of the link checker over *.MSG files against the thread view's
// own chains and trees, on random areas with gaps and a high-water mark;
// and the same threads as the Squish area of the same messages.
TEST(MsgLinkRules, AgreeWithTheThreadViewAndWithSquish) {
  for (const bool trees : {false, true}) {
    SCOPED_TRACE(trees ? "trees" : "chains");
    RandomAreaOptions random;
    random.messages = 300;
    random.seed = 5;
    random.subject_pool = 40;
    random.odd_subjects = true;
    random.reply_trees = trees;
    random.gap_percent = 20;
    std::vector<SquishMessage> messages;
    AreaLayout layout;
    MakeRandomArea(random, &messages, &layout);
    MsgOptions options;
    options.high_water_mark = true;
    std::vector<MsgFile> files;
    std::vector<std::uint32_t> numbers;
    std::string error;
    ASSERT_TRUE(
        BuildMsgArea(messages, layout, options, &files, &numbers, &error));
    const std::map<std::string, std::string> before = Files(files);

    std::map<std::string, std::string> expected;
    if (trees) {
      ExpectedTreeMsgFiles(before, 15, false, &expected);
    } else {
      ExpectedLinkedMsgFiles(before, 15, false, &expected);
    }
    EXPECT_EQ(expected.at("1.MSG"), before.at("1.MSG"));
    MsgArea area;
    DecodeMsgArea(before, &area);
    const SquishArea view = MsgAsSquishArea(area);
    const SubjectLinks links = trees ? ComputeTreeLinks(view, 15, false)
                                     : ComputeSubjectLinks(view, 15, false);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < view.messages.size(); ++i) {
      const std::string name = dotmsg::FileName(view.messages[i].number, false);
      const std::string& bytes = expected.at(name);
      EXPECT_EQ(Field16(bytes, dotmsg::kReplyTo), links.reply_to[i]) << name;
      EXPECT_EQ(Field16(bytes, dotmsg::kNextReply), links.first_reply[i])
          << name;
      // Nothing but the two links changes.
      std::string unlinked = bytes;
      unlinked.replace(dotmsg::kReplyTo, 2, before.at(name), dotmsg::kReplyTo,
                       2);
      unlinked.replace(dotmsg::kNextReply, 2, before.at(name),
                       dotmsg::kNextReply, 2);
      EXPECT_EQ(unlinked, before.at(name));
      if (bytes != before.at(name)) ++changed;
    }
    EXPECT_GT(changed, 100u);
    const ThreadView differing = BuildThreadView(view, 15, false, trees);
    EXPECT_EQ(differing.totals.differing, changed);

    // The Squish area of the same messages: the same threads, in umsgids.
    AreaImage image;
    ASSERT_TRUE(BuildSquishArea(messages, layout, &image, &error));
    SquishArea squish;
    DecodeSquishArea(image.data, image.index, &squish);
    const SubjectLinks sq = trees ? ComputeTreeLinks(squish, 15, false)
                                  : ComputeSubjectLinks(squish, 15, false);
    std::map<std::uint32_t, std::uint32_t> number_of = {{0, 0}};
    for (std::size_t i = 0; i < messages.size(); ++i) {
      number_of[messages[i].umsgid] = numbers[i];
    }
    for (std::size_t i = 0; i < messages.size(); ++i) {
      EXPECT_EQ(number_of[sq.reply_to[i]], links.reply_to[i]);
      EXPECT_EQ(number_of[sq.first_reply[i]], links.first_reply[i]);
    }
  }
}

class MsgProgramsTest : public ::testing::Test {
 protected:
  ProgramResult Run(const std::string& program,
                    const std::vector<std::string>& args) {
    ProgramResult r = RunProgram(ProgramPath(program), args, dir_.path());
    std::string text;
    for (char c : r.output) {
      if (c != '\r') text += c;
    }
    r.output = text;
    return r;
  }
  ScopedTempDir dir_;
};

TEST_F(MsgProgramsTest, SqgenWritesAndSqdumpShowsMsgAreas) {
  WriteFileBytes(dir_.Join("m.txt"),
                 "10\tHello\t0\t0\n"
                 "11\tRe: Hello\t0\t0\t0\t\t2:5020/9999 0000000a\n"
                 "12\tOther \\xE0\t0\t0\n"
                 "13\tRe^2: Hello\t11\t0\n");
  ProgramResult r = Run("sqgen", {"-F", "msg", "-H", "-g", "0", "-m", "m.txt",
                                  "area"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* name : {"1.MSG", "2.MSG", "5.MSG"}) {
    EXPECT_TRUE(FileExists(dir_.Join(std::string("area/") + name))) << name;
  }

  r = Run("sqdump", {"area"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output,
            "high-water mark (1.MSG): 5\n"
            "    msg    replyto  nextreply   attr  subject\n"
            "      2          0          0 0x0000  Hello\n"
            "      3          0          0 0x0000  Re: Hello\n"
            "      4          0          0 0x0000  Other \\xE0\n"
            "      5         11          0 0x0000  Re^2: Hello\n");
  r = Run("sqdump", {"-T", "-K", "area"});
  const std::string two_lines =
      "2\t0\t0\t0\tHello\t2:5020/9999 0000000a\t\n"
      "3\t0\t0\t0\tRe: Hello\t2:5020/9999 0000000b\t2:5020/9999 0000000a\n";
  EXPECT_EQ(r.output.substr(0, two_lines.size()), two_lines);
  r = Run("sqdump", {"-t", "area"});
  EXPECT_EQ(r.output,
            "area (#message [umsgid] subject; * links differ from the subject "
            "chains)\n"
            "  #2 [2] Hello *\n"
            "  #3 [3] Re: Hello *\n"
            "  #4 [4] Other \\xE0\n"
            "  #5 [5] Re^2: Hello * (reply to 11, not in the area)\n"
            "  4 messages, 4 chains, longest chain 1, links differ in 3 "
            "messages\n");
  // By the reply trees 3 answers 2 by its REPLY, 5 follows 3 by subject.
  r = Run("sqdump", {"-S", "-M", "area"});
  EXPECT_EQ(r.output,
            "area: 4 messages, 4 chains, longest chain 1, links differ in 3 "
            "messages\n");
  r = Run("sqdump", {"-m", "area"});
  EXPECT_EQ(r.output.substr(0, 9), "2\tHello\t0");
  EXPECT_EQ(Run("sqdump", {"-c", "area"}).output, "area: 4 messages, valid\n");

  // Damage fails the check and is named in the table.
  WriteFileBytes(dir_.Join("area/x.MSG"), "junk");
  WriteFileBytes(dir_.Join("area/6.MSG"), "short");
  r = Run("sqdump", {"-c", "area"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output,
            "x.MSG: not a message number\n"
            "6.MSG: 5 bytes, shorter than the 190-byte header\n");
  r = Run("sqdump", {"area"});
  EXPECT_NE(r.output.find("      6          0          0 0x0000  (short "
                          "file)\nleft out: x.MSG: not a message number\n"),
            std::string::npos)
      << r.output;

  // A new area replaces the message files; lower-case names.
  r = Run("sqgen", {"-F", "msg", "-l", "-n", "5", "-N", "100", "area"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(FileExists(dir_.Join("area/1.MSG")));
  EXPECT_TRUE(FileExists(dir_.Join("area/104.msg")));
  EXPECT_EQ(Run("sqdump", {"-c", "area"}).output, "area: 5 messages, valid\n");
}

TEST_F(MsgProgramsTest, FormatOptionsAreChecked) {
  const struct {
    std::vector<std::string> args;
    const char* why;
  } cases[] = {
      {{"-H", "A"}, "sqgen: -H needs -F msg\n"},
      {{"-N", "5", "A"}, "sqgen: -N needs -F jam or -F msg\n"},
      {{"-F", "msg", "-D", "5", "A"}, "sqgen: -D needs -F jam\n"},
      {{"-F", "msg", "-H", "70000", "A"}, "sqgen: bad high-water mark\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const ProgramResult r = Run("sqgen", c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.output.substr(0, r.output.find('\n') + 1), c.why);
  }
  const ProgramResult r =
      Run("sqgen", {"-F", "msg", "-N", "1", "--high-water=9", "A"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, "sqgen: message 1 is the high-water mark\n");
  ASSERT_EQ(Run("sqgen", {"-F", "msg", "-n", "3", "--high-water=9", "B"})
                .exit_code,
            0);
  EXPECT_EQ(Run("sqdump", {"B"}).output.substr(0, 27),
            "high-water mark (1.MSG): 9\n");
}

}  // namespace
}  // namespace test
}  // namespace skeindo
