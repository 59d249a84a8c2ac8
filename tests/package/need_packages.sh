#!/bin/sh
# scripts/need-packages asks each target for what it needs and no more: as
# a user (not root) on a machine where dpkg knows of no package, the Linux
# build names the terminal library and the Windows build does not.
#   tests/package/need_packages.sh SOURCE-DIR
set -u
top=$1
stub=$(mktemp -d)
trap 'rm -rf "$stub"' EXIT
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }
printf '#!/bin/sh\nexit 1\n' > "$stub/dpkg-query"
printf '#!/bin/sh\necho 1000\n' > "$stub/id"
chmod +x "$stub/dpkg-query" "$stub/id"

out=$(PATH="$stub:$PATH" "$top/scripts/need-packages" build 2>&1)
case $out in *libncurses-dev*) ;; *) fail "the Linux build does not ask for libncurses-dev: $out" ;; esac
if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
    out=$(PATH="$stub:$PATH" "$top/scripts/need-packages" windows 2>&1) || fail "the Windows build fails: $out"
    case $out in *libncurses-dev*) fail "the Windows build asks for libncurses-dev: $out" ;; esac
fi
exit $failed
