// What a reply quotes, and whether an earlier message is what it quotes.
//
// A reply written in a FidoNet editor quotes the message it answers: a few
// lines naming the quoted message (its date, time and writer: "On 12 Mar 13
// 14:05, Ivan Petrov wrote to All:"), then the quoted lines, each behind the
// writer's initials and a ">" ("IP> ..."). The reply-tree builder reads this
// when a message has no usable REPLY (reply_tree.h); this file knows the
// text, not the tree.
//
// A text is read line by line (lines end at CR or LF; the text ends at a
// NUL) up to its tear line ("---" alone or followed by a blank). Kludge lines
// (beginning with ^A) and SEEN-BY lines are passed over. A quote line is: up
// to 3 blanks, up to 6 non-blank characters other than ">" (the quoted
// writer's initials, possibly none), then one or more ">". Further prefixes
// may follow ("AB> CD> ..." or ">>"): each ">" raises the level, and level 1
// is the quoted message's own text. The quote header is the last 6 non-blank
// lines before the first quote line.
//
// Letters compare with ASCII case folded; Cyrillic letters of code page 866
// are folded to upper case and those that look like a Latin letter (А В Е Ё
// К М Н О Р С Т У Х) become that letter, so that initials typed in either
// alphabet agree. Words are runs of letters and digits; a text is compared by
// its three-word shingles (each run of three words in a row, hashed to 32
// bits).
//
// Everything is bounded: kMaxTextBytes of a text are read, kMaxHeaderTimes
// times of the header, kMaxQuotePrefixes distinct initials and
// kMaxQuoteShingles shingles of the quote are kept.
#ifndef SKEINDO_LINKING_QUOTE_TEXT_H_
#define SKEINDO_LINKING_QUOTE_TEXT_H_

#include <cstddef>
#include <cstdint>

namespace skeindo {

// Bytes of a message text read for its quotes or its own words.
constexpr std::size_t kMaxTextBytes = 8192;
constexpr std::size_t kMaxHeaderLines = 6;
constexpr std::size_t kMaxHeaderTimes = 16;
constexpr std::size_t kMaxQuotePrefixes = 16;
constexpr std::size_t kMaxQuoteShingles = 4096;
constexpr std::size_t kMaxInitials = 6;
constexpr std::size_t kShingleFilterWords = 1024;
constexpr std::size_t kTextPadding = 16;

// A date-written time, in minutes from midnight (0..1439); kNoTime: none.
constexpr std::uint16_t kNoTime = 0xFFFF;

// The minutes of a clock time "h:mm" or "hh:mm" beginning at text[0] (the
// hour not preceded by a digit is the caller's business), kNoTime when
// there is none. Seconds (":ss") may follow.
std::uint16_t ClockTimeAt(const std::uint8_t* text, std::size_t length);

// A letter as compared (see above); other bytes are returned as they are.
std::uint8_t FoldLetter(std::uint8_t c);

struct QuoteInitials {
  std::uint8_t length;
  std::uint8_t letters[kMaxInitials];  // folded
};

struct QuoteLine {
  unsigned level;          // 0: not a quote line
  QuoteInitials initials;  // of the first prefix
  std::size_t body;        // where the quoted words begin
};

// Reads one line (without its end) as a quote line.
QuoteLine ParseQuoteLine(const std::uint8_t* line, std::size_t length);

// The writer's initials as a reply's quote prefixes can name them: the
// first letters of all words of the name (when it has at most
// kMaxInitials words) and of its first and last word. The name ends at a NUL
// or at `length`; words are separated by blanks.
struct NameInitials {
  QuoteInitials all;
  QuoteInitials first_last;
};
NameInitials InitialsOfName(const std::uint8_t* name, std::size_t length);

// A one-byte digest of a name's initials, kept per message so that a quote's
// prefixes can pass over most messages without reading them: a prefix can
// name the writer only when InitialsMayMatch holds.
std::uint8_t InitialsCode(const std::uint8_t* name, std::size_t length);
bool InitialsMayMatch(std::uint8_t code, const QuoteInitials& prefix);

// What the reading of a reply keeps.
struct ReplyQuotes {
  bool has_quote;  // at least one quote line
  std::uint32_t time_count;
  std::uint16_t times[kMaxHeaderTimes];  // clock times in the quote header
  std::uint32_t prefix_count;
  QuoteInitials prefixes[kMaxQuotePrefixes];  // non-empty level-1 initials
  std::uint32_t shingle_count;
  std::uint32_t shingles[kMaxQuoteShingles];  // level 1, sorted, distinct
  std::uint64_t matched[kMaxQuoteShingles / 64];  // work of SharesOwnText
  // One bit per low bits of a shingle: most shingles of a candidate's text
  // are passed over without a search. Left as it was when there are no
  // shingles (nothing then looks at it).
  std::uint64_t filter[kShingleFilterWords];
  // The text being read, copied and followed by kTextPadding zero bytes: the
  // sweeps over it need no bounds checks (every line ends at a CR, LF or
  // NUL, and the 16 bytes from the start of any line can be loaded).
  std::uint8_t text[kMaxTextBytes + kTextPadding];
};

// Reads up to kMaxTextBytes of a reply's text.
void ReadReplyQuotes(const std::uint8_t* text, std::size_t length,
                     ReplyQuotes* out);

// H: the time appears in the quote header.
bool HeaderNamesTime(const ReplyQuotes& quotes, std::uint16_t time);

// I: the writer's initials are among the level-1 prefixes.
bool PrefixesNameWriter(const ReplyQuotes& quotes, const NameInitials& writer);

// Whether one of the level-1 prefixes may name a writer of that code.
bool PrefixesMayName(const ReplyQuotes& quotes, std::uint8_t code);

// T: at least a tenth of the quote's level-1 shingles occur in the
// candidate's own text (up to kMaxTextBytes; its quote lines do not count).
bool SharesOwnText(ReplyQuotes* quotes, const std::uint8_t* text,
                   std::size_t length);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_QUOTE_TEXT_H_
