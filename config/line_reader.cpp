#include "config/line_reader.h"

#include "platform/os.h"

namespace skeindo {

int LineReader::NextByte() {
  if (next_ == end_) {
    if (ended_) return -1;
    std::uint32_t got = 0;
    if (!g_os.read_file(handle, buffer_, sizeof buffer_, &got) || got == 0 ||
        got > sizeof buffer_) {
      ended_ = true;
      return -1;
    }
    next_ = 0;
    end_ = got;
  }
  return buffer_[next_++];
}

bool LineReader::NextLine(std::string* line) {
  line->clear();
  int byte = NextByte();
  if (byte < 0) return false;
  while (byte >= 0 && byte != '\n' && byte != '\r') {
    if (line->size() < kMaxLineLength) line->push_back(static_cast<char>(byte));
    byte = NextByte();
  }
  // A UTF-8 byte-order mark (Notepad writes one) is no part of the text.
  if (first_line_) {
    first_line_ = false;
    if (line->compare(0, 3, "\xEF\xBB\xBF") == 0) line->erase(0, 3);
  }
  // CR LF is one line end: drop the LF that follows a CR.
  if (byte == '\r') {
    const int after = NextByte();
    if (after >= 0 && after != '\n') --next_;
  }
  return true;
}

}  // namespace skeindo
