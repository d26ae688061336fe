// Finding the MSGID and REPLY kludges in a run of kludge lines, whatever
// format holds them (the control information of a Squish frame, the start of
// a *.MSG text).
//
// A kludge line starts with the byte 0x01, such as "\x01MSGID: 2:5020/9999
// 1a2b3c4d" and "\x01REPLY: 2:5020/1 00abcdef". A value ends at the next
// 0x01, a NUL, a CR or LF, or the end of the bytes. The first MSGID and the
// first REPLY count; names are upper case, as they are written. A value that
// runs into a cut (the bytes end before the kludges do: a damaged frame, a
// bounded read), or longer than kMaxKludgeValue, is taken as absent.
#ifndef SKEINDO_LINKING_KLUDGE_SCAN_H_
#define SKEINDO_LINKING_KLUDGE_SCAN_H_

#include <cstddef>
#include <cstdint>

namespace skeindo {

// Where a value lies, counted from the start of the bytes scanned (or of the
// file, as a format passes it on); length 0: no such kludge.
struct KludgeSpan {
  std::uint32_t offset;
  std::uint32_t length;
};

// Scans the bytes [text, text + end); `cut` tells whether `end` is a cut
// rather than the real end of the kludges.
void FindKludgeValues(const std::uint8_t* text, std::size_t end, bool cut,
                      KludgeSpan* msgid, KludgeSpan* reply);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_KLUDGE_SCAN_H_
