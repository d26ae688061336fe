// Ordering the working records and assigning the chain links.
//
// The front of the link buffer holds one 8-byte entry per message (the room
// of a record pointer). Entries are sorted, records never move:
//
//  1. The base format fills the entries with (file position << 32 | order
//     number), sorted by position (OrderByFilePosition, entry_sort.h); the
//     records are then filled in that order, so record i is the i-th message
//     of the file and the records themselves are the file order needed to
//     read the keys and to write the links back front to back.
//  2. While the keys are read, entry i becomes (key hash << 32 | i).
//  3. SortByKeyHash sorts the entries; equal keys have equal hashes, so every
//     group of equal keys lies within one run of equal hashes.
//  4. ChainRecords orders each run by key and order number and assigns the
//     links.
#ifndef SKEINDO_LINKING_LINK_CHAIN_H_
#define SKEINDO_LINKING_LINK_CHAIN_H_

#include <cstddef>
#include <cstdint>

namespace skeindo {

// Zero-fills the key bytes of the record beyond its key length (they have
// no meaning) and returns a hash of its key; equal keys give equal hashes.
std::uint32_t HashRecordKey(std::uint8_t* record);

// Makes the entry of record number `index` with key hash `hash`.
inline std::uint64_t KeyEntry(std::uint32_t hash, std::uint32_t index) {
  return (std::uint64_t{hash} << 32) | index;
}

// Sorts the key entries ascending: by hash, then record number.
void SortByKeyHash(std::uint64_t* entries, std::uint32_t n);

// Walks key entries sorted by SortByKeyHash (n >= 1) over the records at
// `records` (stride LinkRecordSize), whose keys HashRecordKey has padded.
// Each run of equal hashes is first ordered so that equal keys lie side by
// side in ascending number order. Within a group of equal keys
// each record's NewReplyTo is the number of the one before it and its
// NewFirstReply that of the one after it; the ends of a group get 0.
// Overwrites Number with NewReplyTo and KeyLength with NewFirstReply (see
// link_record.h).
void ChainRecords(std::uint64_t* entries, std::uint32_t n,
                  std::uint8_t* records);

// For reply trees: walks key entries sorted by SortByKeyHash as ChainRecords
// does, but only notes the order. prev_record[i] is the number of the record
// before record i in its group of equal keys (groups ordered by number, then
// record number), kNoRecord for the first of a group. Records are not
// changed.
constexpr std::uint32_t kNoRecord = 0xFFFFFFFF;
void SubjectPredecessors(std::uint64_t* entries, std::uint32_t n,
                         const std::uint8_t* records,
                         std::uint32_t* prev_record);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_LINK_CHAIN_H_
