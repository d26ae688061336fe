/*
 * Links one message area as reply trees inside a single caller-supplied block. The block is carved
 * into arrays, the reading pass fills them, the tree is built over positions in number order, and
 * the write-back fetches each record's links through a callback. Message texts are read again from
 * their files when the build asks for them.
 */
#include "linking/msg/msg_tree.h"

#include "linking/link_buffer.h"
#include "linking/link_chain.h"
#include "linking/link_record.h"
#include "linking/msg/msg_fields.h"
#include "linking/msg/msg_files.h"
#include "linking/msg/msg_names.h"
#include "linking/msg/msg_write.h"
#include "linking/quote_text.h"
#include "linking/reply_tree.h"
#include "linking/tree_layout.h"

namespace skeindo {

namespace {

static_assert(sizeof(MsgKludgeRecord) == kTreeKludgeRecordSize,
              "kludge record size");
using Layout = TreeLayout<MsgKludgeRecord>;

// The tree stores positions, not message numbers: record i is mapped to its position first, then
// its parent and first child are turned back into numbers.
MsgLinks TreeLinks(void* context, std::uint32_t i) {
  const Layout& l = *static_cast<const Layout*>(context);
  const std::uint32_t p = l.position[i];
  return {NumberAt(l, l.parent[p]), NumberAt(l, l.first_child[p])};
}

// The header hashes lie after the tree layout, 8-aligned: the block has
// kMsgTreeBytesPerMessage per message (msg_tree.h).
std::uint8_t* HeaderHashes(const Layout& l, std::uint32_t capacity) {
  auto end = reinterpret_cast<std::uintptr_t>(l.subject_flags + capacity);
  // Adding 7 and clearing the low three bits rounds up to a multiple of 8: 0x1001 becomes 0x1008,
  // while 0x1008 stays.
  end = (end + 7) & ~std::uintptr_t{7};
  return reinterpret_cast<std::uint8_t*>(end);
}

// The message files read again for their quotes, one at a time.
struct TextReader {
  MsgPass* pass;
  std::uint8_t bytes[kMsgHeaderSize + kMaxTextBytes];
};

bool ReadText(void* context, std::uint32_t record, MessageText* out) {
  auto* c = static_cast<TextReader*>(context);
  const std::uint32_t position =
      RecPosition(c->pass->records + std::size_t{record} * LinkRecordSize);
  const char* path = MsgPath(c->pass->paths, PositionNumber(position),
                             PositionLower(position));
  std::uint32_t got = 0;
  // A file shorter than a header counts as unreadable; one of exactly header size passes with a
  // text length of 0.
  if (ReadMsgFile(path, c->bytes, sizeof c->bytes, &got) !=
          MsgFileRead::kRead ||
      got < kMsgHeaderSize) {
    return false;
  }
  // These pointers refer to the reader's one buffer, so the next call overwrites what they show.
  out->name = c->bytes + kMsgFromOffset;
  out->name_length = kMsgFromLength;
  out->text = c->bytes + kMsgHeaderSize;
  out->text_length = got - kMsgHeaderSize;
  return true;
}

}  // namespace

MsgTreeOutcome LinkMsgTree(MsgPass* pass, std::uint8_t* block,
                           std::uint32_t capacity, std::uint32_t* changed) {
  Layout l = LayOutTree<MsgKludgeRecord>(block, capacity);
  // The pass must point into the block before ReadMsgArea runs, since it stores its results there.
  pass->entries = l.entries;
  pass->records = l.records;
  pass->kludges = l.kludges;
  pass->hashes = HeaderHashes(l, capacity);
  *changed = 0;
  if (!ReadMsgArea(pass)) return MsgTreeOutcome::kReadFailed;
  const std::uint32_t n = pass->kept;
  if (n == 0) return MsgTreeOutcome::kLinked;

  // The records are in number order already, and numbers are distinct:
  // the entries come out of PrepareNumberOrder sorted.
  PrepareNumberOrder(l, n);
  FillByPosition(l, n);
  TextReader reader;
  reader.pass = pass;
  // No file is written until the whole tree stands, so a fault returns before WriteMsgArea is
  // reached.
  if (!BuildTreeGuarded(l, n, ReadText, &reader)) return MsgTreeOutcome::kFault;
  if (!WriteMsgArea(pass, TreeLinks, &l, changed)) {
    return MsgTreeOutcome::kWriteFailed;
  }
  return MsgTreeOutcome::kLinked;
}

}  // namespace skeindo
