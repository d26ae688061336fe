#include "config/area_table.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace skeindo {

AreaTable g_area_table;

namespace {

// Record head: pathOffset (16-bit little-endian), origin, one unused byte.
constexpr std::size_t kPathOffsetAt = 0;
constexpr std::size_t kOriginAt = 2;
constexpr std::size_t kBaseFormatAt = 3;
constexpr std::size_t kTagAt = 4;
// Room behind the path's terminator for ".SQD" or ".SQI" and a new one.
constexpr std::size_t kSpareBytes = 4;

constexpr std::int32_t kFirstCapacity = 100;

std::uint8_t* Bytes(AreaEntry* entry) {
  return reinterpret_cast<std::uint8_t*>(entry);
}
const std::uint8_t* Bytes(const AreaEntry* entry) {
  return reinterpret_cast<const std::uint8_t*>(entry);
}

std::size_t PathOffset(const AreaEntry* entry) {
  const std::uint8_t* b = Bytes(entry) + kPathOffsetAt;
  return static_cast<std::size_t>(b[0]) | (static_cast<std::size_t>(b[1]) << 8);
}

}  // namespace

AreaEntry* NewAreaEntry(const char* tag, const char* path, std::uint8_t origin,
                        std::uint8_t base_format) {
  const std::size_t tag_length = std::strlen(tag);
  const std::size_t path_length = std::strlen(path);
  // Head, tag and terminator, path and terminator, spare room.
  const std::size_t size =
      kTagAt + tag_length + 1 + path_length + 1 + kSpareBytes;
  auto* block = static_cast<std::uint8_t*>(std::malloc(size));
  if (block == nullptr) return nullptr;
  const std::size_t path_offset = kTagAt + tag_length + 1;
  block[kPathOffsetAt] = static_cast<std::uint8_t>(path_offset & 0xFF);
  block[kPathOffsetAt + 1] = static_cast<std::uint8_t>(path_offset >> 8);
  block[kOriginAt] = origin;
  block[kBaseFormatAt] = base_format;
  std::memcpy(block + kTagAt, tag, tag_length + 1);
  std::memcpy(block + path_offset, path, path_length + 1);
  return reinterpret_cast<AreaEntry*>(block);
}

void FreeAreaEntry(AreaEntry* entry) { std::free(entry); }

const char* AreaTag(const AreaEntry* entry) {
  return reinterpret_cast<const char*>(Bytes(entry) + kTagAt);
}

char* AreaPath(AreaEntry* entry) {
  return reinterpret_cast<char*>(Bytes(entry) + PathOffset(entry));
}

std::uint8_t AreaOrigin(const AreaEntry* entry) {
  return Bytes(entry)[kOriginAt];
}

std::uint8_t AreaBaseFormat(const AreaEntry* entry) {
  return Bytes(entry)[kBaseFormatAt] & static_cast<std::uint8_t>(~kNetmailArea);
}

bool AreaIsNetmail(const AreaEntry* entry) {
  return (Bytes(entry)[kBaseFormatAt] & kNetmailArea) != 0;
}

bool AppendArea(AreaEntry* entry) {
  AreaTable& table = g_area_table;
  if (table.count >= table.capacity) {
    if (table.count > std::numeric_limits<std::int32_t>::max() / 2) {
      return false;
    }
    const std::int32_t capacity =
        table.count == 0 ? kFirstCapacity : 2 * table.count;
    void* items = std::realloc(
        table.items, static_cast<std::size_t>(capacity) * sizeof(AreaEntry*));
    if (items == nullptr) return false;
    table.items = static_cast<AreaEntry**>(items);
    table.capacity = capacity;
  }
  table.items[table.count++] = entry;
  return true;
}

void PruneDefaultLinkTypeAreas() {
  AreaTable& table = g_area_table;
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < table.count; ++i) {
    AreaEntry* entry = table.items[i];
    if (AreaOrigin(entry) == kOwnLinkType) {
      table.items[kept++] = entry;
    } else {
      FreeAreaEntry(entry);
    }
  }
  table.count = kept;
}

void ReleaseAreaTable() {
  AreaTable& table = g_area_table;
  for (std::int32_t i = 0; i < table.count; ++i) FreeAreaEntry(table.items[i]);
  std::free(table.items);
  table = AreaTable();
}

}  // namespace skeindo
