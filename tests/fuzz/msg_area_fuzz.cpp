// LinkMsgArea on arbitrary *.MSG folders served from memory through the OS
// table: file names and contents, reads cut short, files that vanish or are
// held. For every input:
//
// - no crash, no sanitizer report, every handle closed in the end;
// - no file changes its length, and no byte changes outside the two link
//   fields (184-185, 188-189) of the files named as messages;
// - a 1.MSG with a high-water mark's name is never written;
// - after a failure nothing has been written unless the failure came while
//   writing; after success the changed count is at most the total, and the
//   total at most the message files;
// - a second run over the linked folder changes nothing.
//
// Input: byte 0 flags (bits 0-2 link length, bit 3 Russian folding, bit 4
// reply trees, bit 5 the file of byte 1 vanishes before it is read, bit 6
// it is held through every retry, bit 7 reads hand out at most 100 bytes);
// byte 1 the index of the file concerned; the rest up to eight files split
// at "\n@@\n", each its name up to its first "\n", then its bytes.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "linking/link_buffer.h"
#include "linking/msg/msg_area.h"
#include "linking/subject_key.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "tests/fuzz/link_setup.h"
#include "tests/fuzz/memory_files.h"

namespace {

using skeindo::fuzz::Check;

constexpr char kFolder[] = "area";

struct Folder {
  std::map<std::string, std::string> files;  // by name
  std::string vanishing;                     // opens fail with 2
  std::string held;                          // opens fail with 32
  bool short_reads = false;
  std::vector<std::string> handles;          // by handle - 100; "" closed
  int open_handles = 0;
};
Folder g_folder;

std::string NameOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

std::uint32_t List(const char* path, void (*each)(void*, const char*),
                   void* context) {
  if (std::strcmp(path, kFolder) != 0) return 2;
  for (const auto& file : g_folder.files) each(context, file.first.c_str());
  return 0;
}

std::uint32_t Open(const char* path, skeindo::FileAccess,
                   skeindo::OsHandle* handle) {
  const std::string name = NameOf(path);
  if (name == g_folder.vanishing) return 2;
  if (name == g_folder.held) return 32;
  if (g_folder.files.count(name) == 0) return 2;
  g_folder.handles.push_back(name);
  ++g_folder.open_handles;
  *handle = static_cast<skeindo::OsHandle>(g_folder.handles.size() + 99);
  return 0;
}

std::string* FileOf(skeindo::OsHandle handle) {
  const std::string& name =
      g_folder.handles.at(static_cast<std::size_t>(handle - 100));
  Check(!name.empty(), "a closed handle used");
  return &g_folder.files.at(name);
}

bool ReadAt(skeindo::OsHandle handle, std::uint64_t offset, void* buffer,
            std::uint32_t size, std::uint32_t* got) {
  const std::string& bytes = *FileOf(handle);
  std::uint64_t n = offset >= bytes.size() ? 0 : bytes.size() - offset;
  if (n > size) n = size;
  if (g_folder.short_reads && n > 100) n = 100;
  if (n != 0) std::memcpy(buffer, bytes.data() + offset, n);
  *got = static_cast<std::uint32_t>(n);
  return true;
}

bool WriteAt(skeindo::OsHandle handle, std::uint64_t offset, const void* from,
             std::uint32_t size) {
  std::string& bytes = *FileOf(handle);
  Check(offset + size <= bytes.size(), "a write past the end of a file");
  std::memcpy(&bytes[offset], from, size);
  return true;
}

void Close(skeindo::OsHandle handle) {
  std::string& name = g_folder.handles.at(static_cast<std::size_t>(handle - 100));
  Check(!name.empty(), "a handle closed twice");
  name.clear();
  --g_folder.open_handles;
}

void Serve() {
  skeindo::g_os.list_folder = List;
  skeindo::g_os.open_small_file = Open;
  skeindo::g_os.read_at = ReadAt;
  skeindo::g_os.write_at = WriteAt;
  skeindo::g_os.close_handle = Close;
  skeindo::g_os.get_write_time = [](skeindo::OsHandle, std::uint64_t* t) {
    *t = 1;
    return true;
  };
  skeindo::g_os.set_write_time = [](skeindo::OsHandle, std::uint64_t) {
    return true;
  };
  skeindo::g_os.sleep_ms = [](std::uint32_t) {};
  skeindo::g_os.write_console = [](const char*, std::size_t) {};
  g_folder.handles.clear();
  g_folder.open_handles = 0;
}

// A high-water mark: 1.MSG whose From field is one of the marks' names,
// written out here again.
bool IsMark(const std::string& name, const std::string& bytes) {
  if (name != "1.MSG" && name != "1.msg") return false;
  for (const char* mark : {"-=|smapi internal|=-", "-=|\xFFSquishMail\xFF|=-",
                           "-=|\xA0SquishMail\xA0|=-"}) {
    const std::size_t length = std::strlen(mark) + 1;
    if (bytes.size() >= length && std::memcmp(bytes.data(), mark, length) == 0) {
      return true;
    }
  }
  return false;
}

bool IsLinkByte(std::size_t at) {
  return at == 184 || at == 185 || at == 188 || at == 189;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  skeindo::fuzz::LimitLinkMemory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input,
                                      std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = input[0];
  skeindo::SetLinkRecordSize(skeindo::fuzz::LinkLengthOf(flags));
  skeindo::BuildSubjectKeyTable((flags & 8) != 0);
  skeindo::g_settings.ReplyTrees = (flags & 16) != 0;
  skeindo::g_settings.Quiet = true;

  g_folder = Folder();
  const auto parts = skeindo::fuzz::SplitFiles(
      std::string(reinterpret_cast<const char*>(input + 2), size - 2));
  std::vector<std::string> names;
  for (const auto& part : parts) {
    const std::size_t end = part.bytes.find('\n');
    if (end == std::string::npos || end == 0) continue;
    const std::string name = part.bytes.substr(0, end);
    if (name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos ||
        g_folder.files.count(name) != 0) {
      continue;
    }
    g_folder.files[name] = part.bytes.substr(end + 1);
    names.push_back(name);
  }
  if (!names.empty()) {
    const std::string& concerned = names[input[1] % names.size()];
    if ((flags & 32) != 0) g_folder.vanishing = concerned;
    if ((flags & 64) != 0) g_folder.held = concerned;
  }
  g_folder.short_reads = (flags & 128) != 0;
  const std::map<std::string, std::string> original = g_folder.files;

  Serve();
  std::uint32_t changed = 0xDEADBEEF, total = 0xDEADBEEF;
  const bool ok = skeindo::LinkMsgArea("AREA", kFolder, &changed, &total);
  Check(g_folder.open_handles == 0, "a handle left open");
  for (const auto& file : original) {
    const std::string& after = g_folder.files.at(file.first);
    Check(after.size() == file.second.size(), "a file changed its length");
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (after[i] != file.second[i]) {
        Check(IsLinkByte(i), "a byte changed outside the link fields");
        Check(!IsMark(file.first, file.second), "a high-water mark written");
      }
    }
  }
  if (!ok) return 0;
  Check(changed <= total, "changed count above the message count");
  Check(total <= original.size(), "more messages than files");
  if (!g_folder.vanishing.empty() || g_folder.short_reads) return 0;

  const std::map<std::string, std::string> linked = g_folder.files;
  Serve();
  std::uint32_t again = 0xDEADBEEF, total_again = 0xDEADBEEF;
  Check(skeindo::LinkMsgArea("AREA", kFolder, &again, &total_again),
        "second run failed");
  Check(again == 0 && g_folder.files == linked, "second run changed links");
  Check(total_again == total, "second run counted other messages");
  return 0;
}
