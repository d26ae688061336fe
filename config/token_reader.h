// Line-oriented reading of blank-separated tokens, table-driven.
#ifndef SKEINDO_CONFIG_TOKEN_READER_H_
#define SKEINDO_CONFIG_TOKEN_READER_H_

#include <cstdint>

#include "platform/file_handle.h"

namespace skeindo {

// Action codes of the token table; each is also the row of the next lookup.
enum TokenCode : std::uint8_t {
  kStore = 0,     // append the byte to the token
  kEndToken = 1,  // terminate the token, push the byte back, return 1
  kSkip = 2,      // drop the byte (blank before a token)
  kEndLine = 3,   // CR or LF consumed: return 0
  kEndInput = 4,  // no more input: return 0
};

constexpr int kTokenRows = 5;
constexpr int kTokenColumns = 257;  // 256 byte values + end of input
constexpr int kEndOfInputColumn = 256;
constexpr int kTokenBlockSize = 4096;

extern std::uint8_t TokenTable[kTokenRows][kTokenColumns];

// Fills TokenTable: blank and tab separate, CR and LF end a line, every other
// byte belongs to a token.
void InitTokenTable();

// Reads the file opened into its handle (by the owner, via OpenWithRetry) in
// 4096-byte blocks. A UTF-8 byte-order mark (EF BB BF) at the very start of
// the file is passed over.
class TokenReader : public FileHandle {
 public:
  // Stores the next token of the current line in buffer (capacity >= 2) as a
  // terminated string of at most capacity - 1 bytes and returns 1; returns 0
  // when a line end was consumed or no input is left (buffer untouched).
  int NextToken(char* buffer, int capacity);

  std::uint8_t buffer[kTokenBlockSize];
  std::uint8_t* next = buffer;
  std::uint8_t* end = buffer;
  // 0 while input remains; 1 at end of file; 3 after a read error. Owners
  // loop while bit 0 is clear.
  std::uint8_t status = 0;

 private:
  // Reads the next block into buffer and sets next and end, passing over a
  // byte-order mark at the start of the file. False when no input is left;
  // status is set then.
  bool ReadBlock();

  bool at_start = true;  // no block read yet
  // The end (1) or read error (3) met while the first block was topped up;
  // it becomes status when the block has been handed out.
  std::uint8_t pending_status = 0;
};

}  // namespace skeindo

#endif  // SKEINDO_CONFIG_TOKEN_READER_H_
