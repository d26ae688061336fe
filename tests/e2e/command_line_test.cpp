// The command line of the real binary: usage, missing configuration, -s.
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace skeindo {
namespace test {
namespace {

const char kUsage[] =
    "Creates linear chains of messages linked by subject\n"
    "\n"
    "SKEINDO [-c<config>] [-f|k<list>] [-p] [-q] [-s<num>] [-$] [-![+] "
    "<command>]\n"
    "\n"
    "   <config>        Squish-style configuration file\n"
    "   <list>          Area list file or individual area name\n"
    "   -f              Process only specified area or areas from the list "
    "file\n"
    "   -k              The same as -f, but delete list file at exit\n"
    "   -p              Treat small Russian 'p','y' as Latin 'p','y'\n"
    "   -q              Be quiet\n"
    "   -s<num>         Compare first <num> symbols of subjects (without "
    "Re:)\n"
    "   -$              Link only echo areas with -$ flag\n"
    "   -! <command>    Instead of linking, just run <command> for each "
    "listed area\n"
    "   -!+ <command>   The same as -!, but link area after running "
    "<command>\n"
    "                   The following parameters can be used in <command>:\n"
    "                   %a  Area tag\n"
    "                   %p  Area path\n"
    "                   %s  Area path containing short names only\n";

using CommandLineTest = SkeindoTest;

TEST_F(CommandLineTest, NoArgumentsAndNoConfiguration) {
  const ProgramResult r = Run({});
  EXPECT_EQ(r.output,
            std::string(kBanner) + "\r! Cannot open file HALVERN.CFG (2)\n");
  EXPECT_EQ(r.exit_code, 3);
}

TEST_F(CommandLineTest, UnknownOptionShowsUsageOnly) {
  // A configuration that would log, to show that nothing is read.
  Write("HALVERN.CFG", "LogFile skeindo.log\n");
  std::vector<std::vector<std::string>> cases = {
      {"-x"}, {"-q", "-X"}, {"-c", "-"}, {"-"}};
  // '/' starts an option only where the platform has it so.
  if (SlashStartsOption()) cases.push_back({"-q", "/X"});
  if (SlashStartsOption()) cases.push_back({"/"});
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.back());
    const ProgramResult r = Run(args);
    EXPECT_EQ(r.output, std::string(kBanner) + kUsage);
    EXPECT_EQ(r.exit_code, 0);
  }
  EXPECT_FALSE(FileExists(Path("skeindo.log")));

  // --help: the same text, then the options beyond it.
  const ProgramResult help = Run({"-q", "--help"});
  EXPECT_EQ(help.output.rfind(std::string(kBanner) + kUsage +
                                  "\nFurther options:\n",
                              0),
            0u)
      << help.output;
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_FALSE(FileExists(Path("skeindo.log")));
}

// A mistyped long option must not pass for a run that did nothing wrong: a
// script would go on as if the areas were linked.
TEST_F(CommandLineTest, MistypedLongOptionIsNamedAndRefused) {
  Write("HALVERN.CFG", "LogFile skeindo.log\n");
  // After the message: the usage text and the long options, as --help.
  const std::string help = Run({"--help"}).output;
  ASSERT_EQ(help.rfind(std::string(kBanner) + kUsage, 0), 0u);
  struct Case {
    std::vector<std::string> args;
    const char* message;
    bool quiet;
  } cases[] = {
      {{"--fidconfig"},
       "! Unknown option --fidconfig: did you mean --fidoconfig?\n", false},
      {{"-q", "--Help"}, "! Unknown option --Help: did you mean --help?\n",
       true},
      {{"--"}, "! Unknown option --\n", false},
      {{"--fidoconfig=", "-n"}, "! --fidoconfig= names no file\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramResult r = RunApart(c.args);
    EXPECT_EQ(r.output, std::string(kBanner) + c.message + "\n" +
                            help.substr(std::string(kBanner).size()));
    EXPECT_EQ(r.errors, c.quiet ? c.message : "");
    EXPECT_EQ(r.exit_code, 3);
  }
  EXPECT_FALSE(FileExists(Path("skeindo.log")));
}

// Read as a Squish-style file, a husky configuration would link its -nolink
// areas and miss its JAM areas: it is refused before anything is linked.
TEST_F(CommandLineTest, HuskyConfigurationGivenToDashCIsRefused) {
  MakeArea("area", Distinct(2));
  const std::string before = ReadFileBytes(Path("area.SQD"));
  const char* const husky_lines[] = {
      "EchoAreaDefaults -b Squish\n",
      "msgbasedir /var/spool/fido\n",
      "LinkWithImportLog kill\n",
      "set base=/var/spool/fido\n",
      "if [module]==hpt\nendif\n",
      "EchoArea JAM.AREA jam -b Jam\n",
      "EchoArea SQ.AREA sq 2:5020/1 -b squish\n",
  };
  for (const char* line : husky_lines) {
    SCOPED_TRACE(line);
    Write("husky.cfg",
          std::string("LogFile skeindo.log\nEchoArea AREA area\n") + line);
    const ProgramResult r = Run({"-c", "husky.cfg"});
    EXPECT_EQ(r.output,
              std::string(kBanner) +
                  "\r! husky.cfg is a husky configuration: use --fidoconfig\n");
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(ReadFileBytes(Path("area.SQD")), before);
  }
  // The default file too, and lines in an included file.
  Write("husky.cfg", "EchoAreaDefaults -b Squish\n");
  Write("HALVERN.CFG", "EchoArea AREA area\nInclude husky.cfg\n");
  ProgramResult r = Run({"-q"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(ReadFileBytes(Path("area.SQD")), before);

  // What a Squish-style configuration may hold is no husky line: flags,
  // links, -b with other words, keywords that only start like husky ones.
  Write("HALVERN.CFG",
        "; if this were husky: set, endif\nLogFile skeindo.log\n"
        "EchoArea AREA area -$ -p2:5020/1 -b 2:5020/2 -x\n"
        "Settings x\nIfNotFound y\nEchoAreas z\n");
  r = Run({});
  EXPECT_EQ(r.output,
            std::string(kBanner) + "\rLinking areas\n\rLinking AREA: 0 of 2\n");
  EXPECT_EQ(r.exit_code, 0);
}

// No HALVERN.CFG, but a husky configuration where --fidoconfig would find it.
TEST_F(CommandLineTest, MissingDefaultConfigurationPointsToAHuskyOne) {
  Write("config", "EchoArea AREA area\n");
  SetEnvironment("FIDOCONFIG", Path("config"));
  ProgramResult r = Run({});
  SetEnvironment("FIDOCONFIG", "");
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\r! Cannot open file HALVERN.CFG (2)\n"
                          "\r! Found the husky configuration " +
                          Path("config") + ": use --fidoconfig\n");
  EXPECT_EQ(r.exit_code, 3);
  // Not when the missing file was named with -c.
  SetEnvironment("FIDOCONFIG", Path("config"));
  r = Run({"-c", "HALVERN.CFG"});
  SetEnvironment("FIDOCONFIG", "");
  EXPECT_EQ(r.output,
            std::string(kBanner) + "\r! Cannot open file HALVERN.CFG (2)\n");
}

TEST_F(CommandLineTest, ConfigurationOptionWithoutValue) {
  Write("HALVERN.CFG", "");
  // Nothing after the letter, and the next argument (if any) is an option.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-c"}, {"-C", "-p"}}) {
    const ProgramResult r = Run(args);
    ExpectMatches(r.output,
                  Literal(std::string(kBanner) + "\r! Cannot open file  (") +
                      "[0-9]+\\)\n");
    EXPECT_EQ(r.exit_code, 3);
  }
}

// Three pairs of subjects: equal in their first 15, 20 and 71 bytes. How
// many messages a run changes tells the link length in force.
std::vector<SquishMessage> LengthProbe() {
  const std::string base(71, 'L');
  const std::string heads[] = {base.substr(0, 15), base.substr(0, 20), base};
  std::vector<SquishMessage> messages;
  std::uint32_t umsgid = 1;
  for (const std::string& head : heads) {
    for (const char* tail : {"1", "2"}) {
      SquishMessage m;
      m.umsgid = umsgid++;
      m.subject = head + tail;
      messages.push_back(m);
    }
  }
  return messages;
}

TEST_F(CommandLineTest, LinkLengthOption) {
  struct Case {
    std::string config;
    std::string option;
    std::string changed;
  } cases[] = {
      {"", "-s0", "6"},  // 15
      {"", "-s-5", "6"},
      {"", "-sabc", "6"},
      {"", "-S", "6"},
      {"", "-s100", "0"},  // 72
      {"", "-s20x", "4"},  // 20
      {"LinkLength 20\n", "-s0", "4"},
      {"LinkLength 99999999999\n", "-s0", "0"},  // 72
      {"LinkLength 20\n", "-s15", "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config + c.option);
    Write("HALVERN.CFG", c.config + "EchoArea PROBE probe\n");
    MakeArea("probe", LengthProbe());
    const ProgramResult r = Run({c.option});
    EXPECT_EQ(r.output, std::string(kBanner) + "\rLinking areas\n" +
                            "\rLinking PROBE: " + c.changed + " of 6\n");
    EXPECT_EQ(r.exit_code, c.changed == "0" ? 0 : 1);
  }
}

TEST_F(CommandLineTest, ExecutedLineIsCutAt2047Characters) {
  Write("HALVERN.CFG", "LogFile skeindo.log\nLogLevel 9\n");
  const ProgramResult r = Run({"-q", std::string(3000, 'w')});
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.exit_code, 0);
  const std::string log = Log();
  const std::size_t from = log.find("Executed: ");
  ASSERT_NE(from, std::string::npos);
  ExpectMatches(log.substr(0, from),
                LogPattern({"Begin, Skeindo v1.1\n"}) + kPrefixPattern);
  const std::string executed = log.substr(from, 2047);
  EXPECT_NE(executed.find(" -q wwww"), std::string::npos);
  EXPECT_EQ(executed.substr(2047 - 100), std::string(100, 'w'));
  // The cut line lost its line end: the "End" line follows on the same line.
  ExpectMatches(log.substr(from + 2047),
                kPrefixPattern + Literal("End, Skeindo v1.1\n"));
}

}  // namespace
}  // namespace test
}  // namespace skeindo

namespace skeindo {
namespace test {
namespace {

// Values in the next argument and glued to their letters give the same run;
// on POSIX an absolute path is a value, never an option.
TEST_F(CommandLineTest, OptionValuesGluedOrInTheNextArgument) {
  const std::string config = "EchoArea PROBE probe\nLogFile skeindo.log\n";
  Write("sub.cfg", config);
  std::vector<std::vector<std::string>> cases = {
      {"-csub.cfg", "-klist", "-s20"},
      {"-c", "sub.cfg", "-k", "list", "-s", "20"},
      {"/C", "sub.cfg", "-K", "list", "-S", "20"},
  };
  if (!SlashStartsOption()) {
    cases[2] = {"-c", Path("sub.cfg"), "-k", Path("list"), "-s", "20"};
  }
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[1]);
    MakeArea("probe", LengthProbe());
    Write("list", "PROBE\n");
    const ProgramResult r = Run(args);
    EXPECT_EQ(r.output, std::string(kBanner) + "\rLinking areas\n" +
                            "\rLinking PROBE: 4 of 6\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(FileExists(Path("list")));
  }
}

}  // namespace
}  // namespace test
}  // namespace skeindo
