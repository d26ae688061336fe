// Linking one Squish area as reply trees (option -m): the steps LinkSquishArea
// takes in place of the subject chains once the index is in frame-offset
// order.
//
// Each frame gives, besides its subject key and links, its MSGID and REPLY
// values (squish_kludges.h), hashed twice by kludge_value.h (a REPLY names a
// MSGID when both hashes agree), and whether its reply slots 1..8 hold
// anything. The subject chains come from the key sort; the
// messages are then put in umsgid order (ties by frame offset) and the tree
// builder (reply_tree.h) gives each its parent and children. The write-back
// goes front to back through the data file: ReplyTo = the parent's umsgid (0
// for a root), Replies[0..8] = the umsgids of the first nine children in
// umsgid order, 0 in the slots left over; only fields whose values differ are
// written. Reply slots that lie past the end of the file are neither read nor
// written.
//
// Memory: the link buffer with kTreeBytesPerMessage more bytes per record
// (tree_layout.h).
#ifndef SKEINDO_LINKING_SQUISH_SQUISH_TREE_H_
#define SKEINDO_LINKING_SQUISH_SQUISH_TREE_H_

#include <cstddef>
#include <cstdint>

namespace skeindo {

enum class SquishTreeOutcome {
  kLinked,      // *changed is set
  kReadFault,   // a frame outside the file, or a fault while reading
  kBadFrame,    // *bad_record is the first record with a bad frame id
  kWriteFault,  // a fault while writing the links
};

// Links the n messages whose entries (FrameOffset << 32 | umsgid, in
// frame-offset order) begin the link buffer `block`, which has room for n
// records with kTreeBytesPerMessage extra bytes each. The reading and writing
// run under the memory-fault guard.
SquishTreeOutcome LinkSquishTree(std::uint8_t* data, std::size_t size,
                                 std::uint32_t n, std::uint8_t* block,
                                 std::uint32_t* changed,
                                 const std::uint8_t** bad_record);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_SQUISH_SQUISH_TREE_H_
