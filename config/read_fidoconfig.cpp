#include "config/read_fidoconfig.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/area_notes.h"
#include "config/area_table.h"
#include "config/fidoconfig_area.h"
#include "config/fidoconfig_pattern.h"
#include "config/fidoconfig_text.h"
#include "config/include_chain.h"
#include "config/line_reader.h"
#include "platform/compare_no_case.h"
#include "platform/open_with_retry.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "report/report.h"

namespace skeindo {

HuskySettings g_husky_settings;

namespace {

// One open "if": whether its branch at hand is taken, whether "else" was
// seen, and whether any branch of it was taken yet.
struct Condition {
  bool taken;
  bool in_else;
  bool was_taken;
};

// "AreaGroup <name> <patterns>": an echo area whose tag matches one of the
// patterns takes the group's defaults in place of EchoAreaDefaults: those an
// "AreaGroupDefaults <name>" line gave it, or none at all (a Squish base,
// nothing else set) while it has no such line.
struct AreaGroup {
  std::string name;
  std::vector<std::string> patterns;
  AreaOptions defaults;
};

// What lives across the files of one reading.
struct Reading {
  FidoVariables variables;
  char comment_char = kDefaultCommentChar;
  std::vector<Condition> conditions;
  AreaOptions echo_defaults;
  AreaOptions local_defaults;
  bool local_defaults_given = false;
  std::vector<AreaGroup> groups;  // in the order of their first line
};

bool Taken(const Reading& reading) {
  for (const Condition& c : reading.conditions) {
    if (!c.taken) return false;
  }
  return true;
}

bool Is(const std::string& word, const char* keyword) {
  return CompareNoCase(word.c_str(), keyword) == 0;
}

[[noreturn]] void OutOfMemory() {
  Report(1, "! Not enough memory\n");
  ReleaseAreaTable();
  std::exit(2);
}

AreaGroup* FindGroup(const std::string& name, Reading* reading) {
  for (AreaGroup& group : reading->groups) {
    if (Is(group.name, name.c_str())) return &group;
  }
  return nullptr;
}

// The defaults an EchoArea line takes: those of the first group, in the
// order of their first lines, with a pattern that matches its tag, else
// `defaults`. The tag is matched as written, double quotes and all, as the
// tosser matches it.
const AreaOptions& DefaultsFor(const std::vector<std::string>& words,
                               const AreaOptions& defaults,
                               const Reading& reading) {
  if (words.size() < 2) return defaults;
  const std::string& tag = words[1];
  for (const AreaGroup& group : reading.groups) {
    for (const std::string& pattern : group.patterns) {
      if (MatchWildcard(pattern.c_str(), tag.c_str())) return group.defaults;
    }
  }
  return defaults;
}

// The patterns of an AreaGroup line: its words after the name, each split
// further at commas ("ru.*,su.*").
void AddPatterns(const std::vector<std::string>& words, AreaGroup* group) {
  for (std::size_t at = 2; at < words.size(); ++at) {
    const std::string& word = words[at];
    std::size_t from = 0;
    while (from <= word.size()) {
      std::size_t comma = word.find(',', from);
      if (comma == std::string::npos) comma = word.size();
      if (comma > from)
        group->patterns.push_back(word.substr(from, comma - from));
      from = comma + 1;
    }
  }
}

std::uint8_t BaseFormatOf(AreaNoteKind kind) {
  switch (kind) {
    case AreaNoteKind::kJam:
      return kJamBase;
    case AreaNoteKind::kMsg:
      return kMsgBase;
    default:
      return kSquishBase;
  }
}

// An area line: echo and local areas, and netmail areas (`netmail`).
void AreaLine(const std::vector<std::string>& words,
              const AreaOptions& defaults, bool netmail = false) {
  std::string tag, path;
  AreaNoteKind kind = AreaNoteKind::kSquish;
  if (!ParseAreaLine(words, 1, defaults, &tag, &path, &kind)) return;
  if (kind == AreaNoteKind::kSquish || kind == AreaNoteKind::kJam ||
      kind == AreaNoteKind::kMsg) {
    const std::uint8_t format = static_cast<std::uint8_t>(
        BaseFormatOf(kind) | (netmail ? kNetmailArea : 0));
    AreaEntry* entry =
        NewAreaEntry(tag.c_str(), path.c_str(), kOwnLinkType, format);
    if (entry == nullptr) OutOfMemory();
    if (!AppendArea(entry)) {
      FreeAreaEntry(entry);
      OutOfMemory();
    }
  }
  g_area_notes.push_back({tag, path, kind, netmail});
}

void LogFileDirLine(const std::string& line) {
  std::string folder = Unquoted(RestOfLine(line));
  if (folder.empty()) return;
  const char last = folder.back();
  if (last != '/' && last != '\\') folder += PathSeparator();
  folder += kHuskyLogName;
  // A path too long for LogPath is ignored whole: cut, it would name some
  // other file.
  if (folder.size() <= static_cast<std::size_t>(kMaxLogPath)) {
    std::memcpy(g_settings.LogPath, folder.c_str(), folder.size() + 1);
  }
}

void LinkWithImportLogLine(const std::string& value) {
  if (Is(value, "yes")) {
    g_husky_settings.import_log_use = ImportLogUse::kYes;
  } else if (Is(value, "kill")) {
    g_husky_settings.import_log_use = ImportLogUse::kKill;
  } else if (Is(value, "no")) {
    g_husky_settings.import_log_use = ImportLogUse::kNo;
  }
}

// "set NAME=value": a value in double quotes ends at the next quote that no
// backslash precedes; an empty value removes the variable.
void SetLine(const std::string& rest, Reading* reading) {
  const std::size_t equals = rest.find('=');
  if (equals == std::string::npos) return;
  const std::string name = Trimmed(rest.substr(0, equals));
  if (name.empty()) return;
  std::size_t from = equals + 1;
  while (from < rest.size() && (rest[from] == ' ' || rest[from] == '\t')) {
    ++from;
  }
  std::string value = rest.substr(from);
  if (!value.empty() && value[0] == '"') {
    std::size_t close = 1;
    while (close < value.size() &&
           !(value[close] == '"' && value[close - 1] != '\\')) {
      ++close;
    }
    value = value.substr(1, close - 1);
  }
  reading->variables.Set(name, value);
}

bool ReadFile(const char* path, const IncludeChain* outer, Reading* reading);

// One logical line: conditionals first, as they count in skipped parts too.
void Line(std::string line, const IncludeChain* file, Reading* reading) {
  StripComment(&line, reading->comment_char);
  if (line.empty()) return;
  const std::string keyword = line.substr(0, line.find_first_of(" \t"));
  std::vector<Condition>& conditions = reading->conditions;

  if (Is(keyword, "if")) {
    const bool taken = EvaluateCondition(
        RestOfLine(ExpandVariables(line, reading->variables)));
    conditions.push_back({taken, false, taken});
    return;
  }
  if (Is(keyword, "ifdef") || Is(keyword, "ifndef")) {
    const std::string name =
        RestOfLine(ExpandVariables(line, reading->variables));
    if (name.empty()) return;
    std::string value;
    bool taken = reading->variables.Get(name, &value);
    if (Is(keyword, "ifndef")) taken = !taken;
    conditions.push_back({taken, false, taken});
    return;
  }
  if (Is(keyword, "elseif") || Is(keyword, "elif")) {
    if (conditions.empty() || conditions.back().in_else) return;
    Condition& c = conditions.back();
    if (c.was_taken) {
      c.taken = false;
    } else {
      c.taken = c.was_taken = EvaluateCondition(
          RestOfLine(ExpandVariables(line, reading->variables)));
    }
    return;
  }
  if (Is(keyword, "else")) {
    if (conditions.empty() || conditions.back().in_else) return;
    conditions.back().in_else = true;
    conditions.back().taken = !conditions.back().was_taken;
    return;
  }
  if (Is(keyword, "endif")) {
    if (!conditions.empty()) conditions.pop_back();
    return;
  }
  if (!Taken(*reading)) return;

  line = ExpandVariables(line, reading->variables);
  const std::vector<std::string> words = SplitWords(line);
  if (words.empty()) return;
  const std::string& word = words[0];
  if (Is(word, "set")) {
    // The words after "set", blanks kept.
    std::size_t at = line.find_first_of(" \t");
    if (at != std::string::npos) SetLine(line.substr(at + 1), reading);
  } else if (Is(word, "include")) {
    const std::string path = RestOfLine(line);
    if (!path.empty() && MayInclude(path.c_str(), file)) {
      ReadFile(path.c_str(), file, reading);
    }
  } else if (Is(word, "CommentChar")) {
    const std::string value = RestOfLine(line);
    if (!value.empty() && value[0] != '\0' &&
        std::strchr(kCommentChars, value[0]) != nullptr) {
      reading->variables.ChangeCommentChar(reading->comment_char, value[0]);
      reading->comment_char = value[0];
    }
  } else if (Is(word, "EchoArea")) {
    AreaLine(words, DefaultsFor(words, reading->echo_defaults, *reading));
  } else if (Is(word, "LocalArea")) {
    // Neither EchoAreaDefaults nor the groups reach a LocalArea line.
    AreaLine(words, reading->local_defaults_given ? reading->local_defaults
                                                  : AreaOptions());
  } else if (Is(word, "AreaGroup")) {
    if (words.size() >= 3) {
      AreaGroup* group = FindGroup(words[1], reading);
      if (group == nullptr) {
        reading->groups.emplace_back();
        group = &reading->groups.back();
        group->name = words[1];
      }
      AddPatterns(words, group);
    }
  } else if (Is(word, "AreaGroupDefaults")) {
    AreaGroup* group =
        words.size() >= 3 ? FindGroup(words[1], reading) : nullptr;
    if (group != nullptr) {
      group->defaults = ParseGroupDefaults(words, 2, reading->echo_defaults);
    }
  } else if (Is(word, "EchoAreaDefaults")) {
    reading->echo_defaults = ParseAreaDefaults(
        std::vector<std::string>(words.begin() + 1, words.end()));
  } else if (Is(word, "LocalAreaDefaults")) {
    reading->local_defaults = ParseAreaDefaults(
        std::vector<std::string>(words.begin() + 1, words.end()));
    reading->local_defaults_given = true;
  } else if (Is(word, "NetmailArea") || Is(word, "NetArea")) {
    // Netmail areas take no defaults and belong to no group: without -b
    // they are Squish, as for the husky library.
    AreaLine(words, AreaOptions(), true);
  } else if (Is(word, "BadArea") || Is(word, "DupeArea")) {
    if (words.size() >= 2) {
      g_area_notes.push_back({words[1], words.size() >= 3 ? words[2] : "",
                              AreaNoteKind::kBadOrDupe});
    }
  } else if (Is(word, "LogFileDir")) {
    LogFileDirLine(line);
  } else if (Is(word, "ImportLog")) {
    g_husky_settings.import_log = Unquoted(RestOfLine(line));
  } else if (Is(word, "LinkWithImportLog")) {
    if (words.size() >= 2) LinkWithImportLogLine(words[1]);
  }
}

// A NUL byte has no place in a text file; what follows it on its line would
// be cut off every name it reached anyway, so the line ends there.
void EndAtNul(std::string* line) {
  const std::size_t at = line->find('\0');
  if (at != std::string::npos) line->resize(at);
}

bool ReadFile(const char* path, const IncludeChain* outer, Reading* reading) {
  const IncludeChain file = {path, outer,
                             outer == nullptr ? 0 : outer->depth + 1};
  LineReader reader;
  const std::uint32_t code = OpenWithRetry(path, FileAccess::kRead, &reader);
  if (code != 0) {
    Report(1, "! Cannot open file %s (%u)\n", path, code);
    return false;
  }
  std::string line, more;
  while (reader.NextLine(&line)) {
    EndAtNul(&line);
    while (JoinsNextLine(&line) && reader.NextLine(&more)) {
      EndAtNul(&more);
      if (line.size() < kMaxLineLength) line += more;
    }
    Line(line, &file, reading);
  }
  return true;
}

}  // namespace

bool ReadFidoConfig(const char* path) {
  g_husky_settings = HuskySettings();
  g_area_notes.clear();
  Reading reading;
  return ReadFile(path, nullptr, &reading);
}

}  // namespace skeindo
