// The corruption campaign: rounds of generated areas, each damaged in one of
// the ways bases are found damaged (bit flips in headers and subjects, files
// cut short, index records pointing at the base header, inside other frames,
// past the end or twice at one frame, message counts above and below the
// index, negative or huge), all linked by one run of the real binary. For
// every area the console must carry exactly the message its damage calls for
// (worked out by the plain rules of area_oracle), the areas after a damaged
// one must still be linked, and no byte may change outside the link fields of
// a checked frame. The figures are printed at the end.
//
// The default is a few rounds; a longer campaign:
//   SKEINDO_CAMPAIGN_ROUNDS=200 build/native/bin/reliability_tests
//       --gtest_filter='CorruptionCampaign.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/reliability/campaign.h"
#include "tests/reliability/reliability_support.h"

namespace skeindo {
namespace test {
namespace {

enum class Damage {
  kNone,
  kFlipBaseHeader,      // a bit of the data file's header, not the count
  kFlipCount,           // a bit of the message count
  kFlipFrameId,         // a bit of one frame's id
  kFlipFrameHeader,     // a bit of one frame header after its id
  kFlipSubject,         // a bit of one subject
  kFlipMessageHeader,   // a bit of one message header, not subject or links
  kTruncateData,        // the data file cut anywhere
  kLastFrameCut,        // cut inside the first 210 bytes of the last frame
  kEmptyData,           // the data file cut to nothing
  kTruncateIndex,       // the index cut short of the count
  kIndexMissing,        // no index file
  kIndexZero,           // a record naming offset 0, the base header
  kIndexInsideFrame,    // a record naming a place inside another frame
  kIndexPastEnd,        // a record naming a place at or past the end
  kIndexSameFrame,      // two records naming one frame
  kCountAbove,          // count above the index's records
  kCountBelow,          // count below them
  kCountNegative,       // count with its top bit set
  kCountHuge,           // a count no memory holds
};
constexpr int kDamageKinds = static_cast<int>(Damage::kCountHuge) + 1;

const char* const kDamageNames[kDamageKinds] = {
    "none",           "flip base header", "flip count",
    "flip frame id",  "flip frame header", "flip subject",
    "flip message header", "truncate data", "cut last frame",
    "empty data",     "truncate index",  "index missing",
    "index at 0",     "index inside frame", "index past end",
    "index same frame", "count above",   "count below",
    "count negative", "count huge"};

// What each damage must lead to; kAny where it depends on where it hits.
enum class Expect { kAny, kLinked, kBadFrame, kReadFault, kIndexShort, kNoMemory,
                    kSpecial };
const Expect kExpected[kDamageKinds] = {
    Expect::kLinked,    Expect::kLinked,     Expect::kAny,
    Expect::kBadFrame,  Expect::kLinked,     Expect::kLinked,
    Expect::kLinked,    Expect::kAny,        Expect::kReadFault,
    Expect::kSpecial,   Expect::kIndexShort, Expect::kSpecial,
    Expect::kBadFrame,  Expect::kBadFrame,   Expect::kReadFault,
    Expect::kLinked,    Expect::kIndexShort, Expect::kLinked,
    Expect::kLinked,    Expect::kNoMemory};

constexpr std::size_t kFrameUsed = 210;
constexpr std::size_t kMessageHeader = 28;
constexpr std::size_t kFrameEnd = kMessageHeader + 238;

std::uint32_t Le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  }
  return v;
}

void PutLe32(std::string* s, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) {
    (*s)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

class Damager {
 public:
  explicit Damager(std::uint32_t seed) : random_(seed) {}

  std::uint32_t Below(std::uint32_t n) {
    return n == 0 ? 0 : static_cast<std::uint32_t>(random_() % n);
  }

  void FlipBit(std::string* s, std::size_t at) {
    (*s)[at] = static_cast<char>((*s)[at] ^ (1 << Below(8)));
  }

  // A byte offset from one of the given [from, to) ranges of a frame.
  std::size_t InFrame(const TestArea& a,
                      const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
    const auto& r = ranges[Below(static_cast<std::uint32_t>(ranges.size()))];
    const std::uint32_t frame = a.frame_offsets[Below(a.messages)];
    return frame + r.first + Below(static_cast<std::uint32_t>(r.second - r.first));
  }

  void Apply(Damage d, TestArea* a) {
    const std::uint32_t n = a->messages;
    const std::uint32_t record = Below(n);
    const std::size_t record_at = std::size_t{record} * 12;
    switch (d) {
      case Damage::kNone:
        break;
      case Damage::kFlipBaseHeader: {
        std::uint32_t at = Below(256 - 4);
        FlipBit(&a->data, at < 8 ? at : at + 4);
        break;
      }
      case Damage::kFlipCount:
        FlipBit(&a->data, 8 + Below(4));
        break;
      case Damage::kFlipFrameId:
        FlipBit(&a->data, InFrame(*a, {{0, 4}}));
        break;
      case Damage::kFlipFrameHeader:
        FlipBit(&a->data, InFrame(*a, {{4, kMessageHeader}}));
        break;
      case Damage::kFlipSubject:
        FlipBit(&a->data, InFrame(*a, {{104, 176}}));
        break;
      case Damage::kFlipMessageHeader:
        FlipBit(&a->data,
                InFrame(*a, {{kMessageHeader, 104}, {176, 202}, {kFrameUsed, kFrameEnd}}));
        break;
      case Damage::kTruncateData:
        a->data.resize(1 + Below(static_cast<std::uint32_t>(a->data.size() - 1)));
        break;
      case Damage::kLastFrameCut: {
        const std::uint32_t last =
            *std::max_element(a->frame_offsets.begin(), a->frame_offsets.end());
        a->data.resize(last + 4 + Below(kFrameUsed - 4));
        break;
      }
      case Damage::kEmptyData:
        a->data.clear();
        break;
      case Damage::kTruncateIndex:
        a->index.resize(Below(n * 12));
        break;
      case Damage::kIndexMissing:
        a->has_index = false;
        break;
      case Damage::kIndexZero:
        PutLe32(&a->index, record_at, 0);
        break;
      case Damage::kIndexInsideFrame:
        PutLe32(&a->index, record_at,
                a->frame_offsets[Below(n)] + 1 + Below(kFrameUsed - 1));
        break;
      case Damage::kIndexPastEnd: {
        const auto size = static_cast<std::uint32_t>(a->data.size());
        const std::uint32_t choices[] = {size - Below(4), size + Below(100000),
                                         0xFFFFFFFFu - Below(16)};
        PutLe32(&a->index, record_at, choices[Below(3)]);
        break;
      }
      case Damage::kIndexSameFrame: {
        const std::uint32_t other = (record + 1 + Below(n - 1)) % n;
        PutLe32(&a->index, record_at, Le32(a->index, std::size_t{other} * 12));
        break;
      }
      case Damage::kCountAbove:
        PutLe32(&a->data, 8, n + 1 + Below(5));
        break;
      case Damage::kCountBelow:
        PutLe32(&a->data, 8, 1 + Below(n - 1));
        break;
      case Damage::kCountNegative: {
        const std::uint32_t choices[] = {0x80000000u, 0xFFFFFFFFu - Below(1000)};
        PutLe32(&a->data, 8, choices[Below(2)]);
        break;
      }
      case Damage::kCountHuge:
        PutLe32(&a->data, 8, 0x40000000u + Below(0x3FFFFFFF));
        break;
    }
  }

 private:
  std::mt19937 random_;
};

Expect ExpectOf(const AreaPrediction& p) {
  switch (p.outcome) {
    case AreaOutcome::kLinked: return Expect::kLinked;
    case AreaOutcome::kNoMemory: return Expect::kNoMemory;
    case AreaOutcome::kIndexShort: return Expect::kIndexShort;
    case AreaOutcome::kReadFault: return Expect::kReadFault;
    case AreaOutcome::kBadFrame: return Expect::kBadFrame;
  }
  return Expect::kAny;
}

void PrepareRound(Round* state) {
  const int round = state->round;
  SCOPED_TRACE("round " + std::to_string(round));
  ScopedTempDir& dir = state->dir;
  Damager damager(static_cast<std::uint32_t>(1000 + round));
  const std::vector<int> kinds = StartRound(state, kDamageKinds);
  const int link_length = state->link_length;
  std::vector<TestArea>& areas = state->areas;

  for (int i = 0; i < kDamageKinds; ++i) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "AREA%02d", i);
    RandomAreaShape shape;
    shape.messages = 2 + damager.Below(60);
    shape.seed = static_cast<std::uint32_t>(round * 100 + i);
    TestArea area = RandomTestArea(tag, dir.Join(tag), shape);
    const auto d = static_cast<Damage>(kinds[i]);
    damager.Apply(d, &area);
    WriteTestArea(area);
    areas.push_back(area);
    state->damage.push_back(kinds[i]);
  }
  WriteFileBytes(dir.Join("skeindo.cfg"),
                 ConfigText({"LogFile " + dir.Join("skeindo.log"), "LogLevel 9",
                             "LinkLength " + std::to_string(link_length)},
                            areas));
  state->args = {"-cskeindo.cfg"};
  if (state->fold) state->args.push_back("-p");
}

void CheckRound(const Round& state, Figures* figures) {
  SCOPED_TRACE("round " + std::to_string(state.round));
  const int link_length = state.link_length;
  const bool fold = state.fold;
  const std::vector<TestArea>& areas = state.areas;
  const std::vector<std::string> pieces = CheckRunStart(state, figures);
  ASSERT_EQ(pieces.size(), areas.size()) << state.result.output;
  bool any_changed = false;
  bool any_failed = false;  // an area not linked makes the run incomplete
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const TestArea& area = areas[i];
    const int kind = state.damage[i];
    SCOPED_TRACE(area.tag + ": " + kDamageNames[kind]);
    const std::string after = ReadData(area);
    AreaPrediction p;
    if (!area.data.empty()) {
      p = PredictLinkArea(area.data, area.has_index ? area.index : "",
                          static_cast<unsigned>(link_length), fold, true);
      // Whether the working memory for a count this large (16 Mi records,
      // 640 MiB and more) can be had depends on the machine: either way is
      // right (see AreaConsolePattern).
      if (p.total >= (1 << 24)) p.outcome = AreaOutcome::kNoMemory;
    }
    const bool special = area.data.empty() || (!area.has_index && p.total > 0);
    if (kExpected[kind] != Expect::kAny) {
      EXPECT_EQ(special ? Expect::kSpecial : ExpectOf(p), kExpected[kind])
          << "the damage did not lead where it should";
    }
    CheckAreaMessage(pieces[i], AreaConsolePattern(area, p, true), kind,
                     figures);
    const bool linked = !special && p.outcome == AreaOutcome::kLinked;
    ++figures->outcomes[special ? (area.data.empty() ? "cannot map" : "no index")
                                : linked ? "linked" : "refused"];
    CheckAreaBytes(area, after, p, linked, figures, &any_changed);
    if (!linked) any_failed = true;
    if (area.has_index) {
      EXPECT_TRUE(ReadFileBytes(area.base + ".SQI") == area.index);
    }
  }
  CheckRunEnd(state, any_changed, any_failed);
}

TEST(CorruptionCampaign, EveryDamageGetsItsMessageAndNothingElseChanges) {
  // A count no memory holds makes a sanitized build give up the allocation
  // instead of stopping the program.
  const char* asan = std::getenv("ASAN_OPTIONS");
  SetEnvironment("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") +
                                     ":allocator_may_return_null=1");
  // A damaged area is reported only after the run has taken it again six
  // times, 200 ms apart (a writer may have been caught mid-update), so most
  // of a round is waiting: four runs go side by side (a round may ask for
  // hundreds of MiB).
  Figures figures;
  RunCampaign(Rounds(), PrepareRound, CheckRound, &figures);
  PrintFigures("corruption campaign", figures, kDamageKinds);
  SetEnvironment("ASAN_OPTIONS", asan != nullptr ? asan : "");
}

}  // namespace
}  // namespace test
}  // namespace skeindo
