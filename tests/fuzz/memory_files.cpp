#include "tests/fuzz/memory_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/os.h"

namespace skeindo {
namespace fuzz {

namespace {

// Handles are small numbers well away from the invalid value -1.
constexpr OsHandle kFirstHandle = 1000;

struct OpenFile {
  std::size_t file;
  std::size_t position = 0;
  bool open = true;
  bool ended = false;
};

struct State {
  std::vector<MemoryFile> files;
  ReadPattern pattern;
  std::map<std::string, int> busy_left;
  std::vector<OpenFile> handles;
  int open_count = 0;
  int reads_after_end = 0;
  std::uint32_t largest_read = 0;
};

State& state() {
  static State s;
  return s;
}

OpenFile* Lookup(OsHandle handle) {
  State& s = state();
  if (handle < kFirstHandle ||
      static_cast<std::size_t>(handle - kFirstHandle) >= s.handles.size()) {
    return nullptr;
  }
  OpenFile* f = &s.handles[static_cast<std::size_t>(handle - kFirstHandle)];
  return f->open ? f : nullptr;
}

std::uint32_t Open(const char* path, FileAccess, OsHandle* handle) {
  State& s = state();
  for (std::size_t i = 0; i < s.files.size(); ++i) {
    if (s.files[i].name != path) continue;
    if (s.pattern.max_opens != 0 && s.open_count >= s.pattern.max_opens) break;
    int& busy =
        s.busy_left.try_emplace(path, s.pattern.busy_opens).first->second;
    if (busy > 0) {
      --busy;
      return kErrorSharingViolation;
    }
    OpenFile f;
    f.file = i;
    s.handles.push_back(f);
    *handle = kFirstHandle + static_cast<OsHandle>(s.handles.size() - 1);
    ++s.open_count;
    return 0;
  }
  return kErrorFileNotFound;
}

bool Read(OsHandle handle, void* buffer, std::uint32_t size,
          std::uint32_t* got) {
  State& s = state();
  OpenFile* f = Lookup(handle);
  Check(f != nullptr, "read on a handle that is not open");
  if (size > s.largest_read) s.largest_read = size;
  if (f->ended) ++s.reads_after_end;
  const std::string& bytes = s.files[f->file].bytes;
  std::size_t n = bytes.size() - f->position;
  if (n > size) n = size;
  if (s.pattern.piece != 0 && n > s.pattern.piece) n = s.pattern.piece;
  if (n == 0) {
    f->ended = true;
    if (s.pattern.fail_at_end) return false;
    *got = 0;
    return true;
  }
  std::memcpy(buffer, bytes.data() + f->position, n);
  f->position += n;
  *got = static_cast<std::uint32_t>(n);
  return true;
}

bool Size(OsHandle handle, std::uint64_t* size) {
  OpenFile* f = Lookup(handle);
  Check(f != nullptr, "size of a handle that is not open");
  *size = state().files[f->file].bytes.size();
  return true;
}

void Close(OsHandle handle) {
  OpenFile* f = Lookup(handle);
  Check(f != nullptr, "close of a handle that is not open");
  f->open = false;
}

void NoSleep(std::uint32_t) {}
void NoConsole(const char*, std::size_t) {}
void FixedTime(LocalTime* now) { *now = LocalTime{2026, 1, 2, 3, 4, 5}; }

}  // namespace

void ServeFromMemory(const std::vector<MemoryFile>& files,
                     const ReadPattern& pattern) {
  State& s = state();
  s.files = files;
  s.pattern = pattern;
  s.busy_left.clear();
  s.handles.clear();
  s.open_count = 0;
  s.reads_after_end = 0;
  s.largest_read = 0;
  g_os.open_file = Open;
  g_os.read_file = Read;
  g_os.close_handle = Close;
  g_os.file_size = Size;
  g_os.sleep_ms = NoSleep;
  g_os.write_console = NoConsole;
  g_os.write_error = NoConsole;
  g_os.local_time = FixedTime;
}

int OpenHandles() {
  int n = 0;
  for (const OpenFile& f : state().handles) n += f.open ? 1 : 0;
  return n;
}

int OpenCount() { return state().open_count; }

int ReadsAfterEnd() { return state().reads_after_end; }

std::uint32_t LargestReadAsked() { return state().largest_read; }

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

std::vector<MemoryFile> SplitFiles(const std::string& text) {
  constexpr std::size_t kMaxFiles = 8;
  static const char kSeparator[] = "\n@@\n";
  std::vector<MemoryFile> files;
  std::size_t from = 0;
  while (files.size() < kMaxFiles) {
    const std::size_t at = text.find(kSeparator, from);
    const std::size_t to = at == std::string::npos ? text.size() : at;
    files.push_back({std::to_string(files.size()), text.substr(from, to - from)});
    if (at == std::string::npos) break;
    from = at + sizeof kSeparator - 1;
  }
  return files;
}

}  // namespace fuzz
}  // namespace skeindo
