// The husky configuration reader on arbitrary file bytes, with include lines
// that may name other in-memory files, the file itself, or nothing that
// exists. Checked: no crash or leak, every file closed, the collected areas
// within their bounds (tag up to 99 bytes, path up to 259, a base format
// mark of Squish, JAM or *.MSG), each of them noted, and the log path within
// its 259 characters and naming skeindo.log.
//
// Input: byte 0 holds flags (bits 1-2: busy opens before each file opens;
// bit 3: reads cut into small pieces; bit 4: each file ends in a read
// error); the rest is up to eight files separated by the line "@@". The
// first file is "0", the top-level one, the others "1", "2", ... The
// environment holds one variable, E, set to "1".
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/area_notes.h"
#include "config/area_table.h"
#include "config/read_fidoconfig.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "tests/fuzz/memory_files.h"

namespace {

using skeindo::fuzz::Check;
using skeindo::fuzz::SplitFiles;

bool FakeEnvironment(const char* name, std::string* value) {
  if (std::strcmp(name, "E") != 0) return false;
  *value = "1";
  return true;
}

bool EndsWith(const char* text, const char* tail) {
  const std::size_t n = std::strlen(text);
  const std::size_t m = std::strlen(tail);
  return n >= m && std::strcmp(text + n - m, tail) == 0;
}

}  // namespace

// The log is opened with fopen in mode "a+"; this target is linked with
// --wrap=fopen so that such an open lands on /dev/null, whatever path the
// input names. The fuzzer's own files (other modes) are left alone.
extern "C" std::FILE* __real_fopen(const char* path, const char* mode);
extern "C" std::FILE* __wrap_fopen(const char* path, const char* mode) {
  if (std::strcmp(mode, "a+") != 0) return __real_fopen(path, mode);
  Check(std::strlen(path) <= skeindo::kMaxLogPath, "log path too long");
  return __real_fopen("/dev/null", mode);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 1) return 0;
  static const int kBusy[] = {0, 1, 6, 7};
  skeindo::fuzz::ReadPattern pattern;
  pattern.busy_opens = kBusy[(data[0] >> 1) & 3];
  pattern.piece = (data[0] & 8) != 0 ? 7 : 0;
  pattern.fail_at_end = (data[0] & 16) != 0;
  pattern.max_opens = 200;
  skeindo::fuzz::ServeFromMemory(
      SplitFiles(
          std::string(reinterpret_cast<const char*>(data + 1), size - 1)),
      pattern);
  skeindo::g_os.get_environment = FakeEnvironment;
  skeindo::ResetSettings();

  const bool read = skeindo::ReadFidoConfig("0");
  Check(read == (pattern.busy_opens < 7), "top-level result");
  Check(skeindo::fuzz::OpenHandles() == 0, "a file left open");
  Check(skeindo::fuzz::ReadsAfterEnd() == 0, "read again after the end");

  const skeindo::AreaTable& table = skeindo::g_area_table;
  Check(table.count >= 0 && table.count <= table.capacity, "table counts");
  std::size_t taken_notes = 0;
  for (const skeindo::AreaNote& note : skeindo::g_area_notes) {
    if (note.kind == skeindo::AreaNoteKind::kSquish ||
        note.kind == skeindo::AreaNoteKind::kJam ||
        note.kind == skeindo::AreaNoteKind::kMsg) {
      ++taken_notes;
    }
  }
  Check(taken_notes == static_cast<std::size_t>(table.count),
        "areas taken and noted differ");
  for (std::int32_t i = 0; i < table.count; ++i) {
    skeindo::AreaEntry* entry = table.items[i];
    const char* tag = skeindo::AreaTag(entry);
    char* path = skeindo::AreaPath(entry);
    const std::size_t tag_length = std::strlen(tag);
    const std::size_t path_length = std::strlen(path);
    Check(tag_length <= skeindo::kMaxTagLength, "tag length");
    Check(path_length <= skeindo::kMaxPathLength, "path length");
    Check(path == tag + tag_length + 1, "path placed behind the tag");
    Check(skeindo::AreaBaseFormat(entry) <= skeindo::kMsgBase, "base format");
    // The four spare bytes take an extension in place.
    std::memcpy(path + path_length, ".sqd", 5);
  }
  const char* log = skeindo::g_settings.LogPath;
  Check(std::memchr(log, '\0', sizeof skeindo::g_settings.LogPath) != nullptr,
        "log path unterminated");
  Check(log[0] == '\0' || EndsWith(log, skeindo::kHuskyLogName),
        "log path names another file");
  skeindo::ReleaseAreaTable();
  skeindo::g_area_notes.clear();
  skeindo::ResetSettings();
  return 0;
}
