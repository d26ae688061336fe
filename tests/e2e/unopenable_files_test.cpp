// Files a run cannot open: held by another program through all seven
// attempts (1.2 s), or read-only where the run must write. Each row names
// the file, how it is kept from the run, the options, the whole console
// output and exit status, and the files that must be left as they were. A
// held data file, index or message file fails its area with the code of a
// sharing violation (32) and the run ends with 4; a held list is taken as a
// tag and kept. Where a row runs the dry run first, the dry run must give
// the real run's lines and status and write nothing at all.
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tools/msg_writer.h"

namespace skeindo {
namespace test {
namespace {

enum class Hold {
  kWriter,    // another program has it open for reading and writing
  kReader,    // another program reads it, sharing reading only
  kReadOnly,  // no write permission (for root: immutable)
};

struct Row {
  const char* name;
  const char* config_file;
  const char* config;
  std::string file;  // the file kept from the run
  Hold hold;
  std::vector<std::string> options;
  bool dry_run_first;
  std::string dry_lines;  // what only the dry run shows after its first line
  // The console after the banner; a read-only row writes "{code}" for the
  // code of its failed open, which depends on the system and the user.
  std::string lines;
  int status;
  // Files the real run leaves as they were.
  std::vector<std::string> unchanged;
};

// A row shows as its name (in test listings and failures).
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

constexpr char kDryRun[] = "Dry run: only the log is written\n";
constexpr char kLinked[] =
    "EchoArea FIRST first\nEchoArea HELD held\nEchoArea LAST last\n";
constexpr char kChanged[] = "EchoArea CHANGED changed\nEchoArea SAME same\n";
constexpr char kMsgArea[] = "EchoArea MSG.ECHO msgb/msg.echo -b Msg\n";

std::vector<Row> Rows() {
  const std::string message_file =
      std::string("msgb/msg.echo") + (WindowsBuild() ? "\\" : "/") + "3.msg";
  const std::string msg_lines =
      "\rLinking areas\n"
      "\rLinking MSG.ECHO\r! Cannot open file " +
      message_file;
  // CHANGED fails on its data file, SAME is linked.
  const auto changed_lines = [](const std::string& code) {
    return "\rLinking areas\n"
           "\rLinking CHANGED\r! Cannot open file changed.SQD (" +
           code + ")\n\rLinking SAME: 0 of 3\n";
  };
  const std::vector<std::string> bases = {"changed.SQD", "changed.SQI",
                                          "same.SQD", "same.SQI"};
  return {
      {"DataFileHeldByAWriter", "HALVERN.CFG", kLinked, "held.SQD",
       Hold::kWriter, {}, false, "",
       "\rLinking areas\n"
       "\rLinking FIRST: 2 of 2\n"
       "\rLinking HELD\r! Cannot open file held.SQD (32)\n"
       "\rLinking LAST: 2 of 2\n",
       4, {"held.SQD", "held.SQI"}},
      // The list is then a tag, which names no area, and -k keeps it.
      {"ListHeldByAWriter", "HALVERN.CFG", kLinked, "areas", Hold::kWriter,
       {"-kareas"}, false, "", "", 0, {"areas", "held.SQD", "held.SQI"}},
      {"IndexHeldByAWriter", "HALVERN.CFG", kLinked, "held.SQI",
       Hold::kWriter, {"-fHELD"}, false, "",
       "\rLinking areas\n"
       "\rLinking HELD\r! Cannot open file held.SQI (32)\n",
       4, {"held.SQD", "held.SQI"}},
      // A dry run opens as the writer would, so a reader keeps it out too.
      {"BaseHeldByAReader", "HALVERN.CFG", kChanged, "changed.SQD",
       Hold::kReader, {}, true, "", changed_lines("32"), 4, bases},
      // The real run links the message files before 3.msg and stops there;
      // the next run completes the area.
      {"MessageFileHeldByAReader", "config", kMsgArea, "msgb/msg.echo/3.msg",
       Hold::kReader, {"--fidoconfig=config"}, true,
       "Area MSG.ECHO: Msg base msgb/msg.echo\n", msg_lines + " (32)\n", 4,
       {"msgb/msg.echo/3.msg"}},
      // A file the run would write: the dry run opens it for writing too.
      {"ReadOnlyBase", "HALVERN.CFG", kChanged, "changed.SQD",
       Hold::kReadOnly, {}, true, "", changed_lines("{code}"), 4, bases},
      {"ReadOnlyMessageFile", "config", kMsgArea, "msgb/msg.echo/3.msg",
       Hold::kReadOnly, {"--fidoconfig=config"}, true,
       "Area MSG.ECHO: Msg base msgb/msg.echo\n", msg_lines + " ({code})\n", 4,
       {"msgb/msg.echo/3.msg"}},
  };
}

class UnopenableFileTest : public SkeindoTest,
                           public ::testing::WithParamInterface<Row> {
 protected:
  using Snapshot =
      std::map<std::string,
               std::pair<std::string, std::filesystem::file_time_type>>;

  // Squish areas that would all change but SAME, the list "areas", and a
  // *.MSG area as hpt keeps it whose 3.msg would be written; every file a
  // month old, so that a write shows in its time.
  void SetUp() override {
    for (const char* name : {"first", "held", "last", "changed"}) {
      MakeArea(name, Pair());
    }
    MakeArea("same", Distinct(3));
    Write("areas", "HELD\n");
    MsgOptions echo;
    echo.lower_case = true;
    echo.high_water_mark = true;
    echo.high_water = 4;
    std::string error;
    ASSERT_TRUE(WriteMsgArea(Path("msgb/msg.echo"), HelloMessages(),
                             AreaLayout(), echo, nullptr, &error))
        << error;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(dir_.path())) {
      if (entry.is_regular_file()) {
        Age(std::filesystem::relative(entry.path(), dir_.path()).string());
      }
    }
  }

  // Bytes and write time of each file named; all files without names.
  Snapshot Take(std::vector<std::string> names = {}) const {
    if (names.empty()) {
      for (const auto& entry :
           std::filesystem::recursive_directory_iterator(dir_.path())) {
        if (!entry.is_regular_file()) continue;
        names.push_back(
            std::filesystem::relative(entry.path(), dir_.path()).string());
      }
    }
    Snapshot files;
    for (const std::string& name : names) {
      files[name] = {ReadFileBytes(Path(name)), WriteTime(name)};
    }
    return files;
  }

  void ExpectUnchanged(const Snapshot& before) const {
    for (const auto& file : before) {
      SCOPED_TRACE(file.first);
      EXPECT_EQ(ReadFileBytes(Path(file.first)), file.second.first);
      EXPECT_EQ(WriteTime(file.first), file.second.second);
    }
  }
};

TEST_P(UnopenableFileTest, FailsAsTheRowSaysAndIsLeftAsItWas) {
  const Row& row = GetParam();
  Write(row.config_file, row.config);
  const Snapshot all = Take();
  const Snapshot before = Take(row.unchanged);
  std::string code;
  std::unique_ptr<HeldFile> held;
  std::unique_ptr<UnwritableFile> read_only;
  if (row.hold == Hold::kReadOnly) {
    read_only = std::make_unique<UnwritableFile>(Path(row.file));
    switch (read_only->how()) {
      case UnwritableFile::kWritable:
        GTEST_SKIP() << row.file << " stays writable: neither its permissions "
                     << "nor the immutable flag (a file system without it, "
                     << "a user who may not set it) keep this user out";
      case UnwritableFile::kReadOnly:
        code = WindowsBuild() ? "5" : "13";  // access denied, EACCES
        break;
      case UnwritableFile::kImmutable:
        code = WindowsBuild() ? "5" : "1";  // access denied, EPERM
        break;
    }
  } else {
    held = std::make_unique<HeldFile>(*this, row.file,
                                      row.hold == Hold::kReader);
    ASSERT_TRUE(held->WaitHeld());
  }
  std::string lines = row.lines;
  const std::size_t at = lines.find("{code}");
  if (at != std::string::npos) lines.replace(at, 6, code);

  if (row.dry_run_first) {
    std::vector<std::string> options = {"-n"};
    options.insert(options.end(), row.options.begin(), row.options.end());
    const ProgramResult dry = Run(options);
    EXPECT_EQ(dry.output,
              std::string(kBanner) + kDryRun + row.dry_lines + lines);
    EXPECT_EQ(dry.exit_code, row.status);
    ExpectUnchanged(all);
  }
  const ProgramResult real = Run(row.options);
  EXPECT_EQ(real.output, std::string(kBanner) + lines);
  EXPECT_EQ(real.exit_code, row.status);
  if (held != nullptr) {
    EXPECT_EQ(held->Release(), 0);
  }
  ExpectUnchanged(before);
}

INSTANTIATE_TEST_SUITE_P(Rows, UnopenableFileTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace test
}  // namespace skeindo
