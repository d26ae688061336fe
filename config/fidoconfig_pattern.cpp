#include "config/fidoconfig_pattern.h"

namespace skeindo {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The place of a character in a range. The tosser's library compares the
// ends of a range as plain chars, which are signed on PCs and on Windows,
// where the tosser runs: bytes 0x80 to 0xFF come before 0x00 to 0x7F, so
// "[\xC0-z]" holds 'b' and "[a-\xE9]" does not.
int Order(char c) { return static_cast<signed char>(c); }

// The closing ']' of a set whose members start at `members` (after the '['
// and its '!'), or nullptr when there is none. The first member is never
// the end, and a backslash hides the character after it.
const char* SetEnd(const char* members) {
  for (const char* at = members;; ++at) {
    if (*at == '\0') return nullptr;
    if (*at == ']' && at != members) return at;
    if (*at == '\\' && *++at == '\0') return nullptr;
  }
}

// Whether c is a member of the set [members, end).
bool InSet(const char* members, const char* end, char c) {
  const char* at = members;
  while (at < end) {
    if (*at == '\\') ++at;
    const int low = Order(*at++);
    int high = low;
    // A '-' just before the closing ']' is a member, not a range.
    if (*at == '-' && at + 1 < end) {
      if (*++at == '\\') ++at;
      high = Order(*at++);
    }
    if (Order(c) >= low && Order(c) <= high) return true;
  }
  return false;
}

// Matches the one pattern element at `pattern` (not a '*') against the text
// character c (not the text's end): the pattern after the element when c
// matches it, else nullptr.
const char* MatchElement(const char* pattern, char c) {
  switch (*pattern) {
    case '?':
      return pattern + 1;
    case '#':
      return IsDigit(c) ? pattern + 1 : nullptr;
    case '\\':
      return pattern[1] == c ? pattern + 2 : nullptr;
    case '[': {
      const bool negated = pattern[1] == '!';
      const char* members = pattern + (negated ? 2 : 1);
      const char* end = SetEnd(members);
      if (end == nullptr) break;  // a plain '['
      return InSet(members, end, c) != negated ? end + 1 : nullptr;
    }
    default:
      break;
  }
  return Lower(*pattern) == Lower(c) ? pattern + 1 : nullptr;
}

}  // namespace

bool MatchWildcard(const char* pattern, const char* text) {
  // Every element but '*' takes exactly one character, so one point to come
  // back to is enough: the last '*' seen and the text position it was tried
  // at.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*text != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = text;
      continue;
    }
    const char* next = MatchElement(pattern, *text);
    if (next != nullptr) {
      pattern = next;
      ++text;
    } else if (star != nullptr) {
      pattern = star + 1;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

}  // namespace skeindo
