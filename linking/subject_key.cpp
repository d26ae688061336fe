#include "linking/subject_key.h"

#include <cstring>

namespace skeindo {

std::uint8_t SubjectKeyTable[kSubjectKeyRows][256];

namespace {

constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kBlank = 0x20;
// Code page 866: the Cyrillic small er and u, drawn like the Latin p and y.
constexpr std::uint8_t kCyrillicEr = 0xE0;
constexpr std::uint8_t kCyrillicU = 0xE3;

void FillRow(int row, SubjectCode code) {
  std::memset(SubjectKeyTable[row], code, sizeof SubjectKeyTable[row]);
}

void SetByte(int row, std::uint8_t byte, SubjectCode code) {
  SubjectKeyTable[row][byte] = code;
}

void SetBytes(int row, const char* bytes, SubjectCode code) {
  for (; *bytes != '\0'; ++bytes) {
    SetByte(row, static_cast<std::uint8_t>(*bytes), code);
  }
}

void SetDigits(int row, SubjectCode code) { SetBytes(row, "0123456789", code); }

}  // namespace

void BuildSubjectKeyTable(bool fold_russian) {
  for (int row = 0; row < kSubjectKeyRows; ++row) FillRow(row, kInWord);
  FillRow(kAfterBlank, kEmitBlank);
  SetByte(kInWord, kBlank, kAfterBlank);
  SetByte(kAfterBlank, kBlank, kAfterBlank);
  for (int row = 0; row < kSubjectKeyRows; ++row) SetByte(row, kNul, kEnd);

  SetByte(kStart, kBlank, kStart);
  SetBytes(kStart, "Rr", kSawR);

  // Inside a prefix every byte that does not continue it, NUL included,
  // means the prefix was key text after all.
  for (int row = kSawR; row <= kSawClose; ++row) FillRow(row, kBackUp);
  SetBytes(kSawR, "Ee", kSawRe);
  SetBytes(kSawRe, "^", kSawCaret);
  SetBytes(kSawRe, "[", kSawBracket);
  SetDigits(kSawCaret, kCaretDigits);
  SetDigits(kCaretDigits, kCaretDigits);
  SetDigits(kSawBracket, kBracketDigits);
  SetDigits(kBracketDigits, kBracketDigits);
  SetBytes(kBracketDigits, "]", kSawClose);
  SetBytes(kSawRe, ":", kStart);
  SetBytes(kCaretDigits, ":", kStart);
  SetBytes(kSawClose, ":", kStart);

  if (fold_russian) {
    SetByte(kInWord, kCyrillicEr, kFoldP);
    SetByte(kInWord, kCyrillicU, kFoldY);
  }
}

unsigned MakeSubjectKey(const std::uint8_t* subject, std::uint8_t* key,
                        unsigned link_length) {
  unsigned pos = 0;
  unsigned tentative = 0;  // bytes read as a possible prefix since kStart
  unsigned length = 0;
  unsigned state = kStart;
  std::uint8_t byte = subject[0];
  for (;;) {
    const std::uint8_t code = SubjectKeyTable[state][byte];
    switch (code) {
      case kStart:
        tentative = 0;
        state = kStart;
        break;
      case kSawR:
      case kSawRe:
      case kSawCaret:
      case kCaretDigits:
      case kSawBracket:
      case kBracketDigits:
      case kSawClose:
        ++tentative;
        state = code;
        break;
      case kInWord:
        // Key text is most of a subject: copy its bytes in a tight loop
        // while their cells in the kInWord row say kInWord.
        for (;;) {
          key[length++] = byte;
          if (length == link_length) return length;
          if (++pos == kSubjectLength) return length;
          byte = subject[pos];
          if (SubjectKeyTable[kInWord][byte] != kInWord) break;
        }
        state = kInWord;
        continue;
      case kAfterBlank:
        state = kAfterBlank;
        break;
      case kEmitBlank:
        key[length++] = ' ';
        // A key never ends with a blank: one that would fill it is dropped.
        if (length == link_length) return length - 1;
        state = kInWord;
        continue;  // the byte that ended the blanks is handled in kInWord
      case kFoldP:
      case kFoldY:
        key[length++] = code == kFoldP ? 'p' : 'y';
        if (length == link_length) return length;
        state = kInWord;
        break;
      case kBackUp:
        // Not a prefix: its "R" opens the key.
        pos -= tentative;
        tentative = 0;
        state = kInWord;
        byte = subject[pos];
        continue;
      default:  // kEnd
        return length;
    }
    if (++pos == kSubjectLength) return length;
    byte = subject[pos];
  }
}

bool SubjectHasReplyPrefix(const std::uint8_t* subject) {
  int at = 0;
  while (at < kSubjectLength && subject[at] == kBlank) ++at;
  auto is = [&](char a, char b) {
    return at < kSubjectLength && (subject[at] == a || subject[at] == b);
  };
  auto digits = [&] {
    const int first = at;
    while (at < kSubjectLength && subject[at] >= '0' && subject[at] <= '9') {
      ++at;
    }
    return at > first;
  };
  if (!is('R', 'r')) return false;
  ++at;
  if (!is('E', 'e')) return false;
  ++at;
  if (is('^', '^')) {
    ++at;
    if (!digits()) return false;
  } else if (is('[', '[')) {
    ++at;
    if (!digits() || !is(']', ']')) return false;
    ++at;
  }
  return is(':', ':');
}

}  // namespace skeindo
