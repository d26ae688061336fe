/*
 * Drives rounds of damaged areas through the real program and tallies what comes back. RunCampaign
 * gives each Round to a prepare callback, runs the program on it in a thread and hands the result
 * to a check callback. The check helpers add to one shared Figures and report through gtest
 * expectations that do not stop the test, so the tally goes on after a mismatch. Only the program
 * runs are threaded, so Figures needs no lock.
 */
#include "tests/reliability/campaign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

namespace skeindo {
namespace test {

int Rounds() {
  const char* text = std::getenv("SKEINDO_CAMPAIGN_ROUNDS");
  // atoi yields 0 for text without a leading number, so such a value falls back to 4 just as a
  // negative one does.
  const int rounds = text != nullptr ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 4;
}

std::vector<int> StartRound(Round* state, int kinds) {
  const int round = state->round;
  // Five lengths against two fold settings repeat after ten rounds: round 1 gets 72 with folding,
  // round 6 gets 72 without. The default four rounds never reach 30.
  static const int kLinkLengths[] = {15, 72, 1, 4, 30};
  state->link_length = kLinkLengths[round % 5];
  state->fold = round % 2 == 1;
  std::vector<int> order(static_cast<std::size_t>(kinds));
  for (int k = 0; k < kinds; ++k) order[static_cast<std::size_t>(k)] = k;
  // Seeding with the round number alone lets a failing round be repeated with the same order.
  std::shuffle(order.begin(), order.end(),
               std::mt19937(static_cast<std::uint32_t>(round)));
  return order;
}

std::vector<std::string> CheckRunStart(const Round& state, Figures* figures) {
  const ProgramResult& r = state.result;
  ++figures->runs;
  if (LooksLikeCrash(r)) ++figures->crashes;
  EXPECT_FALSE(LooksLikeCrash(r)) << r.output;
  std::string head;
  std::vector<std::string> pieces = SplitByArea(r.output, &head);
  EXPECT_EQ(head, std::string(kBanner) + "\rLinking areas\n");
  return pieces;
}

void CheckAreaMessage(const std::string& piece, const std::string& pattern,
                      int kind, Figures* figures) {
  ++figures->areas;
  if (kind != 0) ++figures->damaged;
  if (!Matches(piece, pattern)) {
    ++figures->wrong_messages;
    ADD_FAILURE() << "console: " << ::testing::PrintToString(piece)
                  << "\npattern: " << ::testing::PrintToString(pattern);
  }
}

void CheckAreaBytes(const TestArea& area, const std::string& after,
                    const AreaPrediction& p, bool linked, Figures* figures,
                    bool* any_changed) {
  // An area that was not linked gets an empty mask, so the predicted link fields excuse no change
  // in it.
  const std::size_t outside = BytesChangedOutside(
      area.data, after, linked ? p.writable : std::vector<bool>());
  figures->bytes_outside += outside;
  EXPECT_EQ(outside, 0u);
  if (linked && p.exact) {
    if (after != p.data_after) ++figures->wrong_links;
    EXPECT_TRUE(after == p.data_after) << "links differ from the chain rule";
  }
  // Set but never cleared, so the caller starts it at false and carries it across the round's
  // areas to CheckRunEnd.
  if (linked && after != area.data) *any_changed = true;
}

void CheckRunEnd(const Round& state, bool any_changed, bool any_failed) {
  // A failed area outranks a changed one: one of each gives 4, not 1.
  EXPECT_EQ(state.result.exit_code, any_failed ? 4 : any_changed ? 1 : 0);
  const std::string log = ReadFileBytes(state.dir.Join("skeindo.log"));
  EXPECT_NE(log.find("End, Skeindo v1.1"), std::string::npos);
}

void RunCampaign(int rounds, const std::function<void(Round*)>& prepare,
                 const std::function<void(const Round&, Figures*)>& check,
                 Figures* figures) {
  constexpr int kSideBySide = 4;
  // Ten rounds go as batches of 4, 4 and 2. Each batch's Rounds, with their temporary directories,
  // are destroyed before the next begins.
  for (int first = 0; first < rounds; first += kSideBySide) {
    std::vector<std::unique_ptr<Round>> batch;
    for (int round = first; round < rounds && round < first + kSideBySide;
         ++round) {
      batch.push_back(std::make_unique<Round>());
      batch.back()->round = round;
      prepare(batch.back().get());
    }
    std::vector<std::thread> threads;
    for (auto& state : batch) {
      Round* r = state.get();
      threads.emplace_back(
          [r] { r->result = RunSkeindo(r->dir.path(), r->args); });
    }
    // Every result must be complete before check reads it, and a thread destroyed unjoined would
    // end the test program.
    for (std::thread& t : threads) t.join();
    for (const auto& state : batch) check(*state, figures);
  }
}

void PrintFigures(const char* title, const Figures& figures, int kinds) {
  std::printf(
      "%s: %d runs, %d areas (%d damaged, %d kinds of "
      "damage): %d crashes, %d wrong messages, %d areas with wrong links, "
      "%zu bytes changed outside link fields\n",
      title, figures.runs, figures.areas, figures.damaged, kinds - 1,
      figures.crashes, figures.wrong_messages, figures.wrong_links,
      figures.bytes_outside);
  std::printf("outcomes:");
  for (const auto& o : figures.outcomes) {
    std::printf(" %s %d;", o.first.c_str(), o.second);
  }
  std::printf("\n");
}

}  // namespace test
}  // namespace skeindo
