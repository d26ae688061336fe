// linkfloor: the least work that linking an area by subject can take, used
// by the benchmark harness as the yardstick for skeindo.
//
// For each area: map the data file read/write, read the index, visit the
// frames in ascending offset order touching only the bytes linking needs
// (frame id, subject, the two links), hash the raw subject, sort the
// 32-byte records by (hash, umsgid), chain equal hashes and write the links
// that differ through the shared mapping, front to back. It makes no subject
// key and checks nothing beyond the frame id and the frame's place in the file:
// it is a lower bound, not a linker.
//
// Usage: linkfloor BASE...   (BASE without extension; each BASE.SQD and
// BASE.SQI). Prints one line: areas, messages, changed links, touched pages.
// Exit status 0, or 1 when an area could not be read.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_handle.h"
#include "platform/open_with_retry.h"
#include "platform/os.h"

namespace {

using skeindo::FileAccess;
using skeindo::FileHandle;
using skeindo::MappedFile;
using skeindo::OpenWithRetry;

constexpr std::uint32_t kFrameId = 0xAFAE4453;
constexpr std::size_t kSubjectOffset = 28 + 76;
constexpr std::size_t kSubjectLength = 72;
constexpr std::size_t kReplyToOffset = 28 + 174;
constexpr std::size_t kFirstReplyOffset = 28 + 178;
constexpr std::size_t kFrameUsed = kFirstReplyOffset + 4;
constexpr std::size_t kIndexRecordSize = 12;
constexpr std::size_t kPageSize = 4096;

std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
void Store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// The working record. `rank` is the frame's place in offset order, so the
// new links can be written back front to back, as the linker does (writing
// them in hash order, all over the file, costs far more page-fault time).
struct Record {
  std::uint64_t hash;
  std::uint32_t offset;
  std::uint32_t umsgid;
  std::uint32_t rank;
  std::uint32_t spare[3];  // 32 bytes, like the linker's records
};
// Per frame, in offset order: where it is, its links as read and as they
// must become.
struct Frame {
  std::uint32_t offset;
  std::uint32_t old_reply_to;
  std::uint32_t old_first_reply;
  std::uint32_t new_reply_to;
  std::uint32_t new_first_reply;
};
static_assert(sizeof(Record) == 32, "32-byte records");

// Hashes the subject up to its first NUL, eight bytes at a time.
std::uint64_t HashSubject(const std::uint8_t* subject) {
  constexpr std::uint64_t kLow = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i < kSubjectLength; i += 8) {
    std::uint64_t word = Load64(subject + i);
    const std::uint64_t zero = (word - kLow) & ~word & kHigh;
    if (zero != 0) {
      // Keep the bytes before the first NUL.
      const int bits = __builtin_ctzll(zero) - 7;
      word = bits == 0 ? 0 : word & (~std::uint64_t{0} >> (64 - bits));
      h = (h ^ word) * 0xFF51AFD7ED558CCDull;
      break;
    }
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
  }
  return h ^ (h >> 29);
}

struct Totals {
  std::uint64_t messages = 0;
  std::uint64_t changed = 0;
  std::uint64_t touched_pages = 0;
};

struct Buffers {
  std::vector<std::uint8_t> index;
  std::vector<Record> records;
  std::vector<Frame> frames;
};

bool LinkOne(const std::string& base, Buffers* buffers, Totals* totals) {
  std::vector<std::uint8_t>* index = &buffers->index;
  const std::string data_path = base + ".SQD";
  const std::string index_path = base + ".SQI";
  MappedFile data;
  if (OpenWithRetry(data_path.c_str(), FileAccess::kReadWrite, &data) != 0 ||
      !data.Map()) {
    std::fprintf(stderr, "linkfloor: cannot map %s\n", data_path.c_str());
    return false;
  }
  std::uint8_t* view = data.data();
  const std::size_t size = data.length;
  if (size < 12) return false;
  const std::int32_t count = static_cast<std::int32_t>(Load32(view + 8));
  if (count <= 0) return true;
  const auto n = static_cast<std::size_t>(count);

  FileHandle index_file;
  if (OpenWithRetry(index_path.c_str(), FileAccess::kRead, &index_file) != 0) {
    std::fprintf(stderr, "linkfloor: cannot open %s\n", index_path.c_str());
    return false;
  }
  index->resize(n * kIndexRecordSize);
  std::size_t have = 0;
  while (have < index->size()) {
    std::uint32_t got = 0;
    if (!skeindo::g_os.read_file(
            index_file.handle, index->data() + have,
            static_cast<std::uint32_t>(index->size() - have), &got) ||
        got == 0) {
      std::fprintf(stderr, "linkfloor: short index %s\n", index_path.c_str());
      return false;
    }
    have += got;
  }
  index_file.Close();

  buffers->records.resize(n);
  buffers->frames.resize(n);
  Record* r = buffers->records.data();
  Frame* frames = buffers->frames.data();
  for (std::size_t i = 0; i < n; ++i) {
    r[i].offset = Load32(index->data() + i * kIndexRecordSize);
    r[i].umsgid = Load32(index->data() + i * kIndexRecordSize + 4);
  }
  std::sort(r, r + n, [](const Record& a, const Record& b) {
    return a.offset < b.offset;
  });

  std::size_t last_page = ~std::size_t{0};
  auto touch = [&](std::size_t from, std::size_t length) {
    for (std::size_t page = from / kPageSize;
         page <= (from + length - 1) / kPageSize; ++page) {
      if (page != last_page) ++totals->touched_pages;
      last_page = page;
    }
  };
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t offset = r[i].offset;
    if (kFrameUsed > size || offset > size - kFrameUsed) {
      std::fprintf(stderr, "linkfloor: frame outside %s\n", data_path.c_str());
      return false;
    }
    const std::uint8_t* frame = view + offset;
    if (Load32(frame) != kFrameId) {
      std::fprintf(stderr, "linkfloor: bad frame in %s\n", data_path.c_str());
      return false;
    }
    r[i].hash = HashSubject(frame + kSubjectOffset);
    r[i].rank = static_cast<std::uint32_t>(i);
    frames[i].offset = r[i].offset;
    frames[i].old_reply_to = Load32(frame + kReplyToOffset);
    frames[i].old_first_reply = Load32(frame + kFirstReplyOffset);
    touch(offset, 4);
    touch(offset + kSubjectOffset, kSubjectLength);
    touch(offset + kReplyToOffset, 8);
  }

  std::sort(r, r + n, [](const Record& a, const Record& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.umsgid < b.umsgid;
  });
  for (std::size_t i = 0; i < n; ++i) {
    const bool after = i > 0 && r[i].hash == r[i - 1].hash;
    const bool before = i + 1 < n && r[i].hash == r[i + 1].hash;
    Frame& f = frames[r[i].rank];
    f.new_reply_to = after ? r[i - 1].umsgid : 0;
    f.new_first_reply = before ? r[i + 1].umsgid : 0;
  }

  std::uint64_t changed = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Frame& f = frames[i];
    std::uint8_t* frame = view + f.offset;
    bool written = false;
    if (f.new_reply_to != f.old_reply_to) {
      Store32(frame + kReplyToOffset, f.new_reply_to);
      written = true;
    }
    if (f.new_first_reply != f.old_first_reply) {
      Store32(frame + kFirstReplyOffset, f.new_first_reply);
      written = true;
    }
    changed += written;
  }
  totals->messages += n;
  totals->changed += changed;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: linkfloor BASE...\n", stderr);
    return 2;
  }
  Buffers buffers;
  Totals totals;
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    if (!LinkOne(argv[i], &buffers, &totals)) status = 1;
  }
  std::printf("areas=%d messages=%" PRIu64 " changed=%" PRIu64
              " touched_pages=%" PRIu64 "\n",
              argc - 1, totals.messages, totals.changed, totals.touched_pages);
  return status;
}
