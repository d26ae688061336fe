#!/bin/sh
# Example toss script for a husky node: toss the inbound mail with hpt, then
# thread the echo areas with Skeindo, then scan and pack. Skeindo reads the
# husky configuration itself: with ImportLog and LinkWithImportLog there it
# links the areas hpt has just tossed into (and with "kill" deletes the
# import log afterwards), without them every area. No HALVERN.CFG is needed.
#
# Install it as /usr/local/lib/fido/toss-and-link-husky, make it executable,
# and run it as the user that owns the message bases: from that user's
# crontab,
#
#   */10 * * * * /usr/local/lib/fido/toss-and-link-husky
#
# or from systemd with skeindo-husky.service and skeindo-husky.timer (see
# docs/husky.md). Its exit status is Skeindo's: 0 nothing changed, 1 areas
# were relinked (a success too), 4 something was left undone (an area that
# could not be linked: the next run takes it again), 2 or 3 a failure.
#
# Adjust the settings below, or set them in the environment.

# The husky configuration hpt and Skeindo both read.
FIDOCONFIG=${FIDOCONFIG:-/etc/fido/config}
export FIDOCONFIG
# One toss at a time: a run started while another one works leaves at once.
LOCK=${LOCK:-/var/spool/fido/.toss-and-link.lock}
HPT=${HPT:-hpt}
SKEINDO=${SKEINDO:-skeindo}

say() {
  logger -t toss-and-link "$1" 2>/dev/null || echo "toss-and-link: $1" >&2
}

exec 9>"$LOCK" || exit 3
flock -n 9 || exit 0

"$HPT" toss || say "hpt toss ended with status $?"

# -q: nothing on the console; the log (LogFileDir/skeindo.log) records the run.
"$SKEINDO" -q --fidoconfig
status=$?
case $status in
  0 | 1) ;;   # 1: some area was relinked; also success
  4) say "some areas were not linked (see skeindo.log); the next run takes them again" ;;
  *) say "skeindo ended with status $status" ;;
esac

"$HPT" scan || say "hpt scan ended with status $?"
"$HPT" pack || say "hpt pack ended with status $?"
exit "$status"
