#!/usr/bin/env bash
# Checks what a sysop gets, as the test command runs it:
#
#   check-packages.sh man              the manual pages render without a
#                                      warning (groff -ww)
#   check-packages.sh deb BUILD        builds a release (no tests, no
#                                      sanitizers) in BUILD, makes the .deb,
#                                      unpacks it into a temporary root and
#                                      runs the installed programs
#   check-packages.sh zip BUILD WINE   makes the ZIP in the Windows build
#                                      BUILD, unpacks it and runs its .exe
#                                      files with WINE
#   check-packages.sh examples         the example scripts parse (sh -n,
#                                      bash -n), the systemd units verify
#                                      (systemd-analyze, where there is
#                                      one), and the toss script printed in
#                                      docs/running.md is the example's
#                                      (the deb check runs the first two on
#                                      the installed copies too)
#
# A run links a generated five-message area whose two first-reply links are
# wrong: the first run must change 2 of 5 messages (status 1, logged), the
# second nothing (status 0). Prints one line per problem; the exit status is
# 0 when all is well.
set -u
cd "$(dirname "$0")/.."
top=$(pwd)

fail() {
  echo "check-packages: $*"
  exit 1
}

# need FILE...: every file exists.
need() {
  local f
  for f in "$@"; do
    [ -e "$f" ] || fail "missing from the package: ${f#"$root"/}"
  done
}

# link_twice WORKDIR SKEINDO SQGEN [RUNNER]: makes the area with SQGEN and
# runs SKEINDO twice in WORKDIR (through RUNNER, e.g. wine, when given).
link_twice() {
  local work=$1 skeindo=$2 sqgen=$3 runner=${4:-}
  mkdir -p "$work" && cd "$work" || fail "cannot enter $work"
  printf '%s\t%s\t%s\t%s\n' \
    10 'Hello' 0 0 \
    11 'Re: Hello' 10 0 \
    12 'Other' 0 0 \
    13 'Re^2: Hello' 11 0 \
    14 'RE: other' 0 0 >five.manifest
  $runner "$sqgen" -x -m five.manifest five >sqgen.out 2>&1 </dev/null ||
    fail "$(basename "$sqgen") failed: $(cat sqgen.out)"
  printf 'LogFile skeindo.log\nEchoArea FIVE five\n' >HALVERN.CFG
  local status
  $runner "$skeindo" >first.out 2>&1 </dev/null
  status=$?
  [ "$status" -eq 1 ] || fail "first run: status $status, expected 1: $(cat first.out)"
  grep -q 'Linking FIVE: 2 of 5' first.out ||
    fail "first run: no 'Linking FIVE: 2 of 5' on the console: $(cat first.out)"
  grep -q 'Linking FIVE: 2 of 5' skeindo.log ||
    fail "first run: no 'Linking FIVE: 2 of 5' in the log"
  $runner "$skeindo" -q >second.out 2>&1 </dev/null
  status=$?
  [ "$status" -eq 0 ] || fail "second run: status $status, expected 0: $(cat second.out)"
  cd "$top" || exit 1
}

# check_examples DIR: the shell scripts in DIR parse; the systemd units in
# DIR verify without a word, their ExecStart pointed at the example script.
check_examples() {
  local dir=$1 script unit
  for script in "$dir"/*.sh; do
    sh -n "$script" 2>&1 && bash -n "$script" 2>&1 ||
      fail "${script##*/} does not parse"
  done
  command -v systemd-analyze >/dev/null || return 0
  local units
  units=$(mktemp -d)
  cp "$dir"/*.service "$dir"/*.timer "$dir"/toss-and-link-husky.sh "$units"/ ||
    fail "the systemd examples are missing"
  # A package may install its documentation without execute bits; a sysop
  # who puts the example script to use makes it executable, as here.
  chmod +x "$units"/toss-and-link-husky.sh
  sed -i "s|^ExecStart=.*|ExecStart=$units/toss-and-link-husky.sh|" \
    "$units"/*.service
  local out
  out=$(cd "$units" && systemd-analyze verify --man=no ./*.service ./*.timer 2>&1)
  rm -rf "$units"
  [ -z "$out" ] || fail "the systemd examples do not verify: $out"
}

# The toss script printed in docs/running.md is docs/examples/toss-and-link.sh.
check_running_copy() {
  local printed
  printed=$(sed -n '/^```sh$/,/^```$/p' docs/running.md |
    sed -n '/^#!\/bin\/sh$/,/^```$/p' | sed '$d')
  [ "$printed" = "$(cat docs/examples/toss-and-link.sh)" ] ||
    fail "docs/running.md prints a toss script other than docs/examples/toss-and-link.sh"
}

check_man() {
  command -v groff >/dev/null || fail "groff is not installed"
  local page warnings bad=0
  for page in docs/man/*.1; do
    warnings=$(groff -ww -man -Tutf8 "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
      echo "$page: $warnings"
      bad=1
    fi
  done
  [ "$bad" -eq 0 ] || fail "manual pages render with warnings"
}

check_deb() {
  local build=$1
  mkdir -p "$build"
  { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSKEINDO_TESTS=OFF &&
    cmake --build "$build" -j"$(nproc)" &&
    (cd "$build" && rm -f ./*.deb && cpack -G DEB); } >"$build/package.log" 2>&1 ||
    fail "building the .deb failed (see $build/package.log)"
  local deb
  deb=$(ls "$build"/skeindo_*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || fail "no .deb in $build"
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $deb failed"
  local doc="$root"/usr/share/doc/skeindo
  need "$root"/usr/bin/{skeindo,sqgen,sqdump} \
    "$root"/usr/share/man/man1/{skeindo,sqdump,sqgen}.1.gz \
    "$doc"/{README.md,LICENSE,copyright,changelog.Debian.gz} \
    "$doc"/docs/examples/{HALVERN.CFG,toss-and-link.sh,skeindo.logrotate} \
    "$doc"/docs/examples/{toss-and-link-husky.sh,skeindo-husky.service,skeindo-husky.timer}
  check_examples "$doc"/docs/examples
  grep -q "^License: MIT" "$doc/copyright" || fail "copyright names no MIT licence"
  zcat "$doc/changelog.Debian.gz" | head -n 1 | grep -q "^skeindo (" ||
    fail "changelog.Debian.gz does not start with a skeindo entry"
  # Every relative link of the installed README names an installed file.
  local link
  for link in $(grep -o '](\(docs/\|LICENSE\)[^)]*)' "$doc/README.md" | sed 's/^](//; s/)$//'); do
    # A link to a section names the file before its '#'.
    [ -e "$doc/${link%%#*}" ] || fail "README.md links to $link, which is not installed"
  done
  local page
  for page in "$root"/usr/share/man/man1/*.1.gz; do
    [ -z "$(zcat "$page" | groff -ww -man -Tutf8 2>&1 >/dev/null)" ] ||
      fail "installed page ${page##*/} renders with warnings"
  done
  link_twice "$root/work" "$root/usr/bin/skeindo" "$root/usr/bin/sqgen"
  # The installed sqdump agrees: nothing is left to relink.
  local totals
  totals=$("$root/usr/bin/sqdump" -S -T "$root/work/five")
  [ "$totals" = "$root/work/five	5	3	3	0	0" ] ||
    fail "sqdump after linking: '$totals'"
  echo "check-packages: ${deb##*/} installs and links"
}

check_zip() {
  local build=$1 wine=$2
  (cd "$build" && rm -f ./*.zip && cpack -G ZIP) >"$build/package.log" 2>&1 ||
    fail "making the ZIP failed (see $build/package.log)"
  local zip
  zip=$(ls "$build"/skeindo-*.zip 2>/dev/null | head -n 1)
  [ -n "$zip" ] || fail "no ZIP in $build"
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  (cd "$root" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
  local dir
  dir=$(ls -d "$root"/skeindo-*/ | head -n 1)
  need "$dir"/{skeindo,sqgen,sqdump}.exe "$dir"/{README.txt,LICENSE.txt} \
    "$dir"/docs/examples/{HALVERN.CFG,TOSS.BAT} "$dir"/docs/configuration.md
  # Text files for Windows readers: every line ends in CR LF.
  local text
  while IFS= read -r text; do
    [ "$(grep -c $'\r$' "$text")" -eq "$(wc -l <"$text")" ] ||
      fail "${text#"$dir"} has lines without CR LF"
    [ "$(tail -c 1 "$text" | od -An -c | tr -d ' ')" = '\n' ] ||
      fail "${text#"$dir"} does not end with a line end"
  done < <(find "$dir" -type f ! -name '*.exe')
  link_twice "$root/work" "$dir/skeindo.exe" "$dir/sqgen.exe" "$wine"
  echo "check-packages: ${zip##*/} unpacks and links under Wine"
}

root=
case "${1:-}" in
  man) check_man ;;
  deb) [ $# -eq 2 ] || fail "usage: check-packages.sh deb BUILD"; check_deb "$2" ;;
  zip) [ $# -eq 3 ] || fail "usage: check-packages.sh zip BUILD WINE"; check_zip "$2" "$3" ;;
  examples)
    check_examples docs/examples
    check_running_copy
    echo "check-packages: the examples parse and docs/running.md prints the toss script"
    ;;
  *) fail "usage: check-packages.sh man | deb BUILD | zip BUILD WINE | examples" ;;
esac
