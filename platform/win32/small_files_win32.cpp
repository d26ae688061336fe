// The calls of *.MSG folders over the Win32 file API: FindFirstFileW /
// FindNextFileW for the listing, ReadFile / WriteFile at an offset, and
// GetFileTime / SetFileTime for the last-write time (the open is in
// files_win32.cpp, beside the other opens).
//
// Paths arrive, and names leave, in the ANSI code page, as every other path
// of the program (the A functions use the same conversion).
#include <windows.h>

#include <string>

#include "platform/win32/win32_calls.h"

namespace skeindo {
namespace win32 {

namespace {

HANDLE ToHandle(OsHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// The path in UTF-16; false when it cannot be converted.
bool Wide(const char* path, std::wstring* wide) {
  const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (length <= 0) return false;
  wide->assign(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, &(*wide)[0], length) <= 0) {
    return false;
  }
  wide->resize(static_cast<std::size_t>(length - 1));
  return true;
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

std::uint32_t ListFolder(const char* path,
                         void (*each)(void* context, const char* name),
                         void* context) {
  std::wstring pattern;
  if (!Wide(path, &pattern)) return ERROR_INVALID_NAME;
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
    pattern += L'\\';
  }
  // Every name: a pattern such as *.msg would also match names whose short
  // form ends so.
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // An existing folder always holds "." and ".."; a drive root may hold
    // nothing at all.
    return code == ERROR_FILE_NOT_FOUND ? 0 : code;
  }
  std::uint32_t code = 0;
  char name[MAX_PATH * 4];
  do {
    const wchar_t* wide = found.cFileName;
    if (wide[0] == L'.' &&
        (wide[1] == L'\0' || (wide[1] == L'.' && wide[2] == L'\0'))) {
      continue;
    }
    if (WideCharToMultiByte(CP_ACP, 0, wide, -1, name, sizeof name, nullptr,
                            nullptr) > 0) {
      each(context, name);
    }
  } while (FindNextFileW(search, &found));
  const DWORD last = GetLastError();
  if (last != ERROR_NO_MORE_FILES) code = last;
  FindClose(search);
  return code;
}

bool ReadAt(OsHandle file, std::uint64_t offset, void* buffer,
            std::uint32_t size, std::uint32_t* got) {
  OVERLAPPED at = At(offset);
  DWORD read = 0;
  if (!ReadFile(ToHandle(file), buffer, size, &read, &at)) {
    // Reading at or past the end of the file.
    if (GetLastError() != ERROR_HANDLE_EOF) return false;
    read = 0;
  }
  *got = read;
  return true;
}

bool WriteAt(OsHandle file, std::uint64_t offset, const void* bytes,
             std::uint32_t size) {
  OVERLAPPED at = At(offset);
  DWORD written = 0;
  return WriteFile(ToHandle(file), bytes, size, &written, &at) &&
         written == size;
}

bool GetWriteTime(OsHandle file, std::uint64_t* time) {
  FILETIME last;
  if (!GetFileTime(ToHandle(file), nullptr, nullptr, &last)) return false;
  *time = (std::uint64_t{last.dwHighDateTime} << 32) | last.dwLowDateTime;
  return true;
}

bool SetWriteTime(OsHandle file, std::uint64_t time) {
  FILETIME last;
  last.dwLowDateTime = static_cast<DWORD>(time & 0xFFFFFFFFu);
  last.dwHighDateTime = static_cast<DWORD>(time >> 32);
  // Creation and last-access times stay as they are.
  return SetFileTime(ToHandle(file), nullptr, nullptr, &last) != 0;
}

}  // namespace win32
}  // namespace skeindo
