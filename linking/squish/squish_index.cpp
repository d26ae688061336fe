/*
 * Packs each raw index record into one 64-bit entry, frame offset above umsgid, and has the
 * entries put in file order.
 */
#include "linking/squish/squish_index.h"

#include "linking/entry_sort.h"
#include "linking/squish/squish_fields.h"

namespace skeindo {

void OrderByFrameOffset(const std::uint8_t* raw_index, std::uint32_t n,
                        std::size_t data_size, std::uint64_t* entries) {
  OrderByFilePosition(
      [raw_index](std::uint32_t i) {
        const std::uint8_t* record =
            raw_index + std::size_t{i} * kIndexRecordSize;
        // Offset 0x100 with umsgid 7 gives 0x0000010000000007; without widening first, the shift
        // would lose the offset.
        return (std::uint64_t{IndexFrameOffset(record)} << 32) |
               IndexUmsgid(record);
      },
      n, data_size, entries);
}

}  // namespace skeindo
