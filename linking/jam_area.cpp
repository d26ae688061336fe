#include "linking/jam_area.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "linking/file_range.h"
#include "linking/jam_fields.h"
#include "linking/link_area.h"
#include "linking/link_buffer.h"
#include "linking/link_chain.h"
#include "linking/link_record.h"
#include "linking/subject_key.h"
#include "platform/open_with_retry.h"
#include "platform/os.h"
#include "report/report.h"

namespace skeindo {

namespace {

// Pieces of the index read per call: a size the read call can take.
constexpr std::size_t kIndexReadPiece = std::size_t{1} << 30;

// Headers lie a few hundred bytes apart: ask for them this many ahead.
constexpr std::uint32_t kHeaderPrefetchDistance = 16;

// As for Squish areas, the functions run under g_os.guard_memory_faults hold
// nothing that needs destruction and report nothing: they leave their outcome
// in their context.

enum class JamOutcome {
  kDone,
  kBadFileHeader,  // header file too short or without the signature
  kBadHeader,      // a message header without the signature, or inside the
                   // file header, or with subfields past its end
  kOutsideFile,    // a message header or its subfields past the file's end
};

struct FileHeaderContext {
  const std::uint8_t* headers;
  std::size_t size;
  JamOutcome outcome;
  std::uint32_t base_number;
};

void ReadFileHeader(void* context) {
  auto* c = static_cast<FileHeaderContext*>(context);
  if (c->size < kJamFileHeaderSize ||
      JamSignature(c->headers) != kJamSignature) {
    c->outcome = JamOutcome::kBadFileHeader;
    return;
  }
  c->base_number = JamBaseNumber(c->headers);
  c->outcome = JamOutcome::kDone;
}

struct HeaderContext {
  const std::uint8_t* headers;
  std::size_t size;
  std::uint64_t* entries;  // in: header offset and number, by offset
  std::uint8_t* records;   // out: record k for the k-th message kept
  std::uint8_t* old_next;  // out: ReplyNext of record k, 4 bytes each
  std::uint32_t n;         // entries in
  std::uint32_t kept;      // messages out
  unsigned key_room;
  JamOutcome outcome;
  std::uint32_t bad_offset;
  std::uint32_t bad_number;
};

void PrefetchHeader(const std::uint8_t* headers, std::size_t size,
                    std::uint64_t entry) {
  const auto offset = static_cast<std::uint32_t>(entry >> 32);
  if (offset < kJamFileHeaderSize ||
      !FitsInFile(offset, kJamMessageHeaderSize + 128, size)) {
    return;
  }
  const std::uint8_t* header = headers + offset;
  __builtin_prefetch(header);
  __builtin_prefetch(header + 64);
  __builtin_prefetch(header + 128);
}

// Walks the subfields of one header, [begin, end) inside the file. False
// when one runs past the end; otherwise *subject and *subject_length name
// the first subject subfield's data (length 0 when there is none).
bool FindSubject(const std::uint8_t* begin, const std::uint8_t* end,
                 const std::uint8_t** subject, std::uint32_t* subject_length) {
  *subject = nullptr;
  *subject_length = 0;
  const std::uint8_t* at = begin;
  while (at != end) {
    const auto left = static_cast<std::size_t>(end - at);
    if (left < kJamSubfieldHeadSize) return false;
    const std::uint32_t length = JamSubfieldDataLength(at);
    if (length > left - kJamSubfieldHeadSize) return false;
    if (*subject == nullptr && JamSubfieldId(at) == kJamSubjectSubfield) {
      *subject = at + kJamSubfieldHeadSize;
      *subject_length = length;
    }
    at += kJamSubfieldHeadSize + length;
  }
  return true;
}

// Fills the records front to back through the header file, skipping deleted
// messages; entry k becomes the key entry of record k.
void ReadHeaders(void* context) {
  auto* c = static_cast<HeaderContext*>(context);
  const std::size_t stride = LinkRecordSize;
  std::uint8_t* record = c->records;
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < c->n; ++i) {
    if (i + kHeaderPrefetchDistance < c->n) {
      PrefetchHeader(c->headers, c->size,
                     c->entries[i + kHeaderPrefetchDistance]);
    }
    const std::uint64_t entry = c->entries[i];
    const auto offset = static_cast<std::uint32_t>(entry >> 32);
    const auto number = static_cast<std::uint32_t>(entry);
    c->bad_offset = offset;
    c->bad_number = number;
    // The file header begins with the same signature: a message header
    // cannot lie there.
    if (offset < kJamFileHeaderSize) {
      c->outcome = JamOutcome::kBadHeader;
      return;
    }
    if (!FitsInFile(offset, kJamMessageHeaderSize, c->size)) {
      c->outcome = JamOutcome::kOutsideFile;
      return;
    }
    const std::uint8_t* header = c->headers + offset;
    if (JamSignature(header) != kJamSignature) {
      c->outcome = JamOutcome::kBadHeader;
      return;
    }
    if ((JamAttribute(header) & kJamDeletedAttribute) != 0) continue;
    const std::size_t subfields = std::size_t{offset} + kJamMessageHeaderSize;
    const std::uint32_t subfield_length = JamSubfieldLength(header);
    if (subfield_length > c->size - subfields) {
      c->outcome = JamOutcome::kOutsideFile;
      return;
    }
    const std::uint8_t* subject = nullptr;
    std::uint32_t subject_length = 0;
    if (!FindSubject(c->headers + subfields,
                     c->headers + subfields + subfield_length, &subject,
                     &subject_length)) {
      c->outcome = JamOutcome::kBadHeader;
      return;
    }
    // The key is made from the subject's first 72 bytes; a shorter one
    // counts as padded with NULs, as a Squish subject field is.
    std::uint8_t padded[kSubjectLength];
    if (subject_length < kSubjectLength) {
      std::memset(padded, 0, sizeof padded);
      if (subject_length > 0) std::memcpy(padded, subject, subject_length);
      subject = padded;
    }
    StoreLe32(record + kRecFrameOffset, offset);
    StoreLe32(record + kRecUmsgid, number);
    record[kRecKeyLength] = static_cast<std::uint8_t>(
        MakeSubjectKey(subject, record + kRecKey, c->key_room));
    StoreLe32(record + kRecOldReplyTo, JamReplyTo(header));
    StoreLe32(record + kRecOldFirstReply, JamReply1st(header));
    StoreLe32(c->old_next + std::size_t{kept} * 4, JamReplyNext(header));
    c->entries[kept] = KeyEntry(HashRecordKey(record), kept);
    ++kept;
    record += stride;
  }
  c->kept = kept;
  c->outcome = JamOutcome::kDone;
}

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
  std::uint32_t changed = 0;
  const std::uint8_t* record = c->records;
  for (std::uint32_t i = 0; i < c->n; ++i, record += stride) {
    std::uint8_t* header = c->headers + RecFrameOffset(record);
    const std::uint32_t reply_to = RecNewReplyTo(record);
    const std::uint32_t reply_1st = RecNewFirstReply(record);
    bool written = false;
    if (reply_to != RecOldReplyTo(record)) {
      StoreLe32(header + kJamReplyToOffset, reply_to);
      written = true;
    }
    if (reply_1st != RecOldFirstReply(record)) {
      StoreLe32(header + kJamReply1stOffset, reply_1st);
      written = true;
    }
    if (LoadLe32(c->old_next + std::size_t{i} * 4) != 0) {
      StoreLe32(header + kJamReplyNextOffset, 0);
      written = true;
    }
    if (written) ++changed;
  }
  *c->changed = changed;
}

// Reads 8 * n bytes from the start of the open index file into place.
bool ReadIndex(OsHandle file, std::uint8_t* place, std::uint32_t n) {
  std::size_t want = std::size_t{n} * kJamIndexRecordSize;
  while (want > 0) {
    const std::size_t piece = want < kIndexReadPiece ? want : kIndexReadPiece;
    std::uint32_t got = 0;
    if (!g_os.read_file(file, place, static_cast<std::uint32_t>(piece), &got) ||
        got == 0 || got > piece) {
      return false;
    }
    place += got;
    want -= got;
  }
  return true;
}

// Records of the link buffer that hold n entries, n records and the n old
// ReplyNext values behind them; 0 when that is more than a count can say.
std::uint32_t RecordsFor(std::uint32_t n) {
  const std::uint64_t per_record = LinkRecordSize + kLinkEntrySize;
  const std::uint64_t extra =
      (std::uint64_t{n} * 4 + per_record - 1) / per_record;
  const std::uint64_t records = std::uint64_t{n} + extra;
  if (records > std::numeric_limits<std::uint32_t>::max()) return 0;
  return static_cast<std::uint32_t>(records);
}

void ReportReadFault(const char* tag) {
  Report(1, "! Error reading %s. Area is possibly damaged\n", tag);
}

void ReportDamage(const char* tag, const char* header_path,
                  const HeaderContext& headers, JamOutcome outcome) {
  if (outcome == JamOutcome::kOutsideFile) {
    ReportReadFault(tag);
    Report(9,
           "! Header of message %u at offset 0x%08X runs past the end of %s\n",
           static_cast<unsigned>(headers.bad_number),
           static_cast<unsigned>(headers.bad_offset), header_path);
    return;
  }
  Report(1, "! Message base of %s is damaged\n", tag);
  Report(9, "! Bad header for message %u at offset 0x%08X in %s\n",
         static_cast<unsigned>(headers.bad_number),
         static_cast<unsigned>(headers.bad_offset), header_path);
}

}  // namespace

bool LinkJamArea(const char* tag, std::uint8_t* headers, std::size_t size,
                 const char* header_path, const char* index_path,
                 FileHandle* index_file, std::uint32_t* changed,
                 std::uint32_t* total) {
  *changed = 0;
  *total = 0;
  FileHeaderContext file_header = {headers, size, JamOutcome::kBadFileHeader,
                                   0};
  if (g_os.guard_memory_faults(ReadFileHeader, &file_header) !=
      GuardResult::kOk) {
    ReportReadFault(tag);
    return false;
  }
  if (file_header.outcome != JamOutcome::kDone) {
    Report(1, "! Message base of %s is damaged\n", tag);
    Report(9, "! Bad file header in %s\n", header_path);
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
  const std::uint32_t want =
      records_in_index > std::numeric_limits<std::uint32_t>::max()
          ? 0
          : RecordsFor(static_cast<std::uint32_t>(records_in_index));
  std::uint8_t* block = want == 0 ? nullptr : ReserveLinkBuffer(want);
  if (block == nullptr) {
    Report(1, "! Not enough memory\n");
    return false;
  }
  const auto n = static_cast<std::uint32_t>(records_in_index);

  // Layout for n index records: n entries of 8 bytes (see link_chain.h), n
  // records of LinkRecordSize bytes, then n old ReplyNext values of 4 bytes.
  // The raw index is read into the record area and turned into entries
  // before the first record is filled.
  const std::size_t stride = LinkRecordSize;
  // The block comes from malloc, so its front is aligned for the entries.
  auto* entries = reinterpret_cast<std::uint64_t*>(block);
  std::uint8_t* records = block + std::size_t{n} * kLinkEntrySize;
  std::uint8_t* old_next = records + std::size_t{n} * stride;
  std::uint8_t* raw_index = records;
  if (!ReadIndex(index_file->handle, raw_index, n)) {
    Report(1, "! Error reading index file %s\n", index_path);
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

  HeaderContext keys = {headers,
                        size,
                        entries,
                        records,
                        old_next,
                        listed,
                        0,
                        LinkKeyRoom(),
                        JamOutcome::kOutsideFile,
                        0,
                        0};
  if (g_os.guard_memory_faults(ReadHeaders, &keys) != GuardResult::kOk) {
    ReportReadFault(tag);
    return false;
  }
  if (keys.outcome != JamOutcome::kDone) {
    ReportDamage(tag, header_path, keys, keys.outcome);
    return false;
  }
  *total = keys.kept;
  if (keys.kept == 0) return true;

  SortByKeyHash(entries, keys.kept);
  ChainRecords(entries, keys.kept, records);

  // The records lie in header-offset order: the write-back goes front to back.
  WriteContext write = {headers, records, old_next, keys.kept, changed};
  if (g_os.guard_memory_faults(WriteLinks, &write) != GuardResult::kOk) {
    Report(1, "! Error updating area %s\n", tag);
    return false;
  }
  return true;
}

}  // namespace skeindo
