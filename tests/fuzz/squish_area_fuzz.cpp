// LinkSquishArea on arbitrary (data file, index file) pairs. The data file is a
// heap block of exactly its size, as the mapping would give it; the index file
// is served from memory through the OS table (it may be missing, held busy past
// the retries, cut short or end in a read error). Judged against the plain
// rules of tests/support/area_oracle.cpp, for every input:
//
// - no crash, no sanitizer report, every handle closed in the end;
// - the total is the message count as read, and the result is the one the
//   input calls for (the index read whole, every frame inside the file with
//   the right frame id, the working memory available);
// - after a failure the data file is byte-identical;
// - after success no byte changed outside the link fields (frame bytes
//   202-209) of the frames the index names, and, unless ties leave it open,
//   the file is exactly the original with the chain rule applied.
//
// Input: byte 0 flags (bits 0-2 link length, bit 3 Russian folding, bit 4
// index read in small pieces, bit 5 index file missing, bit 6 index busy
// through all attempts, bit 7 index ends in a read error); bytes 1-2 the data
// file's length (little-endian, cut to what follows); the data file; the rest
// is the index file.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "linking/link_buffer.h"
#include "linking/squish/squish_area.h"
#include "linking/subject_key.h"
#include "platform/file_handle.h"
#include "platform/os.h"
#include "tests/fuzz/link_setup.h"
#include "tests/fuzz/memory_files.h"
#include "tests/support/area_oracle.h"

namespace {

using skeindo::fuzz::Check;
using skeindo::test::AreaOutcome;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  skeindo::fuzz::LimitLinkMemory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input,
                                      std::size_t size) {
  if (size < 4) return 0;
  const std::uint8_t flags = input[0];
  const int link_length = skeindo::fuzz::LinkLengthOf(flags);
  const bool fold = (flags & 8) != 0;
  std::size_t data_size = input[1] | (std::size_t{input[2]} << 8);
  data_size = std::min(data_size, size - 3);
  // A data file of length zero cannot be mapped and never reaches
  // LinkSquishArea.
  if (data_size == 0) return 0;
  const std::string original(reinterpret_cast<const char*>(input + 3),
                             data_size);
  const std::string index(reinterpret_cast<const char*>(input + 3 + data_size),
                          size - 3 - data_size);
  const bool index_missing = (flags & 32) != 0;
  const bool index_busy = (flags & 64) != 0;

  skeindo::fuzz::ReadPattern pattern;
  pattern.piece = (flags & 16) != 0 ? 5 : 0;
  pattern.busy_opens = index_busy ? 7 : 0;
  pattern.fail_at_end = (flags & 128) != 0;
  std::vector<skeindo::fuzz::MemoryFile> files;
  if (!index_missing) files.push_back({"AREA.SQI", index});
  skeindo::fuzz::ServeFromMemory(files, pattern);
  skeindo::g_os.guard_memory_faults = skeindo::fuzz::Unguarded;
  skeindo::SetLinkRecordSize(link_length);
  skeindo::BuildSubjectKeyTable(fold);

  // Whether the link buffer can be had for the area's messages.
  const std::uint32_t capacity = skeindo::LinkBufferCapacity();
  const std::size_t per_record = skeindo::LinkRecordSize + sizeof(void*);
  auto memory_for = [&](std::uint32_t n) {
    return n <= capacity ||
           std::size_t{std::max(n, skeindo::kMinLinkBufferCapacity)} *
                   per_record <=
               skeindo::fuzz::kLinkMemoryLimit;
  };
  skeindo::test::AreaPrediction want = skeindo::test::PredictLinkArea(
      original, index, static_cast<unsigned>(link_length), fold, true);
  if (want.total > 0 && !memory_for(static_cast<std::uint32_t>(want.total))) {
    want.outcome = AreaOutcome::kNoMemory;
  } else if (want.total > 0 && (index_missing || index_busy)) {
    want.outcome = AreaOutcome::kIndexShort;  // any failure to read it
  }

  std::string data = original;
  std::uint32_t changed = 0xDEADBEEF;
  std::uint32_t total = 0xDEADBEEF;
  bool ok;
  {
    skeindo::FileHandle index_file;
    ok = skeindo::LinkSquishArea(
        "AREA", reinterpret_cast<std::uint8_t*>(&data[0]), data.size(),
        "AREA.SQI", &index_file, &changed, &total);
    if (ok) Check(!index_file.IsOpen(), "index left open after success");
  }
  Check(skeindo::fuzz::OpenHandles() == 0, "a handle left open");
  Check(total == static_cast<std::uint32_t>(want.total),
        "total is not the count");
  Check(ok == (want.outcome == AreaOutcome::kLinked),
        "result differs from what the input calls for");
  if (want.total <= 0) {
    Check(skeindo::fuzz::OpenCount() == 0, "index opened for an empty area");
  }
  if (!ok) {
    Check(data == original, "data file changed by an area that failed");
    return 0;
  }
  Check(skeindo::test::BytesChangedOutside(original, data, want.writable) == 0,
        "byte changed outside the link fields");
  if (want.exact) {
    Check(changed == want.changed, "changed count differs from the rule");
    Check(data == want.data_after, "links differ from the chain rule");
  } else {
    Check(changed <= static_cast<std::uint32_t>(want.total),
          "changed count above the message count");
  }
  return 0;
}
