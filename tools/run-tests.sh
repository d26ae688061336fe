#!/usr/bin/env bash
# Builds and tests Skeindo twice from this tree: natively (GCC, AddressSanitizer
# and UBSan) and for Windows (MinGW-w64, tests under Wine). Installs what is
# missing first. Fails when either build or either test run fails.
set -u
cd "$(dirname "$0")/.."
top=$(pwd)

need=()
for pkg in cmake g++ libgtest-dev googletest g++-mingw-w64-x86-64 wine64; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "== installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null || exit 1
fi

jobs=$(nproc)
native="$top/build/native"
windows="$top/build/windows"
status=0

echo "== native build (ASan + UBSan)"
if cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Debug -DSKEINDO_SANITIZE=ON >/dev/null &&
   cmake --build "$native" -j"$jobs"; then
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$native" -j"$jobs" --output-on-failure > "$native/ctest.log" 2>&1
  native_rc=$?
else
  native_rc=1
  echo "native build failed" > "$native/ctest.log"
fi

echo "== windows build (MinGW-w64, tests under Wine)"
export WINEPREFIX="${WINEPREFIX:-$top/build/wineprefix}"
export WINEDEBUG=-all
if cmake -S . -B "$windows" -DCMAKE_BUILD_TYPE=Release \
     -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" >/dev/null &&
   cmake --build "$windows" -j"$jobs"; then
  # The first start of Wine creates its prefix; do it once before the tests.
  /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
  ctest --test-dir "$windows" -j"$jobs" --output-on-failure > "$windows/ctest.log" 2>&1
  windows_rc=$?
else
  windows_rc=1
  echo "windows build failed" > "$windows/ctest.log"
fi

echo
echo "== native test summary"
grep -E "tests passed|tests failed|The following tests|Failed|\*\*\*" "$native/ctest.log" | tail -n 40
[ $native_rc -eq 0 ] || { status=1; tail -n 80 "$native/ctest.log"; }
echo "== windows test summary"
grep -E "tests passed|tests failed|The following tests|Failed|\*\*\*" "$windows/ctest.log" | tail -n 40
[ $windows_rc -eq 0 ] || { status=1; tail -n 80 "$windows/ctest.log"; }
exit $status
