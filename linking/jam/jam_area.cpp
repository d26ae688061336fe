#include "linking/jam/jam_area.h"

#include <algorithm>
#include <limits>

#include "linking/area_damage.h"
#include "linking/index_read.h"
#include "linking/jam/jam_fields.h"
#include "linking/jam/jam_header_links.h"
#include "linking/jam/jam_headers.h"
#include "linking/jam/jam_tree.h"
#include "linking/link_buffer.h"
#include "linking/link_chain.h"
#include "linking/link_record.h"
#include "linking/tree_layout.h"
#include "platform/open_with_retry.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "report/report.h"

namespace skeindo {

namespace {

struct WriteContext {
  std::uint8_t* headers;
  const std::uint8_t* records;  // in header-offset order, all checked
  const std::uint8_t* old_next;
  std::uint32_t n;
  std::uint32_t* changed;
};

void WriteLinks(void* context) {
  auto* c = static_cast<WriteContext*>(context);
  const std::size_t stride = LinkRecordSize;
  // A dry run counts the same messages and writes nothing.
  const bool write = !g_settings.DryRun;
  std::uint32_t changed = 0;
  const std::uint8_t* record = c->records;
  for (std::uint32_t i = 0; i < c->n; ++i, record += stride) {
    std::uint8_t* header = c->headers + RecPosition(record);
    // Chains link through ReplyTo and Reply1st alone: ReplyNext becomes 0.
    if (WriteHeaderLinks(header, record, RecNewReplyTo(record),
                         RecNewFirstReply(record), 0,
                         LoadLe32(c->old_next + std::size_t{i} * 4), write)) {
      ++changed;
    }
  }
  *c->changed = changed;
}

// Records of the link buffer that hold n entries, n records and the n old
// ReplyNext values behind them; 0 when that is more than a count can say.
std::uint32_t ChainRecordsFor(std::uint32_t n) {
  const std::uint64_t per_record = LinkRecordSize + kLinkEntrySize;
  const std::uint64_t extra =
      (std::uint64_t{n} * 4 + per_record - 1) / per_record;
  const std::uint64_t records = std::uint64_t{n} + extra;
  if (records > std::numeric_limits<std::uint32_t>::max()) return 0;
  return static_cast<std::uint32_t>(records);
}

// Where damage goes: reported at once, or kept for a caller that takes the
// area again before it reports (area_damage.h).
struct DamageSink {
  const char* tag;
  const char* header_path;
  AreaDamage* kept;
};

void Damaged(const DamageSink& sink, DamageKind kind,
             const JamHeaderPass* pass = nullptr) {
  AreaDamage damage;
  damage.kind = kind;
  damage.header_path = sink.header_path;
  if (pass != nullptr) {
    damage.umsgid = pass->bad_number;
    damage.frame_offset = pass->bad_offset;
  }
  if (sink.kept != nullptr) {
    *sink.kept = damage;
  } else {
    ReportAreaDamage(sink.tag, damage);
  }
}

void HeadersDamaged(const DamageSink& sink, const JamHeaderPass& pass) {
  Damaged(sink,
          pass.outcome == JamOutcome::kOutsideFile ? DamageKind::kJamOutside
                                                   : DamageKind::kJamBadHeader,
          &pass);
}

// Subject chains, from the header-offset order on.
bool LinkAsChains(const DamageSink& sink, std::uint8_t* headers,
                  JamHeaderPass* pass, std::uint8_t* old_next,
                  std::uint32_t* changed, std::uint32_t* total) {
  if (g_os.guard_memory_faults(ReadJamHeaders, pass) != GuardResult::kOk) {
    Damaged(sink, DamageKind::kReadFault);
    return false;
  }
  if (pass->outcome != JamOutcome::kDone) {
    HeadersDamaged(sink, *pass);
    return false;
  }
  const std::uint32_t n = pass->kept;
  *total = n;
  if (n == 0) return true;
  SortByKeyHash(pass->entries, n);
  ChainRecords(pass->entries, n, pass->records);

  // The records lie in header-offset order: the write-back goes front to back.
  WriteContext write = {headers, pass->records, old_next, n, changed};
  if (g_os.guard_memory_faults(WriteLinks, &write) != GuardResult::kOk) {
    Report(1, "! Error updating area %s\n", sink.tag);
    return false;
  }
  return true;
}

// Reply trees (-m), from the header-offset order on.
bool LinkAsTrees(const DamageSink& sink, std::uint8_t* headers,
                 JamHeaderPass* pass, std::uint8_t* block,
                 std::uint32_t capacity, std::uint32_t* changed,
                 std::uint32_t* total) {
  switch (LinkJamTree(headers, sink.header_path, pass, block, capacity,
                      changed)) {
    case JamTreeOutcome::kLinked:
      *total = pass->kept;
      return true;
    case JamTreeOutcome::kReadFault:
      Damaged(sink, DamageKind::kReadFault);
      return false;
    case JamTreeOutcome::kDamaged:
      HeadersDamaged(sink, *pass);
      return false;
    case JamTreeOutcome::kWriteFault:
      break;
  }
  Report(1, "! Error updating area %s\n", sink.tag);
  return false;
}

}  // namespace

bool LinkJamArea(const char* tag, std::uint8_t* headers, std::size_t size,
                 const char* header_path, const char* index_path,
                 FileHandle* index_file, std::uint32_t* changed,
                 std::uint32_t* total, AreaDamage* damage) {
  *changed = 0;
  *total = 0;
  if (damage != nullptr) *damage = AreaDamage();
  const DamageSink sink = {tag, header_path, damage};
  JamFileHeader file_header = {headers, size, JamOutcome::kBadFileHeader, 0};
  if (g_os.guard_memory_faults(ReadJamFileHeader, &file_header) !=
      GuardResult::kOk) {
    Damaged(sink, DamageKind::kReadFault);
    return false;
  }
  if (file_header.outcome != JamOutcome::kDone) {
    Damaged(sink, DamageKind::kJamFileHeader);
    return false;
  }

  const std::uint32_t error =
      OpenWithRetry(index_path, FileAccess::kRead, index_file);
  if (error != 0) {
    Report(1, "! Cannot open file %s (%u)\n", index_path, error);
    return false;
  }
  std::uint64_t index_size = 0;
  if (!g_os.file_size(index_file->handle, &index_size)) {
    Report(1, "! Error reading index file %s\n", index_path);
    return false;
  }
  // A record cut short at the end (a writer appending) is not read.
  const std::uint64_t records_in_index = index_size / kJamIndexRecordSize;
  if (records_in_index == 0) {
    index_file->Close();
    return true;
  }
  const bool trees = g_settings.ReplyTrees;
  std::uint8_t* block = nullptr;
  if (records_in_index <= std::numeric_limits<std::uint32_t>::max()) {
    const auto count = static_cast<std::uint32_t>(records_in_index);
    if (trees) {
      block = ReserveLinkBuffer(count, kTreeBytesPerMessage);
    } else if (ChainRecordsFor(count) != 0) {
      block = ReserveLinkBuffer(ChainRecordsFor(count));
    }
  }
  if (block == nullptr) {
    Report(1, "! Not enough memory\n");
    return false;
  }
  const auto n = static_cast<std::uint32_t>(records_in_index);

  // Chains: n entries of 8 bytes (see link_chain.h), n records of
  // LinkRecordSize bytes, then n old ReplyNext values of 4 bytes; trees: see
  // jam_tree.cpp. Both begin with the entries and the records. The raw index
  // is read into the record area and turned into entries before the first
  // record is filled.
  const std::size_t stride = LinkRecordSize;
  // The block comes from malloc, so its front is aligned for the entries.
  auto* entries = reinterpret_cast<std::uint64_t*>(block);
  std::uint8_t* records = block + std::size_t{n} * kLinkEntrySize;
  std::uint8_t* raw_index = records;
  if (!ReadIndexBytes(index_file->handle, raw_index,
                      std::size_t{n} * kJamIndexRecordSize)) {
    // Shorter than it was a moment ago: a writer may be at work on it.
    AreaDamage short_index;
    short_index.kind = DamageKind::kShortIndex;
    short_index.index_path = index_path;
    if (damage != nullptr) {
      *damage = short_index;
    } else {
      ReportAreaDamage(tag, short_index);
    }
    return false;
  }
  index_file->Close();

  // Entries (header offset << 32 | message number) of the records that are
  // not deleted, in header-offset order: usually the order of the index
  // already, as messages are appended to both files.
  std::uint32_t listed = 0;
  bool ascending = true;
  std::uint64_t previous = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint8_t* record =
        raw_index + std::size_t{i} * kJamIndexRecordSize;
    if (JamIndexDeleted(record)) continue;
    const std::uint64_t entry =
        (std::uint64_t{JamIndexHeaderOffset(record)} << 32) |
        static_cast<std::uint32_t>(file_header.base_number + i);
    if (entry < previous) ascending = false;
    previous = entry;
    entries[listed++] = entry;
  }
  if (!ascending) std::sort(entries, entries + listed);

  JamHeaderPass pass = {};
  pass.headers = headers;
  pass.size = size;
  pass.entries = entries;
  pass.n = listed;
  pass.records = records;
  pass.key_room = LinkKeyRoom();
  pass.outcome = JamOutcome::kOutsideFile;
  if (trees) {
    return LinkAsTrees(sink, headers, &pass, block, n, changed, total);
  }
  pass.old_next = records + std::size_t{n} * stride;
  return LinkAsChains(sink, headers, &pass, pass.old_next, changed, total);
}

}  // namespace skeindo
