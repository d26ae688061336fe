#include "driver/link_one_area.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "linking/link_area.h"
#include "platform/base_file_names.h"
#include "platform/file_handle.h"
#include "platform/open_with_retry.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "report/report.h"

namespace skeindo {

AreaOutcome LinkOneArea(AreaEntry* entry) {
  const char* tag = AreaTag(entry);
  char status_line[kStatusLineSize];
  const int length =
      std::snprintf(status_line, sizeof status_line, "Linking %s", tag);
  if (!g_settings.Quiet) ConsolePrintf("\r%s", status_line);

  // The entry keeps four spare bytes behind its path for the extension.
  char* path = AreaPath(entry);
  const std::size_t base_length = std::strlen(path);
  const NameCase data_case =
      AppendBaseExtension(path, base_length, kSquishDataExtension);

  MappedFile data;
  const std::uint32_t code = OpenWithRetry(path, MessageBaseAccess(), &data);
  if (code != 0) {
    Report(1, "! Cannot open file %s (%u)\n", path, code);
    return AreaOutcome::kFailed;
  }
  if (!data.Map(MessageBaseAccess())) {
    Report(1, "! Error reading file %s\n", path);
    return AreaOutcome::kFailed;  // the MappedFile releases what it holds
  }

  // The index is looked for in the case of the data file first.
  AppendBaseExtension(path, base_length, kSquishIndexExtension, data_case);
  FileHandle index;
  std::uint32_t changed = 0;
  std::uint32_t total = 0;
  if (!LinkArea(tag, data.data(), data.length, path, &index, &changed,
                &total)) {
    index.Close();
    data.Release();
    return AreaOutcome::kFailed;
  }

  data.ReleaseMapping();
  index.Close();
  char* tail = status_line + length;
  std::snprintf(tail, sizeof status_line - static_cast<std::size_t>(length),
                ": %u of %u\n", changed, total);
  if (changed >= 1) {
    // Stamped through the handle that wrote the links, before it closes.
    if (!g_settings.DryRun) g_os.set_write_time_now(data.handle);
    data.Close();
    WriteLog(1, status_line, true);
  } else {
    data.Close();
  }
  if (!g_settings.Quiet) ConsolePrintf("%s", tail);
  return changed >= 1 ? AreaOutcome::kChanged : AreaOutcome::kUnchanged;
}

}  // namespace skeindo
