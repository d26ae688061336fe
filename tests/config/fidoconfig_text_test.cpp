#include "config/fidoconfig_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace skeindo {
namespace {

TEST(FidoConfigTextTest, Comments) {
  struct Case {
    const char* line;
    char comment_char;
    const char* stripped;
  } cases[] = {
      {"  # whole line", '#', ""},
      {"EchoArea A /a # note", '#', "EchoArea A /a"},
      {"EchoArea A /a\t#\tnote", '#', "EchoArea A /a"},
      {"EchoArea A /a #", '#', "EchoArea A /a"},
      {"EchoArea A /a#b c", '#', "EchoArea A /a#b c"},
      {"EchoArea A /a #b", '#', "EchoArea A /a #b"},
      {"EchoArea A /a ; b # c", ';', "EchoArea A /a"},
      {"\tLogFileDir /log  \r", '#', "LogFileDir /log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    StripComment(&line, c.comment_char);
    EXPECT_EQ(line, c.stripped);
  }
}

TEST(FidoConfigTextTest, Continuation) {
  std::string line = "EchoArea A /a \\";
  EXPECT_TRUE(JoinsNextLine(&line));
  EXPECT_EQ(line, "EchoArea A /a ");
  for (const char* text : {"EchoArea A /a\\", "\\", "EchoArea A /a \\ "}) {
    line = text;
    EXPECT_FALSE(JoinsNextLine(&line)) << text;
    EXPECT_EQ(line, text);
  }
}

TEST(FidoConfigTextTest, Variables) {
  test::OsFixture os;
  g_os.get_environment = [](const char* name, std::string* value) {
    if (std::string(name) != "HOME") return false;
    *value = "/home/sysop";
    return true;
  };
  FidoVariables variables;
  variables.Set("Base", "/fido");
  struct Case {
    const char* line;
    const char* expanded;
  } cases[] = {
      {"[base]/msg [BASE]", "/fido/msg /fido"},
      {"[HOME]/x [home]/y", "/home/sysop/x /y"},
      {"[none]x", "x"},
      {"a [b", "a [b"},
      {"[[]x] [`]cmd[`] [\"] [']", "[x] `cmd` \" '"},
      {"[#] [;]", "# "},
      {"[[base]", ""},  // the name "[base" is not defined
      {"`uname` stays", "`uname` stays"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandVariables(c.line, variables), c.expanded) << c.line;
  }
  variables.ChangeCommentChar('#', ';');
  EXPECT_EQ(ExpandVariables("[#] [;]", variables), " ;");
  variables.Set("base", "");
  EXPECT_EQ(ExpandVariables("[base]", variables), "");
  std::string os_name;
  EXPECT_TRUE(variables.Get("os", &os_name));
  EXPECT_EQ(os_name, HuskyOsName());
}

TEST(FidoConfigTextTest, Conditions) {
  struct Condition {
    const char* text;
    bool value;
  } conditions[] = {
      {"UNIX==UNIX", true},
      {" unix == UNIX ", true},
      {"UNIX==WIN", false},
      {"UNIX!=WIN", true},
      {"not UNIX==UNIX", false},
      {"NOT a!=b", false},
      // The library's pattern test, turned over against its manual.
      {"ru.fido =~ ru.*", false},
      {"su.fido =~ ru.*", true},
      {"su.fido !~ ru.*", false},
      {"ru.fido !~ RU.*", true},
      {"not ru.fido =~ ru.*", true},
      // Sets and escapes take the case as written; plain letters do not.
      {"UNIX =~ [A-Z]NIX", false},
      {"unix =~ [A-Z]nix", true},
      {"ru.fido !~ RU\\.*", true},
      {"RU.FIDO !~ r\\u.*", false},
      {"\"a==b\"==x", false},
      {"\"a==b\"==\"a==b\"", true},
      {"no operator", true},
      {"not no operator", false},
      {"==", true},
  };
  for (const Condition& c : conditions) {
    EXPECT_EQ(EvaluateCondition(c.text), c.value) << c.text;
  }
}

}  // namespace
}  // namespace skeindo
