/*
 * Builds message lists, writes them as Squish areas into the fixture's temporary directory, runs
 * skeindo there and turns expected log lines into a regular expression. Text read back has its
 * line ends normalised first, so one expected string serves both Windows and POSIX.
 */
#include "tests/e2e/e2e_support.h"

#include <algorithm>
#include <chrono>
#include <regex>

namespace skeindo {
namespace test {

std::string LogPattern(const std::vector<std::string>& lines) {
  std::string pattern = "\n";
  for (const std::string& line : lines) {
    // The prefix stays a pattern because times vary; the line goes through Literal so that "[ 1]"
    // or "v1.1" matches as plain text.
    pattern += kPrefixPattern + Literal(line);
  }
  return pattern;
}

std::vector<SquishMessage> Distinct(int n, std::uint32_t first) {
  std::vector<SquishMessage> messages;
  for (int i = 0; i < n; ++i) {
    SquishMessage m;
    m.umsgid = first + static_cast<std::uint32_t>(i);
    // The fixed part takes 13 bytes, so under the default link length of 15, number 100 would
    // compare equal to number 10: keep n at 100 or below there.
    m.subject = "Topic number " + std::to_string(i);
    messages.push_back(m);
  }
  return messages;
}

std::vector<SquishMessage> Pair() {
  std::vector<SquishMessage> messages = Distinct(2);
  messages[0].subject = messages[1].subject = "Pair";
  return messages;
}

std::vector<SquishMessage> HelloMessages() {
  std::vector<SquishMessage> messages = Distinct(5, 10);
  messages[0].subject = "Hello";
  messages[1].subject = "Re: Hello";
  // Linking must replace this link, so the chains 10-11-13 and 12-14 give "3 of 5" changed.
  messages[1].reply_to = 7;
  messages[2].subject = "Other";
  messages[3].subject = "Re^2: Hello";
  messages[4].subject = "RE: other";
  return messages;
}

void SkeindoTest::MakeArea(const std::string& name,
                           const std::vector<SquishMessage>& messages) const {
  std::string error;
  // A failure here returns from MakeArea only; the calling test runs on.
  ASSERT_TRUE(
      WriteSquishArea(Path(name), messages, AreaLayout(), nullptr, &error))
      << error;
}

namespace {

// Standard output is in text mode: on Windows each "\n" arrives as CR LF.
void ReadCrLfAsLf(std::string* out) {
  // Only pairs are touched: a lone "\r" opens each status line and tests compare it.
  for (std::size_t at = out->find("\r\n"); at != std::string::npos;
       at = out->find("\r\n", at)) {
    out->erase(at, 1);
  }
}

}  // namespace

ProgramResult SkeindoTest::Run(const std::vector<std::string>& args) const {
  ProgramResult r = RunProgram(ProgramPath("skeindo"), args, dir_.path());
  ReadCrLfAsLf(&r.output);
  return r;
}

ProgramResult SkeindoTest::RunApart(const std::vector<std::string>& args) const {
  // Outside the run's folder, so that no test sees the file.
  ScopedTempDir apart;
  ProgramResult r = RunProgramApart(ProgramPath("skeindo"), args, dir_.path(),
                                    apart.Join("stderr"));
  ReadCrLfAsLf(&r.output);
  ReadCrLfAsLf(&r.errors);
  return r;
}

std::string SkeindoTest::Log(const std::string& name) const {
  std::string text = ReadFileBytes(Path(name));
  // Unlike Run, this drops lone "\r" too.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

std::filesystem::file_time_type SkeindoTest::WriteTime(
    const std::string& name) const {
  return std::filesystem::last_write_time(Path(name));
}

void SkeindoTest::Age(const std::string& name) const {
  std::filesystem::last_write_time(
      Path(name), std::filesystem::file_time_type::clock::now() -
                      std::chrono::hours(24 * 30));
}

void ExpectMatches(const std::string& text, const std::string& pattern) {
  // regex_match must consume the whole text, so a pattern has to cover every line.
  EXPECT_TRUE(std::regex_match(text, std::regex(pattern)))
      << "text:    " << ::testing::PrintToString(text)
      << "\npattern: " << ::testing::PrintToString(pattern);
}

}  // namespace test
}  // namespace skeindo
