// The per-area command of -! and -!+ through the real binary, with the helper
// programs as commands.
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace skeindo {
namespace test {
namespace {

using Args = std::vector<std::string>;

bool WindowsPrograms() {
  const std::string p = ProgramPath("x");
  return p.size() > 4 && p.compare(p.size() - 4, 4, ".exe") == 0;
}

Args Concat(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// NET.TALK holds two messages that would be linked; LONE one message, which
// links to nothing. Both areas are whole, so that nothing but the commands
// can fail in a run.
class AreaCommandsTest : public SkeindoTest {
 protected:
  void SetUp() override {
    Write("HALVERN.CFG", config_ + kAreas);
    std::vector<SquishMessage> pair = Distinct(2);
    pair[0].subject = pair[1].subject = "Pair";
    MakeArea("net", pair);
    MakeArea("lone", Distinct(1));
    data_ = ReadFileBytes(Path("net.SQD"));
  }

  static constexpr char kAreas[] = "EchoArea NET.TALK net\nEchoArea LONE lone\n";

  // "-!" or "-!+" followed by record_args writing to record.txt.
  ProgramResult Record(const std::string& option, const Args& words) {
    return Run(Concat({option, ProgramPath("record_args"), "record.txt"},
                      words));
  }
  std::string Recorded() const { return ReadFileBytes(Path("record.txt")); }

  std::string config_;
  std::string data_;
};

TEST_F(AreaCommandsTest, CommandRunsPerAreaWithPlaceholdersReplaced) {
  // A third area without files: the command runs for it all the same.
  Write("HALVERN.CFG", std::string(kAreas) + "EchoArea GONE gone\n");
  struct Case {
    const char* label;
    Args words;
    const char* recorded;
  } cases[] = {
      {"tag, path, short path of an existing and a missing data file",
       {"%a", "%p", "s=%s"},
       "3 [NET.TALK] [net] [s=net]\n3 [LONE] [lone] [s=lone]\n"
       "3 [GONE] [gone] [s=]\n"},
      {"no placeholders but a, p, s in lower case",
       {"%A", "%%a", "%a5", "%p!", "100%"},
       "5 [%A] [%NET.TALK] [NET.TALK5] [net!] [100%]\n"
       "5 [%A] [%LONE] [LONE5] [lone!] [100%]\n"
       "5 [%A] [%GONE] [GONE5] [gone!] [100%]\n"},
      {"-q after -! belongs to the command", {"%a", "-q"},
       "2 [NET.TALK] [-q]\n2 [LONE] [-q]\n2 [GONE] [-q]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFileBytes(Path("record.txt"), "");
    const ProgramResult r = Record("-!", c.words);
    EXPECT_EQ(r.output, std::string(kBanner) + "\rRunning script\n");
    // Nothing is linked, so nothing changes.
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(Recorded(), c.recorded);
    EXPECT_EQ(ReadFileBytes(Path("net.SQD")), data_);
  }
}

// A command that cannot be started is the run's only failure here: it alone
// makes the status 4, with or without linking, though an area changed.
TEST_F(AreaCommandsTest, FailedCommandIsReportedAndTheRunGoesOn) {
  const std::string missing = Path("no-such-program");
  const std::string failed = "\r! Failed command: " + QuoteArgument(missing);
  struct Case {
    const char* option;
    std::string output;
    bool links;  // -!+ links the areas after their commands
  } cases[] = {
      {"-!+",
       std::string(kBanner) + "\rLinking areas\n" + failed +
           " NET.TALK\n\rLinking NET.TALK: 2 of 2\n" + failed +
           " LONE\n\rLinking LONE: 0 of 1\n",
       true},
      {"-!",
       std::string(kBanner) + "\rRunning script\n" + failed + " NET.TALK\n" +
           failed + " LONE\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    std::vector<SquishMessage> pair = Distinct(2);
    pair[0].subject = pair[1].subject = "Pair";
    MakeArea("net", pair);
    const ProgramResult r = Run({c.option, missing, "%a"});
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(ReadFileBytes(Path("net.SQD")) != data_, c.links);
  }
}

class CommandLogTest : public AreaCommandsTest {
 protected:
  CommandLogTest() { config_ = "LogFile skeindo.log\nLogLevel 9\n"; }
};

TEST_F(CommandLogTest, LogLevel9LogsEachCommandAndItsExitCode) {
  const std::string exit_with = ProgramPath("exit_with");
  const ProgramResult r = Run({"-!", exit_with, "0x80000001"});
  EXPECT_EQ(r.output, std::string(kBanner) + "\rRunning script\n");
  EXPECT_EQ(r.exit_code, 0);
  // 2^31 + 1 is a negative number as a signed 32-bit code; POSIX keeps only
  // the low byte of an exit code.
  const std::string code = WindowsPrograms() ? "-2147483647" : "1";
  const std::string command =
      Literal("Running command: " + QuoteArgument(exit_with) + " 0x80000001\n");
  const std::string exited =
      Literal("The command has exited with code " + code + "\n");
  const std::string prefix = kPrefixPattern;
  ExpectMatches(Log(), "\n" + prefix + Literal("Begin, Skeindo v1.1\n") +
                           prefix + "Executed: [^\n]* -! [^\n]*\n" + prefix +
                           Literal("Running script\n") + prefix + command +
                           prefix + exited + prefix + command + prefix +
                           exited + prefix + Literal("End, Skeindo v1.1\n"));
}

class DefaultLogLevelTest : public AreaCommandsTest {
 protected:
  DefaultLogLevelTest() { config_ = "LogFile skeindo.log\n"; }
};

TEST_F(DefaultLogLevelTest, SuccessfulCommandLeavesNoLogLine) {
  const ProgramResult r = Record("-!", {"%a"});
  EXPECT_EQ(r.exit_code, 0);
  ExpectMatches(Log(), LogPattern({"Begin, Skeindo v1.1\n", "Running script\n",
                                   "End, Skeindo v1.1\n"}));
}

TEST_F(DefaultLogLevelTest, CommandGetsNoDescriptorOfTheRun) {
  if (WindowsPrograms()) GTEST_SKIP() << "no /proc/self/fd to look at";
  const ProgramResult r = Run({"-!", ProgramPath("list_fds"), "fds-%a.txt"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(Path("fds-NET.TALK.txt")), "fds:\n");
  EXPECT_EQ(ReadFileBytes(Path("fds-LONE.txt")), "fds:\n");
}

}  // namespace
}  // namespace test
}  // namespace skeindo
