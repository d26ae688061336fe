// Ordering the working records and assigning the chain links. Only the
// pointers move; the records stay where they are.
#ifndef SKEINDO_LINKING_LINK_CHAIN_H_
#define SKEINDO_LINKING_LINK_CHAIN_H_

#include <cstdint>

namespace skeindo {

// Sorts the record pointers by ascending frame offset (unsigned).
void SortByFrameOffset(std::uint8_t** records, std::uint32_t n);

// Sorts the record pointers by key length, then key bytes (unsigned), then
// umsgid (unsigned), all ascending.
void SortByKey(std::uint8_t** records, std::uint32_t n);

// Walks records sorted by SortByKey (n >= 1) and gives each its new links:
// within a run of equal keys, each record's NewReplyTo is the umsgid of the
// one before it and its NewFirstReply that of the one after it; the ends of
// a run get 0. Overwrites umsgid with NewReplyTo and KeyLength with
// NewFirstReply (see link_record.h).
void ChainRecords(std::uint8_t** records, std::uint32_t n);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_LINK_CHAIN_H_
