// The names in a *.MSG folder: which are messages, under which number, and
// the path of a message's file.
//
// A message file is named N.MSG, N the message number in decimal without a
// leading zero, 1..65535. Where names have case (POSIX) the extension is
// ".MSG" or ".msg", as for the files of the other formats; on Windows any
// case. Other names ending in the extension ("0.MSG", "007.MSG", "12a.MSG",
// "70000.MSG") are no messages and are named in the log; every other name
// (lastread, ...) is passed over without a word.
#ifndef SKEINDO_LINKING_MSG_MSG_NAMES_H_
#define SKEINDO_LINKING_MSG_MSG_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace skeindo {

enum class MsgName : std::uint8_t {
  kOther,      // not a message file: passed over
  kMessage,    // *number and *lower are set
  kNoNumber,   // the extension, but no message number before it
  kPastLimit,  // a number past 65535
};

// Reads one name of the folder.
MsgName ParseMsgFileName(const char* name, std::uint32_t* number,
                         bool* lower);

// What one listing found: for each number the spellings seen (kUpperSeen,
// kLowerSeen), and the names left out, sorted.
constexpr std::uint8_t kUpperSeen = 1;
constexpr std::uint8_t kLowerSeen = 2;
struct MsgListing {
  std::vector<std::uint8_t> found;  // 65536 entries, by number
  std::vector<std::string> no_number;
  std::vector<std::string> past_limit;
};

// Lists the folder once (g_os.list_folder). 0, or the error code of the
// listing.
std::uint32_t ListMsgFolder(const char* folder, MsgListing* listing);

// Room for a message path: the folder, a separator, "65535.MSG" and the
// terminator.
constexpr std::size_t kMsgNameRoom = sizeof "/65535.MSG";

// The path of a message file: the folder's prefix (the folder and a
// separator unless it ends in one), then the name.
struct MsgPaths {
  std::string prefix;
  std::vector<char> path;  // prefix, then room for the name
};
void StartMsgPaths(const char* folder, MsgPaths* paths);
const char* MsgPath(MsgPaths* paths, std::uint32_t number, bool lower);

}  // namespace skeindo

#endif  // SKEINDO_LINKING_MSG_MSG_NAMES_H_
