// The corruption campaign for JAM areas: rounds of generated areas, each
// damaged in one of the ways JAM bases are found damaged (bit flips in the
// file header, in a message header's signature, other fields and subfield
// lengths, in subjects; the header file cut short; the index cut inside a
// record or missing; index records naming the file header, a place past the
// end or inside another header, one header twice, or a header offset of all
// ones, which is a deleted message), linked by one
// --fidoconfig run of the real binary. For every area the console must carry
// exactly the message its damage calls for (worked out by the plain rules of
// area_oracle), the areas after a damaged one must still be linked, and no
// byte may change outside ReplyTo, Reply1st and ReplyNext of a live header;
// an area refused while reading is left byte for byte as it was.
//
// The default is a few rounds; a longer campaign:
//   SKEINDO_CAMPAIGN_ROUNDS=200 build/native/bin/reliability_tests
//       --gtest_filter='JamCorruptionCampaign.*'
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
  kFlipFileHeader,      // a bit of the 1,024-byte file header
  kFlipSignature,       // a bit of one message header's signature
  kFlipHeaderField,     // a bit of one message header, not signature or links
  kFlipSubfieldLength,  // a bit of one subfield's data length
  kFlipSubject,         // a bit of one subject
  kTruncateHeaders,     // the header file cut anywhere
  kIndexPartial,        // the index cut inside its last record
  kIndexMissing,        // no index file
  kIndexInFileHeader,   // a record naming a place in the file header
  kIndexPastEnd,        // a record naming a place too near or past the end
  kIndexInsideHeader,   // a record naming a place inside another header
  kIndexSameHeader,     // two records naming one header
  kIndexAllOnes,        // a header offset of all ones: a deleted message
};
constexpr int kDamageKinds = static_cast<int>(Damage::kIndexAllOnes) + 1;

const char* const kDamageNames[kDamageKinds] = {
    "none",           "flip file header",    "flip signature",
    "flip header field", "flip subfield length", "flip subject",
    "truncate headers", "index partial record", "index missing",
    "index in file header", "index past end", "index inside header",
    "index same header", "index all ones"};

// What each damage must lead to; kAny where it depends on where it hits.
enum class Expect { kAny, kLinked, kDamaged, kReadFault, kNoIndex };
const Expect kExpected[kDamageKinds] = {
    Expect::kLinked,  Expect::kAny,     Expect::kDamaged,   Expect::kAny,
    Expect::kAny,     Expect::kLinked,  Expect::kAny,       Expect::kLinked,
    Expect::kNoIndex, Expect::kDamaged, Expect::kReadFault, Expect::kDamaged,
    Expect::kLinked,  Expect::kLinked};

constexpr std::size_t kFileHeader = 1024;
constexpr std::size_t kMessageHeader = 76;
constexpr std::size_t kReplyToAt = 24;
constexpr std::size_t kReplyNextEnd = 36;
constexpr std::size_t kIndexRecord = 8;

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

  void Apply(Damage d, TestArea* a) {
    const std::uint32_t n = a->messages;
    const std::uint32_t message = Below(n);
    const std::uint32_t header = a->frame_offsets[message];
    const std::size_t record_at = std::size_t{message} * kIndexRecord;
    switch (d) {
      case Damage::kNone:
        break;
      case Damage::kFlipFileHeader:
        FlipBit(&a->data, Below(kFileHeader));
        break;
      case Damage::kFlipSignature:
        FlipBit(&a->data, header + Below(4));
        break;
      case Damage::kFlipHeaderField: {
        // Bytes 4..23 and 36..75: revision, subfield length, CRCs, dates,
        // number, attributes, text place.
        const std::uint32_t at = 4 + Below(20 + 40);
        FlipBit(&a->data, header + (at < kReplyToAt ? at : at + 12));
        break;
      }
      case Damage::kFlipSubfieldLength:
        FlipBit(&a->data, a->subject_at[message] + 4 + Below(4));
        break;
      case Damage::kFlipSubject:
        // The subject's data: the first bytes, where the key is taken from.
        FlipBit(&a->data, a->subject_at[message] + 8);
        break;
      case Damage::kTruncateHeaders:
        a->data.resize(1 + Below(static_cast<std::uint32_t>(a->data.size() - 1)));
        break;
      case Damage::kIndexPartial:
        a->index.resize(a->index.size() - 1 - Below(kIndexRecord - 1));
        break;
      case Damage::kIndexMissing:
        a->has_index = false;
        break;
      case Damage::kIndexInFileHeader:
        PutLe32(&a->index, record_at + 4, Below(kFileHeader));
        break;
      case Damage::kIndexPastEnd: {
        const auto size = static_cast<std::uint32_t>(a->data.size());
        const std::uint32_t choices[] = {size - 1 - Below(kMessageHeader - 1),
                                         size + Below(100000),
                                         0xFFFFFFFEu - Below(16)};
        PutLe32(&a->index, record_at + 4, choices[Below(3)]);
        break;
      }
      case Damage::kIndexInsideHeader:
        PutLe32(&a->index, record_at + 4,
                a->frame_offsets[Below(n)] + 1 + Below(kMessageHeader - 1));
        break;
      case Damage::kIndexSameHeader: {
        const std::uint32_t other = (message + 1 + Below(n - 1)) % n;
        PutLe32(&a->index, record_at + 4, a->frame_offsets[other]);
        break;
      }
      case Damage::kIndexAllOnes:
        // The CRC field as it was, or all ones too.
        if (Below(2) == 0) PutLe32(&a->index, record_at, 0xFFFFFFFFu);
        PutLe32(&a->index, record_at + 4, 0xFFFFFFFFu);
        break;
    }
  }

 private:
  std::mt19937 random_;
};

Expect ExpectOf(const TestArea& area, const AreaPrediction& p) {
  if (!area.has_index && !p.bad_file_header) return Expect::kNoIndex;
  switch (p.outcome) {
    case AreaOutcome::kLinked: return Expect::kLinked;
    case AreaOutcome::kBadFrame: return Expect::kDamaged;
    case AreaOutcome::kReadFault: return Expect::kReadFault;
    default: return Expect::kAny;
  }
}

void PrepareRound(Round* state) {
  const int round = state->round;
  SCOPED_TRACE("round " + std::to_string(round));
  Damager damager(static_cast<std::uint32_t>(5000 + round));
  const std::vector<int> kinds = StartRound(state, kDamageKinds);
  for (int i = 0; i < kDamageKinds; ++i) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "JAM%02d", i);
    RandomAreaShape shape;
    shape.messages = 2 + damager.Below(60);
    shape.seed = static_cast<std::uint32_t>(round * 100 + i);
    TestArea area = RandomJamTestArea(tag, state->dir.Join(tag), shape);
    const auto d = static_cast<Damage>(kinds[i]);
    damager.Apply(d, &area);
    WriteTestArea(area);
    state->areas.push_back(area);
    state->damage.push_back(kinds[i]);
  }
  WriteFileBytes(state->dir.Join("config"),
                 FidoConfigText({"LogFileDir " + state->dir.path()}, state->areas));
  state->args = {"--fidoconfig=config", "-s" + std::to_string(state->link_length)};
  if (state->fold) state->args.push_back("-p");
}

void CheckRound(const Round& state, Figures* figures) {
  SCOPED_TRACE("round " + std::to_string(state.round));
  const std::vector<std::string> pieces = CheckRunStart(state, figures);
  ASSERT_EQ(pieces.size(), state.areas.size()) << state.result.output;
  bool any_changed = false;
  bool any_failed = false;  // an area not linked makes the run incomplete
  for (std::size_t i = 0; i < state.areas.size(); ++i) {
    const TestArea& area = state.areas[i];
    const int kind = state.damage[i];
    SCOPED_TRACE(area.tag + ": " + kDamageNames[kind]);
    const std::string after = ReadData(area);
    const AreaPrediction p = PredictJamLinkArea(
        area.data, area.has_index ? area.index : "",
        static_cast<unsigned>(state.link_length), state.fold);
    const Expect got = ExpectOf(area, p);
    if (kExpected[kind] != Expect::kAny) {
      EXPECT_EQ(got, kExpected[kind]) << "the damage did not lead where it should";
    }
    CheckAreaMessage(pieces[i], AreaConsolePattern(area, p, false), kind,
                     figures);
    const bool linked = got == Expect::kLinked;
    ++figures->outcomes[got == Expect::kLinked     ? "linked"
                        : got == Expect::kNoIndex  ? "no index"
                        : got == Expect::kDamaged  ? "damaged"
                                                   : "read fault"];
    CheckAreaBytes(area, after, p, linked, figures, &any_changed);
    if (!linked) any_failed = true;
    if (area.has_index) {
      EXPECT_TRUE(ReadFileBytes(IndexPath(area)) == area.index);
    }
    EXPECT_TRUE(ReadFileBytes(area.base + ".JDT") == area.text);
  }
  CheckRunEnd(state, any_changed, any_failed);
}

TEST(JamCorruptionCampaign, EveryDamageGetsItsMessageAndNothingElseChanges) {
  // Reading-phase damage is reported only after the area has been taken
  // again six times, 200 ms apart: rounds run side by side.
  Figures figures;
  RunCampaign(Rounds(), PrepareRound, CheckRound, &figures);
  PrintFigures("JAM corruption campaign", figures, kDamageKinds);
}

}  // namespace
}  // namespace test
}  // namespace skeindo
