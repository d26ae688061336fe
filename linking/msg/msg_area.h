// Linking one *.MSG area: a folder of N.MSG files (msg_fields.h,
// msg_names.h), chains of messages with equal subject keys in number order,
// or reply trees with -m, written back into the files whose links differ.
#ifndef SKEINDO_LINKING_MSG_MSG_AREA_H_
#define SKEINDO_LINKING_MSG_MSG_AREA_H_

#include <cstdint>

namespace skeindo {

// Links the area in `folder`. Its messages are the files that the one
// listing of the folder names as messages (msg_names.h) and whose header is
// whole, except the lowest-numbered file when it is a high-water mark
// (msg_fields.h): that one is neither linked nor written. The order number of a message is its
// file's number.
//
// Without -m each message gets replyTo = the number of the message before
// it in its chain of equal subject keys (0 for the first) and nextReply =
// the one after it (0 for the last). With -m replyTo = the parent and
// nextReply = the first child: the format has one reply slot, so the other
// children are reached only through their own replyTo.
//
// Names that are no message numbers, numbers past 65535, files shorter
// than a header and symbolic links (never followed) are left out with a
// line at level 9; so is a message whose
// header changed between reading and writing (it is not written). A file
// gone between the listing and its reading is simply not linked. Only link
// fields that differ are written, nothing in a dry run, and every file keeps
// its last-write time.
//
// On true, *changed counts the messages whose links were rewritten (would
// be, in a dry run) and *total the area's messages. On false the failure
// has been reported: the folder cannot be listed, a file cannot be opened
// (after the usual retries) or read, memory runs out (nothing written then),
// or a write failed ("! Error updating area"; the links written before
// stay). Uses the run-wide link buffer and subject-key table, which must
// have been built.
[[nodiscard]] bool LinkMsgArea(const char* tag, const char* folder,
                               std::uint32_t* changed, std::uint32_t* total);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_MSG_MSG_AREA_H_
