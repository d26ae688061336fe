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
// captured into console(), standard error into errors(), and the clock is
// fixed at fixed_time().
class OsFixture {
 public:
  OsFixture();
  ~OsFixture();
  OsFixture(const OsFixture&) = delete;
  OsFixture& operator=(const OsFixture&) = delete;

  static std::string& console();
  static std::string& errors();
  static LocalTime& fixed_time();
};

// Another program writing into a mapped base while it is linked: each store
// puts its 32-bit value (little-endian) at its place just before the guarded
// call number `at_call` of g_os.guard_memory_faults runs (a link's reading
// pass, its reading of the index and its write-back are guarded calls 1, 2
// and 3). GuardedCalls() counts the guarded calls since. An OsFixture puts
// the real guard back.
struct ConcurrentStore {
  std::uint8_t* at;
  std::uint32_t value;
};
void StoreBeforeGuardedCall(int at_call, std::vector<ConcurrentStore> stores);
int GuardedCalls();

// Whole-file helpers (binary).
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// The bytes a C runtime stores when text is written to a file in text mode:
// the text itself on POSIX, every "\n" as CR LF on Windows.
std::string TextFileBytes(const std::string& text);

// A path the build wrote down (source or binary folder, a Linux path) in the
// form the programs under test can open: unchanged on POSIX; on Windows under
// Wine /x/y becomes Z:\x\y.
std::string NativePath(const std::string& path);

// A regular-expression pattern that matches text literally.
std::string Literal(const std::string& text);

// Folder of the built programs (skeindo, sqgen, sqdump, helpers), and the full
// path of one of them (".exe" added on Windows).
std::string BinDir();
std::string ProgramPath(const std::string& name);

struct ProgramResult {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
  std::string errors;  // standard error, when RunProgramApart kept it apart
};

// Runs a program with the given arguments in directory cwd and waits for it.
// Arguments are passed exactly (each one word). Returns its exit code and
// output.
ProgramResult RunProgram(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::string& cwd);

// As RunProgram, with standard error kept apart: output holds standard
// output alone, errors standard error (through the file errors_path).
ProgramResult RunProgramApart(const std::string& program,
                              const std::vector<std::string>& args,
                              const std::string& cwd,
                              const std::string& errors_path);

// Runs a program whose standard output and standard error are a pipe that
// nobody reads: its read end is closed before the program starts, as when
// the reader of "skeindo | head -c 0" has gone. Returns the exit code (on
// POSIX 128 + the signal number when a signal ended it); no output.
int RunProgramReaderGone(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::string& cwd);

// Special files: a FIFO made at path (false where the platform keeps none in
// the file system, Windows), and the name of a device that is no regular
// file ("/dev/zero", which reads for ever, on POSIX; "NUL" on Windows).
bool MakeFifo(const std::string& path);
std::string DeviceName();

// True in the Windows build (tests then run under Windows or Wine).
bool WindowsBuild();

// A program started without waiting for it; its output goes to ours.
using StartedProgram = std::intptr_t;
constexpr StartedProgram kNoProgram = -1;
StartedProgram StartProgram(const std::string& program,
                            const std::vector<std::string>& args,
                            const std::string& cwd);
// Waits for a started program; its exit code, or -1 for kNoProgram.
int WaitProgram(StartedProgram program);

// Ends a started program at once, the way a power cut or "kill -9" would
// (SIGKILL), and waits for it. False where the platform has no such way in
// these tests (Windows); the program is then waited for normally.
bool KillProgram(StartedProgram program);

// Sets an environment variable of this process; programs started afterwards
// inherit it.
void SetEnvironment(const std::string& name, const std::string& value);

// A write lock on byte 0 of a file, taken the way the Squish library locks a
// base while it updates it (an fcntl lock on POSIX). Released by Release() or
// destruction.
class SquishLock {
 public:
  SquishLock() = default;
  ~SquishLock();
  SquishLock(const SquishLock&) = delete;
  SquishLock& operator=(const SquishLock&) = delete;

  // Opens the file and takes the lock, waiting for it. False when the file
  // cannot be opened or locked, and always where such locks are not used
  // (Windows, where sharing modes take their place).
  bool Take(const std::string& path);
  void Release();

 private:
  std::intptr_t handle_ = -1;
};

// A file no program may open for writing while this lives; destruction
// gives the write access back. It first takes the file's write permission
// (on Windows sets its read-only attribute). That does not stop root (nor,
// under Wine, a Windows program run as root), so where the file still opens
// for writing it also sets the Linux file system's immutable flag, which
// keeps root out too; how() says what holds the file, kWritable when nothing
// could (a file system without the flag, a user who may not set it).
class UnwritableFile {
 public:
  enum How { kWritable, kReadOnly, kImmutable };

  explicit UnwritableFile(const std::string& path);
  ~UnwritableFile();
  UnwritableFile(const UnwritableFile&) = delete;
  UnwritableFile& operator=(const UnwritableFile&) = delete;

  How how() const { return how_; }

 private:
  std::string path_;
  How how_ = kWritable;
  unsigned long mode_ = 0;  // the permissions or attributes to give back
};

// One page whose first byte, when touched, raises the memory fault that
// guard_memory_faults catches: a shared mapping of a file cut to length 0
// (SIGBUS) on POSIX, a reserved page without access on Windows.
class FaultingPage {
 public:
  FaultingPage();
  ~FaultingPage();
  FaultingPage(const FaultingPage&) = delete;
  FaultingPage& operator=(const FaultingPage&) = delete;

  volatile std::uint8_t* address() const {
    return static_cast<volatile std::uint8_t*>(page_);
  }

 private:
  void* page_ = nullptr;
};

}  // namespace test
}  // namespace skeindo

#endif  // SKEINDO_TESTS_SUPPORT_TEST_SUPPORT_H_
