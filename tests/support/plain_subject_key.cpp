#include "tests/support/plain_subject_key.h"

namespace skeindo {
namespace test {

namespace {

constexpr std::size_t kField = 72;

bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

enum class Prefix { kComplete, kNone, kCutByFieldEnd };

// Looks for one reply prefix at *at. On kComplete *at is moved past its ":".
Prefix MatchPrefix(const std::uint8_t* s, std::size_t* at) {
  std::size_t i = *at;
  // Each test below fails at the end of the field only when no NUL or other
  // byte has broken the pattern first.
  auto cut = [&]() { return i >= kField; };
  if (s[i] != 'R' && s[i] != 'r') return Prefix::kNone;
  if (++i, cut()) return Prefix::kCutByFieldEnd;
  if (s[i] != 'E' && s[i] != 'e') return Prefix::kNone;
  if (++i, cut()) return Prefix::kCutByFieldEnd;
  if (s[i] == ':') {
    *at = i + 1;
    return Prefix::kComplete;
  }
  const std::uint8_t open = s[i];
  if (open != '^' && open != '[') return Prefix::kNone;
  if (++i, cut()) return Prefix::kCutByFieldEnd;
  if (!IsDigit(s[i])) return Prefix::kNone;
  while (++i, !cut() && IsDigit(s[i])) {
  }
  if (cut()) return Prefix::kCutByFieldEnd;
  if (open == '[') {
    if (s[i] != ']') return Prefix::kNone;
    if (++i, cut()) return Prefix::kCutByFieldEnd;
  }
  if (s[i] != ':') return Prefix::kNone;
  *at = i + 1;
  return Prefix::kComplete;
}

}  // namespace

std::string PlainSubjectKey(const std::uint8_t* subject, unsigned link_length,
                            bool fold_russian) {
  // The subject ends at its first NUL or at the end of the field.
  std::size_t end = 0;
  while (end < kField && subject[end] != 0) ++end;

  std::size_t at = 0;
  for (;;) {
    while (at < end && subject[at] == ' ') ++at;
    if (at == end) return "";
    const Prefix p = MatchPrefix(subject, &at);
    if (p == Prefix::kComplete) continue;
    // A prefix still open when the field runs out (no NUL in it) is
    // dropped, and with it the rest of the subject.
    if (p == Prefix::kCutByFieldEnd) return "";
    break;
  }

  // The text from here: words joined by one blank each.
  std::string key;
  bool blank_pending = false;
  for (std::size_t i = at; i < end; ++i) {
    std::uint8_t b = subject[i];
    if (b == ' ') {
      blank_pending = true;
      continue;
    }
    if (blank_pending) key.push_back(' ');
    blank_pending = false;
    if (fold_russian && !key.empty()) {
      if (b == 0xE0) b = 'p';
      if (b == 0xE3) b = 'y';
    }
    key.push_back(static_cast<char>(b));
  }
  if (key.size() > link_length) key.resize(link_length);
  if (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

}  // namespace test
}  // namespace skeindo
