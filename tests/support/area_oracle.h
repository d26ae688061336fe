// What linking one area must do, worked out from the area's two files by the
// reference rules of tools/chain_rule.h (the subject key, the chains),
// independently of the linking code. Used by the fuzz targets
// and the reliability tests to judge LinkSquishArea and whole runs.
#ifndef SKEINDO_TESTS_SUPPORT_AREA_ORACLE_H_
#define SKEINDO_TESTS_SUPPORT_AREA_ORACLE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace skeindo {
namespace test {

enum class AreaOutcome {
  kLinked,       // true: nothing to do, or linked
  kNoMemory,     // "! Not enough memory"
  kIndexShort,   // "! Error reading index file %s"
  kReadFault,    // "! Error reading %s. Area is possibly damaged"
  kBadFrame,     // "! Message base of %s is damaged" (+ the bad frame)
};

struct AreaPrediction {
  AreaOutcome outcome = AreaOutcome::kLinked;
  std::int32_t total = 0;  // the message count as read
  // kBadFrame: the first bad record in ascending frame-offset order.
  std::uint32_t bad_umsgid = 0;
  std::uint32_t bad_offset = 0;
  // JAM kBadFrame: the file header is bad (no index is opened then).
  bool bad_file_header = false;
  // kLinked: bytes of the data file that linking may write (the link fields
  // of the frames the index names); all false otherwise.
  std::vector<bool> writable;
  // kLinked and exact: the data file after linking and the changed count.
  // Not exact when two records name one frame or two messages share key and
  // umsgid: the order of such ties, and so their links, is left open.
  bool exact = false;
  std::string data_after;
  std::uint32_t changed = 0;
};

// Predicts LinkSquishArea on `data` (the whole data file, at least 1 byte) with
// the index file `index` (its whole content; the caller handles a missing one).
// memory_ok tells whether a link buffer for the area's messages can be had.
AreaPrediction PredictLinkArea(const std::string& data, const std::string& index,
                               unsigned link_length, bool fold_russian,
                               bool memory_ok);

// The same for a JAM area: `headers` the whole header file (.JHR), `index`
// the whole index file (.JDX). The outcomes read as for Squish: kBadFrame is
// "! Message base of %s is damaged" (a bad file header, or a header the index
// names that is not one; bad_umsgid/bad_offset name the message number and
// offset, or bad_file_header), kReadFault "! Error reading %s. Area
// is possibly damaged" (a header running past the end). total is the number
// of live headers linked; writable covers ReplyTo, Reply1st and ReplyNext of
// those.
AreaPrediction PredictJamLinkArea(const std::string& headers,
                                  const std::string& index,
                                  unsigned link_length, bool fold_russian);

// Bytes of `after` that differ from `before` where `writable` is false (or
// beyond either file).
std::size_t BytesChangedOutside(const std::string& before,
                                const std::string& after,
                                const std::vector<bool>& writable);

}  // namespace test
}  // namespace skeindo

#endif  // SKEINDO_TESTS_SUPPORT_AREA_ORACLE_H_
