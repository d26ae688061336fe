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

int TokenReader::NextToken(char* out, int capacity) {
  if (status != 0) return 0;
  int row = kBeforeToken;
  int stored = 0;
  char* write = out;
  for (;;) {
    int symbol;
    if (next < end) {
      symbol = *next++;
    } else {
      std::uint32_t got = 0;
      if (!g_os.read_file(handle, buffer, kTokenBlockSize, &got)) {
        status = 3;
        symbol = kEndOfInputColumn;
      } else if (got == 0) {
        status = 1;
        symbol = kEndOfInputColumn;
      } else {
        next = buffer;
        end = buffer + (got < kTokenBlockSize ? got : kTokenBlockSize);
        symbol = *next++;
      }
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
