// sqgen and sqdump on JAM areas, run as programs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/squish_messages.h"
#include "tests/support/test_support.h"
#include "tools/jam_reader.h"
#include "tools/jam_writer.h"
#include "tools/squish_reader.h"
#include "tools/thread_view.h"

namespace skeindo {
namespace test {
namespace {

class JamProgramsTest : public ::testing::Test {
 protected:
  ProgramResult Run(const std::string& program,
                    const std::vector<std::string>& args) {
    ProgramResult r = RunProgram(ProgramPath(program), args, dir_.path());
    std::string text;
    for (char c : r.output) {
      if (c != '\r') text += c;
    }
    r.output = text;
    return r;
  }
  // Field `n` of every tab-separated line.
  static std::vector<std::string> Column(const std::string& text,
                                         std::size_t n) {
    std::vector<std::string> column;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      const std::string line = text.substr(start, end - start);
      std::size_t from = 0;
      for (std::size_t k = 0; k < n && from != std::string::npos; ++k) {
        from = line.find('\t', from);
        if (from != std::string::npos) ++from;
      }
      column.push_back(from == std::string::npos
                           ? "?"
                           : line.substr(from, line.find('\t', from) - from));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return column;
  }
  ScopedTempDir dir_;
};

TEST_F(JamProgramsTest, OneSeedGivesTheSameMessagesInBothFormats) {
  const std::vector<std::string> common = {"-n", "400", "-s", "7", "-x",
                                           "-g", "20", "-o"};
  std::vector<std::string> squish = common, jam = common;
  squish.push_back("SQ");
  jam.insert(jam.end(), {"-F", "jam", "JM"});
  ASSERT_EQ(Run("sqgen", squish).exit_code, 0);
  const ProgramResult made = Run("sqgen", jam);
  ASSERT_EQ(made.exit_code, 0) << made.output;

  SquishArea sq_area;
  JamArea jam_area;
  std::string error;
  ASSERT_TRUE(ReadSquishArea(dir_.Join("SQ"), &sq_area, &error)) << error;
  ASSERT_TRUE(ReadJamArea(dir_.Join("JM"), &jam_area, &error)) << error;
  ASSERT_EQ(jam_area.messages.size(), sq_area.messages.size());
  for (std::size_t i = 0; i < sq_area.messages.size(); ++i) {
    EXPECT_EQ(jam_area.messages[i].subject.substr(0, 72),
              sq_area.messages[i].subject.substr(0, 72));
    EXPECT_EQ(jam_area.messages[i].number, i + 1);
  }
  EXPECT_EQ(Run("sqdump", {"-c", "JM"}).output, "JM: 400 messages, valid\n");

  // The same subject chains, in umsgids for one and numbers for the other.
  const SubjectLinks sq_links = ComputeSubjectLinks(sq_area, 15, false);
  const SubjectLinks jam_links =
      ComputeSubjectLinks(JamAsSquishArea(jam_area), 15, false);
  std::map<std::uint32_t, std::uint32_t> number_of = {{0, 0}};
  for (const AreaMessage& m : sq_area.messages) number_of[m.umsgid] = m.number;
  for (std::size_t i = 0; i < sq_area.messages.size(); ++i) {
    EXPECT_EQ(number_of[sq_links.reply_to[i]], jam_links.reply_to[i]);
    EXPECT_EQ(number_of[sq_links.first_reply[i]], jam_links.first_reply[i]);
  }
  const ProgramResult s = Run("sqdump", {"-S", "-T", "SQ", "JM"});
  ASSERT_EQ(s.exit_code, 0);
  EXPECT_EQ(Column(s.output, 1), (std::vector<std::string>{"400", "400"}));
}

TEST_F(JamProgramsTest, SqdumpShowsAndChecksJamAreas) {
  WriteFileBytes(dir_.Join("m.txt"),
                 "10\tHello\t0\t0\n"
                 "11\tRe: Hello\t0\t0\n"
                 "12\tOther \\xE0\t0\t0\n"
                 "13\tRe^2: Hello\t0\t0\n");
  ProgramResult r = Run("sqgen", {"-F", "jam", "-N", "100", "-D", "0",
                                  "-m", "m.txt", "AREA"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(FileExists(dir_.Join("AREA.JLR")));
  JamArea area;
  std::string error;
  ASSERT_TRUE(ReadJamArea(dir_.Join("AREA"), &area, &error)) << error;
  ASSERT_EQ(area.messages.size(), 4u);

  r = Run("sqdump", {"-T", "AREA.JDX"});
  EXPECT_EQ(r.exit_code, 0);
  std::string expected;
  const char* rows[] = {"100\t%u\t0\t0\t0\tHello", "101\t%u\t0\t0\t0\tRe: Hello",
                        "102\t%u\t0\t0\t0\tOther \\xE0",
                        "103\t%u\t0\t0\t0\tRe^2: Hello"};
  for (int i = 0; i < 4; ++i) {
    char line[128];
    std::snprintf(line, sizeof line, rows[i], area.messages[i].header_offset);
    expected += std::string(line) + "\n";
  }
  EXPECT_EQ(r.output, expected);

  r = Run("sqdump", {"-T", "-K", "AREA"});
  EXPECT_EQ(Column(r.output, 6),
            (std::vector<std::string>{"2:5020/9999 0000000a",
                                      "2:5020/9999 0000000b",
                                      "2:5020/9999 0000000c",
                                      "2:5020/9999 0000000d"}));

  r = Run("sqdump", {"-t", "AREA"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output,
            "AREA (#message [umsgid] subject; * links differ from the subject "
            "chains)\n"
            "  #100 [100] Hello *\n"
            "  #101 [101] Re: Hello *\n"
            "  #102 [102] Other \\xE0\n"
            "  #103 [103] Re^2: Hello *\n"
            "  4 messages, 4 chains, longest chain 1, links differ in 3 "
            "messages\n");

  // Lower-case names, a deleted message, a ReplyNext the chains do not
  // have; the area found by its bare name and by any of its files.
  std::vector<SquishMessage> messages = {Msg(1, "Hello", 0, 3), Msg(2, "x"),
                                         Msg(3, "Re: Hello", 1, 0)};
  messages[1].deleted = JamDeleted::kAttribute;
  messages[2].reply_next = 1;
  JamOptions options;
  options.lower_case = true;
  ASSERT_TRUE(WriteJamArea(dir_.Join("low"), messages, AreaLayout(), options,
                           nullptr, &error));
  for (const char* name : {"low", "low.jhr", "low.JDT"}) {
    SCOPED_TRACE(name);
    r = Run("sqdump", {"-t", name});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output,
              "low (#message [umsgid] subject; * links differ from the "
              "subject chains)\n"
              "  #1 [1] Hello\n"
              "    #3 [3] Re: Hello *\n"
              "  2 messages, 1 chain, longest chain 2, links differ in 1 "
              "message\n");
  }
  r = Run("sqdump", {"low"});
  EXPECT_NE(r.output.find("\n      2 "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("(deleted)"), std::string::npos) << r.output;
  EXPECT_EQ(Run("sqdump", {"-c", "low"}).output, "low: 2 messages, valid\n");

  // A damaged area fails the check.
  std::string header = ReadFileBytes(dir_.Join("low.jhr"));
  header[area.messages[0].header_offset] = 'j';
  WriteFileBytes(dir_.Join("low.jhr"), header);
  r = Run("sqdump", {"-c", "low"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output.substr(0, 24), "message 1: bad header at");
}

TEST_F(JamProgramsTest, DifferingLinksAreWhatSkeindoChanges) {
  // Random JAM areas with reply trees, deleted messages and a base number:
  // the count of messages whose links differ, by subject chains and by reply
  // trees (-M), must be what skeindo, plain and -m, changes; nothing differs
  // afterwards.
  WriteFileBytes(dir_.Join("fido.cfg"),
                 "EchoArea JAM.AREA " + dir_.Join("jam") + " -b Jam\n");
  const struct {
    const char* seed;
    std::vector<std::string> skeindo_options, sqdump_options;
  } cases[] = {
      // --fidoconfig compares whole subjects: sqdump is told so.
      {"1", {}, {"-s", "72"}},
      {"2", {"-m"}, {"-M", "-s", "72"}},
      {"3", {"-m", "-s40"}, {"-M", "-s", "40"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    ProgramResult r = Run("sqgen", {"-F", "jam", "-N", "50", "-D", "10", "-n",
                                    "300", "-s", c.seed, "-p", "30", "-b",
                                    "30", "--trees", "-o", "-x", "jam"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    auto differing = [&] {
      std::vector<std::string> args = c.sqdump_options;
      args.insert(args.end(), {"-S", "-T", "jam"});
      const std::string line = Run("sqdump", args).output;
      const std::vector<std::string> messages = Column(line, 1);
      const std::vector<std::string> count = Column(line, 4);
      return std::make_pair(messages.empty() ? "?" : messages[0],
                            count.empty() ? "?" : count[0]);
    };
    const auto [messages, before] = differing();
    EXPECT_NE(before, "0");

    std::vector<std::string> args = c.skeindo_options;
    args.push_back("--fidoconfig=" + dir_.Join("fido.cfg"));
    r = Run("skeindo", args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("Linking JAM.AREA: " + before + " of " + messages +
                            "\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(differing().second, "0");
  }
}

TEST_F(JamProgramsTest, FormatOptionsAreChecked) {
  EXPECT_EQ(Run("sqgen", {"-F", "opus", "A"}).exit_code, 2);
  const ProgramResult r = Run("sqgen", {"-D", "5", "A"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.output.substr(0, 24), "sqgen: -D needs -F jam\nu");
  EXPECT_EQ(Run("sqgen", {"-F", "jam", "-N", "x", "A"}).exit_code, 2);

  // Lower-case names, as the husky tools write them.
  ASSERT_EQ(Run("sqgen", {"-F", "jam", "-l", "-n", "5", "low"}).exit_code, 0);
  for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) {
    EXPECT_TRUE(FileExists(dir_.Join(std::string("low") + ext))) << ext;
  }
  EXPECT_EQ(Run("sqdump", {"-c", "low"}).output, "low: 5 messages, valid\n");

  // Subjects past 72 bytes: JAM only.
  WriteFileBytes(dir_.Join("long.txt"), "1\t" + std::string(100, 'L') +
                                            "\t0\t0\n");
  const ProgramResult squish = Run("sqgen", {"-m", "long.txt", "SQ"});
  EXPECT_EQ(squish.exit_code, 1);
  EXPECT_EQ(squish.output,
            "sqgen: long.txt: line 1: subject longer than 72 bytes\n");
  ASSERT_EQ(Run("sqgen", {"-F", "jam", "-m", "long.txt", "JM"}).exit_code, 0);
  JamArea area;
  std::string error;
  ASSERT_TRUE(ReadJamArea(dir_.Join("JM"), &area, &error)) << error;
  ASSERT_EQ(area.messages.size(), 1u);
  EXPECT_EQ(area.messages[0].subject, std::string(100, 'L'));
}

}  // namespace
}  // namespace test
}  // namespace skeindo
