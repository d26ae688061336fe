#!/usr/bin/env bash
# Checks the shape of the linking code with grep, so that it stays as
# docs/design.md draws it:
#  - the core (linking/*.h, linking/*.cpp) includes no format room;
#  - a room (linking/<room>/) includes no other room;
#  - the driver, the tools and the benchmarks reach a room only through its
#    *_area.h;
#  - every room (squish, jam, msg, ...) has its <room>/<room>_area.h and is
#    built by linking/CMakeLists.txt.
# Prints every include that breaks a rule and exits 1 when there is one.
set -u
cd "$(dirname "$0")/.."

bad=0
report() {  # report RULE LINES: prints the offending include lines.
  if [ -n "$2" ]; then
    echo "layout: $1"
    printf '%s\n' "$2" | sed 's/^/  /'
    bad=1
  fi
}

rooms=()
for dir in linking/*/; do
  rooms+=("$(basename "$dir")")
done

report "the linking core includes a format room" \
  "$(grep -HnE '#include "linking/[^/"]+/' linking/*.h linking/*.cpp)"

for room in "${rooms[@]}"; do
  others=$(grep -HnE '#include "linking/[^/"]+/' -r "linking/$room" |
           grep -vE "#include \"linking/$room/")
  report "linking/$room includes another room" "$others"
done

for room in "${rooms[@]}"; do
  [ -f "linking/$room/${room}_area.h" ] ||
    report "linking/$room has no ${room}_area.h" "linking/$room/"
  grep -q "/$room/\*\.cpp" linking/CMakeLists.txt ||
    report "linking/CMakeLists.txt does not build linking/$room" "linking/$room/"
done

report "driver, tools or bench reach into a room past its *_area.h" \
  "$(grep -HnrE '#include "linking/[^/"]+/' driver tools bench |
     grep -vE '#include "linking/([^/"]+)/\1_area\.h"')"

if [ "$bad" -eq 0 ]; then
  echo "layout: ${#rooms[@]} format rooms (${rooms[*]}), core and rooms apart"
fi
exit "$bad"
