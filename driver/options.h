// The command line: options, the -! command, the banner and the usage text.
#ifndef SKEINDO_DRIVER_OPTIONS_H_
#define SKEINDO_DRIVER_OPTIONS_H_

#include <cstdint>

namespace skeindo {

constexpr char kDefaultConfigPath[] = "HALVERN.CFG";

// What the options ask for beyond the run-wide settings. The texts point into
// the argument vector; command_template is owned (delete[]).
struct RunOptions {
  const char* config_path = kDefaultConfigPath;
  // --fidoconfig: the areas and the log come from the husky configuration
  // (fidoconfig_path, or where FindFidoConfig looks when null). Of -c and
  // --fidoconfig the one given last counts.
  bool fidoconfig = false;
  const char* fidoconfig_path = nullptr;
  const char* list_argument = nullptr;  // null: no -f or -k
  std::int32_t length_option = 0;       // -s; only a value above 0 counts
  char* command_template = nullptr;     // -! / -!+ with a command
  bool link_after_command = true;       // false after "-!", true after "-!+"
};

// What ScanOptions found.
enum class ScanOutcome {
  kRun,      // go on with the run
  kShown,    // usage or help shown for a single-letter option: status 0
  kRefused,  // an unknown long option or --fidoconfig= with no file: status 3
};

// Scans argv[1..argc-1]. Options start with '-', and with '/' where the
// platform says so (Windows; on POSIX such an argument is a path); their
// letter in either case. A value (-c, -f, -k, -s) is glued to the letter, or,
// when nothing follows the letter, is the next argument unless that begins
// with an option character. Sets Quiet, FoldRussian, RequireSquishFlag,
// DeleteListAtExit and DryRun (-n). -! or -!+ ends the scan, taking the
// command from the raw command line. Long options begin with "--". An
// unknown single-letter option shows the banner and the usage text (kShown);
// --help shows them and the further options (kShown). An unknown long option
// or "--fidoconfig=" with nothing after it shows the banner, "! Unknown
// option %s\n" or "! %s names no file\n", and the usage text (kRefused): a
// mistyped long option must not let a script go on as if it had run.
[[nodiscard]] ScanOutcome ScanOptions(int argc, char** argv,
                                      RunOptions* options);

// Finds the command of -! / -!+ in the raw command line: the text after the
// first blank or tab followed by "-!", after one '+' (which sets
// *link_after_command; it is cleared otherwise) and any spaces. Null when no
// "-!" follows a blank; the text may be empty.
const char* FindCommandText(const char* raw_command_line,
                            bool* link_after_command);

void ShowBanner();
// The usage text, as it has always been.
void ShowUsage();
// The options beyond the usage text, shown after it by --help.
void ShowFurtherOptions();

}  // namespace skeindo

#endif  // SKEINDO_DRIVER_OPTIONS_H_
