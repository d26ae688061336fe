#include "tests/support/area_oracle.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "tests/support/plain_subject_key.h"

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

struct Message {
  std::uint32_t offset;
  std::uint32_t umsgid;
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
    messages[i].umsgid = Le32(index, i * kIndexRecord + 4);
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
      p.bad_umsgid = m->umsgid;
      p.bad_offset = m->offset;
      return p;
    }
    if (!Inside(m->offset, kFrameUsed, data.size())) {
      p.outcome = AreaOutcome::kReadFault;
      return p;
    }
    m->key = PlainSubjectKey(
        reinterpret_cast<const std::uint8_t*>(data.data()) + m->offset + kSubjectAt,
        link_length, fold_russian);
  }
  for (const Message& m : messages) {
    for (std::size_t b = kReplyToAt; b < kFrameUsed; ++b) {
      p.writable[m.offset + b] = true;
    }
  }

  // Ties leave the outcome open.
  std::map<std::pair<std::string, std::uint32_t>, int> key_ids;
  for (const Message& m : messages) {
    if (++key_ids[{m.key, m.umsgid}] > 1) return p;
  }
  for (std::size_t i = 1; i < by_offset.size(); ++i) {
    if (by_offset[i]->offset == by_offset[i - 1]->offset) return p;
  }

  // The chain rule: equal keys, ascending umsgid, each message linked to its
  // neighbours.
  std::map<std::string, std::vector<Message*>> groups;
  for (Message& m : messages) groups[m.key].push_back(&m);
  for (auto& group : groups) {
    std::vector<Message*>& g = group.second;
    std::sort(g.begin(), g.end(), [](const Message* a, const Message* b) {
      return a->umsgid < b->umsgid;
    });
    for (std::size_t i = 0; i < g.size(); ++i) {
      g[i]->reply_to = i == 0 ? 0 : g[i - 1]->umsgid;
      g[i]->first_reply = i + 1 == g.size() ? 0 : g[i + 1]->umsgid;
    }
  }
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
