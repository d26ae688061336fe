// Linking one *.MSG area as reply trees (option -m): the steps LinkMsgArea
// takes in place of the subject chains.
//
// The reading pass (msg_pass.h) gives each message its subject key, links,
// header hash, the MSGID and REPLY values found in the first
// kMsgKludgeBytes of its text, its From and To names and whether its subject
// carries a reply prefix; the subject chains come from the key sort;
// the messages, already in number order, go to the tree builder
// (reply_tree.h). The write-back: replyTo = the parent's number (0 for a
// root), nextReply = the first child's (0 for none). A *.MSG header has one
// reply field: the second and later children of a message are found only by
// their own replyTo.
//
// Memory: the link buffer with kMsgTreeBytesPerMessage more bytes per
// record: the room of Squish and JAM trees (tree_layout.h) and the 8-byte
// header hash kept for the check before writing.
#ifndef SKEINDO_LINKING_MSG_MSG_TREE_H_
#define SKEINDO_LINKING_MSG_MSG_TREE_H_

#include <cstddef>
#include <cstdint>

#include "linking/msg/msg_pass.h"
#include "linking/tree_layout.h"

namespace skeindo {

constexpr std::size_t kMsgTreeBytesPerMessage = kTreeBytesPerMessage + 8;

enum class MsgTreeOutcome {
  kLinked,      // *changed is set
  kReadFailed,  // a file could not be opened or read (reported)
  kFault,       // the tree builder hit a memory fault (not reported)
  kWriteFailed, // a file could not be opened or written (reported)
};

// Runs the reading pass with `pass` (whose paths, listing and flags are
// set) over `block`, which has room for `capacity` >= the candidates with
// kMsgTreeBytesPerMessage extra bytes each, builds the trees and writes them.
MsgTreeOutcome LinkMsgTree(MsgPass* pass, std::uint8_t* block,
                           std::uint32_t capacity, std::uint32_t* changed);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_MSG_MSG_TREE_H_
