// LinkSquishArea with reply trees (-m) on small areas, each showing one rule,
// and on random areas against the rule worked out plainly (tools/tree_rule.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "linking/link_buffer.h"
#include "linking/squish/squish_area.h"
#include "platform/settings.h"
#include "tests/linking/squish/squish_fixture.h"
#include "tests/support/squish_messages.h"
#include "tools/chain_rule.h"
#include "tools/random_area.h"
#include "tools/tree_rule.h"

namespace skeindo {
namespace test {
namespace {

// A message with kludges: msgid "" gives the writer's default, "-" none.
SquishMessage K(std::uint32_t umsgid, const std::string& subject,
                const std::string& msgid, const std::string& reply = "") {
  SquishMessage m = Msg(umsgid, subject);
  if (msgid == "-") {
    m.omit_msgid = true;
  } else {
    m.msgid = msgid;
  }
  m.reply = reply;
  return m;
}

// The same message written by `from` to `to`.
SquishMessage By(SquishMessage m, const std::string& from,
                 const std::string& to) {
  m.from = from;
  m.to = to;
  return m;
}

// A message whose control information is given as it stands.
SquishMessage Raw(std::uint32_t umsgid, const std::string& subject,
                  const std::string& control) {
  SquishMessage m = Msg(umsgid, subject);
  m.raw_control = control;
  return m;
}

// Fixture for linking with g_settings.ReplyTrees on. A test makes an area with Make, links it, and
// compares the links in data_ with a table or with the plain rule. Key length 15 and no folding
// come from the base constructor unless a test sets others.
class SquishTreeTest : public SquishFixture {
 protected:
  SquishTreeTest() { g_settings.ReplyTrees = true; }

  std::uint32_t Slot(std::size_t message, std::size_t slot) const {
    // Slots run from 0 to 8, four bytes each; slot 0 is the same field that FirstReply reads.
    return sq::Get32(data_.data() + Offset(message) + sq::kFrameHeaderSize +
                     sq::kMsgReplies + 4 * slot);
  }

  // Links with -m; checks the result against the plain rule (every byte),
  // the changed count, and that a second run changes nothing.
  void LinkAndCheckRule() {
    // Link edits data_ in place, so the starting bytes are copied first; both the expected result
    // and the changed count are worked out from this copy.
    const std::string before = Data();
    std::string expected, error;
    ASSERT_TRUE(ExpectedTreeData(before, image_.index, LinkKeyRoom(),
                                 g_settings.FoldRussian, &expected, &error))
        << error;
    std::uint32_t messages_changed = 0;
    for (std::uint32_t offset : image_.frame_offsets) {
      const std::size_t links = offset + sq::kFrameHeaderSize + sq::kMsgReplyTo;
      // The 40 bytes are ReplyTo, 4, and nine reply slots, 9 * 4 = 36. A message counts once
      // however many of these fields differ.
      if (before.compare(links, 40, expected, links, 40) != 0) {
        ++messages_changed;
      }
    }
    // A dry run counts what the real one changes and writes nothing.
    g_settings.DryRun = true;
    // The dry run comes first, while the links are still those of the starting area. As it must
    // leave data_ untouched, the real run starts from the same bytes and has to report the same
    // count.
    ASSERT_TRUE(Link()) << OsFixture::console();
    g_settings.DryRun = false;
    EXPECT_EQ(changed_, messages_changed) << "dry run";
    EXPECT_TRUE(Data() == before) << "dry run";
    ASSERT_TRUE(Link()) << OsFixture::console();
    EXPECT_EQ(changed_, messages_changed);
    EXPECT_TRUE(Data() == expected) << "the linked area breaks the tree rule";
    ASSERT_TRUE(Link());
    EXPECT_EQ(changed_, 0u);
  }
};

TEST_F(SquishTreeTest, Rules) {
  // One root with twelve direct replies, 2 to 13, three more than the nine slots hold. The slots
  // list 2 to 10; 11, 12 and 13 still get ReplyTo 1. Those with the subject "My vote" can be tied
  // to the poll only by their REPLY.
  std::vector<SquishMessage> many;
  many.push_back(K(1, "Poll", "1:1/1 00000001"));
  for (std::uint32_t i = 2; i <= 13; ++i) {
    many.push_back(K(i, i % 2 ? "Re: Poll" : "My vote", "", "1:1/1 00000001"));
  }
  std::vector<std::uint32_t> many_parents(13, 1);
  many_parents[0] = 0;

  // A parent of 0 marks a root. In these tables the umsgids rise with the message order, which the
  // slot check below relies on.
  struct Case {
    const char* label;
    std::vector<SquishMessage> messages;
    // ReplyTo of each message after linking, in message order.
    std::vector<std::uint32_t> parents;
  } cases[] = {
      {"parent by REPLY, edited subjects",
       {K(10, "Modems", "2:1/1 0a"), K(11, "Speed", "2:1/2 0b", "2:1/1 0a"),
        K(12, "Re: Modems", "2:1/3 0c", "2:1/2 0b"),
        K(13, "Re: Modems", "2:1/4 0d", "2:1/1 0a")},
       {0, 10, 11, 10}},
      {"two threads of one subject stay apart",
       {K(1, "Hello", "2:1/1 1"), K(2, "Hello", "2:1/2 2"),
        K(3, "Re: Hello", "2:1/3 3", "2:1/1 1"),
        K(4, "Re: Hello", "2:1/4 4", "2:1/2 2")},
       {0, 0, 1, 2}},
      {"a monthly posting with a MSGID: each a new topic",
       {K(1, "Echo rules", "2:1/1 1"), K(2, "Re: Echo rules", "2:1/2 2"),
        K(3, "Echo rules", "2:1/1 3"), K(4, "Echo rules", "2:1/1 4")},
       {0, 1, 0, 0}},
      {"new topics without a MSGID",
       {K(1, "Help", "-"), K(2, "Help", "-"), K(3, "Help!", "-")},
       {0, 0, 0}},
      {"REPLY naming nothing, with or without a prefix: the subject",
       {K(1, "Q", "2:1/1 1"), K(2, "Q", "2:1/1 2", "2:9/9 gone"),
        K(3, "Re: Q", "2:1/1 3", "2:9/9 gone too")},
       {0, 1, 2}},
      {"empty keys make no parent by subject",
       {K(1, "", "-"), K(2, "Re:", "-"), K(3, "   ", "2:1/1 3", "2:9/9 x"),
        K(4, "Re: ", "2:1/1 4")},
       {0, 0, 0, 0}},
      {"a second thread of the subject: a reply by addressee",
       {By(K(1, "Help", "2:1/1 1"), "Anna Berg", "All"),
        By(K(2, "Re: Help", "2:1/2 2", "2:1/1 1"), "Bob", "Anna Berg"),
        By(K(3, "Help", "2:1/3 3"), "Carl", "All"),
        By(K(4, "Re: Help", "2:1/4 4"), "Dave", "Carl"),
        By(K(5, "Re: Help", "-"), "Eve", "anna berg")},
       {0, 1, 0, 3, 1}},
      {"a dialog without REPLY kludges",
       {By(K(1, "Modem", "-"), "Anna", "All"),
        By(K(2, "Re: Modem", "-"), "Bob", "Anna"),
        By(K(3, "Re: Modem", "-"), "Anna", "Bob"),
        By(K(4, "Re: Modem", "-"), "Carl", "All"),
        By(K(5, "Re: Modem", "-"), "Bob", "Anna"),
        By(K(6, "Re: Modem", "-"), "Anna", "Bob")},
       // 4 matches nobody: the nearest; 5 answers Anna's 3, 6 Bob's 5.
       {0, 1, 2, 3, 3, 5}},
      {"names in another case and with blanks",
       {By(K(1, "Linux", "-"), "Ivan Petrov", "All"),
        By(K(2, "Re: Linux", "-"), "Olga", "All"),
        By(K(3, "Re: Linux", "-"), "Pete", " IVAN petrov  ")},
       {0, 1, 1}},
      {"duplicate MSGIDs: the lowest umsgid is meant",
       {K(5, "A", "2:1/1 dup"), K(6, "B", "2:1/1 dup"),
        K(7, "C", "2:1/2 7", "2:1/1 dup")},
       {0, 0, 5}},
      {"a circle is cut at its lowest umsgid",
       {K(20, "X", "2:1/1 a", "2:1/1 b"), K(21, "Y", "2:1/1 b", "2:1/1 a")},
       {0, 20}},
      {"cut circle falls back to the subject",
       {K(30, "X", "-"), K(31, "Re: X", "2:1/1 a", "2:1/1 b"),
        K(32, "Z", "2:1/1 b", "2:1/1 a")},
       {0, 30, 31}},
      {"no kludges: a reply by its prefix, a new topic stays a root",
       {K(1, "Q", "-"), K(2, "Re: Q", "-"), K(3, "W", "-"), K(4, "Q", "-"),
        K(5, "Re: Q", "-")},
       {0, 1, 0, 0, 4}},
      {"REPLY naming a message not in the area: subject fallback",
       {K(1, "Q", "2:1/1 1"), K(2, "Re: Q", "2:1/1 2", "2:9/9 gone")},
       {0, 1}},
      {"reply before its original",
       {K(40, "Re: News", "2:1/2 2", "2:1/1 1"), K(41, "News", "2:1/1 1"),
        K(42, "Re: News", "2:1/3 3")},
       // 41 may not hang under its own reply 40; 42 by subject under 41.
       {41, 0, 41}},
      {"more than nine children", many, many_parents},
      {"kludge variants and blanks",
       {Raw(1, "A", "\x01MSGID:2:1/1 ABCDEF01\r"),
        Raw(2, "B",
            "\x01PID: x\x01REPLY:   2:1/1  abcdef01 \t\x01MSGID: 2:1/2 2"),
        Raw(3, "C", std::string("\x01MSGID: 2:1/3 3\0\x01REPLY: 2:1/2 2", 31)),
        Raw(4, "D", "\x01msgid: 2:1/4 4\x01reply: 2:1/1 abcdef01"),
        Raw(5, "E", "\x01REPLY: 2:1/3 3\x01REPLY: 2:1/1 abcdef01"),
        Raw(6, "F", "\x01MSGID: \"a b\"\" c\" 1\x01REPLY: \"a b\"\" c\" 1")},
       // 6 answers itself: a circle of one, and F has no earlier subject.
       {0, 1, 2, 0, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Make(c.messages);
    LinkAndCheckRule();
    // Child lists are derived from the parent table, not given by hand. For parents 0, 10, 11, 10
    // of messages 10 to 13, message 10 gets 11 and 13, and message 11 gets 12. Roots collect under
    // key 0, which no umsgid here uses.
    std::map<std::uint32_t, std::vector<std::uint32_t>> children;
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(ReplyTo(Offset(i)), c.parents[i]) << "message " << i + 1;
      children[c.parents[i]].push_back(c.messages[i].umsgid);
    }
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      // A message without children gets an empty list from the lookup. The resize then pads it
      // with zeros to nine, or cuts a longer one to its first nine umsgids, so unused slots are
      // checked as well as filled ones.
      std::vector<std::uint32_t> list = children[c.messages[i].umsgid];
      list.resize(9, 0);
      for (std::size_t s = 0; s < 9; ++s) {
        EXPECT_EQ(Slot(i, s), list[s]) << "message " << i + 1 << " slot " << s;
      }
    }
  }
}

// All four messages count as changed: 1 gains the replies 2 and 3, those two gain parent 1, and 4
// only loses its stale slot.
TEST_F(SquishTreeTest, DryRunCountsAndWritesNothing) {
  std::vector<SquishMessage> messages = {
      K(1, "A", "2:1/1 1"), K(2, "B", "2:1/1 2", "2:1/1 1"),
      K(3, "C", "2:1/1 3", "2:1/1 1"), K(4, "D", "-")};
  messages[3].other_replies[7] = 99;  // only a stale last slot to clear
  Make(messages);
  const std::string before = Data();
  g_settings.DryRun = true;
  ASSERT_TRUE(Link()) << OsFixture::console();
  EXPECT_EQ(changed_, 4u);
  EXPECT_TRUE(Data() == before);
  g_settings.DryRun = false;
  ASSERT_TRUE(Link());
  EXPECT_EQ(changed_, 4u);
  EXPECT_EQ(Slot(0, 1), 3u);
  EXPECT_EQ(Slot(3, 8), 0u);
}

TEST_F(SquishTreeTest, DamagedControlInformationIsReadWithinBounds) {
  // Message 3 answers 1 by its REPLY, the last kludge of its frame; where
  // the REPLY is cut off, 3 falls back to the subject chain under 2.
  std::vector<SquishMessage> messages = {
      K(1, "T", "2:1/1 1"), K(2, "Re: T", "2:1/2 2"),
      K(3, "Re: T", "2:1/3 3", "2:1/1 1")};
  Make(messages);
  const std::string good = Data();
  const std::size_t frame = Offset(2);
  const std::size_t clen_at = frame + sq::kFrameClen;
  const std::uint32_t clen = sq::Get32(good, clen_at);
  // The control text follows the message header and is clen bytes long. The REPLY comes last in
  // it, so a cut two bytes before this end damages that kludge and leaves no usable reference to
  // message 1.
  const std::size_t control_end =
      frame + sq::kFrameHeaderSize + sq::kMsgHeaderSize + clen;
  struct Case {
    const char* label;
    std::string data;
    std::uint32_t parent;
  } cases[] = {
      // The text's NUL inside the frame still ends the value.
      {"clen past the frame", good, 1},
      {"clen of 4 GiB", good, 1},
      {"message length cuts the REPLY", good, 2},
      {"file ends inside the REPLY", good.substr(0, control_end - 2), 2},
      {"frame length shorter than the message header", good, 2},
  };
  // The entries are damaged by index, so their order in the table matters; the fourth was already
  // cut in its initializer. This clen is one more than the whole frame length.
  sq::Put32(&cases[0].data, clen_at,
            sq::Get32(good, frame + sq::kFrameLength) + 1);
  // The largest 32-bit value: a sum of offset and clen kept in 32 bits could wrap round and slip
  // past a bounds check.
  sq::Put32(&cases[1].data, clen_at, 0xFFFFFFFF);
  sq::Put32(&cases[2].data, frame + sq::kFrameMsgLength,
            static_cast<std::uint32_t>(sq::kMsgHeaderSize + clen - 2));
  // A frame this short leaves no room for control information, so only the subject can link
  // message 3, yet its link fields are still expected to be written.
  sq::Put32(&cases[4].data, frame + sq::kFrameLength, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Fresh bytes for each case also undo the links of the previous one. The index file stays as
    // Make wrote it, and Offset still applies since no frame moves.
    SetData(c.data);
    std::string expected, error;
    ASSERT_TRUE(
        ExpectedTreeData(c.data, image_.index, 15, false, &expected, &error))
        << error;
    ASSERT_TRUE(Link()) << OsFixture::console();
    EXPECT_EQ(ReplyTo(Offset(2)), c.parent);
    EXPECT_TRUE(Data() == expected);
  }
}

// Without kludges and with one writer and one addressee everywhere, a
// message that calls itself a reply hangs under the message before it in its
// subject chain; every other message is a root.
TEST_F(SquishTreeTest, WithoutKludgesRepliesFollowTheSubjectChains) {
  std::mt19937 random(1312);
  for (int round = 0; round < 40; ++round) {
    RandomAreaOptions o;
    o.seed = random();
    o.messages = 1 + random() % 300;
    o.subject_pool = 1 + random() % 30;
    o.bogus_percent = 30;
    o.shuffle = true;
    o.odd_subjects = random() % 2 == 0;
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<SquishMessage> messages;
    AreaLayout layout;
    MakeRandomArea(o, &messages, &layout);
    for (SquishMessage& m : messages) {
      m.omit_msgid = random() % 2 == 0;  // a MSGID alone links nothing
      if (random() % 10 == 0) m.other_replies[random() % 8] = random();
      // Equal names on all messages leave the addressee no power to pick a parent, so the choice
      // falls to the nearest earlier message of the subject.
      m.from = "Sysop";
      m.to = "All";
    }
    Make(messages, layout);
    // Chain links of the same area serve as the reference for the trees. Make runs again
    // afterwards because Link changed data_ in place.
    g_settings.ReplyTrees = false;
    ASSERT_TRUE(Link());
    const std::string chains = Data();
    Make(messages, layout);
    g_settings.ReplyTrees = true;
    ASSERT_TRUE(Link());
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const std::size_t links = Offset(i) + sq::kFrameHeaderSize + sq::kMsgReplyTo;
      std::string subject = messages[i].subject;
      subject.resize(72, '\0');  // the field as written
      // Both conditions are needed: a prefix with nothing after it, such as "Re:", gives an empty
      // key, and an empty key makes no parent.
      const bool reply = ReferenceReplyPrefix(subject) &&
                         !ReferenceSubjectKey(subject, 15, false).empty();
      // With Q, Re: Q, Q, Re: Q as 1, 2, 4, 5 the chain run gives 0, 1, 2, 4. The tree run must
      // give 0, 1, 0, 4, as 4 has no prefix. A prefixed message that opens its chain gets 0 in
      // both.
      EXPECT_EQ(reply ? sq::Get32(chains, links) : 0u, ReplyTo(Offset(i)))
          << "message " << i + 1 << " \"" << subject << "\"";
    }
    std::string expected, error;
    // The rule is applied to the area already linked, which must therefore be its own expected
    // result. This also covers the reply slots, which the loop above does not read.
    ASSERT_TRUE(
        ExpectedTreeData(Data(), image_.index, 15, false, &expected, &error));
    EXPECT_TRUE(Data() == expected);
  }
}

TEST_F(SquishTreeTest, RandomTreesFollowTheRule) {
  std::mt19937 random(20261216);
  const unsigned kLengths[] = {1, 4, 15, 16, 72};
  for (int round = 0; round < 120; ++round) {
    RandomAreaOptions o = DrawAreaOptions(random, false);
    o.reply_trees = true;
    // Echomail texts of the usual length, and areas where no reply carries
    // a REPLY: the quotes decide.
    if (random() % 3 == 0) o.body_max = 3000;
    // About one round in three drops the REPLY from all replies; the others draw a share from 0 to
    // 100.
    o.missing_reply_percent = random() % 3 == 0 ? 100 : random() % 101;
    // Short lengths cut different subjects to the same key, at length 1 to a single byte, so
    // unrelated messages fall into one subject chain.
    const unsigned link_length = kLengths[random() % 5];
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<SquishMessage> messages;
    AreaLayout layout;
    MakeRandomArea(o, &messages, &layout);
    BuildSubjectKeyTable(false);
    SetLinkRecordSize(static_cast<int>(link_length));
    Make(messages, layout);
    LinkAndCheckRule();
  }
}

}  // namespace
}  // namespace test
}  // namespace skeindo
