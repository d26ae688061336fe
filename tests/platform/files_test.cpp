// The real platform calls on real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_handle.h"
#include "platform/open_with_retry.h"
#include "tests/support/test_support.h"

namespace skeindo {
namespace {

namespace fs = std::filesystem;

TEST(FilesTest, OpensReadsAndDeletes) {
  test::ScopedTempDir dir;
  const std::string path = dir.Join("HALVERN.CFG");
  test::WriteFileBytes(path, "EchoArea A B\r\n");
  {
    FileHandle file;
    ASSERT_EQ(OpenWithRetry(path.c_str(), FileAccess::kRead, &file), 0u);
    char buffer[64];
    std::uint32_t got = 0;
    ASSERT_TRUE(g_os.read_file(file.handle, buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "EchoArea A B\r\n");
    std::uint64_t size = 0;
    ASSERT_TRUE(g_os.file_size(file.handle, &size));
    EXPECT_EQ(size, 14u);
    ASSERT_TRUE(g_os.read_file(file.handle, buffer, sizeof buffer, &got));
    EXPECT_EQ(got, 0u);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_TRUE(g_os.delete_file(path.c_str()));
  EXPECT_FALSE(test::FileExists(path));
  EXPECT_FALSE(g_os.delete_file(path.c_str()));

  FileHandle missing;
  EXPECT_EQ(OpenWithRetry(path.c_str(), FileAccess::kReadWrite, &missing),
            kErrorFileNotFound);
  EXPECT_FALSE(missing.IsOpen());
}

TEST(FilesTest, EmptyFileCannotBeMapped) {
  test::ScopedTempDir dir;
  const std::string path = dir.Join("EMPTY.SQD");
  test::WriteFileBytes(path, "");
  MappedFile area;
  ASSERT_EQ(OpenWithRetry(path.c_str(), FileAccess::kReadWrite, &area), 0u);
  EXPECT_FALSE(area.Map());
  EXPECT_EQ(area.view, nullptr);
  EXPECT_EQ(area.mapping, kInvalidHandle);
  EXPECT_TRUE(area.IsOpen());
}

TEST(FilesTest, WritesThroughTheViewReachTheFile) {
  test::ScopedTempDir dir;
  const std::string path = dir.Join("AREA.SQD");
  test::WriteFileBytes(path, "0123456789");
  MappedFile area;
  ASSERT_EQ(OpenWithRetry(path.c_str(), FileAccess::kReadWrite, &area), 0u);
  ASSERT_TRUE(area.Map());
  ASSERT_EQ(area.length, 10u);
  EXPECT_EQ(area.data()[9], '9');
  area.data()[0] = 'X';
  area.data()[9] = 'Y';
  area.ReleaseMapping();
  EXPECT_EQ(area.view, nullptr);
  EXPECT_EQ(area.mapping, kInvalidHandle);
  EXPECT_TRUE(area.IsOpen());
  area.Release();
  EXPECT_FALSE(area.IsOpen());
  EXPECT_EQ(test::ReadFileBytes(path), "X12345678Y");
}

TEST(FilesTest, StampsTheLastWriteTimeThroughTheOpenHandle) {
  test::ScopedTempDir dir;
  const std::string path = dir.Join("AREA.SQD");
  test::WriteFileBytes(path, "data");
  const auto old_time = fs::last_write_time(path) - std::chrono::hours(48);
  fs::last_write_time(path, old_time);
  {
    FileHandle file;
    ASSERT_EQ(OpenWithRetry(path.c_str(), FileAccess::kReadWrite, &file), 0u);
    g_os.set_write_time_now(file.handle);
  }
  EXPECT_GT(fs::last_write_time(path), old_time + std::chrono::hours(47));
}

// Only regular files open, and nothing waits: a FIFO without a writer, a
// device that reads for ever and a folder are refused with codes of their
// own.
TEST(FilesTest, RefusesWhatIsNotARegularFile) {
  test::ScopedTempDir dir;
  const bool windows = test::WindowsBuild();
  struct Case {
    std::string label;
    std::string path;
    std::uint32_t code;
  };
  std::vector<Case> cases = {
      {"folder", dir.path(), windows ? 5u : 21u},
      {"device", test::DeviceName(), windows ? 1u : 6u},
  };
  const std::string fifo = dir.Join("fifo");
  if (test::MakeFifo(fifo)) cases.push_back({"FIFO", fifo, 6u});
  for (const Case& c : cases) {
    for (FileAccess access : {FileAccess::kRead, FileAccess::kReadWrite}) {
      SCOPED_TRACE(c.label + (access == FileAccess::kRead ? " read" : " write"));
      OsHandle handle = kInvalidHandle;
      EXPECT_EQ(g_os.open_file(c.path.c_str(), access, &handle), c.code);
      EXPECT_EQ(handle, kInvalidHandle);
    }
  }
}

// The calls of *.MSG folders: one listing, small reads and writes at an
// offset, the last-write time taken and put back.
TEST(FilesTest, SmallFileCalls) {
  test::ScopedTempDir dir;
  test::WriteFileBytes(dir.Join("2.MSG"), "0123456789");
  test::WriteFileBytes(dir.Join("lastread"), "");
  fs::create_directory(dir.Join("sub"));
  std::vector<std::string> names;
  ASSERT_EQ(g_os.list_folder(
                dir.path().c_str(),
                [](void* context, const char* name) {
                  static_cast<std::vector<std::string>*>(context)->push_back(
                      name);
                },
                &names),
            0u);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"2.MSG", "lastread", "sub"}));
  auto ignore = [](void*, const char*) {};
  const bool windows = test::WindowsBuild();
  EXPECT_EQ(g_os.list_folder(dir.Join("gone").c_str(), ignore, nullptr),
            windows ? 3u : 2u);
  // A file in the folder's place: 20 on POSIX; Windows says 267, Wine 123.
  const std::uint32_t file_code =
      g_os.list_folder(dir.Join("2.MSG").c_str(), ignore, nullptr);
  if (windows) {
    EXPECT_NE(file_code, 0u);
  } else {
    EXPECT_EQ(file_code, 20u);
  }

  const std::string path = dir.Join("2.MSG");
  const auto old = fs::last_write_time(path) - std::chrono::hours(24 * 30);
  fs::last_write_time(path, old);
  {
    FileHandle file;
    ASSERT_EQ(OpenSmallWithRetry(path.c_str(), FileAccess::kReadWrite, &file),
              0u);
    char buffer[16];
    std::uint32_t got = 0;
    ASSERT_TRUE(g_os.read_at(file.handle, 4, buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "456789");
    ASSERT_TRUE(g_os.read_at(file.handle, 20, buffer, sizeof buffer, &got));
    EXPECT_EQ(got, 0u);
    std::uint64_t time = 0;
    ASSERT_TRUE(g_os.get_write_time(file.handle, &time));
    ASSERT_TRUE(g_os.write_at(file.handle, 8, "XY", 2));
    ASSERT_TRUE(g_os.write_at(file.handle, 1, "ab", 2));
    ASSERT_TRUE(g_os.set_write_time(file.handle, time));
  }
  EXPECT_EQ(test::ReadFileBytes(path), "0ab34567XY");
  EXPECT_TRUE(fs::last_write_time(path) == old);

  OsHandle handle = kInvalidHandle;
  EXPECT_EQ(g_os.open_small_file(dir.Join("3.MSG").c_str(), FileAccess::kRead,
                                 &handle),
            kErrorFileNotFound);
  EXPECT_EQ(g_os.open_small_file(dir.Join("sub").c_str(), FileAccess::kRead,
                                 &handle),
            windows ? 5u : 21u);
  EXPECT_EQ(handle, kInvalidHandle);
}

// A message file that is a symbolic link is refused, for reading and for
// writing, and the file it points to is not touched; a folder that is a link
// is followed on the way to a file, as a configured base path may be.
TEST(FilesTest, SmallFileOpenNeverFollowsALink) {
  test::ScopedTempDir dir;
  fs::create_directories(dir.Join("area"));
  const std::string outside = dir.Join("outside.txt");
  test::WriteFileBytes(outside, "outside");
  std::error_code error;
  fs::create_symlink(outside, dir.Join("area/7.msg"), error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  fs::create_directory_symlink(dir.Join("area"), dir.Join("linked"), error);
  ASSERT_FALSE(error) << error.message();
  test::WriteFileBytes(dir.Join("area/2.msg"), "message");

  for (const FileAccess access : {FileAccess::kRead, FileAccess::kReadWrite}) {
    OsHandle handle = kInvalidHandle;
    EXPECT_EQ(g_os.open_small_file(dir.Join("area/7.msg").c_str(), access,
                                   &handle),
              LinkRefusedCode());
    EXPECT_EQ(handle, kInvalidHandle);
    ASSERT_EQ(g_os.open_small_file(dir.Join("linked/2.msg").c_str(), access,
                                   &handle),
              0u);
    g_os.close_handle(handle);
  }
  EXPECT_EQ(test::ReadFileBytes(outside), "outside");
}

void WriteFirstByte(void* view) { static_cast<std::uint8_t*>(view)[0] = 'X'; }

// A dry run maps its bases read-only: reading works, a write faults and
// reaches nothing.
TEST(FilesTest, ReadOnlyMappingCannotWrite) {
  test::ScopedTempDir dir;
  const std::string path = dir.Join("AREA.SQD");
  test::WriteFileBytes(path, "0123456789");
  MappedFile area;
  ASSERT_EQ(OpenWithRetry(path.c_str(), FileAccess::kRead, &area), 0u);
  ASSERT_TRUE(area.Map(FileAccess::kRead));
  ASSERT_EQ(area.length, 10u);
  EXPECT_EQ(area.data()[9], '9');
  if (test::WindowsBuild()) {
    // An access violation, which the guard catches there.
    EXPECT_EQ(g_os.guard_memory_faults(WriteFirstByte, area.view),
              GuardResult::kFault);
  } else {
    // SIGSEGV, which the guard leaves alone: the process ends.
    EXPECT_DEATH(WriteFirstByte(area.view), "");
  }
  area.Release();
  EXPECT_EQ(test::ReadFileBytes(path), "0123456789");
}

// The order of release matters to the OS: view, then mapping, then file.
std::vector<std::string> g_released;
void RecordUnmap(void*, std::size_t) { g_released.push_back("view"); }
void RecordClose(OsHandle h) { g_released.push_back(std::to_string(h)); }

TEST(FilesTest, MappedFileReleasesViewThenMappingThenFile) {
  test::OsFixture os;
  g_os.unmap_view = RecordUnmap;
  g_os.close_handle = RecordClose;
  int byte = 0;
  g_released.clear();
  {
    MappedFile area;
    area.handle = 7;
    area.mapping = 8;
    area.view = &byte;
    area.length = 1;
  }
  EXPECT_EQ(g_released, (std::vector<std::string>{"view", "8", "7"}));

  // Only what is held is released, and only once.
  g_released.clear();
  {
    MappedFile area;
    area.handle = 7;
    area.Release();
    area.Release();
  }
  EXPECT_EQ(g_released, (std::vector<std::string>{"7"}));
}

void TouchFaultingPage(void* page) {
  static_cast<test::FaultingPage*>(page)->address()[0] = 1;
}

void TouchNothing(void* touched) { *static_cast<bool*>(touched) = true; }

TEST(FilesTest, GuardCatchesMemoryFaults) {
  bool touched = false;
  EXPECT_EQ(g_os.guard_memory_faults(TouchNothing, &touched), GuardResult::kOk);
  EXPECT_TRUE(touched);

  test::FaultingPage page;
  ASSERT_NE(page.address(), nullptr);
  EXPECT_EQ(g_os.guard_memory_faults(TouchFaultingPage, &page),
            GuardResult::kFault);
  // The guard is gone afterwards and can be set up again.
  EXPECT_EQ(g_os.guard_memory_faults(TouchFaultingPage, &page),
            GuardResult::kFault);
}

}  // namespace
}  // namespace skeindo
