/*
 * Links an area as reply trees in steps that share one TreeContext and the arrays laid out in the
 * link buffer. A guarded pass reads the frames in file order into records and kludge records, the
 * messages are put in umsgid order, the tree builder sets parents and children, and a last guarded
 * pass writes the links back. All writing is in that last pass, so a failure before it leaves the
 * data file as it was. The frame offsets must be taken from the entries before the frame pass
 * replaces them; later steps get them from the records.
 */
#include "linking/squish/squish_tree.h"

#include <algorithm>

#include "linking/kludge_value.h"
#include "linking/link_buffer.h"
#include "linking/link_chain.h"
#include "linking/link_record.h"
#include "linking/person_name.h"
#include "linking/quote_text.h"
#include "linking/radix_sort.h"
#include "linking/reply_tree.h"
#include "linking/squish/frame_record.h"
#include "linking/squish/squish_fields.h"
#include "linking/squish/squish_kludges.h"
#include "linking/subject_key.h"
#include "linking/tree_layout.h"
#include "platform/os.h"
#include "platform/settings.h"

namespace skeindo {

namespace {

// What the frame pass keeps of a message's kludges, one per record. Values
// are matched by their two hashes (kludge_value.h), so matching never goes
// back to the data file, whose frames lie all over the mapping.
struct KludgeRecord {
  std::uint64_t msgid_hash;  // 0: no MSGID
  std::uint64_t reply_hash;  // 0: no REPLY
  std::uint32_t msgid_check;
  std::uint32_t reply_check;
  std::uint32_t from_name;
  std::uint32_t to_name;
  std::uint8_t subject_flags;
  std::uint8_t flags;
  std::uint16_t written;
  std::uint8_t initials;
  // Fills the record to 40 bytes, a multiple of its 8-byte alignment, so the size holds no hidden
  // padding.
  std::uint8_t unused[3];
};

constexpr std::uint8_t kAllSlotsInFile = 1;  // reply slots 1..8 lie in the file
constexpr std::uint8_t kOldSlotsUsed = 2;    // and one of them is not 0

static_assert(sizeof(KludgeRecord) == kTreeKludgeRecordSize,
              "kludge record size");
using Layout = TreeLayout<KludgeRecord>;

// The passes return nothing, so their results go back to LinkSquishTree through here. The arrays
// in l are in the caller's block; nothing in the context needs destruction if a fault ends a pass
// midway.
struct TreeContext {
  std::uint8_t* data;
  std::size_t size;
  std::uint32_t n;
  Layout l;
  unsigned key_room;
  SquishTreeOutcome outcome;
  const std::uint8_t* bad_record;
  std::uint32_t changed;
};

constexpr std::uint32_t kFramePrefetchDistance = 16;

void PrefetchFrame(const std::uint8_t* data, std::size_t size,
                   std::uint64_t entry) {
  const auto offset = static_cast<std::uint32_t>(entry >> 32);
  // Asks for more of the frame than reading it requires; a frame too near the end of the file
  // merely goes without the hint.
  if (!FitsInFile(offset, kControlOffset, size)) return;
  const std::uint8_t* frame = data + offset;
  __builtin_prefetch(frame);
  __builtin_prefetch(frame + kSubjectOffset);
  __builtin_prefetch(frame + kSubjectOffset + kSubjectLength - 1);
  __builtin_prefetch(frame + kFrameRepliesEnd - 1);
  __builtin_prefetch(frame + kControlOffset);
}

// The frame pass (frame_record.h), and the kludges.
void ReadTreeFrames(void* context) {
  auto* c = static_cast<TreeContext*>(context);
  const std::size_t stride = LinkRecordSize;
  std::uint8_t* record = c->l.records;
  for (std::uint32_t i = 0; i < c->n; ++i, record += stride) {
    // With n = 100, frame 16 is asked for at i = 0 and frame 99 at i = 83; the first 16 frames get
    // no hint.
    if (i + kFramePrefetchDistance < c->n) {
      PrefetchFrame(c->data, c->size, c->l.entries[i + kFramePrefetchDistance]);
    }
    // The offset first: ReadFrameRecord replaces the entry.
    const auto offset = static_cast<std::uint32_t>(c->l.entries[i] >> 32);
    switch (ReadFrameRecord(c->data, c->size, &c->l.entries[i], i, record,
                            c->key_room)) {
      case FrameRead::kRead:
        break;
      case FrameRead::kBadFrame:
        c->outcome = SquishTreeOutcome::kBadFrame;
        c->bad_record = record;
        return;
      case FrameRead::kOutsideFile:
        // An offset outside the file is treated like a fault on the mapping: the caller sees one
        // read fault for both.
        c->outcome = SquishTreeOutcome::kReadFault;
        return;
    }
    const std::uint8_t* frame = c->data + offset;

    KludgeRecord& k = c->l.kludges[i];
    k.flags = 0;
    // A usable frame need only reach byte 210, the end of slot 0. Slots 1..8 run on to byte 242,
    // so they need a range check of their own.
    if (FitsInFile(offset, kFrameRepliesEnd, c->size)) {
      k.flags = kAllSlotsInFile;
      // Slot 0 is the first-reply field, which WriteFrameLinks handles, so it must not count as an
      // old slot in use.
      for (std::size_t s = 1; s < kReplySlots; ++s) {
        if (LoadLe32(frame + kReplySlotOffset + 4 * s) != 0) {
          k.flags |= kOldSlotsUsed;
          break;
        }
      }
    }
    k.from_name = PersonNameHash(frame + kFromOffset, kNameLength);
    k.initials = InitialsCode(frame + kFromOffset, kNameLength);
    k.written = ReadMinutesWritten(frame);
    k.to_name = PersonNameHash(frame + kToOffset, kNameLength);
    k.subject_flags =
        SubjectHasReplyPrefix(FrameSubject(frame)) ? kSubjectReplyPrefix : 0;
    KludgeSpan msgid, reply;
    FindSquishKludges(c->data, c->size, offset, &msgid, &reply);
    KludgeValueHashes(c->data + msgid.offset, msgid.length, &k.msgid_hash,
                      &k.msgid_check);
    KludgeValueHashes(c->data + reply.offset, reply.length, &k.reply_hash,
                      &k.reply_check);
  }
  // Here this value only says that all frames were read; no link has been written yet.
  c->outcome = SquishTreeOutcome::kLinked;
}

// The author's name and text of the frame of a record, for the quote step
// of the tree builder (run under its guard).
bool ReadFrameText(void* context, std::uint32_t record, MessageText* out) {
  auto* c = static_cast<TreeContext*>(context);
  const std::uint32_t offset =
      RecPosition(c->l.records + std::size_t{record} * LinkRecordSize);
  // The frame pass has already accepted each record's frame, or the builder would not be running.
  const std::uint8_t* frame = c->data + offset;
  const KludgeSpan text = FindSquishText(c->size, frame, offset);
  out->name = frame + kFromOffset;
  out->name_length = kNameLength;
  out->text = c->data + text.offset;
  out->text_length = text.length;
  return true;
}

// Records are in frame-offset order but the tree arrays are indexed by umsgid position, and
// l.position leads from the one to the other. Walking the records keeps the writes going front to
// back through the file.
void WriteTreeLinks(void* context) {
  auto* c = static_cast<TreeContext*>(context);
  const Layout& l = c->l;
  const std::size_t stride = LinkRecordSize;
  // A dry run counts the same messages and writes nothing.
  const bool write = !g_settings.DryRun;
  std::uint32_t changed = 0;
  const std::uint8_t* record = l.records;
  for (std::uint32_t i = 0; i < c->n; ++i, record += stride) {
    std::uint8_t* frame = c->data + RecPosition(record);
    const std::uint32_t p = l.position[i];
    const std::uint32_t reply_to = NumberAt(l, l.parent[p]);
    std::uint32_t child = l.first_child[p];
    const std::uint32_t first_reply = NumberAt(l, child);
    bool differs = WriteFrameLinks(frame, record, reply_to, first_reply, write);
    // Slot 0 has taken the first child, so the loop below begins with the second.
    if (child != kNoMessage) child = l.next_sibling[child];
    const std::uint8_t flags = l.kludges[i].flags;
    // When the old slots are all 0 and there is no second child, they already hold the right
    // values and are skipped. Old values still need the loop even without children, to be cleared.
    if ((flags & kAllSlotsInFile) != 0 &&
        ((flags & kOldSlotsUsed) != 0 || child != kNoMessage)) {
      for (std::size_t s = 1; s < kReplySlots; ++s) {
        // Children 5, 8 and 9 give slot 0 = 5, slot 1 = 8, slot 2 = 9 and 0 in slots 3..8. A tenth
        // child gets no slot here, though its own ReplyTo still names the parent.
        const std::uint32_t value = NumberAt(l, child);
        if (child != kNoMessage) child = l.next_sibling[child];
        std::uint8_t* slot = frame + kReplySlotOffset + 4 * s;
        if (LoadLe32(slot) != value) {
          if (write) StoreLe32(slot, value);
          differs = true;
        }
      }
    }
    // A message counts once, however many of its fields differ.
    if (differs) ++changed;
  }
  c->changed = changed;
}

}  // namespace

SquishTreeOutcome LinkSquishTree(std::uint8_t* data, std::size_t size,
                                 std::uint32_t n, std::uint8_t* block,
                                 std::uint32_t* changed,
                                 const std::uint8_t** bad_record) {
  // The outcome starts as a read fault, so it cannot pass for success unless the frame pass
  // reaches its end.
  TreeContext c = {data,
                   size,
                   n,
                   LayOutTree<KludgeRecord>(block, n),
                   LinkKeyRoom(),
                   SquishTreeOutcome::kReadFault,
                   nullptr,
                   0};
  const Layout& l = c.l;
  if (g_os.guard_memory_faults(ReadTreeFrames, &c) != GuardResult::kOk) {
    return SquishTreeOutcome::kReadFault;
  }
  if (c.outcome != SquishTreeOutcome::kLinked) {
    *bad_record = c.bad_record;
    return c.outcome;
  }

  // Umsgid order, ties by record number (that is by frame offset).
  PrepareNumberOrder(l, n);
  // The builder's work memory is free until it runs.
  SortByHigh32(l.entries, n, static_cast<std::uint64_t*>(l.work));
  FillByPosition(l, n);

  // The builder calls ReadFrameText on the mapped file, so it too can hit a fault; that still
  // counts as reading, since nothing has been written.
  if (!BuildTreeGuarded(l, n, ReadFrameText, &c)) {
    return SquishTreeOutcome::kReadFault;
  }
  if (g_os.guard_memory_faults(WriteTreeLinks, &c) != GuardResult::kOk) {
    // Kept apart from a read fault because some links may already be in the file by now.
    return SquishTreeOutcome::kWriteFault;
  }
  *changed = c.changed;
  return SquishTreeOutcome::kLinked;
}

}  // namespace skeindo
