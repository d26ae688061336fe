// Random Squish areas for tests, the demo and the benchmarks: subjects drawn
// from a pool, replies with mixed prefixes, stale and bogus links, frames in
// shuffled order with free frames between them. The same options and seed
// give the same area on every platform.
#ifndef SKEINDO_TOOLS_RANDOM_AREA_H_
#define SKEINDO_TOOLS_RANDOM_AREA_H_

#include <cstdint>
#include <vector>

#include "tools/squish_writer.h"

namespace skeindo {

struct RandomAreaOptions {
  std::uint32_t messages = 100;
  std::uint32_t seed = 1;
  std::uint32_t subject_pool = 20;  // distinct subjects (before prefixes)
  unsigned reply_percent = 50;      // subjects given "Re:", "Re^n:", "Re[n]:"
  unsigned bogus_percent = 10;      // messages with stale or bogus links
  bool shuffle = false;             // frames in random order in the file
  unsigned gap_percent = 0;         // frames preceded by a free frame
  std::uint32_t body_min = 0;       // message text length range
  std::uint32_t body_max = 200;
  // The pool also holds awkward subjects: blank runs, code page 866 letters,
  // broken prefixes, bytes after a NUL, 72 bytes without NUL, long subjects
  // that agree in their first bytes.
  bool odd_subjects = false;
  // Plain pool subjects differ within their first 15 bytes, so the pool
  // size is the number of chains (benchmarks: about 10 messages a chain).
  bool distinct_keys = false;
  // MSGID/REPLY trees: reply_percent of the messages answer an earlier one
  // (mostly a recent one, so replies to replies are common) by REPLY and
  // take its subject. Among them edited subjects, replies
  // whose original is not in the area, replies that arrived before their
  // original; some messages have no MSGID, some a duplicated one; serial
  // numbers in either case and blanks around values. Messages are written by
  // a few people; a reply is addressed to the author of its original (now
  // and then in another case or with blanks around the name), so replies
  // without a usable REPLY find their parent by addressee.
  //
  // The texts are echomail as people write it (tools/reply_text.h): most
  // replies quote what they answer under a header naming its time and
  // writer; 40 % of the replies carry a reply prefix, the others the subject
  // as it stands; 5 % of the new topics quote a message of another thread.
  // Each message's true_parent records what it answers.
  bool reply_trees = false;
  // Reply trees: the share of replies written without a REPLY kludge (100:
  // none carries one; the area then tests finding parents without it).
  unsigned missing_reply_percent = 25;
};

// Frames in random order (shuffle) and free frames before gap_percent of
// them, with some slack at the end of frames; for areas from any source.
void MakeRandomLayout(std::uint32_t seed, bool shuffle, unsigned gap_percent,
                      std::vector<SquishMessage>* messages, AreaLayout* layout);

void MakeRandomArea(const RandomAreaOptions& options,
                    std::vector<SquishMessage>* messages, AreaLayout* layout);

// What only a JAM area holds, for messages from any source: old ReplyNext
// links (0, another message's number counted from base_number, or any value)
// on bogus_percent of the messages, and deleted_percent of them deleted, half
// by attribute and half by index record. Drawn from its own generator, so
// the messages themselves stay those of the Squish area of the same seed.
void MakeRandomJamState(std::uint32_t seed, std::uint32_t base_number,
                        unsigned bogus_percent, unsigned deleted_percent,
                        std::vector<SquishMessage>* messages);

}  // namespace skeindo

#endif  // SKEINDO_TOOLS_RANDOM_AREA_H_
