# What the package checks share, sourced: a scratch directory that goes
# at the end, and failures that are counted, not fatal.
#   . tests/package/check.sh    (sets work; fail MESSAGE; exit $failed;
#                                make_deb BUILD-DIR sets deb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }
# The Debian package of this build, as make package makes it.
make_deb() {
    (cd "$1" && cpack -G DEB -B "$work/out" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
    deb=$(ls "$work"/out/kelvane_*.deb)
}
# Every relative link of a Markdown file leads to a file beside it:
#   check_links FILE...
check_links() {
    for md in "$@"; do
        [ -f "$md" ] || { fail "no $md"; continue; }
        for target in $(grep -o '](\([^)#: ]*\)' "$md" | sed 's/^](//'); do
            [ -e "$(dirname "$md")/$target" ] || fail "$md links $target, which is not there"
        done
    done
}
