// The Squish index (NAME.SQI) in frame-offset order: one 12-byte record per
// message (frame offset, umsgid, hash of the addressee), turned into the
// link buffer's entries so that the frames are visited front to back.
#ifndef SKEINDO_LINKING_SQUISH_SQUISH_INDEX_H_
#define SKEINDO_LINKING_SQUISH_SQUISH_INDEX_H_

#include <cstddef>
#include <cstdint>

namespace skeindo {

// Fills entries[0..n) with (FrameOffset << 32 | umsgid) of the n raw index
// records at raw_index, in ascending frame-offset order. data_size (the data
// file's length) only tunes the bucketing; any offset is ordered correctly.
// raw_index and entries must not overlap.
void OrderByFrameOffset(const std::uint8_t* raw_index, std::uint32_t n,
                        std::size_t data_size, std::uint64_t* entries);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_SQUISH_SQUISH_INDEX_H_
