#include "tests/fuzz/link_setup.h"

#include <cstdlib>

#include "linking/link_buffer.h"

namespace skeindo {
namespace fuzz {

namespace {

void* LimitedObtain(std::size_t size) {
  return size > kLinkMemoryLimit ? nullptr : std::malloc(size);
}

}  // namespace

void LimitLinkMemory() { g_obtain_link_block = LimitedObtain; }

int LinkLengthOf(std::uint8_t flags) {
  static const int kLinkLengths[] = {15, 1, 2, 3, 4, 16, 72, 5};
  return kLinkLengths[flags & 7];
}

GuardResult Unguarded(void (*fn)(void*), void* context) {
  fn(context);
  return GuardResult::kOk;
}

}  // namespace fuzz
}  // namespace skeindo
