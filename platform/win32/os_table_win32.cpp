#include "platform/win32/win32_calls.h"

namespace skeindo {

const OsCalls& RealOsCalls() {
  static const OsCalls calls = {
      win32::OpenExisting,      win32::ReadBytes,     win32::CloseAny,
      win32::DeletePath,        win32::MapWhole,      win32::UnmapWhole,
      win32::StampWriteTime,    win32::ReadLocalTime, win32::SleepFor,
      win32::GuardMemoryFaults, win32::ShortPathOf,   win32::ExpandCommand,
      win32::RunChild,          win32::RawCommandLine, win32::WriteToConsole,
      win32::WriteToError,
      win32::FileSizeOf,
      win32::PathExists,        win32::GetEnvironment,
      win32::ListFolder,        win32::OpenSmallFile, win32::ReadAt,
      win32::WriteAt,           win32::GetWriteTime,  win32::SetWriteTime,
  };
  return calls;
}

bool SlashStartsOption() { return true; }

bool NamesHaveCase() { return false; }

// ERROR_STOPPED_ON_SYMLINK: "the operation stopped at a symbolic link".
std::uint32_t LinkRefusedCode() { return 681; }

// A write to a console pipe whose reader has gone only fails here.
void PrepareProcess() {}
const char* HuskyOsName() { return "WIN"; }

char PathSeparator() { return '\\'; }

// The husky tools look for "config" in the current folder on Windows.
const char* const* DefaultFidoConfigPaths() {
  static const char* const kPaths[] = {"config", nullptr};
  return kPaths;
}

// Windows hands every program its command line as typed (GetCommandLineA);
// there is nothing to rebuild.
void SetProgramArguments(int, char**) {}

}  // namespace skeindo
