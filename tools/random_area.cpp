#include "tools/random_area.h"

#include <cctype>
#include <cstdio>
#include <random>
#include <string>

#include "tools/manifest.h"
#include "tools/reply_text.h"

namespace skeindo {

namespace {

// std::mt19937 is the same everywhere; the distributions are not, so ranges
// are cut by hand.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  std::uint32_t Below(std::uint32_t limit) {
    return limit == 0 ? 0 : static_cast<std::uint32_t>(engine_() % limit);
  }
  bool Percent(unsigned percent) { return Below(100) < percent; }

 private:
  std::mt19937 engine_;
};

const char* const kWords[] = {
    "Hello",    "world",   "nodelist", "update",  "Fidonet", "echomail",
    "Squish",   "tosser",  "problem",  "modem",   "speed",   "question",
    "Windows",  "DOS",     "OS/2",     "Linux",   "help",    "wanted",
    "selling",  "points",  "zone",     "net",     "binkley", "mailer",
    "packer",   "archive", "Russian",  "letters", "weather", "today"};
constexpr std::uint32_t kWordCount = sizeof kWords / sizeof kWords[0];

const char* const kPrefixes[] = {
    "Re: ",  "RE: ",     "re:",        "Re:",        "Re^2: ", "Re^10:",
    "Re[3]: ", "RE[12]:", "Re: Re: ", "Re^2: Re: ", " Re: ",  "rE[007]: re: ",
    "Re:  ", "Re^0:Re[1]: "};

// Subjects that exercise the corners of the subject key.
const char* const kOddSubjects[] = {
    "Hello  world",  "Hello world  ", "  Hello world", "hello world",
    "Re",            "Re :x",         "Re^: x",        "Re[]: x",
    "Re^2 x",        "Re[1]",         "Rex",           "Reply to all",
    "Hello Re: x",   "",              "   ",           "Re:",
    "\xE0\xE0\xE3 \xE3", "\xE0p\xE3",  "\xE0py y",     "a\tb",
    "Nodelist update for zone two",  "Nodelist update for zone one",
    "Nodelist update for zone 2:5020"};

std::string PoolSubject(Random& random, std::uint32_t i, bool odd,
                        bool distinct) {
  const std::uint32_t kinds = odd ? 4 : 1;
  switch (odd ? random.Below(kinds) : 0) {
    case 1:
      return kOddSubjects[i % (sizeof kOddSubjects / sizeof kOddSubjects[0])];
    case 2: {
      // 72 bytes and no NUL, or bytes after a NUL.
      std::string s = std::string(kWords[i % kWordCount]) + " ";
      while (s.size() < 72) s += kWords[random.Below(kWordCount)], s += ' ';
      s.resize(72);
      if (random.Percent(50)) s[20 + random.Below(kWordCount)] = '\0';
      return s;
    }
    case 3: {
      std::string s = "\x8F\xE0\xA8\xA2\xA5\xE2 ";  // code page 866 text
      s += kWords[i % kWordCount];
      s += random.Percent(50) ? " \xE3\xE0\xAE\xAA" : "  \xE0";
      return s;
    }
    default: {
      std::string s = kWords[i % kWordCount];
      // Distinct subjects carry their number right after the first word, so
      // that their first 15 bytes (the default key length) differ too.
      if (distinct && i >= kWordCount) s += " " + std::to_string(i / kWordCount);
      const std::uint32_t more = random.Below(4);
      for (std::uint32_t w = 0; w < more; ++w) {
        s += ' ';
        s += kWords[random.Below(kWordCount)];
      }
      if (!distinct && i >= kWordCount) {
        s += " #" + std::to_string(i / kWordCount);
      }
      return s;
    }
  }
}

// The writers of the reply-tree areas: few enough that conversations go back
// and forth between the same people. Several have initials that code page
// 866 capitals look like (AB, MB, PH, AK, OMT, TC, EM, KE, HC), one a
// middle initial.
const char* const kPeople[] = {
    "Ivan Petrov",    "John Smith",    "Anna Berg",      "Sergey Ivanov",
    "Mike Brown",     "Olga Nova",     "Pete Hall",      "Sysop",
    "Alex Kotov",     "Oleg M. Tarasov", "Tom Cox",      "Elena Markova",
    "Kirill Ermakov", "Dmitry Volkov", "Helen Carter",   "Vadim Rostovtsev"};
constexpr std::uint32_t kPeopleCount = sizeof kPeople / sizeof kPeople[0];

// An addressee's name as a reply writer types it: now and then in another
// case or with blanks around it.
std::string TypedName(Random& random, const std::string& name) {
  std::string typed = name;
  if (random.Percent(10)) {
    for (char& c : typed) c = static_cast<char>(std::toupper(c));
  } else if (random.Percent(10)) {
    for (char& c : typed) c = static_cast<char>(std::tolower(c));
  }
  if (random.Percent(5)) typed = " " + typed + "  ";
  return typed;
}

// An 8-digit serial number, in lower or upper case.
std::string Serial(Random& random, std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, random.Percent(10) ? "%08X" : "%08x", value);
  return text;
}

// What a message of a reply tree answers or quotes, by the number it was
// made under (its place before replies traded places with originals).
constexpr std::uint32_t kNothing = 0xFFFFFFFFu;   // a new topic; no quote
constexpr std::uint32_t kElsewhere = 0xFFFFFFFEu;  // a message not in the area

// Replies that carry a reply prefix ("Re:" and its kinds); the others keep
// the subject as it stands, as most editors write it.
constexpr unsigned kPrefixPercent = 40;
// Replies that quote what they answer; the rest follow up without quotes.
constexpr unsigned kQuotePercent = 88;

// The texts of a reply-tree area, written in the order the messages were
// made, so that every quoted text exists before its reply.
void WriteTreeTexts(const RandomAreaOptions& options,
                    const std::vector<std::uint32_t>& lengths,
                    const std::vector<std::uint32_t>& quoted,
                    const std::vector<std::uint32_t>& other_thread,
                    const std::vector<std::uint32_t>& place_of,
                    std::vector<SquishMessage>* messages) {
  const auto n = static_cast<std::uint32_t>(messages->size());
  std::vector<TextParts> parts(n);
  for (std::uint32_t made = 0; made < n; ++made) {
    SquishMessage& m = (*messages)[place_of[made]];
    TextRequest request;
    request.seed = options.seed * 2654435761u ^ (made * 40503u + 1);
    request.length = lengths[made];
    request.writer = m.from;
    request.addressee = m.to;
    request.other_thread = other_thread[made] != 0;
    QuotedMessage source;
    std::string elsewhere;  // the text of an original not in the area
    if (quoted[made] == kElsewhere) {
      TextRequest original;
      original.seed = request.seed ^ 0x5A5A5A5Au;
      original.length = 200 + lengths[made] % 400;
      original.writer = kPeople[(made * 7 + 3) % kPeopleCount];
      original.addressee = "All";
      TextParts where;
      elsewhere = EchomailText(original, &where);
      source.own = std::string_view(elsewhere).substr(
          where.own_begin, where.own_end - where.own_begin);
      source.writer = original.writer;
      source.addressee = original.addressee;
      source.minutes = (made * 37 + options.seed) % (24 * 60);
      request.quoted = &source;
    } else if (quoted[made] != kNothing) {
      const SquishMessage& q = (*messages)[place_of[quoted[made]]];
      const TextParts& where = parts[quoted[made]];
      source.own = std::string_view(q.body).substr(
          where.own_begin, where.own_end - where.own_begin);
      source.quotes = std::string_view(q.body).substr(
          where.quote_begin, where.quote_end - where.quote_begin);
      source.writer = q.from;
      source.addressee = q.to;
      source.minutes = WrittenMinutes(q.umsgid);
      request.quoted = &source;
    }
    m.body = EchomailText(request, &parts[made]);
    // Editors add their own kludges after MSGID and REPLY.
    if (made % 10 < 7) {
      m.extra_control = "\x01PID: Point Editor 3.00+\x01TZUTC: 0300";
    }
  }
}

void AddReplyTrees(Random& random, const std::vector<std::string>& pool,
                   const RandomAreaOptions& options,
                   const std::vector<std::uint32_t>& lengths,
                   std::vector<SquishMessage>* messages) {
  const auto n = static_cast<std::uint32_t>(messages->size());
  std::vector<std::string> base(n);  // subjects without prefix
  // Threads as echomail has them: a reply to a message deep in a thread
  // goes to an earlier message of it instead, so threads stay a few levels
  // deep however large the area.
  constexpr std::uint32_t kMaxDepth = 8;
  std::vector<std::uint32_t> answers(n, 0), depth(n, 0);
  // Per message as made: what it answers and what it quotes; where it lies.
  std::vector<std::uint32_t> parent(n, kNothing), quoted(n, kNothing);
  std::vector<std::uint32_t> other_thread(n, 0);
  std::vector<std::uint32_t> made_at(n), place_of(n);
  for (std::uint32_t i = 0; i < n; ++i) made_at[i] = place_of[i] = i;
  for (std::uint32_t i = 0; i < n; ++i) {
    SquishMessage& m = (*messages)[i];
    const std::string address =
        "2:50" + std::to_string(20 + random.Below(3)) + "/" +
        std::to_string(1 + random.Below(40));
    m.msgid = address + " " + Serial(random, random.Below(0xFFFFFFFFu));
    if (random.Percent(3)) m.omit_msgid = true;
    if (i > 0 && random.Percent(2)) {
      const SquishMessage& earlier = (*messages)[random.Below(i)];
      m.msgid = earlier.msgid;
      m.omit_msgid = earlier.omit_msgid;
    }
    base[i] = pool[random.Below(static_cast<std::uint32_t>(pool.size()))];
    m.subject = base[i];
    m.from = kPeople[random.Below(kPeopleCount)];
    m.to = random.Percent(60) ? "All" : kPeople[random.Below(kPeopleCount)];
    if (i == 0 || !random.Percent(options.reply_percent)) {
      // A new topic; now and then one that quotes a message of another
      // thread, mostly a recent one.
      if (i > 0 && random.Percent(5)) {
        const std::uint32_t window = i < 50 ? i : 50;
        const std::uint32_t source =
            random.Percent(60) ? i - 1 - random.Below(window) : random.Below(i);
        quoted[i] = made_at[source];
        other_thread[i] = 1;
        if (random.Percent(50)) {
          m.to = TypedName(random, (*messages)[source].from);
        }
      }
      continue;
    }
    const std::uint32_t window = i < 30 ? i : 30;
    std::uint32_t p = i - 1 - random.Below(window);
    while (depth[p] >= kMaxDepth) p = answers[p];
    answers[i] = p;
    depth[i] = depth[p] + 1;
    const SquishMessage& original = (*messages)[p];
    // A reply goes to the author of what it answers, mostly.
    if (!random.Percent(5)) m.to = TypedName(random, original.from);
    const bool written_with_reply =
        !random.Percent(options.missing_reply_percent);
    if (random.Percent(4)) {
      // The original never reached this area: the thread goes on, the
      // REPLY names a message of another base.
      parent[i] = kElsewhere;
      if (random.Percent(kQuotePercent)) quoted[i] = kElsewhere;
      const std::string foreign =
          "2:5020/" + std::to_string(1 + random.Below(40)) + " " +
          Serial(random, random.Below(0xFFFFFFFFu));
      if (written_with_reply) m.reply = foreign;
    } else {
      parent[i] = made_at[p];
      if (random.Percent(kQuotePercent)) quoted[i] = made_at[p];
      if (!original.omit_msgid && written_with_reply) {
        m.reply = original.msgid;
        // The serial number retyped in the other case, or blanks around.
        if (random.Percent(10)) {
          for (char& c : m.reply) c = static_cast<char>(std::toupper(c));
        }
        if (random.Percent(5)) m.reply = "  " + m.reply + " ";
      }
    }
    if (!random.Percent(5)) base[i] = base[p];  // else an edited subject
    m.subject = base[i];
    if (random.Percent(kPrefixPercent)) {
      m.subject =
          kPrefixes[random.Below(sizeof kPrefixes / sizeof kPrefixes[0])] +
          m.subject;
    }
    if (m.subject.size() > 72) m.subject.resize(72);
    // Now and then the reply reached the base before its original: the two
    // trade places in umsgid order.
    if (random.Percent(3)) {
      SquishMessage& q = (*messages)[p];
      std::swap(m.umsgid, q.umsgid);
      std::swap(m, q);
      std::swap(base[i], base[p]);
      std::swap(made_at[i], made_at[p]);
      place_of[made_at[i]] = i;
      place_of[made_at[p]] = p;
    }
  }
  WriteTreeTexts(options, lengths, quoted, other_thread, place_of, messages);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t answered = parent[made_at[i]];
    (*messages)[i].true_parent = answered == kNothing    ? kNewTopic
                                 : answered == kElsewhere ? kParentElsewhere
                                                          : place_of[answered] + 1;
  }
}

}  // namespace

void MakeRandomLayout(std::uint32_t seed, bool shuffle, unsigned gap_percent,
                      std::vector<SquishMessage>* messages,
                      AreaLayout* layout) {
  Random random(seed);
  const auto n = static_cast<std::uint32_t>(messages->size());
  layout->file_order.clear();
  layout->free_before.clear();
  if (shuffle) {
    for (std::uint32_t i = 0; i < n; ++i) layout->file_order.push_back(i);
    for (std::uint32_t i = n; i > 1; --i) {
      std::swap(layout->file_order[i - 1], layout->file_order[random.Below(i)]);
    }
  }
  if (gap_percent > 0) {
    for (std::uint32_t i = 0; i < n; ++i) {
      layout->free_before.push_back(
          random.Percent(gap_percent) ? 1 + random.Below(300) : 0);
      if (random.Percent(25)) (*messages)[i].slack = random.Below(64);
    }
  }
}

void MakeRandomArea(const RandomAreaOptions& options,
                    std::vector<SquishMessage>* messages, AreaLayout* layout) {
  Random random(options.seed);
  const std::uint32_t pool_size =
      options.subject_pool == 0 ? 1 : options.subject_pool;
  std::vector<std::string> pool;
  for (std::uint32_t i = 0; i < pool_size; ++i) {
    pool.push_back(
        PoolSubject(random, i, options.odd_subjects, options.distinct_keys));
  }

  const std::uint32_t n = options.messages;
  messages->assign(n, SquishMessage());
  std::uint32_t umsgid = 1 + random.Below(100);
  std::vector<std::uint32_t> lengths;
  for (std::uint32_t i = 0; i < n; ++i) {
    SquishMessage& m = (*messages)[i];
    m.umsgid = umsgid;
    // Deleted messages leave holes in the umsgid sequence.
    umsgid += random.Percent(20) ? 2 + random.Below(5) : 1;
    std::string subject = pool[random.Below(pool_size)];
    if (random.Percent(options.reply_percent)) {
      subject = kPrefixes[random.Below(sizeof kPrefixes / sizeof kPrefixes[0])] +
                subject;
    }
    if (subject.size() > 72) subject.resize(72);
    m.subject = subject;
    m.from = kWords[random.Below(kWordCount)];
    m.to = random.Percent(70) ? "All" : kWords[random.Below(kWordCount)];
    const std::uint32_t span = options.body_max >= options.body_min
                                   ? options.body_max - options.body_min + 1
                                   : 1;
    const std::uint32_t length = options.body_min + random.Below(span);
    // Reply trees get echomail texts once every message is placed.
    if (options.reply_trees) {
      lengths.push_back(length);
    } else {
      m.body = FillerText(length, m.umsgid);
    }
  }
  if (options.reply_trees) {
    AddReplyTrees(random, pool, options, lengths, messages);
  }
  // Stale links point at other messages of the area, bogus ones anywhere.
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!random.Percent(options.bogus_percent)) continue;
    SquishMessage& m = (*messages)[i];
    auto some_link = [&]() -> std::uint32_t {
      switch (random.Below(3)) {
        case 0: return 0;
        case 1: return (*messages)[random.Below(n)].umsgid;
        default: return random.Below(0xFFFFFFFFu);
      }
    };
    m.reply_to = some_link();
    m.first_reply = some_link();
  }

  MakeRandomLayout(random.Below(0xFFFFFFFFu), options.shuffle,
                   options.gap_percent, messages, layout);
}

void MakeRandomJamState(std::uint32_t seed, std::uint32_t base_number,
                        unsigned bogus_percent, unsigned deleted_percent,
                        std::vector<SquishMessage>* messages) {
  // A generator of its own, apart from the one that made the messages.
  Random random(seed ^ 0x4A414D00u);
  const auto n = static_cast<std::uint32_t>(messages->size());
  for (SquishMessage& m : *messages) {
    if (random.Percent(bogus_percent)) {
      switch (random.Below(3)) {
        case 0: m.reply_next = 0; break;
        case 1: m.reply_next = base_number + random.Below(n); break;
        default: m.reply_next = random.Below(0xFFFFFFFFu); break;
      }
    }
    if (random.Percent(deleted_percent)) {
      m.deleted = random.Percent(50) ? JamDeleted::kAttribute
                                     : JamDeleted::kIndex;
    }
  }
}

}  // namespace skeindo
