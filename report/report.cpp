#include "report/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/os.h"
#include "platform/settings.h"

namespace skeindo {

namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// snprintf's result cut to what was really stored.
int Stored(int result, std::size_t room) {
  if (result < 0) return 0;
  if (static_cast<std::size_t>(result) >= room) {
    return room == 0 ? 0 : static_cast<int>(room - 1);
  }
  return result;
}

}  // namespace

int FormatLogPrefix(int level, char* out) {
  LocalTime now;
  g_os.local_time(&now);
  const char* month =
      (now.month >= 1 && now.month <= 12) ? kMonths[now.month - 1] : "???";
  int n = Stored(std::snprintf(out, kPrefixSize, "%02u %s %02u  %02u:%02u:%02u ",
                               now.day, month, now.year % 100, now.hour,
                               now.minute, now.second),
                 kPrefixSize);
  if (g_settings.LogLevelShow) {
    n += Stored(std::snprintf(out + n, kPrefixSize - n, "[%2u] ",
                              static_cast<unsigned>(level)),
                kPrefixSize - n);
  }
  return n;
}

void WriteLog(int level, const char* text, bool with_prefix) {
  if (g_settings.LogPath[0] == '\0') return;
  if (g_settings.LogLevel < level) return;
  std::FILE* log = std::fopen(g_settings.LogPath, "a+");
  if (log == nullptr) {
    char failed[kMaxLogPath + 1];
    std::memcpy(failed, g_settings.LogPath, sizeof failed);
    g_settings.LogPath[0] = '\0';
    g_settings.LogFailed = true;
    Report(1, "! Cannot open log file: %s\n", failed);
    return;
  }
  if (g_settings.FirstLogWrite) {
    g_settings.FirstLogWrite = false;
    std::fputs("\n", log);
  }
  if (with_prefix) {
    char prefix[kPrefixSize];
    FormatLogPrefix(level, prefix);
    std::fputs(prefix, log);
  }
  std::fputs(text, log);
  std::fclose(log);
}

namespace {

// The console and log part of Report and Note: line is the prefix and the
// message behind it (n characters of prefix). Every Report line goes back
// to the line start; a note only where the console may stand mid-line.
void ShowAndLog(int level, const char* line, int n, bool always_return) {
  const char* message = line + n;
  if (level < 9 || g_settings.LogLevel >= 9) {
    if (!g_settings.Quiet) {
      const char* back = always_return ? "\r" : ReturnToLineStart();
      const ConsoleState before = g_settings.Console;
      ConsolePrintf("%s%s", back, message);
      // Once the console's place is known, every line shown ends a line;
      // before that, each note goes back over whatever may be there.
      if (before == ConsoleState::kUnknown) g_settings.Console = before;
    } else if (message[0] == '!' && message[1] == ' ') {
      EchoQuietError(message);
    }
  }
  WriteLog(level, line, false);
}

// Formats one message behind its prefix and shows and logs it.
void FormatShowAndLog(int level, bool always_return, const char* format,
                      va_list args) {
  char line[kReportLineSize];
  const int n = FormatLogPrefix(level, line);
  std::vsnprintf(line + n, kReportLineSize - n, format, args);
  ShowAndLog(level, line, n, always_return);
}

}  // namespace

void Report(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatShowAndLog(level, true, format, args);
  va_end(args);
}

void Note(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatShowAndLog(level, false, format, args);
  va_end(args);
}

void EchoQuietError(const char* text) {
  if (!g_settings.Quiet) return;
  const std::size_t length = std::strlen(text);
  g_os.write_error(text, length);
  if (length == 0 || text[length - 1] != '\n') g_os.write_error("\n", 1);
}

void ConsolePrintf(const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const std::size_t size = static_cast<std::size_t>(Stored(n, sizeof text));
  if (size > 0) {
    g_settings.Console = text[size - 1] == '\n' ? ConsoleState::kLineStart
                                                : ConsoleState::kMidLine;
  }
  g_os.write_console(text, size);
}

const char* ReturnToLineStart() {
  return g_settings.Console == ConsoleState::kLineStart ? "" : "\r";
}

}  // namespace skeindo
