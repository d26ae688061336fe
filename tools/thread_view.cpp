/*
 * Compares the reply links stored in an area with the links that a linking run would give, and
 * renders the result as an indented view, tab-separated lines or totals. BuildThreadView first
 * computes the expected links, by subject chains or by reply trees, then arranges the messages by
 * their stored reply-to links and marks those that disagree. The two formatters for the view need
 * the same SquishArea again, because a ThreadLine holds just an index into area.messages. Expected
 * links are kept in vectors indexed like area.messages, whatever order the messages were sorted in
 * to compute them.
 */
#include "tools/thread_view.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "linking/subject_key.h"
#include "tools/manifest.h"
#include "tools/tree_rule.h"

namespace skeindo {

namespace {

// Indentation stops growing here, so a long chain stays on the screen.
constexpr std::uint32_t kMaxIndent = 20;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::string Count(std::uint32_t n, const char* singular, const char* plural) {
  return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

std::string Subject(const AreaMessage& m) {
  return m.frame_ok ? EscapeBytes(m.subject) : "(bad frame)";
}

// The message each message's reply-to link names (kNone when none), and
// whether that link names a umsgid that no message of the area has.
void FindParents(const SquishArea& area, std::vector<std::size_t>* parent,
                 std::vector<bool>* stale, std::vector<bool>* self) {
  const std::size_t n = area.messages.size();
  std::unordered_map<std::uint32_t, std::size_t> by_umsgid;
  for (std::size_t i = 0; i < n; ++i) {
    // Messages with a bad frame are entered too, so a reply can hang below one even though it gets
    // no parent itself.
    by_umsgid.emplace(area.messages[i].umsgid, i);  // the first one wins
  }
  parent->assign(n, kNone);
  stale->assign(n, false);
  self->assign(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const AreaMessage& m = area.messages[i];
    if (!m.frame_ok || m.reply_to == 0) continue;
    const auto found = by_umsgid.find(m.reply_to);
    if (found == by_umsgid.end()) {
      (*stale)[i] = true;
    } else if (found->second == i) {
      (*self)[i] = true;
    } else {
      (*parent)[i] = found->second;
    }
  }
}

}  // namespace

SubjectLinks ComputeSubjectLinks(const SquishArea& area, unsigned link_length,
                                 bool fold_russian) {
  // The subject keys depend on this table, so it is rebuilt for the wanted fold_russian before the
  // first key is made.
  BuildSubjectKeyTable(fold_russian);
  const std::size_t n = area.messages.size();
  std::vector<std::string> keys(n);
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < n; ++i) {
    const AreaMessage& m = area.messages[i];
    if (!m.frame_ok) continue;
    // The reader dropped only the NUL padding of the 72-byte field.
    std::uint8_t subject[kSubjectLength] = {};
    // The copy has no bound of its own: it relies on m.subject holding at most kSubjectLength
    // bytes. The zeroed array restores the padding.
    std::copy(m.subject.begin(), m.subject.end(), subject);
    std::uint8_t key[kMaxLinkLength];
    const unsigned length = MakeSubjectKey(subject, key, link_length);
    keys[i].assign(reinterpret_cast<const char*>(key), length);
    order.push_back(i);
  }
  // Equal keys end up side by side in umsgid order, so the loop below needs to compare neighbours
  // only.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (keys[a] != keys[b]) return keys[a] < keys[b];
    return area.messages[a].umsgid < area.messages[b].umsgid;
  });
  SubjectLinks links;
  links.reply_to.assign(n, 0);
  links.first_reply.assign(n, 0);
  // With umsgids 5, 9 and 12 under one key, 9 gets reply_to 5 and first_reply 12, while 5 keeps
  // reply_to 0 and 12 keeps first_reply 0.
  for (std::size_t k = 1; k < order.size(); ++k) {
    const std::size_t before = order[k - 1];
    const std::size_t at = order[k];
    if (keys[before] != keys[at]) continue;
    links.reply_to[at] = area.messages[before].umsgid;
    links.first_reply[before] = area.messages[at].umsgid;
  }
  return links;
}

SubjectLinks ComputeTreeLinks(const SquishArea& area, unsigned link_length,
                              bool fold_russian) {
  BuildSubjectKeyTable(fold_russian);
  const std::size_t n = area.messages.size();
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < n; ++i) {
    if (area.messages[i].frame_ok) order.push_back(i);
  }
  // The tree rule takes "earlier" and "nearest" from positions in its input, so this order decides
  // the parents. The frame offset settles equal umsgids, as it does in ExpectedTreeData.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const AreaMessage& ma = area.messages[a];
    const AreaMessage& mb = area.messages[b];
    if (ma.umsgid != mb.umsgid) return ma.umsgid < mb.umsgid;
    return ma.frame_offset < mb.frame_offset;
  });
  std::vector<TreeRuleMessage> rule(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const AreaMessage& m = area.messages[order[k]];
    std::uint8_t subject[kSubjectLength] = {};
    std::copy(m.subject.begin(), m.subject.end(), subject);
    std::uint8_t key[kMaxLinkLength];
    const unsigned length = MakeSubjectKey(subject, key, link_length);
    rule[k].key.assign(reinterpret_cast<const char*>(key), length);
    rule[k].msgid = ReferenceKludgeValue(m.msgid);
    rule[k].reply = ReferenceKludgeValue(m.reply);
    rule[k].from = ReferencePersonName(m.from);
    rule[k].to = ReferencePersonName(m.to);
    // The name as stored goes in beside the normalised ones: the rule takes initials from author
    // but compares from and to.
    rule[k].author = m.from;
    // JAM areas and areas with one reply slot carry text and time in the message; for the others
    // both are read from the frame in area.data.
    if (area.jam || area.one_reply_slot) {
      rule[k].text = m.text;
      rule[k].written = m.written;
    } else {
      ReferenceFrameText(area.data, m.frame_offset, &rule[k]);
    }
    rule[k].reply_prefix =
        ReferenceReplyPrefix(std::string(subject, subject + kSubjectLength));
  }
  const std::vector<long> parent = ReferenceTreeParents(rule);
  SubjectLinks links;
  links.reply_to.assign(n, 0);
  links.first_reply.assign(n, 0);
  links.other_replies.assign(n, {});
  links.next_sibling.assign(n, 0);
  std::vector<std::size_t> listed(n, 0);
  std::vector<std::size_t> last_child(n, n);
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (parent[k] < 0) continue;
    const std::size_t child = order[k];
    // parent[k] is a position in `order`, not in area.messages, so it has to be mapped through
    // `order` as well.
    const std::size_t of = order[static_cast<std::size_t>(parent[k])];
    links.reply_to[child] = area.messages[of].umsgid;
    // n stands for "no child yet". Children arrive in umsgid order, so each one becomes the next
    // sibling of the one before it.
    if (last_child[of] != n) {
      links.next_sibling[last_child[of]] = area.messages[child].umsgid;
    }
    last_child[of] = child;
    // Slot 0 goes to first_reply and slots 1 to 8 go to other_replies[0] to [7]. A tenth child
    // gets slot 9 and is not listed, yet it keeps its reply_to and its place among the siblings.
    const std::size_t slot = listed[of]++;
    if (slot == 0) {
      links.first_reply[of] = area.messages[child].umsgid;
    } else if (slot < 9) {
      links.other_replies[of][slot - 1] = area.messages[child].umsgid;
    }
  }
  return links;
}

ThreadView BuildThreadView(const SquishArea& area, unsigned link_length,
                           bool fold_russian, bool reply_trees) {
  ThreadView view;
  view.reply_trees = reply_trees;
  view.subject = reply_trees
                     ? ComputeTreeLinks(area, link_length, fold_russian)
                     : ComputeSubjectLinks(area, link_length, fold_russian);
  const std::size_t n = area.messages.size();

  std::vector<std::size_t> parent;
  std::vector<bool> stale, self;
  FindParents(area, &parent, &stale, &self);
  std::vector<std::vector<std::size_t>> children(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (parent[i] != kNone) children[parent[i]].push_back(i);
  }
  for (std::vector<std::size_t>& c : children) {
    std::sort(c.begin(), c.end(), [&](std::size_t a, std::size_t b) {
      const std::uint32_t ua = area.messages[a].umsgid;
      const std::uint32_t ub = area.messages[b].umsgid;
      // The index breaks ties between equal umsgids, so the order of the lines is fully
      // determined.
      return ua != ub ? ua < ub : a < b;
    });
  }

  std::vector<bool> shown(n, false);
  // Shows the chain that starts at `root`, depth first. Every message is
  // shown once, so links that circle back end the walk.
  auto show_chain = [&](std::size_t root, bool loop) {
    ++view.totals.chains;
    std::vector<std::pair<std::size_t, std::uint32_t>> stack = {{root, 0}};
    while (!stack.empty()) {
      const auto [i, depth] = stack.back();
      stack.pop_back();
      if (shown[i]) continue;
      shown[i] = true;
      ThreadLine line;
      line.message = i;
      line.chain = view.totals.chains;
      line.depth = depth;
      line.stale = stale[i];
      // A message that replies to itself has parent kNone, so the first pass below starts its
      // chain with loop false; self[i] supplies the mark.
      line.loop = (loop && i == root) || self[i];
      const AreaMessage& m = area.messages[i];
      // The reply-to link and the first reply count in both modes; the rest depends on mode and
      // area. Subject chains expect ReplyNext to be 0, reply trees compare ReplyNext in JAM areas
      // and the other eight slots in Squish areas, and an area with one reply slot has nothing
      // more to compare.
      line.differs =
          m.frame_ok && (m.reply_to != view.subject.reply_to[i] ||
                         m.first_reply != view.subject.first_reply[i] ||
                         (!reply_trees ? m.reply_next != 0
                          : area.jam
                              ? m.reply_next != view.subject.next_sibling[i]
                          : area.one_reply_slot
                              ? false
                              : m.other_replies !=
                                    view.subject.other_replies[i]));
      view.lines.push_back(line);
      view.totals.longest = std::max(view.totals.longest, depth + 1);
      // Pushed in reverse, because the stack hands back the last entry first: children with
      // umsgids 4 and 8 are pushed as 8, 4 and shown as 4, 8, with the replies below 4 coming
      // before 8.
      for (auto c = children[i].rbegin(); c != children[i].rend(); ++c) {
        stack.emplace_back(*c, depth + 1);
      }
    }
  };
  // Real roots go first. After this pass a message still not shown has no root above it, so the
  // walk below never follows kNone.
  for (std::size_t i = 0; i < n; ++i) {
    if (parent[i] == kNone) show_chain(i, false);
  }
  // What is left is a circle of reply-to links with the messages that hang
  // off it. Following the links from any of them reaches the circle; the
  // first message met twice is on it and starts the chain.
  std::vector<bool> walked(n, false);
  // One `walked` serves all the walks: show_chain shows a whole circle with everything that hangs
  // off it, so the next message not shown belongs to a circle that no walk has touched.
  for (std::size_t i = 0; i < n; ++i) {
    if (shown[i]) continue;
    std::size_t at = i;
    while (!walked[at]) {
      walked[at] = true;
      at = parent[at];
    }
    show_chain(at, true);  // shows i too: it hangs off this circle
  }

  view.totals.messages = static_cast<std::uint32_t>(n);
  for (const ThreadLine& line : view.lines) {
    if (line.differs) ++view.totals.differing;
    if (!area.messages[line.message].frame_ok) ++view.totals.bad_frames;
  }
  return view;
}

std::string FormatThreadView(const std::string& base, const SquishArea& area,
                             const ThreadView& view) {
  std::string text = base +
                     " (#message [umsgid] subject; * links differ from the " +
                     (view.reply_trees ? "reply trees" : "subject chains") +
                     ")\n";
  for (const ThreadLine& line : view.lines) {
    const AreaMessage& m = area.messages[line.message];
    // Depth 0 gets 2 spaces, depth 3 gets 8, and depth 20 or more gets 42.
    text.append(2 + 2 * std::min(line.depth, kMaxIndent), ' ');
    text += "#" + std::to_string(m.number) + " [" + std::to_string(m.umsgid) +
            "] " + Subject(m);
    if (line.differs) text += " *";
    if (line.stale) {
      text += " (reply to " + std::to_string(m.reply_to) + ", not in the area)";
    }
    if (line.loop) text += " (loop)";
    text += "\n";
  }
  text += "  " + FormatTotals(view.totals) + "\n";
  return text;
}

std::string FormatThreadTsv(const std::string& base, const SquishArea& area,
                            const ThreadView& view) {
  std::string text;
  // Eight numbers of up to ten digits, nine tabs and the final NUL need at most 90 bytes.
  char numbers[128];
  for (const ThreadLine& line : view.lines) {
    const AreaMessage& m = area.messages[line.message];
    std::snprintf(numbers, sizeof numbers, "\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t",
                  line.chain, line.depth, m.number, m.umsgid, m.reply_to,
                  m.first_reply, view.subject.reply_to[line.message],
                  view.subject.first_reply[line.message]);
    text += base + numbers + Subject(m) + "\n";
  }
  return text;
}

std::string FormatTotals(const ThreadTotals& totals) {
  std::string text = Count(totals.messages, "message", "messages") + ", " +
                     Count(totals.chains, "chain", "chains") +
                     ", longest chain " + std::to_string(totals.longest) +
                     ", links differ in " +
                     Count(totals.differing, "message", "messages");
  if (totals.bad_frames != 0) {
    text += ", " + Count(totals.bad_frames, "bad frame", "bad frames");
  }
  return text;
}

std::string FormatTotalsTsv(const std::string& base,
                            const ThreadTotals& totals) {
  // Five numbers of up to ten digits, five tabs, the newline and the final NUL need at most 57
  // bytes.
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "\t%u\t%u\t%u\t%u\t%u\n",
                totals.messages, totals.chains, totals.longest,
                totals.differing, totals.bad_frames);
  return base + numbers;
}

}  // namespace skeindo
