// Reading a *.MSG area back (see msg_format.h), for sqdump, the link checker
// and tests: every message file of the folder with its links, names,
// subject and kludges, the high-water mark apart, and what does not belong
// to a valid area. Damaged files are read as far as they go.
#ifndef SKEINDO_TOOLS_MSG_READER_H_
#define SKEINDO_TOOLS_MSG_READER_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/squish_reader.h"

namespace skeindo {

struct MsgAreaMessage {
  std::uint32_t number = 0;
  std::string name;          // the file name as found
  std::uint64_t size = 0;    // bytes in the file
  // The file holds the whole 190-byte header; the fields below are only
  // meaningful then.
  bool header_ok = false;
  std::string from;          // name fields up to their NUL
  std::string to;
  std::string subject;       // the 72-byte field, NUL padding dropped
  std::string date;          // the date text up to its NUL
  std::string text;          // everything after the header
  std::uint16_t reply_to = 0;
  std::uint16_t next_reply = 0;
  std::uint16_t attribute = 0;
  bool text_ended = false;   // the text ends with a NUL inside the file
  // The kludge lines at the start of the text, without their 0x01 and
  // line end, and the first MSGID and REPLY values among them (as they
  // stand, after "MSGID:" / "REPLY:").
  std::vector<std::string> kludges;
  bool has_msgid = false;
  bool has_reply = false;
  std::string msgid;
  std::string reply;
};

struct MsgArea {
  // The messages in number order; the high-water mark is not among them.
  std::vector<MsgAreaMessage> messages;
  bool has_high_water_mark = false;
  std::uint16_t high_water = 0;  // its replyTo
  std::string high_water_name;   // its file name
  // Files of the folder that are not part of the area: names with the
  // extension that are not message numbers, numbers past 65535, the second
  // file of a number found in both name cases. One line each.
  std::vector<std::string> left_out;
  // Every file name of a message with the extension in upper case (false
  // when some is in lower case); true for an area without files.
  bool upper_case = true;
};

// Decodes one file's bytes into *message (number and name set by the
// caller).
void DecodeMsgFile(const std::string& bytes, MsgAreaMessage* message);

// The kludge lines at the start of a text: lines that begin with 0x01,
// each ending at a CR, LF or NUL; the first other line ends them.
std::vector<std::string> TextKludges(const std::string& text);

// Decodes an area from its files (file name to bytes).
void DecodeMsgArea(const std::map<std::string, std::string>& files,
                   MsgArea* area);

// Reads every file of `folder` named *.MSG in either case. False with a
// reason when the folder cannot be listed or a file cannot be read.
bool ReadMsgArea(const std::string& folder, MsgArea* area, std::string* error);

// The message files of `folder` (any "*.MSG" or "*.msg" name) with their
// bytes, for comparing an area before and after linking.
bool ReadMsgFiles(const std::string& folder,
                  std::map<std::string, std::string>* files,
                  std::string* error);

// Whether `path` is a folder holding a file named *.MSG in either case.
bool MsgAreaExists(const std::string& path);

// Checks what a valid area has: only message files that are numbers
// 1..65535, each with a whole header and a text ended by a NUL. Returns one
// line per problem; empty when the area is valid.
std::vector<std::string> CheckMsgArea(const MsgArea& area);

// The area's messages as the Squish tools see an area, for the thread view:
// the messages with a whole header, the number in place of the umsgid,
// nextReply as the first reply, the first MSGID and REPLY values without
// blanks around them ("" when absent or longer than 200 bytes); the view's
// `one_reply_slot` is set.
SquishArea MsgAsSquishArea(const MsgArea& area);

}  // namespace skeindo

#endif  // SKEINDO_TOOLS_MSG_READER_H_
