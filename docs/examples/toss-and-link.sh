#!/bin/sh
# Example tosser hook: toss the inbound mail, then thread the areas that
# received messages. Install it as /usr/local/lib/fido/toss-and-link, make it
# executable, and run it from the crontab of the user that owns the message
# base (see docs/running.md):
#
#   */15 * * * * flock -n /var/spool/fido/.toss.lock /usr/local/lib/fido/toss-and-link
#
# Adjust the paths below. The tosser must write the tags of the areas it
# tossed into to LIST, one per line (hpt: its ImportLog; see docs/husky.md).
CONFIG=/etc/fido/halvern.cfg
LIST=/var/spool/fido/import.log

# Relative paths in the configuration are taken from the current directory.
cd /var/spool/fido || exit 1

# Toss here, for instance:
# hpt toss

# Nothing tossed, nothing to thread.
[ -s "$LIST" ] || exit 0

# -q: nothing on the console (the log records the run); -k: delete the list
# afterwards, unless an area could not be linked: then it is kept and the
# next run takes that area again.
skeindo -q -c "$CONFIG" -k "$LIST"
status=$?
case $status in
  0 | 1) ;;   # 1: some area was relinked; also success
  4) logger -t skeindo "some areas were not linked (see the log); the list is kept" ;;
  *) logger -t skeindo "skeindo ended with status $status" ;;
esac
exit 0
