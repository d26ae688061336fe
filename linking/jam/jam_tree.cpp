#include "linking/jam/jam_tree.h"

#include <algorithm>
#include <string>

#include "linking/jam/jam_fields.h"
#include "linking/jam/jam_header_links.h"
#include "linking/kludge_value.h"
#include "linking/link_buffer.h"
#include "linking/link_chain.h"
#include "linking/link_record.h"
#include "linking/reply_tree.h"
#include "linking/tree_layout.h"
#include "platform/file_handle.h"
#include "platform/open_with_retry.h"
#include "platform/os.h"
#include "platform/settings.h"

namespace skeindo {

namespace {

using Layout = TreeLayout<JamKludgeRecord>;

struct TreeContext {
  std::uint8_t* headers;
  std::uint32_t n;  // messages kept
  Layout l;
  std::uint32_t changed;
};

// The text file, mapped read-only while the tree is built.
struct TextFile {
  const std::uint8_t* headers;
  const std::uint8_t* records;
  const std::uint8_t* text;  // null: no text file to read
  std::size_t size;
};

bool ReadText(void* context, std::uint32_t record, MessageText* out) {
  const auto* c = static_cast<const TextFile*>(context);
  if (c->text == nullptr) return false;
  const std::uint8_t* header =
      c->headers + RecPosition(c->records + std::size_t{record} * LinkRecordSize);
  std::size_t offset = 0;
  FindJamText(header, c->size, &out->name, &out->name_length, &offset,
              &out->text_length);
  out->text = c->text + offset;
  return true;
}

// Opens and maps the text file beside the header file at `header_path`
// (".JHR" in either case; the text file's extension in the same case).
// Without it the messages give no quote evidence.
bool MapTextFile(const char* header_path, MappedFile* file) {
  std::string path = header_path;
  if (path.size() < 4) return false;
  const bool lower = path.back() >= 'a' && path.back() <= 'z';
  path.replace(path.size() - 4, 4, kJamTextExtension);
  if (lower) {
    for (std::size_t k = path.size() - 3; k < path.size(); ++k) {
      path[k] = static_cast<char>(path[k] - 'A' + 'a');
    }
  }
  if (OpenWithRetry(path.c_str(), FileAccess::kRead, file) != 0) return false;
  if (!file->Map(FileAccess::kRead)) {
    file->Close();
    return false;
  }
  return true;
}

void WriteTreeLinks(void* context) {
  auto* c = static_cast<TreeContext*>(context);
  const Layout& l = c->l;
  const std::size_t stride = LinkRecordSize;
  // A dry run counts the same messages and writes nothing.
  const bool write = !g_settings.DryRun;
  std::uint32_t changed = 0;
  const std::uint8_t* record = l.records;
  for (std::uint32_t i = 0; i < c->n; ++i, record += stride) {
    std::uint8_t* header = c->headers + RecPosition(record);
    const std::uint32_t p = l.position[i];
    const std::uint32_t reply_to = NumberAt(l, l.parent[p]);
    const std::uint32_t reply_1st = NumberAt(l, l.first_child[p]);
    const std::uint32_t reply_next = NumberAt(l, l.next_sibling[p]);
    if (WriteHeaderLinks(header, record, reply_to, reply_1st, reply_next,
                         l.kludges[i].old_reply_next, write)) {
      ++changed;
    }
  }
  c->changed = changed;
}

}  // namespace

JamTreeOutcome LinkJamTree(std::uint8_t* headers, const char* header_path,
                           JamHeaderPass* pass, std::uint8_t* block,
                           std::uint32_t capacity, std::uint32_t* changed) {
  const Layout l = LayOutTree<JamKludgeRecord>(block, capacity);
  pass->records = l.records;
  pass->kludges = l.kludges;
  pass->old_next = nullptr;
  if (g_os.guard_memory_faults(ReadJamHeaders, pass) != GuardResult::kOk) {
    return JamTreeOutcome::kReadFault;
  }
  if (pass->outcome != JamOutcome::kDone) return JamTreeOutcome::kDamaged;
  const std::uint32_t n = pass->kept;
  *changed = 0;
  if (n == 0) return JamTreeOutcome::kLinked;

  // Message-number order (numbers are distinct: one per index position).
  PrepareNumberOrder(l, n);
  std::sort(l.entries, l.entries + n);
  FillByPosition(l, n);

  MappedFile text;
  TextFile source = {headers, l.records, nullptr, 0};
  if (MapTextFile(header_path, &text)) {
    source.text = text.data();
    source.size = text.length;
  }
  if (!BuildTreeGuarded(l, n, ReadText, &source)) {
    return JamTreeOutcome::kReadFault;
  }
  text.Release();
  TreeContext c = {headers, n, l, 0};
  if (g_os.guard_memory_faults(WriteTreeLinks, &c) != GuardResult::kOk) {
    return JamTreeOutcome::kWriteFault;
  }
  *changed = c.changed;
  return JamTreeOutcome::kLinked;
}

}  // namespace skeindo
