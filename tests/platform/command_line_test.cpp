#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os.h"

namespace skeindo {
namespace {

TEST(CommandLineTest, SplitsByTheWindowsRules) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
    std::vector<bool> quoted;
  } cases[] = {
      {"", {}, {}},
      {" \t ", {}, {}},
      {"skeindo -cHALVERN.CFG  -q", {"skeindo", "-cHALVERN.CFG", "-q"},
       {false, false, false}},
      {"\"C:\\Program Files\\x.exe\" a\tb", {"C:\\Program Files\\x.exe", "a", "b"},
       {true, false, false}},
      {"a\"b c\"d", {"ab cd"}, {true}},
      {"\"\"", {""}, {true}},
      {"\\\\server\\share x\\", {"\\\\server\\share", "x\\"}, {false, false}},
      {"a\\\\\"b c\"", {"a\\b c"}, {true}},        // 2n backslashes, quote groups
      {"a\\\\\\\"b", {"a\\\"b"}, {false}},         // 2n+1: literal quote
      {"\"a \"\"b\"\" c\"", {"a \"b\" c"}, {true}},  // "" inside a group
      {"\"open", {"open"}, {true}},                 // unterminated group
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> words;
    std::vector<bool> quoted;
    SplitCommandLine(c.line, &words, &quoted);
    EXPECT_EQ(words, c.words);
    EXPECT_EQ(quoted, c.quoted);
  }
}

TEST(CommandLineTest, QuotedArgumentsSplitBackUnchanged) {
  const std::vector<std::string> arguments = {
      "plain", "", "two words", "tab\there", "quote\"inside", "trail\\",
      "trail space\\", "\\\\unc\\share", "back\\\"quote", "\"", "\\\\\"",
      "D:\\Echo Bases\\NetTalking", "%a!", "-!+",
  };
  std::string line;
  for (const std::string& a : arguments) {
    if (!line.empty()) line += ' ';
    line += QuoteArgument(a);
  }
  SCOPED_TRACE(line);
  std::vector<std::string> words;
  SplitCommandLine(line.c_str(), &words, nullptr);
  EXPECT_EQ(words, arguments);
  EXPECT_EQ(QuoteArgument("plain"), "plain");
  EXPECT_EQ(QuoteArgument("two words"), "\"two words\"");
}

}  // namespace
}  // namespace skeindo
