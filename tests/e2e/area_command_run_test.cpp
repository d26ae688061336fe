// -! / -!+ and -f / -k through the real binary.
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace skeindo {
namespace test {
namespace {

// The areas are configured as CC, AA, BB, out of tag order, so that a test can tell configuration
// order from sorted order. Each area holds two messages with the same subject, which linking
// changes.
class RunModesTest : public SkeindoTest {
 protected:
  void SetUp() override {
    Write("HALVERN.CFG", "EchoArea CC c\nEchoArea AA a\nEchoArea BB b\n");
    for (const char* name : {"a", "b", "c"}) {
      std::vector<SquishMessage> pair = Distinct(2);
      pair[0].subject = pair[1].subject = "Pair";
      MakeArea(name, pair);
    }
  }
};

// With no list, commands run in configuration order. Plain -! links nothing, hence exit code 0.
TEST_F(RunModesTest, CommandInsteadOfLinking) {
  const ProgramResult r =
      Run({"-!", ProgramPath("record_args"), "record.txt", "%a"});
  EXPECT_EQ(r.output, std::string(kBanner) + "\rRunning script\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(ReadFileBytes(Path("record.txt")), "1 [CC]\n1 [AA]\n1 [BB]\n");
}

// BB is not listed, so it gets neither command nor linking. Exit code 1 reports changed areas, and
// -k has removed the list afterwards.
TEST_F(RunModesTest, CommandThenLinkingOfListedAreasInTagOrder) {
  Write("list.txt", "CC\nAA\n");
  const ProgramResult r = Run(
      {"-klist.txt", "-!+", ProgramPath("record_args"), "record.txt", "%a"});
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\rLinking areas\n"
                          "\rLinking AA: 2 of 2\n"
                          "\rLinking CC: 2 of 2\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(ReadFileBytes(Path("record.txt")), "1 [AA]\n1 [CC]\n");
  EXPECT_FALSE(FileExists(Path("list.txt")));
}

// -q silences the console but not the exit code, which still reports that BB was changed.
TEST_F(RunModesTest, ListKeptWithF) {
  Write("list.txt", "BB\n");
  const ProgramResult r = Run({"-q", "-flist.txt"});
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(FileExists(Path("list.txt")));
}

}  // namespace
}  // namespace test
}  // namespace skeindo
