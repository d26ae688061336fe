#include "linking/tree_layout.h"

#include "platform/os.h"

namespace skeindo {

namespace {

// Hashes equal, check hashes equal: the same value (kludge_value.h).
bool SameValue(void* context, std::uint32_t replying, std::uint32_t named) {
  const auto* a = static_cast<const TreeArrays*>(context);
  return a->reply_check[replying] == a->msgid_check[named];
}

void BuildTree(void* context) {
  const auto* a = static_cast<const TreeArrays*>(context);
  ReplyTreeInput in = {
      a->n,       a->msgid,         a->reply,  a->subject_prev, a->from_name,
      a->to_name, a->subject_flags, SameValue, context, a->quotes};
  ReplyTree out = {a->parent, a->first_child, a->next_sibling};
  BuildReplyTree(in, &out, a->work);
}

}  // namespace

bool BuildTreeGuarded(const TreeArrays& arrays) {
  TreeArrays copy = arrays;
  return g_os.guard_memory_faults(BuildTree, &copy) == GuardResult::kOk;
}

}  // namespace skeindo
