// Files and mappings over CreateFileA and CreateFileMappingA.
//
// Handles travel as OsHandle; INVALID_HANDLE_VALUE is -1, the same value as
// kInvalidHandle.
#include <windows.h>

#include "platform/win32/win32_calls.h"

namespace skeindo {
namespace win32 {

namespace {

HANDLE ToHandle(OsHandle handle) { return reinterpret_cast<HANDLE>(handle); }

OsHandle FromHandle(HANDLE handle) { return reinterpret_cast<OsHandle>(handle); }

// Opens an existing disk file, others may read it while it is open.
std::uint32_t OpenDiskFile(const char* path, FileAccess access, DWORD flags,
                           OsHandle* handle) {
  const DWORD wanted = access == FileAccess::kReadWrite
                           ? GENERIC_READ | GENERIC_WRITE
                           : GENERIC_READ;
  const HANDLE file = CreateFileA(path, wanted, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  // A folder is refused by CreateFileA itself (5). Devices such as NUL, CON
  // or a serial port, and pipes, open like files but would be read for ever
  // or block: only disk files are taken.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return ERROR_INVALID_FUNCTION;
  }
  *handle = FromHandle(file);
  return 0;
}

}  // namespace

std::uint32_t OpenExisting(const char* path, FileAccess access,
                           OsHandle* handle) {
  return OpenDiskFile(path, access, FILE_FLAG_SEQUENTIAL_SCAN, handle);
}

// The small files of a *.MSG folder: the same open, without the read-ahead
// hint (one read of a few hundred bytes each). Their names come from the
// folder's listing, not from the configuration, so a reparse point (a
// symbolic link, a junction) among them is opened as itself, never
// followed, and refused.
std::uint32_t OpenSmallFile(const char* path, FileAccess access,
                            OsHandle* handle) {
  OsHandle file = kInvalidHandle;
  const std::uint32_t code = OpenDiskFile(
      path, access, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
      &file);
  if (code != 0) return code;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(ToHandle(file), &info)) {
    const DWORD failed = GetLastError();
    CloseHandle(ToHandle(file));
    return failed;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(ToHandle(file));
    return LinkRefusedCode();
  }
  *handle = file;
  return 0;
}

bool ReadBytes(OsHandle file, void* buffer, std::uint32_t size,
               std::uint32_t* got) {
  DWORD read = 0;
  if (!ReadFile(ToHandle(file), buffer, size, &read, nullptr)) return false;
  *got = read;
  return true;
}

void CloseAny(OsHandle handle) { CloseHandle(ToHandle(handle)); }

bool DeletePath(const char* path) { return DeleteFileA(path) != 0; }

bool MapWhole(OsHandle file, FileAccess access, OsHandle* mapping,
              void** view, std::size_t* length) {
  // The view covers the whole file; its length is the file's size now.
  LARGE_INTEGER size;
  if (!GetFileSizeEx(ToHandle(file), &size) || size.QuadPart <= 0) {
    return false;
  }
  const bool write = access == FileAccess::kReadWrite;
  // Maximum size 0 and 0: the file's current size. An empty file cannot be
  // mapped, which the size test above already ruled out.
  const HANDLE map =
      CreateFileMappingA(ToHandle(file), nullptr,
                         write ? PAGE_READWRITE : PAGE_READONLY, 0, 0, nullptr);
  if (map == nullptr) return false;
  void* p = MapViewOfFile(map, write ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, 0);
  if (p == nullptr) {
    CloseHandle(map);
    return false;
  }
  *mapping = FromHandle(map);
  *view = p;
  *length = static_cast<std::size_t>(size.QuadPart);
  return true;
}

void UnmapWhole(void* view, std::size_t) { UnmapViewOfFile(view); }

void StampWriteTime(OsHandle file) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  FILETIME stamp;
  SystemTimeToFileTime(&now, &stamp);
  // Creation and last-access times stay as they are.
  SetFileTime(ToHandle(file), nullptr, nullptr, &stamp);
}

bool FileSizeOf(OsHandle file, std::uint64_t* size) {
  LARGE_INTEGER length;
  if (!GetFileSizeEx(ToHandle(file), &length) || length.QuadPart < 0) {
    return false;
  }
  *size = static_cast<std::uint64_t>(length.QuadPart);
  return true;
}

}  // namespace win32
}  // namespace skeindo
