/*
 * Makes random message areas in memory, puts them on disk, runs the real program over them and
 * works out the console text each area must give. A TestArea holds the bytes meant for the disk,
 * so a test may damage them before WriteTestArea and later compare them with what ReadData finds.
 * Its jam flag picks the file names and the wording of some messages. After a run, SplitByArea
 * cuts the output into one piece per area, and Matches holds a piece against the pattern
 * AreaConsolePattern built from the prediction.
 */
#include "tests/reliability/reliability_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "tools/jam_writer.h"
#include "tools/random_area.h"
#include "tools/squish_writer.h"

namespace skeindo {
namespace test {

namespace {

// Squish and JAM areas both get their messages here, so the two builders are fed from the same
// options for the same shape.
void MakeShape(const RandomAreaShape& shape, std::vector<SquishMessage>* messages,
               AreaLayout* layout) {
  RandomAreaOptions options;
  options.messages = shape.messages;
  options.seed = shape.seed;
  // Whole division, plus one so that the pool is never empty: 3 messages give 1, 40 give 11.
  options.subject_pool = shape.messages / 4 + 1;
  options.reply_percent = 50;
  options.bogus_percent = 20;
  options.shuffle = true;
  options.gap_percent = 20;
  options.body_max = shape.body_max;
  options.odd_subjects = true;
  MakeRandomArea(options, messages, layout);
}

}  // namespace

TestArea RandomTestArea(const std::string& tag, const std::string& base,
                        const RandomAreaShape& shape) {
  std::vector<SquishMessage> messages;
  AreaLayout layout;
  MakeShape(shape, &messages, &layout);
  AreaImage image;
  std::string error;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; after a
  // failed build the area is still filled from whatever the image holds.
  EXPECT_TRUE(BuildSquishArea(messages, layout, &image, &error)) << error;
  TestArea area;
  area.tag = tag;
  area.base = base;
  area.data = image.data;
  area.index = image.index;
  area.frame_offsets = image.frame_offsets;
  area.messages = shape.messages;
  return area;
}

TestArea RandomJamTestArea(const std::string& tag, const std::string& base,
                           const RandomAreaShape& shape) {
  std::vector<SquishMessage> messages;
  AreaLayout layout;
  MakeShape(shape, &messages, &layout);
  JamImage image;
  std::string error;
  EXPECT_TRUE(BuildJamArea(messages, layout, JamOptions(), &image, &error))
      << error;
  TestArea area;
  area.tag = tag;
  area.base = base;
  area.jam = true;
  area.data = image.header;
  area.index = image.index;
  area.text = image.text;
  area.frame_offsets = image.header_offsets;
  // One entry per message, in the order of frame_offsets, so one message number serves for both
  // lists.
  for (std::size_t i = 0; i < messages.size(); ++i) {
    area.subject_at.push_back(
        SubjectSubfieldOffset(messages[i], image.header_offsets[i]));
  }
  area.messages = shape.messages;
  return area;
}

std::string DataPath(const TestArea& area) {
  return area.base + (area.jam ? ".JHR" : ".SQD");
}

std::string IndexPath(const TestArea& area) {
  return area.base + (area.jam ? ".JDX" : ".SQI");
}

void WriteTestArea(const TestArea& area) {
  WriteFileBytes(DataPath(area), area.data);
  std::error_code ec;
  // An index left from an earlier write would hide that has_index is false, so it goes first. The
  // error_code form reports trouble through ec instead of throwing.
  std::filesystem::remove(IndexPath(area), ec);
  if (area.has_index) WriteFileBytes(IndexPath(area), area.index);
  if (area.jam) {
    WriteFileBytes(area.base + ".JDT", area.text);
    WriteFileBytes(area.base + ".JLR", "");
  }
}

std::string ReadData(const TestArea& area) {
  return ReadFileBytes(DataPath(area));
}

// The jam flag is not looked at here: each area gets the same "-$", and FidoConfigText is the one
// that tells the two formats apart.
std::string ConfigText(const std::vector<std::string>& lines,
                       const std::vector<TestArea>& areas) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  for (const TestArea& area : areas) {
    text += "EchoArea " + area.tag + " " + area.base + " -$\n";
  }
  return text;
}

std::string FidoConfigText(const std::vector<std::string>& lines,
                           const std::vector<TestArea>& areas) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  for (const TestArea& area : areas) {
    text += "EchoArea " + area.tag + " " + area.base +
            (area.jam ? " -b Jam\n" : " -b Squish\n");
  }
  return text;
}

ProgramResult RunSkeindo(const std::string& dir,
                         const std::vector<std::string>& args) {
  ProgramResult r = RunProgram(ProgramPath("skeindo"), args, dir);
  std::string& out = r.output;
  // Only a '\r' right before '\n' is dropped. The lone '\r' that starts a status line must stay,
  // as the patterns and SplitByArea look for it: "\rLinking X\r\n" becomes "\rLinking X\n".
  for (std::size_t at = out.find("\r\n"); at != std::string::npos;
       at = out.find("\r\n", at)) {
    out.erase(at, 1);
  }
  return r;
}

// The result is a regular expression, so fixed text, paths and tags pass through Literal. The
// order of the checks matters: an empty data file, then a missing index, decide the message before
// the predicted outcome is looked at.
std::string AreaConsolePattern(const TestArea& area,
                               const AreaPrediction& prediction,
                               bool log_level_9) {
  const std::string head = Literal("\rLinking " + area.tag);
  if (area.data.empty()) {
    return head + Literal("\r! Error reading file " + DataPath(area) + "\n");
  }
  // A JAM area's index is opened once its file header has been found sound.
  if (!area.has_index &&
      (area.jam ? !prediction.bad_file_header : prediction.total > 0)) {
    return head + Literal("\r! Cannot open file " + IndexPath(area) + " (2)\n");
  }
  const std::string index_error =
      Literal("\r! Error reading index file " + IndexPath(area) + "\n");
  switch (prediction.outcome) {
    case AreaOutcome::kLinked: {
      const std::string total =
          std::to_string(static_cast<std::uint32_t>(prediction.total));
      // Without an exact prediction any number will do, but there must be one.
      const std::string changed =
          prediction.exact ? std::to_string(prediction.changed) : "[0-9]+";
      return head + ": " + changed + Literal(" of " + total + "\n");
    }
    case AreaOutcome::kNoMemory:
      // Whether a block this large can be had depends on the machine; when
      // it can, the index is too short for it.
      return head + "(" + Literal("\r! Not enough memory\n") + "|" +
             index_error + ")";
    case AreaOutcome::kIndexShort:
      return head + index_error;
    case AreaOutcome::kReadFault: {
      std::string text =
          "\r! Error reading " + area.tag + ". Area is possibly damaged\n";
      if (area.jam && log_level_9) {
        char detail[96];
        // The path is added afterwards, outside the buffer, so its length cannot cut the text
        // short; with the largest numbers this part takes 74 characters.
        std::snprintf(detail, sizeof detail,
                      "\r! Header of message %u at offset 0x%08X runs past "
                      "the end of ",
                      static_cast<unsigned>(prediction.bad_umsgid),
                      static_cast<unsigned>(prediction.bad_offset));
        text += detail + DataPath(area) + "\n";
      }
      return head + Literal(text);
    }
    case AreaOutcome::kBadFrame: {
      std::string text = "\r! Message base of " + area.tag + " is damaged\n";
      if (area.jam && log_level_9) {
        char detail[64];
        std::snprintf(detail, sizeof detail, "%u at offset 0x%08X in ",
                      static_cast<unsigned>(prediction.bad_umsgid),
                      static_cast<unsigned>(prediction.bad_offset));
        // A bad file header belongs to no message, so detail goes unused in that case.
        text += prediction.bad_file_header
                    ? "\r! Bad file header in " + DataPath(area) + "\n"
                    : "\r! Bad header for message " + std::string(detail) +
                          DataPath(area) + "\n";
      } else if (log_level_9) {
        char detail[64];
        std::snprintf(detail, sizeof detail, "%u at offset 0x%08X",
                      static_cast<unsigned>(prediction.bad_umsgid),
                      static_cast<unsigned>(prediction.bad_offset));
        text +=
            "\r! Bad frame for message with umsgid=" + std::string(detail) + "\n";
      }
      return head + Literal(text);
    }
  }
  return head;
}

// What comes before the first area goes to *head, and error lines stay in the piece of the area
// they follow. With no area at all, *head gets the whole output and the list is empty.
std::vector<std::string> SplitByArea(const std::string& console,
                                     std::string* head) {
  const std::string mark = "\rLinking ";
  // The next area's status line at or after from; the phase line
  // "\rLinking areas\n" is not one.
  auto next_area = [&](std::size_t from) {
    std::size_t at = console.find(mark, from);
    // The 6 is the length of "areas\n". The line end is part of the test, so an area whose tag is
    // "areas" still counts, its tag being followed by ':' or '\r'.
    while (at != std::string::npos &&
           console.compare(at, mark.size() + 6, mark + "areas\n") == 0) {
      at = console.find(mark, at + 1);
    }
    return at;
  };
  std::vector<std::string> pieces;
  std::size_t at = next_area(0);
  *head = console.substr(0, at);
  while (at != std::string::npos) {
    // Starts one past the current mark, or the same area would be found again.
    const std::size_t next = next_area(at + 1);
    pieces.push_back(console.substr(
        at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return pieces;
}

// The whole text must fit, so a stray line before or after the expected message fails the match.
bool Matches(const std::string& text, const std::string& pattern) {
  return std::regex_match(text, std::regex(pattern));
}

// Statuses 0, 1 and 4 are the ordinary ends of a run. The output is searched as well, because a
// sanitizer can report an error and let the program go on to an ordinary status.
bool LooksLikeCrash(const ProgramResult& result) {
  return (result.exit_code != 0 && result.exit_code != 1 &&
          result.exit_code != 4) ||
         result.output.find("Sanitizer") != std::string::npos ||
         result.output.find("runtime error") != std::string::npos;
}

}  // namespace test
}  // namespace skeindo
