// Building blocks for test areas.
#ifndef SKEINDO_TESTS_SUPPORT_SQUISH_MESSAGES_H_
#define SKEINDO_TESTS_SUPPORT_SQUISH_MESSAGES_H_

#include <cstdint>
#include <string>

#include "tools/random_area.h"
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

// A random area most of whose messages join threads, as the property and rule
// tests make them: `messages` messages with subjects drawn from `pool` (the
// awkward ones too when `odd`), 70 % of them replies, 30 % with stale or bogus
// links. The caller sets the rest.
inline RandomAreaOptions ThreadedAreaOptions(std::uint32_t messages,
                                             std::uint32_t seed,
                                             std::uint32_t pool, bool odd) {
  RandomAreaOptions options;
  options.messages = messages;
  options.seed = seed;
  options.subject_pool = pool;
  options.reply_percent = 70;
  options.bogus_percent = 30;
  options.odd_subjects = odd;
  return options;
}

}  // namespace test
}  // namespace skeindo

#endif  // SKEINDO_TESTS_SUPPORT_SQUISH_MESSAGES_H_
