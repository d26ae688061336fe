// A file kept from writers on POSIX: its write permission taken, and for
// root, whom permissions do not stop, the immutable flag of the Linux file
// systems (FS_IOC_SETFLAGS, as chattr +i sets it), which refuses every open
// for writing with EPERM.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#endif

#include <string>

#include "tests/support/test_support.h"

namespace skeindo {
namespace test {

namespace {

bool OpensForWriting(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Sets or clears the immutable flag; false where the file system or the
// user's rights have no such flag.
bool SetImmutable(const std::string& path, bool on) {
#if defined(FS_IOC_GETFLAGS) && defined(FS_IOC_SETFLAGS)
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // The kernel reads and writes an int, whatever the request's type says.
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
#else
  (void)path;
  (void)on;
  return false;
#endif
}

}  // namespace

UnwritableFile::UnwritableFile(const std::string& path) : path_(path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return;
  mode_ = st.st_mode & 07777;
  chmod(path.c_str(), static_cast<mode_t>(mode_ & ~0222UL));
  if (!OpensForWriting(path)) {
    how_ = kReadOnly;
    return;
  }
  if (SetImmutable(path, true)) {
    how_ = kImmutable;
    if (!OpensForWriting(path)) return;
    SetImmutable(path, false);
  }
  how_ = kWritable;
  chmod(path.c_str(), static_cast<mode_t>(mode_));
}

UnwritableFile::~UnwritableFile() {
  if (how_ == kWritable) return;
  if (how_ == kImmutable) SetImmutable(path_, false);
  chmod(path_.c_str(), static_cast<mode_t>(mode_));
}

}  // namespace test
}  // namespace skeindo
