/*
 * Checks how an area command template becomes a command line, is run, and is logged or reported.
 * Translation and expansion run for real; only the short-name lookup and the child start are
 * replaced in g_os, by fakes that record their arguments and answer from a state each test sets
 * up. A test therefore sets the fake answers and g_settings first, runs the command, then compares
 * the recorded command line, the log file and the captured console text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/area_command.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "tests/support/test_support.h"

namespace skeindo {
namespace {

constexpr char kTag[] = "NET.TALK";
constexpr char kPath[] = "D:\\Echo Bases\\NetTalking";
constexpr char kLongName[] = "D:\\Echo Bases\\NetTalking.SQD";
constexpr char kShortName[] = "D:\\ECHOBA~1\\NETTAL~1.SQD";
// The 20 characters FormatLogPrefix writes with LogLevelShow off. The log comparisons hold only
// while local_time in g_os answers with exactly this moment.
constexpr char kPrefix[] = "16 Dec 26  17:05:09 ";

// What the fakes saw and what they answer.
struct FakeState {
  std::vector<std::string> short_path_asked;
  std::string short_form = kShortName;  // empty: the file does not exist
  std::uint32_t short_result = 0;       // 0: the length of short_form
  std::vector<std::string> commands_run;
  bool start_fails = false;
  std::int32_t exit_code = 0;
};
// The entries of g_os are plain function pointers without a context argument, so the fakes reach
// the running test's state through this pointer.
FakeState* g_fake = nullptr;

std::uint32_t FakeShortPath(const char* long_name, char* buffer,
                            std::uint32_t capacity) {
  g_fake->short_path_asked.push_back(long_name);
  if (g_fake->short_form.empty()) return 0;
  // A forced result leaves the buffer unwritten, so a caller that trusted it would read bytes
  // nobody stored.
  if (g_fake->short_result != 0) return g_fake->short_result;
  const std::size_t n = g_fake->short_form.size();
  // As GetShortPathNameA does, a name that does not fit yields the size needed with its
  // terminator: the 24 characters of kShortName need a capacity of 25.
  if (n >= capacity) return static_cast<std::uint32_t>(n + 1);
  std::memcpy(buffer, g_fake->short_form.c_str(), n + 1);
  return static_cast<std::uint32_t>(n);
}

bool FakeRunChild(const char*, const char* const[3], const char* expanded,
                  std::int32_t* exit_code) {
  // Recorded before the failure check, so a command that could not start is still seen as
  // attempted.
  g_fake->commands_run.push_back(expanded);
  if (g_fake->start_fails) return false;
  *exit_code = g_fake->exit_code;
  return true;
}

// Log bytes with the text-mode CR LF of some platforms read back as "\n".
std::string ReadLog(const std::string& path) {
  std::string bytes = test::ReadFileBytes(path);
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Only a CR directly before LF is dropped; a lone CR stays, so a stray "\r" in the log would
    // still fail a comparison.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      continue;
    }
    out += bytes[i];
  }
  return out;
}

// The real expansion of the platform, fake short names and a recording
// child; a log in a temporary folder.
class AreaCommandTest : public ::testing::Test {
 protected:
  AreaCommandTest() {
    // The members are constructed before this body runs, so the two fakes go into g_os after os_
    // has been set up.
    g_fake = &fake_;
    g_os.short_path = FakeShortPath;
    g_os.run_child = FakeRunChild;
    log_path_ = dir_.Join("run.log");
    std::snprintf(g_settings.LogPath, sizeof g_settings.LogPath, "%s",
                  log_path_.c_str());
  }
  ~AreaCommandTest() override { g_fake = nullptr; }

  // Translates command_text and runs it for the worked-example area.
  bool Run(const char* command_text, const char* tag = kTag,
           const char* path = kPath) {
    // The template is an array the caller owns and must free with delete[] once the command has
    // run.
    char* command_template = TranslateCommandTemplate(command_text);
    const bool ok = RunAreaCommand(command_template, tag, path);
    delete[] command_template;
    return ok;
  }

  std::string Log() const { return ReadLog(log_path_); }

  test::ScopedTempDir dir_;
  test::OsFixture os_;
  FakeState fake_;
  std::string log_path_;
};

TEST_F(AreaCommandTest, RunsTheWorkedExamples) {
  // The cases put inserts next to characters that FormatMessageA would take as part of them: "%1!"
  // opens a format specification and "%15" is insert 15, so "!" and "5" must come out as plain
  // text. A "%" that starts no known insert stays: "%%a" gives "%" and then the tag, and "%A" is
  // kept. The ".SQD" of the short name is cut off.
  struct Case {
    const char* text;
    const char* command_line;
  } cases[] = {
      {"unpack %p %a!", "unpack D:\\Echo Bases\\NetTalking NET.TALK!"},
      {"pack %s 100%", "pack D:\\ECHOBA~1\\NETTAL~1 100%"},
      {"echo %a5 %%a %A", "echo NET.TALK5 %NET.TALK %A"},
      {"x %p!%s0%a", "x D:\\Echo Bases\\NetTalking!D:\\ECHOBA~1\\NETTAL~1"
                     "0NET.TALK"},
      {"\"%p\" \"%%\" 50%%", "\"D:\\Echo Bases\\NetTalking\" \"%%\" 50%%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fake_.commands_run.clear();
    fake_.short_path_asked.clear();
    EXPECT_TRUE(Run(c.text));
    ASSERT_EQ(fake_.commands_run.size(), 1u);
    EXPECT_EQ(fake_.commands_run[0], c.command_line);
    // One lookup per command, also for the cases without "%s".
    ASSERT_EQ(fake_.short_path_asked.size(), 1u);
    EXPECT_EQ(fake_.short_path_asked[0], kLongName);
  }
  // With the default LogLevel nothing of a successful command is written.
  EXPECT_FALSE(test::FileExists(log_path_));
  EXPECT_EQ(test::OsFixture::console(), "");
}

TEST_F(AreaCommandTest, ShortPathOfAJamAreaIsTakenFromItsHeaderFile) {
  fake_.short_form = "D:\\ECHOBA~1\\NETTAL~1.JHR";
  char* command_template = TranslateCommandTemplate("pack %s");
  EXPECT_TRUE(
      RunAreaCommand(command_template, kTag, kPath, kJamHeaderExtension));
  delete[] command_template;
  ASSERT_EQ(fake_.short_path_asked.size(), 1u);
  EXPECT_EQ(fake_.short_path_asked[0], "D:\\Echo Bases\\NetTalking.JHR");
  ASSERT_EQ(fake_.commands_run.size(), 1u);
  EXPECT_EQ(fake_.commands_run[0], "pack D:\\ECHOBA~1\\NETTAL~1");
}

// This extension adds nothing to the path, so the folder itself is looked up and its short form is
// used uncut.
TEST_F(AreaCommandTest, ShortPathOfAMsgAreaIsItsFolders) {
  fake_.short_form = "D:\\ECHOBA~1\\NETTAL~1";
  char* command_template = TranslateCommandTemplate("pack %s");
  EXPECT_TRUE(
      RunAreaCommand(command_template, kTag, kPath, kMsgFolderExtension));
  delete[] command_template;
  ASSERT_EQ(fake_.short_path_asked.size(), 1u);
  EXPECT_EQ(fake_.short_path_asked[0], kPath);
  ASSERT_EQ(fake_.commands_run.size(), 1u);
  EXPECT_EQ(fake_.commands_run[0], "pack D:\\ECHOBA~1\\NETTAL~1");
}

// A result of 0, or one as large as the buffer or larger, means no name was stored. "%s" then
// becomes empty and the command still runs.
TEST_F(AreaCommandTest, ShortPathIsEmptyWhenThePlatformCannotGiveIt) {
  struct Case {
    const char* label;
    const char* short_form;
    std::uint32_t result;
  } cases[] = {
      {"no such file", "", 0},
      {"short form does not fit", kShortName, kShortPathSize},
      {"result far beyond the buffer", kShortName, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fake_.short_form = c.short_form;
    fake_.short_result = c.result;
    fake_.commands_run.clear();
    EXPECT_TRUE(Run("pack [%s] %a %p"));
    ASSERT_EQ(fake_.commands_run.size(), 1u);
    EXPECT_EQ(fake_.commands_run[0],
              "pack [] NET.TALK D:\\Echo Bases\\NetTalking");
  }
}

// The path has 300 characters; the name looked up is its first 256 plus ".SQD", 260 in all.
TEST_F(AreaCommandTest, LongNameTakesTheFirst256CharactersOfThePath) {
  const std::string path = "/" + std::string(299, 'p');
  EXPECT_TRUE(Run("x %s", kTag, path.c_str()));
  ASSERT_EQ(fake_.short_path_asked.size(), 1u);
  EXPECT_EQ(fake_.short_path_asked[0], path.substr(0, 256) + ".SQD");
  // "%p" still gives the whole path.
  fake_.commands_run.clear();
  EXPECT_TRUE(Run("x %p", kTag, path.c_str()));
  EXPECT_EQ(fake_.commands_run[0], "x " + path);
}

// LogLevel 9 would let even diagnostics through, so the missing log file shows that the run stops
// before its first log line.
TEST_F(AreaCommandTest, EmptyExpansionRunsAndReportsNothing) {
  g_settings.LogLevel = 9;
  fake_.short_form = "";
  EXPECT_FALSE(Run("%s"));
  EXPECT_TRUE(fake_.commands_run.empty());
  EXPECT_FALSE(test::FileExists(log_path_));
  EXPECT_EQ(test::OsFixture::console(), "");
}

TEST_F(AreaCommandTest, LogLevel9LogsTheCommandAndItsExitCode) {
  struct Case {
    std::int32_t code;
    const char* logged;
  } cases[] = {
      {0, "0"},
      {3, "3"},
      // An exit code of 2^31 or more reads as a negative number.
      {static_cast<std::int32_t>(0x80000001u), "-2147483647"},
      {-1, "-1"},
  };
  g_settings.LogLevel = 9;
  // WriteLog puts the empty line before the first write only, so it appears once although the loop
  // logs eight lines.
  std::string expected = "\n";
  for (const Case& c : cases) {
    fake_.exit_code = c.code;
    EXPECT_TRUE(Run("pack %a"));
    expected += std::string(kPrefix) + "Running command: pack NET.TALK\n" +
                kPrefix + "The command has exited with code " + c.logged +
                "\n";
  }
  EXPECT_EQ(Log(), expected);
  // Log only: the console gets nothing.
  EXPECT_EQ(test::OsFixture::console(), "");
}

// The full line has 17 + 3004 + 1 = 3022 characters. The cut at 2047 takes its line end too, so
// the next prefix follows on the same log line.
TEST_F(AreaCommandTest, LongCommandIsLoggedCutTo2047Characters) {
  g_settings.LogLevel = 9;
  const std::string text = "run " + std::string(3000, 'x');
  EXPECT_TRUE(Run(text.c_str()));
  const std::string line = "Running command: " + text + "\n";
  EXPECT_EQ(Log(), "\n" + std::string(kPrefix) + line.substr(0, 2047) +
                       kPrefix + "The command has exited with code 0\n");
}

TEST_F(AreaCommandTest, CommandThatCannotStartIsReported) {
  fake_.start_fails = true;
  EXPECT_FALSE(Run("missing-program %a"));
  // The "\r" that Report puts before the message goes to the console only, never to the log.
  EXPECT_EQ(test::OsFixture::console(),
            "\r! Failed command: missing-program NET.TALK\n");
  EXPECT_EQ(Log(), std::string("\n") + kPrefix +
                       "! Failed command: missing-program NET.TALK\n");

  // At level 9 the attempt is logged before it, and no exit code after it.
  g_settings.LogLevel = 9;
  test::OsFixture::console().clear();
  EXPECT_FALSE(Run("missing-program %a"));
  // The log is appended to, so the line of the first run at the default level comes first here.
  EXPECT_EQ(Log(), std::string("\n") + kPrefix +
                       "! Failed command: missing-program NET.TALK\n" +
                       kPrefix + "Running command: missing-program NET.TALK\n" +
                       kPrefix + "! Failed command: missing-program NET.TALK\n");

  // Quiet silences the console; the log is written as before.
  g_settings.Quiet = true;
  g_settings.LogLevel = 8;
  test::OsFixture::console().clear();
  EXPECT_FALSE(Run("missing-program %a"));
  // With Quiet the error line goes through write_error instead, which is not compared here.
  EXPECT_EQ(test::OsFixture::console(), "");
}

}  // namespace
}  // namespace skeindo
