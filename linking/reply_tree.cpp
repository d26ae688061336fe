#include "linking/reply_tree.h"

#include <algorithm>

#include "linking/radix_sort.h"

namespace skeindo {

namespace {

// Work block layout for n messages: n MSGID entries and n REPLY entries of 8
// bytes (32-bit hash << 32 | position), then two arrays of n positions: the
// tree sets and the chain runs of the fallback.
struct Work {
  std::uint64_t* named;
  std::uint64_t* replying;
  std::uint32_t* tree_set;
  std::uint32_t* chain_run;
};

Work LayOut(void* block, std::uint32_t n) {
  auto* entries = static_cast<std::uint64_t*>(block);
  auto* positions = reinterpret_cast<std::uint32_t*>(entries + 2 * std::size_t{n});
  return {entries, entries + n, positions, positions + n};
}

std::uint32_t PositionOf(std::uint64_t entry) {
  return static_cast<std::uint32_t>(entry);
}

std::uint64_t HashEntry(std::uint64_t hash, std::uint32_t position) {
  return (hash >> 32 << 32) | position;
}

// Sorts entries by the high half of the hash, then, within each run of equal
// high halves (as a rule one entry), by the whole hash and position.
void SortByHash(std::uint64_t* entries, std::uint32_t count,
                const std::uint64_t* hash, std::uint64_t* temp) {
  // Filled in position order, so equal high halves stay in position order.
  SortByHigh32(entries, count, temp);
  std::uint32_t begin = 0;
  while (begin < count) {
    std::uint32_t end = begin + 1;
    while (end < count && entries[end] >> 32 == entries[begin] >> 32) ++end;
    if (end - begin > 1) {
      std::sort(entries + begin, entries + end,
                [hash](std::uint64_t a, std::uint64_t b) {
                  const std::uint64_t ha = hash[PositionOf(a)];
                  const std::uint64_t hb = hash[PositionOf(b)];
                  return ha != hb ? ha < hb : PositionOf(a) < PositionOf(b);
                });
    }
    begin = end;
  }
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

// Union-find with path halving: the representative of x's set.
std::uint32_t Find(std::uint32_t* set, std::uint32_t x) {
  while (set[x] != x) {
    set[x] = set[set[x]];
    x = set[x];
  }
  return x;
}

// Step 3. tree_set: the messages of one tree form a set whose representative
// is the tree's root (set[x] starts as x's parent, so following it leads to
// the root). chain_run: runs of neighbours on a subject chain known to lie in
// one tree, represented by their earliest message; trees only ever merge, so
// a run stays in one tree and the walk back along a chain can jump over it
// whole. Together the fallback stays near linear even when many messages
// must skip their own descendants.
void FallBackToSubjects(const ReplyTreeInput& in, const Work& w,
                        std::uint32_t* parent) {
  for (std::uint32_t i = 0; i < in.n; ++i) {
    w.tree_set[i] = parent[i] == kNoMessage ? i : parent[i];
    w.chain_run[i] = i;
  }
  for (std::uint32_t i = 0; i < in.n; ++i) {
    if (parent[i] != kNoMessage) continue;
    std::uint32_t low = Find(w.chain_run, i);
    for (std::uint32_t x = in.subject_prev[low]; x != kNoMessage;
         x = in.subject_prev[low]) {
      const std::uint32_t run_low = Find(w.chain_run, x);
      w.chain_run[low] = run_low;
      low = run_low;
      if (Find(w.tree_set, x) != i) {
        parent[i] = x;
        w.tree_set[i] = x;
        break;
      }
    }
  }
}

}  // namespace

std::size_t ReplyTreeWorkSize(std::uint32_t n) {
  return std::size_t{n} * (2 * sizeof(std::uint64_t) + 2 * sizeof(std::uint32_t));
}

void BuildReplyTree(const ReplyTreeInput& in, ReplyTree* out, void* work) {
  const Work w = LayOut(work, in.n);
  KludgeParents(in, w, out->parent);
  BreakCycles(in.n, out->parent, out->first_child);
  FallBackToSubjects(in, w, out->parent);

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
