// checklinks: checks a linked area against the chain rule as worked out by
// tools/chain_rule.h, independently of the linker.
//
// Usage: checklinks [-m] [-p] [-sN] [--msg] BEFORE AFTER
//   BEFORE  base path of the area as it was before linking (.SQD and .SQI)
//   AFTER   base path of the same area after linking (.SQD)
//   -p      Cyrillic er/u fold to Latin p/y (as skeindo -p)
//   -sN     link length N (default 15)
//   -m      check against the reply trees of skeindo -m (tools/tree_rule.h)
//   --msg   BEFORE and AFTER are the folders of a *.MSG area
//
// The linked data file must equal the old one with every message's two link
// fields set by the chain rule, byte for byte; for a *.MSG area every file
// must equal its old self with replyTo and nextReply set by the rule, and
// no file may come or go. Exit status 0 when it does, 1 when it does not, 2
// on usage or read errors.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tools/chain_rule.h"
#include "tools/msg_reader.h"
#include "tools/tree_rule.h"

namespace {

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in),
                std::istreambuf_iterator<char>());
  return true;
}

int Usage() {
  std::fputs("usage: checklinks [-m] [-p] [-sN] [--msg] BEFORE AFTER\n",
             stderr);
  return 2;
}

// The *.MSG check: every file as the rule leaves it.
int CheckMsgAreas(const std::string& before_folder,
                  const std::string& after_folder, bool trees,
                  std::size_t link_length, bool fold_russian) {
  std::map<std::string, std::string> before, after, expected;
  std::string error;
  if (!skeindo::ReadMsgFiles(before_folder, &before, &error) ||
      !skeindo::ReadMsgFiles(after_folder, &after, &error)) {
    std::fprintf(stderr, "checklinks: %s\n", error.c_str());
    return 2;
  }
  if (trees) {
    skeindo::ExpectedTreeMsgFiles(before, link_length, fold_russian, &expected);
  } else {
    skeindo::ExpectedLinkedMsgFiles(before, link_length, fold_russian,
                                    &expected);
  }
  const char* rule = trees ? "tree rule" : "chain rule";
  std::size_t wrong = 0;
  std::string first;
  for (const auto& [name, bytes] : expected) {
    const auto found = after.find(name);
    if (found == after.end() || found->second != bytes) {
      if (wrong++ == 0) first = name;
    }
  }
  for (const auto& entry : after) {
    if (expected.count(entry.first) == 0 && wrong++ == 0) first = entry.first;
  }
  if (wrong != 0) {
    std::printf("checklinks: %zu of %zu files differ from the %s, first %s\n",
                wrong, expected.size(), rule, first.c_str());
    return 1;
  }
  std::printf("checklinks: all links of %zu files agree with the %s, nothing "
              "else changed\n",
              expected.size(), rule);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool fold_russian = false;
  bool trees = false;
  bool msg = false;
  std::size_t link_length = 15;
  std::vector<std::string> bases;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-p") {
      fold_russian = true;
    } else if (arg == "-m") {
      trees = true;
    } else if (arg == "--msg") {
      msg = true;
    } else if (arg.compare(0, 2, "-s") == 0) {
      link_length = std::strtoul(arg.c_str() + 2, nullptr, 10);
      if (link_length < 1 || link_length > 72) return Usage();
    } else {
      bases.push_back(arg);
    }
  }
  if (bases.size() != 2) return Usage();
  if (msg) {
    return CheckMsgAreas(bases[0], bases[1], trees, link_length, fold_russian);
  }

  std::string before, index, after, expected, error;
  if (!ReadWholeFile(bases[0] + ".SQD", &before) ||
      !ReadWholeFile(bases[0] + ".SQI", &index) ||
      !ReadWholeFile(bases[1] + ".SQD", &after)) {
    std::fprintf(stderr, "checklinks: cannot read the areas\n");
    return 2;
  }
  const char* rule = trees ? "tree rule" : "chain rule";
  if (!(trees ? skeindo::ExpectedTreeData(before, index, link_length,
                                          fold_russian, &expected, &error)
              : skeindo::ExpectedLinkedData(before, index, link_length,
                                            fold_russian, &expected, &error))) {
    std::fprintf(stderr, "checklinks: %s\n", error.c_str());
    return 2;
  }
  if (after.size() != expected.size()) {
    std::printf("checklinks: the data file changed its size\n");
    return 1;
  }
  std::size_t wrong = 0, first_wrong = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != after[i] && wrong++ == 0) first_wrong = i;
  }
  if (wrong != 0) {
    std::printf(
        "checklinks: %zu bytes differ from the %s, first at offset %zu\n",
        wrong, rule, first_wrong);
    return 1;
  }
  std::printf("checklinks: all links agree with the %s, nothing else changed\n",
              rule);
  return 0;
}
