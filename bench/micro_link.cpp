// Micro benchmarks of the linking core: the subject-key walker and
// LinkSquishArea on in-memory images of generated areas.
//
//   build/bench/bin/micro_bench                      (or: bash bench/run.sh
//   micro)
//
// BM_MakeSubjectKey reports bytes per second over the 72-byte subject fields
// of a generated area, copied side by side. BM_LinkArea links an in-memory
// image of 10^4, 10^5 and 10^6 messages (the index is read from a temporary
// file as in a real run); between iterations the old links are put back,
// untimed, so every iteration does the full work. BM_RelinkArea links an
// already linked image (nothing is written). Both report the fitted complexity.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "linking/link_buffer.h"
#include "linking/squish/squish_area.h"
#include "linking/subject_key.h"
#include "platform/file_handle.h"
#include "platform/os.h"
#include "tools/random_area.h"
#include "tools/squish_format.h"
#include "tools/squish_writer.h"

namespace {

using namespace skeindo;

constexpr std::size_t kSubjectAt = sq::kFrameHeaderSize + sq::kMsgSubject;
constexpr std::size_t kReplyToAt = sq::kFrameHeaderSize + sq::kMsgReplyTo;

// One generated area: its data image, the frame offsets, the links as
// generated, and its index in a file.
struct Area {
  std::vector<std::uint8_t> data;
  std::vector<std::uint32_t> offsets;
  std::vector<std::uint8_t> old_links;  // 8 bytes per message
  std::string index_path;

  ~Area() {
    if (!index_path.empty()) std::remove(index_path.c_str());
  }

  void SaveLinks() {
    old_links.resize(offsets.size() * 8);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      std::memcpy(&old_links[i * 8], &data[offsets[i] + kReplyToAt], 8);
    }
  }
  void RestoreLinks() {
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      std::memcpy(&data[offsets[i] + kReplyToAt], &old_links[i * 8], 8);
    }
  }
};

// Areas as the benchmark harness makes them, but with short bodies so the
// largest image stays small in memory: about 10 messages per subject, 70 %
// replies, 30 % stale or bogus links, frames in shuffled order.
Area* GetArea(std::uint32_t n) {
  static std::map<std::uint32_t, std::unique_ptr<Area>> areas;
  auto found = areas.find(n);
  if (found != areas.end()) return found->second.get();

  RandomAreaOptions options;
  options.messages = n;
  options.seed = 7;
  options.subject_pool = n / 10 == 0 ? 1 : n / 10;
  options.reply_percent = 70;
  options.bogus_percent = 30;
  options.shuffle = true;
  options.body_min = 0;
  options.body_max = 64;
  options.distinct_keys = true;
  std::vector<SquishMessage> messages;
  AreaLayout layout;
  MakeRandomArea(options, &messages, &layout);
  AreaImage image;
  std::string error;
  if (!BuildSquishArea(messages, layout, &image, &error)) {
    std::fprintf(stderr, "micro_bench: %s\n", error.c_str());
    std::abort();
  }
  auto area = std::make_unique<Area>();
  area->data.assign(image.data.begin(), image.data.end());
  area->offsets = image.frame_offsets;
  area->SaveLinks();
  char name[64];
  std::snprintf(name, sizeof name, "micro_bench_%u.SQI", n);
  area->index_path = name;
  std::FILE* f = std::fopen(name, "wb");
  if (f == nullptr ||
      std::fwrite(image.index.data(), 1, image.index.size(), f) !=
          image.index.size() ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "micro_bench: cannot write %s\n", name);
    std::abort();
  }
  Area* result = area.get();
  areas[n] = std::move(area);
  return result;
}

void SetUpLinking() {
  ResetOsCalls();
  BuildSubjectKeyTable(false);
  SetLinkRecordSize(15);
}

void BM_MakeSubjectKey(benchmark::State& state) {
  SetUpLinking();
  Area* area = GetArea(100000);
  // A few thousand subjects side by side, so that the walker is measured
  // rather than the cache misses of reaching them in the data file.
  constexpr std::size_t kSubjects = 4096;
  std::vector<std::uint8_t> subjects;
  for (std::size_t i = 0; i < kSubjects && i < area->offsets.size(); ++i) {
    const std::uint8_t* subject = area->data.data() + area->offsets[i] +
                                  kSubjectAt;
    subjects.insert(subjects.end(), subject, subject + kSubjectLength);
  }
  const std::size_t count = subjects.size() / kSubjectLength;
  std::uint8_t key[kMaxLinkLength];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        MakeSubjectKey(subjects.data() + i * kSubjectLength, key, 15));
    benchmark::ClobberMemory();
    if (++i == count) i = 0;
  }
  state.SetBytesProcessed(state.iterations() * kSubjectLength);
}
BENCHMARK(BM_MakeSubjectKey);

void LinkOnce(benchmark::State& state, Area* area) {
  FileHandle index_file;
  std::uint32_t changed = 0, total = 0;
  if (!LinkSquishArea("BENCH", area->data.data(), area->data.size(),
                      area->index_path.c_str(), &index_file, &changed,
                      &total)) {
    state.SkipWithError("LinkSquishArea failed");
  }
  benchmark::DoNotOptimize(changed);
}

void BM_LinkArea(benchmark::State& state) {
  SetUpLinking();
  Area* area = GetArea(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    LinkOnce(state, area);
    state.PauseTiming();
    area->RestoreLinks();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  ReleaseLinkBuffer();
}
BENCHMARK(BM_LinkArea)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void BM_RelinkArea(benchmark::State& state) {
  SetUpLinking();
  Area* area = GetArea(static_cast<std::uint32_t>(state.range(0)));
  LinkOnce(state, area);
  for (auto _ : state) LinkOnce(state, area);
  area->RestoreLinks();
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  ReleaseLinkBuffer();
}
BENCHMARK(BM_RelinkArea)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
