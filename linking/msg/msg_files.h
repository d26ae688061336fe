// One message file of a *.MSG folder: reading its header (and in tree mode
// the first bytes of its text) with one open and one read, and writing its
// link fields in place.
//
// A file that another program holds open is waited for as every base file
// is (OpenSmallWithRetry). A file that is gone when it is opened (a tosser
// or a renumbering tool at work) is simply not linked. Before anything is
// written the header is read again and compared with the one the links were
// worked out from; a header that changed in between is left as it is. Only
// the link fields that differ are written, each by one small write, and the
// file's last-write time is put back as it was. A message file that is a
// symbolic link is neither read nor written: anyone who may write into the
// folder could point it at any file.
#ifndef SKEINDO_LINKING_MSG_MSG_FILES_H_
#define SKEINDO_LINKING_MSG_MSG_FILES_H_

#include <cstddef>
#include <cstdint>

namespace skeindo {

enum class MsgFileRead {
  kRead,    // *got bytes from the start of the file
  kGone,    // no such file any more
  kLink,    // a symbolic link: not followed, not read
  kFailed,  // it cannot be opened or read (reported)
};

// Reads up to `want` bytes from the start of the file at `path`.
MsgFileRead ReadMsgFile(const char* path, std::uint8_t* buffer,
                        std::uint32_t want, std::uint32_t* got);

// A 64-bit hash of the whole header, to tell whether it changed.
std::uint64_t HashMsgHeader(const std::uint8_t* header);

enum class MsgFileWrite {
  kWritten,    // the links that differed are written
  kGone,       // no such file any more: nothing written
  kChanged,    // the header is not the one read before: nothing written
  kLink,       // a symbolic link now: not followed, nothing written
  kOpenFailed, // it cannot be opened or read again (reported)
  kWriteFault, // a write failed (not reported)
};

// Writes reply_to and next_reply into the file at `path` where they differ
// from its fields, after checking that its header still hashes to
// header_hash. With `dry_run` the file is opened and checked all the same
// (a file the real run could not open for writing fails alike) and kWritten
// means the links would be written; nothing is written.
MsgFileWrite WriteMsgLinks(const char* path, std::uint64_t header_hash,
                           std::uint16_t reply_to, std::uint16_t next_reply,
                           bool dry_run);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_MSG_MSG_FILES_H_
