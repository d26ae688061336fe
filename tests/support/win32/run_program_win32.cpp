#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace skeindo {
namespace test {

namespace {

// One command line from the program and its arguments, each quoted by the
// rules the child's C runtime uses to split it again.
std::vector<char> CommandLine(const std::string& program,
                              const std::vector<std::string>& args) {
  std::string line = QuoteArgument(program);
  for (const std::string& arg : args) line += ' ' + QuoteArgument(arg);
  return std::vector<char>(line.c_str(), line.c_str() + line.size() + 1);
}

bool Start(const std::string& program, const std::vector<std::string>& args,
           const std::string& cwd, HANDLE output, PROCESS_INFORMATION* child,
           HANDLE errors = nullptr) {
  std::vector<char> line = CommandLine(program, args);
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  if (output != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = errors != nullptr ? errors : output;
  }
  const std::string dir = cwd.empty() ? std::string() : NativePath(cwd);
  ZeroMemory(child, sizeof *child);
  return CreateProcessA(nullptr, line.data(), nullptr, nullptr,
                        output != nullptr, 0, nullptr,
                        dir.empty() ? nullptr : dir.c_str(), &startup,
                        child) != 0;
}

int WaitAndClose(const PROCESS_INFORMATION& child) {
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hProcess);
  return static_cast<int>(code);
}

}  // namespace

std::string NativePath(const std::string& path) {
  // Wine shows the Linux file system as drive Z:; paths the build wrote down
  // (source and binary folders) are Linux paths.
  if (path.empty() || path[0] != '/') return path;
  std::string out = "Z:" + path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

std::string ProgramPath(const std::string& name) {
  return BinDir() + "\\" + name + ".exe";
}

ProgramResult RunProgram(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::string& cwd) {
  return RunProgramApart(program, args, cwd, "");
}

ProgramResult RunProgramApart(const std::string& program,
                              const std::vector<std::string>& args,
                              const std::string& cwd,
                              const std::string& errors_path) {
  ProgramResult result;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE errors = nullptr;
  if (!errors_path.empty()) {
    errors = CreateFileA(errors_path.c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (errors == INVALID_HANDLE_VALUE) return result;
  }
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
    if (errors != nullptr) CloseHandle(errors);
    return result;
  }
  // Only the child's end is inherited.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION child;
  const bool started = Start(program, args, cwd, write_end, &child, errors);
  CloseHandle(write_end);
  if (errors != nullptr) CloseHandle(errors);
  if (!started) {
    CloseHandle(read_end);
    return result;
  }
  CloseHandle(child.hThread);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    result.output.append(buffer, got);
  }
  CloseHandle(read_end);
  result.exit_code = WaitAndClose(child);
  if (!errors_path.empty()) result.errors = ReadFileBytes(errors_path);
  return result;
}

int RunProgramReaderGone(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::string& cwd) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return -1;
  CloseHandle(read_end);
  PROCESS_INFORMATION child;
  const bool started = Start(program, args, cwd, write_end, &child);
  CloseHandle(write_end);
  if (!started) return -1;
  CloseHandle(child.hThread);
  return WaitAndClose(child);
}

StartedProgram StartProgram(const std::string& program,
                            const std::vector<std::string>& args,
                            const std::string& cwd) {
  PROCESS_INFORMATION child;
  if (!Start(program, args, cwd, nullptr, &child)) return kNoProgram;
  CloseHandle(child.hThread);
  return reinterpret_cast<StartedProgram>(child.hProcess);
}

int WaitProgram(StartedProgram started) {
  if (started == kNoProgram) return -1;
  PROCESS_INFORMATION child = {};
  child.hProcess = reinterpret_cast<HANDLE>(started);
  return WaitAndClose(child);
}

}  // namespace test
}  // namespace skeindo
