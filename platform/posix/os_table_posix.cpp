#include <cerrno>

#include "platform/posix/posix_calls.h"

namespace skeindo {

const OsCalls& RealOsCalls() {
  static const OsCalls calls = {
      posix::OpenFile,       posix::ReadFile,          posix::CloseHandle,
      posix::DeleteFile,     posix::MapFile,           posix::UnmapView,
      posix::SetWriteTimeNow, posix::GetLocalTime,     posix::Sleep,
      posix::GuardMemoryFaults, posix::ShortPath,      posix::ExpandCommand,
      posix::RunChild,       posix::RawCommandLine,    posix::WriteConsole,
      posix::WriteError,
      posix::FileSize,
      posix::PathExists,     posix::GetEnvironment,
      posix::ListFolder,     posix::OpenSmallFile,     posix::ReadAt,
      posix::WriteAt,        posix::GetWriteTime,      posix::SetWriteTime,
  };
  return calls;
}

bool SlashStartsOption() { return false; }

bool NamesHaveCase() { return true; }

std::uint32_t LinkRefusedCode() { return ELOOP; }

}  // namespace skeindo
