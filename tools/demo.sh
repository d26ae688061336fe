#!/usr/bin/env bash
# Builds Skeindo, makes a few sample Squish areas with sqgen and a HALVERN.CFG
# naming them in demo/, links them, and shows the console output, the log and
# one area's threads. A second run shows that nothing is left to change.
set -eu
cd "$(dirname "$0")/.."
command -v cmake >/dev/null && command -v g++ >/dev/null || {
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq cmake g++ >/dev/null
}
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DSKEINDO_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
bin="$(pwd)/build/release/bin"

rm -rf demo
mkdir -p demo/bases
cd demo

# Three echo areas: a busy one with replies, shuffled frames and free gaps; a
# small one written from a manifest; and one already threaded (linked below
# before the demo run starts, so it shows "0 of N").
"$bin/sqgen" -n 300 -s 7 -p 25 -r 60 -x -g 10 bases/nettalk
printf '%s\t%s\t0\t0\n' \
  1 'Meeting on Friday' \
  2 'Re: Meeting on Friday' \
  3 'Lost keys' \
  4 'Re^2: Meeting on Friday' \
  5 'Re[3]: meeting on friday' \
  6 'Re: Lost keys' > local.manifest
"$bin/sqgen" -m local.manifest bases/local
"$bin/sqgen" -n 50 -s 3 bases/archive

cat > HALVERN.CFG <<'CFG'
LogFile skeindo.log
LogLevelShow
EchoArea NET.TALK bases/nettalk -$
EchoArea LOCAL.CHAT bases/local
EchoArea ARCHIVE bases/archive
EchoArea NO.SUCH.AREA bases/missing
CFG
# Thread the archive alone first, quietly, without a log.
printf 'EchoArea ARCHIVE bases/archive\n' > archive.cfg
"$bin/skeindo" -q -carchive.cfg || true

echo "== demo/HALVERN.CFG"
cat HALVERN.CFG
echo
echo "== skeindo (first run)"
status=0
"$bin/skeindo" || status=$?
echo "(exit status $status: 1 = some area changed)"
echo
echo "== skeindo (second run)"
status=0
"$bin/skeindo" || status=$?
echo "(exit status $status: 0 = nothing changed)"
echo
echo "== demo/skeindo.log"
cat skeindo.log
echo
echo "== threads of LOCAL.CHAT (sqdump -t bases/local)"
"$bin/sqdump" -t bases/local
