// Runs killed at random moments (SIGKILL: no handler, no clean-up) while they
// link many large areas, Squish and (a series of its own) JAM, and killed in
// the middle of an area's write-back until one area has been cut midway.
// Afterwards every link field of every frame or header holds its old value
// or its new one, no other byte has changed, and the next run completes the
// linking exactly. The figures are printed at the end.
//
// The default is a few kills; a longer series:
//   SKEINDO_KILL_TRIALS=200 build/native/bin/reliability_tests
//       --gtest_filter='InterruptedRun.*'
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
// Kills aimed at an area's write-back, at most, until one cuts an area
// midway.
constexpr int kAimedKills = 20;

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

// The figures of a series of killed runs.
struct Figures {
  int kills = 0;
  int killed_before_end = 0;
  int areas_cut_midway = 0;  // some link fields written, not all
  int torn = 0;              // link fields neither old nor new
  std::size_t outside = 0;   // bytes changed outside the link fields
};

// Judges the areas after a killed run (every link field at `fields` of each
// frame or header old or new, nothing else changed), adding to the figures,
// then checks that the next run completes the linking.
void JudgeKilledRun(const ScopedTempDir& dir, const std::vector<TestArea>& areas,
                    const std::vector<AreaPrediction>& expected,
                    const std::vector<std::string>& args,
                    const std::vector<std::size_t>& fields, Figures* figures) {
  ++figures->kills;
  bool unfinished = false;
  for (std::size_t a = 0; a < areas.size(); ++a) {
    const std::string after = ReadData(areas[a]);
    const std::string& before = areas[a].data;
    const std::string& done = expected[a].data_after;
    if (after != done) unfinished = true;
    if (after != before && after != done) ++figures->areas_cut_midway;
    figures->outside += BytesChangedOutside(before, after, expected[a].writable);
    for (std::uint32_t offset : areas[a].frame_offsets) {
      for (std::size_t field : fields) {
        const std::uint32_t now = Le32(after, offset + field);
        if (now != Le32(before, offset + field) &&
            now != Le32(done, offset + field)) {
          ++figures->torn;
        }
      }
    }
  }
  if (unfinished) ++figures->killed_before_end;

  const ProgramResult next = RunSkeindo(dir.path(), args);
  EXPECT_TRUE(next.exit_code == 0 || next.exit_code == 1) << next.output;
  for (std::size_t a = 0; a < areas.size(); ++a) {
    EXPECT_TRUE(ReadData(areas[a]) == expected[a].data_after) << areas[a].tag;
  }
}

// The place in the area's file of the first link field that linking
// changes: the write-back goes front to back, so this one is written first.
std::size_t FirstChangedField(const TestArea& area,
                              const AreaPrediction& expected,
                              const std::vector<std::size_t>& fields) {
  std::size_t first = area.data.size();
  for (std::uint32_t offset : area.frame_offsets) {
    for (std::size_t field : fields) {
      const std::size_t at = offset + field;
      if (at < first &&
          Le32(area.data, at) != Le32(expected.data_after, at)) {
        first = at;
      }
    }
  }
  return first;
}

// Kills the run the moment the 4 bytes at `at` of the file at `path` no
// longer hold `was` (at the latest after `limit`).
void KillWhenChanged(StartedProgram run, const std::string& path,
                     std::size_t at, std::uint32_t was,
                     std::chrono::microseconds limit) {
  std::ifstream file;
  file.rdbuf()->pubsetbuf(nullptr, 0);  // every read from the file itself
  file.open(path, std::ios::binary);
  const auto end = std::chrono::steady_clock::now() + limit;
  char bytes[4];
  while (std::chrono::steady_clock::now() < end) {
    file.clear();
    file.seekg(static_cast<std::streamoff>(at));
    if (file.read(bytes, 4) && Le32(std::string(bytes, 4), 0) != was) break;
  }
  KillProgram(run);
}

// Kills runs of `args` in dir at random moments over the areas' files, then
// checks every link field (at `fields` of each frame or header) and the next
// run. Random moments seldom fall into the short write-back of an area, so
// further runs are killed the moment an area's first changed link field
// shows in its file, until an area has been cut midway: its fields then are
// part old, part new. `what` names the series in the figures.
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
  Figures figures;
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
    JudgeKilledRun(dir, areas, expected, args, fields, &figures);
  }

  const int random_cut_midway = figures.areas_cut_midway;
  int aimed = 0;
  for (; figures.areas_cut_midway == 0 && aimed < kAimedKills; ++aimed) {
    SCOPED_TRACE("aimed kill " + std::to_string(aimed));
    const std::size_t a = static_cast<std::size_t>(aimed) % areas.size();
    const std::size_t at = FirstChangedField(areas[a], expected[a], fields);
    ASSERT_LT(at, areas[a].data.size()) << areas[a].tag << " changes nothing";
    for (const TestArea& area : areas) WriteTestArea(area);
    const StartedProgram run = StartProgram(ProgramPath("skeindo"), args, dir.path());
    KillWhenChanged(run, DataPath(areas[a]), at, Le32(areas[a].data, at),
                    std::chrono::microseconds(run_us * 4));
    JudgeKilledRun(dir, areas, expected, args, fields, &figures);
  }
  EXPECT_EQ(figures.torn, 0);
  EXPECT_EQ(figures.outside, 0u);
  EXPECT_GT(figures.areas_cut_midway, 0) << "no area was cut midway";
  std::printf(
      "%s: %d kills (%d at random moments, %d aimed) over a %lld ms run of "
      "%zu areas of %u messages; %d before the run ended, %d areas cut "
      "midway (%d by the random kills); %d link fields neither old nor new, "
      "%zu bytes changed outside link fields; every next run completed\n",
      what, figures.kills, trials, aimed,
      static_cast<long long>(run_us / 1000), areas.size(),
      static_cast<unsigned>(kMessages), figures.killed_before_end,
      figures.areas_cut_midway, random_cut_midway, figures.torn,
      figures.outside);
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
