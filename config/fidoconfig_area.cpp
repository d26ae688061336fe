#include "config/fidoconfig_area.h"

#include <cstring>

#include "config/area_table.h"
#include "platform/compare_no_case.h"

namespace skeindo {

namespace {

bool Is(const std::string& word, const char* name) {
  return CompareNoCase(word.c_str(), name) == 0;
}

// Options whose value is the next word, whatever that word is.
constexpr const char* kValueOptions[] = {
    "p",      "$m",        "a",           "lr",   "lw", "tooold",
    "toonew", "dupecheck", "dupehistory", "scan", "g",
};

bool TakesValue(const char* option) {
  for (const char* name : kValueOptions) {
    if (CompareNoCase(option, name) == 0) return true;
  }
  return false;
}

// The index of the last word of the description that starts at words[at]:
// a run from a word opening with '"' to the first word that closes with one
// (a lone '"' opens only), else the one word.
std::size_t DescriptionEnd(const std::vector<std::string>& words,
                           std::size_t at) {
  if (words[at][0] != '"') return at;
  std::size_t last = at;
  bool first = true;
  for (; last < words.size(); ++last) {
    const std::string& word = words[last];
    const bool opens_alone = first && word.size() == 1;
    first = false;
    if (!opens_alone && word.back() == '"') return last;
  }
  return words.size() - 1;
}

// Applies the options from words[at] on. On a defaults line (`defaults`)
// the word "passthrough" makes the area passthrough wherever it stands.
void ApplyOptions(const std::vector<std::string>& words, std::size_t at,
                  bool defaults, AreaOptions* options) {
  for (; at < words.size(); ++at) {
    const std::string& word = words[at];
    if (word[0] == '"') {
      at = DescriptionEnd(words, at);
      continue;
    }
    if (defaults && Is(word, "passthrough")) {
      options->passthrough = true;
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
    } else if (CompareNoCase(option, "d") == 0) {
      // The description is the next word, whatever it is ("-d -nolink"
      // describes the area, it does not mark it), or a quoted run of words.
      if (at + 1 < words.size()) at = DescriptionEnd(words, at + 1);
    } else if (TakesValue(option)) {
      ++at;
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

// Defaults words from `at` on: nothing after "off...", else the options, and
// "passthrough" anywhere among them.
void ApplyDefaults(const std::vector<std::string>& words, std::size_t at,
                   AreaOptions* options) {
  if (at >= words.size()) return;
  const std::string& first = words[at];
  if (first.size() >= 3 &&
      CompareNoCase(first.substr(0, 3).c_str(), "off") == 0) {
    return;
  }
  ApplyOptions(words, at, true, options);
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
  ApplyOptions(words, at, false, &options);

  if (options.passthrough) {
    *kind = AreaNoteKind::kPassthrough;
  } else if (options.nolink) {
    *kind = AreaNoteKind::kNoLink;
  } else if (tag->size() > static_cast<std::size_t>(kMaxTagLength) ||
             path->size() > static_cast<std::size_t>(kMaxPathLength)) {
    *kind = AreaNoteKind::kTooLong;
  } else if (options.base == BaseType::kMsg) {
    *kind = AreaNoteKind::kMsg;
  } else {
    *kind = options.base == BaseType::kJam ? AreaNoteKind::kJam
                                           : AreaNoteKind::kSquish;
  }
  return true;
}

}  // namespace skeindo
