// Runs nobody watches: a console reader that goes away, special and locked
// files, a -k list that must survive a failed area, files saved with a
// byte-order mark, a log that cannot be opened, and the dry run.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace skeindo {
namespace test {
namespace {

using UnattendedTest = SkeindoTest;

TEST_F(UnattendedTest, ReaderThatLeavesEarlyDoesNotEndTheRun) {
  Write("HALVERN.CFG",
        "LogFile skeindo.log\nEchoArea A a\nEchoArea B b\nEchoArea C c\n");
  for (const char* name : {"a", "b", "c"}) MakeArea(name, Pair());
  Write("list", "A\nB\nC\n");
  // The console is a pipe nobody reads: every console write fails.
  EXPECT_EQ(RunProgramReaderGone(ProgramPath("skeindo"), {"-klist"},
                                 dir_.path()),
            1);
  ExpectMatches(Log(), LogPattern({"Begin, Skeindo v1.1\n", "Linking areas\n",
                                   "Linking A: 2 of 2\n", "Linking B: 2 of 2\n",
                                   "Linking C: 2 of 2\n",
                                   "End, Skeindo v1.1\n"}));
  EXPECT_FALSE(FileExists(Path("list")));
}

// A FIFO without a writer and a device that reads for ever, as the list and
// as an Include: refused at once, the list argument taken as a tag.
TEST_F(UnattendedTest, SpecialFilesAreRefusedNotWaitedFor) {
  const bool windows = WindowsBuild();
  std::vector<std::pair<std::string, std::string>> specials = {
      {DeviceName(), windows ? "1" : "6"}};
  if (MakeFifo(Path("fifo"))) specials.push_back({"fifo", "6"});
  MakeArea("a", Pair());
  for (const auto& special : specials) {
    SCOPED_TRACE(special.first);
    Write("HALVERN.CFG",
          "EchoArea A a\nInclude " + special.first + "\nLogLevel 3\n");
    const std::string refused =
        "\r! Cannot open file " + special.first + " (" + special.second + ")\n";
    // The list argument names no area as a tag.
    ProgramResult r = Run({"-f", special.first});
    EXPECT_EQ(r.output, std::string(kBanner) + refused);
    EXPECT_EQ(r.exit_code, 0);
    // The rest of the configuration was read.
    r = Run({"-q"});
    EXPECT_EQ(r.exit_code, 1);
    MakeArea("a", Pair());
  }
  if (specials.size() > 1) {
    // -k deletes no list that was taken as a tag.
    Write("HALVERN.CFG", "EchoArea A a\n");
    EXPECT_EQ(Run({"-q", "-kfifo"}).exit_code, 0);
    EXPECT_TRUE(FileExists(Path("fifo")));
  }
}

// With -k the list is the next run's work: an area that could not be linked
// keeps it, with a line that says why. Tags the configuration does not know
// do not count.
TEST_F(UnattendedTest, ListIsKeptWhileAnAreaCannotBeLinked) {
  Write("HALVERN.CFG",
        "LogFile skeindo.log\nEchoArea FIRST first\nEchoArea HELD held\n"
        "EchoArea GONE gone\nEchoArea LAST last\n");
  for (const char* name : {"first", "held", "last"}) MakeArea(name, Pair());
  Write("list", "FIRST\nHELD\nGONE\nUNKNOWN\nLAST\n");
  // GONE has no files yet: an empty area, which does not keep the list.
  const std::string kept = "! List file list kept: 1 area(s) could not be linked\n";
  {
    HeldFile held(*this, "held.SQD");
    ASSERT_TRUE(held.WaitHeld());
    const ProgramResult r = Run({"-k", "list"});
    EXPECT_EQ(r.output, std::string(kBanner) +
                            "\rLinking areas\n"
                            "\rLinking FIRST: 2 of 2\n"
                            "\rLinking GONE\r! Cannot open file gone.SQD (2)\n"
                            "\rLinking HELD\r! Cannot open file held.SQD (32)\n"
                            "\rLinking LAST: 2 of 2\n"
                            "\r" + kept);
    EXPECT_EQ(r.exit_code, 4);
  }
  EXPECT_TRUE(FileExists(Path("list")));
  ExpectMatches(Log(), LogPattern({"Begin, Skeindo v1.1\n", "Linking areas\n",
                                   "Linking FIRST: 2 of 2\n",
                                   "! Cannot open file gone.SQD (2)\n",
                                   "! Cannot open file held.SQD (32)\n",
                                   "Linking LAST: 2 of 2\n", kept,
                                   "End, Skeindo v1.1\n"}));

  // The next run links what was left and deletes the list.
  MakeArea("gone", Pair());
  const ProgramResult r = Run({"-q", "-k", "list"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(FileExists(Path("list")));
  EXPECT_EQ(Run({"-q"}).exit_code, 0);  // every area linked
}

TEST_F(UnattendedTest, ByteOrderMarkAtTheStartIsPassedOver) {
  const std::string mark = "\xEF\xBB\xBF";
  Write("HALVERN.CFG", mark + "EchoArea A a\r\nInclude more.cfg\r\n");
  Write("more.cfg", mark + "EchoArea B b\r\n");
  Write("list", mark + "B\r\nA\r\n");
  MakeArea("a", Pair());
  MakeArea("b", Pair());
  const ProgramResult r = Run({"-flist"});
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\rLinking areas\n"
                          "\rLinking A: 2 of 2\n"
                          "\rLinking B: 2 of 2\n");
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(UnattendedTest, LogFileMessageEndsItsLine) {
  Write("HALVERN.CFG", "LogFile no-such-folder/skeindo.log\nEchoArea A a\n");
  MakeArea("a", Pair());
  const ProgramResult r = Run({});
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\r! Cannot open log file: "
                          "no-such-folder/skeindo.log\n"
                          "\rLinking areas\n"
                          "\rLinking A: 2 of 2\n");
  EXPECT_EQ(r.exit_code, 4);  // the run went unrecorded
}

// A script must learn when a run left work undone: a locked area, an area
// with one of its files missing or a log that cannot be written ends with 4,
// whether or not another area changed; 4 wins over 1. An area none of whose
// files exists yet is empty, not undone: a tosser creates a base with its
// first message.
TEST_F(UnattendedTest, IncompleteRunEndsWithStatusFour) {
  struct Case {
    const char* label;
    const char* config;
    bool held;  // held.SQD is held open by another program
    int status;
  } cases[] = {
      {"locked area alone", "EchoArea SAME same\nEchoArea HELD held\n", true,
       4},
      {"locked area and a change", "EchoArea PAIR pair\nEchoArea HELD held\n",
       true, 4},
      {"area without files alone", "EchoArea SAME same\nEchoArea GONE gone\n",
       false, 0},
      {"area without files and a change",
       "EchoArea PAIR pair\nEchoArea GONE gone\n", false, 1},
      {"index missing beside its data file",
       "EchoArea SAME same\nEchoArea HALF half\n", false, 4},
      {"data file missing beside its index",
       "EchoArea SAME same\nEchoArea BARE bare\n", false, 4},
      {"log that cannot be opened alone",
       "LogFile no-such-folder/x.log\nEchoArea SAME same\n", false, 4},
      {"log that cannot be opened and a change",
       "LogFile no-such-folder/x.log\nEchoArea PAIR pair\n", false, 4},
      {"everything done, a change", "EchoArea PAIR pair\n", false, 1},
      {"everything done, no change", "EchoArea SAME same\n", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MakeArea("same", Distinct(2));
    MakeArea("pair", Pair());
    MakeArea("held", Pair());
    MakeArea("half", Pair());
    std::filesystem::remove(Path("half.SQI"));
    MakeArea("bare", Pair());
    std::filesystem::remove(Path("bare.SQD"));
    // The holder's signal files of the case before must not answer for it.
    std::filesystem::remove(Path("held.SQD.ready"));
    std::filesystem::remove(Path("held.SQD.release"));
    Write("HALVERN.CFG", c.config);
    ProgramResult r;
    if (c.held) {
      HeldFile held(*this, "held.SQD");
      ASSERT_TRUE(held.WaitHeld());
      r = Run({"-q"});
    } else {
      r = Run({"-q"});
    }
    EXPECT_EQ(r.exit_code, c.status);
  }
}

// The dry run against a real run of the same areas: an area that would
// change, one already linked, a damaged one and one without files.
class DryRunTest : public SkeindoTest {
 protected:
  void SetUp() override {
    Write("HALVERN.CFG",
          "LogFile skeindo.log\nEchoArea CHANGED changed\nEchoArea SAME same\n"
          "EchoArea DAMAGED damaged\nEchoArea MISSING missing\n");
    MakeArea("changed", Pair());
    MakeArea("same", Distinct(3));
    MakeArea("damaged", Pair());
    // The first frame's id, right after the 256-byte base header.
    std::string damaged = ReadFileBytes(Path("damaged.SQD"));
    damaged[256] = 'X';
    Write("damaged.SQD", damaged);
    Write("list", "CHANGED\nSAME\nDAMAGED\nMISSING\n");
    for (const char* name : {"changed", "same", "damaged"}) {
      for (const char* extension : {".SQD", ".SQI"}) {
        const std::string file = std::string(name) + extension;
        Age(file);
        bytes_[file] = ReadFileBytes(Path(file));
        times_[file] = WriteTime(file);
      }
    }
  }

  void ExpectBasesUntouched() {
    for (const auto& file : bytes_) {
      SCOPED_TRACE(file.first);
      EXPECT_EQ(ReadFileBytes(Path(file.first)), file.second);
      EXPECT_EQ(WriteTime(file.first), times_[file.first]);
    }
  }

  std::map<std::string, std::string> bytes_;
  std::map<std::string, std::filesystem::file_time_type> times_;
};

constexpr char kDryRun[] = "Dry run: only the log is written\n";

TEST_F(DryRunTest, WritesNothingButTheLogAndCountsAsARealRun) {
  const std::string areas =
      "\rLinking areas\n"
      "\rLinking CHANGED: 2 of 2\n"
      "\rLinking DAMAGED\r! Message base of DAMAGED is damaged\n"
      "\rLinking MISSING\r! Cannot open file missing.SQD (2)\n"
      "\rLinking SAME: 0 of 3\n"
      "\r! List file list kept: 1 area(s) could not be linked\n";
  const ProgramResult dry = Run({"-n", "-k", "list"});
  EXPECT_EQ(dry.output, std::string(kBanner) + kDryRun + areas);
  EXPECT_EQ(dry.exit_code, 4);
  ExpectBasesUntouched();
  EXPECT_TRUE(FileExists(Path("list")));
  ExpectMatches(Log(), LogPattern({"Begin, Skeindo v1.1\n",
                                   "Dry run: only the log is written\n",
                                   "Linking areas\n", "Linking CHANGED: 2 of 2\n",
                                   "! Message base of DAMAGED is damaged\n",
                                   "! Cannot open file missing.SQD (2)\n",
                                   "! List file list kept: 1 area(s) could not "
                                   "be linked\n",
                                   "End, Skeindo v1.1\n"}));

  // A real run says the same, and does it.
  const ProgramResult real = Run({"-k", "list"});
  EXPECT_EQ(real.output, std::string(kBanner) + areas);
  EXPECT_EQ(real.exit_code, 4);
  EXPECT_NE(ReadFileBytes(Path("changed.SQD")), bytes_["changed.SQD"]);

  // Nothing left to change and nothing failing: a dry run gives 0 and still
  // deletes no list.
  Write("HALVERN.CFG", "EchoArea CHANGED changed\n");
  const ProgramResult after = Run({"-q", "-n", "-k", "list"});
  EXPECT_EQ(after.exit_code, 0);
  EXPECT_TRUE(FileExists(Path("list")));
}

TEST_F(DryRunTest, ShowsAreaCommandsWithoutRunningThem) {
  Write("HALVERN.CFG", "EchoArea CHANGED changed\nEchoArea SAME same\n");
  ProgramResult r = Run({"-n", "-!", "record_args", "record.txt", "%a"});
  EXPECT_EQ(r.output,
            std::string(kBanner) + kDryRun +
                "\rRunning script\n"
                "Dry run, command not run: record_args record.txt CHANGED\n"
                "Dry run, command not run: record_args record.txt SAME\n");
  EXPECT_EQ(r.exit_code, 0);

  r = Run({"-n", "-!+", "record_args", "record.txt", "%a"});
  EXPECT_EQ(r.output,
            std::string(kBanner) + kDryRun +
                "\rLinking areas\n"
                "Dry run, command not run: record_args record.txt CHANGED\n"
                "\rLinking CHANGED: 2 of 2\n"
                "Dry run, command not run: record_args record.txt SAME\n"
                "\rLinking SAME: 0 of 3\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(FileExists(Path("record.txt")));
  ExpectBasesUntouched();
}

}  // namespace
}  // namespace test
}  // namespace skeindo
