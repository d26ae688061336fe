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
  // JAM areas:
  kJamFileHeader,  // the header file has no sound file header
  kJamBadHeader,   // a message header without the signature, inside the
                   // file header, or with subfields past its end
  kJamOutside,     // a message header or its subfields past the file's end
};

struct AreaDamage {
  DamageKind kind = DamageKind::kNone;
  // kBadFrame: the message's umsgid; kJamBadHeader, kJamOutside: its number.
  std::uint32_t umsgid = 0;
  // kBadFrame: where its frame should be; JAM: where its header should be.
  std::uint32_t frame_offset = 0;
  std::string index_path;   // kShortIndex
  std::string header_path;  // the JAM kinds: the header file
};

// Reports the damage as linking reports it when nobody asked to keep it:
// kReadFault "! Error reading %s. Area is possibly damaged\n" (tag);
// kBadFrame "! Message base of %s is damaged\n" (tag), then at level 9 "! Bad
// frame for message with umsgid=%s\n" with "<umsgid> at offset 0x<offset>";
// kShortIndex "! Error reading index file %s\n" (index path). JAM:
// kJamFileHeader as kBadFrame, then at level 9 "! Bad file header in %s\n";
// kJamBadHeader as kBadFrame, then at level 9 "! Bad header for message %u at
// offset 0x%08X in %s\n"; kJamOutside as kReadFault, then at level 9 "!
// Header of message %u at offset 0x%08X runs past the end of %s\n" (number,
// header offset, header file). Level 1 unless said otherwise; kNone reports
// nothing.
void ReportAreaDamage(const char* tag, const AreaDamage& damage);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_AREA_DAMAGE_H_
