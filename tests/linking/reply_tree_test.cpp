// The kludge-value comparison and the tree builder on their own, without a
// base format: tables of values and of small message sets.
#include "linking/reply_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "linking/kludge_value.h"
#include "linking/person_name.h"
#include "linking/quote_text.h"
#include "linking/radix_sort.h"
#include "tools/tree_rule.h"

namespace skeindo {
namespace {

const std::uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// Not an equality in the usual sense: an absent value (empty, blank or longer than
// kMaxKludgeValue) does not even equal itself, so two messages without a MSGID are not taken for
// one another.
bool Same(const std::string& a, const std::string& b) {
  return SameKludgeValue(Bytes(a), a.size(), Bytes(b), b.size());
}

TEST(KludgeValueTest, WhichValuesAreEqual) {
  struct Case {
    const char* label;
    std::string a, b;
    bool same;
  } cases[] = {
      {"identical", "2:5020/9999 1a2b3c4d", "2:5020/9999 1a2b3c4d", true},
      {"blanks around", "  2:5020/9999 1a2b3c4d \t", "2:5020/9999 1a2b3c4d",
       true},
      {"blank run between the fields", "2:5020/9999  \t 1a2b3c4d",
       "2:5020/9999 1a2b3c4d", true},
      {"serial number in upper case", "2:5020/9999 1A2B3C4D",
       "2:5020/9999 1a2b3c4d", true},
      {"other serial number", "2:5020/9999 1a2b3c4e", "2:5020/9999 1a2b3c4d",
       false},
      {"other address", "2:5020/9998 1a2b3c4d", "2:5020/9999 1a2b3c4d", false},
      {"address case counts", "x@Fidonet.org 12345678",
       "x@fidonet.org 12345678", false},
      {"domain kept", "2:5020/9999@fidonet 1a2b3c4d", "2:5020/9999 1a2b3c4d",
       false},
      {"fields not run together", "2:5020/99991a2b3c4d",
       "2:5020/9999 1a2b3c4d", false},
      {"single field, case counts", "ABC", "abc", false},
      {"single field", " abc ", "abc", true},
      {"quoted address keeps its blanks", "\"<a  b@c>\" 12345678",
       "\"<a b@c>\" 12345678", false},
      {"quoted address, blanks around",
       " \"<junk\"\" id \"\"@x>\"   22A75D09 ", "\"<junk\"\" id \"\"@x>\" 22a75d09",
       true},
      {"quote never closed", "\"a b  c", "\"a b  c", true},
      {"quote never closed, blanks after", "\"a b \t ", "\"a b", true},
      {"empty is absent", "", "", false},
      {"blanks are absent", "  \t", "  \t", false},
      {"longest taken", std::string(kMaxKludgeValue, 'x'),
       std::string(kMaxKludgeValue, 'x'), true},
      {"too long is absent", std::string(kMaxKludgeValue + 1, 'x'),
       std::string(kMaxKludgeValue + 1, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Same(c.a, c.b), c.same);
    EXPECT_EQ(Same(c.b, c.a), c.same);
    const std::uint64_t ha = KludgeValueHash(Bytes(c.a), c.a.size());
    const std::uint64_t hb = KludgeValueHash(Bytes(c.b), c.b.size());
    // Equal values must share a hash, since the tree builder is given the hashes and reaches the
    // values only through a callback. Nothing is asked of unequal values, which may collide.
    if (c.same) {
      EXPECT_EQ(ha, hb);
    }
    // Hash 0 stands for absent, and an absent value is just one that is not the same as itself. So
    // "" and kMaxKludgeValue + 1 letters must give 0, and kMaxKludgeValue letters must not.
    EXPECT_EQ(ha == 0, !Same(c.a, c.a));
  }
}

// A message of a builder case: its MSGID and REPLY values ("" for none), a
// subject ("Re: " in front stands for a reply prefix, the rest is the key),
// the author and addressee names, its text (lines end in CR) and the time it
// was written ("hh:mm", "" for none).
struct M {
  std::string msgid, reply, subject;
  // The defaults let a case stop after the subject. Cases are brace lists read by position, so a
  // new field belongs at the end.
  std::string from = "", to = "";
  std::string text = "";
  std::string written = "";
};

std::uint16_t Minutes(const std::string& clock) {
  return clock.empty() ? kNoTime : ClockTimeAt(Bytes(clock), clock.size());
}

// The quote source of a case: reads counted by message.
struct Source {
  const std::vector<M>* messages;
  std::vector<std::uint32_t> reads;
};

// The three Source functions are the callbacks of a QuoteSource: c is the Source set as its last
// member, p a message position.
std::uint16_t SourceWritten(void* c, std::uint32_t p) {
  return Minutes((*static_cast<Source*>(c)->messages)[p].written);
}
// Gives the author's initials in the coded form that PrefixesMayName takes, without adding to the
// count of text reads.
std::uint8_t SourceInitials(void* c, std::uint32_t p) {
  const M& m = (*static_cast<Source*>(c)->messages)[p];
  return InitialsCode(Bytes(m.from), m.from.size());
}
bool SourceRead(void* c, std::uint32_t p, MessageText* out) {
  auto* s = static_cast<Source*>(c);
  const M& m = (*s->messages)[p];
  ++s->reads[p];
  *out = {Bytes(m.from), m.from.size(), Bytes(m.text), m.text.size()};
  // The pointers in out lead into the case's own strings, not to copies, so they hold only while
  // the messages stay unchanged.
  return true;
}

// The blank counts: "Re:x" has no prefix. A subject shorter than four characters compares unequal,
// and "Re: " alone is a prefix with an empty key.
bool Prefixed(const M& m) { return m.subject.compare(0, 4, "Re: ") == 0; }

// Takes off one prefix at most: "Re: x" and "x" share the key x, while "Re: Re: x" keeps "Re: x".
// Two messages belong to one subject when these keys are equal, case included.
std::string KeyOf(const M& m) {
  return Prefixed(m) ? m.subject.substr(4) : m.subject;
}

struct Tree {
  // All three are indexed by message position and hold positions, or kNoMessage for no link. The
  // children of a message are its first_child, then that one's next_sibling and so on.
  std::vector<std::uint32_t> parent, first_child, next_sibling;
};

// Builds the tree of messages at positions 0..n-1; same_value compares the
// values themselves, so a hash collision could not hide a fault. `reads`,
// when given, gets the number of reads of each message's text.
Tree Build(const std::vector<M>& messages,
           std::vector<std::uint32_t>* reads = nullptr) {
  const auto n = static_cast<std::uint32_t>(messages.size());
  std::vector<std::uint64_t> msgid(n), reply(n);
  std::vector<std::uint32_t> prev(n, kNoMessage), from(n), to(n);
  std::vector<std::uint8_t> flags(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const M& m = messages[i];
    msgid[i] = KludgeValueHash(Bytes(m.msgid), m.msgid.size());
    reply[i] = KludgeValueHash(Bytes(m.reply), m.reply.size());
    from[i] = PersonNameHash(Bytes(m.from), m.from.size());
    to[i] = PersonNameHash(Bytes(m.to), m.to.size());
    flags[i] = Prefixed(m) ? kSubjectReplyPrefix : 0;
    // The empty key makes no chain (tree_layout.h).
    for (std::uint32_t j = i; j-- > 0 && !KeyOf(m).empty();) {
      // The search runs backwards from i - 1 and stops at the first hit, so prev is the nearest
      // earlier message of the subject and the links form a chain: subjects x, y, Re: x, x give
      // none, none, 0, 2.
      if (KeyOf(messages[j]) == KeyOf(m)) {
        prev[i] = j;
        break;
      }
    }
  }
  struct Context {
    const std::vector<M>* messages;
  } context = {&messages};
  // The order of the positions matters: the REPLY of the first is compared with the MSGID of the
  // second. Without captures the lambda converts to a plain function pointer, so the messages have
  // to come in through c.
  auto same = [](void* c, std::uint32_t replying, std::uint32_t named) {
    const auto& ms = *static_cast<Context*>(c)->messages;
    return Same(ms[replying].reply, ms[named].msgid);
  };
  Tree tree;
  // 7 is not the mark for no link, so an entry the builder fails to write does not pass for a root
  // or a message without children.
  tree.parent.assign(n, 7);
  tree.first_child.assign(n, 7);
  tree.next_sibling.assign(n, 7);
  // The size is in bytes and the buffer in 8-byte words, which aligns it for 64-bit values. The
  // extra word makes up for the division rounding down: 20 bytes become 3 words. It also keeps the
  // buffer from being empty for n = 0.
  std::vector<std::uint64_t> work(ReplyTreeWorkSize(n) / 8 + 1);
  Source source = {&messages, std::vector<std::uint32_t>(n)};
  const QuoteSource quotes = {SourceWritten, SourceInitials, SourceRead,
                              &source};
  ReplyTreeInput in = {n,           msgid.data(), reply.data(), prev.data(),
                       from.data(), to.data(),    flags.data(), same,
                       &context,    &quotes};
  ReplyTree out = {tree.parent.data(), tree.first_child.data(),
                   tree.next_sibling.data()};
  // Whatever in and out point to is a local or belongs to the caller, and has to stay alive and in
  // place during this call. The results land directly in the vectors of tree.
  BuildReplyTree(in, &out, work.data());
  if (reads != nullptr) *reads = source.reads;
  return tree;
}

// In an expected list, X marks a root, or a message without a child or a next sibling.
constexpr std::uint32_t X = kNoMessage;

// No case here sets a text or a time, so only REPLY, the subject chain and the names decide. A
// REPLY naming nothing falls back to the subject even without a prefix, while a message whose
// REPLY was cut out of a circle needs the prefix for that, and so does one without any REPLY.
TEST(ReplyTreeTest, Rules) {
  struct Case {
    const char* label;
    std::vector<M> messages;
    // A circle is cut at its lowest position: where 1 and 2 name each other, 1 loses its REPLY and
    // takes 0 by its prefix, and 2 keeps 1, hence X, 0, 1.
    std::vector<std::uint32_t> parent;
  } cases[] = {
      {"parent by REPLY across subjects",
       {{"a 1", "", "x"}, {"a 2", "a 1", "edited"}, {"a 3", "a 2", "y"}},
       {X, 0, 1}},
      {"no kludges: replies by their prefix, new topics stay roots",
       {{"", "", "x"},
        {"", "", "y"},
        {"", "", "Re: x"},
        {"", "", "x"},
        {"", "", "Re: y"},
        {"", "", "Re: x"}},
       {X, X, 0, X, 1, 3}},
      {"new topic with a MSGID, same subject: a root",
       {{"a 1", "", "Help"}, {"a 2", "", "Help"}},
       {X, X}},
      {"new topic without a MSGID, same subject: a root",
       {{"", "", "Help"}, {"", "", "Help"}},
       {X, X}},
      {"REPLY naming nothing, with a prefix: the subject",
       {{"a 1", "", "x"}, {"a 2", "b 7", "Re: x"}},
       {X, 0}},
      {"the empty key makes no parent by subject",
       {{"", "", ""},
        {"", "", "Re: "},
        {"a 3", "b 9", ""},
        {"a 4", "", "Re: "}},
       {X, X, X, X}},
      {"an earlier thread of the same subject: the addressee's",
       {{"a 1", "", "Help", "Anna", "All"},
        {"a 2", "a 1", "Re: Help", "Bob", "Anna"},
        {"a 3", "", "Help", "Carl", "All"},
        {"a 4", "", "Re: Help", "Dave", "Anna"}},
       {X, 0, X, 0}},
      {"a dialog: the addressee's message to this author",
       {{"", "", "T", "A", "All"},
        {"", "", "Re: T", "B", "A"},
        {"", "", "Re: T", "A", "B"},
        {"", "", "Re: T", "B", "A"},
        {"", "", "Re: T", "A", "All"},
        {"", "", "Re: T", "A", "B"}},
       // 4 matches nobody: the nearest; 5 answers B's 3, not A's own 4.
       {X, 0, 1, 2, 3, 3}},
      {"a reply to one of several authors",
       {{"", "", "T", "A", "All"},
        {"", "", "Re: T", "B", "All"},
        {"", "", "Re: T", "C", "All"},
        {"", "", "Re: T", "D", "B"}},
       {X, 0, 1, 1}},
      {"names in another case and with blanks",
       {{"", "", "T", "Ivan Petrov", "All"},
        {"", "", "Re: T", "Olga", "All"},
        {"", "", "Re: T", "Olga", " ivan PETROV \t"},
        {"", "", "Re: T", "IVAN PETROV", "olga "}},
       {X, 0, 0, 2}},
      {"nobody matching: the nearest",
       {{"", "", "T", "A", "All"},
        {"", "", "Re: T", "B", "All"},
        {"", "", "Re: T", "C", "Z"}},
       {X, 0, 1}},
      {"the addressee's message among its own descendants is passed over",
       {{"a 0", "a 2", "T", "A", "C"},
        {"", "", "Re: T", "B", "All"},
        {"a 2", "", "Re: T", "C", "A"}},
       // 0 answers 2 by REPLY and 1 hangs under 0: both descend from 2.
       {2, 0, X}},
      {"duplicate MSGID: the earliest is meant",
       {{"a 9", "", "p"}, {"a 9", "", "q"}, {"a 2", "a 9", "r"}},
       {X, X, 0}},
      {"REPLY naming nothing falls back to the subject",
       {{"a 1", "", "x"}, {"a 2", "b 7", "x"}, {"a 3", "b 7", "z"}},
       {X, 0, X}},
      {"reply before its original hangs under it",
       {{"a 2", "a 1", "x"}, {"a 1", "", "x"}},
       {1, X}},
      {"fallback skips its own descendants",
       {{"a 1", "", "x"}, {"a 2", "a 3", "x"}, {"a 3", "", "Re: x"}},
       // 2 may not take 1 (its child) and takes 0.
       {X, 2, 0}},
      {"circle of two: the earliest loses its parent",
       {{"a 1", "a 2", "x"}, {"a 2", "a 1", "y"}},
       {X, 0}},
      {"circle of two, then the subject chain by its prefix",
       {{"", "", "s"}, {"a 1", "a 2", "Re: s"}, {"a 2", "a 1", "s"}},
       {X, 0, 1}},
      {"circle of two without a prefix: its REPLY named a message",
       {{"", "", "s"}, {"a 1", "a 2", "s"}, {"a 2", "a 1", "s"}},
       {X, X, 1}},
      {"message answering itself",
       {{"", "", "s"}, {"a 1", "a 1", "Re: s"}},
       {X, 0}},
      {"circle of three with a tail",
       {{"a 1", "a 3", "x"},
        {"a 2", "a 1", "x"},
        {"a 3", "a 2", "x"},
        {"a 4", "a 2", "x"}},
       {X, 0, 1, 1}},
      {"circle entered from an earlier message: cut at its lowest",
       {{"a 1", "a 3", "x"}, {"a 2", "a 3", "y"}, {"a 3", "a 2", "z"}},
       {2, X, 1}},
      {"REPLY with blanks and upper-case serial",
       {{"2:5020/1 00ABCDEF", "", "x"}, {"a 2", " 2:5020/1   00abcdef ", "y"}},
       {X, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Build(c.messages).parent, c.parent);
  }
}

// Texts of the quote cases: two messages' own words, and replies quoting
// them.
const char kAnnText[] = "alpha beta gamma delta epsilon zeta eta\r";
const char kBobText[] = "one two three four five six seven\r";
// The first four of Ann's words make two shingles, both found in her own text and none in Bob's,
// well over the tenth that counts as shared.
const char kAnnQuoted[] = "alpha beta gamma delta";
// The header stands two lines above the quote, within the six lines searched for a time. Empty
// initials give a bare "> " line and an empty header a blank one, so each kind of evidence can be
// used by itself.
std::string Quote(const std::string& header, const std::string& initials,
                  const std::string& words) {
  return "Hello!\r\r" + header + "\r\r" + initials + "> " + words +
         "\r\rMy answer here.\r";
}

TEST(ReplyTreeTest, QuoteRules) {
  // Ann has the initials AL and the time 10:00, Bob BR and 11:00, and their texts have no word in
  // common. Where Bob stands between Ann and the reply, choosing Ann takes evidence, not distance.
  const M ann = {"", "", "T", "Ann Lee", "All", kAnnText, "10:00"};
  const M bob = {"", "", "T", "Bob Ray", "All", kBobText, "11:00"};
  // Neither MSGID nor REPLY, so the reply is placed by its quotes, its subject and the names
  // alone. The default addressee All matches neither author.
  auto reply = [](const std::string& subject, const std::string& text,
                  const std::string& to = "All") {
    return M{"", "", subject, "Cat Dee", to, text, "12:00"};
  };
  auto with = [](M m, const std::string& subject) {
    m.subject = subject;
    return m;
  };
  std::vector<M> far_back = {ann};
  for (int k = 0; k < 50; ++k) {
    // Each filler has its own subject, other initials and no time, so it joins no chain and offers
    // no evidence; it only adds distance.
    far_back.push_back({"", "", "filler " + std::to_string(k), "Dan", "All",
                        "nothing here at all\r", ""});
  }
  // Has to be copied before the replies are added, while the last element is still a filler.
  // Leaving that out puts Ann 50 places before the reply at 50; in far_back the reply is at 51,
  // one place too far.
  std::vector<M> near_back(far_back.begin(), far_back.end() - 1);
  far_back.push_back(reply("New", Quote("", "AL", kAnnQuoted)));
  near_back.push_back(reply("New", Quote("", "AL", kAnnQuoted)));
  std::vector<std::uint32_t> far_parents(52, X), near_parents(51, X);
  near_parents[50] = 0;

  struct Case {
    const char* label;
    std::vector<M> messages;
    // The conflict cases set two kinds of evidence against each other: a header with 11:00 points
    // to Bob and the words to Ann, and parent 1 shows that the time wins; Ann's words with Bob's
    // BR give 0, so words beat initials.
    std::vector<std::uint32_t> parent;
  } cases[] = {
      {"H: the header names the farther one's time",
       {ann, bob, reply("T", Quote("At 10:00, you wrote:", "", "zz yy xx"))},
       {X, X, 0}},
      {"T: the quoted words are the farther one's",
       {ann, bob, reply("T", Quote("", "", kAnnQuoted))},
       {X, X, 0}},
      {"I: the initials are the farther one's",
       {ann, bob, reply("T", Quote("", "AL", "zz yy xx"))},
       {X, X, 0}},
      {"H before T", {ann, bob, reply("T", Quote("11:00", "", kAnnQuoted))},
       {X, X, 1}},
      {"T before I", {ann, bob, reply("T", Quote("", "BR", kAnnQuoted))},
       {X, X, 0}},
      {"I before D",
       {ann, {"", "", "T", "Bob Ray", "Cat Dee", kBobText, ""},
        reply("T", Quote("", "AL", "zz yy xx"), "Bob Ray")},
       {X, X, 0}},
      {"equal evidence: D and A decide",
       {ann, {"", "", "T", "Al Lo", "All", kBobText, ""},
        reply("T", Quote("", "AL", "zz yy xx"), "Ann Lee")},
       {X, X, 0}},
      {"equal evidence: the nearest",
       {ann, {"", "", "T", "Al Lo", "All", kBobText, ""},
        reply("T", Quote("", "AL", "zz yy xx"))},
       {X, X, 1}},
      {"a subject edited mid-thread: T and I among the messages before",
       {ann, with(bob, "Other"), reply("New", Quote("", "AL", kAnnQuoted))},
       {X, X, 0}},
      {"... not T alone",
       {ann, with(bob, "Other"), reply("New", Quote("", "", kAnnQuoted))},
       {X, X, X}},
      {"... not I alone",
       {ann, with(bob, "Other"), reply("New", Quote("", "AL", "zz yy xx"))},
       {X, X, X}},
      {"... within the 50 messages before", near_back, near_parents},
      {"... not further back", far_back, far_parents},
      {"a new topic quoting another thread's message without initials",
       {ann, with(bob, "Other"),
        reply("New", Quote("On 10:00, Ann Lee wrote:", "", kAnnQuoted))},
       {X, X, X}},
      {"no evidence, no prefix: a root",
       {ann, bob, reply("T", Quote("", "", "zz yy xx"))},
       {X, X, X}},
      {"no evidence, a prefix: the addressee's",
       {ann, bob, reply("Re: T", Quote("", "", "zz yy xx"), "Ann Lee")},
       {X, X, 0}},
      {"no quote at all: as before",
       {ann, bob, reply("Re: T", "plain words\r")},
       {X, X, 1}},
      {"a REPLY naming a message is kept",
       {{"a 1", "", "T", "Ann Lee", "All", kAnnText, "10:00"},
        {"a 2", "", "T", "Bob Ray", "All", kBobText, ""},
        {"a 3", "a 2", "T", "Cat Dee", "All",
         Quote("10:00", "AL", kAnnQuoted), ""}},
       {X, X, 1}},
      {"a REPLY naming nothing: the quotes first",
       {ann, bob,
        {"a 3", "b 9", "T", "Cat Dee", "All", Quote("", "AL", "zz"), ""}},
       {X, X, 0}},
      {"its own descendants are no candidates",
       {{"a 0", "a 2", "T", "Ann Lee", "All", kAnnText, "10:00"},
        bob,
        {"a 2", "", "T", "Cat Dee", "All", Quote("10:00", "AL", kAnnQuoted),
         ""}},
       {2, X, X}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Build(c.messages).parent, c.parent);
  }
}

// One subject, every message quoting initials nobody has and words nobody
// wrote: each still reads only its own text, its nearest candidates and the
// messages of the window.
TEST(ReplyTreeTest, QuoteWorkIsBounded) {
  const std::uint32_t n = 300;
  std::string text = "x\r";
  // All these words are quoted, and a candidate's own quotes do not count as its text, so no
  // message offers shared words; nor does AL match ZQ.
  for (int line = 0; line < 600; ++line) text += "ZQ> w1 w2 w3 w4\r";
  // The same subject everywhere makes one chain of 300, so without a limit the last message alone
  // would have 299 candidates.
  std::vector<M> messages(n, M{"", "", "Re: T", "Ann Lee", "All", text, ""});
  std::vector<std::uint32_t> reads;
  const Tree t = Build(messages, &reads);
  std::uint64_t total = 0;
  for (std::uint32_t r : reads) total += r;
  // The lower limit shows that texts really are read; a builder that read nothing would meet the
  // upper one as well.
  EXPECT_GT(total, std::uint64_t{n} * kMaxSubjectCandidates / 2);
  // For each message: its own text once, the candidates of its subject and the window before it.
  EXPECT_LE(total, std::uint64_t{n} * (1 + kMaxSubjectCandidates + kQuoteWindow));
  // With no evidence the prefix decides, and as no addressee matches an author, the nearest
  // earlier message is taken: 298 for 299.
  EXPECT_EQ(t.parent[n - 1], n - 2);
}

// Crowded areas, against the rule worked out plainly (tools/tree_rule.h): few
// subjects, few names, MSGIDs shared and REPLYs to later messages, so that
// many candidates are passed over as descendants.
TEST(ReplyTreeTest, CrowdedAreasFollowThePlainRule) {
  // The seed is fixed and the output of mt19937 is set by the standard, so a round number in a
  // failure names the same area in every run. Adding or moving a draw changes the areas after it.
  std::mt19937 random(1917);
  const char* const kNames[] = {"Anna", "anna ", "Bob", "Carl", "All"};
  for (int round = 0; round < 300; ++round) {
    const std::uint32_t n = 1 + random() % 120;
    const std::uint32_t keys = 1 + random() % 4;
    // Ids run from 0 to ids - 1. A small range makes many messages share a MSGID; a wide one
    // leaves REPLYs that name nothing. A REPLY is drawn without regard to position, so it can name
    // its own message or a later one.
    const std::uint32_t ids = 1 + random() % (n + 1);
    std::vector<M> messages(n);
    std::vector<TreeRuleMessage> rule(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      M& m = messages[i];
      if (random() % 5 != 0) m.msgid = "a " + std::to_string(random() % ids);
      if (random() % 2 == 0) m.reply = "a " + std::to_string(random() % ids);
      const std::uint32_t key = random() % keys;
      m.subject = key == 0 ? "" : "s" + std::to_string(key);
      if (random() % 10 < 7) m.subject = "Re: " + m.subject;
      m.from = kNames[random() % 5];
      m.to = kNames[random() % 5];
      // The rule gets values from the reference functions, not the hashes Build makes, so a
      // mistake in the hashing is not shared by both sides.
      rule[i].msgid = ReferenceKludgeValue(m.msgid);
      rule[i].reply = ReferenceKludgeValue(m.reply);
      rule[i].key = KeyOf(m);
      rule[i].reply_prefix = Prefixed(m);
      rule[i].from = ReferencePersonName(m.from);
      rule[i].to = ReferencePersonName(m.to);
    }
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<long> expected = ReferenceTreeParents(rule);
    const Tree t = Build(messages);
    for (std::uint32_t i = 0; i < n; ++i) {
      // The reference marks a root with a negative number, which has to become kNoMessage before
      // the unsigned comparison.
      EXPECT_EQ(t.parent[i],
                expected[i] < 0 ? X : static_cast<std::uint32_t>(expected[i]))
          << "message " << i;
    }
  }
}

TEST(ReplyTreeTest, ChildrenInPositionOrder) {
  // 0 has children 2 and 5, 1 has 4, 2 has 3 (by its subject).
  const Tree t = Build({{"a 0", "", "x"},
                        {"a 1", "", "y"},
                        {"a 2", "a 0", "z"},
                        {"a 3", "", "Re: z"},
                        {"a 4", "a 1", "w"},
                        {"a 5", "a 0", "v"}});
  EXPECT_EQ(t.parent, (std::vector<std::uint32_t>{X, X, 0, 2, 1, 0}));
  // 0 lists 2, the lower of its two children; 5 is reached only through the next_sibling of 2.
  EXPECT_EQ(t.first_child, (std::vector<std::uint32_t>{2, 4, 3, X, X, X}));
  EXPECT_EQ(t.next_sibling, (std::vector<std::uint32_t>{X, X, 5, X, X, X}));
}

TEST(RadixSortTest, EqualsAStableSortByTheHighHalf) {
  std::mt19937 random(5);
  for (std::uint32_t n : {0u, 1u, 100u, 5000u, 70000u}) {
    // A spread of 1 makes all keys 0, so the order must stay as it was; 3000 gives about 23
    // entries a key among 70000; the last makes equal keys rare.
    for (std::uint32_t spread : {1u, 3000u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(std::to_string(n) + " entries, keys below " +
                   std::to_string(spread));
      std::vector<std::uint64_t> entries(n), temp(n);
      for (std::uint32_t i = 0; i < n; ++i) {
        // The key is the high half. The random low half takes no part in the order but tells
        // entries with equal keys apart, so a swap among them shows.
        entries[i] = (std::uint64_t{random() % spread} << 32) | random();
      }
      std::vector<std::uint64_t> expected = entries;
      std::stable_sort(expected.begin(), expected.end(),
                       [](std::uint64_t a, std::uint64_t b) {
                         return (a >> 32) < (b >> 32);
                       });
      SortByHigh32(entries.data(), n, temp.data());
      EXPECT_TRUE(entries == expected);
    }
  }
}

TEST(ReplyTreeTest, EmptyArea) {
  // With n = 0 the vectors are empty and their data() may be null; the builder must return without
  // reading or writing through them.
  const Tree t = Build({});
  EXPECT_TRUE(t.parent.empty());
}

}  // namespace
}  // namespace skeindo
