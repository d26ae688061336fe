// Files and mappings over open/fcntl/mmap.
//
// A read/write open takes a non-blocking exclusive fcntl lock over the whole
// file, the POSIX counterpart of opening with "share read": programs that lock
// the data file the usual way (a write lock on byte 0) and Skeindo exclude
// each other, while plain readers are not disturbed. A conflict is reported as
// a sharing violation (32) so the retry policy is the same everywhere.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/posix/posix_calls.h"

namespace skeindo {
namespace posix {

std::uint32_t OpenFile(const char* path, FileAccess access, OsHandle* handle) {
  const int flags = (access == FileAccess::kReadWrite ? O_RDWR : O_RDONLY) |
                    O_CLOEXEC;
  const int fd = ::open(path, flags);
  if (fd < 0) return static_cast<std::uint32_t>(errno);
  // A folder opens for reading here but never on Windows: refuse it too.
  struct stat st;
  int refused = 0;
  if (::fstat(fd, &st) != 0) {
    refused = errno;
  } else if (S_ISDIR(st.st_mode)) {
    refused = EISDIR;
  }
  if (refused != 0) {
    ::close(fd);
    return static_cast<std::uint32_t>(refused);
  }
  if (access == FileAccess::kReadWrite) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end of the file, however long it grows
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
      const int code = errno;
      ::close(fd);
      if (code == EACCES || code == EAGAIN) return kErrorSharingViolation;
      return static_cast<std::uint32_t>(code);
    }
  }
  // The counterpart of FILE_FLAG_SEQUENTIAL_SCAN; only a hint.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  *handle = fd;
  return 0;
}

bool ReadFile(OsHandle file, void* buffer, std::uint32_t size,
              std::uint32_t* got) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(file), buffer, size);
    if (n >= 0) {
      *got = static_cast<std::uint32_t>(n);
      return true;
    }
    if (errno != EINTR) return false;
  }
}

void CloseHandle(OsHandle handle) { ::close(static_cast<int>(handle)); }

bool DeleteFile(const char* path) { return ::unlink(path) == 0; }

bool MapFile(OsHandle file, OsHandle* mapping, void** view,
             std::size_t* length) {
  struct stat st;
  if (::fstat(static_cast<int>(file), &st) != 0 || st.st_size <= 0) {
    return false;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED,
                   static_cast<int>(file), 0);
  if (p == MAP_FAILED) return false;
  // mmap keeps no handle of its own; the view is all there is to release.
  *mapping = kInvalidHandle;
  *view = p;
  *length = size;
  return true;
}

void UnmapView(void* view, std::size_t length) { ::munmap(view, length); }

void SetWriteTimeNow(OsHandle file) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = 0;
  times[1].tv_nsec = UTIME_NOW;
  ::futimens(static_cast<int>(file), times);
}

bool FileSize(OsHandle file, std::uint64_t* size) {
  struct stat st;
  if (::fstat(static_cast<int>(file), &st) != 0 || st.st_size < 0) {
    return false;
  }
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

}  // namespace posix
}  // namespace skeindo
