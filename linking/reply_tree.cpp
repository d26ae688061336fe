#include "linking/reply_tree.h"

#include <algorithm>

#include "linking/quote_text.h"
#include "linking/radix_sort.h"

namespace skeindo {

namespace {

// Work block layout for n messages: n MSGID entries and n REPLY entries of 8
// bytes (32-bit hash << 32 | position), then four arrays of n positions (the
// tree sets, and the jumps of the subject, addressee and dialog walks of the
// fallback), then n bytes of flags. The tree sets and the dialog jumps lie
// side by side: before the walks they are the sort room of n entries.
struct Work {
  std::uint64_t* named;
  std::uint64_t* replying;
  std::uint32_t* tree_set;
  std::uint32_t* pair_jump;
  std::uint32_t* subject_jump;
  std::uint32_t* author_jump;
  std::uint8_t* flags;
};

Work LayOut(void* block, std::uint32_t n) {
  const std::size_t count = n;
  auto* entries = static_cast<std::uint64_t*>(block);
  auto* positions = reinterpret_cast<std::uint32_t*>(entries + 2 * count);
  return {entries,
          entries + count,
          positions,
          positions + count,
          positions + 2 * count,
          positions + 3 * count,
          reinterpret_cast<std::uint8_t*>(positions + 4 * count)};
}

// Flags of the work block, by position.
constexpr std::uint8_t kReplyNamesNothing = 1;  // REPLY matched no MSGID
constexpr std::uint8_t kTakesFallback = 2;      // asks for a parent by subject
constexpr std::uint8_t kChainAsks = 4;  // on a chain's first message: one of
                                        // the chain takes the fallback
constexpr std::uint8_t kReadsQuotes = 8;  // no parent by REPLY: step 3

std::uint32_t PositionOf(std::uint64_t entry) {
  return static_cast<std::uint32_t>(entry);
}

std::uint64_t HashEntry(std::uint64_t hash, std::uint32_t position) {
  return (hash >> 32 << 32) | position;
}

// Sorts entries (hash << 32 | position), filled in ascending position, by
// their high half, then each run of equal high halves (as a rule one entry)
// by key_of(position) and position. The radix sort keeps a run in position
// order, so only a run whose keys differ is sorted again.
template <typename KeyOf>
void SortByHighThenKey(std::uint64_t* entries, std::uint32_t count,
                       std::uint64_t* temp, KeyOf key_of) {
  SortByHigh32(entries, count, temp);
  std::uint32_t begin = 0;
  while (begin < count) {
    std::uint32_t end = begin + 1;
    bool mixed = false;
    const auto first = key_of(PositionOf(entries[begin]));
    while (end < count && entries[end] >> 32 == entries[begin] >> 32) {
      if (!(key_of(PositionOf(entries[end])) == first)) mixed = true;
      ++end;
    }
    if (mixed) {
      std::sort(entries + begin, entries + end,
                [&key_of](std::uint64_t a, std::uint64_t b) {
                  const auto ka = key_of(PositionOf(a));
                  const auto kb = key_of(PositionOf(b));
                  if (!(ka == kb)) return ka < kb;
                  return PositionOf(a) < PositionOf(b);
                });
    }
    begin = end;
  }
}

// Sorts entries by the whole hash and position.
void SortByHash(std::uint64_t* entries, std::uint32_t count,
                const std::uint64_t* hash, std::uint64_t* temp) {
  SortByHighThenKey(entries, count, temp,
                    [hash](std::uint32_t position) { return hash[position]; });
}

// Step 1: every REPLY against the MSGIDs, both sorted by hash.
void KludgeParents(const ReplyTreeInput& in, const Work& w,
                   std::uint32_t* parent) {
  std::uint32_t named = 0;
  std::uint32_t replying = 0;
  for (std::uint32_t i = 0; i < in.n; ++i) {
    parent[i] = kNoMessage;
    if (in.msgid[i] != 0) w.named[named++] = HashEntry(in.msgid[i], i);
    if (in.reply[i] != 0) w.replying[replying++] = HashEntry(in.reply[i], i);
  }
  // The tree sets and chain runs are not in use yet: room for the sorts.
  auto* temp = reinterpret_cast<std::uint64_t*>(w.tree_set);
  SortByHash(w.named, named, in.msgid, temp);
  SortByHash(w.replying, replying, in.reply, temp);

  std::uint32_t m = 0;         // start of the run of MSGIDs of this high half
  std::uint32_t run_end = 0;   // and its end
  for (std::uint32_t r = 0; r < replying; ++r) {
    const std::uint32_t high = static_cast<std::uint32_t>(w.replying[r] >> 32);
    if (run_end <= m || static_cast<std::uint32_t>(w.named[m] >> 32) != high) {
      while (m < named && static_cast<std::uint32_t>(w.named[m] >> 32) < high) {
        ++m;
      }
      run_end = m;
      while (run_end < named &&
             static_cast<std::uint32_t>(w.named[run_end] >> 32) == high) {
        ++run_end;
      }
    }
    const std::uint32_t who = PositionOf(w.replying[r]);
    const std::uint64_t wanted = in.reply[who];
    // Within the run: the MSGIDs of the wanted hash, in ascending position;
    // the first whose value is equal is the parent.
    std::uint32_t k = static_cast<std::uint32_t>(
        std::lower_bound(w.named + m, w.named + run_end, wanted,
                         [&in](std::uint64_t entry, std::uint64_t hash) {
                           return in.msgid[PositionOf(entry)] < hash;
                         }) -
        w.named);
    for (; k < run_end && in.msgid[PositionOf(w.named[k])] == wanted; ++k) {
      const std::uint32_t candidate = PositionOf(w.named[k]);
      if (in.same_value == nullptr ||
          in.same_value(in.context, who, candidate)) {
        parent[who] = candidate;
        break;
      }
    }
  }
}

// Step 2: each message is visited once; a walk up the parents that comes
// back to a message marked by the same walk has found a circle.
void BreakCycles(std::uint32_t n, std::uint32_t* parent, std::uint32_t* walk) {
  std::fill(walk, walk + n, kNoMessage);
  for (std::uint32_t start = 0; start < n; ++start) {
    std::uint32_t x = start;
    while (x != kNoMessage && walk[x] == kNoMessage) {
      walk[x] = start;
      x = parent[x];
    }
    if (x == kNoMessage || walk[x] != start) continue;
    std::uint32_t lowest = x;
    for (std::uint32_t y = parent[x]; y != x; y = parent[y]) {
      if (y < lowest) lowest = y;
    }
    parent[lowest] = kNoMessage;
  }
}

// Union-find with path halving: the representative of x's set (the tree
// sets of the fallback).
std::uint32_t Find(std::uint32_t* set, std::uint32_t x) {
  while (set[x] != x) {
    set[x] = set[set[x]];
    x = set[x];
  }
  return x;
}

std::uint32_t High(std::uint64_t entry) {
  return static_cast<std::uint32_t>(entry >> 32);
}

// A 32-bit hash of up to three 32-bit values, for the group entries.
std::uint32_t MixGroup(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = ((std::uint64_t{a} << 32) | b) * kMultiplier;
  h ^= h >> 29;
  h = (h ^ c) * kMultiplier;
  h ^= h >> 32;
  return static_cast<std::uint32_t>(h);
}

// The exact group of an entry: (subject chain, name, name). Entries whose
// hashes agree but whose groups differ must not be taken as one group.
struct Group {
  std::uint32_t chain, a, b;
  bool operator==(const Group& o) const {
    return chain == o.chain && a == o.a && b == o.b;
  }
  bool operator<(const Group& o) const {
    if (chain != o.chain) return chain < o.chain;
    if (a != o.a) return a < o.a;
    return b < o.b;
  }
};

struct Fallback {
  const ReplyTreeInput& in;
  const Work& w;
  std::uint32_t* chain;         // by position: the first message of its chain
  std::uint32_t* author_start;  // by position, for messages taking fallback
  std::uint32_t* pair_start;
};

// The addressee walk's groups: each message of a chain that some message
// walks back along is a member of (chain, author); a message taking the
// fallback looks for the group (chain, its addressee). author_jump[x]
// becomes the member before x in its group, author_start[i] the last member
// of i's wanted group before i.
void AuthorGroups(const Fallback& f) {
  const ReplyTreeInput& in = f.in;
  const Work& w = f.w;
  std::uint64_t* members = w.named;
  std::uint64_t* queries = w.replying;
  // The tree sets and dialog jumps, side by side, are free until the walks.
  auto* temp = reinterpret_cast<std::uint64_t*>(w.tree_set);
  const std::uint32_t* chain = f.chain;
  // Only the chains that someone walks back along take part.
  std::uint32_t count = 0;
  std::uint32_t asking = 0;
  for (std::uint32_t x = 0; x < in.n; ++x) {
    if ((w.flags[chain[x]] & kChainAsks) == 0) continue;
    members[count++] =
        (std::uint64_t{MixGroup(chain[x], in.from_name[x], 0)} << 32) | x;
    if ((w.flags[x] & kTakesFallback) != 0) {
      queries[asking++] =
          (std::uint64_t{MixGroup(chain[x], in.to_name[x], 0)} << 32) | x;
    }
  }
  auto member_group = [&](std::uint32_t x) {
    return Group{chain[x], in.from_name[x], 0};
  };
  auto query_group = [&](std::uint32_t x) {
    return Group{chain[x], in.to_name[x], 0};
  };
  SortByHighThenKey(members, count, temp, member_group);
  SortByHighThenKey(queries, asking, temp, query_group);

  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t x = PositionOf(members[k]);
    w.author_jump[x] = kNoMessage;
    if (k > 0 && High(members[k - 1]) == High(members[k]) &&
        member_group(PositionOf(members[k - 1])) == member_group(x)) {
      w.author_jump[x] = PositionOf(members[k - 1]);
    }
  }
  // Both lists in (hash, group, position) order: one merge.
  auto member_before = [&](std::uint64_t m, std::uint64_t q) {
    if (High(m) != High(q)) return High(m) < High(q);
    const Group gm = member_group(PositionOf(m));
    const Group gq = query_group(PositionOf(q));
    if (!(gm == gq)) return gm < gq;
    return PositionOf(m) < PositionOf(q);
  };
  std::uint32_t m = 0;
  for (std::uint32_t k = 0; k < asking; ++k) {
    const std::uint32_t i = PositionOf(queries[k]);
    while (m < count && member_before(members[m], queries[k])) ++m;
    f.author_start[i] = kNoMessage;
    if (m > 0 && High(members[m - 1]) == High(queries[k]) &&
        member_group(PositionOf(members[m - 1])) == query_group(i)) {
      f.author_start[i] = PositionOf(members[m - 1]);
    }
  }
}

// The dialog walk's groups: each message of such a chain is a member of
// (chain, the pair of its two names in either order); within a group the messages go one way
// (A to B) or the other. pair_jump[x] becomes the member before x going
// the same way, pair_start[i] the last member before i going the other way
// (the same way when a message's author is its addressee).
void PairGroups(const Fallback& f) {
  const ReplyTreeInput& in = f.in;
  const Work& w = f.w;
  std::uint64_t* members = w.named;
  auto* temp = w.replying;
  const std::uint32_t* chain = f.chain;
  auto group_of = [&](std::uint32_t x) {
    const std::uint32_t a = in.from_name[x];
    const std::uint32_t b = in.to_name[x];
    return a <= b ? Group{chain[x], a, b} : Group{chain[x], b, a};
  };
  std::uint32_t count = 0;
  for (std::uint32_t x = 0; x < in.n; ++x) {
    if ((w.flags[chain[x]] & kChainAsks) == 0) continue;
    const Group g = group_of(x);
    members[count++] = (std::uint64_t{MixGroup(g.chain, g.a, g.b)} << 32) | x;
  }
  SortByHighThenKey(members, count, temp, group_of);
  std::uint32_t last[2] = {kNoMessage, kNoMessage};
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t x = PositionOf(members[k]);
    if (k == 0 || High(members[k - 1]) != High(members[k]) ||
        !(group_of(PositionOf(members[k - 1])) == group_of(x))) {
      last[0] = last[1] = kNoMessage;
    }
    const bool self = in.from_name[x] == in.to_name[x];
    const int way = in.from_name[x] <= in.to_name[x] ? 0 : 1;
    w.pair_jump[x] = last[way];
    if ((w.flags[x] & kTakesFallback) != 0) {
      f.pair_start[x] = self ? last[way] : last[1 - way];
    }
    last[way] = x;
  }
}

// The nearest message from `start` back along `jump` that is not in the
// tree of root i. The messages passed over are in i's tree, and so is every
// message their jumps passed over before: each now jumps straight to where
// this walk stopped. Trees only ever merge, so a jump stays true.
std::uint32_t WalkBack(std::uint32_t* jump, std::uint32_t* tree_set,
                       std::uint32_t start, std::uint32_t i) {
  std::uint32_t x = start;
  while (x != kNoMessage && Find(tree_set, x) == i) x = jump[x];
  for (std::uint32_t y = start; y != x;) {
    const std::uint32_t next = jump[y];
    jump[y] = x;
    y = next;
  }
  return x;
}

// Evidence of a candidate, one bit each, H the strongest.
constexpr unsigned kByAddressee = 1;  // A
constexpr unsigned kByDialog = 2;     // D
constexpr unsigned kByInitials = 4;   // I
constexpr unsigned kByText = 8;       // T
constexpr unsigned kByTime = 16;      // H
constexpr unsigned kFromQuotes = kByInitials | kByText | kByTime;

struct QuoteStep {
  const ReplyTreeInput& in;
  const QuoteSource& source;
  ReplyQuotes* quotes;  // of the message whose turn it is
};

// Marks of a candidate beside its evidence, not evidence themselves.
constexpr unsigned kUnread = 32;      // its text cannot be read
constexpr unsigned kTextWeighed = 64;  // T is known: kTextHolds or not
constexpr unsigned kTextHolds = 128;
constexpr unsigned kEvidence = 31;

// I of candidate x: its writer's name is read only when the digest of its
// initials lets one of the prefixes name it. Its text is in hand then, so
// T is weighed at once (when the reply has shingles): no text is read twice
// for one reply. Returns the evidence and marks.
unsigned InitialsEvidence(const QuoteStep& s, std::uint32_t x) {
  const QuoteSource& src = s.source;
  if (!PrefixesMayName(*s.quotes, src.initials(src.context, x))) return 0;
  MessageText t;
  if (!src.read(src.context, x, &t)) return kUnread;
  unsigned e = 0;
  if (PrefixesNameWriter(*s.quotes, InitialsOfName(t.name, t.name_length))) {
    e |= kByInitials;
  }
  if (s.quotes->shingle_count != 0) {
    e |= kTextWeighed;
    if (SharesOwnText(s.quotes, t.text, t.text_length)) e |= kTextHolds;
  }
  return e;
}

// T of candidate x.
bool TextEvidence(const QuoteStep& s, std::uint32_t x) {
  const QuoteSource& src = s.source;
  MessageText t;
  if (!src.read(src.context, x, &t)) return false;
  return SharesOwnText(s.quotes, t.text, t.text_length);
}

// Step 3 for message i, still a root: its parent, or kNoMessage.
std::uint32_t QuotedParent(const QuoteStep& s, std::uint32_t* subject_jump,
                           std::uint32_t* tree_set, std::uint32_t i) {
  const ReplyTreeInput& in = s.in;
  const QuoteSource& src = s.source;
  MessageText own;
  if (!src.read(src.context, i, &own)) return kNoMessage;
  ReadReplyQuotes(own.text, own.text_length, s.quotes);
  if (!s.quotes->has_quote) return kNoMessage;

  // The candidates, nearest first, with what needs no text: H, D, A. When
  // one has H, only those with H can win, and only their texts are read.
  std::uint32_t candidates[kMaxSubjectCandidates];
  unsigned evidence[kMaxSubjectCandidates];
  std::uint32_t count = 0;
  unsigned by_time = 0;
  std::uint32_t x = WalkBack(subject_jump, tree_set, in.subject_prev[i], i);
  while (x != kNoMessage && count < kMaxSubjectCandidates) {
    unsigned e =
        HeaderNamesTime(*s.quotes, src.written(src.context, x)) ? kByTime : 0;
    if (in.from_name[x] == in.to_name[i]) {
      e |= kByAddressee;
      if (in.to_name[x] == in.from_name[i]) e |= kByDialog;
    }
    by_time |= e & kByTime;
    candidates[count] = x;
    evidence[count++] = e;
    x = WalkBack(subject_jump, tree_set, in.subject_prev[x], i);
  }
  std::uint32_t best = kNoMessage;
  std::uint32_t timed = 0;
  for (std::uint32_t k = 0; k < count; ++k) {
    if ((evidence[k] & kByTime) != 0) {
      ++timed;
      best = candidates[k];
    }
  }
  // One candidate named by the time: nothing read can change the choice.
  if (timed == 1) return best;
  // The rest compete by T, I, D, A (all with H or all without). I and what
  // needs no text come first; then T is weighed in the order a candidate
  // with T would win: by the other evidence, strongest first, nearest on
  // ties. The first with T wins, and most texts are never compared.
  std::uint32_t order[kMaxSubjectCandidates];
  std::uint32_t eligible = 0;
  for (std::uint32_t k = 0; k < count; ++k) {
    if ((evidence[k] & kByTime) != by_time) continue;
    evidence[k] |= InitialsEvidence(s, candidates[k]);
    order[eligible++] = k;
  }
  std::stable_sort(order, order + eligible,
                   [&evidence](std::uint32_t a, std::uint32_t b) {
                     return (evidence[a] & kEvidence) >
                            (evidence[b] & kEvidence);
                   });
  if (s.quotes->shingle_count != 0) {
    for (std::uint32_t k = 0; k < eligible; ++k) {
      const std::uint32_t c = order[k];
      if ((evidence[c] & kUnread) != 0) continue;
      const bool holds = (evidence[c] & kTextWeighed) != 0
                             ? (evidence[c] & kTextHolds) != 0
                             : TextEvidence(s, candidates[c]);
      if (holds) return candidates[c];
    }
  }
  if (eligible != 0 && (evidence[order[0]] & kFromQuotes) != 0) {
    return candidates[order[0]];
  }

  if (s.quotes->prefix_count == 0) return kNoMessage;
  const std::uint32_t stop = i > kQuoteWindow ? i - kQuoteWindow : 0;
  for (std::uint32_t y = i; y-- > stop;) {
    if (Find(tree_set, y) == i) continue;
    if (!PrefixesMayName(*s.quotes, src.initials(src.context, y))) continue;
    MessageText t;
    if (!src.read(src.context, y, &t)) continue;
    if (PrefixesNameWriter(*s.quotes, InitialsOfName(t.name, t.name_length)) &&
        SharesOwnText(s.quotes, t.text, t.text_length)) {
      return y;
    }
  }
  return kNoMessage;
}

// Steps 3 and 4. tree_set: the messages of one tree form a set whose
// representative is the tree's root (set[x] starts as x's parent, so
// following it leads to the root); message i, still a root, skips exactly
// the messages of its set.
void FallBackToSubjects(const ReplyTreeInput& in, const Work& w,
                        ReplyTree* out) {
  std::uint32_t* parent = out->parent;
  std::uint32_t asking = 0;
  std::uint32_t reading = 0;
  for (std::uint32_t i = 0; i < in.n; ++i) {
    if (parent[i] != kNoMessage) continue;
    const bool names_nothing = (w.flags[i] & kReplyNamesNothing) != 0;
    const bool asks =
        (in.subject_flags[i] & kSubjectReplyPrefix) != 0 || names_nothing;
    if (asks && in.subject_prev[i] != kNoMessage) {
      w.flags[i] |= kTakesFallback;
      ++asking;
    }
    // A REPLY that names a message of the area keeps its say, even when a
    // circle cost it its parent.
    if (in.quotes != nullptr && (in.reply[i] == 0 || names_nothing)) {
      w.flags[i] |= kReadsQuotes;
      ++reading;
    }
  }
  if (asking == 0 && reading == 0) return;

  // The chain of each message, named by its first message; held where the
  // subject jumps go once the groups are made. The starts of the walks
  // are held in the children's arrays, which are filled last.
  Fallback f = {in, w, w.subject_jump, out->first_child, out->next_sibling};
  if (asking != 0) {
    for (std::uint32_t x = 0; x < in.n; ++x) {
      const std::uint32_t prev = in.subject_prev[x];
      f.chain[x] = prev == kNoMessage ? x : f.chain[prev];
      if ((w.flags[x] & kTakesFallback) != 0) {
        w.flags[f.chain[x]] |= kChainAsks;
      }
    }
    AuthorGroups(f);
    PairGroups(f);
  }

  for (std::uint32_t i = 0; i < in.n; ++i) {
    w.tree_set[i] = parent[i] == kNoMessage ? i : parent[i];
    w.subject_jump[i] = in.subject_prev[i];
  }
  ReplyQuotes quotes;
  for (std::uint32_t i = 0; i < in.n; ++i) {
    std::uint32_t found = kNoMessage;
    if ((w.flags[i] & kReadsQuotes) != 0) {
      const QuoteStep step = {in, *in.quotes, &quotes};
      found = QuotedParent(step, w.subject_jump, w.tree_set, i);
    }
    if (found == kNoMessage && (w.flags[i] & kTakesFallback) != 0) {
      found = WalkBack(w.pair_jump, w.tree_set, f.pair_start[i], i);
      if (found == kNoMessage) {
        found = WalkBack(w.author_jump, w.tree_set, f.author_start[i], i);
      }
      if (found == kNoMessage) {
        found = WalkBack(w.subject_jump, w.tree_set, in.subject_prev[i], i);
      }
    }
    if (found != kNoMessage) {
      parent[i] = found;
      w.tree_set[i] = found;
    }
  }
}

}  // namespace

std::size_t ReplyTreeWorkSize(std::uint32_t n) {
  return std::size_t{n} *
         (2 * sizeof(std::uint64_t) + 4 * sizeof(std::uint32_t) + 1);
}

void BuildReplyTree(const ReplyTreeInput& in, ReplyTree* out, void* work) {
  const Work w = LayOut(work, in.n);
  KludgeParents(in, w, out->parent);
  for (std::uint32_t i = 0; i < in.n; ++i) {
    w.flags[i] = in.reply[i] != 0 && out->parent[i] == kNoMessage
                     ? kReplyNamesNothing
                     : 0;
  }
  BreakCycles(in.n, out->parent, out->first_child);
  FallBackToSubjects(in, w, out);

  // Pushed from the last message to the first, each list comes out in
  // ascending position.
  std::fill(out->first_child, out->first_child + in.n, kNoMessage);
  for (std::uint32_t i = in.n; i-- > 0;) {
    out->next_sibling[i] = kNoMessage;
    const std::uint32_t p = out->parent[i];
    if (p == kNoMessage) continue;
    out->next_sibling[i] = out->first_child[p];
    out->first_child[p] = i;
  }
}

}  // namespace skeindo
