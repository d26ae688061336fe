#include "tests/support/test_support.h"

namespace skeindo {
namespace test {

std::string TextFileBytes(const std::string& text) { return text; }

}  // namespace test
}  // namespace skeindo
