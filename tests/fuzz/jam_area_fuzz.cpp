// LinkJamArea on arbitrary (header file, index file) pairs. The header file
// is a heap block of exactly its size, as the mapping would give it; the
// index file is served from memory through the OS table (it may be missing,
// or read in small pieces). For every input:
//
// - no crash, no sanitizer report, every handle closed in the end;
// - after a failure the header file is byte-identical;
// - after success no byte changed outside the 12 link bytes (24-35) of the
//   headers the index names, the changed count is at most the total, and the
//   total at most the records of the index;
// - when the headers the index names do not overlap, a second run changes
//   nothing.
//
// Input: byte 0 flags (bits 0-2 link length, bit 3 Russian folding, bit 4
// index read in small pieces, bit 5 index file missing, bit 6 a sound file
// header with the base number from bytes 3-6 is put before the header bytes,
// which then begin at byte 7, else at byte 3; bit 7 reply trees, -m); bytes 1-2 the length of the
// header bytes (little-endian, cut to what follows); the header bytes; the
// rest is the index file.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "linking/jam/jam_area.h"
#include "linking/jam/jam_fields.h"
#include "linking/link_buffer.h"
#include "linking/squish/squish_area.h"
#include "linking/subject_key.h"
#include "platform/file_handle.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "tests/fuzz/link_setup.h"
#include "tests/fuzz/memory_files.h"

namespace {

using skeindo::fuzz::Check;

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  return skeindo::LoadLe32(reinterpret_cast<const std::uint8_t*>(bytes.data()) +
                           at);
}

// The headers the index names whose fixed part lies in the file past the
// file header, as [first byte, end of subfields) (capped at the file's end).
std::vector<std::pair<std::size_t, std::size_t>> NamedHeaders(
    const std::string& headers, const std::string& index) {
  std::vector<std::pair<std::size_t, std::size_t>> named;
  for (std::size_t at = 0; at + 8 <= index.size(); at += 8) {
    if (Le32(index, at) == 0xFFFFFFFFu && Le32(index, at + 4) == 0xFFFFFFFFu) {
      continue;
    }
    const std::size_t offset = Le32(index, at + 4);
    if (offset < 1024 || offset > headers.size() ||
        headers.size() - offset < 76) {
      continue;
    }
    const std::size_t end = std::min<std::size_t>(
        headers.size(), offset + 76 + std::size_t{Le32(headers, offset + 8)});
    named.emplace_back(offset, end);
  }
  return named;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  skeindo::fuzz::LimitLinkMemory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input,
                                      std::size_t size) {
  if (size < 7) return 0;
  const std::uint8_t flags = input[0];
  const int link_length = skeindo::fuzz::LinkLengthOf(flags);
  const bool fold = (flags & 8) != 0;
  const bool index_missing = (flags & 32) != 0;
  std::size_t at = 3;
  std::string original;
  if ((flags & 64) != 0) {
    original.assign(1024, '\0');
    original.replace(0, 4, std::string("JAM\0", 4));
    original.replace(20, 4, reinterpret_cast<const char*>(input + 3), 4);
    at = 7;
  }
  std::size_t header_bytes = input[1] | (std::size_t{input[2]} << 8);
  header_bytes = std::min(header_bytes, size - at);
  original.append(reinterpret_cast<const char*>(input + at), header_bytes);
  const std::string index(
      reinterpret_cast<const char*>(input + at + header_bytes),
      size - at - header_bytes);
  // An empty header file cannot be mapped and never reaches LinkJamArea.
  if (original.empty()) return 0;

  skeindo::fuzz::ReadPattern pattern;
  pattern.piece = (flags & 16) != 0 ? 5 : 0;
  std::vector<skeindo::fuzz::MemoryFile> files;
  if (!index_missing) files.push_back({"area.jdx", index});
  skeindo::fuzz::ServeFromMemory(files, pattern);
  skeindo::g_os.guard_memory_faults = skeindo::fuzz::Unguarded;
  skeindo::SetLinkRecordSize(link_length);
  skeindo::BuildSubjectKeyTable(fold);
  skeindo::g_settings.ReplyTrees = (flags & 128) != 0;

  auto link = [&](std::string* headers, std::uint32_t* changed,
                  std::uint32_t* total) {
    skeindo::FileHandle index_file;
    const bool ok = skeindo::LinkJamArea(
        "AREA", reinterpret_cast<std::uint8_t*>(&(*headers)[0]),
        headers->size(), "area.jhr", "area.jdx", &index_file, changed, total);
    if (ok) Check(!index_file.IsOpen(), "index left open after success");
    return ok;
  };

  std::string headers = original;
  std::uint32_t changed = 0xDEADBEEF;
  std::uint32_t total = 0xDEADBEEF;
  const bool ok = link(&headers, &changed, &total);
  Check(skeindo::fuzz::OpenHandles() == 0, "a handle left open");
  if (!ok) {
    Check(headers == original, "header file changed by an area that failed");
    return 0;
  }
  Check(total <= index.size() / 8, "more messages than index records");
  Check(changed <= total, "changed count above the message count");

  const auto named = NamedHeaders(original, index);
  std::string masked_before = original;
  std::string masked_after = headers;
  for (const auto& header : named) {
    masked_before.replace(header.first + 24, 12, 12, '\0');
    masked_after.replace(header.first + 24, 12, 12, '\0');
  }
  Check(masked_before == masked_after, "byte changed outside the link fields");

  auto sorted = named;
  std::sort(sorted.begin(), sorted.end());
  bool overlap = false;
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    overlap = overlap || sorted[i].first < sorted[i - 1].second;
  }
  if (!overlap) {
    const std::string linked = headers;
    skeindo::fuzz::ServeFromMemory(files, pattern);
    std::uint32_t again = 0xDEADBEEF, total_again = 0xDEADBEEF;
    Check(link(&headers, &again, &total_again), "second run failed");
    Check(again == 0 && headers == linked, "second run changed links");
    Check(total_again == total, "second run counted other messages");
  }
  return 0;
}
