// The platform's real expansion and child start, through RunAreaCommand, with
// the helper programs as commands. (Which words a command gets is covered end
// to end through the real binary.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "commands/area_command.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "tests/support/test_support.h"

namespace skeindo {
namespace {

constexpr char kPrefix[] = "16 Dec 26  17:05:09 ";

bool WindowsPrograms() {
  const std::string p = test::ProgramPath("x");
  return p.size() > 4 && p.compare(p.size() - 4, 4, ".exe") == 0;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

class ChildProcessTest : public ::testing::Test {
 protected:
  ChildProcessTest() {
    log_path_ = dir_.Join("run.log");
    std::snprintf(g_settings.LogPath, sizeof g_settings.LogPath, "%s",
                  log_path_.c_str());
  }

  bool Run(const std::string& command_text) {
    char* command_template = TranslateCommandTemplate(command_text.c_str());
    const bool ok = RunAreaCommand(command_template, "AREA",
                                   dir_.Join("AREA").c_str());
    delete[] command_template;
    return ok;
  }

  // The "exited" line of the last run, read from the log.
  std::string ExitLine() {
    std::string log = test::ReadFileBytes(log_path_);
    const std::size_t at = log.rfind("The command has exited");
    if (at == std::string::npos) return "";
    const std::size_t end = log.find_first_of("\r\n", at);
    return log.substr(at, end - at);
  }

  test::OsFixture os_;
  test::ScopedTempDir dir_;
  std::string log_path_;
};

TEST_F(ChildProcessTest, LogsTheExitCodeAsSigned32Bits) {
  g_settings.LogLevel = 9;
  const std::string exit_with = Quoted(test::ProgramPath("exit_with"));
  EXPECT_TRUE(Run(exit_with + " 3"));
  EXPECT_EQ(ExitLine(), "The command has exited with code 3");
  EXPECT_TRUE(Run(exit_with + " 0x80000001"));
  if (WindowsPrograms()) {
    EXPECT_EQ(ExitLine(), "The command has exited with code -2147483647");
  } else {
    // Only the low byte of an exit code survives on POSIX; a child ended by a
    // signal counts as 128 + its number.
    EXPECT_EQ(ExitLine(), "The command has exited with code 1");
    EXPECT_TRUE(Run(exit_with + " abort"));
    EXPECT_EQ(ExitLine(), "The command has exited with code 134");
    // Skeindo ignores SIGPIPE for itself; its commands get the default back.
    PrepareProcess();
    EXPECT_TRUE(Run(exit_with + " sigpipe"));
    EXPECT_EQ(ExitLine(), "The command has exited with code 141");
  }
  EXPECT_EQ(test::OsFixture::console(), "");
}

TEST_F(ChildProcessTest, InsertedTextIsNotSplitOnPosixAndSplitOnWindows) {
  // Windows hands the child one command line, which the child's runtime
  // splits at the blanks of an inserted path; POSIX splits the command into
  // words before the inserts are made, so a path with blanks stays one
  // argument. Quotes typed around a placeholder group on both.
  const std::string record = dir_.Join("record.txt");
  const std::string command = Quoted(test::ProgramPath("record_args")) + " " +
                              Quoted(record) +
                              " %p \"%p\" %a \"\" \"a b\"c %%a";
  char* command_template = TranslateCommandTemplate(command.c_str());
  EXPECT_TRUE(RunAreaCommand(command_template, "NET.TALK", "Echo Bases/Net"));
  delete[] command_template;
  const std::string tail = " [Echo Bases/Net] [NET.TALK] [] [a bc] [%NET.TALK]\n";
  if (WindowsPrograms()) {
    EXPECT_EQ(test::ReadFileBytes(record), "7 [Echo] [Bases/Net]" + tail);
  } else {
    EXPECT_EQ(test::ReadFileBytes(record), "6 [Echo Bases/Net]" + tail);
  }
}

TEST_F(ChildProcessTest, ProgramThatDoesNotExistFailsToStart) {
  const std::string missing = dir_.Join("no-such-program");
  EXPECT_FALSE(Run(Quoted(missing) + " %a"));
  EXPECT_EQ(test::OsFixture::console(),
            "\r! Failed command: \"" + missing + "\" AREA\n");
}

TEST_F(ChildProcessTest, ChildInheritsNoDescriptorsButTheConsole) {
  if (WindowsPrograms()) GTEST_SKIP() << "no /proc/self/fd to look at";
  // A stream of the standard library, opened without close-on-exec.
  std::FILE* held = std::fopen(dir_.Join("held").c_str(), "w");
  ASSERT_NE(held, nullptr);
  const std::string record = dir_.Join("fds.txt");
  EXPECT_TRUE(Run(Quoted(test::ProgramPath("list_fds")) + " " +
                  Quoted(record)));
  std::fclose(held);
  EXPECT_EQ(test::ReadFileBytes(record), "fds:\n");
}

}  // namespace
}  // namespace skeindo
