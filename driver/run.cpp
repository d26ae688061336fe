#include "driver/run.h"

#include <cstdint>
#include <cstdio>

#include "commands/area_command.h"
#include "config/area_notes.h"
#include "config/area_table.h"
#include "config/read_config.h"
#include "config/read_fidoconfig.h"
#include "config/token_reader.h"
#include "driver/husky_node.h"
#include "driver/link_one_area.h"
#include "driver/options.h"
#include "driver/select_areas.h"
#include "linking/link_buffer.h"
#include "linking/subject_key.h"
#include "platform/base_file_names.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "report/report.h"

namespace skeindo {

namespace {

constexpr int kDefaultLinkLength = 15;
constexpr std::size_t kCommandLineLogSize = 2048;

void LogCommandLine() {
  char line[kCommandLineLogSize];
  std::snprintf(line, sizeof line, "Executed: %s\n", g_os.raw_command_line());
  WriteLog(9, line, true);
}

// A positive -s value wins over the configuration; the result is 1..72.
void FinalizeLinkLength(std::int32_t length_option) {
  std::int32_t& length = g_settings.LinkLength;
  if (length_option > 0) length = length_option;
  if (length < 1) length = kDefaultLinkLength;
  if (length > kMaxLinkLength) length = kMaxLinkLength;
}

}  // namespace

int RunSkeindo(int argc, char** argv) {
  // Everything run-wide starts afresh, so one process can run several times.
  ResetSettings();
  ReleaseAreaTable();

  RunOptions options;
  if (!ScanOptions(argc, argv, &options)) return 0;
  if (!g_settings.Quiet) ShowBanner();

  InitTokenTable();
  g_area_notes.clear();
  const bool read =
      options.fidoconfig
          ? ReadFidoConfig(FindFidoConfig(options.fidoconfig_path).c_str())
          : ReadConfig(options.config_path);
  if (!read) {
    delete[] options.command_template;
    ReleaseAreaTable();
    return 3;
  }
  WriteLog(1, "Begin, Skeindo v1.1\n", true);
  if (g_settings.DryRun) Report(1, "Dry run: only the log is written\n");
  if (g_settings.LogLevel >= 9) LogCommandLine();
  FinalizeLinkLength(options.length_option);

  if (options.fidoconfig) {
    // A dry run is how a sysop checks a configuration: it shows what became
    // of every area line and where the list of areas comes from.
    const int level = g_settings.DryRun ? 4 : 9;
    ShowAreaNotes(level);
    if (options.list_argument == nullptr) {
      options.list_argument = ImportLogList(level);
    }
  }

  bool any_changed = false;
  std::uint32_t failed = 0;  // selected areas that could not be linked
  if (options.list_argument != nullptr) SelectAreas(options.list_argument);
  BuildSubjectKeyTable(g_settings.FoldRussian);
  SetLinkRecordSize(g_settings.LinkLength);

  if (g_area_table.count >= 1) {
    Report(4,
           options.link_after_command ? "Linking areas\n" : "Running script\n");
  }
  for (std::int32_t i = 0; i < g_area_table.count; ++i) {
    AreaEntry* entry = g_area_table.items[i];
    if (options.command_template != nullptr) {
      RunAreaCommand(options.command_template, AreaTag(entry), AreaPath(entry),
                     AreaBaseFormat(entry) == kJamBase ? kJamHeaderExtension
                                                       : kSquishDataExtension);
      if (!options.link_after_command) continue;
    }
    switch (LinkOneArea(entry)) {
      case AreaOutcome::kChanged:
        any_changed = true;
        break;
      case AreaOutcome::kFailed:
        ++failed;
        break;
      case AreaOutcome::kUnchanged:
        break;
    }
  }

  ReleaseLinkBuffer();
  delete[] options.command_template;
  if (g_settings.DeleteListAtExit && options.list_argument != nullptr) {
    // The list is what tells the next run which areas to link: an area that
    // could not be linked now must stay on it.
    if (failed > 0) {
      Report(1, "! List file %s kept: %u area(s) could not be linked\n",
             options.list_argument, static_cast<unsigned>(failed));
    } else if (!g_settings.DryRun) {
      g_os.delete_file(options.list_argument);
    }
  }
  WriteLog(1, "End, Skeindo v1.1\n", true);
  ReleaseAreaTable();
  return any_changed ? 1 : 0;
}

}  // namespace skeindo
