// Reading a text file line by line through the OS table, for the husky
// configuration, whose lines keep their blanks and quotes.
#ifndef SKEINDO_CONFIG_LINE_READER_H_
#define SKEINDO_CONFIG_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_handle.h"

namespace skeindo {

// Longest line kept; the rest of a longer line is dropped.
constexpr std::size_t kMaxLineLength = 65536;

// Reads the file its owner opened into its handle (via OpenWithRetry), in
// 4096-byte blocks. A line ends at LF, at CR, or at CR LF; the line end is
// not part of the line. A read error ends the input like the end of the file.
// A UTF-8 byte-order mark at the very start of the file is passed over.
class LineReader : public FileHandle {
 public:
  // Stores the next line in *line and returns true; false when no input is
  // left (a last line without a line end still counts as a line).
  bool NextLine(std::string* line);

 private:
  // The next byte, or -1 when no input is left.
  int NextByte();

  std::uint8_t buffer_[4096];
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  bool first_line_ = true;
};

}  // namespace skeindo

#endif  // SKEINDO_CONFIG_LINE_READER_H_
