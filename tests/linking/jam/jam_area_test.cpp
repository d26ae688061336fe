// LinkJamArea on small JAM areas, each showing one rule or one kind of
// damage; the header file lies in an exact-size memory block, the index in a
// temporary folder.
#include "linking/jam/jam_area.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "linking/link_buffer.h"
#include "linking/squish/squish_area.h"
#include "linking/subject_key.h"
#include "platform/file_handle.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "tests/linking/jam/jam_image.h"
#include "tests/support/test_support.h"

namespace skeindo {
namespace test {
namespace {

struct Links {
  std::uint32_t reply_to, reply_1st, reply_next;
  bool operator==(const Links& o) const {
    return reply_to == o.reply_to && reply_1st == o.reply_1st &&
           reply_next == o.reply_next;
  }
};

std::ostream& operator<<(std::ostream& out, const Links& l) {
  return out << l.reply_to << "/" << l.reply_1st << "/" << l.reply_next;
}

JamTestMessage M(const std::string& subject, std::uint32_t reply_to = 0,
                 std::uint32_t reply_1st = 0, std::uint32_t reply_next = 0) {
  JamTestMessage m;
  m.subject = subject;
  m.reply_to = reply_to;
  m.reply_1st = reply_1st;
  m.reply_next = reply_next;
  return m;
}

class JamAreaTest : public ::testing::Test {
 protected:
  JamAreaTest() {
    BuildSubjectKeyTable(false);
    SetLinkRecordSize(15);
    index_path_ = dir_.Join("area.jdx");
  }
  ~JamAreaTest() override { ReleaseLinkBuffer(); }

  void Make(const JamTestImage& image) {
    image_ = image;
    SetHeaders(image.headers);
    WriteFileBytes(index_path_, image.index);
  }
  void SetHeaders(const std::string& bytes) {
    headers_.assign(bytes.begin(), bytes.end());
    headers_.shrink_to_fit();
  }
  std::string Headers() const {
    return std::string(headers_.begin(), headers_.end());
  }

  bool Link() {
    OsFixture::console().clear();
    FileHandle index_file;
    return LinkJamArea("AREA", headers_.data(), headers_.size(), "area.jhr",
                       index_path_.c_str(), &index_file, &changed_, &total_);
  }

  Links LinksOf(std::size_t message) const {
    const std::string h = Headers();
    const std::uint32_t at = image_.offset[message];
    return {GetLe32At(h, at + 24), GetLe32At(h, at + 28),
            GetLe32At(h, at + 32)};
  }

  // A dry run counts what the real one changes and writes nothing.
  void ExpectDryRunCounts(std::uint32_t changed) {
    const std::string before = Headers();
    g_settings.DryRun = true;
    const bool linked = Link();
    g_settings.DryRun = false;
    ASSERT_TRUE(linked) << OsFixture::console();
    EXPECT_EQ(changed_, changed) << "dry run";
    EXPECT_TRUE(Headers() == before) << "dry run";
  }

  // Every byte but the 12 link bytes of each indexed header is unchanged.
  void ExpectOnlyLinksChanged(const std::string& before) const {
    std::string after = Headers();
    std::string was = before;
    ASSERT_EQ(after.size(), was.size());
    for (std::uint32_t at : image_.offset) {
      if (at + 36 > after.size()) continue;
      after.replace(at + 24, 12, 12, '\0');
      was.replace(at + 24, 12, 12, '\0');
    }
    EXPECT_TRUE(after == was) << "a byte outside the link fields changed";
  }

  OsFixture os_;
  ScopedTempDir dir_;
  std::string index_path_;
  JamTestImage image_;
  std::vector<std::uint8_t> headers_;
  std::uint32_t changed_ = 0xDEAD;
  std::uint32_t total_ = 0xDEAD;
};

TEST_F(JamAreaTest, EachRuleOnASmallArea) {
  JamTestMessage no_subject;
  no_subject.has_subject = false;
  JamTestMessage deleted_by_attribute = M("Hello", 7, 7, 7);
  deleted_by_attribute.deleted_attribute = true;
  JamTestMessage deleted_in_index = M("Hello", 7, 7, 7);
  deleted_in_index.deleted_index = true;
  const std::string long72(72, 'x');

  struct Case {
    const char* label;
    std::vector<JamTestMessage> messages;
    std::uint32_t base;
    std::vector<std::size_t> header_order;
    unsigned link_length;
    std::uint32_t changed;
    std::vector<Links> after;  // per message, in message order
  } cases[] = {
      {"chains by subject key, in message-number order",
       {M("Hello"), M("Re: Hello", 1), M("Other"), M("Re^2: Hello", 2),
        M("RE: other")},
       1,
       {},
       15,
       2,
       {{0, 2, 0}, {1, 4, 0}, {0, 0, 0}, {2, 0, 0}, {0, 0, 0}}},
      {"numbers are the base number plus the index position",
       {M("Topic"), M("Re: Topic"), M("Re: Topic")},
       5000,
       {},
       15,
       3,
       {{0, 5001, 0}, {5000, 5002, 0}, {5001, 0, 0}}},
      {"headers out of index order: still message-number order",
       {M("Topic"), M("Re: Topic"), M("Re: Topic"), M("Re: Topic")},
       1,
       {3, 1, 0, 2},
       15,
       4,
       {{0, 2, 0}, {1, 3, 0}, {2, 4, 0}, {3, 0, 0}}},
      {"ReplyNext is cleared; a stale link to nowhere is dropped",
       {M("Topic", 0, 2, 9), M("Re: Topic", 1, 0, 3), M("Alone", 77, 78, 79)},
       1,
       {},
       15,
       3,
       {{0, 2, 0}, {1, 0, 0}, {0, 0, 0}}},
      {"deleted messages are left out and left alone; numbers keep their "
       "positions",
       {M("Hello"), deleted_by_attribute, deleted_in_index, M("Re: Hello")},
       10,
       {},
       15,
       2,
       {{0, 13, 0}, {7, 7, 7}, {7, 7, 7}, {10, 0, 0}}},
      {"no subject subfield: an empty key, like \"Re:\"",
       {no_subject, M("Re:"), M("   ")},
       1,
       {},
       15,
       3,
       {{0, 2, 0}, {1, 3, 0}, {2, 0, 0}}},
      {"the key is made from the subject's first 72 bytes",
       {M(long72 + "one"), M(long72 + "two"), M(long72.substr(0, 71) + "y")},
       1,
       {},
       72,
       2,
       {{0, 2, 0}, {1, 0, 0}, {0, 0, 0}}},
      {"an area already linked is not written",
       {M("Hello", 0, 2), M("Re: Hello", 1, 0)},
       1,
       {},
       15,
       0,
       {{0, 2, 0}, {1, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetLinkRecordSize(static_cast<int>(c.link_length));
    Make(BuildJamImage(c.messages, c.base, c.header_order));
    const std::string before = Headers();
    ExpectDryRunCounts(c.changed);
    ASSERT_TRUE(Link()) << OsFixture::console();
    EXPECT_EQ(OsFixture::console(), "");
    EXPECT_EQ(changed_, c.changed);
    std::uint32_t live = 0;
    for (const JamTestMessage& m : c.messages) {
      if (!m.deleted_attribute && !m.deleted_index) ++live;
    }
    EXPECT_EQ(total_, live);
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(LinksOf(i), c.after[i]) << "message " << i;
    }
    ExpectOnlyLinksChanged(before);
    if (c.changed == 0) {
      EXPECT_TRUE(Headers() == before);
    }

    const std::string linked = Headers();
    ASSERT_TRUE(Link());
    EXPECT_EQ(changed_, 0u) << "second run";
    EXPECT_TRUE(Headers() == linked);
  }
}

// A message answering the one at `position` of the list by its REPLY.
JamTestMessage Answer(const std::string& subject, std::size_t position) {
  JamTestMessage m = M(subject);
  m.reply = " 2:5020/9999  " + std::to_string(1000 + position) + " ";
  return m;
}

// A message written by `from` to `to`.
JamTestMessage By(JamTestMessage m, const std::string& from,
                  const std::string& to) {
  m.from = from;
  m.to = to;
  return m;
}

TEST_F(JamAreaTest, EachTreeRuleOnASmallArea) {
  g_settings.ReplyTrees = true;
  JamTestMessage deleted_original = M("Topic");
  deleted_original.deleted_index = true;
  JamTestMessage deleted_by_offset = M("Topic");
  deleted_by_offset.deleted_offset = true;
  std::vector<JamTestMessage> many = {M("Big")};
  std::vector<Links> many_after = {{1, 2, 0}};
  for (std::uint32_t i = 1; i <= 11; ++i) {
    many.push_back(Answer("Re: Big", 0));
    many_after.push_back({1, 0, i < 11 ? i + 2 : 0});
  }
  many_after[0] = {0, 2, 0};

  struct Case {
    const char* label;
    std::vector<JamTestMessage> messages;
    std::uint32_t base;
    std::uint32_t changed;
    std::vector<Links> after;
  } cases[] = {
      {"parents by REPLY, siblings through ReplyNext",
       {M("Question"), Answer("Re: Question", 0), Answer("Re: Question", 0),
        Answer("Re: Question", 1), M("Other", 0, 0, 4)},
       100,
       5,
       {{0, 101, 0}, {100, 103, 102}, {100, 0, 0}, {101, 0, 0}, {0, 0, 0}}},
      {"more than nine children: every one listed", many, 1, 12, many_after},
      {"a reply before its original hangs under it",
       {Answer("Re: Topic", 1), M("Topic")},
       1,
       2,
       {{2, 0, 0}, {0, 1, 0}}},
      {"no REPLY: the subject chains",
       {M("Hello"), M("Re: Hello"), M("Re^2: Hello")},
       1,
       3,
       {{0, 2, 0}, {1, 3, 0}, {2, 0, 0}}},
      {"an original deleted: the subject chain instead",
       {deleted_original, M("Topic"), Answer("Re: Topic", 0)},
       1,
       2,
       {{0, 0, 0}, {0, 3, 0}, {2, 0, 0}}},
      {"an original deleted by its header offset alone",
       {deleted_by_offset, M("Topic"), Answer("Re: Topic", 0)},
       1,
       2,
       {{0, 0, 0}, {0, 3, 0}, {2, 0, 0}}},
      {"new topics of one subject stay roots",
       {M("Help", 5), Answer("Re: Help", 0), M("Help"), M("Help!")},
       1,
       2,
       {{0, 2, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {"REPLY naming nothing, without a prefix: the subject",
       {M("Help"), Answer("Help", 7)},
       1,
       2,
       {{0, 2, 0}, {1, 0, 0}}},
      {"empty subjects link by REPLY only",
       {M(""), M("Re:"), Answer("", 0), Answer("  ", 9)},
       1,
       2,
       {{0, 3, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}}},
      {"a dialog: replies by addressee",
       {By(M("Modem"), "Anna", "All"), By(M("Re: Modem"), "Bob", "Anna"),
        By(M("Re: Modem"), "Anna", "Bob"), By(M("Re: Modem"), "Carl", "All"),
        By(M("Re: Modem"), "Bob", " ANNA ")},
       1,
       5,
       {{0, 2, 0}, {1, 3, 0}, {2, 4, 0}, {3, 0, 5}, {3, 0, 0}}},
      {"the addressee's earlier thread, names without a receiver",
       {By(M("Help"), "Anna", "All"), By(M("Help"), "Carl", ""),
        By(M("Re: Help"), "Dave", "anna"), By(M("Re: Help"), "Eve", "")},
       // Eve writes to nobody: the nearest, Dave's reply.
       1,
       3,
       {{0, 3, 0}, {0, 0, 0}, {1, 4, 0}, {3, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Make(BuildJamImage(c.messages, c.base));
    const std::string before = Headers();
    ExpectDryRunCounts(c.changed);
    ASSERT_TRUE(Link()) << OsFixture::console();
    EXPECT_EQ(changed_, c.changed);
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(LinksOf(i), c.after[i]) << "message " << i;
    }
    ExpectOnlyLinksChanged(before);
    const std::string linked = Headers();
    ASSERT_TRUE(Link());
    EXPECT_EQ(changed_, 0u) << "second run";
    EXPECT_TRUE(Headers() == linked);
  }
}

TEST_F(JamAreaTest, EmptyIndexAndCutRecords) {
  // No records, or only the first bytes of one (a writer appending): an area
  // of no messages. A whole record before a cut one is read.
  const JamTestImage image = BuildJamImage({M("Hello", 5)});
  for (const std::string& index :
       {std::string(), image.index.substr(0, 7), image.index + "abc"}) {
    SCOPED_TRACE(index.size());
    Make(image);
    WriteFileBytes(index_path_, index);
    ASSERT_TRUE(Link()) << OsFixture::console();
    const std::uint32_t messages = index.size() >= 8 ? 1 : 0;
    EXPECT_EQ(total_, messages);
    EXPECT_EQ(changed_, messages);
    EXPECT_EQ(LinksOf(0), (Links{messages == 1 ? 0u : 5u, 0, 0}));
  }
}

TEST_F(JamAreaTest, DamageIsReportedAndNothingIsWritten) {
  g_settings.LogLevel = 9;
  const JamTestImage good = BuildJamImage(
      {M("Hello", 9), M("Re: Hello"), M("Re: Hello"), M("Other", 4)});
  const std::uint32_t second = good.offset[1];
  const std::string damaged_area =
      "\r! Message base of AREA is damaged\n"
      "\r! Bad header for message 2 at offset 0x%08X in area.jhr\n";
  const std::string read_fault =
      "\r! Error reading AREA. Area is possibly damaged\n"
      "\r! Header of message 2 at offset 0x%08X runs past the end of "
      "area.jhr\n";

  struct Case {
    const char* label;
    std::string headers;
    std::string index;
    std::string console;  // %08X: the second message's index offset
    std::uint32_t offset_shown;
  };
  auto with = [&](std::string bytes, std::size_t at, std::uint32_t v) {
    PutLe32At(&bytes, at, v);
    return bytes;
  };
  const std::string& h = good.headers;
  const std::string& x = good.index;
  const Case cases[] = {
      {"file header without the signature", with(h, 0, 0x004D414B), x,
       "\r! Message base of AREA is damaged\n\r! Bad file header in "
       "area.jhr\n",
       0},
      {"header file shorter than its file header", h.substr(0, 1023), x,
       "\r! Message base of AREA is damaged\n\r! Bad file header in "
       "area.jhr\n",
       0},
      {"message header without the signature", with(h, second, 0x004D414B), x,
       damaged_area, second},
      {"index record pointing into the file header", h, with(x, 12, 0),
       damaged_area, 0},
      {"index record pointing past the file", h,
       with(x, 12, static_cast<std::uint32_t>(h.size())), read_fault,
       static_cast<std::uint32_t>(h.size())},
      {"fixed header cut by the end of the file", h,
       with(x, 12, static_cast<std::uint32_t>(h.size() - 75)), read_fault,
       static_cast<std::uint32_t>(h.size() - 75)},
      {"subfields past the end of the file", with(h, second + 8, 0x7FFFFFF0), x,
       read_fault, second},
      {"a subfield past the end of its header", with(h, second + 76 + 4, 0x100),
       x, damaged_area, second},
      {"the last subfield cut by the end of its header",
       with(h, second + 8, GetLe32At(h, second + 8) - 1), x, damaged_area,
       second},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    image_ = good;
    SetHeaders(c.headers);
    WriteFileBytes(index_path_, c.index);
    char expected[256];
    std::snprintf(expected, sizeof expected, c.console.c_str(),
                  static_cast<unsigned>(c.offset_shown));
    EXPECT_FALSE(Link());
    EXPECT_EQ(OsFixture::console(), expected);
    EXPECT_TRUE(Headers() == c.headers) << "the header file was written";
  }
}

TEST_F(JamAreaTest, IndexFileFailures) {
  Make(BuildJamImage({M("Hello"), M("Re: Hello")}));
  const std::string before = Headers();

  std::remove(index_path_.c_str());
  EXPECT_FALSE(Link());
  EXPECT_EQ(OsFixture::console(),
            "\r! Cannot open file " + index_path_ + " (2)\n");

  WriteFileBytes(index_path_, image_.index);
  g_os.read_file = [](OsHandle, void*, std::uint32_t, std::uint32_t*) {
    return false;
  };
  EXPECT_FALSE(Link());
  EXPECT_EQ(OsFixture::console(),
            "\r! Error reading index file " + index_path_ + "\n");
  g_os.read_file = RealOsCalls().read_file;

  ReleaseLinkBuffer();
  g_obtain_link_block = [](std::size_t) -> void* { return nullptr; };
  EXPECT_FALSE(Link());
  g_obtain_link_block = std::malloc;
  EXPECT_EQ(OsFixture::console(), "\r! Not enough memory\n");
  EXPECT_TRUE(Headers() == before);
}

// Another program may change a header while the area is linked. Each link
// field is written only when its value differs from what was read: a field
// that keeps its value is never written back, so what the other program put
// there between the reading pass and the write-back stays.
TEST_F(JamAreaTest, FieldThatKeepsItsValueIsNotWrittenOverAnotherWriter) {
  // 1 Hello gets a new Reply1st only, 2 Re: Hello a new ReplyNext only,
  // 3 Alone a new ReplyTo only, 4 Other nothing.
  Make(BuildJamImage({M("Hello"), M("Re: Hello", 1, 0, 9), M("Alone", 7),
                      M("Other")}));
  struct Field {
    std::size_t message;
    std::size_t at;  // ReplyTo (24), Reply1st (28) or ReplyNext (32)
    std::uint32_t other_writer;
    std::uint32_t after;
  };
  static const Field kFields[] = {
      {0, 24, 0x5151, 0x5151}, {0, 28, 0x5252, 2},      {0, 32, 0x5353, 0x5353},
      {1, 24, 0x5454, 0x5454}, {1, 28, 0x5555, 0x5555}, {1, 32, 0x5656, 0},
      {2, 24, 0x5757, 0},      {2, 28, 0x5858, 0x5858}, {2, 32, 0x5959, 0x5959},
      {3, 24, 0x5a5a, 0x5a5a}, {3, 28, 0x5b5b, 0x5b5b}, {3, 32, 0x5c5c, 0x5c5c},
  };
  std::vector<ConcurrentStore> stores;
  for (const Field& f : kFields) {
    stores.push_back(
        {headers_.data() + image_.offset[f.message] + f.at, f.other_writer});
  }
  // The other writer comes just before the write-back.
  StoreBeforeGuardedCall(3, stores);
  ASSERT_TRUE(Link()) << OsFixture::console();
  EXPECT_EQ(GuardedCalls(), 3);
  EXPECT_EQ(changed_, 3u);
  const std::string after = Headers();
  for (const Field& f : kFields) {
    SCOPED_TRACE("message " + std::to_string(f.message) + ", field " +
                 std::to_string(f.at));
    EXPECT_EQ(GetLe32At(after, image_.offset[f.message] + f.at), f.after);
  }
}

TEST_F(JamAreaTest, MemoryFaultsAreReportedByPhase) {
  Make(BuildJamImage({M("Hello"), M("Re: Hello")}));
  const std::string before = Headers();
  static int calls;
  static int fault_at;
  g_os.guard_memory_faults = [](void (*fn)(void*), void* context) {
    if (++calls == fault_at) return GuardResult::kFault;
    fn(context);
    return GuardResult::kOk;
  };
  // Calls: the file header, the message headers, the write-back.
  for (fault_at = 1; fault_at <= 3; ++fault_at) {
    SCOPED_TRACE(fault_at);
    calls = 0;
    EXPECT_FALSE(Link());
    EXPECT_EQ(OsFixture::console(),
              fault_at < 3
                  ? "\r! Error reading AREA. Area is possibly damaged\n"
                  : "\r! Error updating area AREA\n");
    EXPECT_TRUE(Headers() == before);
  }
}

}  // namespace
}  // namespace test
}  // namespace skeindo
