// Echomail message texts as people write them, for the generated reply
// trees: a greeting, the quote header naming the quoted message's date, time
// and writer, quote lines behind the writer's initials (some typed in code
// page 866 letters, some with ">" alone, some quoting a quote one level
// deeper), the writer's own words, then the tear line, the origin line,
// SEEN-BY lines and the PATH kludge. Lines end with "\r". The same request
// gives the same text on every platform.
#ifndef SKEINDO_TOOLS_REPLY_TEXT_H_
#define SKEINDO_TOOLS_REPLY_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace skeindo {

// A message as the writer of a reply sees it.
struct QuotedMessage {
  std::string_view own;     // its own words: whole lines, each ended by "\r"
  std::string_view quotes;  // its first block of quote lines, as written
  std::string writer;       // From
  std::string addressee;    // To
  std::uint32_t minutes = 0;  // time of day it was written (hh * 60 + mm)
};

// Where the parts of a generated text lie, as byte offsets into it.
struct TextParts {
  std::size_t own_begin = 0;  // the first run of the writer's own lines
  std::size_t own_end = 0;
  std::size_t quote_begin = 0;  // the first block of quote lines
  std::size_t quote_end = 0;
};

struct TextRequest {
  std::uint32_t seed = 1;
  std::size_t length = 0;  // about how many bytes in all (at least a line)
  std::string writer;
  std::string addressee;
  // The message quoted; null: nothing is quoted.
  const QuotedMessage* quoted = nullptr;
  // The quoted message is from another thread (a new topic that quotes):
  // the header says where it was read.
  bool other_thread = false;
};

// The text of one message. parts, when given, receives where its parts lie.
std::string EchomailText(const TextRequest& request, TextParts* parts);

// The initials an editor puts before ">": the first letters of all words of
// the name (all_words) or of its first and last word. Empty for a name
// without letters.
std::string QuoteInitials(const std::string& name, bool all_words);

// The initials in code page 866 capitals that look like them ("AB" as
// "\x80\x82"), when every one has such a look-alike (A B C E H K M O P T X);
// false otherwise.
bool CyrillicLookAlike(const std::string& initials, std::string* cyrillic);

// "hh:mm" of a time of day in minutes.
std::string ClockTime(std::uint32_t minutes);

}  // namespace skeindo

#endif  // SKEINDO_TOOLS_REPLY_TEXT_H_
