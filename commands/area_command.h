// The per-area command of -! and -!+.
#ifndef SKEINDO_COMMANDS_AREA_COMMAND_H_
#define SKEINDO_COMMANDS_AREA_COMMAND_H_

namespace skeindo {

// Turns the user's command text into the command template: "%a", "%p", "%s"
// become the inserts "%1", "%2", "%3" (written "%n!s!" before "!" or a digit),
// any other per cent sign becomes "%%", everything else is copied. The result
// is allocated with new[]; the caller frees it with delete[]. Out of memory:
// "! Not enough memory\n" and exit status 2.
char* TranslateCommandTemplate(const char* command_text);

// Expands the template for one area (tag, path, short path of the data file)
// and runs it, waiting for it to end. True when the child was started.
bool RunAreaCommand(const char* command_template, const char* tag,
                    const char* path);

}  // namespace skeindo

#endif  // SKEINDO_COMMANDS_AREA_COMMAND_H_
