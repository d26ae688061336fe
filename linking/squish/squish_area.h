// Linking one Squish area (NAME.SQD data file, NAME.SQI index): chains of
// messages with equal subject keys in umsgid order, or reply trees with -m
// (squish_tree.h), written back into the frames where the links differ.
#ifndef SKEINDO_LINKING_SQUISH_SQUISH_AREA_H_
#define SKEINDO_LINKING_SQUISH_SQUISH_AREA_H_

#include <cstddef>
#include <cstdint>

#include "linking/area_damage.h"
#include "platform/file_handle.h"

namespace skeindo {

// Links the area whose whole data file is the range [data, data + size),
// writable unless the run is a dry run (then nothing is written and *changed
// counts the messages whose links would be rewritten). index_path names the
// index file; index_file holds no handle on entry and may still hold one on
// a false return (its owner closes it). On true, *changed counts the
// messages whose links were rewritten and *total is the area's message count
// as read (also when 0 or negative). On false the failure has been reported,
// except damage found in the reading phase when `damage` is not null: that is
// left in *damage (kind kNone for every other failure) for the caller to
// retry or report (ReportAreaDamage); nothing has been written then. Uses the
// run-wide link buffer and the subject-key table, which must have been
// built.
[[nodiscard]] bool LinkSquishArea(const char* tag, std::uint8_t* data,
                                  std::size_t size, const char* index_path,
                                  FileHandle* index_file,
                                  std::uint32_t* changed, std::uint32_t* total,
                                  AreaDamage* damage = nullptr);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_SQUISH_SQUISH_AREA_H_
