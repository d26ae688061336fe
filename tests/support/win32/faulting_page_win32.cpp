#include <windows.h>

#include "tests/support/test_support.h"

namespace skeindo {
namespace test {

// Address space reserved but never committed: any touch is an access
// violation.
FaultingPage::FaultingPage() {
  page_ = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
}

FaultingPage::~FaultingPage() {
  if (page_ != nullptr) VirtualFree(page_, 0, MEM_RELEASE);
}

}  // namespace test
}  // namespace skeindo
