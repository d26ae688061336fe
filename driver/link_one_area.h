// Linking the message base of one collected area.
#ifndef SKEINDO_DRIVER_LINK_ONE_AREA_H_
#define SKEINDO_DRIVER_LINK_ONE_AREA_H_

#include <cstddef>

#include "config/area_table.h"

namespace skeindo {

// Room for "Linking " with the longest tag, ": " and two counts of any size
// with " of " between them, the line end and the terminator.
constexpr std::size_t kStatusLineSize = sizeof "Linking " - 1 + kMaxTagLength +
                                        sizeof ": 4294967295 of 4294967295\n";

// What became of one area.
enum class AreaOutcome {
  kUnchanged,  // linked; no link differed
  kChanged,    // linked; at least one message's links were rewritten
  kFailed,     // not linked: open, read, damage or update failure (reported)
  kAbsent,     // none of the base's files exists yet: an empty area
};

// Opens (with retry) and maps the area's data file, links it through the
// mapping, and shows "Linking <tag>: <changed> of <total>" on the console
// (unless Quiet). When messages changed, the data file's last-write time is
// set to now and the line is logged at level 1. Failures are reported and
// abandon the area. Damage found while the area is read (a writer caught in
// the middle of an update looks the same) is reported only when it is still
// there after the area was released and taken again 200 ms later, up to 7
// attempts in all. The data file is NAME.SQD, or NAME.sqd when only that
// exists, and for an area with the JAM mark the header file NAME.JHR, or
// NAME.jhr (with LowerCaseBaseNames the lower-case name first); the index
// (.SQI / .JDX) is looked for in the same case first.
// The entry's path is left ending in one of these extensions. A *.MSG area
// (kMsgBase) is a folder: LinkMsgArea lists and links it, every message file
// keeps its last-write time, and the high-water mark (the lowest-numbered
// file when it bears the mark's name) is left alone (msg_area.h).
// An area none of whose files exists (Squish: neither NAME.SQD nor NAME.SQI
// in either case; JAM: none of NAME.JHR, NAME.JDT, NAME.JDX; *.MSG: no
// folder) is kAbsent: with HuskyNode a level 4 note says the base does not
// exist yet, else the usual "! Cannot open file" line names the data file.
// One file missing beside another is a failure as before.
// In a dry run the base is opened for reading and writing as in a real run
// (so a base the real run could not write fails the same way), mapped
// read-only, and neither links nor the time are written; the outcome, the
// counts and the lines are those a real run would give.
AreaOutcome LinkOneArea(AreaEntry* entry);

}  // namespace skeindo

#endif  // SKEINDO_DRIVER_LINK_ONE_AREA_H_
