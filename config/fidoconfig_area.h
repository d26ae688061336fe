// The area lines of the husky configuration: "EchoArea <tag> <path> [-b
// <type>] [options] [links]", "LocalArea" alike, and the defaults lines
// "EchoAreaDefaults" / "LocalAreaDefaults" whose options areas take before
// their own.
//
// Of the options only those that decide whether and how an area is linked
// count: "-b Squish|Jam|Msg" (the base type; it changes nothing once an area
// is passthrough), "-pass" (passthrough), "-nolink" and "-link". Options and
// their values are ASCII case-insensitive. The options that take a value
// (-a, -g, -p, -$m, -lr, -lw, -scan, -dupeCheck, -dupeHistory, -tooOld,
// -tooNew) take the next word, whatever it is; -d takes the next word, or a
// run of words in double quotes. Everything else (addresses, flags) is
// passed over.
#ifndef SKEINDO_CONFIG_FIDOCONFIG_AREA_H_
#define SKEINDO_CONFIG_FIDOCONFIG_AREA_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/area_notes.h"

namespace skeindo {

enum class BaseType : std::uint8_t {
  kUnset,  // no -b yet and no defaults line: the husky library takes Squish
  kMsg,
  kSquish,
  kJam,
};

// What an area line, or the defaults so far, say about linking.
struct AreaOptions {
  BaseType base = BaseType::kUnset;
  bool passthrough = false;
  bool nolink = false;
};

// A defaults line, the words after its keyword: every defaults line starts
// afresh from a *.msg base (no words, or a first word starting with "off" as
// in "[OFF]", leave it at that); then the options apply, and the word
// "passthrough" anywhere among them makes the areas passthrough.
AreaOptions ParseAreaDefaults(const std::vector<std::string>& words);

// The options of an "AreaGroupDefaults <group> [options]" line, its words
// from `first` on, on top of `start` (the EchoAreaDefaults in force when the
// line is read): no fresh start, and nothing applied after "off...".
AreaOptions ParseGroupDefaults(const std::vector<std::string>& words,
                               std::size_t first, const AreaOptions& start);

// An area line, its words from `first` on (those after its keyword), on top
// of the defaults in force. Fills tag (one pair of double quotes removed) and
// path, and returns what becomes of the area. The path is the second word
// unless that word is "Passthrough" (any case), or holds no '/' or '\' while
// the defaults make the area passthrough (it is then read as an option). False
// when the line has no tag: it declares nothing.
bool ParseAreaLine(const std::vector<std::string>& words, std::size_t first,
                   const AreaOptions& defaults, std::string* tag,
                   std::string* path, AreaNoteKind* kind);

}  // namespace skeindo

#endif  // SKEINDO_CONFIG_FIDOCONFIG_AREA_H_
