// The per-area loop of the real binary: status lines, the log, file times,
// failures of single areas, and data files held by another process.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace skeindo {
namespace test {
namespace {

// 20 messages of which 3 share a subject: linking them changes those 3.
std::vector<SquishMessage> ThreeOfTwenty() {
  std::vector<SquishMessage> messages = Distinct(20);
  for (int i : {4, 9, 15}) messages[i].subject = "Shared subject";
  return messages;
}

using AreaLoopTest = SkeindoTest;

TEST_F(AreaLoopTest, OnlyTheChangedAreaIsLoggedAndStamped) {
  Write("HALVERN.CFG",
        "LogFile skeindo.log\n"
        "EchoArea AREA.A a\n"
        "EchoArea AREA.B b\n"
        "EchoArea AREA.C c\n");
  MakeArea("a", Distinct(5));
  MakeArea("b", ThreeOfTwenty());
  MakeArea("c", {});
  for (const char* name : {"a.SQD", "b.SQD", "c.SQD", "b.SQI"}) Age(name);
  const auto a_time = WriteTime("a.SQD");
  const auto b_time = WriteTime("b.SQD");
  const auto c_time = WriteTime("c.SQD");
  const auto b_index_time = WriteTime("b.SQI");

  ProgramResult r = Run({});
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\rLinking areas\n"
                          "\rLinking AREA.A: 0 of 5\n"
                          "\rLinking AREA.B: 3 of 20\n"
                          "\rLinking AREA.C: 0 of 0\n");
  EXPECT_EQ(r.exit_code, 1);
  ExpectMatches(
      Log(), LogPattern({"Begin, Skeindo v1.1\n", "Linking areas\n",
                         "Linking AREA.B: 3 of 20\n", "End, Skeindo v1.1\n"}));
  EXPECT_EQ(WriteTime("a.SQD"), a_time);
  EXPECT_EQ(WriteTime("c.SQD"), c_time);
  EXPECT_GT(WriteTime("b.SQD"), b_time + std::chrono::hours(24));
  EXPECT_EQ(WriteTime("b.SQI"), b_index_time);

  // Nothing is left to change; quiet, the log still gets the run.
  Age("b.SQD");
  const auto b_aged = WriteTime("b.SQD");
  const std::string first_log = Log();
  r = Run({"-q"});
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(WriteTime("b.SQD"), b_aged);
  const std::string second_log = Log().substr(first_log.size());
  ExpectMatches(second_log,
                LogPattern({"Begin, Skeindo v1.1\n", "Linking areas\n",
                            "End, Skeindo v1.1\n"}));
}

TEST_F(AreaLoopTest, FailedAreasAreSkipped) {
  // The longest tag still gets its whole status line.
  const std::string good(99, 'G');
  Write("HALVERN.CFG",
        "LogFile skeindo.log\n"
        "EchoArea EMPTY empty\n"
        "EchoArea MISSING missing\n"
        "EchoArea " +
            good + " good\n");
  Write("empty.SQD", "");
  MakeArea("good", Pair());
  const ProgramResult r = Run({});
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\rLinking areas\n"
                          "\rLinking EMPTY\r! Error reading file empty.SQD\n"
                          "\rLinking MISSING"
                          "\r! Cannot open file missing.SQD (2)\n"
                          "\rLinking " +
                          good + ": 2 of 2\n");
  // Areas left unlinked make the run incomplete, whatever else changed.
  EXPECT_EQ(r.exit_code, 4);
  ExpectMatches(Log(), LogPattern({"Begin, Skeindo v1.1\n", "Linking areas\n",
                                   "! Error reading file empty.SQD\n",
                                   "! Cannot open file missing.SQD (2)\n",
                                   "Linking " + good + ": 2 of 2\n",
                                   "End, Skeindo v1.1\n"}));
  EXPECT_EQ(ReadFileBytes(Path("empty.SQD")), "");
}

TEST_F(AreaLoopTest, DataFileHeldBrieflyIsLinkedAfterRetries) {
  Write("HALVERN.CFG", "LogFile skeindo.log\nEchoArea HELD held\n");
  MakeArea("held", Pair());
  HeldFile held(*this, "held.SQD");
  ASSERT_TRUE(held.WaitHeld());
  // Let go 0.5 s after Skeindo has begun its run (its log exists): its
  // first attempts to open the data file fall into that time.
  std::thread releaser([&] {
    for (int i = 0; i < 3000 && !FileExists(Path("skeindo.log")); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    held.Release();
  });
  const ProgramResult r = Run({});
  releaser.join();
  EXPECT_EQ(held.Release(), 0);
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\rLinking areas\n"
                          "\rLinking HELD: 2 of 2\n");
  EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
}  // namespace test
}  // namespace skeindo
