// What the husky configuration reader decided about each area line, in the
// order of the lines, so that a run can show which areas were taken, under
// which paths, and which were left out and why. The Squish-style reader
// takes every area it can and notes nothing.
#ifndef SKEINDO_CONFIG_AREA_NOTES_H_
#define SKEINDO_CONFIG_AREA_NOTES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace skeindo {

enum class AreaNoteKind : std::uint8_t {
  kSquish,       // taken: a Squish base
  kJam,          // taken with the JAM mark: a JAM base
  kMsg,          // taken: a *.MSG folder
  kPassthrough,  // left out: passthrough, no message base
  kNoLink,       // left out: -nolink
  kBadOrDupe,    // left out: the bad or the dupe area
  kNoPath,       // left out: the line names no message-base path
  kTooLong,      // left out: tag over 99 or path over 259 characters
};

struct AreaNote {
  std::string tag;
  std::string path;  // empty when the line has none
  AreaNoteKind kind;
  bool netmail = false;  // a NetmailArea line
};

extern std::vector<AreaNote> g_area_notes;

}  // namespace skeindo

#endif  // SKEINDO_CONFIG_AREA_NOTES_H_
