#!/bin/sh
# The Debian package as a sysop gets it: built from this build, unpacked
# into a scratch root and run from there, its samples and manual page
# included.
#   tests/package/scratch_root.sh BUILD-DIR VERSION
set -u
build=$1
version=$2
. "$(dirname "$0")/check.sh"

make_deb "$build"
depends="$(dpkg-deb -f "$deb" Depends) "
dpkg-deb -x "$deb" "$work/root"
bin=$work/root/usr/bin/kelvane
# A shared build depends on its libraries; a static one (the default) on the
# terminal descriptions only.
if readelf -d "$bin" | grep -q NEEDED; then
    needs="libc6 libncursesw6 libstdc++6 adduser"
else
    needs="ncurses-base adduser"
fi
for pkg in $needs; do
    case "$depends" in *"$pkg "*|*"$pkg,"*) ;; *) fail "Depends names no $pkg: $depends" ;; esac
done
share=$work/root/usr/share/kelvane

[ "$("$bin" --version)" = "Kelvane v$version" ] || fail "--version: $("$bin" --version)"
"$bin" --help | grep -q "^Usage: kelvane \[OPTION\]... CONFIG-FILE" || fail "--help: $("$bin" --help)"
"$bin" --help | grep -q "^  -l, --line LINK" || fail "--help lists no --line: $("$bin" --help)"

man=$work/root/usr/share/man/man1/kelvane.1.gz
[ -f "$man" ] || fail "no manual page at $man"
MANWIDTH=80 man --warnings -l "$man" > "$work/man.txt" 2> "$work/man.err" || fail "man -l failed"
[ -s "$work/man.err" ] && fail "man -l warns: $(cat "$work/man.err")"
grep -q "KELVANE_CHARSET" "$work/man.txt" || fail "the manual page has no KELVANE_CHARSET"
for word in DOOR32.SYS --line --drop --node --console --charset --term --run-dir --log --shell \
    stdio fd:n telnet:n tcp:host:port telnet-tcp:host:port; do
    grep -q -- "$word" "$work/man.txt" || fail "the manual page has no $word"
done
grep -q "/usr/share/kelvane/screens" "$work/man.txt" || fail "the manual page names no /usr/share/kelvane/screens"
doc=$work/root/usr/share/doc/kelvane
for file in README.md SECURITY.md docs/bbs-setups.md docs/architecture.md; do
    [ -s "$doc/$file" ] || fail "no $file in $doc"
done
check_links "$doc/README.md" "$doc"/docs/*.md
grep -q "docs/bbs-setups.md" "$work/man.txt" || fail "the manual page does not name docs/bbs-setups.md"
[ -s "$(grep -o '/usr/share/doc/kelvane/docs/bbs-setups.md' "$work/man.txt" | head -1 | sed "s|^|$work/root|")" ] \
    || fail "the set-up document the manual page names is not installed there"

for family in gap rbbs wc sf pcb wwiv tribbs door32; do
    for kind in local remote; do
        [ -f "$share/$family/$kind/door.cfg" ] || fail "no sample $family/$kind"
    done
done
[ -f "$share/screens/help1.ans" ] || fail "no screen files"

# A remote sample run from the installed tree reads its configuration and
# drop file there, and then refuses a line that is no line, naming it.
: > "$work/not-a-line"
out=$(cd "$share/gap/remote" && KELVANE_COM1="$work/not-a-line" "$bin" door.cfg < /dev/null 2>&1)
code=$?
[ "$code" = 1 ] || fail "the sample's exit code: $code ($out)"
case "$out" in
*"Unable to open serial device $work/not-a-line for COM1"*) ;;
*) fail "the sample's message: $out" ;;
esac
# make install elsewhere (staged): the manual page names the samples where
# they are, and nothing of the system's set-up (/etc, the units) is there.
DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/kelvane > "$work/install.log" 2>&1 \
    || { cat "$work/install.log" >&2; exit 1; }
page=$(gzip -dc "$work/stage/opt/kelvane/share/man/man1/kelvane.1.gz")
case $page in *"/opt/kelvane/share/kelvane/screens"*) ;; *) fail "the manual page of a make install does not name /opt/kelvane/share/kelvane" ;; esac
case $page in *"/usr/share/kelvane"*) fail "the manual page of a make install names /usr/share/kelvane" ;; esac
[ "$(ls "$work/stage")" = opt ] || fail "make install installed more than its prefix: $(ls "$work/stage")"
[ -e "$work/stage/opt/kelvane/lib" ] && fail "make install installed the package's units: $(ls "$work/stage/opt/kelvane/lib")"
check_links "$work/stage/opt/kelvane/share/doc/kelvane/README.md"
exit $failed
