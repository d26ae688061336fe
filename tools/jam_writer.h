// Writing complete, valid JAM areas (see jam_format.h) for tests, the demo
// and the benchmarks, from the same message list the Squish writer takes.
//
// What each SquishMessage field becomes:
//   position i      message number options.base_number + i (the header's
//                   MessageNumber, the i-th index record)
//   subject         the subject subfield, every byte as given (any length;
//                   a NUL and the bytes after it are kept)
//   from, to        the sender and addressee subfields; the index record
//                   holds the CRC-32 of `to` in lower case
//   msgid, reply    the MSGID and REPLY subfields, with MsgIdCRC/ReplyCRC
//                   (0xFFFFFFFF when there is none); the kludges come from
//                   ControlInformation(), so the Squish and JAM areas of one
//                   message list carry the same values. Other kludges in it
//                   become their own subfields (PID, TZUTC, FLAGS, Via) or
//                   FTSKLUDGE subfields.
//   reply_to        ReplyTo
//   first_reply     Reply1st
//   reply_next      ReplyNext
//   deleted         kAttribute: the deleted attribute bit; kIndex: that bit
//                   and an index record of all ones
//   body            the text in the .JDT file (TxtOffset, TxtLen), as given
//   umsgid          only the default MSGID serial and the dates; JAM has no
//                   umsgids, links hold message numbers
//   slack           ignored
// Every header also has an origin address subfield "2:5020/9999", the echo
// attribute, and dates of 16 Dec 2026 (the minute taken from the umsgid).
//
// Layout (the same AreaLayout as Squish): file_order puts the headers, and
// their texts, into the header and text files in that order (the index
// stays in message order); free_before[k] puts that many zero bytes (dead
// space, as an old copy of a rewritten header leaves) before the k-th header
// of the file.
//
// A header starts at header_offsets[i]: the 76-byte fixed part, then the
// subfields in the order origin address, sender, addressee, subject, then
// the kludges in their order. So the first subfield's head lies at
// header_offsets[i] + jam::kHeaderSize, and the subject's at
// SubjectSubfieldOffset().
#ifndef SKEINDO_TOOLS_JAM_WRITER_H_
#define SKEINDO_TOOLS_JAM_WRITER_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/squish_writer.h"

namespace skeindo {

struct JamOptions {
  std::uint32_t base_number = 1;  // the file header's BaseMsgNum
  bool lower_case = false;        // .jhr/.jdt/.jdx/.jlr instead of .JHR...
};

// Writes the header, text and index files of an area to three streams (the
// last-read file is empty). header_offsets, when given, receives each
// message's header offset. False with a reason when the area cannot be
// written (layout of the wrong size or not a permutation, message numbers
// beyond 32 bits, a file beyond 4 GiB, stream failure).
bool WriteJamStreams(const std::vector<SquishMessage>& messages,
                     const AreaLayout& layout, const JamOptions& options,
                     std::ostream& header, std::ostream& text,
                     std::ostream& index,
                     std::vector<std::uint32_t>* header_offsets,
                     std::string* error);

// The files of a JAM area in memory.
struct JamImage {
  std::string header;  // .JHR
  std::string text;    // .JDT
  std::string index;   // .JDX
  std::vector<std::uint32_t> header_offsets;  // per message, in list order
};

bool BuildJamArea(const std::vector<SquishMessage>& messages,
                  const AreaLayout& layout, const JamOptions& options,
                  JamImage* image, std::string* error);

// Writes the four files (names by jam::FileName with options.lower_case),
// replacing existing files.
bool WriteJamArea(const std::string& base,
                  const std::vector<SquishMessage>& messages,
                  const AreaLayout& layout, const JamOptions& options,
                  std::vector<std::uint32_t>* header_offsets,
                  std::string* error);

// The offset of the subject subfield's head in a header the writer made
// for `message` at header_offset (after the origin address, sender and
// addressee subfields).
std::uint32_t SubjectSubfieldOffset(const SquishMessage& message,
                                    std::uint32_t header_offset);

}  // namespace skeindo

#endif  // SKEINDO_TOOLS_JAM_WRITER_H_
