#include "tools/manifest.h"

#include <cstdio>
#include <cstdlib>

namespace skeindo {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseNumber(const std::string& text, std::uint64_t limit,
                 std::uint64_t* value) {
  if (text.empty()) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  const int base =
      text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')
          ? 16
          : 10;
  if (text[0] == '-' || text[0] == '+') return false;
  const unsigned long long v = std::strtoull(begin, &end, base);
  if (*end != '\0' || v > limit) return false;
  *value = v;
  return true;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

std::string EscapeBytes(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c == '\\') {
      text += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  return text;
}

bool UnescapeBytes(const std::string& text, std::string* bytes) {
  bytes->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *bytes += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      *bytes += '\\';
      ++i;
      continue;
    }
    if (i + 3 < text.size() && text[i + 1] == 'x' &&
        HexValue(text[i + 2]) >= 0 && HexValue(text[i + 3]) >= 0) {
      *bytes += static_cast<char>(HexValue(text[i + 2]) * 16 +
                                  HexValue(text[i + 3]));
      i += 3;
      continue;
    }
    return false;
  }
  return true;
}

std::string FillerText(std::size_t length, std::uint32_t seed) {
  static const char* const kWords[] = {
      "the",   "point", "node",  "echo",  "mail",  "areas", "tosser",
      "sysop", "bink",  "fido",  "net",   "zone",  "poll",  "packet",
      "hub",   "reply", "quote", "tear",  "line",  "origin"};
  std::string text;
  std::uint32_t state = seed * 2654435761u + 1;
  while (text.size() < length) {
    state = state * 1103515245u + 12345u;
    text += kWords[(state >> 16) % (sizeof kWords / sizeof kWords[0])];
    text += (state >> 8) % 9 == 0 ? "\r" : " ";
  }
  text.resize(length);
  return text;
}

bool ReadManifest(std::istream& in, std::vector<SquishMessage>* messages,
                  std::string* error, std::size_t max_subject) {
  messages->clear();
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = SplitTabs(line);
    const std::string where = "line " + std::to_string(number) + ": ";
    if (fields.size() < 4 || fields.size() > 8 || fields.size() == 6) {
      *error = where + "expected 4, 5, 7 or 8 tab-separated fields";
      return false;
    }
    SquishMessage m;
    std::uint64_t v = 0;
    if (!ParseNumber(fields[0], 0xFFFFFFFFu, &v)) {
      *error = where + "bad umsgid";
      return false;
    }
    m.umsgid = static_cast<std::uint32_t>(v);
    if (!UnescapeBytes(fields[1], &m.subject)) {
      *error = where + "bad escape in subject";
      return false;
    }
    if (m.subject.size() > max_subject) {
      *error = where + "subject longer than " + std::to_string(max_subject) +
               " bytes";
      return false;
    }
    if (!ParseNumber(fields[2], 0xFFFFFFFFu, &v)) {
      *error = where + "bad reply-to";
      return false;
    }
    m.reply_to = static_cast<std::uint32_t>(v);
    if (!ParseNumber(fields[3], 0xFFFFFFFFu, &v)) {
      *error = where + "bad first-reply";
      return false;
    }
    m.first_reply = static_cast<std::uint32_t>(v);
    if (fields.size() >= 5) {
      if (!ParseNumber(fields[4], 1u << 24, &v)) {
        *error = where + "bad body length";
        return false;
      }
      m.body = FillerText(static_cast<std::size_t>(v), m.umsgid);
    }
    if (fields.size() >= 7) {
      if (fields[5] == "-") {
        m.omit_msgid = true;
      } else if (!UnescapeBytes(fields[5], &m.msgid)) {
        *error = where + "bad escape in msgid";
        return false;
      }
      if (!UnescapeBytes(fields[6], &m.reply)) {
        *error = where + "bad escape in reply";
        return false;
      }
    }
    if (fields.size() == 8 && !fields[7].empty()) {
      if (fields[7] == "-") {
        m.true_parent = kParentElsewhere;
      } else if (!ParseNumber(fields[7], 0x7FFFFFFFu, &v)) {
        *error = where + "bad parent";
        return false;
      } else {
        m.true_parent = v == 0 ? kNewTopic : static_cast<std::uint32_t>(v);
      }
    }
    messages->push_back(std::move(m));
  }
  return true;
}

void WriteManifest(std::ostream& out,
                   const std::vector<SquishMessage>& messages) {
  bool kludges = false, parents = false;
  for (const SquishMessage& m : messages) {
    if (m.omit_msgid || !m.msgid.empty() || !m.reply.empty()) kludges = true;
    if (m.true_parent != 0) parents = kludges = true;
  }
  for (const SquishMessage& m : messages) {
    // The NUL padding of the field is dropped; NUL bytes followed by more
    // bytes are kept.
    std::string subject = m.subject;
    while (!subject.empty() && subject.back() == '\0') subject.pop_back();
    out << m.umsgid << '\t' << EscapeBytes(subject) << '\t' << m.reply_to
        << '\t' << m.first_reply;
    if (kludges) {
      out << '\t' << m.body.size() << '\t'
          << (m.omit_msgid ? "-" : EscapeBytes(m.msgid)) << '\t'
          << EscapeBytes(m.reply);
    }
    if (parents) {
      out << '\t';
      if (m.true_parent == kNewTopic) {
        out << '0';
      } else if (m.true_parent == kParentElsewhere) {
        out << '-';
      } else if (m.true_parent != 0) {
        out << m.true_parent;
      }
    }
    out << '\n';
  }
}

}  // namespace skeindo
