#include "tools/msg_format.h"

#include <cstring>

namespace skeindo {
namespace dotmsg {

std::string FileName(std::uint32_t number, bool lower_case) {
  return std::to_string(number) + (lower_case ? ".msg" : ".MSG");
}

std::string FilePath(const std::string& folder, std::uint32_t number,
                     bool lower_case) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + FileName(number, lower_case);
}

NameKind ClassifyName(const std::string& name, std::uint32_t* number) {
  const std::size_t n = name.size();
  if (n < 4 || name[n - 4] != '.') return NameKind::kOther;
  std::string ext = name.substr(n - 3);
  for (char& c : ext) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (ext != "MSG") return NameKind::kOther;
  const std::string stem = name.substr(0, n - 4);
  if (stem.empty() || stem[0] == '0') return NameKind::kNotNumber;
  std::uint64_t value = 0;
  for (char c : stem) {
    if (c < '0' || c > '9') return NameKind::kNotNumber;
    if (value <= kMaxNumber) value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > kMaxNumber) return NameKind::kTooLarge;
  *number = static_cast<std::uint32_t>(value);
  return NameKind::kMessage;
}

bool IsHighWaterMark(const std::string& header) {
  if (header.size() < kNameSize) return false;
  const std::size_t nul = header.find('\0');
  const std::string from =
      header.substr(kFrom, nul < kNameSize ? nul : kNameSize);
  for (const char* marker : kHighWaterFrom) {
    if (from == marker) return true;
  }
  return false;
}

}  // namespace dotmsg
}  // namespace skeindo
