// Reading a Squish area back (see squish_format.h), for sqdump and tests:
// every message as the index names it, and a check of the whole structure.
// Damaged areas are read as far as they go; nothing is read outside a file.
#ifndef SKEINDO_TOOLS_SQUISH_READER_H_
#define SKEINDO_TOOLS_SQUISH_READER_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace skeindo {

struct AreaMessage {
  std::uint32_t number = 0;        // 1-based message number
  std::uint32_t umsgid = 0;        // from the index
  std::uint32_t frame_offset = 0;  // from the index
  // The frame's header lies inside the data file and carries the frame id;
  // the fields below are only meaningful then.
  bool frame_ok = false;
  std::string subject;             // the 72-byte field, NUL padding dropped
  // The From and To names: Squish, the 36-byte fields up to their first NUL;
  // JAM, the first sender and receiver subfields as they stand.
  std::string from;
  std::string to;
  std::uint32_t reply_to = 0;
  std::uint32_t first_reply = 0;
  std::uint32_t header_umsgid = 0;  // the message header's own copy
  // JAM areas seen through the Squish view (see jam_reader.h): the
  // ReplyNext link, which the subject chains set to 0. Always 0 for Squish.
  std::uint32_t reply_next = 0;
  std::array<std::uint32_t, 8> other_replies{};  // Replies[1..8]
  // The MSGID and REPLY values of the control information without blanks
  // around them ("" when absent, see tools/tree_rule.h).
  std::string msgid;
  std::string reply;
  // JAM and *.MSG areas seen through this view: the message text and the
  // time it was written (minutes from midnight, -1: none). A Squish area's
  // are read from its data file where needed (tools/tree_rule.h).
  std::string text;
  int written = -1;
};

struct SquishArea {
  std::string data;   // the whole data file
  std::string index;  // the whole index file
  std::int32_t message_count = 0;  // header field at offset 8
  // One entry per index record, at most message_count of them.
  std::vector<AreaMessage> messages;
  // A JAM area seen through this view: its reply trees link siblings by
  // ReplyNext instead of listing replies in slots.
  bool jam = false;
  // A *.MSG area seen through this view: one slot for replies (nextReply),
  // which reply trees fill with the first reply.
  bool one_reply_slot = false;
};

// Decodes an area from its two file images.
void DecodeSquishArea(const std::string& data, const std::string& index,
                      SquishArea* area);

// Reads base + ".SQD" (or ".sqd" when only that exists) and the index in the
// same case (or the other when only that exists). False with a reason when a
// file cannot be read.
bool ReadSquishArea(const std::string& base, SquishArea* area,
                    std::string* error);

// Checks the structure that a valid area has: base header fields, the
// message frame list in message-number order with matching back links, the
// free frame list, frame lengths inside the file, one index record per
// message, the header's umsgid equal to the index's, umsgids ascending.
// Returns one line per problem; empty when the area is valid.
std::vector<std::string> CheckSquishArea(const SquishArea& area);

}  // namespace skeindo

#endif  // SKEINDO_TOOLS_SQUISH_READER_H_
