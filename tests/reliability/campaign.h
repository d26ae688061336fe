// The machinery shared by the corruption campaigns of both base formats:
// rounds of damaged areas, run side by side, each judged area by area, the
// figures tallied and printed at the end. What is damaged and what each
// damage must lead to stays with each format's campaign.
#ifndef SKEINDO_TESTS_RELIABILITY_CAMPAIGN_H_
#define SKEINDO_TESTS_RELIABILITY_CAMPAIGN_H_

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"

namespace skeindo {
namespace test {

struct Figures {
  int runs = 0;
  int areas = 0;
  int damaged = 0;
  int crashes = 0;
  int wrong_messages = 0;
  int wrong_links = 0;
  std::size_t bytes_outside = 0;
  std::map<std::string, int> outcomes;
};

// The number of rounds: SKEINDO_CAMPAIGN_ROUNDS when set above 0, else 4.
int Rounds();

// One round: every kind of damage once, in a shuffled order, in one run.
// Its areas are written, then Skeindo runs, then the outcome is checked.
struct Round {
  int round = 0;
  ScopedTempDir dir;
  int link_length = 15;
  bool fold = false;
  std::vector<TestArea> areas;
  std::vector<int> damage;  // the format's damage kind, per area
  std::vector<std::string> args;
  ProgramResult result;
};

// Sets the round's link length and folding from its number, and returns the
// kinds 0..kinds-1 in the round's shuffled order.
std::vector<int> StartRound(Round* state, int kinds);

// Counts the run, checks that it did not crash and that the console begins
// with the banner; returns the console cut into one piece per area.
std::vector<std::string> CheckRunStart(const Round& state, Figures* figures);

// Counts the area (damaged unless kind is 0), and records a wrong message
// when the console piece does not match the pattern.
void CheckAreaMessage(const std::string& piece, const std::string& pattern,
                      int kind, Figures* figures);

// Checks that no byte changed outside the link fields of a linked area and,
// where the prediction is exact, that the links are the predicted ones; sets
// *any_changed when a linked area changed.
void CheckAreaBytes(const TestArea& area, const std::string& after,
                    const AreaPrediction& p, bool linked, Figures* figures,
                    bool* any_changed);

// Checks the exit status (4 when an area could not be linked, else 1 when an
// area changed, else 0) and the log's closing line.
void CheckRunEnd(const Round& state, bool any_changed, bool any_failed);

// Runs the rounds four at a time side by side: each is prepared, then the
// runs go in parallel (only the runs: no file is written while a program
// starts, so none inherits a handle that would stand in the way of another
// on Windows), then each is checked in order.
void RunCampaign(int rounds, const std::function<void(Round*)>& prepare,
                 const std::function<void(const Round&, Figures*)>& check,
                 Figures* figures);

// Prints the figures: "<title>: N runs, ..." and the outcomes line.
void PrintFigures(const char* title, const Figures& figures, int kinds);

}  // namespace test
}  // namespace skeindo

#endif  // SKEINDO_TESTS_RELIABILITY_CAMPAIGN_H_
