// Reading a JAM area back (see jam_format.h), for sqdump and tests: every
// index record with the header it names, and a check of the whole
// structure. Damaged areas are read as far as they go; nothing is read
// outside a file.
#ifndef SKEINDO_TOOLS_JAM_READER_H_
#define SKEINDO_TOOLS_JAM_READER_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/squish_reader.h"

namespace skeindo {

struct JamAreaMessage {
  std::uint32_t number = 0;         // base number + index position
  std::uint32_t user_crc = 0;       // from the index record
  std::uint32_t header_offset = 0;  // from the index record
  bool deleted_record = false;      // header offset 0xFFFFFFFF
  // The header lies inside the header file, carries the signature and its
  // subfields stay inside both the header and the file; the fields below
  // are only meaningful then.
  bool header_ok = false;
  std::uint32_t attribute = 0;
  std::uint32_t header_number = 0;  // the header's own MessageNumber
  std::uint32_t reply_to = 0;
  std::uint32_t reply_1st = 0;
  std::uint32_t reply_next = 0;
  std::uint32_t msgid_crc = 0;
  std::uint32_t reply_crc = 0;
  std::uint32_t text_offset = 0;
  std::uint32_t text_length = 0;
  std::uint32_t date_written = 0;   // a Unix time
  std::string subject;              // the whole subject subfield
  std::string from;
  std::string to;
  bool has_msgid = false;
  bool has_reply = false;
  std::string msgid;                // the first MSGID and REPLY subfields
  std::string reply;
  // Every subfield: id and data.
  std::vector<std::pair<std::uint16_t, std::string>> subfields;

  // A message of the area: a good header, not deleted by its index record
  // nor by its attribute.
  bool Live() const;
};

struct JamArea {
  std::string header;  // the whole header file
  std::string text;    // the whole text file
  std::string index;   // the whole index file
  bool file_header_ok = false;  // long enough and signed
  std::uint32_t base_number = 0;
  std::uint32_t active = 0;     // the file header's count of active messages
  // One entry per whole index record.
  std::vector<JamAreaMessage> messages;
};

// Decodes an area from its file images.
void DecodeJamArea(const std::string& header, const std::string& text,
                   const std::string& index, JamArea* area);

// Reads the header, text and index files of base: the header file in lower
// case (.jhr), as the husky tools name it and skeindo looks for it first, or
// else upper case (.JHR), each other file in the header's case or else the
// other one. False with a reason when a file cannot be read.
bool ReadJamArea(const std::string& base, JamArea* area, std::string* error);

// Whether base names a JAM area (its header file exists in either case).
bool JamAreaExists(const std::string& base);

// Checks the structure that a valid area has: the file header (signature,
// active count), an index of whole records, every record that is not all
// ones naming a good header whose MessageNumber is its own number, the
// index's CRC of the addressee, the MSGID/REPLY CRCs, texts inside the text
// file. Returns one line per problem; empty when the area is valid.
std::vector<std::string> CheckJamArea(const JamArea& area);

// The area's messages as the Squish tools see an area, for the thread view:
// every index record except the deleted ones, the message number in place of
// the umsgid (JAM links hold numbers), the subject cut to its first 72
// bytes, a bad header as a bad frame, the first MSGID and REPLY subfields
// without blanks around them ("" when absent or longer than 200 bytes); the
// view's `jam` is set.
SquishArea JamAsSquishArea(const JamArea& area);

}  // namespace skeindo

#endif  // SKEINDO_TOOLS_JAM_READER_H_
