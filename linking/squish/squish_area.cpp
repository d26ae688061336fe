#include "linking/squish/squish_area.h"

#include <cstdio>

#include "linking/area_damage.h"
#include "linking/index_read.h"
#include "linking/link_buffer.h"
#include "linking/link_chain.h"
#include "linking/link_record.h"
#include "linking/squish/frame_record.h"
#include "linking/squish/squish_fields.h"
#include "linking/squish/squish_index.h"
#include "linking/squish/squish_tree.h"
#include "linking/tree_layout.h"
#include "platform/open_with_retry.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "report/report.h"

namespace skeindo {

namespace {

// The work done on the mapped data file runs under g_os.guard_memory_faults,
// which may leave it at any byte it touches (a file truncated by another
// process after it was mapped). These functions therefore hold nothing that
// needs destruction, and they report nothing themselves: they leave their
// outcome in their context.

struct CountContext {
  const std::uint8_t* data;
  std::size_t size;
  std::int32_t count;
};

void ReadCount(void* context) {
  auto* c = static_cast<CountContext*>(context);
  c->count = ReadMessageCount(c->data, c->size);
}

enum class KeyOutcome { kDone, kBadFrame, kOutsideFile };

struct KeyContext {
  const std::uint8_t* data;
  std::size_t size;
  std::uint64_t* entries;  // in: frame offset and umsgid, by frame offset
  std::uint8_t* records;   // out: record i for entry i
  std::uint32_t n;
  unsigned key_room;
  KeyOutcome outcome;
  const std::uint8_t* bad_record;
};

// Frames lie kilobytes apart, too far for the processor to guess the next
// one: their bytes are asked for this many frames ahead of use.
constexpr std::uint32_t kFramePrefetchDistance = 16;

void PrefetchFrame(const std::uint8_t* data, std::size_t size,
                   std::uint64_t entry) {
  const auto offset = static_cast<std::uint32_t>(entry >> 32);
  if (!FitsInFile(offset, kFrameUsedSize, size)) return;
  const std::uint8_t* frame = data + offset;
  __builtin_prefetch(frame);
  __builtin_prefetch(frame + kSubjectOffset);
  __builtin_prefetch(frame + kSubjectOffset + kSubjectLength - 1);
  __builtin_prefetch(frame + kFrameUsedSize - 1);
}

// Fills the records front to back through the data file; entry i becomes
// the key entry of record i.
void ReadFrames(void* context) {
  auto* c = static_cast<KeyContext*>(context);
  const std::size_t stride = LinkRecordSize;
  std::uint8_t* record = c->records;
  for (std::uint32_t i = 0; i < c->n; ++i, record += stride) {
    if (i + kFramePrefetchDistance < c->n) {
      PrefetchFrame(c->data, c->size, c->entries[i + kFramePrefetchDistance]);
    }
    switch (ReadFrameRecord(c->data, c->size, &c->entries[i], i, record,
                            c->key_room)) {
      case FrameRead::kRead:
        break;
      case FrameRead::kBadFrame:
        c->outcome = KeyOutcome::kBadFrame;
        c->bad_record = record;
        return;
      case FrameRead::kOutsideFile:
        c->outcome = KeyOutcome::kOutsideFile;
        return;
    }
  }
  c->outcome = KeyOutcome::kDone;
}

struct WriteContext {
  std::uint8_t* data;
  const std::uint8_t* records;  // in frame-offset order, all checked
  std::uint32_t n;
  std::uint32_t* changed;
};

// Writes the links that differ and counts the messages concerned. In a dry
// run the same messages are counted and nothing is written.
void WriteLinks(void* context) {
  auto* c = static_cast<WriteContext*>(context);
  const std::size_t stride = LinkRecordSize;
  const bool write = !g_settings.DryRun;
  std::uint32_t changed = 0;
  const std::uint8_t* record = c->records;
  for (std::uint32_t i = 0; i < c->n; ++i, record += stride) {
    std::uint8_t* frame = c->data + RecPosition(record);
    if (WriteFrameLinks(frame, record, RecNewReplyTo(record),
                        RecNewFirstReply(record), write)) {
      ++changed;
    }
  }
  *c->changed = changed;
}

// Damage of the reading phase: kept in *kept when the caller asked for it,
// else reported at once.
void Damaged(const char* tag, const AreaDamage& damage, AreaDamage* kept) {
  if (kept != nullptr) {
    *kept = damage;
  } else {
    ReportAreaDamage(tag, damage);
  }
}

void ReadFault(const char* tag, AreaDamage* kept) {
  AreaDamage damage;
  damage.kind = DamageKind::kReadFault;
  Damaged(tag, damage, kept);
}

void BadFrame(const char* tag, const std::uint8_t* bad_record,
              AreaDamage* kept) {
  AreaDamage damage;
  damage.kind = DamageKind::kBadFrame;
  damage.umsgid = RecNumber(bad_record);
  damage.frame_offset = RecPosition(bad_record);
  Damaged(tag, damage, kept);
}

// Reply trees (-m) from the frame-offset order on.
bool LinkAsTree(const char* tag, std::uint8_t* data, std::size_t size,
                std::uint32_t n, std::uint8_t* block, std::uint32_t* changed,
                AreaDamage* damage) {
  const std::uint8_t* bad_record = nullptr;
  switch (LinkSquishTree(data, size, n, block, changed, &bad_record)) {
    case SquishTreeOutcome::kLinked:
      return true;
    case SquishTreeOutcome::kReadFault:
      ReadFault(tag, damage);
      return false;
    case SquishTreeOutcome::kBadFrame:
      BadFrame(tag, bad_record, damage);
      return false;
    case SquishTreeOutcome::kWriteFault:
      break;
  }
  Report(1, "! Error updating area %s\n", tag);
  return false;
}

}  // namespace

bool LinkSquishArea(const char* tag, std::uint8_t* data, std::size_t size,
                    const char* index_path, FileHandle* index_file,
                    std::uint32_t* changed, std::uint32_t* total,
                    AreaDamage* damage) {
  *changed = 0;
  if (damage != nullptr) *damage = AreaDamage();
  CountContext count = {data, size, 0};
  if (g_os.guard_memory_faults(ReadCount, &count) != GuardResult::kOk) {
    ReadFault(tag, damage);
    return false;
  }
  *total = static_cast<std::uint32_t>(count.count);
  if (count.count <= 0) return true;
  const auto n = static_cast<std::uint32_t>(count.count);

  const bool trees = g_settings.ReplyTrees;
  std::uint8_t* block =
      trees ? ReserveLinkBuffer(n, kTreeBytesPerMessage) : ReserveLinkBuffer(n);
  if (block == nullptr) {
    Report(1, "! Not enough memory\n");
    return false;
  }

  const std::uint32_t error =
      OpenWithRetry(index_path, FileAccess::kRead, index_file);
  if (error != 0) {
    Report(1, "! Cannot open file %s (%u)\n", index_path, error);
    return false;
  }
  // Layout for n messages: n entries of 8 bytes (see link_chain.h), then n
  // records of LinkRecordSize bytes. The raw index is read into the last
  // 12 * n bytes of the record area and sorted by frame offset into the
  // entries; the records are then filled in frame-offset order.
  const std::size_t stride = LinkRecordSize;
  // The block comes from malloc, so its front is aligned for the entries.
  auto* entries = reinterpret_cast<std::uint64_t*>(block);
  std::uint8_t* records = block + std::size_t{n} * kLinkEntrySize;
  std::uint8_t* raw_index =
      records + std::size_t{n} * (stride - kIndexRecordSize);
  if (!ReadIndexBytes(index_file->handle, raw_index,
                      std::size_t{n} * kIndexRecordSize)) {
    AreaDamage short_index;
    short_index.kind = DamageKind::kShortIndex;
    short_index.index_path = index_path;
    Damaged(tag, short_index, damage);
    return false;
  }
  index_file->Close();

  OrderByFrameOffset(raw_index, n, size, entries);
  if (trees) return LinkAsTree(tag, data, size, n, block, changed, damage);
  KeyContext keys = {data,
                     size,
                     entries,
                     records,
                     n,
                     LinkKeyRoom(),
                     KeyOutcome::kOutsideFile,
                     nullptr};
  if (g_os.guard_memory_faults(ReadFrames, &keys) != GuardResult::kOk ||
      keys.outcome == KeyOutcome::kOutsideFile) {
    ReadFault(tag, damage);
    return false;
  }
  if (keys.outcome == KeyOutcome::kBadFrame) {
    BadFrame(tag, keys.bad_record, damage);
    return false;
  }

  SortByKeyHash(entries, n);
  ChainRecords(entries, n, records);

  // The records lie in frame-offset order: the write-back goes front to back.
  WriteContext write = {data, records, n, changed};
  if (g_os.guard_memory_faults(WriteLinks, &write) != GuardResult::kOk) {
    Report(1, "! Error updating area %s\n", tag);
    return false;
  }
  return true;
}

}  // namespace skeindo
