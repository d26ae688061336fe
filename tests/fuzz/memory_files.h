// Files served from memory through the OS table, for the fuzz targets. The
// code under test opens, reads and closes them exactly as it would real files
// (through g_os), while the fuzz input decides what they hold, how the reads
// are cut up and which calls fail. Nothing touches the disk.
#ifndef SKEINDO_TESTS_FUZZ_MEMORY_FILES_H_
#define SKEINDO_TESTS_FUZZ_MEMORY_FILES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace skeindo {
namespace fuzz {

struct MemoryFile {
  std::string name;
  std::string bytes;
};

struct ReadPattern {
  // Most bytes one read hands out; 0 means as many as asked.
  std::uint32_t piece = 0;
  // The read after the last byte fails instead of reporting the end.
  bool fail_at_end = false;
  // Opens of each file that fail with a sharing violation (32) before one
  // succeeds; 7 or more outlast the retries.
  int busy_opens = 0;
  // Successful opens allowed in all; later opens fail with 2. A file that
  // includes another many times over, level after level, is read that many
  // times: this keeps such an input from running for hours.
  int max_opens = 0;  // 0: no limit
};

// Replaces open_file, read_file, file_size and close_handle of g_os by the
// files given (any other name fails with 2, "not found"), and sleep_ms,
// write_console and local_time by silent stand-ins. Handles of earlier calls
// are forgotten.
void ServeFromMemory(const std::vector<MemoryFile>& files,
                     const ReadPattern& pattern);

// Splits a fuzz input into at most eight files named "0", "1", ...: each
// "\n@@\n" ends one file; what follows the eighth file's end is dropped.
std::vector<MemoryFile> SplitFiles(const std::string& text);

// Handles opened and not closed yet.
int OpenHandles();
// Successful opens since ServeFromMemory.
int OpenCount();
// Reads made on a handle after it had already reported its end (or failed).
int ReadsAfterEnd();
// Largest read size asked for since ServeFromMemory.
std::uint32_t LargestReadAsked();

// Stops the fuzz run with a crash report when `condition` is false: the
// input at hand shows a fault.
void Check(bool condition, const char* what);

}  // namespace fuzz
}  // namespace skeindo

#endif  // SKEINDO_TESTS_FUZZ_MEMORY_FILES_H_
