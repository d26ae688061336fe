#include "platform/base_file_names.h"

#include <cstring>
#include <vector>

#include "platform/os.h"

namespace skeindo {

namespace {

const char* Spelling(const ExtensionPair& pair, NameCase which) {
  return which == NameCase::kUpper ? pair.upper : pair.lower;
}

NameCase Other(NameCase which) {
  return which == NameCase::kUpper ? NameCase::kLower : NameCase::kUpper;
}

}  // namespace

NameCase AppendBaseExtension(char* name, std::size_t base_length,
                             const ExtensionPair& pair, NameCase first) {
  char* extension = name + base_length;
  const std::size_t size = std::strlen(pair.upper) + 1;
  std::memcpy(extension, Spelling(pair, first), size);
  if (g_os.path_exists(name)) return first;
  const NameCase second = Other(first);
  std::memcpy(extension, Spelling(pair, second), size);
  if (g_os.path_exists(name)) return second;
  std::memcpy(extension, Spelling(pair, first), size);
  return first;
}

std::string BaseFileName(const std::string& base, const ExtensionPair& pair,
                         NameCase first, NameCase* chosen) {
  std::vector<char> name(base.size() + std::strlen(pair.upper) + 1);
  std::memcpy(name.data(), base.data(), base.size());
  const NameCase which =
      AppendBaseExtension(name.data(), base.size(), pair, first);
  if (chosen != nullptr) *chosen = which;
  return std::string(name.data());
}

bool NoBaseFileExists(const std::string& base, const ExtensionPair* pairs,
                      std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    for (const char* spelling : {pairs[i].upper, pairs[i].lower}) {
      if (g_os.path_exists((base + spelling).c_str())) return false;
    }
  }
  return true;
}

}  // namespace skeindo
