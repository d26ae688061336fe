#include "config/fidoconfig_pattern.h"

#include <gtest/gtest.h>

namespace skeindo {
namespace {

// Each answer is the one the tosser's configuration library gives for the
// same pattern and text (its case-folding match, as used for AreaGroup and
// "=~"), except the last rows, where the library reads past the end of the
// text and has no answer of its own.
TEST(FidoConfigPatternTest, MatchesAsTheTossersLibrary) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      // wildcards
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"a*", "ABC", true},
      {"*c", "abc", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*.*.*", "ru.fido", false},
      {"*b*b*", "abxax", false},
      {"*b*b*", "abxbxb", true},
      {"ru.*", "RU.FIDO", true},
      {"r?.*", "su.x", false},
      {"n.#", "n.5", true},
      {"n.#", "n.a", false},
      {"n.#", "n.55", false},
      {"*#", "v2", true},
      // sets
      {"[abc]", "b", true},
      {"[abc]", "d", false},
      {"ru.[a-f]*", "ru.fido", true},
      {"ru.[g-z]*", "ru.fido", false},
      {"[a-z]*", "RU.FIDO", false},
      {"[A-Z]*", "ru.fido", false},
      {"r[u]*", "RU.FIDO", false},
      {"[!a]x", "bx", true},
      {"[!a]x", "ax", false},
      {"[^a]", "^", true},
      {"[^a]", "b", false},
      {"[]]", "]", true},
      {"[!]]", "a", true},
      {"[!]]", "]", false},
      {"[-a]", "-", true},
      {"[a-]", "-", true},
      {"[a-]", "b", false},
      {"[z-a]", "m", false},
      {"[ab", "[ab", true},
      {"[ab", "a", false},
      {"[]", "[]", true},
      {"[!]", "[!]", true},
      // escapes
      {"ru\\.*", "ru.fido", true},
      {"ru\\.*", "rux.fido", false},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"\\R*", "RU.FIDO", true},
      {"\\R*", "ru.fido", false},
      {"\\[a]", "[a]", true},
      {"[\\]]", "]", true},
      {"[a\\-z]", "-", true},
      {"[a\\-z]", "m", false},
      {"[\\!a]", "!", true},
      {"[!\\]]", "]", false},
      {"ru[a-z]", "ru", false},
      {"a\\.", "a", false},
      {"a\\", "a\\", false},
      // Range ends compare as signed chars: bytes above 0x7F come first.
      {"[\xC0-z]*", "b", true},
      {"[\xC0-z]*", "\xE9", true},
      {"[a-\xE9]*", "b", false},
      {"[\xA0-\xEF]", "\xE0", true},
      {"[\xA0-\xEF]", "\xF0", false},
      // star before a set, a set of '['
      {"*[0-9]", "ru.os2", true},
      {"*.[!x]*", "ru.fido", true},
      {"[[]", "[", true},
      // A set or an escape needs a character; the text has none left.
      {"ru[!a]", "ru", false},
      {"ru\\", "ru", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchWildcard(c.pattern, c.text), c.matches)
        << c.pattern << " against " << c.text;
  }
}

}  // namespace
}  // namespace skeindo
