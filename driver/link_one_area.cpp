#include "driver/link_one_area.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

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

enum class Attempt { kLinked, kFailed, kDamaged };

// One attempt at an area: opens (with retry) and maps the data file (the
// header file of a JAM area) and links it. On kLinked the data file is
// still open with its mapping released; on kFailed the failure has been
// reported; on kDamaged the reading phase found *damage, nothing has been
// written, and the area's files are closed again.
Attempt TryArea(const char* tag, bool jam, char* path, std::size_t base_length,
                MappedFile* data, std::uint32_t* changed, std::uint32_t* total,
                AreaDamage* damage) {
  const NameCase data_case = AppendBaseExtension(
      path, base_length, jam ? kJamHeaderExtension : kSquishDataExtension,
      g_settings.LowerCaseBaseNames ? NameCase::kLower : NameCase::kUpper);
  const std::uint32_t code = OpenWithRetry(path, MessageBaseAccess(), data);
  if (code != 0) {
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
    if (!LinkMsgArea(tag, AreaPath(entry), &changed, &total)) {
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
