#include "tests/support/area_oracle.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "tools/chain_rule.h"

namespace skeindo {
namespace test {

namespace {

// The layout, written out here again on purpose rather than taken from the
// linking code.
constexpr std::uint32_t kFrameId = 0xAFAE4453;
constexpr std::size_t kSubjectAt = 104;
constexpr std::size_t kReplyToAt = 202;
constexpr std::size_t kFirstReplyAt = 206;
constexpr std::size_t kFrameUsed = 210;
constexpr std::size_t kIndexRecord = 12;

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return v;
}

void PutLe32(std::string* bytes, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) {
    (*bytes)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

bool Inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset + length <= size;
}

// The key of the 72-byte subject field at `subject`.
std::string KeyOf(const char* subject, unsigned link_length,
                  bool fold_russian) {
  return ReferenceSubjectKey(std::string(subject, 72), link_length,
                             fold_russian);
}

// Sets reply_to and the first reply of each message by the chain rule over
// their keys and numbers (umsgids, or JAM message numbers).
template <typename Message>
void Chain(std::vector<Message*>* messages) {
  std::vector<ChainMessage> chain(messages->size());
  for (std::size_t i = 0; i < chain.size(); ++i) {
    chain[i].key = (*messages)[i]->key;
    chain[i].number = (*messages)[i]->number;
  }
  ReferenceChains(&chain);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    (*messages)[i]->reply_to = chain[i].previous;
    (*messages)[i]->first_reply = chain[i].next;
  }
}

struct Message {
  std::uint32_t offset;
  std::uint32_t number;  // the umsgid
  std::string key;
  std::uint32_t reply_to = 0;
  std::uint32_t first_reply = 0;
};

}  // namespace

AreaPrediction PredictLinkArea(const std::string& data, const std::string& index,
                               unsigned link_length, bool fold_russian,
                               bool memory_ok) {
  AreaPrediction p;
  p.writable.assign(data.size(), false);
  // Bytes of the count beyond a short file count as zero.
  std::string count_field(4, '\0');
  for (std::size_t i = 0; i < 4 && 8 + i < data.size(); ++i) {
    count_field[i] = data[8 + i];
  }
  p.total = static_cast<std::int32_t>(Le32(count_field, 0));
  if (p.total <= 0) {
    p.exact = true;
    p.data_after = data;
    return p;
  }
  const auto n = static_cast<std::uint32_t>(p.total);
  if (!memory_ok) {
    p.outcome = AreaOutcome::kNoMemory;
    return p;
  }
  if (index.size() / kIndexRecord < n) {
    p.outcome = AreaOutcome::kIndexShort;
    return p;
  }
  std::vector<Message> messages(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    messages[i].offset = Le32(index, i * kIndexRecord);
    messages[i].number = Le32(index, i * kIndexRecord + 4);
  }
  std::vector<Message*> by_offset;
  for (Message& m : messages) by_offset.push_back(&m);
  std::stable_sort(by_offset.begin(), by_offset.end(),
                   [](const Message* a, const Message* b) {
                     return a->offset < b->offset;
                   });
  // Frames are checked front to back; the first bad one decides.
  for (Message* m : by_offset) {
    if (!Inside(m->offset, 4, data.size())) {
      p.outcome = AreaOutcome::kReadFault;
      return p;
    }
    if (Le32(data, m->offset) != kFrameId) {
      p.outcome = AreaOutcome::kBadFrame;
      p.bad_umsgid = m->number;
      p.bad_offset = m->offset;
      return p;
    }
    if (!Inside(m->offset, kFrameUsed, data.size())) {
      p.outcome = AreaOutcome::kReadFault;
      return p;
    }
    m->key = KeyOf(data.data() + m->offset + kSubjectAt, link_length,
                   fold_russian);
  }
  for (const Message& m : messages) {
    for (std::size_t b = kReplyToAt; b < kFrameUsed; ++b) {
      p.writable[m.offset + b] = true;
    }
  }

  // Ties leave the outcome open.
  std::map<std::pair<std::string, std::uint32_t>, int> key_ids;
  for (const Message& m : messages) {
    if (++key_ids[{m.key, m.number}] > 1) return p;
  }
  for (std::size_t i = 1; i < by_offset.size(); ++i) {
    if (by_offset[i]->offset == by_offset[i - 1]->offset) return p;
  }

  // The chain rule: equal keys, ascending umsgid, each message linked to its
  // neighbours.
  Chain(&by_offset);
  // Written front to back, each field only when it differs from what was
  // read before any write.
  p.data_after = data;
  for (const Message* m : by_offset) {
    bool written = false;
    if (Le32(data, m->offset + kReplyToAt) != m->reply_to) {
      PutLe32(&p.data_after, m->offset + kReplyToAt, m->reply_to);
      written = true;
    }
    if (Le32(data, m->offset + kFirstReplyAt) != m->first_reply) {
      PutLe32(&p.data_after, m->offset + kFirstReplyAt, m->first_reply);
      written = true;
    }
    if (written) ++p.changed;
  }
  p.exact = true;
  return p;
}

namespace {

// The JAM layout, again written out here on purpose.
constexpr std::uint32_t kJamSignature = 0x004D414A;  // "JAM" and a NUL
constexpr std::size_t kJamFileHeader = 1024;
constexpr std::size_t kJamBaseNumberAt = 20;
constexpr std::size_t kJamHeader = 76;
constexpr std::size_t kJamSubfieldsLengthAt = 8;
constexpr std::size_t kJamReplyToAt = 24;
[[maybe_unused]] constexpr std::size_t kJamReply1stAt = 28;  // layout only
constexpr std::size_t kJamReplyNextAt = 32;
constexpr std::size_t kJamAttributeAt = 52;
constexpr std::uint32_t kJamDeleted = 0x80000000u;
constexpr std::uint16_t kJamSubjectId = 6;
constexpr std::size_t kJamIndexRecord = 8;

struct JamMessage {
  std::uint32_t offset;
  std::uint32_t number;
  std::string key;
  std::uint32_t reply_to = 0;
  std::uint32_t first_reply = 0;  // Reply1st
};

}  // namespace

AreaPrediction PredictJamLinkArea(const std::string& headers,
                                  const std::string& index,
                                  unsigned link_length, bool fold_russian) {
  AreaPrediction p;
  p.writable.assign(headers.size(), false);
  if (headers.size() < kJamFileHeader || Le32(headers, 0) != kJamSignature) {
    p.outcome = AreaOutcome::kBadFrame;
    p.bad_file_header = true;
    return p;
  }
  const std::uint32_t base = Le32(headers, kJamBaseNumberAt);
  // Records whose header offset is all ones are deleted messages, whatever
  // their CRC field holds; a record cut short at the end is not read.
  std::vector<JamMessage> messages;
  for (std::size_t i = 0; i + kJamIndexRecord <= index.size(); i += kJamIndexRecord) {
    if (Le32(index, i + 4) == 0xFFFFFFFFu) {
      continue;
    }
    JamMessage m;
    m.offset = Le32(index, i + 4);
    m.number = base + static_cast<std::uint32_t>(i / kJamIndexRecord);
    messages.push_back(m);
  }
  std::sort(messages.begin(), messages.end(),
            [](const JamMessage& a, const JamMessage& b) {
              return a.offset != b.offset ? a.offset < b.offset
                                          : a.number < b.number;
            });
  // Headers checked front to back; the first bad one decides. Headers with
  // the deleted attribute drop out.
  std::vector<JamMessage> live;
  for (JamMessage& m : messages) {
    p.bad_umsgid = m.number;
    p.bad_offset = m.offset;
    if (m.offset < kJamFileHeader) {
      p.outcome = AreaOutcome::kBadFrame;
      return p;
    }
    if (!Inside(m.offset, kJamHeader, headers.size())) {
      p.outcome = AreaOutcome::kReadFault;
      return p;
    }
    if (Le32(headers, m.offset) != kJamSignature) {
      p.outcome = AreaOutcome::kBadFrame;
      return p;
    }
    if ((Le32(headers, m.offset + kJamAttributeAt) & kJamDeleted) != 0) continue;
    const std::uint64_t from = std::uint64_t{m.offset} + kJamHeader;
    const std::uint64_t end = from + Le32(headers, m.offset + kJamSubfieldsLengthAt);
    if (end > headers.size()) {
      p.outcome = AreaOutcome::kReadFault;
      return p;
    }
    std::string subject;
    bool have_subject = false;
    for (std::uint64_t at = from; at != end;) {
      if (end - at < 8 || Le32(headers, at + 4) > end - at - 8) {
        p.outcome = AreaOutcome::kBadFrame;
        return p;
      }
      const std::uint32_t length = Le32(headers, at + 4);
      const unsigned id = static_cast<unsigned char>(headers[at]) |
                          static_cast<unsigned char>(headers[at + 1]) << 8;
      if (id == kJamSubjectId && !have_subject) {
        subject = headers.substr(at + 8, length);
        have_subject = true;
      }
      at += 8 + length;
    }
    subject.resize(std::max<std::size_t>(subject.size(), 72), '\0');
    m.key = KeyOf(subject.data(), link_length, fold_russian);
    live.push_back(m);
  }
  p.bad_umsgid = 0;
  p.bad_offset = 0;
  p.total = static_cast<std::int32_t>(live.size());
  for (const JamMessage& m : live) {
    for (std::size_t b = kJamReplyToAt; b < kJamReplyNextAt + 4; ++b) {
      p.writable[m.offset + b] = true;
    }
  }
  // Two records naming one header leave the outcome open.
  for (std::size_t i = 1; i < live.size(); ++i) {
    if (live[i].offset == live[i - 1].offset) return p;
  }
  // The chain rule over message numbers; ReplyNext is always cleared.
  std::vector<JamMessage*> chained;
  for (JamMessage& m : live) chained.push_back(&m);
  Chain(&chained);
  p.data_after = headers;
  for (const JamMessage& m : live) {
    const std::uint32_t want[3] = {m.reply_to, m.first_reply, 0};
    bool written = false;
    for (std::size_t f = 0; f < 3; ++f) {
      const std::size_t at = m.offset + kJamReplyToAt + 4 * f;
      if (Le32(headers, at) != want[f]) {
        PutLe32(&p.data_after, at, want[f]);
        written = true;
      }
    }
    if (written) ++p.changed;
  }
  p.exact = true;
  return p;
}

std::size_t BytesChangedOutside(const std::string& before,
                                const std::string& after,
                                const std::vector<bool>& writable) {
  const std::size_t common = std::min(before.size(), after.size());
  std::size_t changed = std::max(before.size(), after.size()) - common;
  // Whole blocks compared at once first: large files differ in few places.
  constexpr std::size_t kBlock = 4096;
  for (std::size_t from = 0; from < common; from += kBlock) {
    const std::size_t length = std::min(kBlock, common - from);
    if (std::memcmp(before.data() + from, after.data() + from, length) == 0) {
      continue;
    }
    for (std::size_t i = from; i < from + length; ++i) {
      if (before[i] != after[i] && (i >= writable.size() || !writable[i])) {
        ++changed;
      }
    }
  }
  return changed;
}

}  // namespace test
}  // namespace skeindo
