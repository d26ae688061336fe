#!/usr/bin/env bash
# Benchmarks skeindo against the floor program (bench/floor_main.cpp).
#
#   bash bench/run.sh [run_bench.py options]     e.g. --sizes=10000 --runs=3
#   bash bench/run.sh --sizes= --node=none --jam=10000,100000,1000000
#                                                JAM against Squish only
#   bash bench/run.sh --sizes= --node=none --fidoconfig=none \
#        --msg=1000,10000,50000                   *.MSG against Squish only
#                                                (strace -c counts with strace)
#   bash bench/run.sh micro                      Google Benchmark micro benchmarks
#
# Builds a Release tree in build/bench, generates the areas with sqgen into
# build/bench/areas (kept for later runs; about 5 GB with the defaults), and
# prints the results table (kept in build/bench/last-run.txt). Not part of the
# test command: nothing here passes or fails the build.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
build="$top/build/bench"

need=()
for pkg in cmake g++ libbenchmark-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
command -v python3 >/dev/null || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  { apt-get update -qq && apt-get install -y -qq "${need[@]}"; } >/dev/null
fi

mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSKEINDO_BENCH=ON \
  -DSKEINDO_TESTS=OFF >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }
if [ "${1:-}" = micro ]; then
  shift
  cmake --build "$build" -j2 --target micro_bench >>"$build/build.log" 2>&1 ||
    { tail -n 40 "$build/build.log"; exit 1; }
  exec "$build/bin/micro_bench" "$@"
fi
cmake --build "$build" -j2 --target skeindo sqgen sqdump sqscore linkfloor checklinks \
  >>"$build/build.log" 2>&1 || { tail -n 40 "$build/build.log"; exit 1; }
# The output is also kept in build/bench/last-run.txt.
python3 "$top/bench/run_bench.py" --bin "$build/bin" --work "$build/areas" \
  "$@" 2>&1 | tee "$build/last-run.txt"
exit "${PIPESTATUS[0]}"
