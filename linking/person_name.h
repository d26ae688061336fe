// The From and To names of a message, as reply trees compare them.
//
// A FidoNet reply is addressed to the author of the message it answers, so
// the tree builder's subject fallback prefers an earlier message whose author
// is this message's addressee (reply_tree.h). Every base format keeps the two
// names in its own place (Squish: the 36-byte From and To fields of the
// message header; JAM: the sender and receiver subfields) and hands the bare
// bytes here, in the pass that reads the subject.
//
// A name ends at its first NUL or at the end of its field. Blanks (space,
// tab) at both ends do not count; ASCII letters compare without regard to
// case; every other byte compares as it is. Names are compared by a 32-bit
// hash of that form: two different names that share a hash (about one pair
// in four billion) count as one name, which can only change which earlier
// message of the same subject a reply without a usable REPLY hangs under.
#ifndef SKEINDO_LINKING_PERSON_NAME_H_
#define SKEINDO_LINKING_PERSON_NAME_H_

#include <cstddef>
#include <cstdint>

namespace skeindo {

// The hash of the name in the field [field, field + length). Equal names
// (in the sense above) give equal hashes; an empty or blank name has a hash
// of its own like any other.
std::uint32_t PersonNameHash(const std::uint8_t* field, std::size_t length);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_PERSON_NAME_H_
