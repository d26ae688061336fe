// LinkSquishArea with reply trees (-m) on arbitrary (data file, index file)
// pairs, the data file a heap block of exactly its size, the index file served
// from memory. For every input:
//
// - no crash, no sanitizer report, every handle closed;
// - the result is the one subject linking gets on the same input (the
//   kludges, however damaged, never make an area fail), and after a failure
//   the data file is byte-identical;
// - after success no byte changed outside ReplyTo and the nine Replies
//   slots (frame bytes 202-241) of the frames the index names, and, when
//   every frame has its own bytes (no two frames closer than that), the file
//   is exactly the original with the tree rule of tools/tree_rule.h applied.
//
// Input: byte 0 bits 0-2 the link length, bit 3 Russian folding; bytes 1-2
// the data file's length (little-endian, cut to what follows); the data
// file; the rest is the index file.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "linking/link_buffer.h"
#include "linking/squish/squish_area.h"
#include "linking/subject_key.h"
#include "linking/tree_layout.h"
#include "platform/file_handle.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "tests/fuzz/link_setup.h"
#include "tests/fuzz/memory_files.h"
#include "tests/support/area_oracle.h"
#include "tools/tree_rule.h"

namespace {

using skeindo::fuzz::Check;
using skeindo::test::AreaOutcome;

constexpr std::size_t kLinksAt = 202;   // ReplyTo
constexpr std::size_t kLinksEnd = 242;  // end of Replies[8]

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 4; i-- > 0;) {
    v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  skeindo::fuzz::LimitLinkMemory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input,
                                      std::size_t size) {
  if (size < 4) return 0;
  const int link_length = skeindo::fuzz::LinkLengthOf(input[0]);
  const bool fold = (input[0] & 8) != 0;
  std::size_t data_size = input[1] | (std::size_t{input[2]} << 8);
  data_size = std::min(data_size, size - 3);
  if (data_size == 0) return 0;
  const std::string original(reinterpret_cast<const char*>(input + 3),
                             data_size);
  const std::string index(reinterpret_cast<const char*>(input + 3 + data_size),
                          size - 3 - data_size);

  skeindo::fuzz::ServeFromMemory({{"AREA.SQI", index}},
                                 skeindo::fuzz::ReadPattern());
  skeindo::g_os.guard_memory_faults = skeindo::fuzz::Unguarded;
  skeindo::g_settings.ReplyTrees = true;
  skeindo::SetLinkRecordSize(link_length);
  skeindo::BuildSubjectKeyTable(fold);

  skeindo::test::AreaPrediction want = skeindo::test::PredictLinkArea(
      original, index, static_cast<unsigned>(link_length), fold, true);
  const std::size_t per_record =
      skeindo::LinkRecordSize + 8 + skeindo::kTreeBytesPerMessage;
  if (want.total > 0 &&
      std::size_t{std::max(static_cast<std::uint32_t>(want.total),
                           skeindo::kMinLinkBufferCapacity)} *
              per_record >
          skeindo::fuzz::kLinkMemoryLimit) {
    want.outcome = AreaOutcome::kNoMemory;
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
  }
  Check(skeindo::fuzz::OpenHandles() == 0, "a handle left open");
  Check(total == static_cast<std::uint32_t>(want.total),
        "total is not the count");
  Check(ok == (want.outcome == AreaOutcome::kLinked),
        "result differs from subject linking");
  if (!ok) {
    Check(data == original, "data file changed by an area that failed");
    return 0;
  }
  if (want.total <= 0) {
    Check(data == original, "data file changed by an empty area");
    return 0;
  }

  const auto n = static_cast<std::uint32_t>(want.total);
  std::vector<bool> writable(data.size(), false);
  std::vector<std::uint32_t> offsets;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t offset = Le32(index, std::size_t{i} * 12);
    offsets.push_back(offset);
    for (std::size_t b = offset + kLinksAt;
         b < offset + kLinksEnd && b < data.size(); ++b) {
      writable[b] = true;
    }
  }
  Check(skeindo::test::BytesChangedOutside(original, data, writable) == 0,
        "byte changed outside the link fields");

  std::sort(offsets.begin(), offsets.end());
  bool apart = true;
  for (std::size_t k = 1; k < offsets.size(); ++k) {
    if (offsets[k] - offsets[k - 1] < kLinksEnd) apart = false;
  }
  if (!apart) return 0;
  std::string expected, error;
  Check(skeindo::ExpectedTreeData(original, index,
                                  static_cast<std::size_t>(link_length), fold,
                                  &expected, &error),
        "the plain rule cannot read an area the linker linked");
  Check(data == expected, "links differ from the tree rule");
  std::uint32_t differing = 0;
  for (std::uint32_t offset : offsets) {
    const std::size_t at = offset + kLinksAt;
    if (original.compare(at, kLinksEnd - kLinksAt, expected, at,
                         kLinksEnd - kLinksAt) != 0) {
      ++differing;
    }
  }
  Check(changed == differing, "changed count differs from the rule");
  return 0;
}
