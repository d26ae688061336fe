#include "platform/os.h"

namespace skeindo {

OsCalls g_os = RealOsCalls();

void ResetOsCalls() { g_os = RealOsCalls(); }

}  // namespace skeindo
