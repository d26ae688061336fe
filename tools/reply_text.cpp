/*
 * Writes one echomail message text from a seed and a request; the same request gives the same
 * bytes. EchomailText appends, in order, an optional kludge and greeting, the writer's own lines,
 * usually after a header and quote lines when something is quoted, an optional signature and the
 * trailer. One TextRandom goes by reference through the helpers, so the order and number of draws
 * shape the result: an added draw changes what follows it. The byte ranges in TextParts let a
 * caller cut pieces out of a finished text and pass them back as the QuotedMessage of a reply.
 */
#include "tools/reply_text.h"

#include <cstdio>
#include <vector>

namespace skeindo {

namespace {

// A small generator of its own (splitmix64 seeding a xorshift64*), so that
// texts stay the same whatever else draws numbers.
class TextRandom {
 public:
  // The mixing spreads the 32-bit seed over 64 bits, so seeds that differ in a single bit start
  // from very different states. The arithmetic is unsigned and wraps, which keeps the sequence the
  // same on every platform.
  explicit TextRandom(std::uint32_t seed) {
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // A xorshift state of 0 would stay 0 for good. Setting the lowest bit rules it out here, and
    // the shifts in Below never lead from a nonzero state to zero.
    state_ = (z ^ (z >> 31)) | 1;
  }
  // The state moves on before the limit is looked at, so a limit of 0 yields 0 but still costs a
  // draw. Otherwise the result lies in 0..limit-1, taken from the upper half of the product.
  std::uint32_t Below(std::uint32_t limit) {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const std::uint64_t r = state_ * 0x2545F4914F6CDD1Dull;
    return limit == 0 ? 0 : static_cast<std::uint32_t>((r >> 32) % limit);
  }
  bool Percent(unsigned percent) { return Below(100) < percent; }

 private:
  std::uint64_t state_;
};

// Taking the array by reference lets N follow the table's size. Adding or removing a word
// therefore shifts the picks from that table, and with them the generated texts.
template <std::size_t N>
const char* Pick(TextRandom& random, const char* const (&words)[N]) {
  return words[random.Below(static_cast<std::uint32_t>(N))];
}

// Words that glue sentences together, drawn often; three of them in a row
// are the shingles every text shares.
const char* const kGlue[] = {
    "the", "a",    "to",   "of",  "and",  "in",   "is",    "it",   "that",
    "for", "on",   "with", "this", "as",  "be",   "at",    "by",   "not",
    "but", "or",   "you",  "I",   "we",   "my",   "your",  "have", "are",
    "was", "if",   "so",   "do",  "can",  "all",  "no",    "there", "from",
    "just", "when", "then", "it's"};

// Words that carry the meaning, drawn evenly; they make three-word runs
// that rarely repeat between texts.
const char* const kMeaning[] = {
    "nodelist", "segment",  "outbound", "inbound",   "packet",   "bundle",
    "archive",  "arcmail",  "echomail", "netmail",   "tosser",   "scanner",
    "mailer",   "modem",    "baud",     "session",   "handshake", "password",
    "uplink",   "downlink", "hub",      "host",      "region",   "zone",
    "point",    "boss",     "node",     "sysop",     "moderator", "rules",
    "echo",     "area",     "tag",      "subscribe", "unsubscribe", "areafix",
    "filefix",  "ticker",   "fileecho", "robot",     "config",   "route",
    "routing",  "poll",     "schedule", "night",     "morning",  "weekend",
    "crash",    "hold",     "direct",   "flavour",   "attach",   "request",
    "freq",     "magic",    "binkp",    "emsi",      "zmodem",   "hydra",
    "janus",    "telnet",   "internet", "line",      "phone",    "number",
    "dialing",  "busy",     "connect",  "carrier",   "error",    "crc",
    "timeout",  "retry",    "log",      "debug",     "version",  "beta",
    "release",  "patch",    "bug",      "fix",       "feature",  "manual",
    "docs",     "example",  "question", "answer",    "problem",  "solution",
    "idea",     "opinion",  "reason",   "result",    "speed",    "disk",
    "memory",   "cpu",      "board",    "card",      "driver",   "kernel",
    "windows",  "dos",      "os/2",     "linux",     "freebsd",  "unix",
    "editor",   "reader",   "origin",   "tearline",  "kludge",   "msgid",
    "reply",    "thread",   "subject",  "quote",     "charset",  "codepage",
    "letters",  "russian",  "english",  "font",      "screen",   "colour",
    "keyboard", "macro",    "template", "signature", "tagline",  "script",
    "batch",    "cron",     "daemon",   "service",   "server",   "client",
    "network",  "address",  "domain",   "fidonet",   "othernet", "gateway",
    "usenet",   "news",     "group",    "list",      "weather",  "summer",
    "winter",   "holiday",  "beer",     "coffee",    "work",     "money",
    "price",    "shop",     "cable",    "hardware",  "software", "backup",
    "restore",  "index",    "base",     "squish",    "jam",      "msg",
    "pack",     "purge",    "renumber", "link",      "relink",   "chain",
    "tree",     "order",    "date",     "time",      "clock",    "timezone",
    "compile",  "build",    "make",     "source",    "binary",   "package",
    "install",  "upgrade",  "remove",   "works",     "fails",    "hangs",
    "crashes",  "starts",   "stops",    "sends",     "receives", "writes",
    "reads",    "deletes",  "moves",    "renames",   "checks",   "tries",
    "old",      "new",      "big",      "small",     "slow",     "fast",
    "broken",   "fine",     "strange",  "simple",    "wrong",    "right",
    "first",    "last",     "every",    "some",      "other",    "same"};

// Code page 866 words ("привет", "спасибо", "модем", "нода", "поинт",
// "сисоп", "эхо", "почта", "тоссер", "линк", "узел", "сеть", "вопрос",
// "ответ", "работает", "настройка", "файл", "версия", "сегодня", "вчера").
const char* const kRussian[] = {
    "\xAF\xE0\xA8\xA2\xA5\xE2", "\xE1\xAF\xA0\xE1\xA8\xA1\xAE",
    "\xAC\xAE\xA4\xA5\xAC", "\xAD\xAE\xA4\xA0", "\xAF\xAE\xA8\xAD\xE2",
    "\xE1\xA8\xE1\xAE\xAF", "\xED\xE5\xAE", "\xAF\xAE\xE7\xE2\xA0",
    "\xE2\xAE\xE1\xE1\xA5\xE0", "\xAB\xA8\xAD\xAA", "\xE3\xA7\xA5\xAB",
    "\xE1\xA5\xE2\xEC", "\xA2\xAE\xAF\xE0\xAE\xE1", "\xAE\xE2\xA2\xA5\xE2",
    "\xE0\xA0\xA1\xAE\xE2\xA0\xA5\xE2", "\xAD\xA0\xE1\xE2\xE0\xAE\xA9\xAA\xA0",
    "\xE4\xA0\xA9\xAB", "\xA2\xA5\xE0\xE1\xA8\xEF",
    "\xE1\xA5\xA3\xAE\xA4\xAD\xEF", "\xA2\xE7\xA5\xE0\xA0"};

// The bare forms with and without the trailing blank both count as tear lines, so a reader has to
// accept either.
const char* const kTearLines[] = {"--- ",
                                  "---",
                                  "--- MsgEd/2 4.10",
                                  "--- Point Editor 3.00+",
                                  "--- Terminate 5.00/Pro",
                                  "--- timEd 1.10.y2k",
                                  "--- FleetStreet 1.27.1"};

// One entry holds bytes above 0x7F and is drawn whatever the writer's language, so a text without
// Russian words can still contain such bytes.
const char* const kOrigins[] = {
    "Nothing is as simple as it seems",  "Home, sweet home",
    "Two modems and a cat",              "The night shift node",
    "Somewhere in the north",            "Old mailers never die",
    "\x8C\xAE\xE1\xAA\xA2\xA0",          "Keep the tear line short"};

// The day is fixed and only the clock time varies. QuoteHeader also spells the same day out as
// 16.12.2026 in one of its forms, so the two must change together.
constexpr const char kDate[] = "16 Dec 26";

// Blanks around the name are skipped: "  John Smith " gives "John". A name that is empty or all
// blanks comes back unchanged.
std::string FirstName(const std::string& name) {
  std::size_t begin = name.find_first_not_of(' ');
  if (begin == std::string::npos) return name;
  const std::size_t end = name.find(' ', begin);
  return name.substr(begin, end == std::string::npos ? end : end - begin);
}

// Sentences of kGlue and kMeaning words (with code page 866 words for
// writers who use them) in lines of at most 70 bytes, now and then a blank
// line between paragraphs, until about `length` bytes are written.
void AppendOwnLines(TextRandom& random, std::size_t length, bool russian,
                    std::string* text) {
  // start measures the whole run against length, line_start the current line against the 70-byte
  // limit. Both are offsets because appending may move the string's buffer.
  const std::size_t start = text->size();
  std::size_t line_start = text->size();
  std::uint32_t left_in_sentence = 0;
  // The second condition keeps the loop going inside a line, so the last line is filled like the
  // others and the run overshoots length. A length of 40 gives one line of 58 to 70 bytes, since
  // the longest word with its mark has 12 bytes and stops fitting at 58. A length of 0 writes
  // nothing.
  while (text->size() - start < length || text->size() != line_start) {
    std::string word;
    if (russian && random.Percent(25)) {
      word = Pick(random, kRussian);
    } else if (random.Percent(35)) {
      word = Pick(random, kGlue);
    } else {
      word = Pick(random, kMeaning);
    }
    if (left_in_sentence == 0) {
      // A sentence has 4 to 14 words. The counter includes the word just drawn, which is why it is
      // lowered right below and the mark goes on the word that brings it to 0.
      left_in_sentence = 4 + random.Below(11);
      // Only ASCII small letters are raised; code page 866 words lie outside this range and keep
      // their small first letter.
      if (word[0] >= 'a' && word[0] <= 'z') word[0] = word[0] - 'a' + 'A';
    }
    if (--left_in_sentence == 0) {
      const std::uint32_t end = random.Below(10);
      word += end < 7 ? "." : end < 9 ? "?" : "!";
    }
    // The 1 stands for the blank before the word. At 64 bytes a 5-byte word still fits (64 + 5 + 1
    // = 70), a 6-byte word starts a new line.
    const bool line_full = text->size() - line_start + word.size() + 1 > 70;
    if (line_full) {
      *text += '\r';
      line_start = text->size();
      if (left_in_sentence == 0 && random.Percent(20)) {
        *text += '\r';
        line_start = text->size();
      }
      // The word already drawn is dropped here, so a run may stop in the middle of a sentence, but
      // always right after a "\r".
      if (text->size() - start >= length) break;
    } else if (text->size() != line_start) {
      *text += ' ';
    }
    *text += word;
  }
  if (text->size() != line_start) *text += '\r';
}

// The lines of a block of text, each without its "\r"; blank lines left out.
std::vector<std::string_view> Lines(std::string_view block) {
  // The views point into the block's storage and hold only while that text is alive and unchanged.
  // A last line without "\r" is kept too.
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < block.size()) {
    std::size_t end = block.find('\r', at);
    if (end == std::string_view::npos) end = block.size();
    if (end > at) lines.push_back(block.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The header a quoting editor writes above the quote: the quoted message's
// date, time and writer in one of several forms, or no time at all.
std::string QuoteHeader(TextRandom& random, const QuotedMessage& q,
                        bool other_thread) {
  const std::string time = ClockTime(q.minutes);
  // These headers are never empty, but the last form names writer and addressee without a time.
  if (other_thread) {
    switch (random.Below(3)) {
      case 0:
        return "* Crossposted from another area. " + q.writer + " wrote at " +
               time + ":\r";
      case 1:
        return "In a message of <" + std::string(kDate) + " " + time + ">, " +
               q.writer + " wrote in another thread:\r";
      default:
        return "Found this in an older thread (" + q.writer + " to " +
               q.addressee + "):\r";
    }
  }
  // Draws 0 to 7 give a header with a clock time, 8 one with names only, and 9 none. Each form
  // ends in a single "\r"; the caller adds the blank line below it.
  switch (random.Below(10)) {
    case 0:
    case 1:
    case 2:
      return std::string(kDate) + " " + time + ", " + q.writer +
             " wrote to " + q.addressee + ":\r";
    case 3:
    case 4:
      return "On " + std::string(kDate) + " " + time + ", " + q.writer +
             " wrote to " + q.addressee + ":\r";
    case 5:
      // Seconds follow the minutes here, as in 09:05:08, so a time in a header is not always
      // followed by a blank or a bracket.
      return "In a message of <" + std::string(kDate) + " " + time +
             ":08>, " + q.writer + " wrote:\r";
    case 6:
      return q.writer + " wrote on 16.12.2026 at " + time + ":\r";
    case 7:
      return "Quoting " + q.writer + " (" + kDate + ", " + time + "):\r";
    case 8:
      return "Replying to a message of " + q.writer + " to " + q.addressee +
             ":\r";
    default:
      return "";
  }
}

// How this reply marks its quote lines.
struct QuoteStyle {
  std::string lead;      // blanks before the initials
  std::string initials;  // empty: ">" alone
  unsigned nested = 0;   // 0 " IP> AB> x", 1 " AB>> x"
};

QuoteStyle PickStyle(TextRandom& random, const std::string& writer) {
  QuoteStyle style;
  const std::uint32_t kind = random.Below(20);
  style.lead = kind == 0 ? "" : kind == 1 ? "  " : " ";
  // Kinds 0 and 1, the rarer leads, ask for initials without a further draw. Of the others 12 %
  // quote with a bare ">", and half of those lose the lead as well. A name that yields no initials
  // also ends up with a bare mark.
  if (kind < 2 || !random.Percent(12)) {
    style.initials = QuoteInitials(writer, random.Percent(30));
    std::string cyrillic;
    if (random.Percent(25) && CyrillicLookAlike(style.initials, &cyrillic)) {
      style.initials = cyrillic;
    }
  } else if (random.Percent(50)) {
    style.lead.clear();
  }
  style.nested = random.Below(2);
  return style;
}

// One line of the quoted message's own quotes, quoted again a level deeper.
std::string Requoted(const QuoteStyle& style, std::string_view line) {
  // The old leading blanks go because the new prefix brings its own. A line of blanks only gives
  // an empty string without "\r", so no quote line results.
  const std::size_t begin = line.find_first_not_of(' ');
  if (begin == std::string_view::npos) return "";
  line.remove_prefix(begin);
  const std::size_t mark = line.find('>');
  // The extra mark goes after the first ">" only: " AB> x" becomes " AB>> x", and " IP> AB> x"
  // becomes " IP>> AB> x". A line without ">" gets the full prefix below instead.
  if (style.nested == 1 && mark != std::string_view::npos) {
    // The old initials kept, one more ">" after them.
    return style.lead + std::string(line.substr(0, mark + 1)) + ">" +
           std::string(line.substr(mark + 1)) + "\r";
  }
  return style.lead + style.initials + "> " + std::string(line) + "\r";
}

// A block of quote lines: one to six lines in a row of the quoted message's
// own words, now and then after one to three of its own quote lines.
void AppendQuoteBlock(TextRandom& random, const QuoteStyle& style,
                      const QuotedMessage& q, std::string* text) {
  const std::vector<std::string_view> own = Lines(q.own);
  const std::vector<std::string_view> deeper = Lines(q.quotes);
  // The deeper lines come first, as the older words stand above the answer to them. When there are
  // none, the percentage is not drawn at all.
  if (!deeper.empty() && random.Percent(30)) {
    const auto count = static_cast<std::uint32_t>(deeper.size());
    const std::uint32_t first = random.Below(count);
    const std::uint32_t n = 1 + random.Below(3);
    for (std::uint32_t k = first; k < count && k < first + n; ++k) {
      *text += Requoted(style, deeper[k]);
    }
  }
  if (own.empty()) return;
  const auto count = static_cast<std::uint32_t>(own.size());
  const std::uint32_t first = random.Below(count);
  const std::uint32_t n = 1 + random.Below(6);
  for (std::uint32_t k = first; k < count && k < first + n; ++k) {
    *text += style.lead + style.initials + "> ";
    // A view has no NUL at its end, so the size must be passed along.
    text->append(own[k].data(), own[k].size());
    *text += '\r';
  }
}

// The text must end in "\r" on entry: without a tear line SEEN-BY follows at once, and it is
// recognised only at the beginning of a line.
void AppendTrailer(TextRandom& random, std::string* text) {
  const std::string net = std::to_string(5020 + random.Below(3));
  const std::string node = std::to_string(1 + random.Below(40));
  // Gateways and some old editors end a text without tear line and origin.
  if (!random.Percent(8)) {
    *text += '\r';
    *text += Pick(random, kTearLines);
    *text += "\r * Origin: ";
    *text += Pick(random, kOrigins);
    *text += " (2:" + net + "/" + node + ")\r";
  }
  *text += "SEEN-BY: " + net + "/1 " + node;
  const std::uint32_t more = 3 + random.Below(12);
  // Entry k falls in 50+13k..62+13k, so k = 0 gives 50..62 and k = 1 gives 63..75. The numbers
  // thus rise without repeats and need no sorting.
  for (std::uint32_t k = 0; k < more; ++k) {
    *text += " " + std::to_string(50 + 13 * k + random.Below(13));
  }
  *text += "\r";
  if (random.Percent(30)) *text += "SEEN-BY: 5030/1 115 1434 1500\r";
  *text += "\x01PATH: " + net + "/" + node + " 1\r";
}

}  // namespace

// Values past midnight wrap: 1505 is 25 hours and 5 minutes and gives "01:05". The result always
// has five characters.
std::string ClockTime(std::uint32_t minutes) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u", (minutes / 60) % 24,
                minutes % 60);
  return text;
}

// A word counts only if its first character is an ASCII letter, and the letter keeps its case.
// "Oleg M. Tarasov" gives "OMT" with all_words and "OT" without; a name with no such word gives an
// empty string.
std::string QuoteInitials(const std::string& name, bool all_words) {
  std::vector<char> firsts;
  bool in_word = false;
  for (char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (letter && !in_word) firsts.push_back(c);
    in_word = c != ' ';
  }
  if (firsts.empty()) return "";
  if (!all_words && firsts.size() > 2) {
    // The braces matter: with parentheses the two characters would be read as a count and a fill
    // character.
    return std::string{firsts.front(), firsts.back()};
  }
  std::string initials(firsts.begin(), firsts.end());
  // Six is the most a quote prefix may hold; longer initials would keep the line from being
  // recognised as a quote.
  if (initials.size() > 6) initials.resize(6);
  return initials;
}

// Converts all the initials or none: "PH" gives the bytes 0x90 0x8D, while "JS" fails at J. On
// failure, or for empty initials, the output string is left untouched.
bool CyrillicLookAlike(const std::string& initials, std::string* cyrillic) {
  // The two tables run in parallel, so a letter and its look-alike must stand at the same index.
  static const char kLatin[] = "ABCEHKMOPTX";
  static const char kCp866[] = "\x80\x82\x91\x85\x8D\x8A\x8C\x8E\x90\x92\x95";
  std::string out;
  for (char c : initials) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::size_t k = 0;
    while (kLatin[k] != '\0' && kLatin[k] != c) ++k;
    if (kLatin[k] == '\0') return false;
    out += kCp866[k];
  }
  if (out.empty()) return false;
  *cyrillic = out;
  return true;
}

std::string EchomailText(const TextRequest& request, TextParts* parts) {
  TextRandom random(request.seed);
  TextParts where;
  std::string text;
  const bool russian = random.Percent(30);
  if (random.Percent(4)) text += "\x01CHRS: CP866 2\r";
  const std::string addressee = FirstName(request.addressee);
  switch (random.Below(5)) {
    case 0:
    case 1:
      text += "Hello " + addressee + "!\r\r";
      break;
    case 2:
      text += "Hi, " + addressee + ".\r\r";
      break;
    case 3:
      // Writers without Russian words fall through to no greeting, so 40 % of their texts have
      // none, against 20 % for the others.
      if (russian) {
        text += "\x87\xA4\xE0\xA0\xA2\xE1\xE2\xA2\xE3\xA9, " + addressee +
                "!\r\r";  // "Здравствуй"
        break;
      }
      [[fallthrough]];
    default:
      break;
  }
  // The writer's own words, split around the quotes: a reply gives about
  // two thirds of its length to them.
  const std::size_t length = request.length < 40 ? 40 : request.length;
  if (request.quoted == nullptr) {
    where.own_begin = text.size();
    AppendOwnLines(random, length, russian, &text);
    where.own_end = text.size();
  } else {
    const QuotedMessage& q = *request.quoted;
    // Now and then a few own lines come first, pushing the quote header
    // further down than an editor puts it.
    if (random.Percent(5)) {
      // These lines lie outside both recorded ranges, so a later reply never quotes them.
      AppendOwnLines(random, 150 + random.Below(200), russian, &text);
      text += '\r';
    }
    const std::string header = QuoteHeader(random, q, request.other_thread);
    if (!header.empty()) text += header + "\r";
    // The style is picked once per text, so both quote blocks carry the same initials and lead.
    const QuoteStyle style = PickStyle(random, q.writer);
    where.quote_begin = text.size();
    AppendQuoteBlock(random, style, q, &text);
    where.quote_end = text.size();
    text += '\r';
    // Drawn before the first run because it sets that run's length: of 300 bytes, 100 here and 100
    // after the second block, or 200 at once.
    const bool two_blocks = random.Percent(35);
    where.own_begin = text.size();
    AppendOwnLines(random, two_blocks ? length / 3 : length * 2 / 3, russian,
                   &text);
    where.own_end = text.size();
    // The recorded ranges are already closed. They describe one unbroken piece each, so the second
    // block and the words after it stay out of them.
    if (two_blocks) {
      text += '\r';
      AppendQuoteBlock(random, style, q, &text);
      text += '\r';
      AppendOwnLines(random, length / 3, russian, &text);
    }
  }
  if (random.Percent(40)) text += "\r" + FirstName(request.writer) + "\r";
  AppendTrailer(random, &text);
  // Offsets stay valid because the text only ever grows at its end; anything inserted earlier
  // would shift them. A caller that needs no ranges may pass null.
  if (parts != nullptr) *parts = where;
  return text;
}

}  // namespace skeindo
