// Sorting 8-byte entries by their high 32 bits, keeping the order of entries
// with equal high halves: three counting passes of 11 bits each instead of a
// comparison sort. Used by the reply trees, whose entries are (key << 32 |
// number) filled in number order, so the result equals a plain sort of the
// whole entries.
#ifndef SKEINDO_LINKING_RADIX_SORT_H_
#define SKEINDO_LINKING_RADIX_SORT_H_

#include <cstdint>

namespace skeindo {

// Sorts entries[0..n) by (entry >> 32), stably. temp has room for n entries
// and must not overlap them; its contents are lost.
void SortByHigh32(std::uint64_t* entries, std::uint32_t n,
                  std::uint64_t* temp);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_RADIX_SORT_H_
