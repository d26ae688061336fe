// Which husky configuration --fidoconfig reads: the option's file, else
// FIDOCONFIG, else the platform's default places, with the environment and
// the file system faked.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "driver/husky_node.h"
#include "platform/os.h"
#include "tests/support/test_support.h"

namespace skeindo {
namespace {

bool g_fidoconfig_set = false;
std::string g_fidoconfig;
std::set<std::string> g_existing;

bool FakeEnvironment(const char* name, std::string* value) {
  if (std::string(name) != "FIDOCONFIG" || !g_fidoconfig_set) return false;
  *value = g_fidoconfig;
  return true;
}

bool FakeExists(const char* path) { return g_existing.count(path) != 0; }

TEST(FindFidoConfigTest, OptionThenEnvironmentThenDefaultPlaces) {
  test::OsFixture os;
  g_os.get_environment = FakeEnvironment;
  g_os.path_exists = FakeExists;
  const char* const* places = DefaultFidoConfigPaths();
  ASSERT_NE(places[0], nullptr);
  const std::string first = places[0];
  const std::string last = places[1] != nullptr ? places[1] : places[0];
  struct Case {
    const char* label;
    const char* given;
    bool set;
    std::string environment;
    std::set<std::string> existing;
    std::string chosen;
  } cases[] = {
      {"the option's file, even a missing one",
       "mine.cfg",
       true,
       "env.cfg",
       {first},
       "mine.cfg"},
      {"FIDOCONFIG, even a missing one",
       nullptr,
       true,
       "env.cfg",
       {first},
       "env.cfg"},
      {"an empty FIDOCONFIG counts as none", nullptr, true, "", {last}, last},
      {"the first default place that exists",
       nullptr,
       false,
       "",
       {first, last},
       first},
      {"the last one when only it exists", nullptr, false, "", {last}, last},
      {"none exists: the first, for the message",
       nullptr,
       false,
       "",
       {},
       first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    g_fidoconfig_set = c.set;
    g_fidoconfig = c.environment;
    g_existing = c.existing;
    EXPECT_EQ(FindFidoConfig(c.given), c.chosen);
  }
}

}  // namespace
}  // namespace skeindo
