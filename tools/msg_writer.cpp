/*
 * Builds *.MSG files from a list of SquishMessage, entirely in memory before the disk is touched.
 * BuildMsgArea checks the layout and gives out the numbers, then has MsgFileBytes and
 * HighWaterMarkBytes make each file as a NUL-filled header with text appended. WriteMsgArea runs
 * that build first, and only when it succeeds clears the folder of old message files and writes
 * the new ones. Numbers follow the list order, while the files follow the layout's order. Reply
 * links are copied as given, so the caller must already have them as message numbers.
 */
#include "tools/msg_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/msg_format.h"

namespace skeindo {

namespace {

using namespace dotmsg;

constexpr std::uint16_t kOriginNet = 5020;
constexpr std::uint16_t kOriginNode = 9999;

// Replaces as many bytes as it writes, so the header keeps its length and the later offsets stay
// right. It writes no padding: the rest of the field is NUL because the header starts out that
// way. With keep_last a 40-byte name in a 36-byte field is cut to 35.
void PutField(std::string* header, std::size_t at, std::size_t size,
              const std::string& value, bool keep_last) {
  // Name fields keep a final NUL; the subject may use all its bytes.
  const std::size_t room = keep_last ? size - 1 : size;
  header->replace(at, std::min(room, value.size()), value, 0,
                  std::min(room, value.size()));
}

// `at` and the byte after it must lie inside the header; nothing checks this.
void Put16At(std::string* header, std::size_t at, std::uint16_t value) {
  Put16(reinterpret_cast<std::uint8_t*>(&(*header)[at]), value);
}

// 16 Dec 2026 with the time of day from `minutes`: the text date and the two
// DOS stamps.
void PutDates(std::string* header, std::uint32_t minutes) {
  minutes = WrittenMinutes(minutes);
  const unsigned hour = minutes / 60, minute = minutes % 60, second = 8;
  char text[kDateSize + 8];
  std::snprintf(text, sizeof text, "16 Dec 26  %02u:%02u:%02u", hour, minute,
                second);
  PutField(header, kDate, kDateSize, text, true);
  // Seven bits of years since 1980, four of month, five of day: 46 * 512 + 12 * 32 + 16 = 23952.
  const auto dos_date =
      static_cast<std::uint16_t>(((2026 - 1980) << 9) | (12 << 5) | 16);
  // Seconds are stored halved to fit five bits, so 8 becomes 4. 10:40:08 gives 20480 + 1280 + 4 =
  // 21764.
  const auto dos_time =
      static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
  for (std::size_t at : {kDateWritten, kDateArrived}) {
    Put16At(header, at, dos_date);
    Put16At(header, at + 2, dos_time);
  }
}

// The kludge lines of the text: every kludge of the control information
// ended by a CR.
std::string KludgeLines(const std::string& control) {
  std::string lines;
  // Text before the first 0x01 is dropped, and control information without one gives no lines.
  std::size_t start = control.find('\x01');
  while (start != std::string::npos) {
    const std::size_t end = control.find('\x01', start + 1);
    std::string line = control.substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    // The line holds at least its 0x01, so back() is valid. A CR already there is not doubled:
    // "\x01A: 1\x01B: 2\r" becomes "\x01A: 1\r\x01B: 2\r".
    if (line.back() != '\r') line += '\r';
    lines += line;
    start = end;
  }
  return lines;
}

// Returns false so that callers can set the reason and leave in one statement; a null `error` is
// allowed.
bool Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

}  // namespace

std::string MsgFileBytes(const SquishMessage& m) {
  // Fields not set below, such as the destination and the attribute, stay 0.
  std::string bytes(kHeaderSize, '\0');
  PutField(&bytes, kFrom, kNameSize, m.from, true);
  PutField(&bytes, kTo, kNameSize, m.to, true);
  PutField(&bytes, kSubject, kSubjectSize, m.subject, false);
  PutDates(&bytes, m.umsgid);
  Put16At(&bytes, kOrigNet, kOriginNet);
  Put16At(&bytes, kOrigNode, kOriginNode);
  // A link above 65535 loses its high bits: 65538 is stored as 2.
  Put16At(&bytes, kReplyTo, static_cast<std::uint16_t>(m.reply_to));
  Put16At(&bytes, kNextReply, static_cast<std::uint16_t>(m.first_reply));
  // The kludges go before the body because TextKludges stops at the first line that does not begin
  // with 0x01.
  bytes += KludgeLines(ControlInformation(m));
  bytes += m.body;
  bytes += '\0';
  return bytes;
}

std::string HighWaterMarkBytes(std::uint32_t high_water) {
  std::string bytes(kHeaderSize, '\0');
  PutField(&bytes, kFrom, kNameSize, kHighWaterFrom[0], true);
  PutField(&bytes, kTo, kNameSize, kHighWaterFrom[0], true);
  PutField(&bytes, kSubject, kSubjectSize, kHighWaterSubject, false);
  PutDates(&bytes, 0);
  Put16At(&bytes, kReplyTo, static_cast<std::uint16_t>(high_water));
  Put16At(&bytes, kAttribute, kHighWaterAttribute);
  bytes += "NOECHO\r\rThis file is no message: it keeps the number of the "
           "last message\rscanned in this area.\r";
  bytes += '\0';
  return bytes;
}

// All checks come before *files and *numbers are touched, so a false return leaves both as they
// were.
bool BuildMsgArea(const std::vector<SquishMessage>& messages,
                  const AreaLayout& layout, const MsgOptions& options,
                  std::vector<MsgFile>* files,
                  std::vector<std::uint32_t>* numbers, std::string* error) {
  const std::size_t n = messages.size();
  std::vector<std::uint32_t> order;
  if (!LayoutFileOrder(layout, n, &order, error)) return false;
  if (!layout.free_before.empty() && layout.free_before.size() != n) {
    return Fail(error, "free space list of the wrong size");
  }
  const std::uint32_t base = options.base_number;
  if (base == 0) return Fail(error, "message numbers start at 1");
  if (options.high_water_mark && base <= kHighWaterNumber) {
    return Fail(error, "message 1 is the high-water mark");
  }
  std::vector<std::uint32_t> number(n);
  // 64 bits wide, so a base near the top of 32 bits cannot wrap to a small number and pass the
  // limit test.
  std::uint64_t next = base;
  for (std::size_t i = 0; i < n; ++i) {
    // The size of the gap does not matter, one number is skipped either way: base 2 with
    // free_before {0, 5, 0} gives 2, 4, 5.
    if (!layout.free_before.empty() && layout.free_before[i] > 0) ++next;
    if (next > kMaxNumber) return Fail(error, "message numbers past 65535");
    number[i] = static_cast<std::uint32_t>(next++);
  }
  files->clear();
  if (options.high_water_mark) {
    // Numbers rise along the list, so the last one is the highest. An empty area gets 0.
    const std::uint32_t high_water =
        options.high_water != 0 ? options.high_water
                                : n == 0 ? 0 : number[n - 1];
    files->push_back({kHighWaterNumber, HighWaterMarkBytes(high_water)});
  }
  // `i` is a place in the list, so writing in another order does not change a message's number.
  for (std::uint32_t i : order) {
    files->push_back({number[i], MsgFileBytes(messages[i])});
  }
  if (numbers != nullptr) *numbers = std::move(number);
  return true;
}

// *numbers is already filled when a later disk step fails. Such a failure can leave the folder
// with the old files partly removed or the new ones partly written.
bool WriteMsgArea(const std::string& folder,
                  const std::vector<SquishMessage>& messages,
                  const AreaLayout& layout, const MsgOptions& options,
                  std::vector<std::uint32_t>* numbers, std::string* error) {
  std::vector<MsgFile> files;
  if (!BuildMsgArea(messages, layout, options, &files, numbers, error)) {
    return false;
  }
  namespace fs = std::filesystem;
  std::error_code failed;
  fs::create_directories(fs::u8path(folder), failed);
  // The error code is tested, not the return value, which is also false when the folder already
  // exists.
  if (failed) {
    return Fail(error, "cannot create the folder " + folder + ": " +
                           failed.message());
  }
  // Message files of an earlier area would mix with the new one.
  std::vector<fs::path> old;
  // The paths are collected first, as removing files during the iteration could affect what the
  // iterator still returns.
  for (fs::directory_iterator it(fs::u8path(folder), failed), end;
       !failed && it != end; it.increment(failed)) {
    std::uint32_t number = 0;
    if (ClassifyName(it->path().filename().u8string(), &number) !=
        NameKind::kOther) {
      old.push_back(it->path());
    }
  }
  if (failed) return Fail(error, "cannot list " + folder);
  for (const fs::path& path : old) {
    if (!fs::remove(path, failed) || failed) {
      return Fail(error, "cannot remove " + path.u8string());
    }
  }
  for (const MsgFile& file : files) {
    const std::string path = FilePath(folder, file.number, options.lower_case);
    std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
    // Closing flushes the buffer, so a late write error shows in the test that follows.
    out.close();
    if (!out) return Fail(error, "cannot write " + path);
  }
  return true;
}

}  // namespace skeindo
