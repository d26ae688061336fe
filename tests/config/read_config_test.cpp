#include "config/read_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "config/area_table.h"
#include "config/token_reader.h"
#include "platform/settings.h"
#include "tests/support/test_support.h"

namespace skeindo {
namespace {

// The log prefix at the fixture's fixed clock (16 Dec 2026, 17:05:09).
const char kPrefix[] = "16 Dec 26  17:05:09 ";

std::string WithoutCr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

class ReadConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitTokenTable();
    ReleaseAreaTable();
  }
  void TearDown() override { ReleaseAreaTable(); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_.Join(name);
    test::WriteFileBytes(path, text);
    return path;
  }

  bool Read(const std::string& text) {
    return ReadConfig(Write("main.cfg", text).c_str());
  }

  // "TAG path origin" for each collected area, joined by "; ".
  static std::string Areas() {
    std::string out;
    for (std::int32_t i = 0; i < g_area_table.count; ++i) {
      AreaEntry* entry = g_area_table.items[i];
      if (!out.empty()) out += "; ";
      out += std::string(AreaTag(entry)) + " " + AreaPath(entry) + " " +
             std::to_string(AreaOrigin(entry));
    }
    return out;
  }

  test::OsFixture os_;
  test::ScopedTempDir dir_;
};

TEST_F(ReadConfigTest, EmptyFileChangesNothing) {
  EXPECT_TRUE(Read(""));
  EXPECT_EQ(g_area_table.count, 0);
  EXPECT_EQ(g_settings.LogLevel, 8);
  EXPECT_EQ(g_settings.LinkLength, -1);
  EXPECT_EQ(test::OsFixture::console(), "");
}

TEST_F(ReadConfigTest, MissingFileIsReportedAndFails) {
  const std::string path = dir_.Join("none.cfg");
  EXPECT_FALSE(ReadConfig(path.c_str()));
  EXPECT_EQ(test::OsFixture::console(),
            "\r! Cannot open file " + path + " (2)\n");
}

TEST_F(ReadConfigTest, LineEndsDoNotMatter) {
  const std::string lines[] = {"LogLevel 3",          "EchoArea ONE c:\\one",
                               "EchoArea TWO two -$", "",
                               "  LinkLength   30 ",  "EchoArea THREE three"};
  for (const char* eol : {"\n", "\r\n", "\r", "\n\r"}) {
    SCOPED_TRACE(testing::PrintToString(eol));
    ResetSettings();
    ReleaseAreaTable();
    std::string text;
    for (const std::string& line : lines) text += line + eol;
    EXPECT_TRUE(Read(text));
    EXPECT_EQ(Areas(), "ONE c:\\one 1; TWO two 1; THREE three 1");
    EXPECT_EQ(g_settings.LogLevel, 3);
    EXPECT_EQ(g_settings.LinkLength, 30);
  }
}

TEST_F(ReadConfigTest, KeywordsInAnyCaseAndOnlyWhole) {
  EXPECT_TRUE(
      Read("ECHOAREA A pa\n"
           "echoarea B pb\n"
           "EchoAreas C pc\n"
           "Echo Area D pd\n"
           "loglevel 2\n"
           "LOGLEVELSHOW\n"
           "linkLENGTH 9\n"
           "linktype SUBJ\n"));
  EXPECT_EQ(Areas(), "A pa 1; B pb 1");
  EXPECT_EQ(g_settings.LogLevel, 2);
  EXPECT_TRUE(g_settings.LogLevelShow);
  EXPECT_EQ(g_settings.LinkLength, 9);
  EXPECT_TRUE(g_settings.LinkBySubject);
}

TEST_F(ReadConfigTest, StatementsWithoutTheirValuesChangeNothing) {
  EXPECT_TRUE(
      Read("EchoArea\n"
           "EchoArea ONLYTAG\n"
           "LogFile\n"
           "LogLevel  \n"
           "LinkType\n"
           "LinkLength\n"
           "Include\n"
           "EchoArea T p"));
  EXPECT_EQ(Areas(), "T p 1");
  EXPECT_EQ(g_settings.LogPath[0], '\0');
  EXPECT_EQ(g_settings.LogLevel, 8);
  EXPECT_TRUE(g_settings.LinkBySubject);
  EXPECT_EQ(g_settings.LinkLength, -1);
}

TEST_F(ReadConfigTest, EchoAreaFlagsDecideCollection) {
  // Outcome without and with RequireSquishFlag: "-" not collected, else the
  // origin.
  struct Case {
    const char* flags;
    const char* plain;
    const char* require;
  } cases[] = {
      {"", "1", "-"},        {"-$", "1", "1"},       {"-$l2", "0", "-"},
      {"-$ -$l2", "0", "0"}, {"-$l2 -$", "0", "0"},  {"-$l25", "0", "-"},
      {"-$l3", "-", "-"},    {"-$l2 -$l", "1", "-"}, {"-$l3 -$l2", "0", "-"},
      {"-$L2", "1", "-"},    {"-$x -$L", "1", "-"},  {"x-$ $", "1", "-"},
      {"-z -", "1", "-"},    {"-$ -0", "-", "-"},    {"-0 -$", "-", "-"},
      {"-0x", "-", "-"},     {"-$l2 -0", "-", "-"},
  };
  for (const Case& c : cases) {
    for (bool require : {false, true}) {
      SCOPED_TRACE(std::string(c.flags) + (require ? " with -$" : ""));
      ResetSettings();
      ReleaseAreaTable();
      g_settings.RequireSquishFlag = require;
      EXPECT_TRUE(Read(std::string("EchoArea T p ") + c.flags + "\n"));
      const std::string expected = require ? c.require : c.plain;
      EXPECT_EQ(Areas(), expected == "-" ? "" : "T p " + expected);
    }
  }
}

TEST_F(ReadConfigTest, TokensAfterNoLinkFlagAreNotStatements) {
  EXPECT_TRUE(Read("EchoArea A pa -0 LogLevel 3\nLogLevel 4 -0 LogLevel 5\n"));
  EXPECT_EQ(Areas(), "");
  EXPECT_EQ(g_settings.LogLevel, 4);
}

TEST_F(ReadConfigTest, TagAndPathAreTheSecondAndThirdTokens) {
  const std::string long_tag(150, 'T');
  EXPECT_TRUE(Read("EchoArea -$ -0\nEchoArea " + long_tag + " realpath\n"));
  EXPECT_EQ(Areas(), "-$ -0 1; " + std::string(99, 'T') + " " +
                         std::string(51, 'T') + " 1");
}

TEST_F(ReadConfigTest, LinkTypeOtherThanSubjPrunesDefaultAreas) {
  EXPECT_TRUE(
      Read("EchoArea A pa\n"
           "EchoArea B pb -$l2\n"
           "LinkType Subject\n"  // longer than "Subj": another type
           "EchoArea C pc\n"
           "EchoArea D pd -$l2\n"
           "LinkType subj\n"  // back to subject linking; A stays dropped
           "EchoArea E pe\n"
           "LinkType\n"));
  EXPECT_EQ(Areas(), "B pb 0; D pd 0; E pe 1");
  EXPECT_TRUE(g_settings.LinkBySubject);

  ReleaseAreaTable();
  EXPECT_TRUE(Read("LinkType Reply\nEchoArea A pa\nLinkType Reply\n"));
  EXPECT_EQ(Areas(), "");
  EXPECT_FALSE(g_settings.LinkBySubject);
}

TEST_F(ReadConfigTest, IncludeReadsInPlaceAndGoesOnAfterMissingFile) {
  const std::string inner = Write("inner.cfg", "EchoArea X px\nLogLevel 2");
  const std::string missing = dir_.Join("missing.cfg");
  EXPECT_TRUE(Read("EchoArea A pa\nInclude " + missing + "\nInclude " + inner +
                   " trailing words\nEchoArea B pb\n"));
  EXPECT_EQ(Areas(), "A pa 1; X px 1; B pb 1");
  EXPECT_EQ(g_settings.LogLevel, 2);
  EXPECT_EQ(test::OsFixture::console(),
            "\r! Cannot open file " + missing + " (2)\n");
}

TEST_F(ReadConfigTest, IncludeLoopIsCutAtItsFirstTurn) {
  // Each file includes itself three times and the other once: without the
  // loop test this would be read 4^16 times under the depth limit alone.
  const std::string a = dir_.Join("a.cfg");
  const std::string b = dir_.Join("b.cfg");
  const std::string self_a = "Include " + a + "\n";
  Write("a.cfg", "EchoArea A pa\n" + self_a + self_a + "Include " + b + "\n" +
                     self_a + "EchoArea A2 pa2\n");
  Write("b.cfg", "EchoArea B pb\nInclude " + a + "\nEchoArea B2 pb2\n");
  EXPECT_TRUE(ReadConfig(a.c_str()));
  EXPECT_EQ(Areas(), "A pa 1; B pb 1; B2 pb2 1; A2 pa2 1");
  const std::string loop_a = "\r! Include loop: " + a + "\n";
  EXPECT_EQ(test::OsFixture::console(), loop_a + loop_a + loop_a + loop_a);
}

TEST_F(ReadConfigTest, IncludeNestingStopsAtSixteenLevels) {
  // f0 includes f1, which includes f2, and so on: no file twice, yet the
  // nesting ends below f16.
  for (int i = 0; i <= 17; ++i) {
    Write("f" + std::to_string(i) + ".cfg",
          "EchoArea T" + std::to_string(i) + " p\nInclude " +
              dir_.Join("f" + std::to_string(i + 1) + ".cfg") + "\n");
  }
  EXPECT_TRUE(ReadConfig(dir_.Join("f0.cfg").c_str()));
  ASSERT_EQ(g_area_table.count, 17);
  EXPECT_STREQ(AreaTag(g_area_table.items[16]), "T16");
  EXPECT_EQ(test::OsFixture::console(),
            "\r! Include nesting too deep: " + dir_.Join("f17.cfg") + "\n");
}

TEST_F(ReadConfigTest, DecimalValuesSaturate) {
  struct Case {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"+12abc", 12},
      {"abc", 0},
      {"-3", -3},
      {"99999999999", std::numeric_limits<std::int32_t>::max()},
      {"-99999999999", std::numeric_limits<std::int32_t>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(Read(std::string("LogLevel ") + c.text + "\nLinkLength " +
                     c.text + "\n"));
    EXPECT_EQ(g_settings.LogLevel, c.value);
    EXPECT_EQ(g_settings.LinkLength, c.value);
  }
}

TEST_F(ReadConfigTest, LogSettingsTakeEffectFromTheirLine) {
  const std::string log = dir_.Join("run.log");
  const std::string missing = dir_.Join("missing.cfg");
  EXPECT_TRUE(Read("Include " + missing + "\n" +  // no log yet
                   "LogFile " + log + "\n" +
                   "LogLevel 0\n"
                   "Include " +
                   missing + "\n" +  // level too low
                   "LogLevel 1\n"
                   "LogLevelShow anything\n"
                   "Include " +
                   missing + "\n"));
  EXPECT_EQ(g_settings.LogPath, log);
  const std::string message = "! Cannot open file " + missing + " (2)\n";
  EXPECT_EQ(test::OsFixture::console(),
            "\r" + message + "\r" + message + "\r" + message);
  EXPECT_EQ(WithoutCr(test::ReadFileBytes(log)),
            "\n" + std::string(kPrefix) + "[ 1] " + message);
}

TEST_F(ReadConfigTest, OverlongLogFileValueIsIgnored) {
  const std::string fits(259, 'f');
  EXPECT_TRUE(Read("LogFile first.log\nLogFile " + fits + "\n"));
  EXPECT_EQ(g_settings.LogPath, fits);
  EXPECT_TRUE(Read("LogFile last.log\nLogFile " + std::string(511, 'g') +
                   "\nLogFile " + std::string(260, 'h') + "\n"));
  EXPECT_STREQ(g_settings.LogPath, "last.log");
}

// Lines made of keywords, flags, over-long tokens, stray bytes and line ends
// in random order: reading never fails and every collected entry keeps its
// limits (ASan watches the buffers).
TEST_F(ReadConfigTest, AnyContentKeepsEntriesWithinTheirLimits) {
  const std::string path = dir_.Join("random.cfg");
  // Whole LogFile and Include lines keep the log and the files looked for in
  // the temporary folder.
  const std::string pieces[] = {"EchoArea",
                                "echoarea",
                                "LogFile " + dir_.Join("run.log"),
                                "LogLevel",
                                "LogLevelShow",
                                "LinkType",
                                "Subj",
                                "LinkLength",
                                "Include " + dir_.Join("missing.cfg"),
                                "Include",
                                "-$",
                                "-$l2",
                                "-$l",
                                "-0",
                                "-",
                                "99999999999",
                                "-7",
                                std::string(150, 'T'),
                                std::string(300, 'P'),
                                std::string(600, 'Q'),
                                std::string("\0\x1a\xff", 3),
                                " ",
                                "\t",
                                "\r",
                                "\n",
                                "\r\n"};
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const std::uint32_t count = next(60);
    for (std::uint32_t i = 0; i < count; ++i) {
      text += pieces[next(sizeof pieces / sizeof pieces[0])];
      text += next(3) == 0 ? "\n" : " ";
    }
    test::WriteFileBytes(path, text);
    ResetSettings();
    ReleaseAreaTable();
    ASSERT_TRUE(ReadConfig(path.c_str()));
    for (std::int32_t i = 0; i < g_area_table.count; ++i) {
      AreaEntry* entry = g_area_table.items[i];
      const std::size_t tag = std::strlen(AreaTag(entry));
      const std::size_t area_path = std::strlen(AreaPath(entry));
      // A token that starts with a NUL byte reads as an empty string.
      EXPECT_LE(tag, 99u);
      EXPECT_LE(area_path, 259u);
      EXPECT_LE(AreaOrigin(entry), 1);
    }
    EXPECT_LE(std::strlen(g_settings.LogPath), 259u);
  }
}

}  // namespace
}  // namespace skeindo
