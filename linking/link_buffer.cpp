#include "linking/link_buffer.h"

#include <cstdlib>
#include <limits>

#include "linking/link_record.h"
#include "linking/subject_key.h"

namespace skeindo {

namespace {

constexpr unsigned kDefaultLinkLength = 15;

unsigned g_key_room = kDefaultLinkLength;
std::uint8_t* g_block = nullptr;
std::uint32_t g_capacity = 0;
std::size_t g_extra = 0;  // room per record beyond record and entry

std::size_t RecordSizeFor(unsigned link_length) {
  std::size_t size = (link_length + 18) & ~std::size_t{1};
  return size < kMinLinkRecordSize ? kMinLinkRecordSize : size;
}

}  // namespace

std::size_t LinkRecordSize = RecordSizeFor(kDefaultLinkLength);

void* (*g_obtain_link_block)(std::size_t size) = std::malloc;

void SetLinkRecordSize(int link_length) {
  if (link_length < 1) link_length = 1;
  if (link_length > kMaxLinkLength) link_length = kMaxLinkLength;
  const std::size_t size = RecordSizeFor(static_cast<unsigned>(link_length));
  // The capacity counts records of the old size; a block that may now be too
  // small is not kept. A run sets the size once, before the first area.
  if (size != LinkRecordSize) ReleaseLinkBuffer();
  LinkRecordSize = size;
  g_key_room = static_cast<unsigned>(link_length);
}

unsigned LinkKeyRoom() { return g_key_room; }

std::uint8_t* ReserveLinkBuffer(std::uint32_t records, std::size_t extra) {
  if (records <= g_capacity && extra <= g_extra) return g_block;
  ReleaseLinkBuffer();
  const std::uint32_t capacity =
      records < kMinLinkBufferCapacity ? kMinLinkBufferCapacity : records;
  const std::size_t per_record = LinkRecordSize + kLinkEntrySize + extra;
  if (capacity > std::numeric_limits<std::size_t>::max() / per_record) {
    return nullptr;
  }
  void* block = g_obtain_link_block(capacity * per_record);
  if (block == nullptr) return nullptr;
  g_block = static_cast<std::uint8_t*>(block);
  g_capacity = capacity;
  g_extra = extra;
  return g_block;
}

void ReleaseLinkBuffer() {
  std::free(g_block);
  g_block = nullptr;
  g_capacity = 0;
  g_extra = 0;
}

std::uint32_t LinkBufferCapacity() { return g_capacity; }

}  // namespace skeindo
