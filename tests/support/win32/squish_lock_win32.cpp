// On Windows the bases are shared through sharing modes, not byte locks, and
// these tests end no program abruptly.
#include <windows.h>

#include <string>

#include "tests/support/test_support.h"

namespace skeindo {
namespace test {

bool SquishLock::Take(const std::string&) { return false; }

void SquishLock::Release() { handle_ = -1; }

SquishLock::~SquishLock() { Release(); }

bool KillProgram(StartedProgram program) {
  WaitProgram(program);
  return false;
}

void SetEnvironment(const std::string& name, const std::string& value) {
  SetEnvironmentVariableA(name.c_str(), value.c_str());
}

}  // namespace test
}  // namespace skeindo
