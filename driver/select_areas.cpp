// Restricting the run to the areas of a list (-f, -k).
#include "driver/select_areas.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "config/area_table.h"
#include "config/token_reader.h"
#include "platform/compare_no_case.h"
#include "platform/open_with_retry.h"
#include "platform/settings.h"
#include "report/report.h"

namespace skeindo {

namespace {

// A token of the list file is at most 511 characters.
constexpr int kListTokenSize = 512;

// The list entries: owned, terminated copies.
struct AreaList {
  char** items = nullptr;
  std::int32_t count = 0;
  std::int32_t capacity = 0;
};

[[noreturn]] void OutOfMemory() {
  Report(1, "! Not enough memory\n");
  std::exit(2);
}

// Appends a copy of text; the array grows to 50 entries, then doubles.
void AppendEntry(AreaList* list, const char* text) {
  if (list->count == list->capacity) {
    const std::int32_t capacity = list->count == 0 ? 50 : list->count * 2;
    void* grown = std::realloc(
        list->items, static_cast<std::size_t>(capacity) * sizeof(char*));
    if (grown == nullptr) OutOfMemory();
    list->items = static_cast<char**>(grown);
    list->capacity = capacity;
  }
  const std::size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy == nullptr) OutOfMemory();
  std::memcpy(copy, text, size);
  list->items[list->count++] = copy;
}

void FreeList(AreaList* list) {
  for (std::int32_t i = 0; i < list->count; ++i) std::free(list->items[i]);
  std::free(list->items);
  *list = AreaList();
}

// The first token of each line of the list file, or the argument itself
// when no file of that name can be opened.
void ReadList(const char* list_argument, AreaList* list) {
  TokenReader reader;
  if (OpenWithRetry(list_argument, FileAccess::kRead, &reader) != 0) {
    AppendEntry(list, list_argument);
    g_settings.DeleteListAtExit = false;
    return;
  }
  char token[kListTokenSize];
  while ((reader.status & 1) == 0) {
    if (reader.NextToken(token, kListTokenSize) == 0) continue;
    AppendEntry(list, token);
    // The rest of the line is passed over.
    while (reader.NextToken(token, kListTokenSize) != 0) {
    }
  }
}

bool EntryBefore(const char* a, const char* b) {
  return CompareNoCase(a, b) < 0;
}

bool AreaBefore(const AreaEntry* a, const AreaEntry* b) {
  return CompareNoCase(AreaTag(a), AreaTag(b)) < 0;
}

}  // namespace

int SelectAreas(const char* list_argument, std::string* unmatched) {
  AreaList list;
  ReadList(list_argument, &list);  // the file is closed again on return

  std::sort(list.items, list.items + list.count, EntryBefore);
  AreaTable& table = g_area_table;
  std::sort(table.items, table.items + table.count, AreaBefore);

  // One pass over both sorted arrays. The cursor never moves past an entry
  // that equals a tag, so every area with a listed tag is kept, and each
  // kept area is moved down to the front in its sorted order.
  std::int32_t kept = 0;
  if (list.count > 0) {
    std::int32_t cursor = 0;
    std::int32_t next = 1;
    for (std::int32_t i = 0; i < table.count; ++i) {
      AreaEntry* entry = table.items[i];
      int order = CompareNoCase(AreaTag(entry), list.items[cursor]);
      while (order > 0 && next < list.count) {
        cursor = next++;
        order = CompareNoCase(AreaTag(entry), list.items[cursor]);
      }
      if (order == 0) {
        table.items[kept++] = entry;
      } else {
        FreeAreaEntry(entry);
      }
    }
  } else {
    for (std::int32_t i = 0; i < table.count; ++i) {
      FreeAreaEntry(table.items[i]);
    }
  }
  table.count = kept;

  if (kept == 0 && unmatched != nullptr) {
    unmatched->clear();
    for (std::int32_t i = 0; i < list.count; ++i) {
      if (i > 0 && CompareNoCase(list.items[i - 1], list.items[i]) == 0) {
        continue;  // named twice
      }
      if (!unmatched->empty()) *unmatched += ", ";
      *unmatched += list.items[i];
    }
  }
  const int entries = list.count;
  FreeList(&list);
  return entries;
}

}  // namespace skeindo
