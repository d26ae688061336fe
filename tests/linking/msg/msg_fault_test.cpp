// A *.MSG area whose files other programs hold, remove or change while it is
// linked, and failing system calls: each through a fake entry of the OS
// table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/open_with_retry.h"
#include "tests/linking/msg/msg_fixture.h"

namespace skeindo {
namespace test {
namespace {

// What the fakes do, set per test.
struct Faults {
  std::string name;   // the file concerned (its path ends so)
  FileAccess access;  // on opens for this access
  int busy_opens = 0; // opens that fail with 32 first
  bool gone = false;  // opens fail with 2
  std::string change_to;  // the file's bytes become these before the open
  int opens = 0;
  int sleeps = 0;
};
Faults g_faults;

bool Concerns(const char* path, FileAccess access) {
  const std::string p = path;
  return access == g_faults.access && p.size() >= g_faults.name.size() &&
         p.compare(p.size() - g_faults.name.size(), std::string::npos,
                   g_faults.name) == 0;
}

std::uint32_t FaultyOpen(const char* path, FileAccess access,
                         OsHandle* handle) {
  if (Concerns(path, access)) {
    ++g_faults.opens;
    if (g_faults.busy_opens > 0) {
      --g_faults.busy_opens;
      return kErrorSharingViolation;
    }
    if (g_faults.gone) return kErrorFileNotFound;
    if (!g_faults.change_to.empty()) WriteFileBytes(path, g_faults.change_to);
  }
  return RealOsCalls().open_small_file(path, access, handle);
}

void CountSleep(std::uint32_t) { ++g_faults.sleeps; }

class MsgFaultTest : public MsgFixture {
 protected:
  MsgFaultTest() {
    g_faults = Faults();
    g_os.open_small_file = FaultyOpen;
    g_os.sleep_ms = CountSleep;
    g_settings.LogLevel = 9;
    Put("2.MSG", MsgFile("Topic", 0, 0));
    Put("3.MSG", MsgFile("Re: Topic", 0, 0));
    Put("4.MSG", MsgFile("Topic", 0, 0));
  }
  std::string All() const { return Get("2.MSG") + Get("3.MSG") + Get("4.MSG"); }
};

TEST_F(MsgFaultTest, AHeldFileIsWaitedForAsEveryBaseFile) {
  struct Case {
    FileAccess access;
    int busy;
    bool linked;
  } cases[] = {
      {FileAccess::kRead, kOpenAttempts - 1, true},
      {FileAccess::kRead, kOpenAttempts, false},
      {FileAccess::kReadWrite, kOpenAttempts - 1, true},
      {FileAccess::kReadWrite, kOpenAttempts, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.busy << " busy opens, access "
                                    << static_cast<int>(c.access));
    Put("2.MSG", MsgFile("Topic", 0, 0));
    Put("3.MSG", MsgFile("Re: Topic", 0, 0));
    Put("4.MSG", MsgFile("Topic", 0, 0));
    g_faults = Faults();
    g_faults.name = "3.MSG";
    g_faults.access = c.access;
    g_faults.busy_opens = c.busy;
    const std::string before = All();
    EXPECT_EQ(Link(), c.linked);
    EXPECT_EQ(g_faults.sleeps, std::min(c.busy, kOpenAttempts - 1));
    if (c.linked) {
      EXPECT_EQ(changed_, 3u);
      EXPECT_EQ(ReplyTo("3.MSG"), 2);
      EXPECT_EQ(NextReply("3.MSG"), 4);
      continue;
    }
    EXPECT_EQ(OsFixture::console(),
              "\r! Cannot open file " + Path("3.MSG") + " (32)\n");
    if (c.access == FileAccess::kRead) {
      // Nothing is written before every message has been read.
      EXPECT_EQ(All(), before);
    } else {
      // The messages before it are written, the others wait for the
      // next run.
      EXPECT_EQ(NextReply("2.MSG"), 3);
      EXPECT_EQ(ReplyTo("4.MSG"), 0);
    }
  }
}

TEST_F(MsgFaultTest, AFileGoneAfterTheListingIsNotLinked) {
  // Gone before it is read: the area is linked without it.
  g_faults.name = "3.MSG";
  g_faults.access = FileAccess::kRead;
  g_faults.gone = true;
  ASSERT_TRUE(Link()) << OsFixture::console();
  EXPECT_EQ(OsFixture::console(), "");
  EXPECT_EQ(total_, 2u);
  EXPECT_EQ(changed_, 2u);
  EXPECT_EQ(NextReply("2.MSG"), 4);
  EXPECT_EQ(ReplyTo("4.MSG"), 2);
  EXPECT_EQ(ReplyTo("3.MSG"), 0);

  // Gone before it is written: the others are written, it is not counted.
  Put("2.MSG", MsgFile("Topic", 0, 0));
  Put("4.MSG", MsgFile("Topic", 0, 0));
  g_faults = Faults();
  g_faults.name = "3.MSG";
  g_faults.access = FileAccess::kReadWrite;
  g_faults.gone = true;
  ASSERT_TRUE(Link()) << OsFixture::console();
  EXPECT_EQ(OsFixture::console(), "");
  EXPECT_EQ(total_, 3u);
  EXPECT_EQ(changed_, 2u);
  EXPECT_EQ(NextReply("2.MSG"), 3);
  EXPECT_EQ(ReplyTo("4.MSG"), 3);
}

TEST_F(MsgFaultTest, AHeaderChangedBeforeWritingIsNotWritten) {
  // Another program rewrites 3.MSG after it was read: its new header is
  // left as it is, the others are linked as read.
  const std::string changed = MsgFile("Something else", 0, 0);
  g_faults.name = "3.MSG";
  g_faults.access = FileAccess::kReadWrite;
  g_faults.change_to = changed;
  ASSERT_TRUE(Link());
  EXPECT_EQ(OsFixture::console(),
            "\rMessage " + Path("3.MSG") +
                " left out: changed while the area was linked\n");
  EXPECT_EQ(changed_, 2u);
  EXPECT_EQ(Get("3.MSG"), changed);
  EXPECT_EQ(NextReply("2.MSG"), 3);
  // Only the text changed: the header is the one read, the links are
  // written (3.MSG has left the chain).
  Put("2.MSG", MsgFile("Topic", 0, 0));
  g_faults.change_to = MsgFile("Topic", 0, 0, "Edited text\r");
  g_faults.name = "2.MSG";
  ASSERT_TRUE(Link());
  EXPECT_EQ(OsFixture::console(), "");
  EXPECT_EQ(changed_, 2u);
  EXPECT_EQ(NextReply("2.MSG"), 4);
  EXPECT_EQ(ReplyTo("4.MSG"), 2);
}

TEST_F(MsgFaultTest, AHeaderChangedBeforeWritingIsNotWrittenInATree) {
  // With -m the header hashes lie beside the tree's memory: the check holds
  // there too. 3.MSG answers 2.MSG; 4.MSG, a new topic, stays a root.
  g_settings.ReplyTrees = true;
  const std::string changed = MsgFile("Something else", 0, 0);
  g_faults.name = "3.MSG";
  g_faults.access = FileAccess::kReadWrite;
  g_faults.change_to = changed;
  ASSERT_TRUE(Link());
  EXPECT_EQ(OsFixture::console(),
            "\rMessage " + Path("3.MSG") +
                " left out: changed while the area was linked\n");
  EXPECT_EQ(changed_, 1u);
  EXPECT_EQ(Get("3.MSG"), changed);
  EXPECT_EQ(NextReply("2.MSG"), 3);
  EXPECT_EQ(ReplyTo("4.MSG"), 0);
  EXPECT_EQ(NextReply("4.MSG"), 0);
}

TEST_F(MsgFaultTest, FailingCallsAreReported) {
  struct Case {
    const char* label;
    void (*fake)();
    const char* console;  // {3} is the path of 3.MSG
    bool written;         // some links were written before the failure
  } cases[] = {
      {"the listing fails",
       [] {
         g_os.list_folder = [](const char*, void (*)(void*, const char*),
                               void*) -> std::uint32_t { return 5; };
       },
       "\r! Cannot open folder {dir} (5)\n", false},
      {"a read fails",
       [] {
         g_os.read_at = [](OsHandle, std::uint64_t, void*, std::uint32_t,
                           std::uint32_t*) { return false; };
       },
       "\r! Error reading file {2}\n", false},
      {"a write fails",
       [] {
         g_os.write_at = [](OsHandle, std::uint64_t, const void*,
                            std::uint32_t) { return false; };
       },
       "\r! Error updating area AREA\n", false},
      {"the file time cannot be had: the links are written all the same",
       [] {
         g_os.get_write_time = [](OsHandle, std::uint64_t*) { return false; };
       },
       "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Put("2.MSG", MsgFile("Topic", 0, 0));
    Put("3.MSG", MsgFile("Re: Topic", 0, 0));
    Put("4.MSG", MsgFile("Topic", 0, 0));
    const std::string before = All();
    const OsCalls saved = g_os;
    c.fake();
    const bool linked = Link();
    EXPECT_EQ(linked, std::string(c.console).empty());
    std::string expected = c.console;
    for (const char* key : {"{dir}", "{2}"}) {
      const std::size_t at = expected.find(key);
      if (at == std::string::npos) continue;
      expected.replace(at, std::strlen(key),
                       key[1] == 'd' ? dir_.path() : Path("2.MSG"));
    }
    EXPECT_EQ(OsFixture::console(), expected);
    EXPECT_EQ(All() != before, c.written);
    g_os = saved;
  }
}

}  // namespace
}  // namespace test
}  // namespace skeindo
