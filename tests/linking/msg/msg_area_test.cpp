// LinkMsgArea on small *.MSG folders: which files are messages, the chain
// and tree rules over message numbers, the high-water mark, and what is
// written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "tests/linking/msg/msg_fixture.h"

namespace skeindo {
namespace test {
namespace {

const std::string kMark = "-=|smapi internal|=-";

struct File {
  std::string name;
  std::string bytes;
};

struct Links {
  std::string name;
  std::uint16_t reply_to, next_reply;
};

class MsgAreaTest : public MsgFixture {
 protected:
  // Bytes of `after` that differ from `before` outside the two link fields.
  static bool OnlyLinksDiffer(const std::string& before,
                              const std::string& after) {
    if (before.size() != after.size()) return false;
    for (std::size_t i = 0; i < before.size(); ++i) {
      const bool link = i == kMsgReplyToAt || i == kMsgReplyToAt + 1 ||
                        i == kMsgNextReplyAt || i == kMsgNextReplyAt + 1;
      if (!link && before[i] != after[i]) return false;
    }
    return true;
  }
};

TEST_F(MsgAreaTest, SmallAreasFollowTheRules) {
  const std::string filler(1100, 'x');
  struct Case {
    const char* label;
    bool posix_only;
    bool trees;
    std::vector<File> files;
    std::vector<Links> expected;  // files not named here stay as they are
    std::uint32_t changed, total;
    std::vector<std::string> notes;  // "<file> left out: <why>"
  } cases[] = {
      {"chains in number order across gaps; stale links replaced",
       false, false,
       {{"2.MSG", MsgFile("Hello", 0, 0)},
        {"5.MSG", MsgFile("Re: Hello", 9, 9)},
        {"9.MSG", MsgFile("Re^2: Re[3]:  Hello", 0, 0)},
        {"3.MSG", MsgFile("Other", 2, 0)},
        {"12.MSG", MsgFile("Other", 0, 0)},
        {"14.MSG", MsgFile("Alone", 3, 4)},
        {"15.MSG", MsgFile("hello", 0, 0)}},
       {{"2.MSG", 0, 5}, {"5.MSG", 2, 9}, {"9.MSG", 5, 0}, {"3.MSG", 0, 12},
        {"12.MSG", 3, 0}, {"14.MSG", 0, 0}, {"15.MSG", 0, 0}},
       6, 7, {}},
      {"a 1.MSG with a high-water mark's name is neither linked nor "
       "written",
       false, false,
       {{"1.MSG", MsgFile("High wadda' mark", 7, 0, "NOECHO\r", kMark)},
        {"2.MSG", MsgFile("High wadda' mark", 0, 0)},
        {"3.MSG", MsgFile("High wadda' mark", 0, 0)}},
       {{"1.MSG", 7, 0}, {"2.MSG", 0, 3}, {"3.MSG", 2, 0}},
       2, 2, {}},
      {"the names of older libraries mark it too, in lower-case files too",
       false, false,
       {{"1.msg", MsgFile("Topic", 5, 0, "", "-=|\xFFSquishMail\xFF|=-")},
        {"2.msg", MsgFile("Topic", 0, 0)},
        {"3.MSG", MsgFile("Topic", 0, 0)}},
       {{"1.msg", 5, 0}, {"2.msg", 0, 3}, {"3.MSG", 2, 0}},
       2, 2, {}},
      {"the older name with 0xA0 about SquishMail marks it as well",
       false, false,
       {{"1.MSG", MsgFile("Topic", 5, 0, "", "-=|\xA0SquishMail\xA0|=-")},
        {"2.MSG", MsgFile("Topic", 0, 0)},
        {"3.MSG", MsgFile("Topic", 0, 0)}},
       {{"1.MSG", 5, 0}, {"2.MSG", 0, 3}, {"3.MSG", 2, 0}},
       2, 2, {}},
      {"that name without its 0xA0 bytes marks nothing",
       false, false,
       {{"1.MSG", MsgFile("Topic", 5, 0, "", "-=|SquishMail|=-")},
        {"2.MSG", MsgFile("Topic", 0, 0)}},
       {{"1.MSG", 0, 2}, {"2.MSG", 1, 0}},
       2, 2, {}},
      {"nor with two different bytes about SquishMail",
       false, false,
       {{"1.MSG", MsgFile("Topic", 5, 0, "", "-=|\xA0SquishMail\xFF|=-")},
        {"2.MSG", MsgFile("Topic", 0, 0)}},
       {{"1.MSG", 0, 2}, {"2.MSG", 1, 0}},
       2, 2, {}},
      {"with 1.MSG deleted the mark is the lowest file, whatever its number",
       false, false,
       {{"3.MSG", MsgFile("Topic", 1799, 0, "", kMark)},
        {"4.MSG", MsgFile("Topic", 0, 0)},
        {"6.MSG", MsgFile("Topic", 0, 0)}},
       {{"3.MSG", 1799, 0}, {"4.MSG", 0, 6}, {"6.MSG", 4, 0}},
       2, 2, {}},
      {"a 1.MSG of another sender is a message; a mark's name elsewhere "
       "marks nothing",
       false, false,
       {{"1.MSG", MsgFile("Topic", 0, 0, "", "-=|smapi internal|=- ")},
        {"2.MSG", MsgFile("Re: Topic", 0, 0, "", kMark)}},
       {{"1.MSG", 0, 2}, {"2.MSG", 1, 0}},
       2, 2, {}},
      {"names in either case; names that are no message numbers",
       false, false,
       {{"3.msg", MsgFile("Topic", 0, 0)},
        {"4.MSG", MsgFile("Topic", 0, 0)},
        {"abc.MSG", MsgFile("Topic", 0, 0)},
        {"007.MSG", MsgFile("Topic", 0, 0)},
        {"0.msg", MsgFile("Topic", 0, 0)},
        {"12a.MSG", MsgFile("Topic", 0, 0)},
        {".MSG", MsgFile("Topic", 0, 0)},
        {"70000.MSG", MsgFile("Topic", 0, 0)},
        {"123456.msg", MsgFile("Topic", 0, 0)},
        {"lastread", "\x01\x02"},
        {"5.txt", MsgFile("Topic", 0, 0)},
        {"6.MSG.bak", MsgFile("Topic", 0, 0)}},
       {{"3.msg", 0, 4}, {"4.MSG", 3, 0}},
       2, 2,
       {".MSG left out: its name is no message number",
        "0.msg left out: its name is no message number",
        "007.MSG left out: its name is no message number",
        "12a.MSG left out: its name is no message number",
        "abc.MSG left out: its name is no message number",
        "123456.msg left out: number past 65535",
        "70000.MSG left out: number past 65535"}},
      {"both spellings of one number: the upper-case one counts; mixed case "
       "is no message name",
       true, false,
       {{"7.MSG", MsgFile("Topic", 0, 0)},
        {"7.msg", MsgFile("Topic", 0, 0)},
        {"8.MSG", MsgFile("Topic", 0, 0)},
        {"9.Msg", MsgFile("Topic", 0, 0)}},
       {{"7.MSG", 0, 8}, {"7.msg", 0, 0}, {"8.MSG", 7, 0}, {"9.Msg", 0, 0}},
       2, 2,
       {"7.msg left out: {7.MSG} has the same number"}},
      {"files shorter than a header are left out",
       false, false,
       {{"2.MSG", MsgFile("Topic", 0, 0)},
        {"3.MSG", MsgFile("Topic", 0, 0).substr(0, 189)},
        {"4.MSG", ""},
        {"5.MSG", MsgFile("Topic", 0, 0).substr(0, 190)}},
       {{"2.MSG", 0, 5}, {"5.MSG", 2, 0}},
       2, 2,
       {"3.MSG left out: shorter than a message header",
        "4.MSG left out: shorter than a message header"}},
      {"reply trees: replyTo the parent, nextReply the first child",
       false, true,
       {{"2.MSG", MsgFile("Tree", 0, 0, Kludges("1:2/3 0000000a", ""))},
        {"3.MSG", MsgFile("Re: Tree", 0, 0,
                          Kludges("1:2/3 0000000b", "1:2/3 0000000A"))},
        {"4.MSG", MsgFile("Re: Tree", 0, 0,
                          Kludges("1:2/3 0000000c", " 1:2/3  0000000a"))},
        {"5.MSG", MsgFile("Re: Tree", 0, 0, Kludges("", "1:2/3 0000000b"))},
        // A REPLY after the text's NUL, and one past the bytes read, are
        // not seen: both messages are roots.
        {"6.MSG", MsgFile("Lone one", 9, 9,
                          std::string("Hi\r\0\x01REPLY: 1:2/3 0000000a\r", 26))},
        {"7.MSG", MsgFile("Lone two", 0, 0,
                          "\x01PID: x\r" + filler +
                              "\x01REPLY: 1:2/3 0000000a\r")},
        // A value that the bounded read cuts is absent too.
        {"8.MSG", MsgFile("Lone three", 0, 0,
                          "\x01PID: x" + std::string(1004, 'y') +
                              "\x01REPLY: 1:2/3 0000000a\r")}},
       {{"2.MSG", 0, 3}, {"3.MSG", 2, 5}, {"4.MSG", 2, 0}, {"5.MSG", 3, 0},
        {"6.MSG", 0, 0}, {"7.MSG", 0, 0}, {"8.MSG", 0, 0}},
       5, 7, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.posix_only && !NamesHaveCase()) continue;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      std::filesystem::remove(entry.path(), ec);
    }
    for (const File& f : c.files) Put(f.name, f.bytes);
    g_settings.ReplyTrees = c.trees;
    g_settings.LogLevel = 9;

    ASSERT_TRUE(Link()) << OsFixture::console();
    EXPECT_EQ(changed_, c.changed);
    EXPECT_EQ(total_, c.total);
    // Each note ends the open line before it (the first one on an unknown
    // console too).
    std::string notes;
    for (std::string note : c.notes) {
      const std::size_t brace = note.find('{');
      if (brace != std::string::npos) {
        const std::size_t close = note.find('}');
        note.replace(brace, close - brace + 1,
                     Path(note.substr(brace + 1, close - brace - 1)));
      }
      notes += "\rMessage " + Path(note.substr(0, note.find(' '))) +
               note.substr(note.find(' ')) + "\n";
    }
    EXPECT_EQ(OsFixture::console(), notes);
    for (const File& f : c.files) {
      EXPECT_TRUE(OnlyLinksDiffer(f.bytes, Get(f.name))) << f.name;
    }
    for (const Links& l : c.expected) {
      EXPECT_EQ(ReplyTo(l.name), l.reply_to) << l.name;
      EXPECT_EQ(NextReply(l.name), l.next_reply) << l.name;
    }
    // Linked once, linked for good.
    ASSERT_TRUE(Link());
    EXPECT_EQ(changed_, 0u);
  }
}

TEST_F(MsgAreaTest, DryRunCountsAndWritesNothing) {
  Put("2.MSG", MsgFile("Topic", 0, 0));
  Put("3.MSG", MsgFile("Re: Topic", 0, 0));
  Put("4.MSG", MsgFile("Other", 0, 0));
  const std::string before = Get("2.MSG") + Get("3.MSG") + Get("4.MSG");
  g_settings.DryRun = true;
  ASSERT_TRUE(Link());
  EXPECT_EQ(changed_, 2u);
  EXPECT_EQ(total_, 3u);
  EXPECT_EQ(Get("2.MSG") + Get("3.MSG") + Get("4.MSG"), before);
  g_settings.DryRun = false;
  ASSERT_TRUE(Link());
  EXPECT_EQ(changed_, 2u);
}

// Another program may change a message file while the area is linked: each
// link field that differs is written by a write of its own, a field that
// keeps its value is not written, and the attribute word between the two
// never is.
TEST_F(MsgAreaTest, OnlyTheLinkFieldsThatDifferAreWritten) {
  Put("2.MSG", MsgFile("Topic", 0, 0));  // a new nextReply only
  Put("3.MSG", MsgFile("Topic", 9, 0));  // a new replyTo only
  Put("4.MSG", MsgFile("Alone", 0, 0));  // nothing new
  Put("5.MSG", MsgFile("Pair", 0, 6));   // nothing new
  Put("6.MSG", MsgFile("Pair", 5, 0));   // nothing new
  static std::vector<std::pair<std::uint64_t, std::uint32_t>> writes;
  writes.clear();
  g_os.write_at = [](OsHandle file, std::uint64_t offset, const void* bytes,
                     std::uint32_t size) {
    writes.emplace_back(offset, size);
    return RealOsCalls().write_at(file, offset, bytes, size);
  };
  ASSERT_TRUE(Link()) << OsFixture::console();
  EXPECT_EQ(changed_, 2u);
  std::sort(writes.begin(), writes.end());
  const std::vector<std::pair<std::uint64_t, std::uint32_t>> expected = {
      {kMsgReplyToAt, 2}, {kMsgNextReplyAt, 2}};
  EXPECT_EQ(writes, expected);
  EXPECT_EQ(NextReply("2.MSG"), 3);
  EXPECT_EQ(ReplyTo("3.MSG"), 2);
}

TEST_F(MsgAreaTest, WrittenFilesKeepTheirLastWriteTime) {
  Put("2.MSG", MsgFile("Topic", 0, 0));
  Put("3.MSG", MsgFile("Topic", 0, 0));
  namespace fs = std::filesystem;
  const auto old = fs::last_write_time(Path("2.MSG")) - std::chrono::hours(24 * 400);
  fs::last_write_time(Path("2.MSG"), old);
  fs::last_write_time(Path("3.MSG"), old);
  ASSERT_TRUE(Link());
  EXPECT_EQ(changed_, 2u);
  EXPECT_EQ(NextReply("2.MSG"), 3);
  EXPECT_EQ(ReplyTo("3.MSG"), 2);
  EXPECT_TRUE(fs::last_write_time(Path("2.MSG")) == old);
  EXPECT_TRUE(fs::last_write_time(Path("3.MSG")) == old);
}

TEST_F(MsgAreaTest, AnEmptyOrMissingFolder) {
  ASSERT_TRUE(Link());
  EXPECT_EQ(total_, 0u);
  EXPECT_EQ(changed_, 0u);
  const std::string missing = dir_.Join("gone");
  OsFixture::console().clear();
  EXPECT_FALSE(LinkMsgArea("AREA", missing.c_str(), &changed_, &total_));
  const unsigned code = NamesHaveCase() ? 2 : 3;
  EXPECT_EQ(OsFixture::console(),
            "\r! Cannot open folder " + missing + " (" + std::to_string(code) +
                ")\n");
}

}  // namespace
}  // namespace test
}  // namespace skeindo
