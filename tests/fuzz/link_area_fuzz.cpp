// LinkArea on arbitrary (data file, index file) pairs. The data file is a heap
// block of exactly its size, as the mapping would give it; the index file is
// served from memory through the OS table (it may be missing, held busy past
// the retries, cut short or end in a read error). Checked for every input:
//
// - no crash, no sanitizer report, every handle closed in the end;
// - the total is the message count as read; the result is true exactly when
//   the index can be read whole, every frame lies inside the file with the
//   right frame id, and the working memory can be had;
// - a byte of the data file changes only inside the link fields (frame bytes
//   202-209) of a frame named by the index that passed those checks;
// - after a failure the data file is byte-identical;
// - after success, when no two records share a frame and no two messages
//   share both key and umsgid (the ties whose outcome is left open), the file
//   is exactly the original with the chain rule applied: messages with equal
//   keys (plain_subject_key.cpp) in ascending umsgid order, each linked to
//   its neighbours, the links that differ written front to back.
//
// Input: byte 0 flags (bits 0-2 link length, bit 3 Russian folding, bit 4
// index read in small pieces, bit 5 index file missing, bit 6 index busy
// through all attempts, bit 7 index ends in a read error); bytes 1-2 the data
// file's length (little-endian, cut to what follows); the data file; the rest
// is the index file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "linking/link_area.h"
#include "linking/link_buffer.h"
#include "linking/little_endian.h"
#include "linking/squish_fields.h"
#include "linking/subject_key.h"
#include "platform/file_handle.h"
#include "platform/os.h"
#include "tests/fuzz/memory_files.h"
#include "tests/fuzz/plain_subject_key.h"

namespace {

using skeindo::fuzz::Check;

// Working memory beyond this is refused, as by a machine short of memory.
constexpr std::size_t kMemoryLimit = 32u << 20;

void* LimitedObtain(std::size_t size) {
  return size > kMemoryLimit ? nullptr : std::malloc(size);
}

// The mapped data file is plain memory here: no fault can interrupt.
skeindo::GuardResult Unguarded(void (*fn)(void*), void* context) {
  fn(context);
  return skeindo::GuardResult::kOk;
}

struct Message {
  std::uint32_t offset;
  std::uint32_t umsgid;
  std::string key;
  std::uint32_t new_reply_to = 0;
  std::uint32_t new_first_reply = 0;
};

bool FrameUsable(const std::vector<std::uint8_t>& file, std::uint32_t offset) {
  return skeindo::FitsInFile(offset, skeindo::kFrameUsedSize, file.size()) &&
         skeindo::LoadLe32(file.data() + offset) == skeindo::kFrameId;
}

// Applies the chain rule to `messages` (all frames usable, ties excluded by
// the caller) and writes the links that differ into `file` in ascending
// frame-offset order. Returns the number of messages changed.
std::uint32_t ApplyChainRule(std::vector<Message>* messages,
                             std::vector<std::uint8_t>* file) {
  std::map<std::string, std::vector<Message*>> groups;
  for (Message& m : *messages) groups[m.key].push_back(&m);
  for (auto& group : groups) {
    std::vector<Message*>& g = group.second;
    std::sort(g.begin(), g.end(), [](const Message* a, const Message* b) {
      return a->umsgid < b->umsgid;
    });
    for (std::size_t i = 0; i < g.size(); ++i) {
      g[i]->new_reply_to = i == 0 ? 0 : g[i - 1]->umsgid;
      g[i]->new_first_reply = i + 1 == g.size() ? 0 : g[i + 1]->umsgid;
    }
  }
  std::vector<Message*> by_offset;
  for (Message& m : *messages) by_offset.push_back(&m);
  std::sort(by_offset.begin(), by_offset.end(),
            [](const Message* a, const Message* b) { return a->offset < b->offset; });
  // The links as they were before anything was written.
  const std::vector<std::uint8_t> original = *file;
  std::uint32_t changed = 0;
  for (const Message* m : by_offset) {
    const std::uint8_t* old_frame = original.data() + m->offset;
    std::uint8_t* frame = file->data() + m->offset;
    bool written = false;
    if (skeindo::ReadReplyTo(old_frame) != m->new_reply_to) {
      skeindo::WriteReplyTo(frame, m->new_reply_to);
      written = true;
    }
    if (skeindo::ReadFirstReply(old_frame) != m->new_first_reply) {
      skeindo::WriteFirstReply(frame, m->new_first_reply);
      written = true;
    }
    if (written) ++changed;
  }
  return changed;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  skeindo::g_obtain_link_block = LimitedObtain;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input,
                                      std::size_t size) {
  if (size < 4) return 0;
  static const int kLinkLengths[] = {15, 1, 2, 3, 4, 16, 72, 5};
  const std::uint8_t flags = input[0];
  const int link_length = kLinkLengths[flags & 7];
  const bool fold = (flags & 8) != 0;
  std::size_t data_size = input[1] | (std::size_t{input[2]} << 8);
  data_size = std::min(data_size, size - 3);
  // A data file of length zero cannot be mapped and never reaches LinkArea.
  if (data_size == 0) return 0;
  const std::vector<std::uint8_t> original(input + 3, input + 3 + data_size);
  const std::string index(reinterpret_cast<const char*>(input + 3 + data_size),
                          size - 3 - data_size);

  skeindo::fuzz::ReadPattern pattern;
  pattern.piece = (flags & 16) != 0 ? 5 : 0;
  pattern.busy_opens = (flags & 64) != 0 ? 7 : 0;
  pattern.fail_at_end = (flags & 128) != 0;
  std::vector<skeindo::fuzz::MemoryFile> files;
  if ((flags & 32) == 0) files.push_back({"AREA.SQI", index});
  skeindo::fuzz::ServeFromMemory(files, pattern);
  skeindo::g_os.guard_memory_faults = Unguarded;
  skeindo::SetLinkRecordSize(link_length);
  skeindo::BuildSubjectKeyTable(fold);

  // What the outcome must be, worked out before the call.
  const std::int32_t count =
      skeindo::ReadMessageCount(original.data(), original.size());
  const std::uint32_t n = count > 0 ? static_cast<std::uint32_t>(count) : 0;
  const std::uint32_t capacity_before = skeindo::LinkBufferCapacity();
  const std::size_t per_record = skeindo::LinkRecordSize + sizeof(void*);
  const bool memory_ok =
      n <= capacity_before ||
      std::size_t{std::max<std::uint32_t>(n, skeindo::kMinLinkBufferCapacity)} *
              per_record <=
          kMemoryLimit;
  const bool index_ok = (flags & (32 | 64)) == 0 &&
                        index.size() / skeindo::kIndexRecordSize >= n;
  std::vector<Message> messages;
  bool frames_ok = true;
  if (index_ok) {
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto* record = reinterpret_cast<const std::uint8_t*>(index.data()) +
                           std::size_t{i} * skeindo::kIndexRecordSize;
      Message m;
      m.offset = skeindo::IndexFrameOffset(record);
      m.umsgid = skeindo::IndexUmsgid(record);
      if (!FrameUsable(original, m.offset)) {
        frames_ok = false;
        continue;
      }
      m.key = skeindo::fuzz::PlainSubjectKey(
          original.data() + m.offset + skeindo::kSubjectOffset,
          static_cast<unsigned>(link_length), fold);
      messages.push_back(m);
    }
  }
  const bool expect_ok = n == 0 || (memory_ok && index_ok && frames_ok);

  std::vector<std::uint8_t> data = original;
  std::uint32_t changed = 0xDEADBEEF;
  std::uint32_t total = 0xDEADBEEF;
  bool ok;
  {
    skeindo::FileHandle index_file;
    ok = skeindo::LinkArea("AREA", data.data(), data.size(), "AREA.SQI",
                           &index_file, &changed, &total);
    if (ok) Check(!index_file.IsOpen(), "index left open after success");
  }
  Check(skeindo::fuzz::OpenHandles() == 0, "a handle left open");
  Check(total == static_cast<std::uint32_t>(count), "total is not the count");
  Check(ok == expect_ok, "result differs from what the input calls for");
  if (n == 0) {
    Check(skeindo::fuzz::OpenCount() == 0, "index opened for an empty area");
  }
  if (!ok || n == 0) {
    Check(data == original, "data file changed by an area that failed");
    return 0;
  }
  Check(changed <= n, "changed count above the message count");

  // Every changed byte lies in the link fields of a checked frame.
  std::vector<bool> writable(data.size(), false);
  for (const Message& m : messages) {
    for (std::size_t b = skeindo::kReplyToOffset; b < skeindo::kFrameUsedSize; ++b) {
      writable[m.offset + b] = true;
    }
  }
  for (std::size_t i = 0; i < data.size(); ++i) {
    Check(data[i] == original[i] || writable[i],
          "byte changed outside the link fields");
  }

  // The exact outcome, unless it is left open by ties.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> offsets;
  std::map<std::pair<std::string, std::uint32_t>, int> key_ids;
  bool ties = false;
  for (const Message& m : messages) {
    ties = ties || ++key_ids[{m.key, m.umsgid}] > 1;
    offsets.push_back({m.offset, 0});
  }
  std::sort(offsets.begin(), offsets.end());
  ties = ties || std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end();
  if (ties) return 0;
  std::vector<std::uint8_t> expected = original;
  const std::uint32_t expected_changed = ApplyChainRule(&messages, &expected);
  Check(changed == expected_changed, "changed count differs from the rule");
  Check(data == expected, "links differ from the chain rule");
  return 0;
}
