// The Squish library's lock on a base, a program killed at once, and the
// environment, on POSIX.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/test_support.h"

namespace skeindo {
namespace test {

bool SquishLock::Take(const std::string& path) {
  Release();
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  while (fcntl(fd, F_SETLKW, &lock) != 0) {
    if (errno != EINTR) {
      close(fd);
      return false;
    }
  }
  handle_ = fd;
  return true;
}

void SquishLock::Release() {
  // Closing the descriptor drops the lock.
  if (handle_ != -1) close(static_cast<int>(handle_));
  handle_ = -1;
}

SquishLock::~SquishLock() { Release(); }

bool KillProgram(StartedProgram program) {
  if (program == kNoProgram) return false;
  kill(static_cast<pid_t>(program), SIGKILL);
  WaitProgram(program);
  return true;
}

void SetEnvironment(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace test
}  // namespace skeindo
