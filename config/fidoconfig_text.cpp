#include "config/fidoconfig_text.h"

#include <cstring>

#include "config/fidoconfig_pattern.h"
#include "platform/compare_no_case.h"
#include "platform/os.h"

namespace skeindo {

namespace {

// The module name of the tosser that fills the bases, so that the parts of
// the configuration it reads ("if [module]==hpt") are the parts read here.
constexpr char kModuleName[] = "hpt";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

}  // namespace

std::string Trimmed(const std::string& text) {
  std::size_t from = 0;
  std::size_t to = text.size();
  while (from < to && IsSpace(text[from])) ++from;
  while (to > from && IsSpace(text[to - 1])) --to;
  return text.substr(from, to - from);
}

bool JoinsNextLine(std::string* line) {
  const std::size_t n = line->size();
  if (n < 2 || (*line)[n - 1] != '\\' || (*line)[n - 2] != ' ') return false;
  line->pop_back();
  return true;
}

void StripComment(std::string* line, char comment_char) {
  std::size_t from = 0;
  while (from < line->size() && IsBlank((*line)[from])) ++from;
  line->erase(0, from);
  if (line->empty()) return;
  if ((*line)[0] == comment_char) {
    line->clear();
    return;
  }
  for (std::size_t at = 1; at < line->size(); ++at) {
    if ((*line)[at] != comment_char || !IsBlank((*line)[at - 1])) continue;
    if (at + 1 == line->size() || IsSpace((*line)[at + 1])) {
      line->erase(at);
      break;
    }
  }
  while (!line->empty() && IsSpace(line->back())) line->pop_back();
}

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    const std::size_t from = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    if (at > from) words.push_back(line.substr(from, at - from));
  }
  return words;
}

std::string RestOfLine(const std::string& line) {
  std::size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  while (at < line.size() && !IsBlank(line[at])) ++at;
  return Trimmed(line.substr(at));
}

std::string Unquoted(const std::string& value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

FidoVariables::FidoVariables() {
  Set("OS", HuskyOsName());
  Set("module", kModuleName);
  for (const char* escape : {"[", "`", "\"", "'"}) Set(escape, escape);
  const char comment[2] = {kDefaultCommentChar, '\0'};
  Set(comment, comment);
}

void FidoVariables::Set(const std::string& name, const std::string& value) {
  for (auto it = values_.begin(); it != values_.end(); ++it) {
    if (CompareNoCase(it->first.c_str(), name.c_str()) == 0) {
      values_.erase(it);
      break;
    }
  }
  if (!value.empty()) values_.emplace_back(name, value);
}

bool FidoVariables::Get(const std::string& name, std::string* value) const {
  for (const auto& entry : values_) {
    if (CompareNoCase(entry.first.c_str(), name.c_str()) == 0) {
      *value = entry.second;
      return true;
    }
  }
  return g_os.get_environment(name.c_str(), value);
}

void FidoVariables::ChangeCommentChar(char old_char, char new_char) {
  const char old_name[2] = {old_char, '\0'};
  const char new_name[2] = {new_char, '\0'};
  Set(old_name, "");
  Set(new_name, new_name);
}

std::string ExpandVariables(const std::string& line,
                            const FidoVariables& variables) {
  std::string out;
  out.reserve(line.size());
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t open = line.find('[', at);
    if (open == std::string::npos) break;
    // The name runs to the next ']', which may itself follow a '['.
    const std::size_t close = line.find(']', open + 1);
    if (close == std::string::npos) break;
    out.append(line, at, open - at);
    std::string value;
    if (variables.Get(line.substr(open + 1, close - open - 1), &value)) {
      out += value;
    }
    at = close + 1;
  }
  out.append(line, at, std::string::npos);
  return out;
}

bool EvaluateCondition(const std::string& condition) {
  std::string text = Trimmed(condition);
  bool result = true;
  if (text.size() >= 4 &&
      CompareNoCase(text.substr(0, 3).c_str(), "not") == 0 &&
      IsBlank(text[3])) {
    result = false;
    text = Trimmed(text.substr(4));
  }
  bool quoted = false;
  std::size_t op = std::string::npos;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\\' && (text[i + 1] == '\\' || text[i + 1] == '"')) {
      ++i;
      continue;
    }
    if (text[i] == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && (text[i] == '=' || text[i] == '!') &&
        (text[i + 1] == '=' || text[i + 1] == '~')) {
      op = i;
      break;
    }
  }
  if (op == std::string::npos) return result;
  if (text[op] == '!') result = !result;
  const bool pattern = text[op + 1] == '~';
  const std::string left = Trimmed(text.substr(0, op));
  const std::string right = Trimmed(text.substr(op + 2));
  // The tosser's library turns the result over when the strings differ for
  // "==" / "!=", but when the pattern matches for "=~" / "!~": "=~" is taken
  // when the left side does NOT match. The bases it writes follow that
  // reading, so this one does too.
  const bool turn = pattern ? MatchWildcard(right.c_str(), left.c_str())
                            : CompareNoCase(left.c_str(), right.c_str()) != 0;
  return turn ? !result : result;
}

}  // namespace skeindo
