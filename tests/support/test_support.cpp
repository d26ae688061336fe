#include "tests/support/test_support.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <utility>

#include "platform/settings.h"

namespace skeindo {
namespace test {

namespace fs = std::filesystem;

ScopedTempDir::ScopedTempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const auto stamp = static_cast<unsigned long long>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  for (;;) {
    std::ostringstream name;
    name << "skeindo-test-" << rd() << '-' << stamp << '-' << counter++;
    fs::path p = fs::temp_directory_path() / name.str();
    std::error_code ec;
    if (fs::create_directory(p, ec)) {
      path_ = p.string();
      return;
    }
  }
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ScopedTempDir::Join(const std::string& name) const {
  return (fs::path(path_) / name).string();
}

namespace {

void CaptureConsole(const char* text, std::size_t length) {
  OsFixture::console().append(text, length);
}

void CaptureErrors(const char* text, std::size_t length) {
  OsFixture::errors().append(text, length);
}

void FixedLocalTime(LocalTime* now) { *now = OsFixture::fixed_time(); }

}  // namespace

OsFixture::OsFixture() {
  ResetOsCalls();
  ResetSettings();
  console().clear();
  errors().clear();
  fixed_time() = LocalTime{2026, 12, 16, 17, 5, 9};
  g_os.write_console = CaptureConsole;
  g_os.write_error = CaptureErrors;
  g_os.local_time = FixedLocalTime;
}

OsFixture::~OsFixture() {
  ResetOsCalls();
  ResetSettings();
}

std::string& OsFixture::console() {
  static std::string text;
  return text;
}

std::string& OsFixture::errors() {
  static std::string text;
  return text;
}

LocalTime& OsFixture::fixed_time() {
  static LocalTime time;
  return time;
}

namespace {

struct StoreBeforeCall {
  int at_call = 0;
  int calls = 0;
  std::vector<ConcurrentStore> stores;
};

StoreBeforeCall& PendingStores() {
  static StoreBeforeCall pending;
  return pending;
}

}  // namespace

void StoreBeforeGuardedCall(int at_call, std::vector<ConcurrentStore> stores) {
  PendingStores() = StoreBeforeCall{at_call, 0, std::move(stores)};
  g_os.guard_memory_faults = [](void (*fn)(void*), void* context) {
    StoreBeforeCall& pending = PendingStores();
    if (++pending.calls == pending.at_call) {
      for (const ConcurrentStore& store : pending.stores) {
        for (int i = 0; i < 4; ++i) {
          store.at[i] = static_cast<std::uint8_t>(store.value >> (8 * i));
        }
      }
    }
    return RealOsCalls().guard_memory_faults(fn, context);
  };
}

int GuardedCalls() { return PendingStores().calls; }

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // One read of the whole file: data files of the reliability tests run to
  // many megabytes.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (!in || size <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0, std::ios::beg);
  in.read(&bytes[0], size);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string Literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
      out += '\\';
    }
    out += c;
  }
  return out;
}

std::string BinDir() { return NativePath(SKEINDO_BIN_DIR); }

}  // namespace test
}  // namespace skeindo
