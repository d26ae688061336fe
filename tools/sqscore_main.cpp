// sqscore: how many messages of a linked area hang under the message they
// really answer, by the true parents of an sqgen manifest. See kUsage.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/jam_reader.h"
#include "tools/manifest.h"
#include "tools/msg_reader.h"
#include "tools/squish_reader.h"
#include "tools/tree_score.h"

namespace {

const char kUsage[] =
    "usage: sqscore [-T] MANIFEST BASE\n"
    "Compares the reply links of a linked area (a Squish base, a JAM base or\n"
    "a *.MSG folder, as sqdump takes them) with the true parents that\n"
    "MANIFEST records (written by sqgen --trees --write-manifest for the\n"
    "same area), message by message in order, and prints:\n"
    "  BASE: N messages\n"
    "  replies R: parent found F (P %), made roots M, under a wrong parent W\n"
    "    without REPLY R: ... (the replies that carry no REPLY kludge)\n"
    "  new topics T: hung H           (new topics given a parent)\n"
    "  replies to messages not in the area E: given a parent G\n"
    "A message's parent is the message its ReplyTo link names (JAM, *.MSG:\n"
    "by number); none when the link is 0 or names no message.\n"
    "  -T, --tsv    one tab-separated line: base, messages, then the numbers\n"
    "               above in that order\n"
    "  -h, --help   this text\n"
    "Exit status: 0 scored, 1 an area or manifest that cannot be read or\n"
    "that do not match, 2 usage error.\n";

// Returns the exit status, so main can report and leave in one statement.
int Usage(const char* why) {
  std::fprintf(stderr, "sqscore: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

// Only the letters of `text` are folded, so `tail` has to be in upper case: "area.sqd" ends in
// ".SQD", but a tail of ".sqd" would never match. A text no longer than the tail fails, so cutting
// off the extension leaves at least one character.
bool EndsWithFold(const std::string& text, const char* tail) {
  const std::string t = tail;
  if (text.size() <= t.size()) return false;
  for (std::size_t k = 0; k < t.size(); ++k) {
    char c = text[text.size() - t.size() + k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != t[k]) return false;
  }
  return true;
}

// The area named by `arg` in the Squish view: a *.MSG folder, a JAM base (or
// one of its files), else a Squish base (or its .SQD or .SQI).
bool ReadArea(std::string arg, skeindo::SquishArea* area, std::string* error) {
  // Tried first, on the name exactly as given, before any extension is cut off.
  if (skeindo::MsgAreaExists(arg)) {
    skeindo::MsgArea msg;
    if (!skeindo::ReadMsgArea(arg, &msg, error)) return false;
    *area = skeindo::MsgAsSquishArea(msg);
    return true;
  }
  for (const char* tail : {".JHR", ".JDT", ".JDX", ".JLR"}) {
    if (EndsWithFold(arg, tail)) arg.resize(arg.size() - 4);
  }
  // A Squish extension settles the format: the JAM test is skipped, even if a JAM base of the same
  // name stands beside it. Without one, JAM wins over Squish.
  if (EndsWithFold(arg, ".SQD") || EndsWithFold(arg, ".SQI")) {
    arg.resize(arg.size() - 4);
  } else if (skeindo::JamAreaExists(arg)) {
    skeindo::JamArea jam;
    if (!skeindo::ReadJamArea(arg, &jam, error)) return false;
    *area = skeindo::JamAsSquishArea(jam);
    return true;
  }
  // The last resort as well: a name that fits no area ends here, and the error then speaks of a
  // Squish data file.
  return skeindo::ReadSquishArea(arg, area, error);
}

}  // namespace

int main(int argc, char** argv) {
  bool tsv = false;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Arguments are taken in order, so help ends the run at once, whatever names came before it.
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "-T" || arg == "--tsv") {
      // Options may stand before, between or after the two names.
      tsv = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is no option and counts as a name.
      return Usage(("unknown option " + arg).c_str());
    } else {
      names.push_back(arg);
    }
  }
  if (names.size() != 2) return Usage("give a MANIFEST and a BASE");

  std::ifstream in(names[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "sqscore: cannot open %s\n", names[0].c_str());
    return 1;
  }
  std::vector<skeindo::SquishMessage> recorded;
  std::string error;
  if (!skeindo::ReadManifest(in, &recorded, &error, 65535)) {
    std::fprintf(stderr, "sqscore: %s: %s\n", names[0].c_str(),
                 error.c_str());
    return 1;
  }
  skeindo::SquishArea area;
  skeindo::TreeScore score;
  // Scoring runs only when the area could be read. Both steps report through the same string, so a
  // manifest that does not match is also reported under the name of BASE.
  if (!ReadArea(names[1], &area, &error) ||
      !skeindo::ScoreReplyTrees(area, recorded, &score, &error)) {
    std::fprintf(stderr, "sqscore: %s: %s\n", names[1].c_str(),
                 error.c_str());
    return 1;
  }
  const std::string text = tsv ? skeindo::FormatTreeScoreTsv(names[1], score)
                               : skeindo::FormatTreeScore(names[1], score);
  std::fputs(text.c_str(), stdout);
  return 0;
}
