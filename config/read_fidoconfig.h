// The husky configuration (fidoconfig) as a second source of areas and of
// the log: fills the same AreaTable and Settings as the Squish-style reader,
// plus the tosser's import log settings.
//
// Lines are read as the format defines them (see fidoconfig_text.h and
// fidoconfig_area.h): keywords in any case, comments, continuation lines,
// "set", [VAR], "if" / "if not" / "ifdef" / "ifndef" / "elseif" / "else" /
// "endif", and "include". Statements used: EchoArea, LocalArea,
// EchoAreaDefaults, AreaGroup and AreaGroupDefaults (an EchoArea whose tag,
// quotes and all, matches a pattern of a group takes the first such group's
// defaults instead: the EchoAreaDefaults in force at its AreaGroupDefaults
// line with the group's options on top, or no defaults at all when the group
// has no AreaGroupDefaults line; patterns are split at blanks and commas),
// LocalAreaDefaults (LocalArea lines take neither EchoAreaDefaults nor group
// defaults, only the last LocalAreaDefaults once there is one), LogFileDir
// (the log is skeindo.log in it), ImportLog, LinkWithImportLog. The module
// variable is "hpt": the parts the tosser reads are the parts read here.
// NetmailArea, NetArea, BadArea and DupeArea are noted as left out. Every
// other line is ignored.
#ifndef SKEINDO_CONFIG_READ_FIDOCONFIG_H_
#define SKEINDO_CONFIG_READ_FIDOCONFIG_H_

#include <cstdint>
#include <string>

namespace skeindo {

// LinkWithImportLog: whether a linker takes its areas from the import log.
enum class ImportLogUse : std::uint8_t {
  kNo,    // link every area (the format's default)
  kYes,   // link the areas the import log names, keep the file
  kKill,  // the same, then delete the file
};

struct HuskySettings {
  std::string import_log;  // empty: no ImportLog line
  ImportLogUse import_log_use = ImportLogUse::kNo;
};

extern HuskySettings g_husky_settings;

// The log file name put in the LogFileDir folder.
constexpr char kHuskyLogName[] = "skeindo.log";

// Reads a husky configuration, following its include lines. Areas with a
// Squish base become AreaEntries with the Squish mark, areas with a JAM base
// AreaEntries with the JAM mark; every area line is noted in g_area_notes.
// True when the file was opened; false after "! Cannot open file %s (%u)\n".
// Included files that cannot be opened and include loops are reported as by
// the Squish-style reader and reading goes on. Out of memory while
// collecting reports "! Not enough memory\n" and exits with status 2.
bool ReadFidoConfig(const char* path);

}  // namespace skeindo

#endif  // SKEINDO_CONFIG_READ_FIDOCONFIG_H_
