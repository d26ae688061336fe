// Random areas linked and checked against the chain rule worked out here
// independently: keys by a plain string function (no table), chains by a
// map from key to the sorted umsgids.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "linking/link_buffer.h"
#include "linking/squish/squish_area.h"
#include "linking/subject_key.h"
#include "tests/linking/squish/squish_fixture.h"
#include "tools/random_area.h"

namespace skeindo {
namespace test {
namespace {

// kFieldEnded is kept apart from kNoPrefix because the caller treats them differently: no prefix
// ends the stripping and leaves text for the key, while a field that ends inside a prefix makes
// the whole key empty.
enum class Match { kPrefix, kNoPrefix, kFieldEnded };

// Tries "Re:", "Re^<digits>:" or "Re[<digits>]:" (R and e of either case)
// at pos of the 72-byte field; on kPrefix, *length is its length.
Match MatchPrefix(const std::string& field, std::size_t pos,
                  std::size_t* length) {
  std::size_t i = pos;
  // -1: the field ended (no NUL in it); NUL and other bytes as they are.
  auto at = [&](std::size_t k) -> int {
    return k < field.size() ? static_cast<unsigned char>(field[k]) : -1;
  };
  auto digit = [](int c) { return c >= '0' && c <= '9'; };
  // The end of the field is tested before ok, so a prefix cut off by the last byte counts as
  // kFieldEnded even though its character test failed too. i moves on only after a match.
  auto expect = [&](bool ok) {
    if (at(i) < 0) return Match::kFieldEnded;
    if (!ok) return Match::kNoPrefix;
    ++i;
    return Match::kPrefix;
  };
  Match m;
  if ((m = expect(at(i) == 'R' || at(i) == 'r')) != Match::kPrefix) return m;
  if ((m = expect(at(i) == 'E' || at(i) == 'e')) != Match::kPrefix) return m;
  const int kind = at(i);
  if ((m = expect(kind == ':' || kind == '^' || kind == '[')) !=
      Match::kPrefix) {
    return m;
  }
  if (kind != ':') {
    // One digit is required and more are optional, so "Re[]:" is plain text. Only the bracket form
    // needs the closing bracket; "Re^2:" goes straight to the colon and has length 5.
    if ((m = expect(digit(at(i)))) != Match::kPrefix) return m;
    while (digit(at(i))) ++i;
    if (kind == '[' && (m = expect(at(i) == ']')) != Match::kPrefix) return m;
    if ((m = expect(at(i) == ':')) != Match::kPrefix) return m;
  }
  *length = i - pos;
  return Match::kPrefix;
}

std::string ReferenceKey(std::string field, unsigned link_length, bool fold) {
  // Short subjects are padded with NULs and longer ones cut to 72 bytes, so a missing NUL means
  // that the subject fills the field.
  field.resize(72, '\0');
  const std::size_t nul = field.find('\0');
  // A NUL ends the subject; reading it makes an open prefix plain text.
  const std::string scan = nul == std::string::npos ? field : field.substr(0, nul + 1);
  std::size_t pos = 0;
  // Blanks and prefixes are stripped in turn: in "Re: Re^2: Hello" pos goes 0, 3, 4, 9, 10 and
  // stops at H. A field of 72 blanks also ends in kFieldEnded.
  for (;;) {
    while (pos < scan.size() && scan[pos] == ' ') ++pos;
    std::size_t length = 0;
    const Match m = MatchPrefix(scan, pos, &length);
    if (m == Match::kFieldEnded) return "";
    if (m == Match::kNoPrefix) break;
    pos += length;
  }
  const std::string text = field.substr(pos, nul == std::string::npos
                                                  ? std::string::npos
                                                  : nul - pos);
  std::string key;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    if (!key.empty()) key += ' ';
    while (i < text.size() && text[i] != ' ') key += text[i++];
  }
  for (std::size_t k = 1; fold && k < key.size(); ++k) {
    if (key[k] == '\xE0') key[k] = 'p';
    if (key[k] == '\xE3') key[k] = 'y';
  }
  // The cut can fall just after a separator: "Hello world" at 6 gives "Hello ", and the blank is
  // then dropped. One pop is enough because runs of blanks were already reduced to one.
  if (key.size() > link_length) key.resize(link_length);
  if (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

TEST(ReferenceKeyTest, AgreesWithAFewKnownKeys) {
  EXPECT_EQ(ReferenceKey("Re: Re^2: Hello  world", 15, false), "Hello world");
  EXPECT_EQ(ReferenceKey(std::string(70, ' ') + "Re", 15, false), "");
  EXPECT_EQ(ReferenceKey("Re[]: x", 15, false), "Re[]: x");
  EXPECT_EQ(ReferenceKey("Re", 15, false), "Re");
  EXPECT_EQ(ReferenceKey("Hello world", 6, false), "Hello");
  EXPECT_EQ(ReferenceKey("Re: \xE0\xE0\xE3 \xE3", 15, true), "\xE0py y");
}

class SquishPropertyTest : public SquishFixture {};

TEST_F(SquishPropertyTest, RandomAreasFollowTheChainRule) {
  // The fixed seed repeats the same rounds on every run; adding or reordering a draw below changes
  // the areas that follow.
  std::mt19937 random(20261216);
  const unsigned kLengths[] = {1, 2, 3, 4, 6, 15, 16, 40, 72};
  for (int round = 0; round < 150; ++round) {
    RandomAreaOptions o;
    o.seed = random();
    o.messages = 1 + random() % 400;
    o.subject_pool = 1 + random() % 40;
    o.reply_percent = random() % 101;
    o.bogus_percent = random() % 50;
    o.shuffle = random() % 2 == 0;
    o.gap_percent = random() % 3 == 0 ? random() % 30 : 0;
    o.body_max = random() % 100;
    o.odd_subjects = random() % 4 != 0;
    const unsigned link_length = kLengths[random() % 9];
    const bool fold = random() % 2 == 0;
    SCOPED_TRACE("round " + std::to_string(round) + ", seed " +
                 std::to_string(o.seed) + ", length " +
                 std::to_string(link_length) + ", fold " +
                 std::to_string(fold));
    std::vector<SquishMessage> messages;
    AreaLayout layout;
    MakeRandomArea(o, &messages, &layout);
    BuildSubjectKeyTable(fold);
    SetLinkRecordSize(static_cast<int>(link_length));
    Make(messages, layout);
    const std::string before = Data();

    // Messages with an empty key share one chain as well; the chain rule makes no exception for
    // them.
    std::map<std::string, std::vector<std::uint32_t>> chains;
    for (const SquishMessage& m : messages) {
      chains[ReferenceKey(m.subject, link_length, fold)].push_back(m.umsgid);
    }
    for (auto& chain : chains) std::sort(chain.second.begin(), chain.second.end());

    ASSERT_TRUE(Link()) << OsFixture::console();
    EXPECT_EQ(total_, messages.size());
    std::uint32_t expected_changed = 0;
    std::vector<bool> link_byte(before.size(), false);
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const SquishMessage& m = messages[i];
      const std::vector<std::uint32_t>& chain =
          chains[ReferenceKey(m.subject, link_length, fold)];
      // The position in the sorted chain gives both neighbours: in 10, 20, 30 message 20 gets
      // reply_to 10 and first_reply 30, while 10 gets 0 and 20. Zero stands for no neighbour.
      const std::size_t at =
          std::lower_bound(chain.begin(), chain.end(), m.umsgid) -
          chain.begin();
      const std::uint32_t reply_to = at > 0 ? chain[at - 1] : 0;
      const std::uint32_t first_reply =
          at + 1 < chain.size() ? chain[at + 1] : 0;
      EXPECT_EQ(ReplyTo(Offset(i)), reply_to) << "message " << i + 1;
      EXPECT_EQ(FirstReply(Offset(i)), first_reply) << "message " << i + 1;
      // The generated messages may carry stale links, so the expected count compares with those; a
      // message counts once even when both links differ.
      if (reply_to != m.reply_to || first_reply != m.first_reply) {
        ++expected_changed;
      }
      for (std::size_t b = 202; b < 210; ++b) link_byte[Offset(i) + b] = true;
    }
    EXPECT_EQ(changed_, expected_changed);
    const std::string after = Data();
    for (std::size_t b = 0; b < before.size(); ++b) {
      if (!link_byte[b] && before[b] != after[b]) {
        ADD_FAILURE() << "byte " << b << " outside the link fields changed";
        break;
      }
    }
    EXPECT_EQ(ReadFileBytes(index_path_), image_.index);

    // A second run starts from the links just written, so it must count no change and leave the
    // data as it is.
    ASSERT_TRUE(Link());
    EXPECT_EQ(changed_, 0u);
    EXPECT_EQ(Data(), after);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace test
}  // namespace skeindo
