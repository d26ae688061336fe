// The husky toss script of docs/examples run by sh, with the real skeindo
// and a stand-in for hpt ("true" tosses fine, "false" fails): every failure
// shows in its exit status, with its reason on standard error.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace skeindo {
namespace test {
namespace {

// The fixture hands the script its settings through environment variables of the test process,
// which the shell and the programs it starts inherit.
class TossScriptTest : public SkeindoTest {
 protected:
  void SetUp() override {
    if (WindowsBuild()) GTEST_SKIP() << "a POSIX shell script";
    // Both folders exist beforehand, so only the rows that name no-folder or no-log meet a missing
    // one.
    std::filesystem::create_directory(Path("log"));
    std::filesystem::create_directory(Path("lock"));
  }
  // The variables belong to the whole test process and would otherwise carry over into tests run
  // after this one.
  void TearDown() override {
    for (const char* name : {"FIDOCONFIG", "LOCK", "HPT", "SKEINDO"}) {
      SetEnvironment(name, "");
    }
  }

  // hpt is a command name: true and false ignore their arguments and give only a status, 0 or 1.
  ProgramResult RunScript(const std::string& hpt, const std::string& lock) {
    SetEnvironment("FIDOCONFIG", Path("config"));
    SetEnvironment("LOCK", lock);
    SetEnvironment("HPT", hpt);
    SetEnvironment("SKEINDO", ProgramPath("skeindo"));
    return RunProgram(
        "/bin/sh",
        {std::string(SKEINDO_SOURCE_DIR) + "/docs/examples/toss-and-link-husky.sh"},
        dir_.path());
  }
};

TEST_F(TossScriptTest, EveryFailureShowsInTheStatus) {
  struct Case {
    const char* label;
    const char* hpt;
    std::string lock;
    std::string log_dir;  // LogFileDir
    int status;
    std::string says;  // a line of its output
    // Whether held.SQD-style byte changes are expected in hello.SQD: a failed toss gives 6 yet the
    // area is still linked, while a missing lock folder gives 5 with the area untouched.
    bool linked;
  } cases[] = {
      {"all well", "true", Path("lock/toss.lock"), Path("log"), 1, "", true},
      {"no lock folder", "true", Path("no-folder/toss.lock"), Path("log"), 5,
       "toss-and-link: the lock folder " + Path("no-folder") +
           " does not exist: create it, owned by the user that runs this "
           "script\n",
       false},
      {"the tosser fails", "false", Path("lock/toss.lock"), Path("log"), 6,
       "toss-and-link: hpt toss ended with status 1\n", true},
      {"the log cannot be opened", "true", Path("lock/toss.lock"),
       Path("no-log"), 4,
       "! Cannot open log file: " + Path("no-log") + "/skeindo.log\n"
       "toss-and-link: skeindo left work undone and could not open its log: "
       "the reasons are the lines above\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Made anew for each row: an area linked by the row before would have nothing left to change,
    // so neither status 1 nor a difference in bytes would show.
    MakeArea("hello", HelloMessages());
    const std::string before = ReadFileBytes(Path("hello.SQD"));
    Write("config", "Address 2:5020/9999\nLogFileDir " + c.log_dir +
                        "\nEchoArea HELLO " + Path("hello") + " -b Squish\n");
    const ProgramResult r = RunScript(c.hpt, c.lock);
    EXPECT_EQ(r.exit_code, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    // Checked both ways: a row with linked false fails if even one byte of the data file changed.
    EXPECT_EQ(ReadFileBytes(Path("hello.SQD")) != before, c.linked);
  }
}

}  // namespace
}  // namespace test
}  // namespace skeindo
