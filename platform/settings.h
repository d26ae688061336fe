// Run-wide settings, set by the command line and the configuration files.
#ifndef SKEINDO_PLATFORM_SETTINGS_H_
#define SKEINDO_PLATFORM_SETTINGS_H_

#include <cstdint>

#include "platform/os.h"

namespace skeindo {

// Longest log path kept, in characters, without the terminator.
constexpr int kMaxLogPath = 259;

enum class ConsoleState : std::uint8_t { kUnknown, kLineStart, kMidLine };

struct Settings {
  char LogPath[kMaxLogPath + 1] = {};  // empty: no log
  std::int32_t LogLevel = 8;           // a line of level L is logged if L <= LogLevel
  bool LogLevelShow = false;           // log prefixes carry the level
  bool FirstLogWrite = true;           // no log line written by this run yet
  bool LogFailed = false;              // the log file could not be opened
  // Where the console stands: unknown until the run shows something itself
  // (the banner, a status line), then at the start of a line or in the
  // middle of one (a status line is open and a report goes back over it).
  ConsoleState Console = ConsoleState::kUnknown;
  // --fidoconfig: the areas come from a husky configuration.
  bool HuskyNode = false;
  // --fidoconfig where names have case: a base none of whose files exist is
  // named in lower case (NAME.sqd, NAME.jhr), as the husky tools create it.
  bool LowerCaseBaseNames = false;
  bool LinkBySubject = true;           // default link type
  bool Quiet = false;                  // -q
  bool FoldRussian = false;            // -p
  bool RequireSquishFlag = false;      // -$
  bool DeleteListAtExit = false;       // -k
  bool ReplyTrees = false;             // -m: trees from MSGID/REPLY
  // -n, the dry run: the run goes as usual (configuration, selection, keys,
  // chains, counts, status lines, log, exit status) but nothing on disk
  // changes except the log. Every path that would change a file or start a
  // program consults this one switch:
  //  - every file a real run would write is opened as the real run opens
  //    it, for reading and writing with its lock, so that a read-only file
  //    or one another program holds fails as it would (a dry run predicts
  //    the real run's status and lines); the data or header file is then
  //    mapped with MessageBaseAccess(), read only;
  //  - link fields are compared and counted as the write-back would, but
  //    not written (a count is what a real run would change);
  //  - no last-write time is set;
  //  - the -k list file is not deleted;
  //  - area commands are shown, not run.
  bool DryRun = false;
  std::int32_t LinkLength = -1;        // -1 until set; finalised to 1..72
};

extern Settings g_settings;

// How message-base files are mapped: read/write, or read only in a dry run
// (the file itself is opened read/write either way).
inline FileAccess MessageBaseAccess() {
  return g_settings.DryRun ? FileAccess::kRead : FileAccess::kReadWrite;
}

// Puts every setting back to its start value (tests, and one run per process).
void ResetSettings();

}  // namespace skeindo

#endif  // SKEINDO_PLATFORM_SETTINGS_H_
