#include "platform/open_with_retry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace skeindo {
namespace {

using test::OsFixture;

// The open fails with the listed codes, one per attempt, then succeeds; the
// sleep only records the waits.
struct FakeOs {
  std::vector<std::uint32_t> failures;
  int opens = 0;
  std::vector<std::uint32_t> waits;
  std::string last_path;
  FileAccess last_access = FileAccess::kRead;
};
FakeOs g_fake;

constexpr OsHandle kFakeHandle = 42;

std::uint32_t FakeOpen(const char* path, FileAccess access, OsHandle* handle) {
  const std::size_t attempt = static_cast<std::size_t>(g_fake.opens++);
  g_fake.last_path = path;
  g_fake.last_access = access;
  if (attempt < g_fake.failures.size()) return g_fake.failures[attempt];
  *handle = kFakeHandle;
  return 0;
}

void FakeSleep(std::uint32_t ms) { g_fake.waits.push_back(ms); }

void FakeClose(OsHandle) {}

TEST(OpenWithRetryTest, RetriesOnlyTransientErrorsUpToSevenAttempts) {
  const std::vector<std::uint32_t> kSixTransient = {32, 33, 183, 32, 33, 183};
  struct Case {
    const char* label;
    std::vector<std::uint32_t> failures;
    std::uint32_t result;
    int opens;
  } cases[] = {
      {"opens at once", {}, 0, 1},
      {"sharing violation once", {32}, 0, 2},
      {"lock violation once", {33}, 0, 2},
      {"already exists once", {183}, 0, 2},
      {"six transient failures, seventh attempt opens", kSixTransient, 0, 7},
      {"seven sharing violations", {32, 32, 32, 32, 32, 32, 32}, 32, 7},
      {"seventh failure decides the code", {32, 32, 32, 32, 32, 32, 33}, 33, 7},
      {"file not found is final", {2}, 2, 1},
      {"access denied is final", {5}, 5, 1},
      {"final error after a retry", {32, 2}, 2, 2},
      {"access denied after two retries", {183, 33, 5}, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    OsFixture os;
    g_fake = FakeOs();
    g_fake.failures = c.failures;
    g_os.open_file = FakeOpen;
    g_os.sleep_ms = FakeSleep;
    g_os.close_handle = FakeClose;
    FileHandle file;
    EXPECT_EQ(OpenWithRetry("AREA.SQD", FileAccess::kReadWrite, &file),
              c.result);
    EXPECT_EQ(g_fake.opens, c.opens);
    EXPECT_EQ(g_fake.waits,
              std::vector<std::uint32_t>(static_cast<std::size_t>(c.opens - 1),
                                         200u));
    EXPECT_EQ(g_fake.last_path, "AREA.SQD");
    EXPECT_EQ(g_fake.last_access, FileAccess::kReadWrite);
    EXPECT_EQ(file.handle, c.result == 0 ? kFakeHandle : kInvalidHandle);
  }
}

// The real open against a second process that holds the file the way
// Skeindo holds a data file.
class HeldFileTest : public ::testing::Test {
 public:
  // Lets the holder close the file and waits until it has ended; its exit
  // status (0 when it held the file and let it go).
  int StopHolder() {
    if (holder_ != test::kNoProgram) {
      test::WriteFileBytes(release_, "");
      holder_status_ = test::WaitProgram(holder_);
      holder_ = test::kNoProgram;
    }
    return holder_status_;
  }

 protected:
  void SetUp() override {
    test::WriteFileBytes(data_, "SQD");
    holder_ = test::StartProgram(test::ProgramPath("hold_file"),
                                 {data_, ready_, release_}, dir_.path());
    ASSERT_NE(holder_, test::kNoProgram);
    // A fresh process (under Wine a slow one) needs a moment to open it.
    for (int waited = 0; waited < 30000 && !test::FileExists(ready_);
         waited += 10) {
      g_os.sleep_ms(10);
    }
    ASSERT_TRUE(test::FileExists(ready_)) << "the holder never opened the file";
  }

  void TearDown() override { EXPECT_EQ(StopHolder(), 0); }

  test::ScopedTempDir dir_;
  const std::string data_ = dir_.Join("AREA.SQD");
  const std::string ready_ = dir_.Join("ready");
  const std::string release_ = dir_.Join("release");
  test::StartedProgram holder_ = test::kNoProgram;
  int holder_status_ = -1;
};

HeldFileTest* g_held = nullptr;
int g_real_opens = 0;
int g_real_waits = 0;

std::uint32_t CountingOpen(const char* path, FileAccess access,
                           OsHandle* handle) {
  ++g_real_opens;
  return RealOsCalls().open_file(path, access, handle);
}

// Real waits; the holder lets go during the third, after holding the file
// through two full waits (some 0.5 s in all).
void ReleasingSleep(std::uint32_t ms) {
  if (++g_real_waits == 3) g_held->StopHolder();
  RealOsCalls().sleep_ms(ms);
}

void CountingSleep(std::uint32_t) { ++g_real_waits; }

TEST_F(HeldFileTest, OpensOnceTheOtherProcessLetsGo) {
  OsFixture os;
  g_held = this;
  g_real_opens = g_real_waits = 0;
  g_os.open_file = CountingOpen;
  g_os.sleep_ms = ReleasingSleep;
  FileHandle file;
  EXPECT_EQ(OpenWithRetry(data_.c_str(), FileAccess::kReadWrite, &file), 0u);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(g_real_opens, 4);
  EXPECT_EQ(g_real_waits, 3);
}

// A writer keeps readers out too: a read-only open shares reading only.
TEST_F(HeldFileTest, FailsWithSharingViolationWhileHeldThroughout) {
  OsFixture os;
  for (FileAccess access : {FileAccess::kReadWrite, FileAccess::kRead}) {
    SCOPED_TRACE(access == FileAccess::kRead ? "read only" : "read/write");
    g_real_opens = g_real_waits = 0;
    g_os.open_file = CountingOpen;
    g_os.sleep_ms = CountingSleep;
    FileHandle file;
    EXPECT_EQ(OpenWithRetry(data_.c_str(), access, &file), 32u);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(g_real_opens, 7);
    EXPECT_EQ(g_real_waits, 6);
  }
}

// The small files of a *.MSG folder are shared the same way.
TEST_F(HeldFileTest, SmallFileOpensMeetTheHolderToo) {
  OsFixture os;
  for (FileAccess access : {FileAccess::kReadWrite, FileAccess::kRead}) {
    SCOPED_TRACE(access == FileAccess::kRead ? "read only" : "read/write");
    g_real_waits = 0;
    g_os.sleep_ms = CountingSleep;
    FileHandle file;
    EXPECT_EQ(OpenSmallWithRetry(data_.c_str(), access, &file), 32u);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(g_real_waits, 6);
  }
}

}  // namespace
}  // namespace skeindo
