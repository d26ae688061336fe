/*
 * Splits a message text into quoted and own lines and reduces them to data that can be compared
 * between messages. Lines picks the lines to read, ReadPrefix tells how deeply each is quoted, and
 * Words cuts them into folded words. ReadReferenceQuotes makes word triples from lines quoted
 * once, ReferenceOwnShingles from unquoted lines; lines quoted more deeply go into neither set.
 * Words, quote prefixes and the results of ReferenceInitials all pass through Fold, so they
 * compare equal despite case or look-alike letters.
 */
#include "tools/quote_rule.h"

#include <algorithm>
#include <map>

namespace skeindo {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// Lower case is shifted to upper case before the lookup, because the table has keys only for the
// shifted values: 0xA0 becomes 0x80 and then 'A', 0xE0 becomes 0x90 and then 'P', 0xF1 becomes
// 0xF0 and then 'E'. Bytes without an entry are returned as shifted.
unsigned char Fold(unsigned char c) {
  static const std::map<unsigned char, unsigned char> kLookAlike = {
      {0x80, 'A'}, {0x82, 'B'}, {0x85, 'E'}, {0xF0, 'E'}, {0x8A, 'K'},
      {0x8C, 'M'}, {0x8D, 'H'}, {0x8E, 'O'}, {0x90, 'P'}, {0x91, 'C'},
      {0x92, 'T'}, {0x93, 'Y'}, {0x95, 'X'}};
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xA0 && c <= 0xAF) c = static_cast<unsigned char>(c - 0x20);
  if (c >= 0xE0 && c <= 0xEF) c = static_cast<unsigned char>(c - 0x50);
  if (c == 0xF1) c = 0xF0;
  const auto found = kLookAlike.find(c);
  return found == kLookAlike.end() ? c : found->second;
}

std::string FoldAll(const std::string& s) {
  std::string out;
  for (char c : s) out += static_cast<char>(Fold(static_cast<unsigned char>(c)));
  return out;
}

bool WordByte(char ch) {
  // Where char is signed, bytes from 0x80 up are negative and would fail the range tests without
  // the cast.
  const auto c = static_cast<unsigned char>(ch);
  return Digit(ch) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF1);
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> words;
  std::string word;
  // The added blank ends a word that reaches the end of the string.
  for (char c : s + " ") {
    if (WordByte(c)) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(FoldAll(word));
      word.clear();
    }
  }
  return words;
}

// The lines of a text that are read.
std::vector<std::string> Lines(const std::string& whole) {
  // The limit counts bytes, so the line it falls in is kept in part.
  std::string text = whole.substr(0, 8192);
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    // CR LF gives an extra empty line, which has no effect: it has no words and is not counted
    // among the lines before a quote.
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    // "---" alone or before a blank ends the reading, so quotes after it are not seen; "----" is
    // an ordinary line.
    if (line.compare(0, 3, "---") == 0 && (line.size() == 3 || Blank(line[3]))) {
      break;
    }
    if (!line.empty() && line[0] == '\x01') continue;
    if (line.compare(0, 8, "SEEN-BY:") == 0) continue;
    lines.push_back(line);
  }
  return lines;
}

// `level` counts the '>' characters, `initials` are those of the first group, and `body` is what
// follows the last '>'. At level 0 `body` stays empty, so callers use the line itself.
struct Prefix {
  int level = 0;
  std::string initials;
  std::string body;
};

// Reads groups of up to six non-blank characters followed by '>'. " AB>> CD> text" gives level 3,
// initials "AB" and body " text". A seventh character before the '>' makes it no prefix.
Prefix ReadPrefix(const std::string& line) {
  Prefix p;
  std::size_t i = 0;
  while (i < 3 && i < line.size() && Blank(line[i])) ++i;
  for (;;) {
    std::size_t j = i;
    while (j < line.size() && j - i < 6 && !Blank(line[j]) && line[j] != '>') {
      ++j;
    }
    if (j >= line.size() || line[j] != '>') break;
    if (p.level == 0) p.initials = FoldAll(line.substr(i, j - i));
    while (j < line.size() && line[j] == '>') {
      ++p.level;
      ++j;
    }
    p.body = line.substr(j);
    i = j;
    // One blank may separate two groups; after two the second '>' belongs to the body.
    if (i < line.size() && Blank(line[i])) ++i;
  }
  return p;
}

}  // namespace

// Takes one or two digits, a colon and exactly two digits at the start of `s`, and returns minutes
// since midnight: "9:05" gives 545, "12:345" and "24:00" give -1.
int ReferenceClockTime(const std::string& s) {
  std::size_t i = 0;
  while (i < 2 && i < s.size() && Digit(s[i])) ++i;
  if (i == 0 || i + 3 > s.size() || s[i] != ':' || !Digit(s[i + 1]) ||
      !Digit(s[i + 2]) || (i + 3 < s.size() && Digit(s[i + 3]))) {
    return -1;
  }
  const int hours = std::stoi(s.substr(0, i));
  const int minutes = std::stoi(s.substr(i + 1, 2));
  return hours < 24 && minutes < 60 ? hours * 60 + minutes : -1;
}

ReferenceQuotes ReadReferenceQuotes(const std::string& text) {
  ReferenceQuotes q;
  std::vector<std::string> before;  // non-blank lines before the first quote
  std::vector<std::string> words;
  for (const std::string& line : Lines(text)) {
    const Prefix p = ReadPrefix(line);
    if (p.level == 0) {
      if (!q.has_quote && line.find_first_not_of(" \t") != std::string::npos) {
        before.push_back(line);
      }
      continue;
    }
    if (!q.has_quote) {
      q.has_quote = true;
      // Only the last six non-blank lines before the first quote are searched for times.
      const std::size_t from = before.size() > 6 ? before.size() - 6 : 0;
      for (std::size_t h = from; h < before.size(); ++h) {
        const std::string& l = before[h];
        for (std::size_t k = 0; k < l.size(); ++k) {
          if (k > 0 && Digit(l[k - 1])) continue;
          const int t = ReferenceClockTime(l.substr(k));
          if (t >= 0 && q.header_times.size() < 16) q.header_times.push_back(t);
        }
      }
    }
    // A deeper quote still sets has_quote and starts the search for times, but adds no initials or
    // words.
    if (p.level != 1) continue;
    if (!p.initials.empty() && q.prefixes.size() < 16 &&
        std::find(q.prefixes.begin(), q.prefixes.end(), p.initials) ==
            q.prefixes.end()) {
      q.prefixes.push_back(p.initials);
    }
    for (const std::string& w : Words(p.body)) words.push_back(w);
  }
  // The words of all lines form one sequence, so a triple can span a line end. Writing k + 2
  // avoids an unsigned underflow with fewer than three words.
  for (std::size_t k = 0; k + 2 < words.size() && k < 4096; ++k) {
    q.shingles.insert(words[k] + " " + words[k + 1] + " " + words[k + 2]);
  }
  return q;
}

// "one two three" gives "OTT" and "OT". Two words give the same initials twice, and more than six
// give only the first and last.
std::vector<std::string> ReferenceInitials(const std::string& field) {
  const std::string name = field.substr(0, field.find('\0'));
  std::vector<std::string> words;
  std::string word;
  for (char c : name + " ") {
    if (!Blank(c)) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  std::vector<std::string> initials;
  if (words.empty()) return initials;
  if (words.size() <= 6) {
    std::string all;
    for (const std::string& w : words) all += w[0];
    initials.push_back(FoldAll(all));
  }
  std::string first_last(1, words.front()[0]);
  if (words.size() > 1) first_last += words.back()[0];
  initials.push_back(FoldAll(first_last));
  return initials;
}

std::set<std::string> ReferenceOwnShingles(const std::string& text) {
  std::vector<std::string> words;
  for (const std::string& line : Lines(text)) {
    if (ReadPrefix(line).level != 0) continue;
    for (const std::string& w : Words(line)) words.push_back(w);
  }
  std::set<std::string> shingles;
  // Has no cap of its own on triples; the byte limit in Lines bounds the number of words.
  for (std::size_t k = 0; k + 2 < words.size(); ++k) {
    shingles.insert(words[k] + " " + words[k + 1] + " " + words[k + 2]);
  }
  return shingles;
}

}  // namespace skeindo
