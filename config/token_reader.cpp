#include "config/token_reader.h"

#include <cstring>

#include "platform/os.h"

namespace skeindo {

std::uint8_t TokenTable[kTokenRows][kTokenColumns];

namespace {

// The rows that NextToken consults; the other rows are never reached because
// their codes end the call.
constexpr int kInsideToken = kStore;
constexpr int kBeforeToken = kSkip;

void SetCell(int row, int column, TokenCode code) {
  TokenTable[row][column] = code;
}

// Blank and tab.
void SetBlanks(int row, TokenCode code) {
  SetCell(row, ' ', code);
  SetCell(row, '\t', code);
}

// CR and LF: each one ends a line of its own.
void SetLineEnds(int row, TokenCode code) {
  SetCell(row, '\r', code);
  SetCell(row, '\n', code);
}

}  // namespace

void InitTokenTable() {
  // Every byte is a token byte unless named below.
  std::memset(TokenTable, kStore, sizeof TokenTable);

  // Inside a token, whatever is not a token byte ends it.
  SetBlanks(kInsideToken, kEndToken);
  SetLineEnds(kInsideToken, kEndToken);
  SetCell(kInsideToken, kEndOfInputColumn, kEndToken);

  // Before a token, blanks are dropped and a line end ends the line.
  SetBlanks(kBeforeToken, kSkip);
  SetLineEnds(kBeforeToken, kEndLine);
  SetCell(kBeforeToken, kEndOfInputColumn, kEndInput);
}

namespace {

// The UTF-8 byte-order mark some editors (Notepad) put at the start of a
// text file. It is no part of the text.
constexpr std::uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
constexpr std::size_t kMarkSize = sizeof kByteOrderMark;

bool StartsLikeMark(const std::uint8_t* bytes, std::size_t size) {
  return std::memcmp(bytes, kByteOrderMark, size < kMarkSize ? size : kMarkSize) == 0;
}

}  // namespace

bool TokenReader::ReadBlock() {
  if (pending_status != 0) {
    status = pending_status;
    return false;
  }
  std::uint32_t got = 0;
  if (!g_os.read_file(handle, buffer, kTokenBlockSize, &got)) {
    status = 3;
    return false;
  }
  if (got == 0) {
    status = 1;
    return false;
  }
  std::size_t have = got < kTokenBlockSize ? got : kTokenBlockSize;
  next = buffer;
  if (at_start) {
    at_start = false;
    // A short first read may stop inside the mark: top the block up until
    // the mark is whole or cannot be. The end met meanwhile takes effect
    // once the bytes read are handed out.
    while (have < kMarkSize && StartsLikeMark(buffer, have)) {
      std::uint32_t more = 0;
      if (!g_os.read_file(handle, buffer + have,
                          static_cast<std::uint32_t>(kTokenBlockSize - have),
                          &more)) {
        pending_status = 3;
        break;
      }
      if (more == 0) {
        pending_status = 1;
        break;
      }
      have += more < kTokenBlockSize - have ? more : kTokenBlockSize - have;
    }
    if (have >= kMarkSize && StartsLikeMark(buffer, have)) next += kMarkSize;
  }
  end = buffer + have;
  // A file (or first block) of the mark alone: go on to what follows.
  if (next == end) return ReadBlock();
  return true;
}

int TokenReader::NextToken(char* out, int capacity) {
  if (status != 0) return 0;
  int row = kBeforeToken;
  int stored = 0;
  char* write = out;
  for (;;) {
    int symbol;
    if (next < end || ReadBlock()) {
      symbol = *next++;
    } else {
      symbol = kEndOfInputColumn;
    }
    const std::uint8_t code = TokenTable[row][symbol];
    row = code;
    switch (code) {
      case kStore:
        if (++stored < capacity) {
          *write++ = static_cast<char>(symbol);
          continue;
        }
        // The byte does not fit: it ends this token and starts the next.
        [[fallthrough]];
      case kEndToken:
        *write = '\0';
        // At the end of input there is no byte to give back; status is
        // already set, so every later call returns 0 at once.
        if (symbol != kEndOfInputColumn) --next;
        return 1;
      case kSkip:
        continue;
      default:  // kEndLine, kEndInput
        return 0;
    }
  }
}

}  // namespace skeindo
