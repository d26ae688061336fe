// Configuration files as the real binary reads them.
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace skeindo {
namespace test {
namespace {

using ConfigurationTest = SkeindoTest;

std::string Lines(const std::vector<std::string>& lines, const char* eol) {
  std::string text;
  for (const std::string& line : lines) text += line + eol;
  return text;
}

TEST_F(ConfigurationTest, FlagsLinkTypeIncludeAndLogSettings) {
  const std::vector<std::string> config = {
      "LOGFILE skeindo.log",
      "loglevelshow yes",
      "EchoArea NOPATH",
      "EchoArea PLAIN plain",
      "echoarea SQUISH squish -$",
      "EchoArea OWN own -$l2",
      "EchoArea OWNSQ ownsq -$ -$l2",
      "EchoArea OFF off -$ -0 EchoArea NEVER never",
      "Include missing.cfg",
      "Include self.cfg",
      "LinkType Subject",  // drops PLAIN and SQUISH
      "EchoArea LATE late -$",
  };
  // Sets a log level that keeps the phase line (level 4) out of the log,
  // and includes itself.
  Write("self.cfg", "LogLevel 3\r\nInclude self.cfg\r\n");
  for (const char* name :
       {"plain", "squish", "own", "ownsq", "off", "never", "late"}) {
    MakeArea(name, Distinct(2));
  }
  const std::string errors =
      "\r! Cannot open file missing.cfg (2)\n"
      "\r! Include loop: self.cfg\n";
  const std::vector<std::string> logged = {
      "[ 1] ! Cannot open file missing.cfg (2)\n",
      "[ 1] ! Include loop: self.cfg\n",
      "[ 1] Begin, Skeindo v1.1\n", "[ 1] End, Skeindo v1.1\n"};

  Write("HALVERN.CFG", Lines(config, "\r\n"));
  ProgramResult r = Run({});
  EXPECT_EQ(r.output, std::string(kBanner) + errors +
                          "\rLinking areas\n"
                          "\rLinking OWN: 0 of 2\n"
                          "\rLinking OWNSQ: 0 of 2\n");
  EXPECT_EQ(r.exit_code, 0);
  ExpectMatches(Log(), LogPattern(logged));

  // The same with LF line ends, and only areas flagged -$.
  Write("HALVERN.CFG", Lines(config, "\n"));
  const std::string first_log = Log();
  r = Run({"-$"});
  EXPECT_EQ(r.output, std::string(kBanner) + errors +
                          "\rLinking areas\n"
                          "\rLinking OWNSQ: 0 of 2\n");
  EXPECT_EQ(r.exit_code, 0);
  ExpectMatches(Log().substr(first_log.size()), LogPattern(logged));
}

}  // namespace
}  // namespace test
}  // namespace skeindo
