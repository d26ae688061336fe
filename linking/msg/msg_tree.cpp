#include "linking/msg/msg_tree.h"

#include "linking/link_buffer.h"
#include "linking/link_chain.h"
#include "linking/link_record.h"
#include "linking/msg/msg_write.h"
#include "linking/reply_tree.h"
#include "linking/tree_layout.h"

namespace skeindo {

namespace {

static_assert(sizeof(MsgKludgeRecord) == kTreeKludgeRecordSize,
              "kludge record size");
using Layout = TreeLayout<MsgKludgeRecord>;

MsgLinks TreeLinks(void* context, std::uint32_t i) {
  const Layout& l = *static_cast<const Layout*>(context);
  const std::uint32_t p = l.position[i];
  return {NumberAt(l, l.parent[p]), NumberAt(l, l.first_child[p])};
}

// The header hashes lie after the tree layout, 8-aligned: the block has
// kMsgTreeBytesPerMessage per message (msg_tree.h).
std::uint8_t* HeaderHashes(const Layout& l, std::uint32_t capacity) {
  auto end = reinterpret_cast<std::uintptr_t>(l.subject_flags + capacity);
  end = (end + 7) & ~std::uintptr_t{7};
  return reinterpret_cast<std::uint8_t*>(end);
}

}  // namespace

MsgTreeOutcome LinkMsgTree(MsgPass* pass, std::uint8_t* block,
                           std::uint32_t capacity, std::uint32_t* changed) {
  Layout l = LayOutTree<MsgKludgeRecord>(block, capacity);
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
  if (!BuildTreeGuarded(l, n)) return MsgTreeOutcome::kFault;
  if (!WriteMsgArea(pass, TreeLinks, &l, changed)) {
    return MsgTreeOutcome::kWriteFailed;
  }
  return MsgTreeOutcome::kLinked;
}

}  // namespace skeindo
