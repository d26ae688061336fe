// The collected echo areas. Each AreaEntry is one heap block laid out by hand:
// bytes 0-1 pathOffset (tag length + 5, little-endian), byte 2 origin, byte 3
// the base format (and the netmail mark), the tag with its terminator from byte 4, the path with its
// terminator at pathOffset, then 4 spare bytes so ".SQD"/".SQI" can be
// appended to the path in place.
#ifndef SKEINDO_CONFIG_AREA_TABLE_H_
#define SKEINDO_CONFIG_AREA_TABLE_H_

#include <cstdint>

namespace skeindo {

struct AreaEntry;  // opaque: use the accessors below

constexpr std::uint8_t kOwnLinkType = 0;      // the line named link type 2
constexpr std::uint8_t kDefaultLinkType = 1;  // taken on the default type

// The format of an area's message base. The Squish-style configuration
// declares Squish areas only; the husky configuration names the format, and
// marks its netmail areas by adding kNetmailArea.
constexpr std::uint8_t kSquishBase = 0;
constexpr std::uint8_t kJamBase = 1;
constexpr std::uint8_t kMsgBase = 2;  // a *.MSG folder
constexpr std::uint8_t kNetmailArea = 0x80;

constexpr int kMaxTagLength = 99;
constexpr int kMaxPathLength = 259;

struct AreaTable {
  AreaEntry** items = nullptr;
  std::int32_t count = 0;
  std::int32_t capacity = 0;
};

extern AreaTable g_area_table;

// Allocates an entry for tag and path (both non-empty, within the limits
// above). Null when memory runs out.
AreaEntry* NewAreaEntry(const char* tag, const char* path, std::uint8_t origin,
                        std::uint8_t base_format = kSquishBase);
void FreeAreaEntry(AreaEntry* entry);

const char* AreaTag(const AreaEntry* entry);
char* AreaPath(AreaEntry* entry);
std::uint8_t AreaOrigin(const AreaEntry* entry);
// The base format, without the netmail mark.
std::uint8_t AreaBaseFormat(const AreaEntry* entry);
bool AreaIsNetmail(const AreaEntry* entry);

// Appends an entry, growing the array (100 slots, then doubling). False when
// memory runs out (the entry is not taken then).
[[nodiscard]] bool AppendArea(AreaEntry* entry);

// Frees every entry whose origin is not kOwnLinkType and moves the others
// down in their order (a LinkType line naming another type than "Subj").
// The array and its capacity stay as they are.
void PruneDefaultLinkTypeAreas();

// Frees every entry and the array; the table is empty afterwards.
void ReleaseAreaTable();

}  // namespace skeindo

#endif  // SKEINDO_CONFIG_AREA_TABLE_H_
