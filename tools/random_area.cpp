#include "tools/random_area.h"

#include <cctype>
#include <cstdio>
#include <random>
#include <string>

#include "tools/manifest.h"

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
// and forth between the same people.
const char* const kPeople[] = {"Ivan Petrov",   "John Smith", "Anna Berg",
                               "Sergey Ivanov", "Mike Brown", "Olga Nova",
                               "Pete Hall",     "Sysop"};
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

void AddReplyTrees(Random& random, const std::vector<std::string>& pool,
                   std::vector<SquishMessage>* messages, unsigned reply_percent) {
  const auto n = static_cast<std::uint32_t>(messages->size());
  std::vector<std::string> base(n);  // subjects without prefix
  // Threads as echomail has them: a reply to a message deep in a thread
  // goes to an earlier message of it instead, so threads stay a few levels
  // deep however large the area.
  constexpr std::uint32_t kMaxDepth = 8;
  std::vector<std::uint32_t> answers(n, 0), depth(n, 0);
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
    if (i == 0 || !random.Percent(reply_percent)) continue;
    const std::uint32_t window = i < 30 ? i : 30;
    std::uint32_t parent = i - 1 - random.Below(window);
    while (depth[parent] >= kMaxDepth) parent = answers[parent];
    answers[i] = parent;
    depth[i] = depth[parent] + 1;
    const SquishMessage& p = (*messages)[parent];
    // A reply goes to the author of what it answers, mostly.
    if (!random.Percent(5)) m.to = TypedName(random, p.from);
    if (random.Percent(4)) {
      m.reply = "2:5020/" + std::to_string(1 + random.Below(40)) + " " +
                Serial(random, random.Below(0xFFFFFFFFu));
    } else if (!p.omit_msgid) {
      m.reply = p.msgid;
      // The serial number retyped in the other case, or blanks around.
      if (random.Percent(10)) {
        for (char& c : m.reply) c = static_cast<char>(std::toupper(c));
      }
      if (random.Percent(5)) m.reply = "  " + m.reply + " ";
    }
    if (!random.Percent(5)) base[i] = base[parent];  // else an edited subject
    m.subject =
        kPrefixes[random.Below(sizeof kPrefixes / sizeof kPrefixes[0])] +
        base[i];
    if (m.subject.size() > 72) m.subject.resize(72);
    // Now and then the reply reached the base before its original: the two
    // trade places in umsgid order.
    if (random.Percent(3)) {
      SquishMessage& q = (*messages)[parent];
      std::swap(m.umsgid, q.umsgid);
      std::swap(m, q);
      std::swap(base[i], base[parent]);
    }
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
    m.body = FillerText(options.body_min + random.Below(span), m.umsgid);
  }
  if (options.reply_trees) {
    AddReplyTrees(random, pool, messages, options.reply_percent);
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
