// Running the real skeindo binary in a temporary directory, on areas written
// by the Squish generator.
#ifndef SKEINDO_TESTS_E2E_E2E_SUPPORT_H_
#define SKEINDO_TESTS_E2E_E2E_SUPPORT_H_

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/squish_writer.h"

namespace skeindo {
namespace test {

constexpr char kBanner[] = "Squish Message Base Skeindo v1.1\n\n";

// A log line prefix as a pattern: "DD Mon YY  HH:MM:SS ".
constexpr char kPrefixPattern[] =
    "[0-3][0-9] [A-Z][a-z][a-z] [0-9][0-9]  [0-2][0-9]:[0-5][0-9]:[0-5][0-9] ";

// The pattern of a log written by one run: an empty line, then each line
// behind a prefix (the lines hold their own line ends).
std::string LogPattern(const std::vector<std::string>& lines);

// n messages with distinct subjects and no links, umsgids first..first+n-1.
std::vector<SquishMessage> Distinct(int n, std::uint32_t first = 1);

// Two messages with one subject and no links: a chain once linked
// (umsgids 1 and 2).
std::vector<SquishMessage> Pair();

// The five messages of the node tests, umsgids 10-14: Hello, Re: Hello (with
// a stale link to umsgid 7), Other, Re^2: Hello, RE: other.
std::vector<SquishMessage> HelloMessages();

class SkeindoTest : public ::testing::Test {
 public:
  std::string Path(const std::string& name) const { return dir_.Join(name); }
  void Write(const std::string& name, const std::string& text) const {
    WriteFileBytes(Path(name), text);
  }
  // Writes <name>.SQD and <name>.SQI in the directory.
  void MakeArea(const std::string& name,
                const std::vector<SquishMessage>& messages) const;
  // Runs skeindo in the directory; its output with CR LF read as LF.
  ProgramResult Run(const std::vector<std::string>& args) const;
  // As Run, with standard error apart in errors (CR LF read as LF too).
  ProgramResult RunApart(const std::vector<std::string>& args) const;
  // The log file, CR LF read as LF.
  std::string Log(const std::string& name = "skeindo.log") const;

  std::filesystem::file_time_type WriteTime(const std::string& name) const;
  // Moves a file's last-write time a month into the past.
  void Age(const std::string& name) const;

  ScopedTempDir dir_;
};

// A file held open by another process (the hold_file helper, which opens
// it the way Skeindo opens a data file, for reading and writing, or with
// `reader` for reading only) until Release().
class HeldFile {
 public:
  HeldFile(const SkeindoTest& test, const std::string& name,
           bool reader = false)
      : ready_(test.Path(name + ".ready")),
        release_(test.Path(name + ".release")) {
    std::vector<std::string> args = {test.Path(name), ready_, release_};
    if (reader) args.push_back("read");
    program_ = StartProgram(ProgramPath("hold_file"), args, "");
  }
  ~HeldFile() { Release(); }

  // Waits until the helper holds the file (false after 30 s).
  bool WaitHeld() const {
    for (int i = 0; i < 3000 && !FileExists(ready_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return FileExists(ready_);
  }
  // Lets the helper go and returns its exit code.
  int Release() {
    if (program_ == kNoProgram) return exit_code_;
    WriteFileBytes(release_, "");
    exit_code_ = WaitProgram(program_);
    program_ = kNoProgram;
    return exit_code_;
  }

 private:
  std::string ready_;
  std::string release_;
  StartedProgram program_ = kNoProgram;
  int exit_code_ = -1;
};

// EXPECT that text matches the whole pattern.
void ExpectMatches(const std::string& text, const std::string& pattern);

}  // namespace test
}  // namespace skeindo

#endif  // SKEINDO_TESTS_E2E_E2E_SUPPORT_H_
