// The manifest: a text form of an area's messages that sqgen reads and
// sqdump writes. One message per line, fields separated by one tab:
//
//   umsgid <TAB> subject <TAB> reply-to <TAB> first-reply
//       [<TAB> body-bytes [<TAB> msgid <TAB> reply [<TAB> parent]]]
//
// Numbers are decimal (or 0x-prefixed hexadecimal). In the subject "\xHH"
// stands for the byte HH and "\\" for a backslash; every other character is
// taken as it stands, blanks included. body-bytes, when given, is the length
// of the message text (filler words). msgid and reply are the values of the
// MSGID and REPLY kludges, escaped as the subject: an empty msgid gives the
// default ("2:5020/9999 " and the umsgid in 8 hex digits), "-" no MSGID; an
// empty reply no REPLY. parent is the message this one was written as a
// reply to, whatever its REPLY says: its number (counting the lines of
// messages from 1), 0 for a new topic, "-" for a message not in the area,
// empty when not known. Empty lines and lines starting with '#' are skipped;
// a CR before the line end is dropped. Messages are numbered in line order.
#ifndef SKEINDO_TOOLS_MANIFEST_H_
#define SKEINDO_TOOLS_MANIFEST_H_

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "tools/squish_writer.h"

namespace skeindo {

// Bytes as manifest text: printable ASCII stays, "\" becomes "\\", all other
// bytes (tab, control bytes, 0x7F and above) become "\xHH".
std::string EscapeBytes(const std::string& bytes);

// The reverse of EscapeBytes; false on a malformed escape.
bool UnescapeBytes(const std::string& text, std::string* bytes);

// A message text of `length` bytes made of filler words.
std::string FillerText(std::size_t length, std::uint32_t seed);

// Reads a manifest. False with "line N: reason" on the first bad line.
// Subjects may hold up to max_subject bytes (72 in a Squish area, more in a
// JAM area).
bool ReadManifest(std::istream& in, std::vector<SquishMessage>* messages,
                  std::string* error, std::size_t max_subject = 72);

// Writes messages as a manifest (subject without its NUL padding). The body,
// msgid and reply columns are written only when some message has a MSGID
// other than the default or a REPLY, or a known true parent; the parent
// column only in the last case.
void WriteManifest(std::ostream& out, const std::vector<SquishMessage>& messages);

}  // namespace skeindo

#endif  // SKEINDO_TOOLS_MANIFEST_H_
