#include "linking/radix_sort.h"

#include <algorithm>
#include <cstring>

namespace skeindo {

namespace {

constexpr unsigned kDigitBits = 11;
constexpr unsigned kPasses = 3;  // 33 bits cover the 32 of the key
constexpr std::uint32_t kBuckets = std::uint32_t{1} << kDigitBits;
// Below this a comparison sort is quicker than three passes.
constexpr std::uint32_t kRadixMin = 4096;

std::uint32_t Digit(std::uint64_t entry, unsigned pass) {
  return static_cast<std::uint32_t>(entry >> (32 + kDigitBits * pass)) &
         (kBuckets - 1);
}

}  // namespace

void SortByHigh32(std::uint64_t* entries, std::uint32_t n,
                  std::uint64_t* temp) {
  if (n < kRadixMin) {
    std::stable_sort(entries, entries + n, [](std::uint64_t a, std::uint64_t b) {
      return (a >> 32) < (b >> 32);
    });
    return;
  }
  static std::uint32_t counts[kPasses][kBuckets];
  std::memset(counts, 0, sizeof counts);
  for (std::uint32_t i = 0; i < n; ++i) {
    for (unsigned p = 0; p < kPasses; ++p) ++counts[p][Digit(entries[i], p)];
  }
  std::uint64_t* from = entries;
  std::uint64_t* to = temp;
  for (unsigned p = 0; p < kPasses; ++p) {
    std::uint32_t* starts = counts[p];
    // A pass whose digit is the same in every entry changes nothing.
    if (starts[Digit(from[0], p)] == n) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t b = 0; b < kBuckets; ++b) {
      const std::uint32_t count = starts[b];
      starts[b] = sum;
      sum += count;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      to[starts[Digit(from[i], p)]++] = from[i];
    }
    std::swap(from, to);
  }
  if (from != entries) std::memcpy(entries, from, std::size_t{n} * sizeof *entries);
}

}  // namespace skeindo
