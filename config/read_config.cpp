#include "config/read_config.h"

#include <cstdlib>
#include <cstring>

#include "config/area_table.h"
#include "config/decimal_value.h"
#include "config/include_chain.h"
#include "config/token_reader.h"
#include "platform/compare_no_case.h"
#include "platform/open_with_retry.h"
#include "platform/settings.h"
#include "report/report.h"

namespace skeindo {

namespace {

// Token buffer sizes: a tag holds up to 99 bytes, a path up to 259, any
// other token up to 511.
constexpr int kTokenSize = 512;
constexpr int kTagSize = kMaxTagLength + 1;
constexpr int kPathSize = kMaxPathLength + 1;

// Reads and drops the tokens left on the current line, its end included.
void DropRestOfLine(TokenReader* reader) {
  char token[kTokenSize];
  while (reader->NextToken(token, kTokenSize) != 0) {
  }
}

bool g_husky_lines_seen = false;

// Keywords that start lines of a husky configuration only.
constexpr const char* kHuskyKeywords[] = {
    "EchoAreaDefaults", "MsgBaseDir", "LinkWithImportLog", "set", "if", "ifdef",
    "ifndef",           "endif",
};

bool IsHuskyKeyword(const char* keyword) {
  for (const char* husky : kHuskyKeywords) {
    if (CompareNoCase(keyword, husky) == 0) return true;
  }
  return false;
}

// The base types a husky area line names after -b.
bool IsHuskyBaseType(const char* word) {
  return CompareNoCase(word, "Squish") == 0 ||
         CompareNoCase(word, "Jam") == 0 || CompareNoCase(word, "Msg") == 0;
}

[[noreturn]] void OutOfMemory() {
  Report(1, "! Not enough memory\n");
  ReleaseAreaTable();
  std::exit(2);
}

// "EchoArea <tag> <path> [flags]": collects the area when its flags and the
// link type allow. Always consumes the line's end.
void EchoAreaLine(TokenReader* reader) {
  char tag[kTagSize];
  char path[kPathSize];
  if (reader->NextToken(tag, kTagSize) == 0) return;
  if (reader->NextToken(path, kPathSize) == 0) return;

  bool qualifies = !g_settings.RequireSquishFlag;
  char own_type = '\0';  // none
  char flag[kTokenSize];
  bool after_b = false;
  while (reader->NextToken(flag, kTokenSize) != 0) {
    if (after_b && IsHuskyBaseType(flag)) g_husky_lines_seen = true;
    after_b = (flag[0] == '-' && (flag[1] == 'b' || flag[1] == 'B') &&
               flag[2] == '\0');
    if (flag[0] != '-') continue;
    if (flag[1] == '$') {
      if (flag[2] == '\0') {
        qualifies = true;
      } else if (flag[2] == 'l') {
        // "-$l" alone leaves its terminator here: no own type again.
        own_type = flag[3];
      }
    } else if (flag[1] == '0') {
      qualifies = false;
      DropRestOfLine(reader);
      break;
    }
  }

  if (!qualifies) return;
  std::uint8_t origin;
  if (own_type == '2') {
    origin = kOwnLinkType;
  } else if (own_type == '\0' && g_settings.LinkBySubject) {
    origin = kDefaultLinkType;
  } else {
    return;
  }
  AreaEntry* entry = NewAreaEntry(tag, path, origin);
  if (entry == nullptr) OutOfMemory();
  if (!AppendArea(entry)) {
    FreeAreaEntry(entry);
    OutOfMemory();
  }
}

bool ReadConfigAt(const char* path, const IncludeChain* outer);

// Applies one statement whose keyword has been read. Returns true when the
// line's end has been consumed already.
bool Statement(const char* keyword, TokenReader* reader,
               const IncludeChain* file) {
  char value[kTokenSize];
  if (IsHuskyKeyword(keyword)) g_husky_lines_seen = true;
  if (CompareNoCase(keyword, "EchoArea") == 0) {
    EchoAreaLine(reader);
    return true;
  }
  if (CompareNoCase(keyword, "LogFile") == 0) {
    if (reader->NextToken(value, kTokenSize) == 0) return true;
    // A path too long for LogPath is ignored whole rather than cut: a cut
    // path would name some other file.
    if (std::strlen(value) <= static_cast<std::size_t>(kMaxLogPath)) {
      std::strcpy(g_settings.LogPath, value);
    }
    return false;
  }
  if (CompareNoCase(keyword, "LogLevel") == 0) {
    if (reader->NextToken(value, kTokenSize) == 0) return true;
    g_settings.LogLevel = ParseDecimal(value);
    return false;
  }
  if (CompareNoCase(keyword, "LogLevelShow") == 0) {
    g_settings.LogLevelShow = true;
    return false;
  }
  if (CompareNoCase(keyword, "Include") == 0) {
    if (reader->NextToken(value, kTokenSize) == 0) return true;
    if (MayInclude(value, file)) ReadConfigAt(value, file);
    return false;
  }
  if (CompareNoCase(keyword, "LinkType") == 0) {
    if (reader->NextToken(value, kTokenSize) == 0) return true;
    g_settings.LinkBySubject = CompareNoCase(value, "Subj") == 0;
    if (!g_settings.LinkBySubject) PruneDefaultLinkTypeAreas();
    return false;
  }
  if (CompareNoCase(keyword, "LinkLength") == 0) {
    if (reader->NextToken(value, kTokenSize) == 0) return true;
    g_settings.LinkLength = ParseDecimal(value);
    return false;
  }
  return false;  // not a keyword: the line is ignored
}

bool ReadConfigAt(const char* path, const IncludeChain* outer) {
  const IncludeChain file = {path, outer,
                             outer == nullptr ? 0 : outer->depth + 1};
  TokenReader reader;
  const std::uint32_t code = OpenWithRetry(path, FileAccess::kRead, &reader);
  if (code != 0) {
    Report(1, "! Cannot open file %s (%u)\n", path, code);
    return false;
  }
  char keyword[kTokenSize];
  while ((reader.status & 1) == 0) {
    if (reader.NextToken(keyword, kTokenSize) == 0) continue;
    if (!Statement(keyword, &reader, &file)) DropRestOfLine(&reader);
  }
  return true;
}

}  // namespace

bool ReadConfig(const char* path) {
  g_husky_lines_seen = false;
  return ReadConfigAt(path, nullptr);
}

bool HuskyLinesSeen() { return g_husky_lines_seen; }

}  // namespace skeindo
