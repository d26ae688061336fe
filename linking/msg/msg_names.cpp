/*
 * Turns folder entries into a table indexed by message number, and numbers back into file paths.
 * Each listed name is parsed in a callback that marks the table, queues the name for the log or
 * passes it over. Paths share one buffer: StartMsgPaths must lay down the prefix before MsgPath
 * writes a name behind it, and each MsgPath call overwrites the previous result.
 */
#include "linking/msg/msg_names.h"

#include <algorithm>
#include <cstring>

#include "linking/msg/msg_fields.h"
#include "platform/base_file_names.h"
#include "platform/compare_no_case.h"
#include "platform/os.h"

namespace skeindo {

namespace {

constexpr std::size_t kExtensionLength = 4;  // ".MSG"
constexpr std::size_t kMaxDigits = 5;        // 65535

void CollectName(void* context, const char* name) {
  auto* listing = static_cast<MsgListing*>(context);
  std::uint32_t number = 0;
  bool lower = false;
  switch (ParseMsgFileName(name, &number, &lower)) {
    case MsgName::kOther:
      break;
    case MsgName::kMessage:
      // Spellings are ORed, so 5.MSG and 5.msg together leave 3 in found[5] and count as one
      // number.
      listing->found[number] |= lower ? kLowerSeen : kUpperSeen;
      break;
    case MsgName::kNoNumber:
      listing->no_number.push_back(name);
      break;
    case MsgName::kPastLimit:
      listing->past_limit.push_back(name);
      break;
  }
}

}  // namespace

MsgName ParseMsgFileName(const char* name, std::uint32_t* number,
                         bool* lower) {
  const std::size_t length = std::strlen(name);
  if (length < kExtensionLength) return MsgName::kOther;
  const std::size_t stem = length - kExtensionLength;
  const char* extension = name + stem;
  if (std::strcmp(extension, kMsgFileExtension.lower) == 0) {
    *lower = true;
  } else if (std::strcmp(extension, kMsgFileExtension.upper) == 0 ||
             (!NamesHaveCase() &&
              CompareNoCase(extension, kMsgFileExtension.lower) == 0)) {
    *lower = false;
  } else {
    return MsgName::kOther;
  }
  // An empty stem and a leading zero are refused here, so 0 never gets through as a number.
  if (stem == 0 || name[0] == '0') return MsgName::kNoNumber;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < stem; ++i) {
    if (name[i] < '0' || name[i] > '9') return MsgName::kNoNumber;
    // Six digits are enough to exceed the limit and cannot overflow. Later characters are still
    // checked: 1234567.MSG is past the limit, while 1234567x.MSG has no number.
    if (i < kMaxDigits + 1) value = value * 10 + static_cast<unsigned>(name[i] - '0');
  }
  if (stem > kMaxDigits || value > kMaxMsgNumber) return MsgName::kPastLimit;
  *number = value;
  return MsgName::kMessage;
}

std::uint32_t ListMsgFolder(const char* folder, MsgListing* listing) {
  listing->found.assign(kMaxMsgNumber + 1, 0);
  listing->no_number.clear();
  listing->past_limit.clear();
  const std::uint32_t code = g_os.list_folder(folder, CollectName, listing);
  // The system lists in any order; the log names them sorted.
  std::sort(listing->no_number.begin(), listing->no_number.end());
  std::sort(listing->past_limit.begin(), listing->past_limit.end());
  return code;
}

void StartMsgPaths(const char* folder, MsgPaths* paths) {
  paths->prefix = folder;
  const char last = paths->prefix.empty() ? '\0' : paths->prefix.back();
  // An empty folder stays an empty prefix; a separator added to it would make the path start at
  // the root.
  if (last != '/' && last != '\\' && !paths->prefix.empty()) {
    paths->prefix += PathSeparator();
  }
  paths->path.assign(paths->prefix.size() + kMsgNameRoom, '\0');
  std::memcpy(paths->path.data(), paths->prefix.data(), paths->prefix.size());
}

const char* MsgPath(MsgPaths* paths, std::uint32_t number, bool lower) {
  char* name = paths->path.data() + paths->prefix.size();
  char digits[kMaxDigits + 1];
  std::size_t count = 0;
  do {
    // Digits come out lowest first, 120 as 0, 2, 1, and are reversed into place below.
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0 && count < kMaxDigits);
  for (std::size_t i = 0; i < count; ++i) name[i] = digits[count - 1 - i];
  // The extra byte is the terminator, which cuts off the tail of a longer name left by an earlier
  // call.
  std::memcpy(name + count,
              lower ? kMsgFileExtension.lower : kMsgFileExtension.upper,
              kExtensionLength + 1);
  return paths->path.data();
}

}  // namespace skeindo
