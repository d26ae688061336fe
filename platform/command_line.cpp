// The Windows command-line rules, used to rebuild and split command lines on
// platforms that pass arguments already split.
#include <string>
#include <vector>

#include "platform/os.h"

namespace skeindo {

void SplitCommandLine(const char* line, std::vector<std::string>* words,
                      std::vector<bool>* quoted) {
  words->clear();
  if (quoted != nullptr) quoted->clear();
  const char* p = line;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') return;
    std::string word;
    bool had_quote = false;
    bool in_quotes = false;
    while (*p != '\0' && (in_quotes || (*p != ' ' && *p != '\t'))) {
      if (*p == '\\') {
        std::size_t slashes = 0;
        while (*p == '\\') {
          ++slashes;
          ++p;
        }
        if (*p == '"') {
          word.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            word += '"';
            ++p;
          }
          // An even count leaves the quote to be handled below.
        } else {
          word.append(slashes, '\\');
        }
        continue;
      }
      if (*p == '"') {
        had_quote = true;
        if (in_quotes && p[1] == '"') {
          // "" inside a quoted group is a literal quote.
          word += '"';
          p += 2;
          continue;
        }
        in_quotes = !in_quotes;
        ++p;
        continue;
      }
      word += *p++;
    }
    words->push_back(word);
    if (quoted != nullptr) quoted->push_back(had_quote);
  }
}

std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() &&
      argument.find_first_of(" \t\"") == std::string::npos) {
    return argument;
  }
  std::string out = "\"";
  std::size_t slashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    if (c == '"') {
      out.append(slashes * 2 + 1, '\\');
    } else {
      out.append(slashes, '\\');
    }
    slashes = 0;
    out += c;
  }
  // Backslashes before the closing quote are doubled so it stays a quote.
  out.append(slashes * 2, '\\');
  out += '"';
  return out;
}

}  // namespace skeindo
