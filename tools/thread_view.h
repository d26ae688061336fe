// The thread view of sqdump: an area's messages arranged as their reply-to
// links make them, side by side with the links that linking by subject would
// give them, and the area's totals.
//
// A message starts a chain when its reply-to link is 0 or names no message
// of the area; the messages whose reply-to link names it follow it one level
// deeper, in umsgid order. Messages that reply to themselves, or whose links
// go round in a circle, start a chain of their own marked as a loop. A
// message whose frame is bad has no links and no subject key.
#ifndef SKEINDO_TOOLS_THREAD_VIEW_H_
#define SKEINDO_TOOLS_THREAD_VIEW_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/squish_reader.h"

namespace skeindo {

// The links that linking by subject gives each message, indexed like
// area.messages: messages whose subject keys are equal are chained in
// umsgid order. Messages with a bad frame get 0 and 0.
struct SubjectLinks {
  std::vector<std::uint32_t> reply_to;
  std::vector<std::uint32_t> first_reply;
  // Reply trees only: Replies[1..8] of each message (Squish), and the next
  // reply to the same message (JAM's ReplyNext).
  std::vector<std::array<std::uint32_t, 8>> other_replies;
  std::vector<std::uint32_t> next_sibling;
};

// Works the subject chains out with the linker's own subject keys
// (link_length 1..72; fold_russian as option -p). Rebuilds the process-wide
// subject-key table.
SubjectLinks ComputeSubjectLinks(const SquishArea& area, unsigned link_length,
                                 bool fold_russian);

// The links that linking with -m (reply trees, tools/tree_rule.h) gives each
// message: ReplyTo the parent, Replies[0..8] the first nine children.
// Messages with a bad frame get 0 everywhere and take no part.
SubjectLinks ComputeTreeLinks(const SquishArea& area, unsigned link_length,
                              bool fold_russian);

// One line of the thread view.
struct ThreadLine {
  std::size_t message = 0;  // index into area.messages
  std::uint32_t chain = 0;  // 1-based
  std::uint32_t depth = 0;  // 0 for the start of a chain
  bool stale = false;       // reply-to names no message of the area
  bool loop = false;        // starts a chain only because its links circle
  bool differs = false;     // its links differ from the subject chains
};

struct ThreadTotals {
  std::uint32_t messages = 0;
  std::uint32_t chains = 0;
  std::uint32_t longest = 0;    // most messages on one path of replies
  std::uint32_t differing = 0;  // messages whose links differ
  std::uint32_t bad_frames = 0;
};

struct ThreadView {
  std::vector<ThreadLine> lines;  // every message once, in thread order
  SubjectLinks subject;  // the links the mode asked for would give
  ThreadTotals totals;
  bool reply_trees = false;  // compared with the reply trees of -m
};

// reply_trees: a message's links differ when its ReplyTo or any of its nine
// Replies slots (JAM: ReplyTo, Reply1st, ReplyNext; *.MSG: replyTo and
// nextReply) differ from the reply trees; otherwise when its ReplyTo or first reply differ from the subject
// chains (JAM: or its ReplyNext is not 0).
ThreadView BuildThreadView(const SquishArea& area, unsigned link_length,
                           bool fold_russian, bool reply_trees = false);

// The indented view of one area, headed by `base` and ending with its totals.
std::string FormatThreadView(const std::string& base, const SquishArea& area,
                             const ThreadView& view);

// The view as tab-separated lines, one per message: base, chain, depth,
// number, umsgid, reply-to, first-reply, the subject chains' reply-to and
// first-reply, subject.
std::string FormatThreadTsv(const std::string& base, const SquishArea& area,
                            const ThreadView& view);

// "<messages>, <chains>, longest chain <n>, links differ in <n> messages"
// with ", <n> bad frames" when there are any.
std::string FormatTotals(const ThreadTotals& totals);

// base, messages, chains, longest, differing, bad frames; tab-separated.
std::string FormatTotalsTsv(const std::string& base,
                            const ThreadTotals& totals);

}  // namespace skeindo

#endif  // SKEINDO_TOOLS_THREAD_VIEW_H_
