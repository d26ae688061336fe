// A file kept from writers on Windows: the read-only attribute, which keeps
// out every writer, administrators too. Under Wine the attribute is the
// Linux file's write permission, which root passes; there the Linux program
// chattr makes the file immutable, and Wine reports an open for writing of
// it as access denied (5), as Windows reports a read-only file. Wine starts
// Linux programs without waiting for them, so the flag is waited for.
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace skeindo {
namespace test {

namespace {

bool OpensForWriting(const std::string& path) {
  const HANDLE file = CreateFileA(
      path.c_str(), GENERIC_READ | GENERIC_WRITE,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// The Linux path of a file under Wine; empty elsewhere.
std::string LinuxPath(const std::string& path) {
  using UnixName = char*(CDECL*)(const WCHAR*);
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      kernel == nullptr ? nullptr
                        : GetProcAddress(kernel, "wine_get_unix_file_name")));
  if (unix_name == nullptr) return "";
  const int size = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  if (size <= 0) return "";
  std::vector<WCHAR> wide(static_cast<std::size_t>(size));
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), size);
  char* name = unix_name(wide.data());
  if (name == nullptr) return "";
  std::string result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// Runs "chattr +i" or "chattr -i" on the file and waits (at most 10 s) until
// an open for writing fails or succeeds as the flag says. False when that
// did not come.
bool SetImmutable(const std::string& path, const std::string& linux_path,
                  bool on) {
  const StartedProgram chattr = StartProgram(
      NativePath("/usr/bin/chattr"), {on ? "+i" : "-i", linux_path}, "");
  if (chattr == kNoProgram) return false;
  WaitProgram(chattr);  // Wine's handle of a Linux program is signalled at once
  for (int i = 0; i < 1000; ++i) {
    if (OpensForWriting(path) != on) return true;
    Sleep(10);
  }
  return false;
}

}  // namespace

UnwritableFile::UnwritableFile(const std::string& path) : path_(path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  mode_ = attributes;
  SetFileAttributesA(path.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
  if (!OpensForWriting(path)) {
    how_ = kReadOnly;
    return;
  }
  const std::string linux_path = LinuxPath(path);
  if (!linux_path.empty()) {
    if (SetImmutable(path, linux_path, true)) {
      how_ = kImmutable;
      return;
    }
    SetImmutable(path, linux_path, false);  // in case the flag came late
  }
  how_ = kWritable;
  SetFileAttributesA(path.c_str(), attributes);
}

UnwritableFile::~UnwritableFile() {
  if (how_ == kWritable) return;
  if (how_ == kImmutable) SetImmutable(path_, LinuxPath(path_), false);
  SetFileAttributesA(path_.c_str(), static_cast<DWORD>(mode_));
}

}  // namespace test
}  // namespace skeindo
