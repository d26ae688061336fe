#include "config/include_chain.h"

#include <cstring>

#include "report/report.h"

namespace skeindo {

bool MayInclude(const char* path, const IncludeChain* file) {
  for (const IncludeChain* f = file; f != nullptr; f = f->outer) {
    if (std::strcmp(path, f->path) == 0) {
      Report(1, "! Include loop: %s\n", path);
      return false;
    }
  }
  if (file->depth >= kMaxIncludeDepth) {
    Report(1, "! Include nesting too deep: %s\n", path);
    return false;
  }
  return true;
}

}  // namespace skeindo
