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
//     position, may take a parent by its subject, but only when it asks for
//     one: its subject carries a reply prefix, or its REPLY names no message
//     of the area (the original expired or never arrived). A message with
//     neither starts a thread of its own, a new topic, even when earlier
//     messages share its subject (a monthly posting of an echo's rules
//     stays a root each month). A message whose subject key is empty takes
//     no parent by subject either. The candidates are the earlier messages
//     of its subject chain (subject_prev, followed back) that are not its own
//     descendants; of these it takes the nearest one written by its
//     addressee to its author (a dialog going back and forth), else the
//     nearest one written by its addressee, else the nearest one. With no
//     candidate it is a root.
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
//   ReplyTreeInput in = {n, msgid, reply, subject_prev, from_name, to_name,
//                        subject_flags, SameValue, &ctx};
//   ReplyTree out = {parent, first_child, next_sibling};   // n each
//   BuildReplyTree(in, &out, work);   // work: ReplyTreeWorkSize(n) bytes
//
// Nothing is allocated: the arrays and the work block belong to the caller
// (the link buffer). Runs in O(n log n) for any input, forged kludges and
// names included: the candidates by addressee come from radix-sorted
// (subject chain, name) groups, and the walks back over descendants jump
// over stretches already known to lie in one tree. It reads nothing but its
// arrays, except through same_value.
#ifndef SKEINDO_LINKING_REPLY_TREE_H_
#define SKEINDO_LINKING_REPLY_TREE_H_

#include <cstddef>
#include <cstdint>

namespace skeindo {

// "No message": a root's parent, a leaf's first child, a last sibling.
constexpr std::uint32_t kNoMessage = 0xFFFFFFFF;

// A bit of ReplyTreeInput::subject_flags.
constexpr std::uint8_t kSubjectReplyPrefix = 1;

struct ReplyTreeInput {
  std::uint32_t n;
  // KludgeValueHash of each message's MSGID and REPLY values; 0: none.
  const std::uint64_t* msgid;
  const std::uint64_t* reply;
  // The position of the nearest earlier message with the same subject key,
  // kNoMessage for the first of its key (the chain builder's order) and for
  // every message whose key is empty: the empty key makes no thread.
  // Always an earlier position than the message's own.
  const std::uint32_t* subject_prev;
  // The hashes of each message's author and addressee (PersonNameHash,
  // person_name.h).
  const std::uint32_t* from_name;
  const std::uint32_t* to_name;
  // kSubjectReplyPrefix when the message's subject carries a reply prefix
  // (SubjectHasReplyPrefix, subject_key.h).
  const std::uint8_t* subject_flags;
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
