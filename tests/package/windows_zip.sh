#!/bin/sh
# The Windows package as a sysop gets it: make windows-package's zip from
# this build, unpacked, with kelvane.exe stripped of its debug sections,
# the samples, the README whose links lead to what they name, and the
# licence.
#   tests/package/windows_zip.sh BUILD-DIR VERSION
set -u
build=$(cd "$1" && pwd)
version=$2
. "$(dirname "$0")/check.sh"

cmake --build "$build" --target windows_package > "$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
zip=$build/kelvane-$version-windows.zip
[ -f "$zip" ] || { echo "FAILED: no $zip" >&2; exit 1; }
(cd "$work" && cmake -E tar xf "$zip") || { echo "FAILED: $zip does not unpack" >&2; exit 1; }
top=$work/kelvane-$version-windows
for f in kelvane.exe README.md SECURITY.md LICENSE docs/bbs-setups.md examples/door.cfg examples/gap/remote/DOOR.SYS examples/door32/remote/DOOR32.SYS; do
    [ -f "$top/$f" ] || fail "the zip has no $f"
done
check_links "$top/README.md" "$top"/docs/*.md
cmp -s "$top/README.md" "$(dirname "$0")/../../README.md" || fail "README.md is not the project's"
sections=$(x86_64-w64-mingw32-objdump -h "$top/kelvane.exe") || fail "kelvane.exe is no Windows program"
case $sections in *.debug*) fail "kelvane.exe has debug sections: $(echo "$sections" | grep -o '\.debug[a-z_]*' | tr '\n' ' ')" ;; esac
exit $failed
