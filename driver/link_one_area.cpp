#include "driver/link_one_area.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "linking/area_damage.h"
#include "linking/jam/jam_area.h"
#include "linking/msg/msg_area.h"
#include "linking/squish/squish_area.h"
#include "platform/base_file_names.h"
#include "platform/file_handle.h"
#include "platform/open_with_retry.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "report/report.h"

namespace skeindo {

namespace {

enum class Attempt { kLinked, kFailed, kDamaged, kAbsent };

// A folder on the way missing reads as a missing file too (Windows says 3).
constexpr std::uint32_t kErrorPathNotFound = 3;

bool NotFound(std::uint32_t code) {
  return code == kErrorFileNotFound ||
         (!NamesHaveCase() && code == kErrorPathNotFound);
}

// A tosser creates a base when its area's first message arrives, so a node
// always has areas without files: such an area is empty, not broken. On a
// husky node a note says so; a Squish-style run keeps its usual line about
// the data file. Either way the run is not incomplete because of it.
// The note, like the dry-run lines, starts with "\r" only where a status
// line is open.
void ReportAbsentBase(const char* tag, const char* base,
                      const char* failed_path, std::uint32_t code) {
  if (g_settings.HuskyNode) {
    Note(4, "The message base of %s does not exist yet: %s\n", tag, base);
  } else {
    Report(1, "! Cannot open file %s (%u)\n", failed_path, code);
  }
}

// True when none of the area's files exists in either spelling.
bool BaseAbsent(const char* path, std::size_t base_length, bool jam) {
  static constexpr ExtensionPair kSquishFiles[] = {kSquishDataExtension,
                                                   kSquishIndexExtension};
  static constexpr ExtensionPair kJamFiles[] = {
      kJamHeaderExtension, kJamTextExtension, kJamIndexExtension};
  const std::string base(path, base_length);
  return jam ? NoBaseFileExists(base, kJamFiles, std::size(kJamFiles))
             : NoBaseFileExists(base, kSquishFiles, std::size(kSquishFiles));
}

// One attempt at an area: opens (with retry) and maps the data file (the
// header file of a JAM area) and links it. On kLinked the data file is
// still open with its mapping released; on kFailed the failure has been
// reported; on kDamaged the reading phase found *damage, nothing has been
// written, and the area's files are closed again; on kAbsent none of the
// area's files exists (reported as such).
Attempt TryArea(const char* tag, bool jam, char* path, std::size_t base_length,
                MappedFile* data, std::uint32_t* changed, std::uint32_t* total,
                AreaDamage* damage) {
  const NameCase data_case = AppendBaseExtension(
      path, base_length, jam ? kJamHeaderExtension : kSquishDataExtension,
      g_settings.LowerCaseBaseNames ? NameCase::kLower : NameCase::kUpper);
  // Opened for writing in a dry run too: a base the real run could not write
  // (read-only, held by another program) fails the dry run the same way.
  // Only the mapping is read-only then.
  const std::uint32_t code =
      OpenWithRetry(path, FileAccess::kReadWrite, data);
  if (code != 0) {
    // One file of a base missing while another is there is damage; all of
    // them missing is a base not created yet.
    if (NotFound(code) && BaseAbsent(path, base_length, jam)) {
      const std::string base(path, base_length);
      ReportAbsentBase(tag, base.c_str(), path, code);
      return Attempt::kAbsent;
    }
    Report(1, "! Cannot open file %s (%u)\n", path, code);
    return Attempt::kFailed;
  }
  if (!data->Map(MessageBaseAccess())) {
    Report(1, "! Error reading file %s\n", path);
    data->Release();
    return Attempt::kFailed;
  }
  // JAM damage names the header file after the path has moved on.
  char data_path[kMaxPathLength + sizeof ".JHR"];
  std::snprintf(data_path, sizeof data_path, "%s", path);

  // The index is looked for in the case of the data file first.
  AppendBaseExtension(path, base_length,
                      jam ? kJamIndexExtension : kSquishIndexExtension,
                      data_case);
  FileHandle index;
  const bool linked =
      jam ? LinkJamArea(tag, data->data(), data->length, data_path, path,
                        &index, changed, total, damage)
          : LinkSquishArea(tag, data->data(), data->length, path, &index,
                           changed, total, damage);
  if (!linked) {
    index.Close();
    data->Release();
    return damage->kind == DamageKind::kNone ? Attempt::kFailed
                                             : Attempt::kDamaged;
  }
  data->ReleaseMapping();
  return Attempt::kLinked;
}

// Completes the status line of a linked area: ": <changed> of <total>" on
// the console, the whole line in the log when messages changed.
AreaOutcome Finish(char* status_line, int length, std::uint32_t changed,
                   std::uint32_t total) {
  char* tail = status_line + length;
  std::snprintf(tail, kStatusLineSize - static_cast<std::size_t>(length),
                ": %u of %u\n", changed, total);
  if (changed >= 1) WriteLog(1, status_line, true);
  if (!g_settings.Quiet) ConsolePrintf("%s", tail);
  return changed >= 1 ? AreaOutcome::kChanged : AreaOutcome::kUnchanged;
}

}  // namespace

AreaOutcome LinkOneArea(AreaEntry* entry) {
  const char* tag = AreaTag(entry);
  char status_line[kStatusLineSize];
  const int length =
      std::snprintf(status_line, sizeof status_line, "Linking %s", tag);
  if (!g_settings.Quiet) ConsolePrintf("\r%s", status_line);

  std::uint32_t changed = 0;
  std::uint32_t total = 0;
  if (AreaBaseFormat(entry) == kMsgBase) {
    // A folder of one file per message: no file of the area as a whole to
    // open, map or stamp; every message file keeps its time.
    const char* folder = AreaPath(entry);
    if (!g_os.path_exists(folder)) {
      ReportAbsentBase(tag, folder, folder, kErrorFileNotFound);
      return AreaOutcome::kAbsent;
    }
    if (!LinkMsgArea(tag, folder, &changed, &total)) {
      return AreaOutcome::kFailed;
    }
    return Finish(status_line, length, changed, total);
  }

  // A Squish area is linked through its data file, a JAM area through its
  // header file; either is opened and mapped the same way.
  const bool jam = AreaBaseFormat(entry) == kJamBase;
  // The entry keeps four spare bytes behind its path for the extension.
  char* path = AreaPath(entry);
  const std::size_t base_length = std::strlen(path);

  MappedFile data;
  // Damage found while reading may be a writer caught in the middle of an
  // update: the area is taken again after a wait, as often as an open would
  // be tried, and the damage is reported only when it stays.
  for (int attempt = 1;; ++attempt) {
    AreaDamage damage;
    const Attempt outcome =
        TryArea(tag, jam, path, base_length, &data, &changed, &total, &damage);
    if (outcome == Attempt::kLinked) break;
    if (outcome == Attempt::kFailed) return AreaOutcome::kFailed;
    if (outcome == Attempt::kAbsent) return AreaOutcome::kAbsent;
    if (attempt == kOpenAttempts) {
      ReportAreaDamage(tag, damage);
      return AreaOutcome::kFailed;
    }
    g_os.sleep_ms(kOpenRetryWaitMs);
  }

  // Stamped through the handle that wrote the links, before it closes.
  if (changed >= 1 && !g_settings.DryRun) g_os.set_write_time_now(data.handle);
  data.Close();
  return Finish(status_line, length, changed, total);
}

}  // namespace skeindo
