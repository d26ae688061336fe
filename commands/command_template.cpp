// Translation of the -! command text into the command template.
#include <cstdlib>
#include <new>

#include "commands/area_command.h"
#include "report/report.h"

namespace skeindo {

namespace {

bool IsPlaceholder(char c) { return c == 'a' || c == 'p' || c == 's'; }

// A '!' or a digit right behind "%1" would be read as part of the insert, so
// such an insert is written with its format spelt out: "%1!s!".
bool NeedsExplicitFormat(char c) { return c == '!' || (c >= '0' && c <= '9'); }

char InsertDigit(char placeholder) {
  return placeholder == 'a' ? '1' : placeholder == 'p' ? '2' : '3';
}

}  // namespace

std::size_t CommandTemplateSize(const char* command_text) {
  std::size_t size = 1;  // the terminator
  const char* p = command_text;
  while (*p != '\0') {
    if (*p != '%') {
      size += 1;
      ++p;
    } else if (IsPlaceholder(p[1])) {
      size += NeedsExplicitFormat(p[2]) ? 5 : 2;
      p += 2;
    } else {
      // "%%"; the character after the per cent sign is examined afresh.
      size += 2;
      ++p;
    }
  }
  return size;
}

char* TranslateCommandTemplate(const char* command_text) {
  const std::size_t size = CommandTemplateSize(command_text);
  char* out = new (std::nothrow) char[size];
  if (out == nullptr) {
    Report(1, "! Not enough memory\n");
    std::exit(2);
  }
  char* q = out;
  const char* p = command_text;
  while (*p != '\0') {
    if (*p != '%') {
      *q++ = *p++;
    } else if (IsPlaceholder(p[1])) {
      *q++ = '%';
      *q++ = InsertDigit(p[1]);
      if (NeedsExplicitFormat(p[2])) {
        *q++ = '!';
        *q++ = 's';
        *q++ = '!';
      }
      p += 2;
    } else {
      *q++ = '%';
      *q++ = '%';
      ++p;
    }
  }
  *q = '\0';
  return out;
}

}  // namespace skeindo
