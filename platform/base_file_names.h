// The file names of a message base: a base path plus an extension that some
// tools write in upper case (NAME.SQD) and others in lower case (NAME.sqd).
//
// On systems whose names have case, both spellings are looked for, the one
// asked for first; on Windows the first look finds the file whatever its
// case, so the names there stay as they are.
#ifndef SKEINDO_PLATFORM_BASE_FILE_NAMES_H_
#define SKEINDO_PLATFORM_BASE_FILE_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace skeindo {

// One extension in both spellings, the same length, dot included.
struct ExtensionPair {
  const char* upper;
  const char* lower;
};

constexpr ExtensionPair kSquishDataExtension = {".SQD", ".sqd"};
constexpr ExtensionPair kSquishIndexExtension = {".SQI", ".sqi"};
constexpr ExtensionPair kJamHeaderExtension = {".JHR", ".jhr"};
constexpr ExtensionPair kJamTextExtension = {".JDT", ".jdt"};
constexpr ExtensionPair kJamIndexExtension = {".JDX", ".jdx"};
// A *.MSG area is its folder: the base path names it as it stands; its
// messages are the files N.MSG in it.
constexpr ExtensionPair kMsgFolderExtension = {"", ""};
constexpr ExtensionPair kMsgFileExtension = {".MSG", ".msg"};

enum class NameCase : std::uint8_t { kUpper, kLower };

// `name` holds a base path of base_length bytes with room behind it for the
// extension and a terminator. Appends the extension in the case `first` when
// a file of that name exists, else in the other case when that one exists,
// else in the case `first` (so a message about a missing base names the
// spelling asked for first). Returns the case appended.
NameCase AppendBaseExtension(char* name, std::size_t base_length,
                             const ExtensionPair& pair,
                             NameCase first = NameCase::kUpper);

// The same for a base path held as a string: returns the file name, and the
// case chosen through *chosen when it is not null.
std::string BaseFileName(const std::string& base, const ExtensionPair& pair,
                         NameCase first = NameCase::kUpper,
                         NameCase* chosen = nullptr);

// True when no file base + extension exists for any of the `count` pairs in
// either spelling: the base has not been created yet. (A tosser creates a
// base when the area's first message arrives.)
bool NoBaseFileExists(const std::string& base, const ExtensionPair* pairs,
                      std::size_t count);

}  // namespace skeindo

#endif  // SKEINDO_PLATFORM_BASE_FILE_NAMES_H_
