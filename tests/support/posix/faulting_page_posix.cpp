#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "tests/support/test_support.h"

namespace skeindo {
namespace test {

namespace {
constexpr std::size_t kPage = 4096;
}  // namespace

// Touching a shared mapping past the end of its file raises SIGBUS, as a
// data file cut short by another program would.
FaultingPage::FaultingPage() {
  std::string name = "/tmp/skeindo-fault-XXXXXX";
  const int fd = mkstemp(&name[0]);
  if (fd < 0) return;
  unlink(name.c_str());
  if (ftruncate(fd, kPage) == 0) {
    void* p = mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED && ftruncate(fd, 0) == 0) {
      page_ = p;
    } else if (p != MAP_FAILED) {
      munmap(p, kPage);
    }
  }
  close(fd);
}

FaultingPage::~FaultingPage() {
  if (page_ != nullptr) munmap(page_, kPage);
}

}  // namespace test
}  // namespace skeindo
