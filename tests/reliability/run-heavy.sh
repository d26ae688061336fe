#!/usr/bin/env bash
# The long variants of the reliability tests, not part of the test command:
#
#   bash tests/reliability/run-heavy.sh
#
# - the corruption campaign over 100 rounds (2,000 damaged areas),
# - the JAM corruption campaign over 100 rounds (1,300 damaged areas),
# - 150 runs killed at random moments, Squish and JAM each,
# - an area of 1,000,000 messages linked whole,
#   all through the native test build (build/native, ASan + UBSan);
# - the peak memory of a Release skeindo (build/release) linking an area of
#   1,000,000 messages, beside the link buffer and the data file it maps.
# Prints the figures each step reports.
set -u
cd "$(dirname "$0")/../.."
top=$(pwd)
native="$top/build/native"
release="$top/build/release"

echo "== building (native test build, Release skeindo and sqgen)"
{ cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Debug -DSKEINDO_SANITIZE=ON &&
  cmake --build "$native" -j2 --target reliability_tests skeindo &&
  cmake -S . -B "$release" -DCMAKE_BUILD_TYPE=Release -DSKEINDO_TESTS=OFF &&
  cmake --build "$release" -j2 --target skeindo sqgen; } >"$top/build/heavy-build.log" 2>&1 ||
  { tail -n 40 "$top/build/heavy-build.log"; exit 1; }

failed=0
step=0
run() {
  local filter=$1
  shift
  step=$((step + 1))
  local log="$top/build/heavy-$step.log"
  env "$@" "$native/bin/reliability_tests" --gtest_filter="$filter" >"$log" 2>&1 ||
    { failed=1; echo "(full output: $log)"; }
  grep -E "^(corruption campaign|JAM corruption campaign|outcomes|interrupted (JAM )?runs)|OK \]|FAILED \]" "$log"
}
echo "== corruption campaign, 100 rounds"
run 'CorruptionCampaign.*' SKEINDO_CAMPAIGN_ROUNDS=100
echo "== JAM corruption campaign, 100 rounds"
run 'JamCorruptionCampaign.*' SKEINDO_CAMPAIGN_ROUNDS=100
echo "== interrupted runs, 150 kills (Squish, then JAM)"
run 'InterruptedRun.*' SKEINDO_KILL_TRIALS=150
echo "== an area of 1,000,000 messages (sanitized build)"
run 'Limits.LargeArea*' SKEINDO_LIMIT_MESSAGES=1000000

echo "== peak memory, Release build, 1,000,000 messages"
work=$(mktemp -d)
"$release/bin/sqgen" -n 1000000 -s 7 -p 5000 -B 0-40 -x "$work/big" >/dev/null
printf 'EchoArea BIG %s\n' "$work/big" >"$work/skeindo.cfg"
/usr/bin/time -f "%M" -o "$work/rss" "$release/bin/skeindo" "-c$work/skeindo.cfg" -q
status=$?
# time puts "Command exited with non-zero status 1" first when it changed.
rss_kb=$(tail -n 1 "$work/rss")
data_kb=$(( $(stat -c %s "$work/big.SQD") / 1024 ))
# 15 bytes of key: records of 32 bytes and a pointer each.
buffer_kb=$(( 1000000 * (32 + 8) / 1024 ))
echo "exit status $status; peak resident $rss_kb KiB = link buffer" \
     "$buffer_kb KiB + mapped data file $data_kb KiB + the program" \
     "$(( rss_kb - buffer_kb - data_kb )) KiB"
rm -rf "$work"
[ "$status" -le 1 ] || failed=1
exit "$failed"
