// checklinks: checks a linked area against the chain rule, computed here
// independently of the linker (plain string handling, no state table).
//
// Usage: checklinks [-p] [-sN] BEFORE AFTER
//   BEFORE  base path of the area as it was before linking (.SQD and .SQI)
//   AFTER   base path of the same area after linking (.SQD)
//   -p      Cyrillic er/u fold to Latin p/y (as skeindo -p)
//   -sN     link length N (default 15)
//
// Every message of an area whose subject keys are equal forms one chain in
// ascending umsgid order: the first has reply-to 0, every later one the
// umsgid of the one before; every message but the last has first-reply the
// umsgid of the one after. Besides checking those two fields of every frame,
// checklinks checks that no other byte of the data file changed. Prints a
// summary; exit status 0 when everything agrees, 1 otherwise, 2 on usage or
// read errors.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kSubjectOffset = 28 + 76;
constexpr std::size_t kSubjectLength = 72;
constexpr std::size_t kReplyToOffset = 28 + 174;
constexpr std::size_t kFirstReplyOffset = 28 + 178;

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in),
                std::istreambuf_iterator<char>());
  return true;
}

std::uint32_t Get32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return v;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of a complete reply prefix ("Re:", "Re^<digits>:", "Re[<digits>]:",
// either case of R and e) at text[at]; 0 when there is none. *ran_out tells
// whether the text ended while the bytes so far could still begin one.
std::size_t PrefixAt(const std::string& text, std::size_t at, bool* ran_out) {
  *ran_out = false;
  std::size_t i = at;
  auto end = [&]() { return i >= text.size(); };
  if (end()) return 0;
  if (text[i] != 'R' && text[i] != 'r') return 0;
  ++i;
  if (end()) return *ran_out = true, 0;
  if (text[i] != 'E' && text[i] != 'e') return 0;
  ++i;
  if (end()) return *ran_out = true, 0;
  if (text[i] == ':') return i + 1 - at;
  const char open = text[i];
  if (open != '^' && open != '[') return 0;
  ++i;
  std::size_t digits = 0;
  while (!end() && IsDigit(text[i])) ++i, ++digits;
  if (end()) return *ran_out = true, 0;
  if (digits == 0) return 0;
  if (open == '[') {
    if (text[i] != ']') return 0;
    ++i;
    if (end()) return *ran_out = true, 0;
  }
  return text[i] == ':' ? i + 1 - at : 0;
}

// The subject key by the rules, written out step by step.
std::string SubjectKey(const std::string& field, std::size_t link_length,
                       bool fold_russian) {
  const std::size_t nul = field.find('\0');
  const bool ends_with_nul = nul != std::string::npos;
  const std::string text = ends_with_nul ? field.substr(0, nul) : field;

  // Leading blanks and reply prefixes, in any mix.
  std::size_t at = 0;
  for (;;) {
    while (at < text.size() && text[at] == ' ') ++at;
    bool ran_out = false;
    const std::size_t prefix = PrefixAt(text, at, &ran_out);
    if (prefix > 0) {
      at += prefix;
      continue;
    }
    // A prefix cut off by the end of the field (no NUL) is dropped; one cut
    // off by a NUL is text.
    if (ran_out && !ends_with_nul) return std::string();
    break;
  }

  // Blank runs become one blank; blanks at the end vanish.
  std::string key;
  bool pending_blank = false;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] == ' ') {
      pending_blank = true;
      continue;
    }
    if (pending_blank) key += ' ';
    pending_blank = false;
    key += text[i];
  }
  if (fold_russian) {
    for (std::size_t i = 1; i < key.size(); ++i) {
      if (key[i] == '\xE0') key[i] = 'p';
      if (key[i] == '\xE3') key[i] = 'y';
    }
  }
  if (key.size() > link_length) key.resize(link_length);
  if (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

struct Message {
  std::uint32_t offset;
  std::uint32_t umsgid;
};

int Usage() {
  std::fputs("usage: checklinks [-p] [-sN] BEFORE AFTER\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool fold_russian = false;
  std::size_t link_length = 15;
  std::vector<std::string> bases;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-p") {
      fold_russian = true;
    } else if (arg.compare(0, 2, "-s") == 0) {
      link_length = std::strtoul(arg.c_str() + 2, nullptr, 10);
      if (link_length < 1 || link_length > 72) return Usage();
    } else {
      bases.push_back(arg);
    }
  }
  if (bases.size() != 2) return Usage();

  std::string before, index, after;
  if (!ReadWholeFile(bases[0] + ".SQD", &before) ||
      !ReadWholeFile(bases[0] + ".SQI", &index) ||
      !ReadWholeFile(bases[1] + ".SQD", &after)) {
    std::fprintf(stderr, "checklinks: cannot read the areas\n");
    return 2;
  }
  if (before.size() != after.size() || before.size() < 12) {
    std::fprintf(stderr, "checklinks: data files differ in size\n");
    return 1;
  }
  const std::uint32_t n = Get32(before, 8);
  if (index.size() < std::size_t{n} * 12) {
    std::fprintf(stderr, "checklinks: short index\n");
    return 2;
  }

  std::map<std::string, std::vector<Message>> chains;
  for (std::uint32_t i = 0; i < n; ++i) {
    const Message m = {Get32(index, 12 * std::size_t{i}),
                       Get32(index, 12 * std::size_t{i} + 4)};
    if (std::size_t{m.offset} + kFirstReplyOffset + 4 > before.size()) {
      std::fprintf(stderr, "checklinks: frame outside the data file\n");
      return 2;
    }
    const std::string field = before.substr(m.offset + kSubjectOffset,
                                            kSubjectLength);
    chains[SubjectKey(field, link_length, fold_russian)].push_back(m);
  }

  // The expected data file: the old one with every message's links set.
  std::string expected = before;
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) expected[at + i] = static_cast<char>(v >> (8 * i));
  };
  std::size_t longest = 0;
  for (auto& chain : chains) {
    std::vector<Message>& group = chain.second;
    std::sort(group.begin(), group.end(),
              [](const Message& a, const Message& b) { return a.umsgid < b.umsgid; });
    longest = std::max(longest, group.size());
    for (std::size_t k = 0; k < group.size(); ++k) {
      put32(group[k].offset + kReplyToOffset, k == 0 ? 0 : group[k - 1].umsgid);
      put32(group[k].offset + kFirstReplyOffset,
            k + 1 == group.size() ? 0 : group[k + 1].umsgid);
    }
  }

  std::size_t wrong = 0;
  std::size_t first_wrong = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != after[i]) {
      if (wrong == 0) first_wrong = i;
      ++wrong;
    }
  }
  std::printf("checklinks: %u messages, %zu chains (longest %zu): ", n,
              chains.size(), longest);
  if (wrong != 0) {
    std::printf("%zu bytes differ from the chain rule, first at offset %zu\n",
                wrong, first_wrong);
    return 1;
  }
  std::printf("all links agree, nothing else changed\n");
  return 0;
}
