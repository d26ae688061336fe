#include "linking/link_chain.h"

#include <algorithm>
#include <cstring>

#include "linking/entry_sort.h"
#include "linking/link_buffer.h"
#include "linking/link_record.h"

namespace skeindo {

namespace {

// Sorts by `less` the run of key entries from `begin` that share its hash
// (different keys may share one) and returns the end of the run.
template <typename Less>
std::uint32_t SortHashRun(std::uint64_t* entries, std::uint32_t begin,
                          std::uint32_t n, Less less) {
  const std::uint32_t hash = static_cast<std::uint32_t>(entries[begin] >> 32);
  std::uint32_t end = begin + 1;
  while (end < n && static_cast<std::uint32_t>(entries[end] >> 32) == hash) {
    ++end;
  }
  if (end - begin > 1) SortSmallOrLarge(entries + begin, entries + end, less);
  return end;
}

std::uint8_t* RecordOf(std::uint8_t* records, std::uint64_t entry) {
  return records + static_cast<std::size_t>(static_cast<std::uint32_t>(entry)) *
                       LinkRecordSize;
}

// The key block of a record: its key length, key bytes and, once
// HashRecordKey has run, zeros up to the end of the record. Two records have
// equal keys exactly when their key blocks are equal. Read in 8-byte words;
// the last word of an odd stride is completed with zeros.
std::uint64_t KeyWord(const std::uint8_t* record, std::size_t at) {
  if (at + 8 <= LinkRecordSize) return LoadLe64(record + at);
  std::uint8_t tail[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(tail, record + at, LinkRecordSize - at);
  return LoadLe64(tail);
}

// Orders by key block word by word, then order number. Which of two
// different keys comes first does not matter, only that equal keys end up
// side by side in number order.
bool KeyLess(const std::uint8_t* a, const std::uint8_t* b) {
  for (std::size_t at = kRecKeyLength; at < LinkRecordSize; at += 8) {
    const std::uint64_t word_a = KeyWord(a, at);
    const std::uint64_t word_b = KeyWord(b, at);
    if (word_a != word_b) return word_a < word_b;
  }
  return RecNumber(a) < RecNumber(b);
}

bool SameKey(const std::uint8_t* a, const std::uint8_t* b) {
  for (std::size_t at = kRecKeyLength; at < LinkRecordSize; at += 8) {
    if (KeyWord(a, at) != KeyWord(b, at)) return false;
  }
  return true;
}

// Records are visited in hash order, all over the buffer: ask for them a
// little ahead of use.
constexpr std::uint32_t kPrefetchDistance = 32;

}  // namespace

std::uint32_t HashRecordKey(std::uint8_t* record) {
  const std::size_t key_end = kRecKey + record[kRecKeyLength];
  std::memset(record + key_end, 0, LinkRecordSize - key_end);
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = 0;
  for (std::size_t at = kRecKeyLength; at < LinkRecordSize; at += 8) {
    hash = (hash ^ KeyWord(record, at)) * kMultiplier;
    hash ^= hash >> 29;
  }
  hash *= kMultiplier;
  return static_cast<std::uint32_t>(hash >> 32);
}

void SortByKeyHash(std::uint64_t* entries, std::uint32_t n) {
  std::sort(entries, entries + n);
}

void ChainRecords(std::uint64_t* entries, std::uint32_t n,
                  std::uint8_t* records) {
  auto key_less = [records](std::uint64_t a, std::uint64_t b) {
    return KeyLess(RecordOf(records, a), RecordOf(records, b));
  };
  std::uint32_t prefetched = 0;
  std::uint32_t begin = 0;
  while (begin < n) {
    for (; prefetched < n && prefetched < begin + kPrefetchDistance;
         ++prefetched) {
      __builtin_prefetch(RecordOf(records, entries[prefetched]), 1);
    }
    const std::uint32_t end = SortHashRun(entries, begin, n, key_less);

    std::uint8_t* previous = RecordOf(records, entries[begin]);
    std::uint32_t previous_number = RecNumber(previous);
    StoreLe32(previous + kRecNewReplyTo, 0);
    for (std::uint32_t k = begin + 1; k < end; ++k) {
      std::uint8_t* record = RecordOf(records, entries[k]);
      const std::uint32_t number = RecNumber(record);
      // The previous record's key is read here for the last time; its
      // NewFirstReply may take its place from now on.
      if (SameKey(record, previous)) {
        StoreLe32(record + kRecNewReplyTo, previous_number);
        StoreLe32(previous + kRecNewFirstReply, number);
      } else {
        StoreLe32(record + kRecNewReplyTo, 0);
        StoreLe32(previous + kRecNewFirstReply, 0);
      }
      previous_number = number;
      previous = record;
    }
    StoreLe32(previous + kRecNewFirstReply, 0);
    begin = end;
  }
}

void SubjectPredecessors(std::uint64_t* entries, std::uint32_t n,
                         const std::uint8_t* records,
                         std::uint32_t* prev_record) {
  auto* base = const_cast<std::uint8_t*>(records);
  // Key, then order number, then record number.
  auto key_less = [base](std::uint64_t a, std::uint64_t b) {
    const std::uint8_t* ra = RecordOf(base, a);
    const std::uint8_t* rb = RecordOf(base, b);
    for (std::size_t at = kRecKeyLength; at < LinkRecordSize; at += 8) {
      const std::uint64_t word_a = KeyWord(ra, at);
      const std::uint64_t word_b = KeyWord(rb, at);
      if (word_a != word_b) return word_a < word_b;
    }
    const std::uint32_t ua = RecNumber(ra);
    const std::uint32_t ub = RecNumber(rb);
    if (ua != ub) return ua < ub;
    return static_cast<std::uint32_t>(a) < static_cast<std::uint32_t>(b);
  };
  std::uint32_t prefetched = 0;
  std::uint32_t begin = 0;
  while (begin < n) {
    for (; prefetched < n && prefetched < begin + kPrefetchDistance;
         ++prefetched) {
      __builtin_prefetch(RecordOf(base, entries[prefetched]));
    }
    const std::uint32_t end = SortHashRun(entries, begin, n, key_less);
    prev_record[static_cast<std::uint32_t>(entries[begin])] = kNoRecord;
    for (std::uint32_t k = begin + 1; k < end; ++k) {
      const std::uint8_t* previous = RecordOf(base, entries[k - 1]);
      prev_record[static_cast<std::uint32_t>(entries[k])] =
          SameKey(RecordOf(base, entries[k]), previous)
              ? static_cast<std::uint32_t>(entries[k - 1])
              : kNoRecord;
    }
    begin = end;
  }
}

}  // namespace skeindo
