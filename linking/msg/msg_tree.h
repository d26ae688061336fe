// Linking one *.MSG area as reply trees (option -m): the steps LinkMsgArea
// takes in place of the subject chains.
//
// The reading pass (msg_pass.h) gives each message its subject key, links,
// header hash and the MSGID and REPLY values found in the first
// kMsgKludgeBytes of its text; the subject chains come from the key sort;
// the messages, already in number order, go to the tree builder
// (reply_tree.h). The write-back: replyTo = the parent's number (0 for a
// root), nextReply = the first child's (0 for none). A *.MSG header has one
// reply field: the second and later children of a message are found only by
// their own replyTo.
//
// Memory: the link buffer with kTreeBytesPerMessage more bytes per record
// (tree_layout.h), the same room as Squish and JAM trees.
#ifndef SKEINDO_LINKING_MSG_MSG_TREE_H_
#define SKEINDO_LINKING_MSG_MSG_TREE_H_

#include <cstdint>

#include "linking/msg/msg_pass.h"

namespace skeindo {

enum class MsgTreeOutcome {
  kLinked,      // *changed is set
  kReadFailed,  // a file could not be opened or read (reported)
  kFault,       // the tree builder hit a memory fault (not reported)
  kWriteFailed, // a file could not be opened or written (reported)
};

// Runs the reading pass with `pass` (whose paths, listing and flags are
// set) over `block`, which has room for `capacity` >= the candidates with
// kTreeBytesPerMessage extra bytes each, builds the trees and writes them.
MsgTreeOutcome LinkMsgTree(MsgPass* pass, std::uint8_t* block,
                           std::uint32_t capacity, std::uint32_t* changed);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_MSG_MSG_TREE_H_
