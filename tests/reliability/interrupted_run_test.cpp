// Runs killed at random moments (SIGKILL: no handler, no clean-up) while they
// link many large areas, Squish and (a series of its own) JAM. Afterwards
// every link field of every frame or header holds its old value or its new
// one, no other byte has changed, and the next run completes the linking
// exactly. The figures are printed at the end.
//
// The default is a few kills; a longer series:
//   SKEINDO_KILL_TRIALS=200 build/native/bin/reliability_tests
//       --gtest_filter='InterruptedRun.*'
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/reliability_support.h"

namespace skeindo {
namespace test {
namespace {

constexpr int kAreas = 5;
constexpr std::uint32_t kMessages = 10000;
constexpr std::size_t kReplyTo = 202;
constexpr std::size_t kFirstReply = 206;
constexpr std::size_t kJamReplyTo = 24;
constexpr std::size_t kJamReply1st = 28;
constexpr std::size_t kJamReplyNext = 32;

std::uint32_t Le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  }
  return v;
}

int Trials() {
  const char* text = std::getenv("SKEINDO_KILL_TRIALS");
  const int trials = text != nullptr ? std::atoi(text) : 0;
  return trials > 0 ? trials : 8;
}

// Kills runs of `args` in dir at random moments over the areas' files, then
// checks every link field (at `fields` of each frame or header) and the next
// run. `what` names the series in the figures.
void KillSeries(const char* what, const ScopedTempDir& dir,
                const std::vector<TestArea>& areas,
                const std::vector<AreaPrediction>& expected,
                const std::vector<std::string>& args,
                const std::vector<std::size_t>& fields) {
  // How long a whole run takes, to spread the kills over it.
  for (const TestArea& area : areas) WriteTestArea(area);
  const auto start = std::chrono::steady_clock::now();
  const int status = RunSkeindo(dir.path(), args).exit_code;
  const auto run_us = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  ASSERT_EQ(status, 1);

  std::mt19937 random(2024);
  int kills = 0, killed_before_end = 0, areas_cut_midway = 0, torn = 0;
  std::size_t outside = 0;
  const int trials = Trials();
  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    for (const TestArea& area : areas) WriteTestArea(area);
    // The measured time includes starting and ending the program; the kills
    // go into the first three quarters of it.
    const auto delay = std::chrono::microseconds(
        random() % static_cast<std::uint32_t>(run_us * 3 / 4 + 1));
    const StartedProgram run = StartProgram(ProgramPath("skeindo"), args, dir.path());
    std::this_thread::sleep_for(delay);
    if (!KillProgram(run)) GTEST_SKIP() << "no abrupt kill on this platform";
    ++kills;

    bool unfinished = false;
    for (std::size_t a = 0; a < areas.size(); ++a) {
      const std::string after = ReadData(areas[a]);
      const std::string& before = areas[a].data;
      const std::string& done = expected[a].data_after;
      if (after != done) unfinished = true;
      if (after != before && after != done) ++areas_cut_midway;
      outside += BytesChangedOutside(before, after, expected[a].writable);
      for (std::uint32_t offset : areas[a].frame_offsets) {
        for (std::size_t field : fields) {
          const std::uint32_t now = Le32(after, offset + field);
          if (now != Le32(before, offset + field) &&
              now != Le32(done, offset + field)) {
            ++torn;
          }
        }
      }
    }
    if (unfinished) ++killed_before_end;

    const ProgramResult next = RunSkeindo(dir.path(), args);
    EXPECT_TRUE(next.exit_code == 0 || next.exit_code == 1) << next.output;
    for (std::size_t a = 0; a < areas.size(); ++a) {
      EXPECT_TRUE(ReadData(areas[a]) == expected[a].data_after) << areas[a].tag;
    }
  }
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(outside, 0u);
  std::printf(
      "%s: %d kills over a %lld ms run of %zu areas of %u "
      "messages; %d before the run ended, %d areas cut midway; %d link "
      "fields neither old nor new, %zu bytes changed outside link fields; "
      "every next run completed\n",
      what, kills, static_cast<long long>(run_us / 1000), areas.size(),
      static_cast<unsigned>(kMessages), killed_before_end, areas_cut_midway,
      torn, outside);
}

TEST(InterruptedRun, EveryLinkFieldIsOldOrNewAndTheNextRunCompletes) {
  ScopedTempDir dir;
  std::vector<TestArea> areas;
  std::vector<AreaPrediction> expected;
  for (int i = 0; i < kAreas; ++i) {
    const std::string tag = "BIG" + std::to_string(i);
    RandomAreaShape shape;
    shape.messages = kMessages;
    shape.seed = static_cast<std::uint32_t>(500 + i);
    shape.body_max = 60;
    areas.push_back(RandomTestArea(tag, dir.Join(tag), shape));
    expected.push_back(
        PredictLinkArea(areas.back().data, areas.back().index, 15, false, true));
    ASSERT_TRUE(expected.back().exact);
  }
  WriteFileBytes(dir.Join("skeindo.cfg"), ConfigText({}, areas));
  KillSeries("interrupted runs", dir, areas, expected, {"-cskeindo.cfg", "-q"},
             {kReplyTo, kFirstReply});
}

// The same for JAM areas, found through a husky-style configuration: the
// three link fields of every header, ReplyNext included.
TEST(InterruptedRun, JamAreasEveryLinkFieldIsOldOrNewAndTheNextRunCompletes) {
  ScopedTempDir dir;
  std::vector<TestArea> areas;
  std::vector<AreaPrediction> expected;
  for (int i = 0; i < kAreas; ++i) {
    const std::string tag = "JAM" + std::to_string(i);
    RandomAreaShape shape;
    shape.messages = kMessages;
    shape.seed = static_cast<std::uint32_t>(700 + i);
    shape.body_max = 60;
    areas.push_back(RandomJamTestArea(tag, dir.Join(tag), shape));
    expected.push_back(
        // --fidoconfig compares whole subjects.
        PredictJamLinkArea(areas.back().data, areas.back().index, 72, false));
    ASSERT_EQ(expected.back().outcome, AreaOutcome::kLinked);
    ASSERT_TRUE(expected.back().exact);
  }
  WriteFileBytes(dir.Join("config"), FidoConfigText({}, areas));
  KillSeries("interrupted JAM runs", dir, areas, expected,
             {"--fidoconfig=config", "-q"},
             {kJamReplyTo, kJamReply1st, kJamReplyNext});
}

}  // namespace
}  // namespace test
}  // namespace skeindo
