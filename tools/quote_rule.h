// What a reply quotes, worked out plainly with strings and sets, for the
// tree rule of tools/tree_rule.h (the checker of -m). Written from the rule,
// not from the linker:
//
// - A text counts up to its first 8,192 bytes, its first NUL and its tear
//   line ("---" alone or followed by a blank); lines end at CR or LF; lines
//   beginning with ^A or "SEEN-BY:" are not read.
// - A quote line: up to 3 blanks, up to 6 non-blank characters other than
//   ">" (initials, possibly none), one or more ">"; after one blank another
//   such prefix may follow. Its level is the number of ">" in its prefixes.
// - The quote header: the last 6 lines with a non-blank character before
//   the first quote line; its clock times ("h:mm" or "hh:mm", not inside a
//   longer number), the first 16 of them.
// - Letters: ASCII folded to capitals; code page 866 small letters to their
//   capitals, and the capitals А В Е Ё К М Н О Р С Т У Х to A B E E K M H O P
//   C T Y X.
// - Words: runs of ASCII letters and digits and code page 866 letters
//   (0x80..0xAF, 0xE0..0xF1), folded; shingles: three words in a row.
#ifndef SKEINDO_TOOLS_QUOTE_RULE_H_
#define SKEINDO_TOOLS_QUOTE_RULE_H_

#include <set>
#include <string>
#include <vector>

namespace skeindo {

struct ReferenceQuotes {
  bool has_quote = false;
  std::vector<int> header_times;      // minutes from midnight
  std::vector<std::string> prefixes;  // folded level-1 initials, distinct,
                                      // the first 16
  std::set<std::string> shingles;     // of the first 4,096 level-1 ones
};

ReferenceQuotes ReadReferenceQuotes(const std::string& text);

// The folded initials of a name (cut at its first NUL): of all its words
// (when it has at most 6) and of its first and last.
std::vector<std::string> ReferenceInitials(const std::string& name);

// The shingles of a text's own lines (not its quote lines).
std::set<std::string> ReferenceOwnShingles(const std::string& text);

// "h:mm" at the start of s: minutes, or -1.
int ReferenceClockTime(const std::string& s);

}  // namespace skeindo

#endif  // SKEINDO_TOOLS_QUOTE_RULE_H_
