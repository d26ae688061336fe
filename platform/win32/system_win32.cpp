// Clock, sleep, short names, console, raw command line and the memory-fault
// guard on Windows.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/win32_calls.h"

namespace skeindo {
namespace win32 {

namespace {

// The guard's jump target while guarded code runs on this thread; null
// otherwise. __builtin_setjmp/__builtin_longjmp only restore the frame and
// stack pointers and jump: unlike the C runtime's longjmp they do not unwind
// through the abandoned frames, which have no cleanup to run (see the
// contract of guard_memory_faults).
thread_local void** g_fault_target = nullptr;

[[noreturn]] void LandAfterFault() {
  __builtin_longjmp(g_fault_target, 1);
}

// Sends a fault of guarded code to LandAfterFault. The handler itself runs on
// the faulting thread's stack, below the interrupted code; it only changes
// the registers to resume with, as if the faulting instruction had called
// LandAfterFault from a fresh, aligned slot further down the stack.
LONG CALLBACK OnFault(EXCEPTION_POINTERS* info) {
  if (g_fault_target == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  if (code != EXCEPTION_IN_PAGE_ERROR && code != EXCEPTION_ACCESS_VIOLATION) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  CONTEXT* context = info->ContextRecord;
  // A call leaves the stack 8 bytes past a 16-byte boundary; 64 bytes of
  // room keep the callee's home area clear of the interrupted frame.
  context->Rsp = ((context->Rsp - 64) & ~static_cast<DWORD64>(15)) - 8;
  context->Rip = reinterpret_cast<DWORD64>(&LandAfterFault);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void ReadLocalTime(LocalTime* now) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  now->year = t.wYear;
  now->month = t.wMonth;
  now->day = t.wDay;
  now->hour = t.wHour;
  now->minute = t.wMinute;
  now->second = t.wSecond;
}

void SleepFor(std::uint32_t ms) { Sleep(ms); }

GuardResult GuardMemoryFaults(void (*fn)(void*), void* context) {
  void* target[5];
  void** outer = g_fault_target;
  PVOID handler = AddVectoredExceptionHandler(1, OnFault);
  GuardResult result = GuardResult::kOk;
  if (__builtin_setjmp(target) == 0) {
    g_fault_target = target;
    fn(context);
  } else {
    result = GuardResult::kFault;
  }
  g_fault_target = outer;
  if (handler != nullptr) RemoveVectoredExceptionHandler(handler);
  return result;
}

std::uint32_t ShortPathOf(const char* long_name, char* buffer,
                          std::uint32_t capacity) {
  return GetShortPathNameA(long_name, buffer, capacity);
}

const char* RawCommandLine() { return GetCommandLineA(); }

void WriteToConsole(const char* text, std::size_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
}

void WriteToError(const char* text, std::size_t length) {
  std::fwrite(text, 1, length, stderr);
  std::fflush(stderr);
}

bool PathExists(const char* path) {
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD code = GetLastError();
  return code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND;
}

bool GetEnvironment(const char* name, std::string* value) {
  // The first call asks for the size; a variable set to "" needs 1 byte.
  const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
  if (size == 0) return false;
  std::string text(size, '\0');
  const DWORD got = GetEnvironmentVariableA(name, &text[0], size);
  if (got >= size) return false;
  text.resize(got);
  *value = text;
  return true;
}

}  // namespace win32
}  // namespace skeindo
