# What the package checks share, sourced: a scratch directory that goes
# at the end, and failures that are counted, not fatal.
#   . tests/package/check.sh    (sets work; fail MESSAGE; exit $failed)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }
