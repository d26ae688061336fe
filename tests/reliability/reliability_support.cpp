#include "tests/reliability/reliability_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "tools/random_area.h"
#include "tools/squish_writer.h"

namespace skeindo {
namespace test {

TestArea RandomTestArea(const std::string& tag, const std::string& base,
                        const RandomAreaShape& shape) {
  RandomAreaOptions options;
  options.messages = shape.messages;
  options.seed = shape.seed;
  options.subject_pool = shape.messages / 4 + 1;
  options.reply_percent = 50;
  options.bogus_percent = 20;
  options.shuffle = true;
  options.gap_percent = 20;
  options.body_max = shape.body_max;
  options.odd_subjects = true;
  std::vector<SquishMessage> messages;
  AreaLayout layout;
  MakeRandomArea(options, &messages, &layout);
  AreaImage image;
  std::string error;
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

void WriteTestArea(const TestArea& area) {
  WriteFileBytes(area.base + ".SQD", area.data);
  std::error_code ec;
  std::filesystem::remove(area.base + ".SQI", ec);
  if (area.has_index) WriteFileBytes(area.base + ".SQI", area.index);
}

std::string ReadData(const TestArea& area) {
  return ReadFileBytes(area.base + ".SQD");
}

std::string ConfigText(const std::vector<std::string>& lines,
                       const std::vector<TestArea>& areas) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  for (const TestArea& area : areas) {
    text += "EchoArea " + area.tag + " " + area.base + " -$\n";
  }
  return text;
}

ProgramResult RunSkeindo(const std::string& dir,
                         const std::vector<std::string>& args) {
  ProgramResult r = RunProgram(ProgramPath("skeindo"), args, dir);
  std::string& out = r.output;
  for (std::size_t at = out.find("\r\n"); at != std::string::npos;
       at = out.find("\r\n", at)) {
    out.erase(at, 1);
  }
  return r;
}

std::string AreaConsolePattern(const TestArea& area,
                               const AreaPrediction& prediction,
                               bool log_level_9) {
  const std::string head = Literal("\rLinking " + area.tag);
  if (area.data.empty()) {
    return head + Literal("\r! Error reading file " + area.base + ".SQD\n");
  }
  if (!area.has_index && prediction.total > 0) {
    return head + Literal("\r! Cannot open file " + area.base + ".SQI (2)\n");
  }
  const std::string index_error =
      Literal("\r! Error reading index file " + area.base + ".SQI\n");
  switch (prediction.outcome) {
    case AreaOutcome::kLinked: {
      const std::string total =
          std::to_string(static_cast<std::uint32_t>(prediction.total));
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
    case AreaOutcome::kReadFault:
      return head +
             Literal("\r! Error reading " + area.tag +
                     ". Area is possibly damaged\n");
    case AreaOutcome::kBadFrame: {
      std::string text = "\r! Message base of " + area.tag + " is damaged\n";
      if (log_level_9) {
        char detail[64];
        std::snprintf(detail, sizeof detail, "%u at offset 0x%08X",
                      static_cast<unsigned>(prediction.bad_umsgid),
                      static_cast<unsigned>(prediction.bad_offset));
        text += "\r! Bad frame for message with umsgid=" + std::string(detail) +
                "\n";
      }
      return head + Literal(text);
    }
  }
  return head;
}

std::vector<std::string> SplitByArea(const std::string& console,
                                     std::string* head) {
  const std::string mark = "\rLinking ";
  // The next area's status line at or after from; the phase line
  // "\rLinking areas\n" is not one.
  auto next_area = [&](std::size_t from) {
    std::size_t at = console.find(mark, from);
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
    const std::size_t next = next_area(at + 1);
    pieces.push_back(console.substr(
        at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return pieces;
}

bool Matches(const std::string& text, const std::string& pattern) {
  return std::regex_match(text, std::regex(pattern));
}

bool LooksLikeCrash(const ProgramResult& result) {
  return (result.exit_code != 0 && result.exit_code != 1) ||
         result.output.find("Sanitizer") != std::string::npos ||
         result.output.find("runtime error") != std::string::npos;
}

}  // namespace test
}  // namespace skeindo
