#include "report/report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/settings.h"
#include "tests/support/test_support.h"

namespace skeindo {
namespace {

using test::OsFixture;

// The fixed clock of OsFixture: 16 Dec 2026, 17:05:09.
constexpr const char* kPrefix = "16 Dec 26  17:05:09 ";

class ReportTest : public ::testing::Test {
 protected:
  void UseLog() {
    std::strcpy(g_settings.LogPath, log_path_.c_str());
  }
  std::string Log() const { return test::ReadFileBytes(log_path_); }
  std::string& Console() { return OsFixture::console(); }

  OsFixture os_;
  test::ScopedTempDir dir_;
  const std::string log_path_ = dir_.Join("skeindo.log");
};

TEST_F(ReportTest, PrefixShowsDateTimeAndOptionallyTheLevel) {
  struct Case {
    LocalTime time;
    bool show;
    int level;
    const char* prefix;
  } cases[] = {
      {{2026, 12, 16, 17, 5, 9}, false, 1, "16 Dec 26  17:05:09 "},
      {{2009, 1, 2, 3, 4, 5}, false, 1, "02 Jan 09  03:04:05 "},
      {{2000, 2, 29, 0, 0, 0}, false, 1, "29 Feb 00  00:00:00 "},
      {{1999, 11, 30, 23, 59, 59}, false, 9, "30 Nov 99  23:59:59 "},
      {{2026, 3, 1, 8, 0, 1}, true, 1, "01 Mar 26  08:00:01 [ 1] "},
      {{2026, 7, 1, 8, 0, 1}, true, 4, "01 Jul 26  08:00:01 [ 4] "},
      {{2026, 7, 1, 8, 0, 1}, true, 12, "01 Jul 26  08:00:01 [12] "},
  };
  const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    OsFixture::fixed_time() = c.time;
    g_settings.LogLevelShow = c.show;
    char out[kPrefixSize];
    const int n = FormatLogPrefix(c.level, out);
    EXPECT_EQ(std::string(out), c.prefix);
    EXPECT_EQ(n, c.show ? 25 : 20);
  }
  g_settings.LogLevelShow = false;
  for (unsigned month = 1; month <= 12; ++month) {
    OsFixture::fixed_time() = LocalTime{2026, month, 5, 1, 2, 3};
    char out[kPrefixSize];
    FormatLogPrefix(1, out);
    EXPECT_EQ(std::string(out, 3, 3), months[month - 1]);
  }
}

TEST_F(ReportTest, LevelsDecideConsoleAndLog) {
  struct Case {
    const char* label;
    int log_level;
    bool quiet;
    int level;
    bool shown;
    bool logged;
  } cases[] = {
      {"default, error", 8, false, 1, true, true},
      {"default, phase line", 8, false, 4, true, true},
      {"default, diagnostic", 8, false, 9, false, false},
      {"LogLevel 9, diagnostic", 9, false, 9, true, true},
      {"LogLevel 3, phase line", 3, false, 4, true, false},
      {"LogLevel 0, error", 0, false, 1, true, false},
      {"LogLevel -5, phase line", -5, false, 4, true, false},
      {"LogLevel 8, level 8", 8, false, 8, true, true},
      {"quiet, error", 8, true, 1, false, true},
      {"quiet, LogLevel 9, diagnostic", 9, true, 9, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::WriteFileBytes(log_path_, "");
    Console().clear();
    g_settings.LogLevel = c.log_level;
    g_settings.Quiet = c.quiet;
    g_settings.FirstLogWrite = false;
    UseLog();
    Report(c.level, "! Cannot open file %s (%u)\n", "AREA.SQD", 32u);
    EXPECT_EQ(Console(), c.shown ? "\r! Cannot open file AREA.SQD (32)\n" : "");
    EXPECT_EQ(Log(), c.logged ? test::TextFileBytes(
                                    std::string(kPrefix) +
                                    "! Cannot open file AREA.SQD (32)\n")
                              : "");
  }
}

TEST_F(ReportTest, RunsFirstLineFollowsAnEmptyLine) {
  UseLog();
  const std::string earlier =
      test::TextFileBytes("16 Dec 26  17:00:00 End, Skeindo v1.1\n");
  test::WriteFileBytes(log_path_, earlier);
  Report(1, "! Error reading file %s\n", "AREA.SQD");
  WriteLog(1, "End, Skeindo v1.1\n", true);
  WriteLog(9, "Executed: skeindo\n", true);  // above LogLevel: not written
  EXPECT_FALSE(g_settings.FirstLogWrite);
  EXPECT_EQ(Log(), earlier + test::TextFileBytes(
                                "\n" + std::string(kPrefix) +
                                "! Error reading file AREA.SQD\n" + kPrefix +
                                "End, Skeindo v1.1\n"));
  // WriteLog never reaches the console.
  EXPECT_EQ(Console(), "\r! Error reading file AREA.SQD\n");
}

TEST_F(ReportTest, NewLogStartsWithAnEmptyLineAndShowsLevels) {
  UseLog();
  g_settings.LogLevelShow = true;
  WriteLog(1, "Begin, Skeindo v1.1\n", true);
  Report(4, "Linking areas\n");
  WriteLog(1, "no prefix\n", false);
  EXPECT_EQ(Log(), test::TextFileBytes(
                       "\n16 Dec 26  17:05:09 [ 1] Begin, Skeindo v1.1\n"
                       "16 Dec 26  17:05:09 [ 4] Linking areas\n"
                       "no prefix\n"));
}

// Every report goes back to the line start with "\r", over an open status
// line or not; a note does so only where a status line may be open, so the
// lines of the listing can be found with grep.
TEST_F(ReportTest, ReportsAlwaysGoBackNotesOnlyOverAStatusLine) {
  // Nothing shown yet: the console may hold anything, a note goes back too.
  Note(4, "Dry run: only the log is written\n");
  Report(1, "! one\n");
  ConsolePrintf("Banner\n\n");
  Note(4, "Area A: Squish base a\n");
  Report(4, "Linking areas\n");
  Note(4, "Area B: Squish base b\n");
  ConsolePrintf("\rLinking A");
  Report(1, "! Message base of A is damaged\n");
  Report(1, "! Bad frame\n");
  ConsolePrintf("\rLinking B");
  Note(9, "Message 7 left out\n");  // level 9 at LogLevel 8: not shown
  g_settings.LogLevel = 9;
  Note(9, "Message 8 left out\n");
  ConsolePrintf("\rLinking C");
  ConsolePrintf(": 1 of 2\n");
  Note(1, "Dry run, command not run: x\n");
  Report(1, "! List file kept\n");
  EXPECT_EQ(Console(),
            "\rDry run: only the log is written\n\r! one\nBanner\n\n"
            "Area A: Squish base a\n\rLinking areas\nArea B: Squish base b\n"
            "\rLinking A\r! Message base of A is damaged\n\r! Bad frame\n"
            "\rLinking B\rMessage 8 left out\n"
            "\rLinking C: 1 of 2\nDry run, command not run: x\n"
            "\r! List file kept\n");
  EXPECT_EQ(OsFixture::errors(), "");
}

// Quiet keeps the console empty, but an error line still reaches standard
// error as a whole line (a cut one, too), without the "\r"; notes and other
// reports do not, nor diagnostics that are not shown at this LogLevel.
TEST_F(ReportTest, QuietErrorsGoToStandardError) {
  g_settings.Quiet = true;
  Report(4, "Linking areas\n");
  Note(1, "Dry run: only the log is written\n");
  Report(1, "! Cannot open file %s (%u)\n", "HALVERN.CFG", 2u);
  Report(9, "! Bad frame for message with umsgid=%s\n", "7");
  const std::string bad = dir_.Join("no-such-folder") + "/skeindo.log";
  std::strcpy(g_settings.LogPath, bad.c_str());
  WriteLog(1, "Begin, Skeindo v1.1\n", true);
  const std::string tag(600, 'T');
  Report(1, "! Error updating area %s\n", tag.c_str());
  EchoQuietError("! Unknown option --x");
  EXPECT_EQ(Console(), "");
  EXPECT_EQ(OsFixture::errors(),
            "! Cannot open file HALVERN.CFG (2)\n"
            "! Cannot open log file: " + bad + "\n" +
            ("! Error updating area " + tag).substr(0, 491) + "\n" +
            "! Unknown option --x\n");

  OsFixture::errors().clear();
  g_settings.LogLevel = 9;
  Report(9, "! Bad frame for message with umsgid=%s\n", "7");
  g_settings.Quiet = false;
  Report(1, "! Not enough memory\n");
  EchoQuietError("! Unknown option --x\n");
  EXPECT_EQ(OsFixture::errors(), "! Bad frame for message with umsgid=7\n");
}

TEST_F(ReportTest, WithoutLogPathNothingIsWritten) {
  WriteLog(1, "Begin, Skeindo v1.1\n", true);
  Report(1, "! Not enough memory\n");
  EXPECT_TRUE(g_settings.FirstLogWrite);
  EXPECT_FALSE(test::FileExists(log_path_));
  EXPECT_EQ(Console(), "\r! Not enough memory\n");
}

TEST_F(ReportTest, UnopenableLogIsReportedOnceThenLoggingIsOff) {
  const std::string bad = dir_.Join("no-such-folder") + "/skeindo.log";
  std::strcpy(g_settings.LogPath, bad.c_str());
  WriteLog(1, "Begin, Skeindo v1.1\n", true);
  // The message ends its line, so the next status line cannot hide it.
  EXPECT_EQ(Console(), "\r! Cannot open log file: " + bad + "\n");
  EXPECT_STREQ(g_settings.LogPath, "");
  EXPECT_TRUE(g_settings.FirstLogWrite);

  Console().clear();
  Report(1, "! Error reading file %s\n", "AREA.SQD");
  WriteLog(1, "End, Skeindo v1.1\n", true);
  EXPECT_EQ(Console(), "\r! Error reading file AREA.SQD\n");

  // Quiet keeps even this message off the console.
  Console().clear();
  g_settings.Quiet = true;
  std::strcpy(g_settings.LogPath, bad.c_str());
  Report(1, "! Not enough memory\n");
  EXPECT_EQ(Console(), "");
  EXPECT_STREQ(g_settings.LogPath, "");
}

TEST_F(ReportTest, LongMessagesAreCutTo511CharactersOfLine) {
  const std::string tag(600, 'T');
  for (bool show : {false, true}) {
    SCOPED_TRACE(show ? "level shown" : "no level");
    test::WriteFileBytes(log_path_, "");
    Console().clear();
    UseLog();
    g_settings.FirstLogWrite = false;
    g_settings.LogLevelShow = show;
    const std::size_t prefix = show ? 25 : 20;
    Report(1, "! Error updating area %s\n", tag.c_str());
    const std::string message =
        ("! Error updating area " + tag).substr(0, 511 - prefix);
    EXPECT_EQ(Console(), "\r" + message);
    const std::string log = Log();
    ASSERT_EQ(log.size(), 511u);
    EXPECT_EQ(log.substr(prefix), message);
  }
}

}  // namespace
}  // namespace skeindo
