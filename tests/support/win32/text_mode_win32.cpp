#include "tests/support/test_support.h"

namespace skeindo {
namespace test {

std::string TextFileBytes(const std::string& text) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

}  // namespace test
}  // namespace skeindo
