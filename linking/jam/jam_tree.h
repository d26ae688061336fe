// Linking one JAM area as reply trees (option -m): the steps LinkJamArea
// takes in place of the subject chains once the index is in header-offset
// order.
//
// The header pass (jam_headers.h) gives each message its subject key, links
// and MSGID and REPLY subfields; the subject chains come from the key sort;
// the messages are then put in message-number order and the tree builder
// (reply_tree.h) gives each its parent and children. The write-back goes
// front to back through the header file: ReplyTo = the parent's number (0
// for a root), Reply1st = the first child's (0 for none), ReplyNext = the
// next sibling's in message-number order (0 for the last), however many
// children a message has. Only fields whose values differ are written.
//
// Memory: the link buffer with kTreeBytesPerMessage more bytes per record
// (tree_layout.h), the same room as Squish trees.
#ifndef SKEINDO_LINKING_JAM_JAM_TREE_H_
#define SKEINDO_LINKING_JAM_JAM_TREE_H_

#include <cstddef>
#include <cstdint>

#include "linking/jam/jam_headers.h"

namespace skeindo {

enum class JamTreeOutcome {
  kLinked,      // *changed is set
  kReadFault,   // a fault while reading
  kDamaged,     // pass->outcome tells which damage, at which header
  kWriteFault,  // a fault while writing the links
};

// Runs the header pass and links the kept messages. Messages without a
// usable REPLY are read for their quotes in the text file beside the header
// file `header_path` (mapped read-only; without one they give no quote
// evidence). `pass` holds the header
// file, the entries (at the front of `block`) and their count n, and the key
// room; records and kludges are laid out here. `block` has room for
// `capacity` >= n records with kTreeBytesPerMessage extra bytes each.
JamTreeOutcome LinkJamTree(std::uint8_t* headers, const char* header_path,
                           JamHeaderPass* pass, std::uint8_t* block,
                           std::uint32_t capacity, std::uint32_t* changed);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_JAM_JAM_TREE_H_
