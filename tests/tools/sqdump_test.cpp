// sqdump's options, run as a program on areas written by sqgen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace skeindo {
namespace test {
namespace {

// Console output without the CR that a Windows C runtime puts before "\n".
std::string Lines(const std::string& output) {
  std::string text;
  for (char c : output) {
    if (c != '\r') text += c;
  }
  return text;
}

class SqdumpTest : public ::testing::Test {
 protected:
  // Writes area `base` from manifest lines (umsgid, subject, reply-to,
  // first-reply, tab-separated) with its frames shuffled.
  void Generate(const std::string& base, const std::string& manifest) {
    WriteFileBytes(dir_.Join(base + ".manifest"), manifest);
    const ProgramResult r =
        RunProgram(ProgramPath("sqgen"), {"-x", "-m", base + ".manifest", base},
                   dir_.path());
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }

  ProgramResult Sqdump(const std::vector<std::string>& args) {
    ProgramResult r = RunProgram(ProgramPath("sqdump"), args, dir_.path());
    r.output = Lines(r.output);
    return r;
  }

  // The count of messages whose links differ that "sqdump -S -T" gives for
  // area "random" with the options given.
  std::string Differing(const std::vector<std::string>& options) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-S", "-T", "random"});
    const std::string line = Sqdump(args).output;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t end;
         (end = line.find_first_of("\t\n", start)) != std::string::npos;
         start = end + 1) {
      fields.push_back(line.substr(start, end - start));
    }
    return fields.size() == 6 ? fields[4] : "(" + line + ")";
  }

  ScopedTempDir dir_;
};

TEST_F(SqdumpTest, ThreadViewSummaryAndTabsOfKnownAreas) {
  Generate("local",
           "1\tMeeting on Friday\t0\t0\n"
           "2\tRe: Meeting on Friday\t0\t0\n"
           "3\tLost keys in the car\t0\t0\n"
           "4\tRe^2: Meeting on Friday\t2\t0\n"
           "5\tRe[3]: Lost keys in the bus\t77\t0\n");
  Generate("linked",
           "8\tHello\t0\t9\n"
           "9\tRe: Hello\t8\t0\n");
  const struct {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{"-t", "local.SQD"},
       "local (#message [umsgid] subject; * links differ from the subject "
       "chains)\n"
       "  #1 [1] Meeting on Friday *\n"
       "  #2 [2] Re: Meeting on Friday *\n"
       "    #4 [4] Re^2: Meeting on Friday\n"
       "  #3 [3] Lost keys in the car *\n"
       "  #5 [5] Re[3]: Lost keys in the bus * (reply to 77, not in the "
       "area)\n"
       "  5 messages, 4 chains, longest chain 2, links differ in 4 "
       "messages\n"},
      // With 20 characters compared the lost keys are two subjects.
      {{"-S", "-s", "20", "local", "linked.SQI"},
       "local: 5 messages, 4 chains, longest chain 2, links differ in 3 "
       "messages\n"
       "linked: 2 messages, 1 chain, longest chain 2, links differ in 0 "
       "messages\n"},
      {{"-S", "-T", "-s20", "local"}, "local\t5\t4\t2\t3\t0\n"},
      {{"-t", "-T", "linked"},
       "linked\t1\t0\t1\t8\t0\t9\t0\t9\tHello\n"
       "linked\t1\t1\t2\t9\t8\t0\t8\t0\tRe: Hello\n"},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    SCOPED_TRACE(label);
    const ProgramResult r = Sqdump(c.args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, c.output);
  }
  // The message list keeps its tab-separated form: number, umsgid first.
  EXPECT_EQ(Sqdump({"-T", "linked"}).output.substr(0, 4), "1\t8\t");
}

TEST_F(SqdumpTest, DifferingLinksAreWhatSkeindoChanges) {
  // Awkward random areas at four link settings: sqdump's count of messages
  // whose links differ must be skeindo's count of changed messages, and
  // nothing may differ afterwards.
  const struct {
    const char* seed;
    std::vector<std::string> skeindo_options, sqdump_options;
  } cases[] = {
      {"1", {}, {}},
      {"2", {"-s40"}, {"-s", "40"}},
      {"3", {"-s6", "-p"}, {"-s6", "-p"}},
      // Whole subjects, as a --fidoconfig run compares them.
      {"4", {"-s72"}, {"-H"}},
  };
  WriteFileBytes(dir_.Join("HALVERN.CFG"), "EchoArea RANDOM random\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    ProgramResult r = RunProgram(ProgramPath("sqgen"),
                                 {"-n", "300", "-s", c.seed, "-p", "30", "-b",
                                  "30", "-o", "-x", "random"},
                                 dir_.path());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string differing = Differing(c.sqdump_options);
    EXPECT_NE(differing, "0");

    r = RunProgram(ProgramPath("skeindo"), c.skeindo_options, dir_.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(
        Lines(r.output).find("Linking RANDOM: " + differing + " of 300\n"),
        std::string::npos)
        << r.output;
    EXPECT_EQ(Differing(c.sqdump_options), "0");
  }
}

TEST_F(SqdumpTest, UsageErrorsAndUnreadableAreas) {
  Generate("one", "1\tHello\t0\t0\n");
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"one", "one"}, 2},            // several areas only with -t or -S
      {{"-t", "-s", "x", "one"}, 2},  // a link length must be a number
      {{"-S", "one", "none"}, 1},     // the readable one is still shown
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    EXPECT_EQ(Sqdump(c.args).exit_code, c.status);
  }
  const ProgramResult r = Sqdump({"-S", "one", "none"});
  EXPECT_EQ(r.output.find("one: 1 message, 1 chain"), 0u) << r.output;
}

}  // namespace
}  // namespace test
}  // namespace skeindo
