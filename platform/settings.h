// Run-wide settings, set by the command line and the configuration files.
#ifndef SKEINDO_PLATFORM_SETTINGS_H_
#define SKEINDO_PLATFORM_SETTINGS_H_

#include <cstdint>

namespace skeindo {

// Longest log path kept, in characters, without the terminator.
constexpr int kMaxLogPath = 259;

struct Settings {
  char LogPath[kMaxLogPath + 1] = {};  // empty: no log
  std::int32_t LogLevel = 8;           // a line of level L is logged if L <= LogLevel
  bool LogLevelShow = false;           // log prefixes carry the level
  bool FirstLogWrite = true;           // no log line written by this run yet
  bool LinkBySubject = true;           // default link type
  bool Quiet = false;                  // -q
  bool FoldRussian = false;            // -p
  bool RequireSquishFlag = false;      // -$
  bool DeleteListAtExit = false;       // -k
  bool ReplyTrees = false;             // -m: trees from MSGID/REPLY
  std::int32_t LinkLength = -1;        // -1 until set; finalised to 1..72
};

extern Settings g_settings;

// Puts every setting back to its start value (tests, and one run per process).
void ResetSettings();

}  // namespace skeindo

#endif  // SKEINDO_PLATFORM_SETTINGS_H_
