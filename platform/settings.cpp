#include "platform/settings.h"

namespace skeindo {

Settings g_settings;

void ResetSettings() { g_settings = Settings(); }

}  // namespace skeindo
