// The run-wide working memory of the chain builder: one block holding, for an
// area of n messages, n entries of a record pointer's size (8 bytes) followed
// by n records of LinkRecordSize bytes. It is obtained on first need, reused by
// every later area, replaced (contents dropped) when an area needs more
// records, and released at the end of the run by ReleaseLinkBuffer.
#ifndef SKEINDO_LINKING_LINK_BUFFER_H_
#define SKEINDO_LINKING_LINK_BUFFER_H_

#include <cstddef>
#include <cstdint>

namespace skeindo {

// Stride of one working record (link_record.h), fixed for the run by
// SetLinkRecordSize: 17 + LinkLength rounded up to even, at least 20.
extern std::size_t LinkRecordSize;

// Computes LinkRecordSize from the final link length (1..72).
void SetLinkRecordSize(int link_length);

// Room per message at the front of the block: one record pointer, used as
// an 8-byte sort entry (link_chain.h).
constexpr std::size_t kLinkEntrySize = 8;
static_assert(sizeof(void*) <= kLinkEntrySize, "an entry holds a pointer");

// The smallest capacity ever obtained, in records.
constexpr std::uint32_t kMinLinkBufferCapacity = 500;

// Makes room for `records` records (at least 1), each with its entry and
// `extra` more bytes (the working memory of reply trees, tree_layout.h). When
// the capacity or the room per record is smaller, the old block is released
// first and a block for max(records, 500) records is obtained. Returns the
// block, or null when it cannot be had (or its size cannot be represented);
// the capacity is 0 then.
std::uint8_t* ReserveLinkBuffer(std::uint32_t records, std::size_t extra = 0);

// The key room of every record: the final link length given to
// SetLinkRecordSize (15 until it is called).
unsigned LinkKeyRoom();

// Frees the run-wide link buffer (safe when none was obtained).
void ReleaseLinkBuffer();

// Capacity of the run-wide link buffer in records (0: no block); for tests.
std::uint32_t LinkBufferCapacity();

// Obtains the memory of a block; std::malloc unless a test replaces it to
// make obtaining fail. The block is given back with std::free, and must be
// aligned as malloc aligns it: its front holds 8-byte sort entries.
extern void* (*g_obtain_link_block)(std::size_t size);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_LINK_BUFFER_H_
