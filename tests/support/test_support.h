// Shared helpers for tests: temporary directories, OS-table fakes, console
// capture, files, and running the real programs.
#ifndef SKEINDO_TESTS_SUPPORT_TEST_SUPPORT_H_
#define SKEINDO_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os.h"

namespace skeindo {
namespace test {

// A fresh directory under the system's temporary folder, removed with its
// contents on destruction.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() joined with a relative name.
  std::string Join(const std::string& name) const;

 private:
  std::string path_;
};

// Restores the real OS table, the settings and the console on destruction, so
// a test can replace entries of g_os freely. While it lives, console output is
// captured into console() and the clock is fixed at fixed_time().
class OsFixture {
 public:
  OsFixture();
  ~OsFixture();
  OsFixture(const OsFixture&) = delete;
  OsFixture& operator=(const OsFixture&) = delete;

  static std::string& console();
  static LocalTime& fixed_time();
};

// Whole-file helpers (binary).
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// Folder of the built programs (skeindo, sqgen, sqdump, helpers), and the full
// path of one of them (".exe" added on Windows).
std::string BinDir();
std::string ProgramPath(const std::string& name);

struct ProgramResult {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};

// Runs a program with the given arguments in directory cwd and waits for it.
// Arguments are passed exactly (each one word). Returns its exit code and
// output.
ProgramResult RunProgram(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::string& cwd);

}  // namespace test
}  // namespace skeindo

#endif  // SKEINDO_TESTS_SUPPORT_TEST_SUPPORT_H_
