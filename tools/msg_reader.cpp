/*
 * Turns the *.MSG files of a folder into a MsgArea, and a MsgArea into the SquishArea shape the
 * thread view takes. ReadMsgArea loads the bytes through ReadMsgFiles into a map keyed by file
 * name; DecodeMsgArea then sorts the names into messages, high-water mark and left-out files, and
 * DecodeMsgFile fills in one message. Decoding needs no disk, so it also works on files built in
 * memory. I/O errors stop a read, while a bad name or a short file is recorded in the area, where
 * CheckMsgArea picks it up.
 */
#include "tools/msg_reader.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/msg_format.h"
#include "tools/quote_rule.h"

namespace skeindo {

namespace {

using namespace dotmsg;
namespace fs = std::filesystem;

// The caller must have checked the length: substr throws when `at` lies past the end. A field
// without a NUL is returned at its full size, since find then gives npos.
std::string Field(const std::string& bytes, std::size_t at, std::size_t size) {
  const std::string field = bytes.substr(at, size);
  return field.substr(0, field.find('\0'));
}

// Has no bounds check, so both callers make sure of a whole header before they use it.
std::uint16_t At16(const std::string& s, std::size_t at) {
  return Get16(reinterpret_cast<const std::uint8_t*>(s.data()) + at);
}

// A MSGID or REPLY value as the Squish view holds it: blanks around
// dropped, "" when absent or longer than the 200 bytes a kludge value may
// have.
std::string KludgeAsCompared(bool present, const std::string& value) {
  // The length is tested before the blanks are dropped, so 199 characters with a blank on each
  // side count as 201 and give "".
  if (!present || value.size() > 200) return "";
  const std::size_t first = value.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return value.substr(first, value.find_last_not_of(" \t") + 1 - first);
}

bool ReadWhole(const fs::path& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  *bytes = out.str();
  // Only a read error counts as failure. An empty file makes the insertion into `out` fail, not
  // `in`, so it is returned as "" with true.
  return !in.bad();
}

}  // namespace

std::vector<std::string> TextKludges(const std::string& text) {
  std::vector<std::string> kludges;
  std::size_t at = 0;
  while (at < text.size() && text[at] == '\x01') {
    // The explicit length 3 keeps the NUL in the set; a plain literal would stop before it.
    std::size_t end = text.find_first_of(std::string("\r\n\0", 3), at);
    if (end == std::string::npos) end = text.size();
    kludges.push_back(text.substr(at + 1, end - at - 1));
    if (end == text.size() || text[end] == '\0') break;
    at = end + 1;
    // CR LF is one line end. In "\x01A\r\n\x01B\r" the first line ends at 2, and skipping the LF
    // at 3 puts `at` on the next 0x01; otherwise the LF would pass for an ordinary line and end
    // the kludges.
    if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
  }
  return kludges;
}

// A file shorter than the header gets its size and header_ok = false and nothing else, which keeps
// the fixed offsets below within the bytes.
void DecodeMsgFile(const std::string& bytes, MsgAreaMessage* m) {
  m->size = bytes.size();
  m->header_ok = bytes.size() >= kHeaderSize;
  if (!m->header_ok) return;
  m->from = Field(bytes, kFrom, kNameSize);
  m->to = Field(bytes, kTo, kNameSize);
  m->subject = bytes.substr(kSubject, kSubjectSize);
  while (!m->subject.empty() && m->subject.back() == '\0') m->subject.pop_back();
  m->date = Field(bytes, kDate, kDateSize);
  // Keeps the NUL and whatever follows it, while the kludges below are taken from the part before
  // the first NUL.
  m->text = bytes.substr(kHeaderSize);
  m->reply_to = At16(bytes, kReplyTo);
  m->next_reply = At16(bytes, kNextReply);
  m->attribute = At16(bytes, kAttribute);
  const std::size_t nul = bytes.find('\0', kHeaderSize);
  m->text_ended = nul != std::string::npos;
  m->kludges = TextKludges(bytes.substr(
      kHeaderSize, m->text_ended ? nul - kHeaderSize : std::string::npos));
  for (const std::string& k : m->kludges) {
    // The first MSGID wins; later ones stay in `kludges` alone. The value keeps the blank after
    // the colon, so "MSGID: x" gives " x".
    if (k.compare(0, 6, "MSGID:") == 0 && !m->has_msgid) {
      m->has_msgid = true;
      m->msgid = k.substr(6);
    } else if (k.compare(0, 6, "REPLY:") == 0 && !m->has_reply) {
      m->has_reply = true;
      m->reply = k.substr(6);
    }
  }
}

void DecodeMsgArea(const std::map<std::string, std::string>& files,
                   MsgArea* area) {
  *area = MsgArea();
  // The mark can only be the lowest-numbered file.
  std::uint32_t lowest = 0;
  for (const auto& entry : files) {
    std::uint32_t number = 0;
    // Numbers are compared because the map is in text order, where "10.MSG" comes before "2.MSG".
    // 0 stands for "none found yet".
    if (ClassifyName(entry.first, &number) == NameKind::kMessage &&
        (lowest == 0 || number < lowest)) {
      lowest = number;
    }
  }
  // Keyed by number, so the messages come out in number order whatever the order of the names.
  std::map<std::uint32_t, MsgAreaMessage> by_number;
  for (const auto& [name, bytes] : files) {
    std::uint32_t number = 0;
    switch (ClassifyName(name, &number)) {
      case NameKind::kOther:
        continue;
      case NameKind::kNotNumber:
        area->left_out.push_back(name + ": not a message number");
        continue;
      case NameKind::kTooLarge:
        area->left_out.push_back(name + ": number past 65535");
        continue;
      case NameKind::kMessage:
        break;
    }
    // The mark is not put into by_number, so its number needs the second test. Of 5.MSG and 5.msg
    // the upper-case name sorts first and is kept; the other goes to left_out.
    if (by_number.count(number) != 0 ||
        (number == lowest && !area->high_water_name.empty())) {
      area->left_out.push_back(name + ": number " + std::to_string(number) +
                               " already taken by another file");
      continue;
    }
    // Also applies to the mark, but not to files left out above.
    if (name.compare(name.size() - 3, 3, "MSG") != 0) area->upper_case = false;
    // A mark cut short of the header has no replyTo to read, so it goes on as a message and is
    // reported for its length.
    if (number == lowest && IsHighWaterMark(bytes) &&
        bytes.size() >= kHeaderSize) {
      area->has_high_water_mark = true;
      area->high_water = At16(bytes, kReplyTo);
      area->high_water_name = name;
      continue;
    }
    MsgAreaMessage& m = by_number[number];
    m.number = number;
    m.name = name;
    DecodeMsgFile(bytes, &m);
  }
  for (auto& entry : by_number) area->messages.push_back(std::move(entry.second));
}

// After a failure *files may hold the files read so far. The error_code forms of the directory
// calls report errors through `failed` instead of throwing.
bool ReadMsgFiles(const std::string& folder,
                  std::map<std::string, std::string>* files,
                  std::string* error) {
  files->clear();
  std::error_code failed;
  for (fs::directory_iterator it(fs::u8path(folder), failed), end;
       !failed && it != end; it.increment(failed)) {
    const std::string name = it->path().filename().u8string();
    std::uint32_t number = 0;
    // Names that are no valid number are loaded too, so that DecodeMsgArea can list them as left
    // out.
    if (ClassifyName(name, &number) == NameKind::kOther) continue;
    std::string bytes;
    if (!ReadWhole(it->path(), &bytes)) {
      if (error != nullptr) *error = "cannot read " + it->path().u8string();
      return false;
    }
    (*files)[name] = std::move(bytes);
  }
  if (failed) {
    if (error != nullptr) *error = "cannot list " + folder + ": " + failed.message();
    return false;
  }
  return true;
}

// *area is changed only once all files have been read.
bool ReadMsgArea(const std::string& folder, MsgArea* area, std::string* error) {
  std::map<std::string, std::string> files;
  if (!ReadMsgFiles(folder, &files, error)) return false;
  DecodeMsgArea(files, area);
  return true;
}

// A folder that cannot be listed gives false, the same as one without message files.
bool MsgAreaExists(const std::string& path) {
  std::error_code failed;
  if (!fs::is_directory(fs::u8path(path), failed)) return false;
  for (fs::directory_iterator it(fs::u8path(path), failed), end;
       !failed && it != end; it.increment(failed)) {
    std::uint32_t number = 0;
    if (ClassifyName(it->path().filename().u8string(), &number) !=
        NameKind::kOther) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> CheckMsgArea(const MsgArea& area) {
  std::vector<std::string> problems = area.left_out;
  for (const MsgAreaMessage& m : area.messages) {
    const std::string who = m.name + ": ";
    // A text may end at the end of its file without a NUL: the husky
    // tosser writes every message so.
    if (!m.header_ok) {
      problems.push_back(who + std::to_string(m.size) +
                         " bytes, shorter than the 190-byte header");
    }
  }
  return problems;
}

// Links in *.MSG hold message numbers, so using the number as umsgid lets them be followed without
// translation.
SquishArea MsgAsSquishArea(const MsgArea& area) {
  SquishArea squish;
  for (const MsgAreaMessage& m : area.messages) {
    if (!m.header_ok) continue;
    AreaMessage a;
    a.number = m.number;
    a.umsgid = m.number;
    a.frame_ok = true;
    a.subject = m.subject;
    a.from = m.from;
    a.to = m.to;
    a.reply_to = m.reply_to;
    a.first_reply = m.next_reply;
    a.header_umsgid = m.number;
    a.msgid = KludgeAsCompared(m.has_msgid, m.msgid);
    a.reply = KludgeAsCompared(m.has_reply, m.reply);
    a.text = m.text;
    // The time is the first clock time of the date text.
    for (std::size_t k = 0; k < m.date.size() && a.written < 0; ++k) {
      // A time may not start inside a run of digits: "110:40" would otherwise give 10:40 from its
      // second character. In "16 Dec 26  10:40:08" the match is at position 11 and gives 640.
      if (k == 0 || m.date[k - 1] < '0' || m.date[k - 1] > '9') {
        a.written = ReferenceClockTime(m.date.substr(k));
      }
    }
    squish.messages.push_back(a);
  }
  squish.message_count = static_cast<std::int32_t>(squish.messages.size());
  squish.one_reply_slot = true;
  return squish;
}

}  // namespace skeindo
