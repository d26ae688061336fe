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
//  3. Quotes. Then each message still without a parent whose REPLY names no
//     message of the area (or that has no REPLY) is read for what it quotes
//     (quote_text.h), in ascending position, when the caller gives a
//     QuoteSource. The candidates are the earlier messages of its subject
//     chain (subject_prev, followed back) that are not its own descendants,
//     nearest first, at most kMaxSubjectCandidates of them. For each, the
//     evidence: H, its date-written time appears in the reply's quote
//     header; T, a tenth of the reply's level-1 shingles occur in its own
//     text; I, its writer's initials are among the reply's level-1 quote
//     prefixes; D, it was written by the reply's addressee to the reply's
//     author; A, it was written by the reply's addressee. The candidate
//     whose evidence is best, compared in the order H, T, I, D, A (the
//     nearest on ties), is the parent if H, T or I holds for it. Otherwise,
//     when the reply's level-1 quotes name initials, the nearest of the
//     kQuoteWindow messages before it, of any subject and not its
//     descendants, for which T and I hold (a subject edited mid-thread).
//  4. Fallback. Then each message still without a parent may take a parent
//     by its subject, but only when it asks for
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
//     Steps 3 and 4 are taken message by message: a message's descendants
//     are those known when its turn comes.
//  5. Children. The children of a message are listed in ascending position:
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
//                        subject_flags, SameValue, &ctx, &quotes};
//   ReplyTree out = {parent, first_child, next_sibling};   // n each
//   BuildReplyTree(in, &out, work);   // work: ReplyTreeWorkSize(n) bytes
//
// Nothing is allocated: the arrays and the work block belong to the caller
// (the link buffer). Runs in O(n log n) for any input, forged kludges and
// names included: the candidates by addressee come from radix-sorted
// (subject chain, name) groups, and the walks back over descendants jump
// over stretches already known to lie in one tree. It reads nothing but its
// arrays, except through same_value and the QuoteSource. Step 3 reads, per
// message, its own text and at most kMaxSubjectCandidates + kQuoteWindow
// others, each up to kMaxTextBytes.
#ifndef SKEINDO_LINKING_REPLY_TREE_H_
#define SKEINDO_LINKING_REPLY_TREE_H_

#include <cstddef>
#include <cstdint>

namespace skeindo {

// "No message": a root's parent, a leaf's first child, a last sibling.
constexpr std::uint32_t kNoMessage = 0xFFFFFFFF;

// Step 3: the candidates of one subject weighed, the messages before it
// searched when none has quote evidence.
constexpr std::uint32_t kMaxSubjectCandidates = 32;
constexpr std::uint32_t kQuoteWindow = 50;

// A message as step 3 reads it: its author's name and its text (the bytes
// after the header and kludges, at least the first kMaxTextBytes of them or
// all, ending at the end or at a NUL). Valid until the next read.
struct MessageText {
  const std::uint8_t* name;
  std::size_t name_length;
  const std::uint8_t* text;
  std::size_t text_length;
};

// Where step 3 finds what it reads, by position.
struct QuoteSource {
  // The date-written time (minutes from midnight, kNoTime: unknown;
  // quote_text.h) and the InitialsCode of the author.
  std::uint16_t (*written)(void* context, std::uint32_t position);
  std::uint8_t (*initials)(void* context, std::uint32_t position);
  // False when the message cannot be read: it gives no evidence.
  bool (*read)(void* context, std::uint32_t position, MessageText* out);
  void* context;
};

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
  // Null: step 3 is left out.
  const QuoteSource* quotes;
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
