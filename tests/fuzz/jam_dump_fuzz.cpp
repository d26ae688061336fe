// sqdump's JAM reading on arbitrary (header file, index file, text file)
// images: DecodeJamArea, CheckJamArea, the Squish view of the area and the
// thread view of it, by subject chains and by reply trees. For every input:
//
// - no crash, no sanitizer report;
// - one decoded message per whole index record;
// - the Squish view holds at most those messages, subjects of at most 72
//   bytes, and the thread view shows each of them exactly once, with no more
//   differing messages than messages.
//
// Input: byte 0 flags (bit 0 a sound file header with the base number from
// bytes 3-6 is put before the header bytes, which then begin at byte 7, else
// at byte 3; bits 1-3 link length); bytes 1-2 the length of the header bytes
// (little-endian, cut to what follows); the header bytes; the rest is the
// index file, and its first quarter also the text file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/jam_format.h"
#include "tools/jam_reader.h"
#include "tools/thread_view.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace skeindo;
  if (size < 3) return 0;
  const std::uint8_t flags = data[0];
  std::size_t header_length = data[1] | (data[2] << 8);
  std::size_t at = 3;
  std::string header;
  if ((flags & 1) != 0) {
    if (size < 7) return 0;
    header.assign(jam::kFileHeaderSize, '\0');
    header.replace(0, 4, jam::kSignature, 4);
    header.replace(jam::kFileBaseMsgNum, 4,
                   reinterpret_cast<const char*>(data + 3), 4);
    at = 7;
  }
  if (header_length > size - at) header_length = size - at;
  header.append(reinterpret_cast<const char*>(data + at), header_length);
  at += header_length;
  const std::string index(reinterpret_cast<const char*>(data + at),
                          size - at);
  const std::string text = index.substr(0, index.size() / 4);

  JamArea area;
  DecodeJamArea(header, text, index, &area);
  Check(area.messages.size() == index.size() / jam::kIndexRecordSize);
  (void)CheckJamArea(area);

  const SquishArea view = JamAsSquishArea(area);
  Check(view.messages.size() <= area.messages.size());
  for (const AreaMessage& m : view.messages) Check(m.subject.size() <= 72);
  const unsigned link_length = 1 + ((flags >> 1) & 7) * 10;
  for (bool trees : {false, true}) {
    const ThreadView threads =
        BuildThreadView(view, link_length, false, trees);
    Check(threads.lines.size() == view.messages.size());
    std::vector<bool> shown(view.messages.size(), false);
    for (const ThreadLine& line : threads.lines) {
      Check(line.message < shown.size() && !shown[line.message]);
      shown[line.message] = true;
    }
    Check(threads.totals.differing <= threads.totals.messages);
    (void)FormatThreadView("AREA", view, threads);
  }
  return 0;
}
