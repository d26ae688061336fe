#include "tools/chain_rule.h"

#include <algorithm>
#include <map>
#include <vector>

#include "tools/msg_format.h"
#include "tools/msg_reader.h"
#include "tools/squish_format.h"

namespace skeindo {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of a complete reply prefix at text[at]; 0 when there is none.
// *ran_out tells whether the text ended while the bytes so far could still
// begin one.
std::size_t PrefixAt(const std::string& text, std::size_t at, bool* ran_out) {
  *ran_out = false;
  std::size_t i = at;
  auto end = [&]() { return i >= text.size(); };
  if (end() || (text[i] != 'R' && text[i] != 'r')) return 0;
  ++i;
  if (end()) return *ran_out = true, 0;
  if (text[i] != 'E' && text[i] != 'e') return 0;
  ++i;
  if (end()) return *ran_out = true, 0;
  if (text[i] == ':') return i + 1 - at;
  const char open = text[i];
  if (open != '^' && open != '[') return 0;
  ++i;
  std::size_t digits = 0;
  while (!end() && IsDigit(text[i])) ++i, ++digits;
  if (end()) return *ran_out = true, 0;
  if (digits == 0) return 0;
  if (open == '[') {
    if (text[i] != ']') return 0;
    ++i;
    if (end()) return *ran_out = true, 0;
  }
  return text[i] == ':' ? i + 1 - at : 0;
}

std::uint32_t Get32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return v;
}

void Put32(std::string* bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    (*bytes)[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

std::string ReferenceSubjectKey(const std::string& field,
                                std::size_t link_length, bool fold_russian) {
  const std::size_t nul = field.find('\0');
  const bool ends_with_nul = nul != std::string::npos;
  const std::string text = ends_with_nul ? field.substr(0, nul) : field;

  std::size_t at = 0;
  for (;;) {
    while (at < text.size() && text[at] == ' ') ++at;
    bool ran_out = false;
    const std::size_t prefix = PrefixAt(text, at, &ran_out);
    if (prefix > 0) {
      at += prefix;
      continue;
    }
    if (ran_out && !ends_with_nul) return std::string();
    break;
  }

  std::string key;
  bool pending_blank = false;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] == ' ') {
      pending_blank = true;
      continue;
    }
    if (pending_blank) key += ' ';
    pending_blank = false;
    key += text[i];
  }
  if (fold_russian) {
    for (std::size_t i = 1; i < key.size(); ++i) {
      if (key[i] == '\xE0') key[i] = 'p';
      if (key[i] == '\xE3') key[i] = 'y';
    }
  }
  if (key.size() > link_length) key.resize(link_length);
  if (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

void ReferenceChains(std::vector<ChainMessage>* messages) {
  std::map<std::string, std::vector<ChainMessage*>> chains;
  for (ChainMessage& m : *messages) chains[m.key].push_back(&m);
  for (auto& chain : chains) {
    std::vector<ChainMessage*>& group = chain.second;
    std::stable_sort(group.begin(), group.end(),
                     [](const ChainMessage* a, const ChainMessage* b) {
                       return a->number < b->number;
                     });
    for (std::size_t k = 0; k < group.size(); ++k) {
      group[k]->previous = k == 0 ? 0 : group[k - 1]->number;
      group[k]->next = k + 1 == group.size() ? 0 : group[k + 1]->number;
    }
  }
}

bool ExpectedLinkedData(const std::string& before, const std::string& index,
                        std::size_t link_length, bool fold_russian,
                        std::string* expected, std::string* error) {
  constexpr std::size_t kSubject = sq::kFrameHeaderSize + sq::kMsgSubject;
  constexpr std::size_t kReplyTo = sq::kFrameHeaderSize + sq::kMsgReplyTo;
  constexpr std::size_t kFirstReply = sq::kFrameHeaderSize + sq::kMsgReplies;

  const std::uint32_t n = before.size() < 12 ? 0 : Get32(before, 8);
  if (static_cast<std::int32_t>(n) <= 0) {
    *expected = before;
    return true;
  }
  if (index.size() / sq::kIndexRecordSize < n) {
    *error = "short index";
    return false;
  }
  std::vector<ChainMessage> messages(n);
  std::vector<std::uint32_t> offsets(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::size_t at = std::size_t{i} * sq::kIndexRecordSize;
    offsets[i] = Get32(index, at + sq::kIndexOffset);
    messages[i].number = Get32(index, at + sq::kIndexUmsgid);
    if (std::size_t{offsets[i]} + kFirstReply + 4 > before.size()) {
      *error = "frame outside the data file";
      return false;
    }
    messages[i].key = ReferenceSubjectKey(
        before.substr(offsets[i] + kSubject, sq::kSubjectSize), link_length,
        fold_russian);
  }
  ReferenceChains(&messages);
  *expected = before;
  for (std::uint32_t i = 0; i < n; ++i) {
    Put32(expected, offsets[i] + kReplyTo, messages[i].previous);
    Put32(expected, offsets[i] + kFirstReply, messages[i].next);
  }
  return true;
}

void ExpectedLinkedMsgFiles(const std::map<std::string, std::string>& before,
                            std::size_t link_length, bool fold_russian,
                            std::map<std::string, std::string>* expected) {
  *expected = before;
  MsgArea area;
  DecodeMsgArea(before, &area);
  std::vector<ChainMessage> messages;
  std::vector<const MsgAreaMessage*> files;
  for (const MsgAreaMessage& m : area.messages) {
    if (!m.header_ok) continue;
    ChainMessage c;
    c.key = ReferenceSubjectKey(
        before.at(m.name).substr(dotmsg::kSubject, dotmsg::kSubjectSize),
        link_length, fold_russian);
    c.number = m.number;
    messages.push_back(c);
    files.push_back(&m);
  }
  ReferenceChains(&messages);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    std::string& bytes = (*expected)[files[i]->name];
    auto* header = reinterpret_cast<std::uint8_t*>(&bytes[0]);
    dotmsg::Put16(header + dotmsg::kReplyTo,
                  static_cast<std::uint16_t>(messages[i].previous));
    dotmsg::Put16(header + dotmsg::kNextReply,
                  static_cast<std::uint16_t>(messages[i].next));
  }
}

}  // namespace skeindo
