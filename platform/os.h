// The operating-system operations Skeindo needs, as one replaceable table.
//
// Every call into the operating system goes through `g_os`. The real table is
// filled by platform/posix/ or platform/win32/ (chosen at build time); tests
// swap single entries for fakes ("the 3rd open fails with 32", "the mapping
// fails", "the child cannot start") and put the real ones back with
// `ResetOsCalls()`. No OS header is included here or anywhere outside
// platform/.
//
// Error codes are the platform's own numbers (GetLastError on Windows, errno on
// POSIX; both use 2 for a missing file). A conflict with another process's
// lock is reported as 32 (sharing violation) on both platforms.
#ifndef SKEINDO_PLATFORM_OS_H_
#define SKEINDO_PLATFORM_OS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace skeindo {

// An operating-system handle carried as an opaque integer; -1 is "none".
using OsHandle = std::intptr_t;
constexpr OsHandle kInvalidHandle = -1;

// Error codes with a meaning of their own in portable code.
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorSharingViolation = 32;
constexpr std::uint32_t kErrorLockViolation = 33;
constexpr std::uint32_t kErrorAlreadyExists = 183;

enum class FileAccess {
  kRead,       // read only; others may read but not write meanwhile
  kReadWrite,  // read and write; others may read but not write meanwhile
};

// Local wall-clock time as the log prefix shows it.
struct LocalTime {
  unsigned year, month, day, hour, minute, second;  // month 1..12
};

// A memory fault (in-page error, SIGBUS) caught while guarded code ran.
enum class GuardResult { kOk, kFault };

struct OsCalls {
  // Opens an existing regular file for sequential scan with the access given,
  // sharing reading only: a read-only open fails with 32 while another
  // process writes the file (POSIX: holds an fcntl write lock on it), a
  // read/write open also while another process reads it that way. Never
  // waits: anything but a regular file (folder, FIFO, device, socket) is
  // refused (Windows: 5 for a folder, 1 for a device or pipe; POSIX: 21 for a
  // folder, 6 for the others). Returns 0 and stores the handle, or returns
  // the error code and leaves *handle untouched. One attempt, no retry.
  std::uint32_t (*open_file)(const char* path, FileAccess access,
                             OsHandle* handle);
  // Reads up to `size` bytes at the current position. True with *got bytes
  // (0 at end of file); false on a read error.
  bool (*read_file)(OsHandle file, void* buffer, std::uint32_t size,
                    std::uint32_t* got);
  // Closes a file or mapping handle; the result is not examined.
  void (*close_handle)(OsHandle handle);
  // Deletes a file; true on success.
  bool (*delete_file)(const char* path);
  // Maps the whole file, shared: with kReadWrite writes through the view
  // reach the file (the file must be open for writing); with kRead the view
  // is read-only and a write through it faults. True with the mapping
  // handle, the view and its length; false when the file is empty or the
  // mapping or the view cannot be made (nothing is left open).
  bool (*map_file)(OsHandle file, FileAccess access, OsHandle* mapping,
                   void** view, std::size_t* length);
  // Unmaps a view made by map_file; the result is not examined.
  void (*unmap_view)(void* view, std::size_t length);
  // Sets the file's last-write time to now (UTC), access time unchanged.
  void (*set_write_time_now)(OsHandle file);
  // The current local date and time.
  void (*local_time)(LocalTime* now);
  // Waits the given number of milliseconds.
  void (*sleep_ms)(std::uint32_t ms);
  // Runs fn(context) and reports whether a memory fault under a mapped view
  // interrupted it: on Windows an in-page error or an access violation, on
  // POSIX SIGBUS. Nothing after the fault point in fn runs and its frames are
  // abandoned, so fn must own nothing that needs destruction.
  GuardResult (*guard_memory_faults)(void (*fn)(void* context), void* context);
  // Stores the short form of an existing file's path in buffer (capacity
  // bytes) and returns its length; 0 on failure, >= capacity when it does
  // not fit. Platforms without short names return the path itself when the
  // file exists.
  std::uint32_t (*short_path)(const char* long_name, char* buffer,
                              std::uint32_t capacity);
  // Expands a command template (inserts %1 %2 %3, optionally written as
  // %n!s!, and %% for a per cent sign) over three strings. True with the
  // expanded text; false when nothing was produced.
  bool (*expand_command)(const char* command_template,
                         const char* const args[3], std::string* expanded);
  // Starts the command and waits for it. `expanded` is the text that
  // expand_command made; `command_template` and `args` are given so that a
  // platform without a command-line string (POSIX) can split the template
  // into words first and expand each word. The child shares the console and
  // inherits no other handles. True with its exit code (a child ended by a
  // signal gives 128 + the signal number); false when it cannot be started.
  bool (*run_child)(const char* command_template, const char* const args[3],
                    const char* expanded, std::int32_t* exit_code);
  // The whole command line as typed, program name first, quotes kept.
  const char* (*raw_command_line)();
  // Writes bytes to standard output (the console).
  void (*write_console)(const char* text, std::size_t length);
  // Writes bytes to standard error.
  void (*write_error)(const char* text, std::size_t length);
  // The current length of an open file in bytes. True with *size; false when
  // it cannot be had.
  bool (*file_size)(OsHandle file, std::uint64_t* size);
  // False when the system says no file of that name exists (no such file, or
  // a folder on the way is missing); true otherwise, also when the name
  // exists but cannot be examined, so that opening it reports the real error.
  bool (*path_exists)(const char* path);
  // True with the value of an environment variable that is set (it may be
  // empty); false when it is not set.
  bool (*get_environment)(const char* name, std::string* value);

  // The small-file calls of the *.MSG format, a folder of one small file per
  // message (linking/msg/).
  //
  // Lists the names of a folder, "." and ".." left out, calling
  // each(context, name) once per name in the order the system gives them
  // (names only: no size or kind is looked at). One pass over the folder.
  // Returns 0, or the error code when the folder cannot be listed (2 on
  // POSIX and 3 on Windows for a missing one; 20 on POSIX for a file).
  std::uint32_t (*list_folder)(const char* path,
                               void (*each)(void* context, const char* name),
                               void* context);
  // Opens an existing regular file for one read or one write in place, with
  // the sharing of open_file (32 while another program holds it, the same
  // refusals of folders and devices) but without its sequential-scan hints.
  // A name that is a symbolic link (Windows: any reparse point) is never
  // followed: it is refused with LinkRefusedCode(). Links on the way to the
  // file (the folder itself) are followed as usual.
  // Returns 0 and stores the handle, or the error code. One attempt.
  std::uint32_t (*open_small_file)(const char* path, FileAccess access,
                                   OsHandle* handle);
  // Reads up to `size` bytes at `offset` of an open file, whatever its
  // current position. True with *got bytes (fewer at the end of the file);
  // false on a read error.
  bool (*read_at)(OsHandle file, std::uint64_t offset, void* buffer,
                  std::uint32_t size, std::uint32_t* got);
  // Writes `size` bytes at `offset` of a file open for writing; true when
  // all of them were written.
  bool (*write_at)(OsHandle file, std::uint64_t offset, const void* bytes,
                   std::uint32_t size);
  // The file's last-write time in the platform's own units (to be given back
  // to set_write_time only); false when it cannot be had.
  bool (*get_write_time)(OsHandle file, std::uint64_t* time);
  // Sets the file's last-write time to a value get_write_time gave, access
  // time unchanged; false when it cannot be set.
  bool (*set_write_time)(OsHandle file, std::uint64_t time);
};

// The table in use. Tests may replace entries and must call ResetOsCalls().
extern OsCalls g_os;

// The platform's real table.
const OsCalls& RealOsCalls();

// Puts the real table back into g_os.
void ResetOsCalls();

// Called once by the program entry before anything else. A console reader
// that goes away (a pager quit, "skeindo | head", a logger that stops) must
// not end the run: on POSIX SIGPIPE is ignored, so a console write just
// fails, and failed console writes are ignored like every console result.
// Area commands still start with SIGPIPE at its default action. Nothing to
// do on Windows, where such a write only fails.
void PrepareProcess();

// POSIX programs get their arguments already split; the raw command line is
// rebuilt from them by the Windows command-line rules (see raw_command_line).
// The entry point hands argv over before anything asks for the raw line. On
// Windows this does nothing: GetCommandLineA is used.
void SetProgramArguments(int argc, char** argv);

// True where '/' starts an option as '-' does (Windows). On POSIX an argument
// that begins with '/' is an absolute path and never an option.
bool SlashStartsOption();

// True where file names have case (POSIX): NAME.SQD and NAME.sqd are two
// files. On Windows a name finds the file whatever its case.
bool NamesHaveCase();

// The code open_small_file refuses a symbolic link with (POSIX: ELOOP;
// Windows: 681, "stopped on a symbolic link").
std::uint32_t LinkRefusedCode();

// Splits a command line into words by the Windows command-line rules
// (CommandLineToArgvW / the C runtime): blanks and tabs separate words,
// double quotes group, 2n backslashes before a quote give n backslashes and
// a grouping quote, 2n+1 give n backslashes and a literal quote, "" inside a
// group gives a literal quote. `quoted[i]` tells whether word i held a quote.
void SplitCommandLine(const char* line, std::vector<std::string>* words,
                      std::vector<bool>* quoted);

// Facts of the platform for reading husky configurations: the name they give
// the system in [OS] ("UNIX" or "WIN"), the separator put between a folder and
// a file name, and the places a husky configuration is looked for when
// neither the command line nor FIDOCONFIG names one (a null-ended list).
const char* HuskyOsName();
char PathSeparator();
const char* const* DefaultFidoConfigPaths();

// Quotes one argument by the Windows rules so SplitCommandLine gives it back
// unchanged; arguments without blank, tab or quote (and not empty) are
// returned as they are.
std::string QuoteArgument(const std::string& argument);

}  // namespace skeindo

#endif  // SKEINDO_PLATFORM_OS_H_
