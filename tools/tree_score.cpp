/*
 * Turns each message's ReplyTo link into a position in the area, compares it with the parent
 * position recorded for the same message, and tallies the outcome. Scoring first maps umsgids to
 * positions, then sorts each message by its recorded truth into replies, new topics or replies to
 * absent messages. The two formatters read the finished tallies, one for people and one as a table
 * row.
 */
#include "tools/tree_score.h"

#include <cstdio>
#include <unordered_map>

namespace skeindo {

namespace {

// Stands for "no parent" among zero-based positions, where 0 is a real message.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

void Count(ReplyScore* score, std::uint32_t linked, std::uint32_t truth) {
  ++score->count;
  if (linked == truth) {
    ++score->found;
  } else if (linked == kNone) {
    ++score->rooted;
  } else {
    ++score->wrong;
  }
}

std::string ReplyLine(const char* what, const ReplyScore& s) {
  char line[200];
  // The test for a zero count avoids dividing 0.0 by 0; 3 found of 4 prints 75.0 %.
  std::snprintf(line, sizeof line,
                "%s %u: parent found %u (%.1f %%), made roots %u, under a "
                "wrong parent %u\n",
                what, s.count, s.found,
                s.count == 0 ? 0.0 : 100.0 * s.found / s.count, s.rooted,
                s.wrong);
  return line;
}

}  // namespace

bool ScoreReplyTrees(const SquishArea& area,
                     const std::vector<SquishMessage>& recorded,
                     TreeScore* score, std::string* error) {
  *score = TreeScore();
  const std::size_t n = area.messages.size();
  // Messages are paired by position, so equal counts keep recorded[k] in range below.
  if (recorded.size() != n) {
    *error = "the area has " + std::to_string(n) + " messages, the manifest " +
             std::to_string(recorded.size());
    return false;
  }
  std::unordered_map<std::uint32_t, std::uint32_t> place;
  place.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    // emplace keeps the first entry, so a repeated umsgid resolves to its earliest message.
    place.emplace(area.messages[k].umsgid, static_cast<std::uint32_t>(k));
  }
  bool any = false;
  score->messages = static_cast<std::uint32_t>(n);
  for (std::size_t k = 0; k < n; ++k) {
    const AreaMessage& m = area.messages[k];
    std::uint32_t linked = kNone;
    if (m.frame_ok && m.reply_to != 0) {
      const auto it = place.find(m.reply_to);
      // A message linked to itself counts as having no parent.
      if (it != place.end() && it->second != k) linked = it->second;
    }
    const std::uint32_t truth = recorded[k].true_parent;
    // 0 means no truth was recorded; skipping it also keeps truth - 1 from wrapping round to
    // kNone.
    if (truth == 0) continue;
    any = true;
    if (truth == kNewTopic) {
      ++score->new_topics;
      if (linked != kNone) ++score->new_topics_hung;
    } else if (truth == kParentElsewhere) {
      ++score->elsewhere;
      if (linked != kNone) ++score->elsewhere_hung;
    } else {
      // true_parent counts from 1: with umsgids 10, 20, 30, a ReplyTo of 10 gives linked 0, which
      // matches a true_parent of 1.
      Count(&score->replies, linked, truth - 1);
      if (m.reply.empty()) Count(&score->without_reply, linked, truth - 1);
    }
  }
  if (!any) {
    *error = "the manifest records no true parents (sqgen --trees -w writes "
             "them)";
    return false;
  }
  return true;
}

std::string FormatTreeScore(const std::string& base, const TreeScore& score) {
  std::string text = base + ": " + std::to_string(score.messages) +
                     " messages\n" + ReplyLine("replies", score.replies) +
                     ReplyLine("  without REPLY", score.without_reply);
  text += "new topics " + std::to_string(score.new_topics) + ": hung " +
          std::to_string(score.new_topics_hung) + "\n";
  text += "replies to messages not in the area " +
          std::to_string(score.elsewhere) + ": given a parent " +
          std::to_string(score.elsewhere_hung) + "\n";
  return text;
}

std::string FormatTreeScoreTsv(const std::string& base,
                               const TreeScore& score) {
  std::string line = base;
  // The order here is the column order, and the braced list needs all its values to share one
  // type.
  for (std::uint32_t v :
       {score.messages, score.replies.count, score.replies.found,
        score.replies.rooted, score.replies.wrong, score.without_reply.count,
        score.without_reply.found, score.without_reply.rooted,
        score.without_reply.wrong, score.new_topics, score.new_topics_hung,
        score.elsewhere, score.elsewhere_hung}) {
    line += '\t' + std::to_string(v);
  }
  return line + "\n";
}

}  // namespace skeindo
