#include "linking/jam/jam_headers.h"

#include <algorithm>
#include <cstring>

#include "linking/file_range.h"
#include "linking/jam/jam_fields.h"
#include "linking/kludge_value.h"
#include "linking/link_buffer.h"
#include "linking/link_chain.h"
#include "linking/link_record.h"
#include "linking/person_name.h"
#include "linking/quote_text.h"
#include "linking/reply_tree.h"
#include "linking/subject_key.h"

namespace skeindo {

namespace {

// Headers lie a few hundred bytes apart: ask for them this many ahead.
constexpr std::uint32_t kHeaderPrefetchDistance = 16;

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

// A subfield's data: where it lies and how long it is.
struct Span {
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
};

struct Subfields {
  Span subject;
  Span msgid;
  Span reply;
  Span sender;
  Span receiver;
};

// Walks the subfields [at, end) of one header, which lie inside the file.
// False when one runs past the end; otherwise the first subject, MSGID and
// REPLY subfields are noted, and the sender and receiver (all four only
// when `kludges`).
bool WalkSubfields(const std::uint8_t* at, const std::uint8_t* end,
                   bool kludges, Subfields* found) {
  while (at != end) {
    const auto left = static_cast<std::size_t>(end - at);
    if (left < kJamSubfieldHeadSize) return false;
    const std::uint32_t length = JamSubfieldDataLength(at);
    if (length > left - kJamSubfieldHeadSize) return false;
    Span* span = nullptr;
    switch (JamSubfieldId(at)) {
      case kJamSubjectSubfield:
        span = &found->subject;
        break;
      case kJamMsgidSubfield:
        if (kludges) span = &found->msgid;
        break;
      case kJamReplySubfield:
        if (kludges) span = &found->reply;
        break;
      case kJamSenderSubfield:
        if (kludges) span = &found->sender;
        break;
      case kJamReceiverSubfield:
        if (kludges) span = &found->receiver;
        break;
      default:
        break;
    }
    if (span != nullptr && span->data == nullptr) {
      span->data = at + kJamSubfieldHeadSize;
      span->length = length;
    }
    at += kJamSubfieldHeadSize + length;
  }
  return true;
}

std::uint32_t NameHash(const Span& span) {
  return span.data == nullptr ? PersonNameHash(nullptr, 0)
                              : PersonNameHash(span.data, span.length);
}

// The hashes of one kludge value; 0 and 0 when there is none.
void HashValue(const Span& span, std::uint64_t* hash, std::uint32_t* check) {
  KludgeValueHashes(span.data, span.data == nullptr ? 0 : span.length, hash,
                    check);
}

}  // namespace

void ReadJamFileHeader(void* file_header) {
  auto* c = static_cast<JamFileHeader*>(file_header);
  if (c->size < kJamFileHeaderSize ||
      JamSignature(c->headers) != kJamSignature) {
    c->outcome = JamOutcome::kBadFileHeader;
    return;
  }
  c->base_number = JamBaseNumber(c->headers);
  c->outcome = JamOutcome::kDone;
}

void ReadJamHeaders(void* pass) {
  auto* c = static_cast<JamHeaderPass*>(pass);
  const std::size_t stride = LinkRecordSize;
  const bool kludges = c->kludges != nullptr;
  std::uint8_t* record = c->records;
  std::uint32_t kept = 0;
  c->kept = 0;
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
    Subfields found;
    if (!WalkSubfields(c->headers + subfields,
                       c->headers + subfields + subfield_length, kludges,
                       &found)) {
      c->outcome = JamOutcome::kBadHeader;
      return;
    }
    const std::uint8_t* subject = found.subject.data;
    std::uint8_t padded[kSubjectLength];
    if (found.subject.length < kSubjectLength) {
      std::memset(padded, 0, sizeof padded);
      if (found.subject.length > 0) {
        std::memcpy(padded, subject, found.subject.length);
      }
      subject = padded;
    }
    StoreLe32(record + kRecPosition, offset);
    StoreLe32(record + kRecNumber, number);
    record[kRecKeyLength] = static_cast<std::uint8_t>(
        MakeSubjectKey(subject, record + kRecKey, c->key_room));
    StoreLe32(record + kRecOldReplyTo, JamReplyTo(header));
    StoreLe32(record + kRecOldFirstReply, JamReply1st(header));
    if (kludges) {
      JamKludgeRecord& k = c->kludges[kept];
      HashValue(found.msgid, &k.msgid_hash, &k.msgid_check);
      HashValue(found.reply, &k.reply_hash, &k.reply_check);
      k.from_name = NameHash(found.sender);
      k.initials = found.sender.data == nullptr
                       ? InitialsCode(nullptr, 0)
                       : InitialsCode(found.sender.data, found.sender.length);
      k.written = JamMinutesWritten(header);
      k.to_name = NameHash(found.receiver);
      k.subject_flags =
          SubjectHasReplyPrefix(subject) ? kSubjectReplyPrefix : 0;
      k.old_reply_next = JamReplyNext(header);
    } else {
      StoreLe32(c->old_next + std::size_t{kept} * 4, JamReplyNext(header));
    }
    c->entries[kept] = KeyEntry(HashRecordKey(record), kept);
    ++kept;
    record += stride;
  }
  c->kept = kept;
  c->outcome = JamOutcome::kDone;
}

void FindJamText(const std::uint8_t* header, std::size_t text_size,
                 const std::uint8_t** name, std::size_t* name_length,
                 std::size_t* text_offset, std::size_t* text_length) {
  Subfields found;
  const std::uint8_t* subfields = header + kJamMessageHeaderSize;
  WalkSubfields(subfields, subfields + JamSubfieldLength(header), true,
                &found);
  *name = found.sender.data;
  *name_length = found.sender.data == nullptr ? 0 : found.sender.length;
  *text_offset = 0;
  *text_length = 0;
  const std::uint32_t offset = JamTextOffset(header);
  if (offset >= text_size) return;
  *text_offset = offset;
  *text_length = std::min<std::size_t>(JamTextLength(header), text_size - offset);
}

}  // namespace skeindo
