// The write-back of a *.MSG area: front to back through the records (number
// order), each message's new replyTo and nextReply compared with the values
// read and, where one differs, written into its file (msg_files.h).
#ifndef SKEINDO_LINKING_MSG_MSG_WRITE_H_
#define SKEINDO_LINKING_MSG_MSG_WRITE_H_

#include <cstdint>

#include "linking/msg/msg_pass.h"

namespace skeindo {

// The new links of record i.
struct MsgLinks {
  std::uint32_t reply_to;
  std::uint32_t next_reply;
};

// Writes every record whose links differ; links(context, i) gives record
// i's, the pass its header hash. A dry run opens and checks each such file
// for writing as a real run does and counts it, writing nothing. False when
// a file could not be opened or written (reported); *changed counts the
// messages written so far.
bool WriteMsgArea(MsgPass* pass, MsgLinks (*links)(void*, std::uint32_t),
                  void* context, std::uint32_t* changed);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_MSG_MSG_WRITE_H_
