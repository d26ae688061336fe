// The per-area command of -! and -!+.
//
// The user's command text is translated once per run into a command template
// in the insert syntax of the platform's message formatter: "%1", "%2", "%3"
// stand for the area tag, the area path and the short path of the data file,
// "%%" for one per cent sign. Expanding the template for an area gives the
// command text with each "%a", "%p", "%s" replaced and everything else
// unchanged (no quotes or escapes are added around what is inserted).
#ifndef SKEINDO_COMMANDS_AREA_COMMAND_H_
#define SKEINDO_COMMANDS_AREA_COMMAND_H_

#include <cstddef>

#include "platform/base_file_names.h"

namespace skeindo {

// Bytes the template of command_text takes, terminator included.
std::size_t CommandTemplateSize(const char* command_text);

// Turns the user's command text into the command template: "%a", "%p", "%s"
// become the inserts "%1", "%2", "%3" (written "%n!s!" before "!" or a digit,
// so the formatter does not read them as part of the insert), any other per
// cent sign becomes "%%", everything else is copied. The result has exactly
// CommandTemplateSize bytes, allocated with new[]; the caller frees it with
// delete[]. Out of memory: "! Not enough memory\n" at level 1 and the process
// ends with exit status 2.
char* TranslateCommandTemplate(const char* command_text);

// Longest part of an area path that goes into the data-file name whose short
// form "%s" gives.
constexpr std::size_t kMaxCommandPathLength = 256;
// Room for the short form of the data-file name.
constexpr std::size_t kShortPathSize = 260;
// Room for one log line of the command and its exit code.
constexpr std::size_t kCommandLogLineSize = 2048;

// Expands the template for one area (tag, path, short path of the data file;
// the short path is empty when the platform cannot give it) and runs it,
// waiting for it to end. An expansion that yields nothing runs, logs and
// reports nothing and gives false. With LogLevel 9 or more the expanded
// command and then its exit code are logged (log only). A command that
// cannot be started gives "! Failed command: %s\n" at level 1 and false.
// True when the child was started and waited for; its exit code is only
// logged. In a dry run nothing is started: "Dry run, command not run: %s\n"
// with the expanded command is reported at level 1 instead, and the result
// is true. The data file is the Squish one (NAME.SQD) unless
// `data_extension` names another, such as the header file of a JAM area.
bool RunAreaCommand(const char* command_template, const char* tag,
                    const char* path,
                    const ExtensionPair& data_extension = kSquishDataExtension);

}  // namespace skeindo

#endif  // SKEINDO_COMMANDS_AREA_COMMAND_H_
