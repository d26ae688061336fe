#include <sys/stat.h>

#include "tests/support/test_support.h"

namespace skeindo {
namespace test {

bool MakeFifo(const std::string& path) {
  return mkfifo(path.c_str(), 0600) == 0;
}

std::string DeviceName() { return "/dev/zero"; }

bool WindowsBuild() { return false; }

}  // namespace test
}  // namespace skeindo
