#include "linking/quote_text.h"

#include <algorithm>
#include <cstring>

#include "linking/little_endian.h"

namespace skeindo {

namespace {

bool IsBlank(std::uint8_t c) { return c == ' ' || c == '\t'; }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool IsLineEnd(std::uint8_t c) { return c == '\r' || c == '\n' || c == 0; }

// Letters and digits make words: ASCII ones and the letters of code page
// 866 (0x80..0xAF, 0xE0..0xF1); box drawing and the rest separate words.
bool IsLetterOrDigit(std::uint8_t c) {
  if (IsDigit(c)) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF1);
}

// Each byte folded (FoldLetter), or 0 for a byte that separates words: the
// words of a text are hashed through this table.
struct WordTable {
  std::uint8_t folded[256];
  WordTable() {
    for (unsigned c = 0; c < 256; ++c) {
      const auto b = static_cast<std::uint8_t>(c);
      folded[c] = IsLetterOrDigit(b) ? FoldLetter(b) : 0;
    }
  }
};

const WordTable& Words() {
  static const WordTable table;
  return table;
}

// A byte of the word `v` that is zero shows as the high bit of that byte in
// the result; the lowest bit set marks the first zero byte exactly (bits
// above it may be set wrongly, none below).
std::uint64_t ZeroBytes(std::uint64_t v) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  return (v - kOnes) & ~v & kHighs;
}

// Copies up to kMaxTextBytes of a text into `copy` (ReplyQuotes::text) and
// zeroes the padding after it: the copy ends at a NUL. Returns its length.
std::size_t CopyText(const std::uint8_t* text, std::size_t length,
                     std::uint8_t* copy) {
  length = std::min(length, kMaxTextBytes);
  if (length != 0) std::memcpy(copy, text, length);
  std::memset(copy + length, 0, kTextPadding);
  return length;
}

// The first CR, LF or NUL at or after `p` in a copy. Eight bytes are looked
// at a time: a byte below 0x0E shows as the high bit of its byte in `low`
// (all such bytes do; bits above the lowest may be set wrongly), and each
// one shown is checked.
const std::uint8_t* LineEnd(const std::uint8_t* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  for (;; p += 8) {
    const std::uint64_t v = LoadLe64(p);
    std::uint64_t low = (v - 0x0E * kOnes) & ~v & kHighs;
    while (low != 0) {
      // The lowest byte of a little-endian load is the first in the text.
      const std::uint8_t* at = p + (__builtin_ctzll(low) >> 3);
      if (IsLineEnd(*at)) return at;
      low &= low - 1;
    }
  }
}

// Whether the line at `p` in a copy may be a quote line: the first ">" of a
// quote line lies within its first 3 + kMaxInitials + 1 bytes (up to 3
// blanks, the initials, the ">"; ParseQuoteLine). A ">" past the line's end
// only costs a parse.
static_assert(3 + kMaxInitials + 1 == 10, "the first 10 bytes");
bool MayBeQuoteLine(const std::uint8_t* p) {
  constexpr std::uint64_t kGreater = 0x3E3E3E3E3E3E3E3Eull;
  return ZeroBytes(LoadLe64(p) ^ kGreater) != 0 || p[8] == '>' ||
         p[9] == '>';
}

// The length of the line at `p` in a copy, or 16 when it is longer: enough
// for ParseQuoteLine to tell a quote line.
std::size_t HeadLength(const std::uint8_t* p) {
  std::size_t n = 0;
  while (n < 16 && !IsLineEnd(p[n])) ++n;
  return n;
}

// The tear line at `p` in a copy: "---" alone or before a blank.
bool IsTearLine(const std::uint8_t* p) {
  return p[0] == '-' && p[1] == '-' && p[2] == '-' &&
         (IsBlank(p[3]) || IsLineEnd(p[3]));
}

// Whether the line at `p` in a copy is a kludge or SEEN-BY line, which hold
// nothing the writer wrote.
bool IsControlLine(const std::uint8_t* p) {
  return p[0] == 0x01 || std::memcmp(p, "SEEN-BY:", 8) == 0;
}

// The lines of a copy of `length` bytes that count, up to its tear line:
// each is handed to `line(begin, length)` without its end.
template <typename Line>
void ForEachLine(const std::uint8_t* text, std::size_t length, Line line) {
  const std::uint8_t* const stop = text + length;
  const std::uint8_t* l = text;
  while (l != stop) {
    const std::uint8_t* end = LineEnd(l);
    if (IsTearLine(l)) return;
    if (!IsControlLine(l)) line(l, static_cast<std::size_t>(end - l));
    // The text ends at a NUL.
    if (*end == 0) return;
    l = end + 1;
  }
}

std::uint32_t Mix(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// The words a shingle is made of: the last two seen in window[0..1] (count:
// words seen so far, up to 2).
struct WordWindow {
  std::uint32_t window[2];
  unsigned count;
};

// One more word (its hash): the shingle it ends, once there are three.
template <typename Shingle>
void ShingleWord(std::uint32_t hash, WordWindow* words, Shingle& shingle) {
  if (words->count >= 2) {
    shingle(Mix(words->window[0] * 0x9E3779B1u + Mix(words->window[1])) ^
            hash);
  } else {
    ++words->count;
  }
  words->window[0] = words->window[1];
  words->window[1] = hash;
}

// The shingles of the words from `p` up to the end of its line in a copy
// (CopyText); returns that end. Words are hashed with FNV-1a over their
// folded bytes; a line's end is never part of a word, so only the bytes
// between words are checked for it.
template <typename Shingle>
const std::uint8_t* ShinglesToLineEnd(const std::uint8_t* p, WordWindow* words,
                                      Shingle& shingle) {
  const std::uint8_t* folded = Words().folded;
  std::uint8_t f = folded[*p];
  for (;;) {
    while (f == 0) {
      if (IsLineEnd(*p)) return p;
      f = folded[*++p];
    }
    std::uint32_t hash = 2166136261u;
    do {
      hash = (hash ^ f) * 16777619u;
      f = folded[*++p];
    } while (f != 0);
    ShingleWord(hash, words, shingle);
  }
}

std::uint32_t InitialsHash(const QuoteInitials& i) {
  std::uint32_t hash = 2166136261u;
  for (std::uint8_t k = 0; k < i.length; ++k) {
    hash = (hash ^ i.letters[k]) * 16777619u;
  }
  return Mix(hash);
}

bool SameInitials(const QuoteInitials& a, const QuoteInitials& b) {
  return a.length == b.length &&
         std::memcmp(a.letters, b.letters, a.length) == 0;
}

// Cyrillic capitals of code page 866 that look like a Latin capital.
std::uint8_t LatinLookAlike(std::uint8_t upper) {
  switch (upper) {
    case 0x80: return 'A';  // А
    case 0x82: return 'B';  // В
    case 0x85: return 'E';  // Е
    case 0xF0: return 'E';  // Ё
    case 0x8A: return 'K';  // К
    case 0x8C: return 'M';  // М
    case 0x8D: return 'H';  // Н
    case 0x8E: return 'O';  // О
    case 0x90: return 'P';  // Р
    case 0x91: return 'C';  // С
    case 0x92: return 'T';  // Т
    case 0x93: return 'Y';  // У
    case 0x95: return 'X';  // Х
    default: return upper;
  }
}

}  // namespace

std::uint8_t FoldLetter(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 'A');
  if (c >= 0xA0 && c <= 0xAF) c = static_cast<std::uint8_t>(c - 0x20);
  if (c >= 0xE0 && c <= 0xEF) c = static_cast<std::uint8_t>(c - 0x50);
  if (c == 0xF1) c = 0xF0;
  return LatinLookAlike(c);
}

std::uint16_t ClockTimeAt(const std::uint8_t* text, std::size_t length) {
  std::size_t at = 0;
  unsigned hours = 0;
  while (at < length && at < 2 && IsDigit(text[at])) {
    hours = hours * 10 + (text[at] - '0');
    ++at;
  }
  if (at == 0 || at + 3 > length || text[at] != ':' ||
      !IsDigit(text[at + 1]) || !IsDigit(text[at + 2])) {
    return kNoTime;
  }
  if (at + 3 < length && IsDigit(text[at + 3])) return kNoTime;
  const unsigned minutes = (text[at + 1] - '0') * 10u + (text[at + 2] - '0');
  if (hours > 23 || minutes > 59) return kNoTime;
  return static_cast<std::uint16_t>(hours * 60 + minutes);
}

QuoteLine ParseQuoteLine(const std::uint8_t* line, std::size_t length) {
  QuoteLine q = {};
  std::size_t at = 0;
  while (at < length && at < 3 && IsBlank(line[at])) ++at;
  for (;;) {
    const std::size_t start = at;
    std::size_t p = at;
    while (p < length && p - start < kMaxInitials && !IsBlank(line[p]) &&
           line[p] != '>') {
      ++p;
    }
    if (p == length || line[p] != '>') break;
    if (q.level == 0) {
      q.initials.length = static_cast<std::uint8_t>(p - start);
      for (std::size_t k = start; k < p; ++k) {
        q.initials.letters[k - start] = FoldLetter(line[k]);
      }
    }
    while (p < length && line[p] == '>') {
      ++q.level;
      ++p;
    }
    at = p;
    q.body = at;
    // A nested prefix may follow after one blank.
    if (at < length && IsBlank(line[at])) ++at;
  }
  return q;
}

NameInitials InitialsOfName(const std::uint8_t* name, std::size_t length) {
  NameInitials n = {};
  if (length == 0) return n;
  const void* nul = std::memchr(name, 0, length);
  if (nul != nullptr) {
    length =
        static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - name);
  }
  std::size_t words = 0;
  std::uint8_t last = 0;
  for (std::size_t at = 0; at < length; ++at) {
    if (IsBlank(name[at]) || (at > 0 && !IsBlank(name[at - 1]))) continue;
    last = FoldLetter(name[at]);
    if (words < kMaxInitials) n.all.letters[words] = last;
    ++words;
  }
  if (words == 0) return n;
  n.all.length = words <= kMaxInitials ? static_cast<std::uint8_t>(words) : 0;
  n.first_last.letters[0] = n.all.letters[0];
  n.first_last.length = 1;
  if (words > 1) {
    n.first_last.letters[1] = last;
    n.first_last.length = 2;
  }
  return n;
}

std::uint8_t InitialsCode(const std::uint8_t* name, std::size_t length) {
  const NameInitials n = InitialsOfName(name, length);
  return static_cast<std::uint8_t>((InitialsHash(n.all) & 15u) |
                                   (InitialsHash(n.first_last) & 15u) << 4);
}

bool InitialsMayMatch(std::uint8_t code, const QuoteInitials& prefix) {
  const std::uint32_t h = InitialsHash(prefix) & 15u;
  return h == (code & 15u) || h == (code >> 4);
}

void ReadReplyQuotes(const std::uint8_t* text, std::size_t length,
                     ReplyQuotes* out) {
  out->has_quote = false;
  out->time_count = 0;
  out->prefix_count = 0;
  out->shingle_count = 0;
  // The last kMaxHeaderLines non-blank lines before the first quote line.
  const std::uint8_t* header[kMaxHeaderLines];
  std::size_t header_length[kMaxHeaderLines];
  std::size_t header_lines = 0;
  WordWindow words = {{0, 0}, 0};
  const std::size_t copied = CopyText(text, length, out->text);
  ForEachLine(out->text, copied, [&](const std::uint8_t* line, std::size_t n) {
    const QuoteLine q =
        MayBeQuoteLine(line) ? ParseQuoteLine(line, n) : QuoteLine{};
    if (q.level == 0) {
      if (out->has_quote) return;
      std::size_t k = 0;
      while (k < n && IsBlank(line[k])) ++k;
      if (k == n) return;
      header[header_lines % kMaxHeaderLines] = line;
      header_length[header_lines % kMaxHeaderLines] = n;
      ++header_lines;
      return;
    }
    if (!out->has_quote) {
      out->has_quote = true;
      const std::size_t kept = std::min(header_lines, kMaxHeaderLines);
      for (std::size_t h = header_lines - kept; h < header_lines; ++h) {
        const std::uint8_t* l = header[h % kMaxHeaderLines];
        const std::size_t ln = header_length[h % kMaxHeaderLines];
        for (std::size_t k = 0; k < ln; ++k) {
          if (k > 0 && IsDigit(l[k - 1])) continue;
          const std::uint16_t t = ClockTimeAt(l + k, ln - k);
          if (t != kNoTime && out->time_count < kMaxHeaderTimes) {
            out->times[out->time_count++] = t;
          }
        }
      }
    }
    if (q.level != 1) return;
    if (q.initials.length > 0) {
      bool known = false;
      for (std::uint32_t k = 0; k < out->prefix_count; ++k) {
        known = known || SameInitials(out->prefixes[k], q.initials);
      }
      if (!known && out->prefix_count < kMaxQuotePrefixes) {
        out->prefixes[out->prefix_count++] = q.initials;
      }
    }
    auto keep = [out](std::uint32_t s) {
      if (out->shingle_count < kMaxQuoteShingles) {
        out->shingles[out->shingle_count++] = s;
      }
    };
    ShinglesToLineEnd(line + q.body, &words, keep);
  });
  std::uint32_t* shingles = out->shingles;
  std::sort(shingles, shingles + out->shingle_count);
  out->shingle_count = static_cast<std::uint32_t>(
      std::unique(shingles, shingles + out->shingle_count) - shingles);
  // Without shingles the filter is never looked at (SharesOwnText).
  if (out->shingle_count == 0) return;
  std::fill(out->filter, out->filter + kShingleFilterWords, 0);
  for (std::uint32_t k = 0; k < out->shingle_count; ++k) {
    const std::uint32_t bit = shingles[k] & (kShingleFilterWords * 64 - 1);
    out->filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
}

bool HeaderNamesTime(const ReplyQuotes& quotes, std::uint16_t time) {
  if (time == kNoTime) return false;
  for (std::uint32_t k = 0; k < quotes.time_count; ++k) {
    if (quotes.times[k] == time) return true;
  }
  return false;
}

bool PrefixesNameWriter(const ReplyQuotes& quotes,
                        const NameInitials& writer) {
  for (std::uint32_t k = 0; k < quotes.prefix_count; ++k) {
    const QuoteInitials& p = quotes.prefixes[k];
    if ((writer.all.length > 0 && SameInitials(p, writer.all)) ||
        (writer.first_last.length > 0 && SameInitials(p, writer.first_last))) {
      return true;
    }
  }
  return false;
}

bool PrefixesMayName(const ReplyQuotes& quotes, std::uint8_t code) {
  for (std::uint32_t k = 0; k < quotes.prefix_count; ++k) {
    if (InitialsMayMatch(code, quotes.prefixes[k])) return true;
  }
  return false;
}

bool SharesOwnText(ReplyQuotes* quotes, const std::uint8_t* text,
                   std::size_t length) {
  const std::uint32_t total = quotes->shingle_count;
  if (total == 0) return false;
  std::fill(quotes->matched, quotes->matched + (total + 63) / 64, 0);
  std::uint32_t found = 0;
  auto shingle = [&](std::uint32_t s) {
    const std::uint32_t low = s & (kShingleFilterWords * 64 - 1);
    if ((quotes->filter[low / 64] & (std::uint64_t{1} << (low % 64))) == 0) {
      return;
    }
    const std::uint32_t* begin = quotes->shingles;
    const std::uint32_t* end = begin + total;
    const std::uint32_t* at = std::lower_bound(begin, end, s);
    if (at == end || *at != s) return;
    const auto k = static_cast<std::size_t>(at - begin);
    const std::uint64_t bit = std::uint64_t{1} << (k % 64);
    if ((quotes->matched[k / 64] & bit) != 0) return;
    quotes->matched[k / 64] |= bit;
    ++found;
  };
  // The lines as ForEachLine passes them, but a line of the candidate's own
  // words is split into words in the same sweep that finds its end: only
  // its first bytes are looked at before (whether it is a tear, kludge,
  // SEEN-BY or quote line; a quote prefix lies within its first 10 bytes).
  // The copy ends at a NUL, so no sweep needs a bound.
  CopyText(text, length, quotes->text);
  WordWindow words = {{0, 0}, 0};
  const std::uint8_t* l = quotes->text;
  while (std::uint64_t{found} * 10 < total) {
    if (IsTearLine(l)) break;
    const std::uint8_t* end;
    if (IsControlLine(l) ||
        (MayBeQuoteLine(l) && ParseQuoteLine(l, HeadLength(l)).level != 0)) {
      end = LineEnd(l);
    } else {
      end = ShinglesToLineEnd(l, &words, shingle);
    }
    // The text ends at a NUL.
    if (*end == 0) break;
    l = end + 1;
  }
  return std::uint64_t{found} * 10 >= total;
}

}  // namespace skeindo
