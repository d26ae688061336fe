// Console and log reporting with levels.
//
// Levels: 1 for errors and the lines that record the run, 4 for the phase
// line, 9 for diagnostics. A line is logged when its level is at most
// LogLevel; Report shows it on the console unless Quiet, level 9 only when
// LogLevel is 9 or more.
#ifndef SKEINDO_REPORT_REPORT_H_
#define SKEINDO_REPORT_REPORT_H_

#include <cstddef>

namespace skeindo {

// Room of one report line: prefix, message and terminator.
constexpr std::size_t kReportLineSize = 512;
// Room for the prefix alone, as WriteLog builds it.
constexpr std::size_t kPrefixSize = 32;

// Writes "DD Mon YY  HH:MM:SS " for the current local time, and "[LL] " when
// LogLevelShow is set, into out (at least kPrefixSize bytes). Returns the
// number of characters written (20 or 25).
int FormatLogPrefix(int level, char* out);

// Appends text (which carries its own line end) to the log file when a log is
// set and level <= LogLevel, after a prefix when with_prefix. The run's first
// line is preceded by an empty line. When the log cannot be opened, logging is
// switched off, LogFailed is set (the run is then incomplete) and
// "! Cannot open log file: %s\n" goes to the console (with Quiet, to
// standard error).
void WriteLog(int level, const char* text, bool with_prefix);

// Formats the message behind a prefix into one 511-character line, shows it on
// the console after "\r" (the line takes over whatever the console line holds,
// an open status line included) and hands the whole line to WriteLog. With
// Quiet an error line ("! ...") still reaches standard error, as one whole
// line without the "\r": a script run quietly can then tell why it failed.
void Report(int level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// As Report, for the lines that say what the extensions of the program do
// (the dry run, the area listing of a husky configuration, where the areas
// come from): these start with "\r" only where a status line may be open, so
// that "skeindo -n ... | grep '^Area'" finds them.
void Note(int level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// "\r" unless the console is known to stand at the start of a line.
const char* ReturnToLineStart();

// With Quiet, writes an error line to standard error, ended by a line end if
// it has none; nothing otherwise.
void EchoQuietError(const char* text);

// Formatted output straight to the console (banner, usage, status lines).
// Notes whether it ended a line (Settings::Console).
void ConsolePrintf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace skeindo

#endif  // SKEINDO_REPORT_REPORT_H_
