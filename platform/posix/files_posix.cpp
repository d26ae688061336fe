// Files and mappings over open/fcntl/mmap.
//
// A read/write open takes a non-blocking exclusive fcntl lock over the whole
// file, the POSIX counterpart of opening with "share read": programs that lock
// the data file the usual way (a write lock on byte 0) and Skeindo exclude
// each other, while plain readers are not disturbed. A read-only open takes a
// shared lock the same way, the counterpart of a reader that shares reading
// only: it coexists with other readers but not with a writer's lock. A
// conflict is reported as a sharing violation (32) so the retry policy is the
// same everywhere.
//
// Only regular files are opened. The open itself does not block (O_NONBLOCK),
// so a FIFO without a writer cannot hang the run, and anything that is not a
// regular file is refused: a folder with EISDIR (21), a FIFO, device or
// socket with ENXIO (6). A device such as /dev/zero would otherwise be read
// for ever.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/posix/posix_calls.h"

namespace skeindo {
namespace posix {

namespace {

// 0 when the open descriptor is a regular file, else the code it is refused
// with.
int RegularFileCheck(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  if (S_ISREG(st.st_mode)) return 0;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return ENXIO;
}

// A whole-file lock of the given type (F_RDLCK or F_WRLCK), not waiting.
// 0, or the code to report: 32 when another process holds a conflicting lock.
int LockWholeFile(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file, however long it grows
  if (::fcntl(fd, F_SETLK, &lock) == 0) return 0;
  const int code = errno;
  if (code == EACCES || code == EAGAIN) return kErrorSharingViolation;
  return code;
}

// Opens a regular file without waiting (O_NONBLOCK: a FIFO in its place
// cannot hold the run) and takes the whole-file lock of its access. Sets *fd
// and returns 0, or the code to report with *fd closed (or never opened).
// `extra` is added to the open flags (O_NOFOLLOW).
int OpenLocked(const char* path, FileAccess access, int extra, int* fd) {
  const bool write = access == FileAccess::kReadWrite;
  *fd = ::open(path,
               (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | extra);
  if (*fd < 0) return errno;
  int refused = RegularFileCheck(*fd);
  if (refused == 0) {
    refused = LockWholeFile(*fd, write ? F_WRLCK : F_RDLCK);
    // A file system without locks (ENOLCK and the like) cannot keep a
    // reader from a writer anyway: a read-only open goes ahead unlocked
    // there, as it did before it took a lock; only a conflict counts.
    if (!write && refused != kErrorSharingViolation) refused = 0;
  }
  if (refused != 0) ::close(*fd);
  return refused;
}

}  // namespace

std::uint32_t OpenFile(const char* path, FileAccess access, OsHandle* handle) {
  int fd = -1;
  int refused = OpenLocked(path, access, 0, &fd);
  if (refused != 0) return static_cast<std::uint32_t>(refused);
  // Reads of a regular file never wait anyway; the flag goes for clarity.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    refused = errno;
    ::close(fd);
    return static_cast<std::uint32_t>(refused);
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

bool MapFile(OsHandle file, FileAccess access, OsHandle* mapping, void** view,
             std::size_t* length) {
  struct stat st;
  if (::fstat(static_cast<int>(file), &st) != 0 || st.st_size <= 0) {
    return false;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  const int protection =
      access == FileAccess::kReadWrite ? PROT_READ | PROT_WRITE : PROT_READ;
  void* p = ::mmap(nullptr, size, protection, MAP_SHARED,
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

// The small files of a *.MSG folder are opened as the others, lock and all,
// but without the two fcntl calls that clear O_NONBLOCK (it has no effect on
// a regular file) and without the read-ahead hint: one open, one fstat, one
// fcntl lock. Their names come from the folder's listing, not from the
// configuration: a symbolic link among them is never followed (O_NOFOLLOW
// refuses it with ELOOP), so nothing outside the folder is read or written
// under a message's name.
std::uint32_t OpenSmallFile(const char* path, FileAccess access,
                            OsHandle* handle) {
  int fd = -1;
  const int refused = OpenLocked(path, access, O_NOFOLLOW, &fd);
  if (refused != 0) return static_cast<std::uint32_t>(refused);
  *handle = fd;
  return 0;
}

bool ReadAt(OsHandle file, std::uint64_t offset, void* buffer,
            std::uint32_t size, std::uint32_t* got) {
  auto* bytes = static_cast<char*>(buffer);
  std::uint32_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(static_cast<int>(file), bytes + done,
                              size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    done += static_cast<std::uint32_t>(n);
  }
  *got = done;
  return true;
}

bool WriteAt(OsHandle file, std::uint64_t offset, const void* bytes,
             std::uint32_t size) {
  const auto* from = static_cast<const char*>(bytes);
  std::uint32_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(static_cast<int>(file), from + done,
                               size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += static_cast<std::uint32_t>(n);
  }
  return true;
}

// Nanoseconds since the epoch; times before it wrap around, and come back
// unchanged through SetWriteTime.
bool GetWriteTime(OsHandle file, std::uint64_t* time) {
  struct stat st;
  if (::fstat(static_cast<int>(file), &st) != 0) return false;
  *time = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
          static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
  return true;
}

bool SetWriteTime(OsHandle file, std::uint64_t time) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  const auto signed_time = static_cast<std::int64_t>(time);
  std::int64_t seconds = signed_time / 1000000000;
  std::int64_t nanoseconds = signed_time % 1000000000;
  if (nanoseconds < 0) {
    nanoseconds += 1000000000;
    --seconds;
  }
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>(nanoseconds);
  return ::futimens(static_cast<int>(file), times) == 0;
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
