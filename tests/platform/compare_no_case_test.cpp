#include "platform/compare_no_case.h"

#include <gtest/gtest.h>

namespace skeindo {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareNoCaseTest, FoldsOnlyAsciiLetters) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"EchoArea", "echoarea", 0},  {"ECHOAREA", "EchoArea", 0},
      {"", "", 0},                  {"a", "", 1},
      {"", "a", -1},                {"abc", "abd", -1},
      {"Subj", "Subject", -1},      {"\xE0", "\xC0", 1},  // no national folding
      {"[", "a", -1},               // '[' (0x5B) sorts before folded 'a'
      {"\x80", "z", 1},             // bytes compare unsigned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(Sign(CompareNoCase(c.a, c.b)), c.sign);
  }
}

}  // namespace
}  // namespace skeindo
