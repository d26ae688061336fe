// Running the command for one area.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/area_command.h"
#include "platform/base_file_names.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "report/report.h"

namespace skeindo {

namespace {

// The short form of the area's data file (NAME.SQD, or NAME.sqd when only
// that exists; NAME.JHR or NAME.jhr for JAM; the folder of a *.MSG area)
// without its extension, or empty
// when the platform cannot give it (no such file, or the form does not fit).
void GetShortAreaPath(const char* path, const ExtensionPair& data_extension,
                      char* short_path) {
  char long_name[kMaxCommandPathLength + sizeof ".SQD"];
  std::size_t length = std::strlen(path);
  if (length > kMaxCommandPathLength) length = kMaxCommandPathLength;
  std::memcpy(long_name, path, length);
  AppendBaseExtension(long_name, length, data_extension);

  const std::uint32_t got =
      g_os.short_path(long_name, short_path, kShortPathSize);
  if (got == 0 || got >= kShortPathSize) {
    short_path[0] = '\0';
    return;
  }
  const std::size_t extension = std::strlen(data_extension.upper);
  short_path[got < extension ? 0 : got - extension] = '\0';
}

}  // namespace

bool RunAreaCommand(const char* command_template, const char* tag,
                    const char* path, const ExtensionPair& data_extension) {
  char short_path[kShortPathSize];
  GetShortAreaPath(path, data_extension, short_path);

  const char* const args[3] = {tag, path, short_path};
  std::string expanded;
  if (!g_os.expand_command(command_template, args, &expanded)) return false;

  if (g_settings.DryRun) {
    Note(1, "Dry run, command not run: %s\n", expanded.c_str());
    return true;
  }

  char line[kCommandLogLineSize];
  if (g_settings.LogLevel >= 9) {
    std::snprintf(line, sizeof line, "Running command: %s\n", expanded.c_str());
    WriteLog(9, line, true);
  }

  std::int32_t exit_code = 0;
  if (!g_os.run_child(command_template, args, expanded.c_str(), &exit_code)) {
    Report(1, "! Failed command: %s\n", expanded.c_str());
    return false;
  }
  if (g_settings.LogLevel >= 9) {
    std::snprintf(line, sizeof line, "The command has exited with code %d\n",
                  static_cast<int>(exit_code));
    WriteLog(9, line, true);
  }
  return true;
}

}  // namespace skeindo
