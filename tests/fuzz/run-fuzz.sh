#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UBSan) into
# build/fuzz and runs each one for SECONDS seconds (default 30) from its seed
# corpus in tests/fuzz/corpus/<target>, with the fixed seed 1. Prints the
# executions of each target and fails when a target finds a fault; the input
# that shows it is kept in build/fuzz/artifacts/.
#
#   bash tests/fuzz/run-fuzz.sh          # 30 s per target, as the test command
#   bash tests/fuzz/run-fuzz.sh 600      # a longer campaign
set -u
cd "$(dirname "$0")/../.."
top=$(pwd)
seconds=${1:-30}

need=()
for pkg in cmake clang libclang-rt-14-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "== installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  { apt-get update -qq && apt-get install -y -qq "${need[@]}"; } >/dev/null || exit 1
fi

dir="$top/build/fuzz"
mkdir -p "$dir"
echo "== fuzz: building"
if ! { CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DSKEINDO_SANITIZE=ON -DSKEINDO_FUZZ=ON -DSKEINDO_TESTS=OFF &&
       cmake --build "$dir" -j2 --target fuzz_targets; } >"$dir/build.log" 2>&1; then
  grep -E "error|Error" "$dir/build.log" | head -n 40
  echo "== fuzz: build failed (full output: $dir/build.log)"
  exit 1
fi

rm -rf "$dir/work" "$dir/artifacts"
mkdir -p "$dir/artifacts"
failed=0
for seeds in tests/fuzz/corpus/*/; do
  target=$(basename "$seeds")
  # New inputs go to a scratch corpus; the seeds in the tree stay as they are.
  mkdir -p "$dir/work/$target"
  log="$dir/work/$target.log"
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$dir/bin/$target" -seed=1 -max_total_time="$seconds" -timeout=20 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" \
    "$dir/work/$target" "$seeds" >"$log" 2>&1
  rc=$?
  runs=$(awk '/stat::number_of_executed_units:/ { print $2 }' "$log")
  if [ "$rc" -eq 0 ]; then
    echo "$target: ${runs:-0} executions in ${seconds} s, 0 crashes"
  else
    failed=$((failed + 1))
    echo "$target: FAILED after ${runs:-?} executions (log: $log)"
    grep -E "ERROR|fuzz check failed|SUMMARY|Test unit written" "$log" | head -n 10
  fi
done
echo "fuzz: $failed target(s) failed"
[ "$failed" -eq 0 ]
