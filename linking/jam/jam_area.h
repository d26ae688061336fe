// Linking one JAM area: the same chains as for a Squish area, over message
// numbers instead of umsgids, written back into the message headers.
#ifndef SKEINDO_LINKING_JAM_JAM_AREA_H_
#define SKEINDO_LINKING_JAM_JAM_AREA_H_

#include <cstddef>
#include <cstdint>

#include "linking/area_damage.h"
#include "platform/file_handle.h"

namespace skeindo {

// Links the JAM area whose whole header file is the writable range [headers,
// headers + size). header_path names that file in reports; index_path names
// the index file, which is opened read-only into index_file (holding no
// handle on entry; it may still hold one on a false return, its owner closes
// it).
//
// The area's messages are those of the index whose header is sound and not
// deleted, numbered by the base number plus their index position; each gets
// ReplyTo = the number of the message before it in its chain of equal
// subject keys, Reply1st = the one after it, ReplyNext = 0. Only link fields
// that differ are written, nothing else in any file.
//
// On true, *changed counts the messages whose links were rewritten and
// *total the area's messages. On false the failure has been reported (a
// damaged header file names the file concerned) and, when it came before the
// write-back, nothing has been written; except damage found in the reading
// phase when `damage` is not null: that is left in *damage (kind kNone for
// every other failure) for the caller to retry or report, as for
// LinkSquishArea. Uses the run-wide link buffer and subject-key table, like
// LinkSquishArea.
[[nodiscard]] bool LinkJamArea(const char* tag, std::uint8_t* headers,
                               std::size_t size, const char* header_path,
                               const char* index_path, FileHandle* index_file,
                               std::uint32_t* changed, std::uint32_t* total,
                               AreaDamage* damage = nullptr);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_JAM_JAM_AREA_H_
