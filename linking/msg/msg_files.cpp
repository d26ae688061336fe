#include "linking/msg/msg_files.h"

#include "linking/little_endian.h"
#include "linking/msg/msg_fields.h"
#include "platform/file_handle.h"
#include "platform/open_with_retry.h"
#include "platform/os.h"
#include "report/report.h"

namespace skeindo {

namespace {

// A folder on the way gone is a file gone too (Windows says 3 then).
constexpr std::uint32_t kErrorPathNotFound = 3;

bool Gone(std::uint32_t code) {
  return code == kErrorFileNotFound ||
         (!NamesHaveCase() && code == kErrorPathNotFound);
}

}  // namespace

MsgFileRead ReadMsgFile(const char* path, std::uint8_t* buffer,
                        std::uint32_t want, std::uint32_t* got) {
  FileHandle file;
  const std::uint32_t code =
      OpenSmallWithRetry(path, FileAccess::kRead, &file);
  if (code != 0) {
    if (Gone(code)) return MsgFileRead::kGone;
    if (code == LinkRefusedCode()) return MsgFileRead::kLink;
    Report(1, "! Cannot open file %s (%u)\n", path, code);
    return MsgFileRead::kFailed;
  }
  if (!g_os.read_at(file.handle, 0, buffer, want, got)) {
    Report(1, "! Error reading file %s\n", path);
    return MsgFileRead::kFailed;
  }
  return MsgFileRead::kRead;
}

std::uint64_t HashMsgHeader(const std::uint8_t* header) {
  // FNV-1a.
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (std::size_t i = 0; i < kMsgHeaderSize; ++i) {
    hash = (hash ^ header[i]) * 0x100000001B3u;
  }
  return hash;
}

MsgFileWrite WriteMsgLinks(const char* path, std::uint64_t header_hash,
                           std::uint16_t reply_to, std::uint16_t next_reply,
                           bool dry_run) {
  FileHandle file;
  const std::uint32_t code =
      OpenSmallWithRetry(path, FileAccess::kReadWrite, &file);
  if (code != 0) {
    if (Gone(code)) return MsgFileWrite::kGone;
    if (code == LinkRefusedCode()) return MsgFileWrite::kLink;
    Report(1, "! Cannot open file %s (%u)\n", path, code);
    return MsgFileWrite::kOpenFailed;
  }
  std::uint8_t header[kMsgHeaderSize];
  std::uint32_t got = 0;
  if (!g_os.read_at(file.handle, 0, header, kMsgHeaderSize, &got)) {
    Report(1, "! Error reading file %s\n", path);
    return MsgFileWrite::kOpenFailed;
  }
  if (got != kMsgHeaderSize || HashMsgHeader(header) != header_hash) {
    return MsgFileWrite::kChanged;
  }
  if (dry_run) return MsgFileWrite::kWritten;
  std::uint64_t time = 0;
  const bool have_time = g_os.get_write_time(file.handle, &time);
  // Each field that differs by a write of its own: the attribute word
  // between them is never written, not even with the value just read.
  std::uint8_t field[2];
  bool written = true;
  if (MsgReplyTo(header) != reply_to) {
    StoreLe16(field, reply_to);
    written = g_os.write_at(file.handle, kMsgReplyToOffset, field, 2);
  }
  if (written && MsgNextReply(header) != next_reply) {
    StoreLe16(field, next_reply);
    written = g_os.write_at(file.handle, kMsgNextReplyOffset, field, 2);
  }
  // Linking adds nothing to a message: its file keeps the time it has.
  if (have_time) g_os.set_write_time(file.handle, time);
  return written ? MsgFileWrite::kWritten : MsgFileWrite::kWriteFault;
}

}  // namespace skeindo
