#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/area_command.h"

namespace skeindo {
namespace {

struct TemplateCase {
  const char* label;
  const char* text;
  const char* expected;  // the template
  std::size_t bytes;     // allocated, terminator included
};

TEST(CommandTemplateTest, TranslatesPlaceholdersAndPercentSigns) {
  const TemplateCase cases[] = {
      {"path, and tag before '!'", "unpack %p %a!", "unpack %2 %1!s!!", 17},
      {"short path, trailing '%'", "pack %s 100%", "pack %3 100%%", 14},
      {"digit after tag, doubled '%', upper case", "echo %a5 %%a %A",
       "echo %1!s!5 %%%1 %%A", 21},
      {"no placeholder", "plain", "plain", 6},
      {"only a per cent sign", "%", "%%", 3},
      {"upper-case letters are no placeholders", "%A%P%S", "%%A%%P%%S", 10},
      {"each placeholder before a digit", "%a0%p9%s1",
       "%1!s!0%2!s!9%3!s!1", 19},
      {"placeholder last", "x %s", "x %3", 5},
      {"'!' after a placeholder then more text", "%s!x", "%3!s!!x", 8},
      {"'%' before a placeholder", "%%p", "%%%2", 5},
      {"other letters and signs", "%d %1 %n %!", "%%d %%1 %%n %%!", 16},
      {"quotes and tabs copied", "\"%p\"\tx", "\"%2\"\tx", 7},
  };
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(CommandTemplateSize(c.text), c.bytes);
    char* translated = TranslateCommandTemplate(c.text);
    EXPECT_STREQ(translated, c.expected);
    EXPECT_EQ(std::strlen(translated) + 1, c.bytes);
    delete[] translated;
  }
}

}  // namespace
}  // namespace skeindo
