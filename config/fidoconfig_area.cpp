#include "config/fidoconfig_area.h"

#include <cstring>

#include "config/area_table.h"
#include "platform/compare_no_case.h"

namespace skeindo {

namespace {

bool Is(const std::string& word, const char* name) {
  return CompareNoCase(word.c_str(), name) == 0;
}

// Applies the options from words[at] on. A quoted value runs from a word
// that opens with '"' to the first word that closes with one.
void ApplyOptions(const std::vector<std::string>& words, std::size_t at,
                  AreaOptions* options) {
  for (; at < words.size(); ++at) {
    const std::string& word = words[at];
    if (word[0] == '"') {
      if (word.size() >= 2 && word.back() == '"') continue;
      while (at + 1 < words.size() && words[at + 1].back() != '"') ++at;
      ++at;
      continue;
    }
    if (word[0] != '-') continue;
    const char* option = word.c_str() + 1;
    if (CompareNoCase(option, "b") == 0) {
      if (at + 1 >= words.size()) break;
      const std::string& type = words[++at];
      if (options->passthrough) continue;
      if (Is(type, "Squish")) {
        options->base = BaseType::kSquish;
      } else if (Is(type, "Jam")) {
        options->base = BaseType::kJam;
      } else if (Is(type, "Msg")) {
        options->base = BaseType::kMsg;
      }
    } else if (CompareNoCase(option, "pass") == 0) {
      options->passthrough = true;
    } else if (CompareNoCase(option, "nolink") == 0) {
      options->nolink = true;
    } else if (CompareNoCase(option, "link") == 0) {
      options->nolink = false;
    }
  }
}

bool LooksLikePath(const std::string& word) {
  return word.find_first_of("/\\") != std::string::npos;
}

}  // namespace

namespace {

// Defaults words from `at` on: nothing after "off...", "passthrough" first,
// then the options.
void ApplyDefaults(const std::vector<std::string>& words, std::size_t at,
                   AreaOptions* options) {
  if (at >= words.size()) return;
  const std::string& first = words[at];
  if (first.size() >= 3 &&
      CompareNoCase(first.substr(0, 3).c_str(), "off") == 0) {
    return;
  }
  if (Is(first, "passthrough")) {
    options->passthrough = true;
    ++at;
  }
  ApplyOptions(words, at, options);
}

}  // namespace

AreaOptions ParseAreaDefaults(const std::vector<std::string>& words) {
  AreaOptions options;
  options.base = BaseType::kMsg;
  ApplyDefaults(words, 0, &options);
  return options;
}

AreaOptions ParseGroupDefaults(const std::vector<std::string>& words,
                               std::size_t first, const AreaOptions& start) {
  AreaOptions options = start;
  ApplyDefaults(words, first, &options);
  return options;
}

bool ParseAreaLine(const std::vector<std::string>& words, std::size_t first,
                   const AreaOptions& defaults, std::string* tag,
                   std::string* path, AreaNoteKind* kind) {
  if (first >= words.size()) return false;
  *tag = words[first];
  if (tag->size() > 2 && tag->front() == '"' && tag->back() == '"') {
    *tag = tag->substr(1, tag->size() - 2);
  }
  path->clear();
  AreaOptions options = defaults;
  std::size_t at = first + 1;
  if (at < words.size() && Is(words[at], "Passthrough")) {
    options.passthrough = true;
    ++at;
  } else if (at < words.size() && LooksLikePath(words[at])) {
    *path = words[at++];
  } else if (!options.passthrough) {
    *kind = AreaNoteKind::kNoPath;
    return true;
  }
  ApplyOptions(words, at, &options);

  if (options.passthrough) {
    *kind = AreaNoteKind::kPassthrough;
  } else if (options.nolink) {
    *kind = AreaNoteKind::kNoLink;
  } else if (options.base == BaseType::kMsg) {
    *kind = AreaNoteKind::kMsgBase;
  } else if (tag->size() > static_cast<std::size_t>(kMaxTagLength) ||
             path->size() > static_cast<std::size_t>(kMaxPathLength)) {
    *kind = AreaNoteKind::kTooLong;
  } else {
    *kind = options.base == BaseType::kJam ? AreaNoteKind::kJam
                                           : AreaNoteKind::kSquish;
  }
  return true;
}

}  // namespace skeindo
