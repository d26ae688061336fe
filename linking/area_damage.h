// Damage that the reading phase of linking found in an area, kept so that
// the caller can release the area, take it again a moment later and report
// the damage only when it is still there. A tosser appending to a base can
// leave it looking damaged for an instant (an index record not yet filled
// in, a frame not yet written), and nothing is written before the reading
// phase ends, so taking the area again can only help.
#ifndef SKEINDO_LINKING_AREA_DAMAGE_H_
#define SKEINDO_LINKING_AREA_DAMAGE_H_

#include <cstdint>
#include <string>

namespace skeindo {

enum class DamageKind : std::uint8_t {
  kNone,
  kReadFault,   // a frame outside the data file, or a fault reading it
  kBadFrame,    // a frame without the frame id
  kShortIndex,  // the index file holds fewer records than the count says
};

struct AreaDamage {
  DamageKind kind = DamageKind::kNone;
  std::uint32_t umsgid = 0;        // kBadFrame: the message
  std::uint32_t frame_offset = 0;  // kBadFrame: where its frame should be
  std::string index_path;          // kShortIndex
};

// Reports the damage as linking reports it when nobody asked to keep it:
// kReadFault "! Error reading %s. Area is possibly damaged\n" (tag);
// kBadFrame "! Message base of %s is damaged\n" (tag), then at level 9 "! Bad
// frame for message with umsgid=%s\n" with "<umsgid> at offset 0x<offset>";
// kShortIndex "! Error reading index file %s\n" (index path). Level 1 unless
// said otherwise; kNone reports nothing.
void ReportAreaDamage(const char* tag, const AreaDamage& damage);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_AREA_DAMAGE_H_
