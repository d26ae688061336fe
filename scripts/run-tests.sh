#!/usr/bin/env bash
# Builds and tests Skeindo twice from this tree: natively (GCC, AddressSanitizer
# and UBSan) and for Windows (MinGW-w64, tests under Wine). Then checks what a
# sysop installs: the manual pages render without warnings, the Debian package
# (from a release build in build/release) installs and links an area, and the
# Windows ZIP (from the Windows build) does the same under Wine
# (scripts/check-packages.sh). Installs what is missing first. With CI=true it
# also runs each fuzz target for 30 s (tests/fuzz/run-fuzz.sh). First it
# checks the layout of the linking code (scripts/check-layout.sh). Prints the
# summaries and fails when the layout check, a build, a test run, a package
# check or a fuzz target fails.
set -u
cd "$(dirname "$0")/.."
top=$(pwd)

need=()
for pkg in cmake g++ libgtest-dev googletest g++-mingw-w64-x86-64 wine64 \
           groff-base dpkg-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "== installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  { apt-get update -qq && apt-get install -y -qq "${need[@]}"; } >/dev/null || exit 1
fi

jobs=$(nproc)
native="$top/build/native"
windows="$top/build/windows"
mkdir -p "$native" "$windows"
rm -f "$native/ctest.log" "$windows/ctest.log"

# build DIR LABEL cmake-configure-arguments...: configures and builds into DIR,
# the compiler's output kept in DIR/build.log and shown when the build fails.
build() {
  local dir=$1 label=$2
  shift 2
  echo "== $label: building"
  if cmake -S . -B "$dir" "$@" >"$dir/build.log" 2>&1 &&
     cmake --build "$dir" -j"$jobs" >>"$dir/build.log" 2>&1; then
    grep -E "warning:" "$dir/build.log" | sort -u | head -n 20
    return 0
  fi
  grep -E "error|Error" "$dir/build.log" | head -n 40
  echo "== $label: build failed (full output: $dir/build.log)"
  return 1
}

# Counts of the GoogleTest cases a ctest log reports, as "passed failed
# skipped". Natively every case is a ctest test of its own; under Wine every
# test program is one ctest test, so its own summary lines are added up.
count_cases() {
  awk 'function add(word,   i) { for (i = 1; i < NF; i++) if ($i == word) return $(i + 2); return 0 }
       /\[  PASSED  \] [0-9]+ test/ { p += add("PASSED") }
       /\[  FAILED  \] [0-9]+ test/ { f += add("FAILED") }
       /\[  SKIPPED \] [0-9]+ test/ { s += add("SKIPPED") }
       END { print p + 0, f + 0, s + 0 }' "$1"
}

# summary LABEL LOG RC: prints ctest's closing lines; on failure the failures.
summary() {
  local label=$1 log=$2 rc=$3
  echo "== $label test summary"
  grep -E "tests passed|tests failed|Total Test time" "$log"
  if [ "$rc" -ne 0 ]; then
    grep -E "^\s*[0-9]+ - |Failure|FAILED|\*\*\*|Expected|Which is|Value of" "$log" | head -n 60
    echo "(full output: $log)"
  fi
}

# The shape of the linking code (scripts/check-layout.sh): the core includes
# no format room, rooms include no other room.
echo "== layout"
layout_out=$(bash scripts/check-layout.sh 2>&1)
layout_rc=$?
echo "$layout_out"

# A build that fails counts as one failure.
native_rc=1
native_passed=0
native_failed=1
if build "$native" "native (ASan + UBSan)" -DCMAKE_BUILD_TYPE=Debug -DSKEINDO_SANITIZE=ON; then
  echo "== native: testing"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$native" -j"$jobs" --output-on-failure >"$native/ctest.log" 2>&1
  native_rc=$?
  read -r native_passed native_failed < <(
    awk '/tests passed, [0-9]+ tests failed out of/ { print $NF - $4, $4 }' "$native/ctest.log")
  native_passed=${native_passed:-0}
  native_failed=${native_failed:-0}
  [ "$native_rc" -eq 0 ] || [ "$native_failed" -gt 0 ] || native_failed=1
fi

# Packages and manual pages: each check is one line in the summary.
package_passed=0
package_failed=0
package_lines=()
# package_check LABEL ARGS...: runs scripts/check-packages.sh ARGS.
package_check() {
  local label=$1 out
  shift
  echo "== packages: $label"
  if out=$(bash scripts/check-packages.sh "$@" 2>&1); then
    package_passed=$((package_passed + 1))
    package_lines+=("ok      $label")
  else
    package_failed=$((package_failed + 1))
    package_lines+=("FAILED  $label: ${out##*$'\n'}")
    echo "$out" | tail -n 20
  fi
}
package_check "manual pages render without warnings" man
package_check "example scripts and units parse" examples
package_check "Debian package installs and links" deb "$top/build/release"

# Wine: its own prefix inside the build tree, no debug output, no windows, and
# no offer to install Mono or Gecko. One wineserver stays up for the whole run
# (a cold start costs seconds per program) and is stopped at the end.
export WINEPREFIX="$top/build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
windows_rc=1
windows_passed=0
windows_failed=1
windows_skipped=0
if build "$windows" "windows (MinGW-w64)" -DCMAKE_BUILD_TYPE=Release \
     -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake"; then
  echo "== windows: testing under Wine"
  # The first start of Wine creates the prefix; do it before the tests.
  "$wine" cmd /c exit >"$windows/wine-start.log" 2>&1 </dev/null
  "$wineserver" -p </dev/null >/dev/null 2>&1
  ctest --test-dir "$windows" -j"$jobs" --output-on-failure -V \
    >"$windows/ctest.log" 2>&1 </dev/null
  windows_rc=$?
  package_check "Windows ZIP unpacks and links under Wine" zip "$windows" "$wine"
  "$wineserver" -k >/dev/null 2>&1
  read -r windows_passed windows_failed windows_skipped < <(count_cases "$windows/ctest.log")
  [ "$windows_rc" -eq 0 ] || [ "$windows_failed" -gt 0 ] || windows_failed=1
fi

# Fuzzing, in CI only (CI=true): each libFuzzer target for 30 s with a fixed
# seed; run-fuzz.sh installs clang when it is missing.
fuzz_rc=0
if [ "${CI:-}" = "true" ]; then
  bash tests/fuzz/run-fuzz.sh 30 >"$top/build/fuzz.log" 2>&1
  fuzz_rc=$?
fi

echo
[ -f "$native/ctest.log" ] && summary native "$native/ctest.log" "$native_rc"
[ -f "$windows/ctest.log" ] && summary windows "$windows/ctest.log" "$windows_rc"
if [ "${CI:-}" = "true" ]; then
  echo "== fuzz summary"
  grep -vE "^== (installing|fuzz: building)" "$top/build/fuzz.log"
fi
echo "== layout check"
echo "$layout_out"
echo "== package checks"
printf '%s\n' "${package_lines[@]}"
echo "native: $native_passed passed, $native_failed failed"
echo "windows: $windows_passed passed, $windows_failed failed, $windows_skipped skipped"
echo "packages: $package_passed passed, $package_failed failed"
echo "total: $((native_passed + windows_passed + package_passed)) passed, $((native_failed + windows_failed + package_failed)) failed, $windows_skipped skipped"
[ "$native_rc" -eq 0 ] && [ "$windows_rc" -eq 0 ] && [ "$package_failed" -eq 0 ] &&
  [ "$fuzz_rc" -eq 0 ] && [ "$layout_rc" -eq 0 ]
