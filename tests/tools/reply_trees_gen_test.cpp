// The reply-tree areas of the generator: the shape of the quoted replies
// (header naming the original's time and writer, quote lines behind its
// writer's initials), the true parents it records, the share of replies
// without REPLY; and sqscore, which measures links against those parents.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/manifest.h"
#include "tools/random_area.h"
#include "tools/reply_text.h"
#include "tools/squish_reader.h"
#include "tools/squish_writer.h"
#include "tools/tree_score.h"

namespace skeindo {
namespace test {
namespace {

std::vector<std::string> TextLines(const std::string& body) {
  std::vector<std::string> lines;
  std::istringstream in(body);
  std::string line;
  while (std::getline(in, line, '\r')) lines.push_back(line);
  return lines;
}

// A quote line: up to 3 blanks, up to 6 non-blank bytes, then ">". *prefix
// receives the bytes before the first ">", without the blanks; *rest what
// follows the ">" run and one blank.
bool QuoteLine(const std::string& line, std::string* prefix, std::string* rest,
               std::size_t* marks) {
  std::size_t at = 0;
  while (at < line.size() && at < 3 && line[at] == ' ') ++at;
  const std::size_t start = at;
  while (at < line.size() && at - start < 6 && line[at] != ' ' &&
         line[at] != '>') {
    ++at;
  }
  if (at >= line.size() || line[at] != '>') return false;
  *prefix = line.substr(start, at - start);
  *marks = 0;
  while (at < line.size() && line[at] == '>') ++at, ++*marks;
  if (at < line.size() && line[at] == ' ') ++at;
  *rest = line.substr(at);
  return true;
}

std::string Folded(std::string value) {
  const std::size_t b = value.find_first_not_of(' ');
  const std::size_t e = value.find_last_not_of(' ');
  value = b == std::string::npos ? "" : value.substr(b, e - b + 1);
  for (char& c : value) c = static_cast<char>(std::tolower(c));
  return value;
}

std::vector<SquishMessage> TreeArea(std::uint32_t seed, unsigned no_reply) {
  RandomAreaOptions o;
  o.seed = seed;
  o.messages = 3000;
  o.subject_pool = 300;
  o.reply_percent = 70;
  o.reply_trees = true;
  o.missing_reply_percent = no_reply;
  o.body_max = 600;
  std::vector<SquishMessage> messages;
  AreaLayout layout;
  MakeRandomArea(o, &messages, &layout);
  return messages;
}

TEST(ReplyTreesGenTest, QuotedRepliesNameTheirOriginal) {
  const std::vector<SquishMessage> messages = TreeArea(5, 25);
  std::size_t replies = 0, quoting = 0, timed = 0, cyrillic = 0, bare = 0,
              nested = 0, prefixed = 0, quoting_topics = 0;
  for (const SquishMessage& m : messages) {
    SCOPED_TRACE(m.umsgid);
    ASSERT_NE(m.true_parent, 0u);
    const std::vector<std::string> lines = TextLines(m.body);
    std::size_t first_quote = lines.size();
    std::vector<std::string> prefixes, quoted_text;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k].rfind("---", 0) == 0) break;
      std::string prefix, rest;
      std::size_t marks = 0;
      if (!QuoteLine(lines[k], &prefix, &rest, &marks)) continue;
      if (first_quote == lines.size()) first_quote = k;
      std::string inner_prefix, inner_rest;
      std::size_t inner_marks = 0;
      if (marks > 1 || QuoteLine(rest, &inner_prefix, &inner_rest, &inner_marks)) {
        ++nested;
        continue;
      }
      prefixes.push_back(prefix);
      quoted_text.push_back(rest);
    }
    if (m.true_parent == kNewTopic) {
      quoting_topics += first_quote < lines.size();
      continue;
    }
    if (m.true_parent == kParentElsewhere) continue;
    ASSERT_LE(m.true_parent, messages.size());
    const SquishMessage& parent = messages[m.true_parent - 1];
    ++replies;
    prefixed += Folded(m.subject).rfind("re", 0) == 0;
    // A REPLY, when written, names the original's MSGID.
    if (!m.reply.empty()) {
      EXPECT_EQ(Folded(m.reply), Folded(parent.msgid));
    }
    if (first_quote == lines.size()) continue;
    ++quoting;
    // A time in the quote header (the lines before the first quote) is the
    // original's, on a line that names its writer.
    const std::string time = ClockTime(WrittenMinutes(parent.umsgid));
    for (std::size_t k = first_quote > 6 ? first_quote - 6 : 0;
         k < first_quote; ++k) {
      if (lines[k].find(':') == std::string::npos) continue;
      if (lines[k].find(time) != std::string::npos) {
        EXPECT_NE(lines[k].find(parent.from), std::string::npos) << lines[k];
        ++timed;
      }
    }
    // Level-1 quote lines carry the original's initials (in either
    // alphabet) or ">" alone, and quote its own words.
    const std::string all = QuoteInitials(parent.from, true);
    const std::string ends = QuoteInitials(parent.from, false);
    std::string all_cyr, ends_cyr;
    CyrillicLookAlike(all, &all_cyr);
    CyrillicLookAlike(ends, &ends_cyr);
    for (std::size_t q = 0; q < prefixes.size(); ++q) {
      const std::string& p = prefixes[q];
      EXPECT_TRUE(p.empty() || p == all || p == ends ||
                  (!all_cyr.empty() && p == all_cyr) ||
                  (!ends_cyr.empty() && p == ends_cyr))
          << "prefix " << p << " for " << parent.from;
      cyrillic += !p.empty() && static_cast<unsigned char>(p[0]) >= 0x80;
      bare += p.empty();
      EXPECT_NE(parent.body.find(quoted_text[q] + "\r"), std::string::npos)
          << quoted_text[q];
    }
  }
  // Every kind is there in a few thousand messages.
  EXPECT_GT(replies, 1500u);
  EXPECT_GT(quoting, replies * 8 / 10);
  EXPECT_GT(timed, quoting / 2);
  EXPECT_GT(cyrillic, 50u);
  EXPECT_GT(bare, 50u);
  EXPECT_GT(nested, 50u);
  EXPECT_GT(quoting_topics, 10u);
  EXPECT_GT(prefixed, replies * 3 / 10);
  EXPECT_LT(prefixed, replies * 5 / 10);
}

TEST(ReplyTreesGenTest, NoReplyShareAndTrueParentsInTheManifest) {
  const struct {
    unsigned no_reply;
    double low, high;  // share of in-area replies that carry a REPLY
  } cases[] = {{0, 0.93, 1.0}, {25, 0.68, 0.80}, {100, 0.0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.no_reply);
    const std::vector<SquishMessage> messages = TreeArea(9, c.no_reply);
    std::size_t replies = 0, with_reply = 0;
    for (const SquishMessage& m : messages) {
      if (m.true_parent == kNewTopic || m.true_parent == kParentElsewhere) {
        continue;
      }
      ++replies;
      with_reply += !m.reply.empty();
    }
    const double share = static_cast<double>(with_reply) / replies;
    EXPECT_GE(share, c.low);
    EXPECT_LE(share, c.high);

    // The manifest carries the true parents through a write and a read.
    std::ostringstream out;
    WriteManifest(out, messages);
    std::istringstream in(out.str());
    std::vector<SquishMessage> read;
    std::string error;
    ASSERT_TRUE(ReadManifest(in, &read, &error)) << error;
    ASSERT_EQ(read.size(), messages.size());
    for (std::size_t k = 0; k < read.size(); ++k) {
      EXPECT_EQ(read[k].true_parent, messages[k].true_parent) << k;
    }
  }
}

TEST(ReplyTreesGenTest, ScoreCountsEachOutcome) {
  // Six messages: 2 answers 1, 3 answers 2, 4 answers 1, 5 is a new topic,
  // 6 answers a message not in the area. Linked: 2 under 1 (found), 3 under
  // 1 (wrong), 4 a root, 5 under 1 (hung), 6 under 2.
  SquishArea area;
  std::vector<SquishMessage> recorded(6);
  const std::uint32_t truth[] = {kNewTopic, 1, 2, 1, kNewTopic,
                                 kParentElsewhere};
  const std::uint32_t links[] = {0, 101, 101, 0, 101, 102};
  for (std::uint32_t k = 0; k < 6; ++k) {
    AreaMessage m;
    m.umsgid = 101 + k;
    m.frame_ok = true;
    m.reply_to = links[k];
    m.reply = k == 2 ? "" : "2:5020/1 0000000" + std::to_string(k);
    area.messages.push_back(m);
    recorded[k].true_parent = truth[k];
  }
  TreeScore score;
  std::string error;
  ASSERT_TRUE(ScoreReplyTrees(area, recorded, &score, &error)) << error;
  EXPECT_EQ(FormatTreeScore("A", score),
            "A: 6 messages\n"
            "replies 3: parent found 1 (33.3 %), made roots 1, under a wrong "
            "parent 1\n"
            "  without REPLY 1: parent found 0 (0.0 %), made roots 0, under a "
            "wrong parent 1\n"
            "new topics 2: hung 1\n"
            "replies to messages not in the area 1: given a parent 1\n");
  EXPECT_EQ(FormatTreeScoreTsv("A", score),
            "A\t6\t3\t1\t1\t1\t1\t0\t0\t1\t2\t1\t1\t1\n");

  recorded.pop_back();
  EXPECT_FALSE(ScoreReplyTrees(area, recorded, &score, &error));
  EXPECT_EQ(error, "the area has 6 messages, the manifest 5");
  recorded.assign(6, SquishMessage());
  EXPECT_FALSE(ScoreReplyTrees(area, recorded, &score, &error));
}

TEST(ReplyTreesGenTest, SqscoreReadsEveryFormatAndOptionsAreChecked) {
  // Without bogus links nothing is linked yet: every reply is a root.
  for (const char* format : {"squish", "jam", "msg"}) {
    SCOPED_TRACE(format);
    ScopedTempDir dir;
    ProgramResult r = RunProgram(
        ProgramPath("sqgen"),
        {"-F", format, "-n", "200", "-s", "3", "-r", "70", "-b", "0",
         "--trees", "-w", "m.txt", "area"},
        dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    r = RunProgram(ProgramPath("sqscore"), {"-T", "m.txt", "area"},
                   dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::vector<std::string> fields;
    std::istringstream in(r.output);
    std::string field;
    while (std::getline(in, field, '\t')) fields.push_back(field);
    ASSERT_EQ(fields.size(), 14u) << r.output;
    EXPECT_EQ(fields[1], "200");
    EXPECT_EQ(fields[3], "0");            // found
    EXPECT_EQ(fields[4], fields[2]);      // every reply a root
    EXPECT_EQ(fields[11], "0");           // no new topic hung
  }
  ScopedTempDir dir;
  EXPECT_EQ(RunProgram(ProgramPath("sqscore"), {"m.txt"}, dir.path()).exit_code,
            2);
  const struct {
    std::vector<std::string> args;
    const char* why;
  } usage[] = {
      {{"-R", "5", "A"}, "sqgen: -R needs --trees\n"},
      {{"--trees", "--no-reply=101", "A"}, "sqgen: bad no-reply share\n"},
  };
  for (const auto& c : usage) {
    SCOPED_TRACE(c.why);
    const ProgramResult r = RunProgram(ProgramPath("sqgen"), c.args, dir.path());
    EXPECT_EQ(r.exit_code, 2);
    // The first line, its line end as "\n" (Windows writes "\r\n").
    std::string first = r.output.substr(0, r.output.find('\n'));
    if (!first.empty() && first.back() == '\r') first.pop_back();
    EXPECT_EQ(first + "\n", c.why);
  }
}

}  // namespace
}  // namespace test
}  // namespace skeindo
