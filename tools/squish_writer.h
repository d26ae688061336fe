// Writing complete, valid Squish areas (see squish_format.h) for tests, the
// demo and the benchmarks.
#ifndef SKEINDO_TOOLS_SQUISH_WRITER_H_
#define SKEINDO_TOOLS_SQUISH_WRITER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace skeindo {

// How a message of a JAM area is deleted (Squish areas have no deleted
// messages: the JAM writer alone looks at this).
enum class JamDeleted : std::uint8_t {
  kNo,
  kAttribute,  // header with the deleted attribute, index record intact
  kIndex,      // header with the deleted attribute, index record all ones
};

// SquishMessage::true_parent when the message was made as a new topic, or as
// a reply to a message that is not in the area; 0 when nobody recorded it.
constexpr std::uint32_t kNewTopic = 0xFFFFFFFFu;
constexpr std::uint32_t kParentElsewhere = 0xFFFFFFFEu;

// One message as written. Message numbers are the positions in the message
// list (the index holds the messages in that order); in JAM areas the
// position counts from the file header's base number.
struct SquishMessage {
  std::uint32_t umsgid = 0;
  // The subject field's bytes, at most 72 in a Squish area (more in a JAM
  // area); shorter subjects are padded with NUL bytes, a 72-byte subject has
  // none. Bytes after a NUL are kept.
  std::string subject;
  std::uint32_t reply_to = 0;     // link fields as found before linking
  std::uint32_t first_reply = 0;  // (the first entry of the reply list)
  std::string from = "Sysop";
  std::string to = "All";
  std::string body;               // message text, stored with a final NUL
  // Kludge values written into the control information: the MSGID ("" gives
  // the default "2:5020/9999 <umsgid as 8 hex digits>") and the REPLY (""
  // writes no REPLY kludge).
  std::string msgid;
  std::string reply;
  bool omit_msgid = false;   // no MSGID kludge at all
  // When not empty, the control information as it stands, in place of the
  // MSGID and REPLY kludges (for odd and damaged kludges).
  std::string raw_control;
  // More kludges after MSGID and REPLY, each introduced by 0x01 (PID, TZUTC
  // as editors write them); not with raw_control.
  std::string extra_control;
  // The message this one was written as a reply to, whatever its REPLY
  // says: its 1-based number in the list, kNewTopic, kParentElsewhere, or 0
  // when not known (the generator of reply trees and manifests record it).
  std::uint32_t true_parent = 0;
  // Replies[1..8] as found before linking (Replies[0] is first_reply).
  std::array<std::uint32_t, 8> other_replies{};
  std::uint32_t slack = 0;        // unused bytes at the end of the frame
  // JAM areas only: the old ReplyNext link and how the message is deleted.
  std::uint32_t reply_next = 0;
  JamDeleted deleted = JamDeleted::kNo;
};

// The message's control information as the Squish writer stores it: every
// kludge, each introduced by a 0x01 byte ("\x01MSGID: ...\x01REPLY: ...").
// The JAM writer makes its kludge subfields from the same text.
std::string ControlInformation(const SquishMessage& message);

// The time of day, in minutes after midnight, of the dates every writer gives
// a message: 16 Dec 2026 at this hour and minute, 8 seconds past.
inline std::uint32_t WrittenMinutes(std::uint32_t umsgid) {
  return umsgid % (24 * 60);
}

// The MSGID value written for a message whose msgid is "".
std::string DefaultMsgid(std::uint32_t umsgid);

// Where frames lie in the data file.
struct AreaLayout {
  // file_order[k] is the message number whose frame is the k-th in the file;
  // empty: message order.
  std::vector<std::uint32_t> file_order;
  // free_before[k] > 0 puts a free frame with that many bytes after its
  // header before the k-th message frame of the file; empty: no free frames.
  std::vector<std::uint32_t> free_before;
};

// The order in which the messages of a layout lie in the file: its
// file_order, or message order when that is empty. False with a reason when
// it is of the wrong size for n messages or not a permutation of them.
bool LayoutFileOrder(const AreaLayout& layout, std::size_t n,
                     std::vector<std::uint32_t>* order, std::string* error);

// Writes the data and index files of an area to two streams. base_name goes
// into the base header. frame_offsets, when given, receives the frame offset
// of each message. False with a reason when the messages or the layout
// cannot be written (subject too long, layout of the wrong size or not a
// permutation, file beyond 4 GiB, stream failure).
bool WriteSquishStreams(const std::vector<SquishMessage>& messages,
                        const AreaLayout& layout, const std::string& base_name,
                        std::ostream& data, std::ostream& index,
                        std::vector<std::uint32_t>* frame_offsets,
                        std::string* error);

// The two files of an area in memory.
struct AreaImage {
  std::string data;
  std::string index;
  std::vector<std::uint32_t> frame_offsets;  // per message number
};

bool BuildSquishArea(const std::vector<SquishMessage>& messages,
                     const AreaLayout& layout, AreaImage* image,
                     std::string* error);

// Writes base + ".SQD" and base + ".SQI" (".sqd" and ".sqi" with
// lower_case, as the husky tools name them), replacing existing files.
bool WriteSquishArea(const std::string& base,
                     const std::vector<SquishMessage>& messages,
                     const AreaLayout& layout,
                     std::vector<std::uint32_t>* frame_offsets,
                     std::string* error, bool lower_case = false);

}  // namespace skeindo

#endif  // SKEINDO_TOOLS_SQUISH_WRITER_H_
