// Whole console output of typical runs, byte for byte: every status, phase
// and error line starts with "\r" (it takes over the console line, an open
// status line or not); with -q standard output is empty and the error lines
// come on standard error instead, as whole lines without the "\r".
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace skeindo {
namespace test {
namespace {

using ConsoleOutputTest = SkeindoTest;

TEST_F(ConsoleOutputTest, WholeOutputOfTypicalRuns) {
  struct Case {
    const char* label;
    std::string config;  // HALVERN.CFG; none when empty
    std::vector<std::string> args;
    std::string output;  // standard output
    std::string errors;  // standard error
    int status;
  } cases[] = {
      {"normal run", "LogFile skeindo.log\nEchoArea HELLO hello\n"
                     "EchoArea EMPTY0 empty0\n",
       {},
       std::string(kBanner) + "\rLinking areas\n\rLinking HELLO: 3 of 5\n"
                              "\rLinking EMPTY0: 0 of 0\n",
       "", 1},
      {"failed areas after their status lines",
       "EchoArea MISSING missing\nEchoArea ZERO zero\nEchoArea HELLO hello\n",
       {},
       std::string(kBanner) +
           "\rLinking areas\n"
           "\rLinking MISSING\r! Cannot open file missing.SQD (2)\n"
           "\rLinking ZERO\r! Error reading file zero.SQD\n"
           "\rLinking HELLO: 3 of 5\n",
       "", 4},
      {"include loop", "Include more.cfg\nEchoArea HELLO hello\n", {},
       std::string(kBanner) + "\r! Include loop: HALVERN.CFG\n"
                              "\rLinking areas\n\rLinking HELLO: 3 of 5\n",
       "", 1},
      {"-q", "LogFile skeindo.log\nEchoArea HELLO hello\n", {"-q"}, "", "",
       1},
      {"-q, an area without files yet and a failed area",
       "EchoArea MISSING missing\nEchoArea ZERO zero\nEchoArea HELLO hello\n",
       {"-q"}, "",
       "! Cannot open file missing.SQD (2)\n! Error reading file zero.SQD\n",
       4},
      {"-q, no configuration", "", {"-q"}, "",
       "! Cannot open file HALVERN.CFG (2)\n", 3},
      {"-q, the log cannot be opened",
       "LogFile nowhere/skeindo.log\nEchoArea HELLO hello\n", {"-q"}, "",
       "! Cannot open log file: nowhere/skeindo.log\n", 4},
      {"log cannot be opened", "LogFile nowhere/skeindo.log\n", {},
       std::string(kBanner) + "\r! Cannot open log file: nowhere/skeindo.log\n",
       "", 4},
      {"-q, a mistyped long option", "", {"-q", "--fidconfig"},
       "",  // the usage text: filled in below
       "! Unknown option --fidconfig: did you mean --fidoconfig?\n", 3},
      {"-q, an unknown letter: the usage text alone", "", {"-q", "-x"},
       "",  // filled in below
       "", 0},
  };
  const std::string usage = Run({"-x"}).output;
  const std::string help = Run({"--help"}).output;
  cases[8].output = std::string(kBanner) + cases[8].errors + "\n" +
                    help.substr(std::string(kBanner).size());
  cases[9].output = usage;
  ASSERT_EQ(usage.rfind(std::string(kBanner) + "Creates linear chains", 0), 0u);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(Path("HALVERN.CFG"));
    if (!c.config.empty()) Write("HALVERN.CFG", c.config);
    Write("more.cfg", "Include HALVERN.CFG\n");
    MakeArea("hello", HelloMessages());
    MakeArea("empty0", {});
    Write("zero.SQD", "");
    Write("zero.SQI", "");
    const ProgramResult r = RunApart(c.args);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_EQ(r.exit_code, c.status);
  }
}

}  // namespace
}  // namespace test
}  // namespace skeindo
