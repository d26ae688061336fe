#include "driver/run.h"

#include "report/report.h"

namespace skeindo {

// Placeholder until the run sequence lands: shows the banner only.
int RunSkeindo(int, char**) {
  ConsolePrintf("Squish Message Base Skeindo v1.1\n\n");
  return 0;
}

}  // namespace skeindo
