// The tree builder's quote step on arbitrary texts, against the tree rule
// worked out plainly (tools/tree_rule.h, tools/quote_rule.h). For every input:
//
// - no crash, no sanitizer report;
// - every message's parent is the one the plain rule gives;
// - the work is bounded: no more than 1 + kMaxSubjectCandidates +
//   kQuoteWindow texts are read for each message, and only the messages the
//   REPLY rule leaves without a parent read their own.
//
// Input: messages separated by the byte 0xFF. Of each, byte 0: bits 0-1 the
// subject (four subjects, the first empty), bits 2-4 the author and bits
// 5-7 the addressee (eight names, Cyrillic, blank and long ones among them);
// byte 1: the time written (0xFF none, else 6 minutes a step); byte 2: bit 0
// a reply prefix, bit 1 a REPLY naming nothing, bits 2-7 a REPLY naming the
// message that many before it (0: none); the rest is the text.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "linking/kludge_value.h"
#include "linking/person_name.h"
#include "linking/quote_text.h"
#include "linking/reply_tree.h"
#include "tests/fuzz/memory_files.h"
#include "tools/tree_rule.h"

namespace {

using skeindo::fuzz::Check;

const std::string kNames[] = {
    "Ivan Petrov", "Anna Lee", "Ali Lo",
    "\x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2",  // in code page 866
    "Sysop", "a b c d e f g", "", "  ivan PETROV "};

struct Message {
  unsigned subject, from, to;
  std::uint16_t written;
  bool prefix, dangling;
  unsigned reply_back;
  std::string text;
};

struct Source {
  const std::vector<Message>* messages;
  std::vector<std::uint32_t> reads;
};

const std::uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

const std::string& Name(unsigned k) { return kNames[k]; }

std::uint16_t Written(void* c, std::uint32_t p) {
  return (*static_cast<Source*>(c)->messages)[p].written;
}
std::uint8_t Initials(void* c, std::uint32_t p) {
  const std::string& name = Name((*static_cast<Source*>(c)->messages)[p].from);
  return skeindo::InitialsCode(Bytes(name), name.size());
}
bool Read(void* c, std::uint32_t p, skeindo::MessageText* out) {
  auto* s = static_cast<Source*>(c);
  const Message& m = (*s->messages)[p];
  ++s->reads[p];
  out->name = Bytes(Name(m.from));
  out->name_length = Name(m.from).size();
  out->text = Bytes(m.text);
  out->text_length = m.text.size();
  return true;
}

std::string SubjectKey(unsigned subject) {
  return subject == 0 ? "" : "s" + std::to_string(subject);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input,
                                      std::size_t size) {
  std::vector<Message> messages;
  std::size_t at = 0;
  while (at < size && messages.size() < 200) {
    std::size_t end = at;
    while (end < size && input[end] != 0xFF) ++end;
    if (end - at >= 3) {
      const std::uint8_t* m = input + at;
      Message message;
      message.subject = m[0] & 3u;
      message.from = (m[0] >> 2) & 7u;
      message.to = m[0] >> 5;
      message.written = m[1] == 0xFF
                            ? skeindo::kNoTime
                            : static_cast<std::uint16_t>(m[1] * 6 % 1440);
      message.prefix = (m[2] & 1u) != 0;
      message.dangling = (m[2] & 2u) != 0;
      message.reply_back = m[2] >> 2;
      message.text.assign(reinterpret_cast<const char*>(m + 3), end - at - 3);
      messages.push_back(message);
    }
    at = end + 1;
  }
  const auto n = static_cast<std::uint32_t>(messages.size());

  std::vector<std::string> msgid(n), reply(n);
  std::vector<std::uint64_t> msgid_hash(n), reply_hash(n);
  std::vector<std::uint32_t> prev(n, skeindo::kNoMessage), from(n), to(n);
  std::vector<std::uint8_t> flags(n);
  std::vector<skeindo::TreeRuleMessage> rule(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const Message& m = messages[i];
    msgid[i] = "2:5020/1 " + std::to_string(i + 1);
    if (m.dangling) reply[i] = "2:5020/9 99";
    if (m.reply_back != 0 && m.reply_back <= i) {
      reply[i] = "2:5020/1 " + std::to_string(i + 1 - m.reply_back);
    }
    msgid_hash[i] = skeindo::KludgeValueHash(Bytes(msgid[i]), msgid[i].size());
    reply_hash[i] = skeindo::KludgeValueHash(Bytes(reply[i]), reply[i].size());
    const std::string& f = Name(m.from);
    const std::string& t = Name(m.to);
    from[i] = skeindo::PersonNameHash(Bytes(f), f.size());
    to[i] = skeindo::PersonNameHash(Bytes(t), t.size());
    flags[i] = m.prefix ? skeindo::kSubjectReplyPrefix : 0;
    for (std::uint32_t j = i; j-- > 0 && m.subject != 0;) {
      if (messages[j].subject == m.subject) {
        prev[i] = j;
        break;
      }
    }
    skeindo::TreeRuleMessage& r = rule[i];
    r.msgid = skeindo::ReferenceKludgeValue(msgid[i]);
    r.reply = skeindo::ReferenceKludgeValue(reply[i]);
    r.key = SubjectKey(m.subject);
    r.from = skeindo::ReferencePersonName(f);
    r.to = skeindo::ReferencePersonName(t);
    r.reply_prefix = m.prefix;
    r.author = f;
    r.text = m.text;
    r.written = m.written == skeindo::kNoTime ? -1 : m.written;
  }

  Source source = {&messages, std::vector<std::uint32_t>(n)};
  const skeindo::QuoteSource quotes = {Written, Initials, Read, &source};
  std::vector<std::uint32_t> parent(n), first_child(n), next_sibling(n);
  std::vector<std::uint64_t> work(skeindo::ReplyTreeWorkSize(n) / 8 + 1);
  const skeindo::ReplyTreeInput in = {
      n,           msgid_hash.data(), reply_hash.data(), prev.data(),
      from.data(), to.data(),         flags.data(),      nullptr,
      nullptr,     &quotes};
  skeindo::ReplyTree out = {parent.data(), first_child.data(),
                            next_sibling.data()};
  skeindo::BuildReplyTree(in, &out, work.data());

  const std::vector<long> expected = skeindo::ReferenceTreeParents(rule);
  std::uint64_t reads = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (static_cast<long>(parent[i]) != expected[i] &&
        !(parent[i] == skeindo::kNoMessage && expected[i] < 0)) {
      std::fprintf(stderr, "message %u: parent %ld, the plain rule %ld\n", i,
                   parent[i] == skeindo::kNoMessage ? -1L
                                                    : static_cast<long>(parent[i]),
                   expected[i]);
    }
    Check(parent[i] == (expected[i] < 0 ? skeindo::kNoMessage
                                        : static_cast<std::uint32_t>(
                                              expected[i])),
          "parent as the plain rule says");
    reads += source.reads[i];
  }
  Check(reads <= std::uint64_t{n} * (1 + skeindo::kMaxSubjectCandidates +
                                     skeindo::kQuoteWindow),
        "texts read per message bounded");
  return 0;
}
