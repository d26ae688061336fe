// Sorting the 8-byte entries at the front of the link buffer: the small-run
// sort the chain builder uses, and the bucketed order by file position that
// every base format uses to visit its messages front to back.
#ifndef SKEINDO_LINKING_ENTRY_SORT_H_
#define SKEINDO_LINKING_ENTRY_SORT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace skeindo {

// Runs up to this length are sorted by insertion, longer ones by std::sort.
constexpr std::uint32_t kInsertionSortMax = 24;

template <typename Less>
void InsertionSort(std::uint64_t* first, std::uint64_t* last, Less less) {
  for (std::uint64_t* i = first + 1; i < last; ++i) {
    const std::uint64_t value = *i;
    std::uint64_t* j = i;
    for (; j > first && less(value, j[-1]); --j) *j = j[-1];
    *j = value;
  }
}

template <typename Less>
void SortSmallOrLarge(std::uint64_t* first, std::uint64_t* last, Less less) {
  if (last - first <= static_cast<std::ptrdiff_t>(kInsertionSortMax)) {
    InsertionSort(first, last, less);
  } else {
    std::sort(first, last, less);
  }
}

// Bucketing of the file-position order: below kBucketSortMin messages a plain
// comparison sort; above it one counting pass spreads the entries over up to
// 2^kMaxBucketBits ranges of positions (messages fill a file evenly, so a few
// entries land in each), and each bucket is finished by insertion sort, or by
// a comparison sort when an odd index crowds it.
constexpr std::uint32_t kBucketSortMin = 2048;
constexpr unsigned kMaxBucketBits = 16;

// The run-wide counters of the buckets (2^kMaxBucketBits of them).
std::uint32_t* EntryBuckets();

inline unsigned BitWidth(std::uint64_t value) {
  unsigned bits = 0;
  for (; value != 0; value >>= 1) ++bits;
  return bits;
}

// Fills entries[0..n) with entry_at(i) for i in 0..n, each entry a file
// position in its high 32 bits and anything in its low 32, sorted ascending
// as whole values. file_size (the length of the file the positions point
// into) only tunes the bucketing; any position is ordered correctly.
// entry_at is called twice per entry when there are many.
template <typename EntryAt>
void OrderByFilePosition(EntryAt entry_at, std::uint32_t n,
                         std::size_t file_size, std::uint64_t* entries) {
  if (n < kBucketSortMin) {
    for (std::uint32_t i = 0; i < n; ++i) entries[i] = entry_at(i);
    std::sort(entries, entries + n);
    return;
  }
  // About four entries a bucket, over the positions of the file; positions
  // past its end (a damaged index) share the last bucket.
  unsigned bucket_bits = BitWidth(n / 4) - 1;
  if (bucket_bits > kMaxBucketBits) bucket_bits = kMaxBucketBits;
  const std::uint32_t buckets = std::uint32_t{1} << bucket_bits;
  const unsigned size_bits = BitWidth(file_size);
  const unsigned shift = size_bits > bucket_bits ? size_bits - bucket_bits : 0;
  auto bucket_of = [&](std::uint64_t entry) {
    const std::uint64_t bucket = (entry >> 32) >> shift;
    return bucket < buckets ? static_cast<std::uint32_t>(bucket) : buckets - 1;
  };

  std::uint32_t* starts = EntryBuckets();
  std::memset(starts, 0, buckets * sizeof starts[0]);
  for (std::uint32_t i = 0; i < n; ++i) ++starts[bucket_of(entry_at(i))];
  std::uint32_t sum = 0;
  for (std::uint32_t b = 0; b < buckets; ++b) {
    const std::uint32_t count = starts[b];
    starts[b] = sum;
    sum += count;
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t entry = entry_at(i);
    entries[starts[bucket_of(entry)]++] = entry;
  }
  // starts[b] is now the end of bucket b.
  std::uint32_t begin = 0;
  for (std::uint32_t b = 0; b < buckets; ++b) {
    const std::uint32_t end = starts[b];
    if (end - begin > 1) {
      SortSmallOrLarge(entries + begin, entries + end,
                       [](std::uint64_t x, std::uint64_t y) { return x < y; });
    }
    begin = end;
  }
}

}  // namespace skeindo

#endif  // SKEINDO_LINKING_ENTRY_SORT_H_
