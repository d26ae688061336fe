#include "config/area_notes.h"

namespace skeindo {

std::vector<AreaNote> g_area_notes;

}  // namespace skeindo
