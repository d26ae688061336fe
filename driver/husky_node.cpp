#include "driver/husky_node.h"

#include "config/area_notes.h"
#include "config/read_fidoconfig.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "report/report.h"

namespace skeindo {

std::string FindFidoConfig(const char* given) {
  if (given != nullptr) return given;
  std::string path;
  if (g_os.get_environment("FIDOCONFIG", &path) && !path.empty()) return path;
  const char* const* places = DefaultFidoConfigPaths();
  for (const char* const* place = places; *place != nullptr; ++place) {
    if (g_os.path_exists(*place)) return *place;
  }
  return places[0];
}

void ShowAreaNotes(int level) {
  for (const AreaNote& note : g_area_notes) {
    const char* tag = note.tag.c_str();
    const char* path = note.path.c_str();
    const char* netmail = note.netmail ? " (netmail)" : "";
    switch (note.kind) {
      case AreaNoteKind::kSquish:
        Note(level, "Area %s: Squish base %s%s\n", tag, path, netmail);
        break;
      case AreaNoteKind::kJam:
        Note(level, "Area %s: JAM base %s%s\n", tag, path, netmail);
        break;
      case AreaNoteKind::kMsg:
        Note(level, "Area %s: Msg base %s%s\n", tag, path, netmail);
        break;
      case AreaNoteKind::kPassthrough:
        Note(level, "Area %s left out: passthrough\n", tag);
        break;
      case AreaNoteKind::kNoLink:
        Note(level, "Area %s left out: -nolink\n", tag);
        break;
      case AreaNoteKind::kBadOrDupe:
        Note(level, "Area %s left out: bad or dupe area\n", tag);
        break;
      case AreaNoteKind::kNoPath:
        Note(level, "Area %s left out: no message-base path\n", tag);
        break;
      case AreaNoteKind::kTooLong:
        Note(level, "Area %s left out: tag or path too long\n", tag);
        break;
    }
  }
}

const char* ImportLogList(int level) {
  const HuskySettings& husky = g_husky_settings;
  if (husky.import_log.empty() || husky.import_log_use == ImportLogUse::kNo) {
    return nullptr;
  }
  const char* path = husky.import_log.c_str();
  if (!g_os.path_exists(path)) {
    Note(level, "No import log %s: every area is linked\n", path);
    return nullptr;
  }
  Note(level, "Areas from the import log %s\n", path);
  g_settings.DeleteListAtExit = husky.import_log_use == ImportLogUse::kKill;
  return path;
}

}  // namespace skeindo
