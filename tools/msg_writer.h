// Writing complete, valid *.MSG areas (see msg_format.h) for tests, the demo
// and the benchmarks, from the same message list the Squish writer takes.
//
// What each SquishMessage field becomes:
//   position i      message number options.base_number + i, plus one for
//                   every gap before it (see the layout below); the file
//                   FileName(number)
//   subject         the 72-byte subject field, as for Squish
//   from, to        the name fields (cut to 35 bytes)
//   msgid, reply    kludge lines at the start of the text, made from
//                   ControlInformation() (so the Squish, JAM and *.MSG areas
//                   of one message list carry the same values): each kludge
//                   becomes a line "\x01NAME: value\r"
//   body            the text after the kludges, then a NUL
//   reply_to        replyTo (its low 16 bits)
//   first_reply     nextReply (its low 16 bits)
//   umsgid          the default MSGID serial and the time of day in the
//                   dates; *.MSG has no umsgids, links hold numbers
//   other_replies, reply_next, deleted, slack: ignored
// Every header has the origin 5020/9999, no destination, the date 16 Dec
// 2026 as text and as DOS stamps at 176 and 180, and no attribute bits.
//
// Layout (the same AreaLayout as Squish): free_before[i] > 0 leaves one
// message number unused before message i (a gap, as deleted messages
// leave); file_order gives the order in which the files are written.
#ifndef SKEINDO_TOOLS_MSG_WRITER_H_
#define SKEINDO_TOOLS_MSG_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tools/squish_writer.h"

namespace skeindo {

struct MsgOptions {
  // Number of the first message. Tossers give echomail no number 1, which
  // they keep for the high-water mark, so an area starts at 2 by default.
  std::uint32_t base_number = 2;
  bool lower_case = false;  // "N.msg" instead of "N.MSG"
  // Writes 1.MSG as the high-water mark (msg_format.h), its replyTo
  // high_water, or the highest message number when high_water is 0.
  bool high_water_mark = false;
  std::uint32_t high_water = 0;
};

// One file of an area.
struct MsgFile {
  std::uint32_t number = 0;
  std::string bytes;
};

// The header and text of one message with the given number.
std::string MsgFileBytes(const SquishMessage& message);

// The header and text of the high-water mark with replyTo high_water.
std::string HighWaterMarkBytes(std::uint32_t high_water);

// The files of an area in memory, the high-water mark first, then the
// messages in file_order. numbers, when given, receives each message's
// number in list order. False with a reason when the area cannot be made
// (layout of the wrong size or not a permutation, numbers past 65535, a
// high-water mark with a message numbered 1).
bool BuildMsgArea(const std::vector<SquishMessage>& messages,
                  const AreaLayout& layout, const MsgOptions& options,
                  std::vector<MsgFile>* files,
                  std::vector<std::uint32_t>* numbers, std::string* error);

// Writes the area into `folder` (made when missing, as mkdir -p), after
// removing the message files (any "*.MSG" or "*.msg") already there.
bool WriteMsgArea(const std::string& folder,
                  const std::vector<SquishMessage>& messages,
                  const AreaLayout& layout, const MsgOptions& options,
                  std::vector<std::uint32_t>* numbers, std::string* error);

}  // namespace skeindo

#endif  // SKEINDO_TOOLS_MSG_WRITER_H_
