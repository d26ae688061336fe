// Reply trees: which message answers which, from the MSGID and REPLY kludges,
// with the subject chains where the kludges say nothing. Knows no base
// format; each format feeds it and derives its own link fields from what it
// gives back.
//
// Messages are numbered by position 0..n-1 in ascending order number (the
// umsgid of Squish, the message number of JAM); the lower position counts
// as the earlier message, also between equal order numbers. The rule:
//
//  1. Kludge parents. A message whose REPLY equals the MSGID of another
//     message (kludge_value.h says when two values are equal) has as parent
//     the message of lowest position carrying that MSGID.
//  2. Cycles. Kludge parents can go round in a circle only with duplicated
//     or forged MSGIDs (a message answering itself is a circle of one). In
//     every circle the message of lowest position loses its kludge parent;
//     the circle becomes a chain hanging from it.
//  3. Fallback. Then each message still without a parent, in ascending
//     position, takes as parent the nearest earlier message of its subject
//     chain (subject_prev, followed back) that is not its own descendant;
//     with none it is a root. On an area without kludges this gives exactly
//     the subject chains.
//  4. Children. The children of a message are listed in ascending position:
//     first_child is the lowest, next_sibling the next one of the same
//     parent.
//
// Squish: ReplyTo = the parent's umsgid, Replies[0..8] = the first nine
// children. JAM: ReplyTo = parent, Reply1st = first child, ReplyNext = next
// sibling.
//
// Use:
//
//   ReplyTreeInput in = {n, msgid, reply, subject_prev, SameValue, &ctx};
//   ReplyTree out = {parent, first_child, next_sibling};   // n each
//   BuildReplyTree(in, &out, work);   // work: ReplyTreeWorkSize(n) bytes
//
// Nothing is allocated: the arrays and the work block belong to the caller
// (the link buffer). Runs in O(n log n) for any input, forged kludges
// included. It reads nothing but its arrays, except through same_value.
#ifndef SKEINDO_LINKING_REPLY_TREE_H_
#define SKEINDO_LINKING_REPLY_TREE_H_

#include <cstddef>
#include <cstdint>

namespace skeindo {

// "No message": a root's parent, a leaf's first child, a last sibling.
constexpr std::uint32_t kNoMessage = 0xFFFFFFFF;

struct ReplyTreeInput {
  std::uint32_t n;
  // KludgeValueHash of each message's MSGID and REPLY values; 0: none.
  const std::uint64_t* msgid;
  const std::uint64_t* reply;
  // The position of the nearest earlier message with the same subject key,
  // kNoMessage for the first of its key (the chain builder's order).
  const std::uint32_t* subject_prev;
  // Called when the REPLY hash of message `replying` equals the MSGID hash of
  // message `named`; true when the values themselves are equal. Null: equal
  // hashes are taken as equal values.
  bool (*same_value)(void* context, std::uint32_t replying,
                     std::uint32_t named);
  void* context;
};

struct ReplyTree {
  std::uint32_t* parent;
  std::uint32_t* first_child;
  std::uint32_t* next_sibling;
};

// Bytes of work memory BuildReplyTree needs for n messages; the block must be
// aligned for 8-byte integers.
std::size_t ReplyTreeWorkSize(std::uint32_t n);

// Fills the three arrays of `out` (n entries each, positions or kNoMessage)
// by the rule above.
void BuildReplyTree(const ReplyTreeInput& in, ReplyTree* out, void* work);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_REPLY_TREE_H_
