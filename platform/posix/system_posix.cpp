// Clock, sleep, console, raw command line and memory-fault guard on POSIX.
#include <setjmp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/posix/posix_calls.h"

namespace skeindo {

namespace {

std::string g_raw_command_line;

// The jump target of the SIGBUS handler while guarded code runs.
thread_local sigjmp_buf* g_fault_target = nullptr;

void OnBusError(int) {
  if (g_fault_target != nullptr) siglongjmp(*g_fault_target, 1);
  // Not ours: fall back to the default action.
  signal(SIGBUS, SIG_DFL);
  raise(SIGBUS);
}

}  // namespace

void PrepareProcess() { signal(SIGPIPE, SIG_IGN); }

void SetProgramArguments(int argc, char** argv) {
  g_raw_command_line.clear();
  for (int i = 0; i < argc; ++i) {
    if (i > 0) g_raw_command_line += ' ';
    g_raw_command_line += QuoteArgument(argv[i]);
  }
}

const char* HuskyOsName() { return "UNIX"; }

char PathSeparator() { return '/'; }

const char* const* DefaultFidoConfigPaths() {
  static const char* const kPaths[] = {"/etc/fido/config",
                                       "/usr/local/etc/fido/config", nullptr};
  return kPaths;
}

namespace posix {

void GetLocalTime(LocalTime* now) {
  const std::time_t t = std::time(nullptr);
  struct tm parts;
  localtime_r(&t, &parts);
  now->year = static_cast<unsigned>(parts.tm_year + 1900);
  now->month = static_cast<unsigned>(parts.tm_mon + 1);
  now->day = static_cast<unsigned>(parts.tm_mday);
  now->hour = static_cast<unsigned>(parts.tm_hour);
  now->minute = static_cast<unsigned>(parts.tm_min);
  now->second = static_cast<unsigned>(parts.tm_sec);
}

void Sleep(std::uint32_t ms) {
  struct timespec wait;
  wait.tv_sec = ms / 1000;
  wait.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

GuardResult GuardMemoryFaults(void (*fn)(void*), void* context) {
  struct sigaction action = {};
  struct sigaction previous = {};
  action.sa_handler = OnBusError;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_NODEFER;
  sigaction(SIGBUS, &action, &previous);
  sigjmp_buf target;
  sigjmp_buf* outer = g_fault_target;
  GuardResult result = GuardResult::kOk;
  if (sigsetjmp(target, 1) == 0) {
    g_fault_target = &target;
    fn(context);
  } else {
    result = GuardResult::kFault;
  }
  g_fault_target = outer;
  sigaction(SIGBUS, &previous, nullptr);
  return result;
}

std::uint32_t ShortPath(const char* long_name, char* buffer,
                        std::uint32_t capacity) {
  // No short names here: an existing file's short form is its own path.
  struct stat st;
  if (::stat(long_name, &st) != 0) return 0;
  const std::size_t length = std::strlen(long_name);
  if (length >= capacity) return static_cast<std::uint32_t>(length + 1);
  std::memcpy(buffer, long_name, length + 1);
  return static_cast<std::uint32_t>(length);
}

const char* RawCommandLine() { return g_raw_command_line.c_str(); }

void WriteConsole(const char* text, std::size_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
}

void WriteError(const char* text, std::size_t length) {
  std::fwrite(text, 1, length, stderr);
  std::fflush(stderr);
}

bool PathExists(const char* path) {
  struct stat st;
  if (::stat(path, &st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

bool GetEnvironment(const char* name, std::string* value) {
  const char* text = std::getenv(name);
  if (text == nullptr) return false;
  *value = text;
  return true;
}

}  // namespace posix
}  // namespace skeindo
