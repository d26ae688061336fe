// Building blocks for test areas.
#ifndef SKEINDO_TESTS_SUPPORT_SQUISH_MESSAGES_H_
#define SKEINDO_TESTS_SUPPORT_SQUISH_MESSAGES_H_

#include <cstdint>
#include <random>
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

// One round's area of a randomized rule test: up to 400 messages, any share
// of replies and of stale or bogus links, frames shuffled or not with free
// frames now and then, short texts. Awkward subjects come in three rounds of
// four when `mostly_odd`, in one of four otherwise. The draws are made in a
// fixed order, so a seed gives the same rounds on every platform.
inline RandomAreaOptions DrawAreaOptions(std::mt19937& random,
                                         bool mostly_odd) {
  RandomAreaOptions o;
  o.seed = random();
  o.messages = 1 + random() % 400;
  o.subject_pool = 1 + random() % 40;
  o.reply_percent = random() % 101;
  o.bogus_percent = random() % 50;
  o.shuffle = random() % 2 == 0;
  o.gap_percent = random() % 3 == 0 ? random() % 30 : 0;
  o.body_max = random() % 100;
  const bool one_in_four = random() % 4 == 0;
  o.odd_subjects = mostly_odd ? !one_in_four : one_in_four;
  return o;
}

}  // namespace test
}  // namespace skeindo

#endif  // SKEINDO_TESTS_SUPPORT_SQUISH_MESSAGES_H_
