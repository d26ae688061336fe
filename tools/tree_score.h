// How well an area's reply trees match what its messages really answer: the
// links of a linked area (ReplyTo, in any format seen through the Squish
// view) against the true parents a manifest records (sqgen --trees writes
// them). Used by sqscore to measure the parent rule of skeindo -m.
#ifndef SKEINDO_TOOLS_TREE_SCORE_H_
#define SKEINDO_TOOLS_TREE_SCORE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tools/squish_reader.h"
#include "tools/squish_writer.h"

namespace skeindo {

// What became of one kind of reply.
struct ReplyScore {
  std::uint32_t count = 0;
  std::uint32_t found = 0;   // linked under the message they answer
  std::uint32_t rooted = 0;  // linked under nothing
  std::uint32_t wrong = 0;   // linked under another message
};

struct TreeScore {
  std::uint32_t messages = 0;
  ReplyScore replies;        // replies to a message of the area
  ReplyScore without_reply;  // those of them without a REPLY kludge
  std::uint32_t new_topics = 0;
  std::uint32_t new_topics_hung = 0;  // given a parent
  // Replies to a message that is not in the area, and how many of them were
  // given a parent (the area has no right one).
  std::uint32_t elsewhere = 0;
  std::uint32_t elsewhere_hung = 0;
};

// Scores the ReplyTo links of `area` (a link names the message with that
// umsgid; 0 or a number of no message is none) against the true_parent of
// `recorded`, the same messages in the same order. False with a reason when
// the numbers of messages differ or no true parent is recorded.
bool ScoreReplyTrees(const SquishArea& area,
                     const std::vector<SquishMessage>& recorded,
                     TreeScore* score, std::string* error);

// The score as lines for people:
//   BASE: N messages
//   replies R: parent found F (P %), made roots M, under a wrong parent W
//     without REPLY ...: the same for those
//   new topics T: hung H
//   replies to messages not in the area E: given a parent G
std::string FormatTreeScore(const std::string& base, const TreeScore& score);

// One tab-separated line: base, messages, replies, found, rooted, wrong,
// without-REPLY replies, found, rooted, wrong, new topics, hung, replies to
// messages not in the area, given a parent.
std::string FormatTreeScoreTsv(const std::string& base,
                               const TreeScore& score);

}  // namespace skeindo

#endif  // SKEINDO_TOOLS_TREE_SCORE_H_
