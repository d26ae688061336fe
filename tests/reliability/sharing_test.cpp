// Programs sharing the bases: a tosser or editor that holds a data file's
// lock the way the Squish library does (a write lock on byte 0) is waited for
// and then either given way to or reported, without harm to the other areas;
// and two runs of skeindo over the same bases at once both finish, the bases
// end up linked exactly once, and the log keeps every line of both.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/reliability_support.h"

namespace skeindo {
namespace test {
namespace {

class SharingTest : public ::testing::Test {
 protected:
  void MakeAreas(int count, std::uint32_t messages) {
    for (int i = 0; i < count; ++i) {
      const std::string tag = "AREA" + std::to_string(i);
      RandomAreaShape shape;
      shape.messages = messages;
      shape.seed = static_cast<std::uint32_t>(77 + i);
      areas_.push_back(RandomTestArea(tag, dir_.Join(tag), shape));
      WriteTestArea(areas_.back());
      expected_.push_back(
          PredictLinkArea(areas_.back().data, areas_.back().index, 15, false, true));
      ASSERT_TRUE(expected_.back().exact);
    }
    WriteFileBytes(dir_.Join("skeindo.cfg"),
                   ConfigText({"LogFile " + dir_.Join("skeindo.log")}, areas_));
  }

  std::string Linked(std::size_t i) const {
    return "\rLinking " + areas_[i].tag + ": " +
           std::to_string(expected_[i].changed) + " of " +
           std::to_string(areas_[i].messages) + "\n";
  }

  ScopedTempDir dir_;
  std::vector<TestArea> areas_;
  std::vector<AreaPrediction> expected_;
};

TEST_F(SharingTest, LockHeldThroughAllAttemptsIsReportedAndOtherAreasAreLinked) {
  MakeAreas(3, 40);
  SquishLock lock;
  if (!lock.Take(areas_[1].base + ".SQD")) {
    GTEST_SKIP() << "no byte locks on this platform";
  }
  const ProgramResult r = RunSkeindo(dir_.path(), {"-cskeindo.cfg"});
  lock.Release();
  EXPECT_EQ(r.exit_code, 4);  // AREA1 is left for the next run
  EXPECT_EQ(r.output, std::string(kBanner) + "\rLinking areas\n" + Linked(0) +
                          "\rLinking AREA1\r! Cannot open file " +
                          areas_[1].base + ".SQD (32)\n" + Linked(2));
  EXPECT_TRUE(ReadData(areas_[0]) == expected_[0].data_after);
  EXPECT_TRUE(ReadData(areas_[1]) == areas_[1].data);
  EXPECT_TRUE(ReadData(areas_[2]) == expected_[2].data_after);

  // Once the lock is gone the next run links it.
  const ProgramResult again = RunSkeindo(dir_.path(), {"-cskeindo.cfg", "-q"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_TRUE(ReadData(areas_[1]) == expected_[1].data_after);
}

TEST_F(SharingTest, LockLetGoWhileRetryingIsWaitedFor) {
  MakeAreas(2, 40);
  SquishLock lock;
  if (!lock.Take(areas_[0].base + ".SQD")) {
    GTEST_SKIP() << "no byte locks on this platform";
  }
  // The first attempt meets the lock; it is let go well before the seventh
  // attempt, 1.2 s after the first.
  const StartedProgram run =
      StartProgram(ProgramPath("skeindo"), {"-cskeindo.cfg", "-q"}, dir_.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  lock.Release();
  EXPECT_EQ(WaitProgram(run), 1);
  EXPECT_TRUE(ReadData(areas_[0]) == expected_[0].data_after);
  EXPECT_TRUE(ReadData(areas_[1]) == expected_[1].data_after);
  const std::string log = ReadFileBytes(dir_.Join("skeindo.log"));
  EXPECT_EQ(log.find("! "), std::string::npos) << log;
  EXPECT_NE(log.find("Linking AREA0: " + std::to_string(expected_[0].changed)),
            std::string::npos)
      << log;
}

TEST_F(SharingTest, TwoRunsAtOnceBothFinishAndTheLogHoldsEveryLine) {
  MakeAreas(40, 300);
  SquishLock probe;
  if (!probe.Take(areas_[0].base + ".SQD")) {
    GTEST_SKIP() << "no byte locks on this platform";
  }
  probe.Release();
  const StartedProgram first =
      StartProgram(ProgramPath("skeindo"), {"-cskeindo.cfg", "-q"}, dir_.path());
  const StartedProgram second =
      StartProgram(ProgramPath("skeindo"), {"-cskeindo.cfg", "-q"}, dir_.path());
  const int first_status = WaitProgram(first);
  const int second_status = WaitProgram(second);
  EXPECT_TRUE(first_status == 0 || first_status == 1) << first_status;
  EXPECT_TRUE(second_status == 0 || second_status == 1) << second_status;
  EXPECT_TRUE(first_status == 1 || second_status == 1);
  for (std::size_t i = 0; i < areas_.size(); ++i) {
    EXPECT_TRUE(ReadData(areas_[i]) == expected_[i].data_after) << areas_[i].tag;
  }

  // Each run writes an empty line, then its lines, each whole: "Begin",
  // "Linking areas", one line per area it changed, "End". Each area was
  // changed by one run, by all its messages' worth of changes.
  std::string log = ReadFileBytes(dir_.Join("skeindo.log"));
  std::string text;
  for (char c : log) {
    if (c != '\r') text += c;
  }
  std::map<std::string, int> seen;
  int empty = 0;
  std::istringstream lines(text);
  const std::regex prefixed("[0-3][0-9] [A-Z][a-z][a-z] [0-9][0-9]  "
                            "[0-2][0-9]:[0-5][0-9]:[0-5][0-9] (.*)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (line.empty()) {
      ++empty;
    } else if (std::regex_match(line, m, prefixed)) {
      ++seen[m[1]];
    } else {
      ADD_FAILURE() << "torn or foreign line: " << line;
    }
  }
  EXPECT_EQ(empty, 2);
  EXPECT_EQ(seen["Begin, Skeindo v1.1"], 2);
  EXPECT_EQ(seen["Linking areas"], 2);
  EXPECT_EQ(seen["End, Skeindo v1.1"], 2);
  std::size_t lines_seen = 6;
  for (std::size_t i = 0; i < areas_.size(); ++i) {
    const std::string line = "Linking " + areas_[i].tag + ": " +
                             std::to_string(expected_[i].changed) + " of " +
                             std::to_string(areas_[i].messages);
    EXPECT_EQ(seen[line], 1) << line;
    lines_seen += 1;
  }
  std::size_t total = 0;
  for (const auto& s : seen) total += static_cast<std::size_t>(s.second);
  EXPECT_EQ(total, lines_seen) << text;
}

}  // namespace
}  // namespace test
}  // namespace skeindo
