#!/usr/bin/env bash
# The demo: builds Skeindo, makes demo/ with a HALVERN.CFG and three echo
# areas (two written from the manifests in scripts/demo/, one made up by sqgen),
# shows the threads of NET.TALK as the tosser left them, a dry run (-n), the
# real run, the threads again with notes on what looks odd but is the rule,
# every area's totals and the log.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
command -v cmake >/dev/null && command -v g++ >/dev/null || {
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq cmake g++ >/dev/null
}
echo "== building Skeindo (build/release)"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DSKEINDO_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
bin="$top/build/release/bin"

rm -rf demo
mkdir -p demo/bases
cd demo

# Frames are written in shuffled order, as in a base that has been packed
# and appended to for years.
"$bin/sqgen" -x -m "$top/scripts/demo/nettalk.manifest" bases/nettalk
"$bin/sqgen" -x -m "$top/scripts/demo/localchat.manifest" bases/localchat
# A busier area: 400 messages on 40 subjects, 60 % replies, 10 % with stale
# or bogus links, free frames between the messages.
"$bin/sqgen" -n 400 -s 5020 -p 40 -r 60 -b 10 -x -g 10 bases/sysop

cat >HALVERN.CFG <<'CFG'
; The demo's configuration: the log, and the echo areas by tag and base path.
LogFile skeindo.log
LogLevelShow
EchoArea NET.TALK      bases/nettalk    -$
EchoArea LOCAL.CHAT    bases/localchat  -$
EchoArea FIDO.SYSOP    bases/sysop      -$
; A pass-through area has no message base: -0 leaves it alone.
EchoArea FILE.ANNOUNCE bases/passthru   -0
CFG

areas=(bases/nettalk bases/localchat bases/sysop)
echo
echo "== demo/HALVERN.CFG"
cat HALVERN.CFG
echo
echo "== NET.TALK as the tosser left it (sqdump -t bases/nettalk)"
"$bin/sqdump" -t bases/nettalk
echo
echo "== every area before linking (sqdump -S)"
"$bin/sqdump" -S "${areas[@]}"
echo
echo "== skeindo -n (a dry run: counts what a run would change, writes nothing but the log)"
status=0
"$bin/skeindo" -n || status=$?
echo "(exit status $status; NET.TALK is unchanged: $("$bin/sqdump" -S bases/nettalk))"
echo
echo "== skeindo"
status=0
"$bin/skeindo" || status=$?
case $status in
  0) echo "(exit status 0: no area changed)" ;;
  1) echo "(exit status 1: at least one area changed)" ;;
  *) echo "(exit status $status: the run failed)" ;;
esac
echo
echo "== NET.TALK after linking: one chain per subject, in umsgid order"
"$bin/sqdump" -t bases/nettalk
cat <<'NOTE'

What may look like a mistake above is the rule at work:
- "16 of 17" counts messages, not links or chains: 16 of the 17 messages of
  NET.TALK got at least one of their two links (reply-to, first reply)
  rewritten; only #13 had both right already.
- #15 "Re: fido over ip: binkd or ifcico?" stays on its own: subjects are
  compared with their letter case, and "fido over ip" is not "Fido over IP".
- #12 "Re: Modem init strings" heads its chain although it is a reply:
  chains follow the umsgid order (112 came before 116, the original), not
  the "Re:" prefixes.
- #8 "Re: Re: Fido over IP..." joins the chain of #1: any run of prefixes is
  dropped before subjects are compared, and so are extra blanks (#9).
NOTE
echo
echo "== every area after linking"
"$bin/sqdump" -S "${areas[@]}"
status=0
"$bin/skeindo" -q || status=$?
echo "(a second run changes nothing: exit status $status)"
echo
echo "== demo/skeindo.log"
cat skeindo.log
echo
echo "More: build/release/bin/sqdump -t demo/bases/localchat; man -l docs/man/skeindo.1"
