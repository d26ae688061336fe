#include "linking/link_chain.h"

#include <algorithm>
#include <cstring>

#include "linking/link_record.h"

namespace skeindo {

namespace {

// Function objects rather than functions, so that std::sort inlines them.
struct FrameOffsetLess {
  bool operator()(const std::uint8_t* a, const std::uint8_t* b) const {
    return RecFrameOffset(a) < RecFrameOffset(b);
  }
};

struct KeyLess {
  bool operator()(const std::uint8_t* a, const std::uint8_t* b) const {
    const std::uint8_t length_a = a[kRecKeyLength];
    const std::uint8_t length_b = b[kRecKeyLength];
    if (length_a != length_b) return length_a < length_b;
    const int order = std::memcmp(a + kRecKey, b + kRecKey, length_a);
    if (order != 0) return order < 0;
    return RecUmsgid(a) < RecUmsgid(b);
  }
};

bool SameKey(const std::uint8_t* a, const std::uint8_t* b) {
  return a[kRecKeyLength] == b[kRecKeyLength] &&
         std::memcmp(a + kRecKey, b + kRecKey, a[kRecKeyLength]) == 0;
}

}  // namespace

void SortByFrameOffset(std::uint8_t** records, std::uint32_t n) {
  std::sort(records, records + n, FrameOffsetLess());
}

void SortByKey(std::uint8_t** records, std::uint32_t n) {
  std::sort(records, records + n, KeyLess());
}

void ChainRecords(std::uint8_t** records, std::uint32_t n) {
  std::uint8_t* previous = records[0];
  std::uint32_t previous_umsgid = RecUmsgid(previous);
  StoreLe32(previous + kRecNewReplyTo, 0);
  for (std::uint32_t i = 1; i < n; ++i) {
    std::uint8_t* record = records[i];
    const std::uint32_t umsgid = RecUmsgid(record);
    // The previous record's key is read here for the last time; its
    // NewFirstReply may take its place from now on.
    if (SameKey(record, previous)) {
      StoreLe32(record + kRecNewReplyTo, previous_umsgid);
      StoreLe32(previous + kRecNewFirstReply, umsgid);
    } else {
      StoreLe32(record + kRecNewReplyTo, 0);
      StoreLe32(previous + kRecNewFirstReply, 0);
    }
    previous_umsgid = umsgid;
    previous = record;
  }
  StoreLe32(previous + kRecNewFirstReply, 0);
}

}  // namespace skeindo
