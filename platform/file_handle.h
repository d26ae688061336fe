// Owners of operating-system handles: a plain file and a mapped file.
#ifndef SKEINDO_PLATFORM_FILE_HANDLE_H_
#define SKEINDO_PLATFORM_FILE_HANDLE_H_

#include <cstddef>
#include <cstdint>

#include "platform/os.h"

namespace skeindo {

// Owns one file handle. Close() closes it if valid and marks it invalid;
// destruction closes. Not copyable.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  virtual ~FileHandle();

  void Close();
  bool IsOpen() const { return handle != kInvalidHandle; }

  OsHandle handle = kInvalidHandle;
};

// A file handle plus the mapping of the whole file and its view.
class MappedFile : public FileHandle {
 public:
  ~MappedFile() override;

  // Maps the open file whole, read/write or read-only (then the file may be
  // open for reading only, and writes through the view fault). False when
  // the file is empty or the mapping or view cannot be made; nothing more is
  // held then.
  [[nodiscard]] bool Map(FileAccess access = FileAccess::kReadWrite);
  // Unmaps the view and closes the mapping; the file stays open.
  void ReleaseMapping();
  // ReleaseMapping(), then Close().
  void Release();

  std::uint8_t* data() const { return static_cast<std::uint8_t*>(view); }

  OsHandle mapping = kInvalidHandle;
  void* view = nullptr;
  std::size_t length = 0;
};

}  // namespace skeindo

#endif  // SKEINDO_PLATFORM_FILE_HANDLE_H_
