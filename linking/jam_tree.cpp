#include "linking/jam_tree.h"

#include <algorithm>

#include "linking/jam_fields.h"
#include "linking/kludge_value.h"
#include "linking/link_area.h"
#include "linking/link_buffer.h"
#include "linking/link_chain.h"
#include "linking/link_record.h"
#include "linking/link_tree.h"
#include "linking/reply_tree.h"
#include "platform/os.h"
#include "platform/settings.h"

namespace skeindo {

namespace {

// The block, for `capacity` messages: the entries and records of the chain
// builder, then (8-aligned) the kludge records, the builder's arrays by
// position and its work memory.
struct Layout {
  std::uint64_t* entries;
  std::uint8_t* records;
  JamKludgeRecord* kludges;
  std::uint64_t* msgid;
  std::uint64_t* reply;
  void* work;
  std::uint32_t* position;  // by record: its position in number order
  std::uint32_t* subject_prev;
  std::uint32_t* parent;
  std::uint32_t* first_child;
  std::uint32_t* next_sibling;
  std::uint32_t* msgid_check;  // by position
  std::uint32_t* reply_check;
};

static_assert(sizeof(JamKludgeRecord) == 32, "kludge record size");
static_assert(kTreeBytesPerMessage >=
                  sizeof(JamKludgeRecord) + 2 * 8 + 24 + 7 * 4 + 8,
              "room per message");

Layout LayOut(std::uint8_t* block, std::uint32_t capacity) {
  Layout l;
  const std::size_t count = capacity;
  l.entries = reinterpret_cast<std::uint64_t*>(block);
  l.records = block + count * kLinkEntrySize;
  std::size_t at = count * (kLinkEntrySize + LinkRecordSize);
  at = (at + 7) & ~std::size_t{7};
  l.kludges = reinterpret_cast<JamKludgeRecord*>(block + at);
  at += count * sizeof(JamKludgeRecord);
  l.msgid = reinterpret_cast<std::uint64_t*>(block + at);
  l.reply = l.msgid + count;
  at += 2 * count * sizeof(std::uint64_t);
  l.work = block + at;
  at += ReplyTreeWorkSize(capacity);
  auto* positions = reinterpret_cast<std::uint32_t*>(block + at);
  l.position = positions;
  l.subject_prev = positions + count;
  l.parent = positions + 2 * count;
  l.first_child = positions + 3 * count;
  l.next_sibling = positions + 4 * count;
  l.msgid_check = positions + 5 * count;
  l.reply_check = positions + 6 * count;
  return l;
}

struct TreeContext {
  std::uint8_t* headers;
  std::uint32_t n;  // messages kept
  Layout l;
  std::uint32_t changed;
};

std::uint32_t RecordAt(const Layout& l, std::uint32_t position) {
  return static_cast<std::uint32_t>(l.entries[position]);
}
std::uint32_t NumberAt(const Layout& l, std::uint32_t position) {
  return position == kNoMessage
             ? 0
             : static_cast<std::uint32_t>(l.entries[position] >> 32);
}

// Hashes equal, check hashes equal: the same value (kludge_value.h).
bool SameValue(void* context, std::uint32_t replying, std::uint32_t named) {
  const auto* c = static_cast<const TreeContext*>(context);
  return c->l.reply_check[replying] == c->l.msgid_check[named];
}

void BuildTree(void* context) {
  auto* c = static_cast<TreeContext*>(context);
  const Layout& l = c->l;
  ReplyTreeInput in = {c->n,           l.msgid,   l.reply,
                       l.subject_prev, SameValue, context};
  ReplyTree out = {l.parent, l.first_child, l.next_sibling};
  BuildReplyTree(in, &out, l.work);
}

void WriteTreeLinks(void* context) {
  auto* c = static_cast<TreeContext*>(context);
  const Layout& l = c->l;
  const std::size_t stride = LinkRecordSize;
  // A dry run counts the same messages and writes nothing.
  const bool write = !g_settings.DryRun;
  std::uint32_t changed = 0;
  const std::uint8_t* record = l.records;
  for (std::uint32_t i = 0; i < c->n; ++i, record += stride) {
    std::uint8_t* header = c->headers + RecFrameOffset(record);
    const std::uint32_t p = l.position[i];
    const std::uint32_t reply_to = NumberAt(l, l.parent[p]);
    const std::uint32_t reply_1st = NumberAt(l, l.first_child[p]);
    const std::uint32_t reply_next = NumberAt(l, l.next_sibling[p]);
    bool differs = false;
    if (reply_to != RecOldReplyTo(record)) {
      if (write) StoreLe32(header + kJamReplyToOffset, reply_to);
      differs = true;
    }
    if (reply_1st != RecOldFirstReply(record)) {
      if (write) StoreLe32(header + kJamReply1stOffset, reply_1st);
      differs = true;
    }
    if (reply_next != l.kludges[i].old_reply_next) {
      if (write) StoreLe32(header + kJamReplyNextOffset, reply_next);
      differs = true;
    }
    if (differs) ++changed;
  }
  c->changed = changed;
}

}  // namespace

JamTreeOutcome LinkJamTree(std::uint8_t* headers, JamHeaderPass* pass,
                           std::uint8_t* block, std::uint32_t capacity,
                           std::uint32_t* changed) {
  const Layout l = LayOut(block, capacity);
  pass->records = l.records;
  pass->kludges = l.kludges;
  pass->old_next = nullptr;
  if (g_os.guard_memory_faults(ReadJamHeaders, pass) != GuardResult::kOk) {
    return JamTreeOutcome::kReadFault;
  }
  if (pass->outcome != JamOutcome::kDone) return JamTreeOutcome::kDamaged;
  const std::uint32_t n = pass->kept;
  *changed = 0;
  if (n == 0) return JamTreeOutcome::kLinked;

  // The subject chains, by record; parent serves as room for them.
  SortByKeyHash(l.entries, n);
  SubjectPredecessors(l.entries, n, l.records, l.parent);

  // Message-number order (numbers are distinct: one per index position).
  for (std::uint32_t i = 0; i < n; ++i) {
    l.entries[i] =
        (std::uint64_t{RecUmsgid(l.records + std::size_t{i} * LinkRecordSize)}
         << 32) |
        i;
  }
  std::sort(l.entries, l.entries + n);
  for (std::uint32_t p = 0; p < n; ++p) l.position[RecordAt(l, p)] = p;
  for (std::uint32_t p = 0; p < n; ++p) {
    const std::uint32_t r = RecordAt(l, p);
    const JamKludgeRecord& k = l.kludges[r];
    l.msgid[p] = k.msgid_hash;
    l.reply[p] = k.reply_hash;
    l.msgid_check[p] = k.msgid_check;
    l.reply_check[p] = k.reply_check;
    const std::uint32_t prev = l.parent[r];
    l.subject_prev[p] = prev == kNoRecord ? kNoMessage : l.position[prev];
  }

  TreeContext c = {headers, n, l, 0};
  if (g_os.guard_memory_faults(BuildTree, &c) != GuardResult::kOk) {
    return JamTreeOutcome::kReadFault;
  }
  if (g_os.guard_memory_faults(WriteTreeLinks, &c) != GuardResult::kOk) {
    return JamTreeOutcome::kWriteFault;
  }
  *changed = c.changed;
  return JamTreeOutcome::kLinked;
}

}  // namespace skeindo
