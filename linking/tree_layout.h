// The link buffer of tree mode (option -m), shared by the Squish and JAM tree
// linkers, and the steps both take on it between their own reading and
// writing passes.
//
// For `capacity` messages the block holds the entries and records of the
// chain builder, then (8-aligned) one 40-byte kludge record per message,
// whose type each base format chooses, the tree builder's arrays by position
// and its work memory. Positions are the messages in number order (umsgid for
// Squish, message number for JAM); records are in file order.
#ifndef SKEINDO_LINKING_TREE_LAYOUT_H_
#define SKEINDO_LINKING_TREE_LAYOUT_H_

#include <cstddef>
#include <cstdint>

#include "linking/link_buffer.h"
#include "linking/link_chain.h"
#include "linking/link_record.h"
#include "linking/quote_text.h"
#include "linking/reply_tree.h"

namespace skeindo {

// Room per message beyond its record and entry that a format asks of
// ReserveLinkBuffer for tree mode.
constexpr std::size_t kTreeBytesPerMessage = 128;

// Size of a base format's kludge record. Its fields, by these names:
// msgid_hash and reply_hash (64 bits), msgid_check and reply_check (32 bits;
// kludge_value.h), from_name and to_name (32 bits; PersonNameHash,
// person_name.h), subject_flags (8 bits; kSubjectReplyPrefix when
// SubjectHasReplyPrefix, subject_key.h), written (16 bits: the date-written
// time in minutes from midnight, kNoTime when the header holds none;
// quote_text.h), initials (8 bits: InitialsCode of the author's name), and
// four bytes of its own.
constexpr std::size_t kTreeKludgeRecordSize = 40;

// The kludge record, MSGID and REPLY hashes, the builder's work memory, seven
// position arrays, two name arrays and the subject flags; the byte left over
// per message covers the two 8-byte alignments, as every block holds at
// least kMinLinkBufferCapacity records.
static_assert(kTreeBytesPerMessage >=
                  kTreeKludgeRecordSize + 2 * 8 + 33 + 7 * 4 + 2 * 4 + 1 + 1,
              "room per message");
static_assert(kMinLinkBufferCapacity >= 16, "room for the alignments");

template <typename Kludge>
struct TreeLayout {
  static_assert(sizeof(Kludge) == kTreeKludgeRecordSize, "kludge record size");
  std::uint64_t* entries;
  std::uint8_t* records;
  Kludge* kludges;  // by record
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
  std::uint32_t* from_name;
  std::uint32_t* to_name;
  std::uint8_t* subject_flags;
};

template <typename Kludge>
TreeLayout<Kludge> LayOutTree(std::uint8_t* block, std::uint32_t capacity) {
  TreeLayout<Kludge> l;
  const std::size_t count = capacity;
  l.entries = reinterpret_cast<std::uint64_t*>(block);
  l.records = block + count * kLinkEntrySize;
  std::size_t at = count * (kLinkEntrySize + LinkRecordSize);
  at = (at + 7) & ~std::size_t{7};
  l.kludges = reinterpret_cast<Kludge*>(block + at);
  at += count * sizeof(Kludge);
  l.msgid = reinterpret_cast<std::uint64_t*>(block + at);
  l.reply = l.msgid + count;
  at += 2 * count * sizeof(std::uint64_t);
  l.work = block + at;
  at += ReplyTreeWorkSize(capacity);
  at = (at + 7) & ~std::size_t{7};
  auto* positions = reinterpret_cast<std::uint32_t*>(block + at);
  l.position = positions;
  l.subject_prev = positions + count;
  l.parent = positions + 2 * count;
  l.first_child = positions + 3 * count;
  l.next_sibling = positions + 4 * count;
  l.msgid_check = positions + 5 * count;
  l.reply_check = positions + 6 * count;
  l.from_name = positions + 7 * count;
  l.to_name = positions + 8 * count;
  l.subject_flags = reinterpret_cast<std::uint8_t*>(positions + 9 * count);
  return l;
}

// The record at a position.
template <typename Kludge>
std::uint32_t RecordAt(const TreeLayout<Kludge>& l, std::uint32_t position) {
  return static_cast<std::uint32_t>(l.entries[position]);
}

// The number of the message at a position; 0 for kNoMessage, which is the
// value a link to no message takes.
template <typename Kludge>
std::uint32_t NumberAt(const TreeLayout<Kludge>& l, std::uint32_t position) {
  return position == kNoMessage
             ? 0
             : static_cast<std::uint32_t>(l.entries[position] >> 32);
}

// After the reading pass filled n records and their key entries: finds each
// record's subject predecessor (kept in `parent`, free until the tree is
// built) and turns the entries into number << 32 | record, unsorted. A
// record whose subject key is empty gets no predecessor: the empty key makes
// no thread.
template <typename Kludge>
void PrepareNumberOrder(const TreeLayout<Kludge>& l, std::uint32_t n) {
  SortByKeyHash(l.entries, n);
  SubjectPredecessors(l.entries, n, l.records, l.parent);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint8_t* record = l.records + std::size_t{i} * LinkRecordSize;
    if (record[kRecKeyLength] == 0) l.parent[i] = kNoRecord;
    l.entries[i] = (std::uint64_t{RecNumber(record)} << 32) | i;
  }
}

// Once the entries are in number order: each record's position, and the
// tree builder's input by position.
template <typename Kludge>
void FillByPosition(const TreeLayout<Kludge>& l, std::uint32_t n) {
  for (std::uint32_t p = 0; p < n; ++p) l.position[RecordAt(l, p)] = p;
  for (std::uint32_t p = 0; p < n; ++p) {
    const std::uint32_t r = RecordAt(l, p);
    const Kludge& k = l.kludges[r];
    l.msgid[p] = k.msgid_hash;
    l.reply[p] = k.reply_hash;
    l.msgid_check[p] = k.msgid_check;
    l.reply_check[p] = k.reply_check;
    l.from_name[p] = k.from_name;
    l.to_name[p] = k.to_name;
    l.subject_flags[p] = k.subject_flags;
    const std::uint32_t prev = l.parent[r];
    l.subject_prev[p] = prev == kNoRecord ? kNoMessage : l.position[prev];
  }
}

// What the tree builder reads and fills, by position.
struct TreeArrays {
  std::uint32_t n;
  const std::uint64_t* msgid;
  const std::uint64_t* reply;
  const std::uint32_t* subject_prev;
  const std::uint32_t* msgid_check;
  const std::uint32_t* reply_check;
  const std::uint32_t* from_name;
  const std::uint32_t* to_name;
  const std::uint8_t* subject_flags;
  std::uint32_t* parent;
  std::uint32_t* first_child;
  std::uint32_t* next_sibling;
  void* work;
  const QuoteSource* quotes;  // null: no quote evidence
};

// How a room hands the builder the author's name and text of the message of
// a record (reply_tree.h, MessageText); false when it cannot be read. Called
// under the memory-fault guard.
using ReadMessageText = bool (*)(void* room, std::uint32_t record,
                                 MessageText* out);

// The quote source of a layout: the date-written time and initials from the
// kludge records, the texts from the room.
template <typename Kludge>
struct LayoutQuotes {
  const TreeLayout<Kludge>* l;
  ReadMessageText read;
  void* room;

  static std::uint16_t Written(void* context, std::uint32_t position) {
    const auto* q = static_cast<const LayoutQuotes*>(context);
    return q->l->kludges[RecordAt(*q->l, position)].written;
  }
  static std::uint8_t Initials(void* context, std::uint32_t position) {
    const auto* q = static_cast<const LayoutQuotes*>(context);
    return q->l->kludges[RecordAt(*q->l, position)].initials;
  }
  static bool Read(void* context, std::uint32_t position, MessageText* out) {
    const auto* q = static_cast<const LayoutQuotes*>(context);
    return q->read(q->room, RecordAt(*q->l, position), out);
  }
};

// Runs the tree builder under the memory-fault guard (its work memory lies
// in the block); false when a fault stopped it.
[[nodiscard]] bool BuildTreeGuarded(const TreeArrays& arrays);

template <typename Kludge>
[[nodiscard]] bool BuildTreeGuarded(const TreeLayout<Kludge>& l,
                                    std::uint32_t n, ReadMessageText read,
                                    void* room) {
  LayoutQuotes<Kludge> q = {&l, read, room};
  const QuoteSource source = {&LayoutQuotes<Kludge>::Written,
                              &LayoutQuotes<Kludge>::Initials,
                              &LayoutQuotes<Kludge>::Read, &q};
  const TreeArrays arrays = {n,
                             l.msgid,
                             l.reply,
                             l.subject_prev,
                             l.msgid_check,
                             l.reply_check,
                             l.from_name,
                             l.to_name,
                             l.subject_flags,
                             l.parent,
                             l.first_child,
                             l.next_sibling,
                             l.work,
                             &source};
  return BuildTreeGuarded(arrays);
}

}  // namespace skeindo

#endif  // SKEINDO_LINKING_TREE_LAYOUT_H_
