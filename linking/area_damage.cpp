#include "linking/area_damage.h"

#include <cstdio>

#include "report/report.h"

namespace skeindo {

void ReportAreaDamage(const char* tag, const AreaDamage& damage) {
  switch (damage.kind) {
    case DamageKind::kNone:
      break;
    case DamageKind::kReadFault:
      Report(1, "! Error reading %s. Area is possibly damaged\n", tag);
      break;
    case DamageKind::kBadFrame: {
      Report(1, "! Message base of %s is damaged\n", tag);
      char text[48];
      std::snprintf(text, sizeof text, "%u at offset 0x%08X",
                    static_cast<unsigned>(damage.umsgid),
                    static_cast<unsigned>(damage.frame_offset));
      Report(9, "! Bad frame for message with umsgid=%s\n", text);
      break;
    }
    case DamageKind::kShortIndex:
      Report(1, "! Error reading index file %s\n", damage.index_path.c_str());
      break;
    case DamageKind::kJamFileHeader:
      Report(1, "! Message base of %s is damaged\n", tag);
      Report(9, "! Bad file header in %s\n", damage.header_path.c_str());
      break;
    case DamageKind::kJamBadHeader:
      Report(1, "! Message base of %s is damaged\n", tag);
      Report(9, "! Bad header for message %u at offset 0x%08X in %s\n",
             static_cast<unsigned>(damage.umsgid),
             static_cast<unsigned>(damage.frame_offset),
             damage.header_path.c_str());
      break;
    case DamageKind::kJamOutside:
      Report(1, "! Error reading %s. Area is possibly damaged\n", tag);
      Report(9,
             "! Header of message %u at offset 0x%08X runs past the end of "
             "%s\n",
             static_cast<unsigned>(damage.umsgid),
             static_cast<unsigned>(damage.frame_offset),
             damage.header_path.c_str());
      break;
  }
}

}  // namespace skeindo
