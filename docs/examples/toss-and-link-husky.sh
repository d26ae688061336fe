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
# docs/husky.md). Its exit status:
#
#   0  nothing changed            1  areas were relinked (a success too)
#   2  Skeindo ran out of memory  3  Skeindo could not read the configuration
#   4  Skeindo left something undone (an area it could not link: the next
#      run takes it again; or the log it could not open)
#   5  the lock could not be taken: the lock folder is missing or not
#      writable; nothing was run
#   6  hpt failed (toss, scan or pack) while Skeindo succeeded
#
# so that a scheduler sees every failure (the systemd unit counts 0 and 1 as
# success). What went wrong is written to standard error, which cron mails
# and systemd keeps in the journal; Skeindo's own reasons are in its log
# (skeindo.log in LogFileDir), and with -q also on standard error.
#
# Adjust the settings below, or set them in the environment.

# The husky configuration hpt and Skeindo both read.
FIDOCONFIG=${FIDOCONFIG:-/etc/fido/config}
export FIDOCONFIG
# One toss at a time: a run started while another one works leaves at once.
# Its folder must exist and be writable by the user that runs the script.
LOCK=${LOCK:-/var/spool/fido/.toss-and-link.lock}
HPT=${HPT:-hpt}
SKEINDO=${SKEINDO:-skeindo}

say() {
  echo "toss-and-link: $1" >&2
}

lockdir=$(dirname -- "$LOCK")
if [ ! -d "$lockdir" ]; then
  say "the lock folder $lockdir does not exist: create it, owned by the user that runs this script"
  exit 5
fi
# A redirection that fails on "exec" would end the shell with status 2.
if ! touch -- "$LOCK" 2>/dev/null; then
  say "cannot write the lock file $LOCK: make $lockdir writable by the user that runs this script"
  exit 5
fi
exec 9>"$LOCK"
flock -n 9 || exit 0

hpt_failed=no
"$HPT" toss || { say "hpt toss ended with status $?"; hpt_failed=yes; }

# -q: nothing on the console; the log (LogFileDir/skeindo.log) records the
# run, and the error lines also go to standard error.
errors=$("$SKEINDO" -q --fidoconfig 2>&1)
status=$?
[ -z "$errors" ] || printf '%s\n' "$errors" >&2
case $status in
  0 | 1) ;;   # 1: some area was relinked; also success
  4)
    case $errors in
      *"Cannot open log file"*)
        say "skeindo left work undone and could not open its log: the reasons are the lines above" ;;
      *)
        say "some areas were not linked (the reasons are in skeindo.log, in LogFileDir); the next run takes them again" ;;
    esac ;;
  *) say "skeindo ended with status $status" ;;
esac

"$HPT" scan || { say "hpt scan ended with status $?"; hpt_failed=yes; }
"$HPT" pack || { say "hpt pack ended with status $?"; hpt_failed=yes; }
if [ "$status" -le 1 ] && [ "$hpt_failed" = yes ]; then
  exit 6
fi
exit "$status"
