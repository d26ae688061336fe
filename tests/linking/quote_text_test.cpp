// Reading what a reply quotes: quote lines, the quote header, initials in
// either alphabet, and the shingles a candidate's own text shares.
#include "linking/quote_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skeindo {
namespace {

// Lends the string's own storage without copying, so the string must outlive the pointer. The
// length travels separately, which lets bytes behind an embedded NUL reach the function under
// test.
const std::uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// Compared in folded form, so an expected value is written in capitals, with Latin letters where a
// Cyrillic one looks the same.
std::string Folded(const QuoteInitials& i) {
  return std::string(reinterpret_cast<const char*>(i.letters), i.length);
}

TEST(QuoteTextTest, QuoteLines) {
  struct Case {
    const char* label;
    std::string line;
    // 0 means the line is plain text; the initials and body of such a row are not compared.
    unsigned level;
    std::string initials;  // folded
    std::string body;
  } cases[] = {
      {"initials", "IP> quoted words", 1, "IP", " quoted words"},
      {"no initials", "> quoted", 1, "", " quoted"},
      {"up to three blanks before", "   IP> x", 1, "IP", " x"},
      {"four blanks: text", "    IP> x", 0, "", ""},
      {"six characters of initials", "ABCDEF> x", 1, "ABCDEF", " x"},
      {"seven: text", "ABCDEFG> x", 0, "", ""},
      {"lower-case initials fold", "ip> x", 1, "IP", " x"},
      {"doubled", ">> x", 2, "", " x"},
      {"nested initials", "AB> CD> x", 2, "AB", " x"},
      {"nested, doubled inside", " AB>> x", 2, "AB", " x"},
      {"spaced", "> > x", 2, "", " x"},
      {"a blank inside the initials: text", "I P> x", 0, "", ""},
      {"an arrow in the text", "a -> b", 0, "", ""},
      {"empty line", "", 0, "", ""},
      {"prefix alone", "IP>", 1, "IP", ""},
      // Иван Петров in code page 866: И stays, П stays.
      {"Cyrillic initials", "\x88\x8F> x", 1, "\x88\x8F", " x"},
      // ТК, lower case тк: look like TK.
      {"Cyrillic look-alikes", "\xE2\xAA> x", 1, "TK", " x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const QuoteLine q = ParseQuoteLine(Bytes(c.line), c.line.size());
    EXPECT_EQ(q.level, c.level);
    if (c.level == 0) continue;
    EXPECT_EQ(Folded(q.initials), c.initials);
    // body is an offset into the whole line, past the last prefix: in "   IP> x" it must be 6 and
    // in "AB> CD> x" 7, both leaving " x".
    EXPECT_EQ(c.line.substr(q.body), c.body);
  }
}

TEST(QuoteTextTest, NameInitials) {
  struct Case {
    const char* label;
    std::string name;
    // Seven words leave all empty, in step with the prefixes above, where seven letters are no
    // longer initials; first_last still gives two letters. One word gives the same single letter
    // in both.
    std::string all, first_last;
  } cases[] = {
      {"two words", "Ivan Petrov", "IP", "IP"},
      {"three words", "Ivan P. Petrov", "IPP", "IP"},
      {"blanks around and between", "  ivan \t petrov ", "IP", "IP"},
      {"one word", "Sysop", "S", "S"},
      {"empty", "", "", ""},
      {"cut at the NUL", std::string("Anna\0Bob", 8), "A", "A"},
      {"seven words: only first and last", "a b c d e f g", "", "AG"},
      // Сергей Кот: С and К look like C and K.
      {"Cyrillic", "\x91\xA5\xE0\xA3\xA5\xA9 \x8A\xAE\xE2", "CK", "CK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The size counts the bytes after a NUL too, so the cut in "Anna\0Bob" has to be made by
    // InitialsOfName itself.
    const NameInitials n = InitialsOfName(Bytes(c.name), c.name.size());
    EXPECT_EQ(Folded(n.all), c.all);
    EXPECT_EQ(Folded(n.first_last), c.first_last);
  }
}

TEST(QuoteTextTest, ClockTimes) {
  struct Case {
    std::string text;
    // Minutes since midnight, 845 for 14:05, or kNoTime. An hour may have one digit but the
    // minutes need exactly two, so 4:05 is read while 12:5 and 12:345 are refused.
    std::uint16_t minutes;
  } cases[] = {
      {"14:05", 14 * 60 + 5}, {"4:05 ", 4 * 60 + 5}, {"14:05:33", 14 * 60 + 5},
      {"24:00", kNoTime},     {"12:60", kNoTime},    {"12:5", kNoTime},
      {"12:345", kNoTime},    {":05", kNoTime},      {"", kNoTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ClockTimeAt(Bytes(c.text), c.text.size()), c.minutes);
  }
}

// A reply of the usual shape, and what reading it keeps.
TEST(QuoteTextTest, ReadingAReply) {
  struct Case {
    const char* label;
    std::string text;
    bool has_quote;
    // Times found in the few lines above the first quote. With no quote the list stays empty even
    // if the text has a time, as 12:00 in the second case.
    std::vector<std::uint16_t> times;
    // Folded initials of the one-level quote lines, each set once: two lines beginning IP> give
    // one entry.
    std::vector<std::string> prefixes;
    // A shingle is a run of three words, so n quoted words in a row give n - 2: the five words of
    // the first case give 3. The run goes on over line ends and over a rule of dashes, where 3 + 3
    // words give 4.
    std::uint32_t shingles;
  } cases[] = {
      {"header, quote, answer",
       "Hello Ivan!\r\rOn 12 Mar 13 14:05, Ivan Petrov wrote to All:\r\r"
       "IP> one two three four\rIP> five\r\rMy answer.\r",
       true,
       {14 * 60 + 5},
       {"IP"},
       3},
      {"no quote: nothing",
       "Hi 12:00 all\rplain text words here\r",
       false,
       {},
       {},
       0},
      {"only the last six header lines count",
       "a 01:01\rb\rc\rd\re\rf\rg 02:02\r> x y z\r",
       true,
       {2 * 60 + 2},
       {},
       1},
      {"kludges and SEEN-BY are passed over",
       "\x01MSGID: 2:5020/1 12345678\r\x01PID: 03:03\rSEEN-BY: 5020/1 04:04\r"
       "At 05:05 you wrote:\rAB> w1 w2 w3\r",
       true,
       {5 * 60 + 5},
       {"AB"},
       1},
      {"nested levels give neither initials nor shingles",
       "x\rAB> CD> w1 w2 w3 w4\r>> v1 v2 v3\rAB> u1 u2 u3\r",
       true,
       {},
       {"AB"},
       1},
      {"the tear line ends the text",
       "x\rAB> w1 w2 w3\r---\rCD> v1 v2 v3\r",
       true,
       {},
       {"AB"},
       1},
      {"a rule of dashes is text",
       "x\rAB> w1 w2 w3\r----------\rCD> v1 v2 v3\r",
       true,
       {},
       {"AB", "CD"},
       4},
      {"Cyrillic and Latin initials agree",
       "x\r\x92\x8A> w1 w2 w3\rTK> w4\r",
       true,
       {},
       {"TK"},
       2},
      {"shingles run on across quote lines",
       "x\rAB> one two\rAB> three\r",
       true,
       {},
       {"AB"},
       1},
      {"the text ends at a NUL",
       std::string("x\rAB> w1 w2 w3\0CD> v1 v2 v3\r", 28),
       true,
       {},
       {"AB"},
       1},
      {"control bytes other than CR and LF do not end a line",
       "x\rsome words\x0C> w1 w2 w3\r\tAB>\tw1\x0Bw2\x01w3\r",
       true,
       {},
       {"AB"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ReplyQuotes q;
    ReadReplyQuotes(Bytes(c.text), c.text.size(), &q);
    EXPECT_EQ(q.has_quote, c.has_quote);
    // Only the first time_count entries belong to this reply, so the comparison stops there.
    EXPECT_EQ(std::vector<std::uint16_t>(q.times, q.times + q.time_count),
              c.times);
    std::vector<std::string> prefixes;
    for (std::uint32_t k = 0; k < q.prefix_count; ++k) {
      prefixes.push_back(Folded(q.prefixes[k]));
    }
    EXPECT_EQ(prefixes, c.prefixes);
    EXPECT_EQ(q.shingle_count, c.shingles);
  }
}

TEST(QuoteTextTest, EvidenceOfACandidate) {
  ReplyQuotes q;
  const std::string reply =
      "On 12 Mar 13 14:05, Ivan Petrov wrote:\r"
      "IP> the quick brown fox jumps over the lazy dog and then\r"
      "IP> runs far away into the woods\r";
  ReadReplyQuotes(Bytes(reply), reply.size(), &q);
  // 11 words on the first quoted line and 6 on the second make 17, hence 15 shingles. The cases
  // below that sit just above and below a tenth rest on this count.
  ASSERT_EQ(q.shingle_count, 15u);

  EXPECT_TRUE(HeaderNamesTime(q, 14 * 60 + 5));
  EXPECT_FALSE(HeaderNamesTime(q, 14 * 60 + 6));
  // A message without a time carries kNoTime and must not pass for one the header names.
  EXPECT_FALSE(HeaderNamesTime(q, kNoTime));

  const std::string ivan = "Ivan Petrov", ira = "Ivan Pavlovich Petrov",
                    olga = "Olga Petrova";
  EXPECT_TRUE(PrefixesNameWriter(q, InitialsOfName(Bytes(ivan), ivan.size())));
  EXPECT_TRUE(PrefixesNameWriter(q, InitialsOfName(Bytes(ira), ira.size())))
      << "first and last word";
  EXPECT_FALSE(PrefixesNameWriter(q, InitialsOfName(Bytes(olga), olga.size())));
  EXPECT_TRUE(PrefixesMayName(q, InitialsCode(Bytes(ivan), ivan.size())));

  struct Case {
    const char* label;
    std::string text;
    bool shares;
  } cases[] = {
      {"the whole quoted text, wrapped otherwise",
       "The quick brown fox jumps over\rthe lazy dog and then runs far away "
       "into the woods.\r",
       true},
      {"two of fifteen shingles: a tenth is 1.5", "x the quick brown fox y\r",
       true},
      {"one of fifteen", "x the quick brown y\r", false},
      {"its own quote of the same words does not count",
       "XY> the quick brown fox jumps over the lazy dog\r", false},
      {"after the tear line does not count",
       "hello\r--- editor\rthe quick brown fox jumps over the lazy dog\r",
       false},
      {"case and punctuation do not matter", "THE QUICK, BROWN... FOX!\r",
       true},
      {"a control byte within a line does not end it",
       "some words\x0B> the quick brown fox\r", true},
      {"a text without a line end, to its last byte",
       "x\ry the quick brown fox",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // q was filled once for all cases and is handed over by a non-const pointer, so a call must
    // leave nothing behind that changes the next answer.
    EXPECT_EQ(SharesOwnText(&q, Bytes(c.text), c.text.size()), c.shares);
  }
}

TEST(QuoteTextTest, LongTextsAreReadUpToTheCap) {
  // A reply quoting thousands of lines keeps at most kMaxQuoteShingles, and
  // nothing after kMaxTextBytes is seen.
  std::string reply = "x\r";
  for (int line = 0; line < 5000; ++line) {
    // Every line brings two words of its own, so the 10,000 words would make 9,998 shingles if
    // nothing were cut off.
    reply += "AB> w" + std::to_string(line) + " v" + std::to_string(line) +
             "\r";
  }
  ReplyQuotes q;
  ReadReplyQuotes(Bytes(reply), reply.size(), &q);
  EXPECT_LE(q.shingle_count, kMaxQuoteShingles);
  EXPECT_GT(q.shingle_count, 0u);
  // The blanks fill the cap exactly, which puts the x and the quote line after it beyond the last
  // byte read.
  std::string late(kMaxTextBytes, ' ');
  late += "x\rAB> w1 w2 w3\r";
  ReadReplyQuotes(Bytes(late), late.size(), &q);
  // q was last filled from the reply above, so the read must also reset what that one left.
  EXPECT_FALSE(q.has_quote);
}

}  // namespace
}  // namespace skeindo
