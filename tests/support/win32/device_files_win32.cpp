#include "tests/support/test_support.h"

namespace skeindo {
namespace test {

// Named pipes live outside the file system here (\\.\pipe\).
bool MakeFifo(const std::string&) { return false; }

std::string DeviceName() { return "NUL"; }

bool WindowsBuild() { return true; }

}  // namespace test
}  // namespace skeindo
