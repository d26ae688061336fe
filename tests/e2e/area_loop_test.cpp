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

// Two messages that form a chain once linked.
std::vector<SquishMessage> Pair() {
  std::vector<SquishMessage> messages = Distinct(2);
  messages[0].subject = messages[1].subject = "Pair";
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
  EXPECT_EQ(r.exit_code, 1);
  ExpectMatches(Log(), LogPattern({"Begin, Skeindo v1.1\n", "Linking areas\n",
                                   "! Error reading file empty.SQD\n",
                                   "! Cannot open file missing.SQD (2)\n",
                                   "Linking " + good + ": 2 of 2\n",
                                   "End, Skeindo v1.1\n"}));
  EXPECT_EQ(ReadFileBytes(Path("empty.SQD")), "");
}

// Runs hold_lock on a data file in the background: it takes the file as
// Skeindo would, says so, waits for `wait_for` to exist, then holds on for
// hold_ms more.
class LockHolder {
 public:
  LockHolder(const std::string& file, const std::string& ready,
             const std::string& wait_for, int hold_ms)
      : ready_(ready) {
    thread_ = std::thread([=] {
      result_ =
          RunProgram(ProgramPath("hold_lock"),
                     {file, ready, wait_for, std::to_string(hold_ms)}, "");
    });
  }
  ~LockHolder() { Join(); }
  // Waits until the helper holds the file (false after 30 s).
  bool WaitHeld() {
    for (int i = 0; i < 3000 && !FileExists(ready_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return FileExists(ready_);
  }
  const ProgramResult& Join() {
    if (thread_.joinable()) thread_.join();
    return result_;
  }

 private:
  std::string ready_;
  std::thread thread_;
  ProgramResult result_;
};

TEST_F(AreaLoopTest, DataFileHeldBrieflyIsLinkedAfterRetries) {
  Write("HALVERN.CFG", "LogFile skeindo.log\nEchoArea HELD held\n");
  MakeArea("held", Pair());
  // Held until Skeindo has begun its run (its log exists), then 0.5 s more.
  LockHolder holder(Path("held.SQD"), Path("held.ready"), Path("skeindo.log"),
                    500);
  ASSERT_TRUE(holder.WaitHeld());
  const ProgramResult r = Run({});
  EXPECT_EQ(holder.Join().exit_code, 0);
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\rLinking areas\n"
                          "\rLinking HELD: 2 of 2\n");
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(AreaLoopTest, DataFileHeldThroughoutIsSkipped) {
  Write("HALVERN.CFG",
        "EchoArea FIRST first\nEchoArea HELD held\nEchoArea LAST last\n");
  MakeArea("first", Pair());
  MakeArea("held", Pair());
  MakeArea("last", Pair());
  const std::string before = ReadFileBytes(Path("held.SQD"));
  ProgramResult r;
  {
    LockHolder holder(Path("held.SQD"), Path("held.ready"), Path("release"), 0);
    ASSERT_TRUE(holder.WaitHeld());
    r = Run({});
    Write("release", "");
  }
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\rLinking areas\n"
                          "\rLinking FIRST: 2 of 2\n"
                          "\rLinking HELD"
                          "\r! Cannot open file held.SQD (32)\n"
                          "\rLinking LAST: 2 of 2\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(ReadFileBytes(Path("held.SQD")), before);
}

}  // namespace
}  // namespace test
}  // namespace skeindo
