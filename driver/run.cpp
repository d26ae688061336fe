#include "driver/run.h"

#include <cstdint>
#include <cstdio>
#include <string>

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
// A husky configuration has no LinkLength keyword, and the husky linker
// compares whole subjects: with --fidoconfig the default key is the whole
// 72-byte subject.
constexpr int kHuskyDefaultLinkLength = kMaxLinkLength;
// The exit status of a run that did not do everything it was asked.
constexpr int kIncompleteRun = 4;
constexpr std::size_t kCommandLineLogSize = 2048;

void LogCommandLine() {
  char line[kCommandLineLogSize];
  std::snprintf(line, sizeof line, "Executed: %s\n", g_os.raw_command_line());
  WriteLog(9, line, true);
}

// A positive -s value wins over the configuration; the result is 1..72.
void FinalizeLinkLength(std::int32_t length_option, int default_length) {
  std::int32_t& length = g_settings.LinkLength;
  if (length_option > 0) length = length_option;
  if (length < 1) length = default_length;
  if (length > kMaxLinkLength) length = kMaxLinkLength;
}

// Without -c, a node with no HALVERN.CFG but a husky configuration most
// likely wants --fidoconfig.
void SuggestFidoConfig() {
  const std::string husky = FindFidoConfig(nullptr);
  if (g_os.path_exists(husky.c_str())) {
    Report(1, "! Found the husky configuration %s: use --fidoconfig\n",
           husky.c_str());
  }
}

}  // namespace

int RunSkeindo(int argc, char** argv) {
  // Everything run-wide starts afresh, so one process can run several times.
  ResetSettings();
  ReleaseAreaTable();

  RunOptions options;
  switch (ScanOptions(argc, argv, &options)) {
    case ScanOutcome::kRun:
      break;
    case ScanOutcome::kShown:
      return 0;
    case ScanOutcome::kRefused:
      return 3;
  }
  if (!g_settings.Quiet) ShowBanner();

  InitTokenTable();
  g_area_notes.clear();
  const bool read =
      options.fidoconfig
          ? ReadFidoConfig(FindFidoConfig(options.fidoconfig_path).c_str())
          : ReadConfig(options.config_path);
  if (!read && !options.fidoconfig &&
      options.config_path == kDefaultConfigPath) {
    SuggestFidoConfig();
  }
  if (read && !options.fidoconfig && HuskyLinesSeen()) {
    // Read as a Squish-style file, a husky configuration links the areas it
    // marks -nolink and misses every JAM area: nothing is linked.
    Report(1, "! %s is a husky configuration: use --fidoconfig\n",
           options.config_path);
  }
  if (!read || (!options.fidoconfig && HuskyLinesSeen())) {
    delete[] options.command_template;
    ReleaseAreaTable();
    return 3;
  }
  // The husky tools create their bases in lower case (NAME.sqd): an area
  // without files is named as they would name it.
  g_settings.HuskyNode = options.fidoconfig;
  g_settings.LowerCaseBaseNames = options.fidoconfig && NamesHaveCase();
  WriteLog(1, "Begin, Skeindo v1.1\n", true);
  if (g_settings.DryRun) Note(1, "Dry run: only the log is written\n");
  if (g_settings.LogLevel >= 9) LogCommandLine();
  FinalizeLinkLength(options.length_option, options.fidoconfig
                                                ? kHuskyDefaultLinkLength
                                                : kDefaultLinkLength);

  bool from_import_log = false;
  if (options.fidoconfig) {
    // A dry run is how a sysop checks a configuration: it shows what became
    // of every area line and where the list of areas comes from.
    const int level = g_settings.DryRun ? 4 : 9;
    ShowAreaNotes(level);
    if (options.list_argument == nullptr) {
      options.list_argument = ImportLogList(level);
      from_import_log = options.list_argument != nullptr;
    }
  }

  bool any_changed = false;
  std::uint32_t failed = 0;  // selected areas that could not be linked
  std::uint32_t failed_commands = 0;  // area commands that could not run
  if (options.list_argument != nullptr) {
    std::string unmatched;
    const int entries = SelectAreas(options.list_argument, &unmatched);
    if (from_import_log && entries == 0) {
      // The tosser leaves an empty log when no echomail came in.
      Note(4, "Import log %s is empty: nothing to link\n",
           options.list_argument);
    } else if (from_import_log && g_area_table.count == 0) {
      // Mail for areas this configuration does not have (or no longer has):
      // the log is still kept or deleted as LinkWithImportlog says.
      Note(4, "Import log %s names no area this configuration links: %s\n",
           options.list_argument, unmatched.c_str());
    }
  }
  BuildSubjectKeyTable(g_settings.FoldRussian);
  SetLinkRecordSize(g_settings.LinkLength);

  if (g_area_table.count >= 1) {
    Report(4,
           options.link_after_command ? "Linking areas\n" : "Running script\n");
  }
  for (std::int32_t i = 0; i < g_area_table.count; ++i) {
    AreaEntry* entry = g_area_table.items[i];
    if (options.command_template != nullptr) {
      const std::uint8_t format = AreaBaseFormat(entry);
      if (!RunAreaCommand(options.command_template, AreaTag(entry),
                          AreaPath(entry),
                          format == kJamBase   ? kJamHeaderExtension
                          : format == kMsgBase ? kMsgFolderExtension
                                               : kSquishDataExtension)) {
        ++failed_commands;
      }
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
      case AreaOutcome::kAbsent:  // an empty area: nothing to link yet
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
  // A run that left something undone must not look like a success to the
  // script that started it, whatever else it changed.
  if (failed > 0 || failed_commands > 0 || g_settings.LogFailed) {
    return kIncompleteRun;
  }
  return any_changed ? 1 : 0;
}

}  // namespace skeindo
