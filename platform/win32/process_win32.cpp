// Area commands on Windows: the template is expanded by FormatMessageA and
// the result is the command line of a child started with CreateProcessA,
// exactly as the user typed it with the inserts filled in (no shell added).
#include <windows.h>

#include <cstdio>
#include <vector>

#include "platform/win32/win32_calls.h"

namespace skeindo {
namespace win32 {

namespace {

// FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_STRING |
// FORMAT_MESSAGE_ARGUMENT_ARRAY: inserts processed, no line-width limit.
constexpr DWORD kExpandFlags = 0x2500;
// CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS; no console flag, so the
// child writes to our console.
constexpr DWORD kChildFlags = 0x04000020;

}  // namespace

bool ExpandCommand(const char* command_template, const char* const args[3],
                   std::string* expanded) {
  // With FORMAT_MESSAGE_ARGUMENT_ARRAY the last parameter is an array of
  // pointer-sized values, passed in the va_list* slot.
  DWORD_PTR values[3] = {reinterpret_cast<DWORD_PTR>(args[0]),
                         reinterpret_cast<DWORD_PTR>(args[1]),
                         reinterpret_cast<DWORD_PTR>(args[2])};
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      kExpandFlags, command_template, 0, 0, reinterpret_cast<LPSTR>(&text), 0,
      reinterpret_cast<va_list*>(values));
  if (length == 0 || text == nullptr) {
    if (text != nullptr) LocalFree(text);
    return false;
  }
  expanded->assign(text, length);
  LocalFree(text);
  return true;
}

bool RunChild(const char*, const char* const[3], const char* expanded,
              std::int32_t* exit_code) {
  // The child writes to the same console: our own text goes first.
  std::fflush(stdout);
  // CreateProcessA may write into its command line; hand it a copy.
  std::vector<char> line(expanded, expanded + lstrlenA(expanded) + 1);
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child;
  ZeroMemory(&child, sizeof child);
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE,
                      kChildFlags, nullptr, nullptr, &startup, &child)) {
    return false;
  }
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hProcess);
  *exit_code = static_cast<std::int32_t>(code);
  return true;
}

}  // namespace win32
}  // namespace skeindo
