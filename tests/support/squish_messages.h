// Building blocks for test areas.
#ifndef SKEINDO_TESTS_SUPPORT_SQUISH_MESSAGES_H_
#define SKEINDO_TESTS_SUPPORT_SQUISH_MESSAGES_H_

#include <cstdint>
#include <string>

#include "tools/squish_writer.h"

namespace skeindo {
namespace test {

// A message with the given umsgid, subject and links as found before linking.
inline SquishMessage Msg(std::uint32_t umsgid, const std::string& subject,
                         std::uint32_t reply_to = 0,
                         std::uint32_t first_reply = 0) {
  SquishMessage m;
  m.umsgid = umsgid;
  m.subject = subject;
  m.reply_to = reply_to;
  m.first_reply = first_reply;
  return m;
}

}  // namespace test
}  // namespace skeindo

#endif  // SKEINDO_TESTS_SUPPORT_SQUISH_MESSAGES_H_
