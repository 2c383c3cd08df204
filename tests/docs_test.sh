#!/usr/bin/env bash
# The README's and the manual's commands, run as they are written on a clean
# clone, in the order a newcomer follows them: tools/sample, the install into
# a DESTDIR, the Debian package (through lintian and hardening-check, and
# built again in another folder to the same bytes), then the manual's
# crontab line under cron's own environment and the packaged systemd
# service under its limits, each on a copy of the sample board as a DOS
# machine leaves it (names in capitals); the installed manual through
# mandoc and groff, the units through systemd-analyze, and tools/uninstall
# last. Run as root, as CI does (tools/sample and tools/deps install what
# is missing).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clone=$work/kova
checks=0

fail() {
  echo "docs_test: FAILED: $*" >&2
  exit 1
}
check() {  # description, then the command that must succeed
  local what=$1
  shift
  "$@" || fail "$what"
  checks=$((checks + 1))
}

# The command on the README's indented line that starts with $1, without
# its comment: what the reader copies.
readme_command() {
  local line
  line=$(grep -m1 -F -- "    $1" "$clone/README.md") ||
    fail "README has no command line starting with: $1"
  line=${line#    }
  printf '%s\n' "${line%%  #*}" | sed 's/ *$//'
}

git clone -q "$repo" "$clone"
git -C "$clone" checkout -q "$(git -C "$repo" rev-parse HEAD)"
cd "$clone"

echo "docs_test: $(readme_command tools/sample)"
eval "$(readme_command tools/sample)" >"$work/sample.log" 2>&1 ||
  { cat "$work/sample.log" >&2; fail "tools/sample"; }
check "tools/sample leaves sample/kova.lst" test -s sample/kova.lst

install=$(readme_command "cmake --install build-sample")
echo "docs_test: DESTDIR=\$root $install"
# A /usr/local as the system has it, to be left as it was by tools/uninstall.
mkdir -p "$work/root/usr/local/bin" "$work/root/usr/local/share/man/man1" \
  "$work/root/usr/local/share/doc"
before=$(find "$work/root/usr/local" | sort)
DESTDIR=$work/root eval "$install" >/dev/null
root=$work/root/usr/local
for f in bin/kova share/man/man1/kova.1.gz share/doc/kova/kova-listing.schema.json \
  share/doc/kova/examples/KOVA.CFG \
  share/doc/kova/examples/kova.crontab share/doc/kova/examples/kova.service \
  share/doc/kova/examples/kova.timer; do
  check "the install puts $f under /usr/local" test -s "$root/$f"
done
check "the installed service names /usr/local/bin/kova" \
  grep -q '^ExecStart=/usr/local/bin/kova ' "$root/share/doc/kova/examples/kova.service"

# --help and --version in the form help2man reads: the page is kova's, its
# description what kova does (not the banner).
page=$(cd "$root/bin" && help2man -N ./kova)
check "help2man names the page kova" grep -q '^\.TH KOVA "1" .* "kova 1\.4"' <<<"$page"
check "help2man's NAME is kova's" grep -qx 'kova \\- manual page for kova 1\.4' <<<"$page"
check "help2man's DESCRIPTION starts with what kova does" \
  test "$(sed -n '/^\.SH DESCRIPTION/{n;p;q}' <<<"$page")" = \
  "Writes kova.lst, the new\\-files listing of a Velmor BBS, in the current"

for c in "tools/deps package" "export SOURCE_DATE_EPOCH=" \
  "(cd build-sample && cpack -G DEB)"; do
  echo "docs_test: $(readme_command "$c")"
  eval "$(readme_command "$c")" >"$work/package.log" 2>&1 ||
    { cat "$work/package.log" >&2; fail "$c"; }
done
deb=build-sample/kova_1.4_amd64.deb
# lintian's info tags hold the rest: binary-has-unneeded-section for a
# .comment left in the binary, the hardening-no-* tags. A "misspelling"
# that no source file holds is two neighbouring blocks of message text
# (README), and passes.
lint=$(eval "$(readme_command "lintian ")" 2>/dev/null) || true
lint=$(while IFS= read -r tag; do
  word=$(sed -n 's/^I: kova: spelling-error-in-binary \([^ ]*\) .*/\1/p' <<<"$tag")
  [ -n "$word" ] && ! grep -rqiw -- "$word" src && continue
  printf '%s\n' "$tag"
done <<<"$lint" | sed '/^$/d')
check "lintian finds nothing in the package: $lint" test -z "$lint"
check "the package's copyright holds LICENSE's text" \
  cmp -s <(sed -n '/^Permission/,$p' LICENSE) \
  <(sed -n '/^ Permission/,$p' contrib/debian/copyright | sed 's/^ //;s/^\.$//')

# The same package from a clean tree in another folder.
other=$work/elsewhere/kova
git clone -q "$repo" "$other"
git -C "$other" checkout -q "$(git -C "$repo" rev-parse HEAD)"
(cd "$other" && tools/sample && cd build-sample && cpack -G DEB) \
  >"$work/other.log" 2>&1 || { cat "$work/other.log" >&2; fail "the build in $other"; }
check "a build in another folder makes the same package" cmp "$deb" "$other/$deb"
contents=$(eval "$(readme_command "dpkg-deb -c")")
for f in ./usr/bin/kova ./usr/share/man/man1/kova.1.gz \
  ./usr/share/doc/kova/examples/kova.service ./usr/share/doc/kova/examples/kova.timer \
  ./usr/share/doc/kova/examples/KOVA.CFG; do
  check "the package holds $f" grep -q " $f\$" <<<"$contents"
done
info=$(dpkg-deb -I "$deb")
check "the package declares libtinfo" grep -q '^ Depends: .*libtinfo' <<<"$info"
dpkg-deb -x "$deb" "$work/deb"
# Control-flow integrity is left out of the binaries' check: Debian 12's
# start files carry no CET mark (README); kova's own objects must.
hardening() {
  local report
  report=$(hardening-check --nocfprotection "$1") ||
    fail "hardening-check on $1: $report"
  checks=$((checks + 1))
}
hardening "$work/deb/usr/bin/kova"
hardening "$root/bin/kova"
for o in $(find build-sample/CMakeFiles/kova_lib.dir build-sample/CMakeFiles/kova.dir -name '*.o'); do
  readelf -n "$o" | grep -q 'x86 feature: IBT, SHSTK' || fail "$o is not built for CET"
done
checks=$((checks + 1))
check "the packaged service names /usr/bin/kova" \
  grep -q '^ExecStart=/usr/bin/kova ' "$work/deb/usr/share/doc/kova/examples/kova.service"

# The board of the manual's example, /srv/dos/c, under $work: the sample
# board with every name in capitals, its configuration as BBS/KOVA.CFG.
board=$work/srv/dos/c
mkdir -p "$board"
cp -r sample/drive_c/. "$board/"
find "$board" -depth -mindepth 1 -name '*[a-z]*' | while read -r p; do
  mv "$p" "$(dirname "$p")/$(basename "$p" | tr a-z A-Z)"
done
cp sample/kova.cfg "$board/BBS/KOVA.CFG"
check "the example configuration is the manual's" \
  cmp -s <(tr -d '\r' <"$root/share/doc/kova/examples/KOVA.CFG") \
  <(sed -n '/^A configuration for a board in/,/^\.fi/p' doc/kova.1 | sed '1,/^\.nf/d;/^\.fi/d;s/\\e/\\/g')

# Runs the command line $2 as cron would, with the board and the install
# moved under $work; the listing must be the sample's. $3 is kova's path in
# the command; the rest, if any, runs the shell (under limits).
run_on_board() {
  local what=$1 cmd=$2 bin=$3
  shift 3
  cmd=${cmd//\/srv\/dos\/c/$board}
  cmd=${cmd//$bin/$work/root$bin}
  rm -rf "$board/BBS/NEW" && mkdir "$board/BBS/NEW"
  local status=0
  "$@" env -i HOME="$work" LOGNAME=root SHELL=/bin/sh PATH=/usr/bin:/bin \
    /bin/sh -c "$cmd" >"$work/out" 2>"$work/err" || status=$?
  check "$what exits with 0 (got $status: $(cat "$work/err"))" test "$status" = 0
  check "$what writes the sample's listing into C:\\BBS\\NEW" \
    cmp -s "$board/BBS/NEW/kova.lst" sample/kova.lst
  check "$what reports only the sample's missing list" \
    test "$(grep -c '' "$work/err")" = 1 -a -n "$(grep -F 'C:\BBS\FILES\CDROM' "$work/err")"
}

# The installed manual, its lines continued with a backslash joined.
manual() { zcat "$1" | sed -e ':a' -e '/\\$/{N;s/\\\n//;ba' -e '}'; }
# Read to its end: a grep that stops at the first match would leave zcat
# writing into a closed pipe, a failure under pipefail.
cron=$(manual "$root/share/man/man1/kova.1.gz" | grep '^30 6 \* \* \* ' | sed -n 1p)
[ -n "$cron" ] || fail "the manual has no crontab line"
check "README's crontab line is the manual's" test "$(readme_command "30 6 * * *")" = "$cron"
check "the installed crontab example is the manual's line" \
  test "$(grep -v '^#' "$root/share/doc/kova/examples/kova.crontab")" = "$cron"
run_on_board "the manual's crontab line" "$(cut -d' ' -f6- <<<"$cron")" /usr/local/bin/kova

# The packaged service as systemd would run it: its directory, its
# environment, its command, as a user of its own that may write only the
# listing's folder, the board bound read-only (what of its sandbox can be
# had without systemd).
service=$work/deb/usr/share/doc/kova/examples/kova.service
value() { sed -n "s/^$1=//p" "$service"; }
mkdir -p "$work/root/usr/bin"
cp "$work/deb/usr/bin/kova" "$work/root/usr/bin/kova"
service_limits() {
  local ro rw
  ro=$(value ReadOnlyPaths) rw=$(value ReadWritePaths)
  ro=${ro//\/srv\/dos\/c/$board} rw=${rw//\/srv\/dos\/c/$board}
  chown nobody:nogroup "$rw"
  unshare --mount --propagation private /bin/sh -c '
    mount --bind "$2" "$2" && mount --rbind "$1" "$1" &&
    mount -o remount,bind,ro "$1" && ! touch "$1/written" 2>/dev/null &&
    shift 2 && exec setpriv --reuid nobody --regid nogroup --clear-groups \
      --no-new-privs --inh-caps=-all --bounding-set=-all -- "$@"' \
    sh "$ro" "$rw" "$@"
}
chmod a+x "$work"
limits=service_limits
unshare --mount true 2>/dev/null ||
  { echo "docs_test: the service runs without its limits: no mount namespace here"; limits=; }
run_on_board "the packaged kova.service" \
  "cd $(value WorkingDirectory) && $(value Environment) $(value ExecStart)" /usr/bin/kova \
  $limits
# The manual as installed: its paths filled in, its date the release's,
# silent under mandoc's and groff's checks.
release=$(sed -n '1s/^kova (\([^)]*\)).*/\1/p' contrib/debian/changelog)
released=$(date -u -d "$(sed -n '0,/^ -- /s/^ -- .*>  //p' contrib/debian/changelog)" +%F)
check "the manual's header is release $release of $released" \
  grep -qx ".TH KOVA 1 $released \"kova $release\" \"User Commands\"" doc/kova.1
for p in "$root:/usr/local" "$work/deb/usr:/usr"; do
  page=${p%%:*}/share/man/man1/kova.1.gz prefix=${p#*:}
  check "$page names kova in $prefix/bin" \
    grep -q "^$prefix/bin/kova /srv/dos/c/BBS/KOVA.CFG\$" <(zcat "$page")
  check "$page names its files in $prefix/share/doc/kova" \
    grep -qF " \\%$prefix/share/doc/kova/copyright" <(zcat "$page")
  check "$page has no path left to fill in" test -z "$(zcat "$page" | grep -F '@KOVA_')"
  lint=$(zcat "$page" | mandoc -Tlint 2>&1; zcat "$page" | groff -man -ww -z 2>&1)
  check "mandoc and groff find nothing in $page: $lint" test -z "$lint"
done
check "the timer starts it every morning" grep -q '^OnCalendar=' \
  "$work/deb/usr/share/doc/kova/examples/kova.timer"

# The units as systemd judges them, kova named where the package was
# unpacked, its manual found there.
if systemd-analyze --version >/dev/null 2>&1; then
  units=$work/units
  mkdir -p "$units"
  sed "s|^ExecStart=/usr/bin/kova |ExecStart=$work/deb/usr/bin/kova |" "$service" \
    >"$units/kova.service"
  cp "$work/deb/usr/share/doc/kova/examples/kova.timer" "$units/"
  verify=$(MANPATH=$work/deb/usr/share/man systemd-analyze verify \
    "$units/kova.service" "$units/kova.timer" 2>&1) || true
  check "systemd-analyze verify finds nothing in the units: $verify" test -z "$verify"
  exposure=$(systemd-analyze security --offline=true "$service" 2>&1 |
    sed -n 's/^→ Overall exposure level for kova.service: \([0-9.]*\) .*/\1/p')
  echo "docs_test: kova.service's exposure: ${exposure:-none}"
  check "the service's exposure is 2.0 or below" \
    awk -v e="${exposure:-99}" 'BEGIN { exit !(e <= 2.0) }'
else
  echo "docs_test: units not verified: systemd-analyze cannot run here"
fi

# The /usr/local install removed after cpack has rewritten the build's
# install_manifest.txt, a file that a package owns left in place (a dpkg
# that owns the binary stands in for the package).
fakebin=$work/fakebin
mkdir -p "$fakebin"
printf '#!/bin/sh\n[ "$2" = /usr/local/bin/kova ] && echo "kova: $2"\n' >"$fakebin/dpkg-query"
chmod +x "$fakebin/dpkg-query"
PATH=$fakebin:$PATH DESTDIR=$work/root tools/uninstall build-sample >/dev/null 2>&1 || true
check "tools/uninstall leaves the file a package owns and no other" \
  test "$(find "$work/root/usr/local" -type f)" = "$work/root/usr/local/bin/kova"
uninstall=$(readme_command "tools/uninstall")
echo "docs_test: DESTDIR=\$root $uninstall"
DESTDIR=$work/root eval "$uninstall" >/dev/null
check "tools/uninstall leaves /usr/local as it was" \
  test "$(find "$work/root/usr/local" | sort)" = "$before"

echo "docs: $checks passed, 0 failed"
