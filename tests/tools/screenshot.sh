#!/bin/sh
# make screenshot's source: the local screen of the remote GAP sample at
# each point, 4000 bytes of character and attribute, with what that point
# shows where the screen shows it.
#   tests/tools/screenshot.sh TOOL SOURCE-DIR
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
cd "$2/examples/gap/remote" || exit 1

# The text of row ROW (1-25) of a BIN file: every other byte of its 160.
row() { dd if="$1" bs=160 skip=$(($2 - 1)) count=1 2>/dev/null | od -An -v -tu1 |
        tr -s ' \n' '\n\n' | grep . | awk 'NR % 2 == 1 { printf "%c", $1 }'; }
attr() { dd if="$1" bs=1 skip=$((($2 - 1) * 160 + ($3 - 1) * 2 + 1)) count=1 2>/dev/null | od -An -tx1 | tr -d ' \n'; }

for point in help1 keys help2 chat; do
    "$tool" "$point" door.cfg "$work/$point.bin" || { echo "FAILED: $point: exit $?" >&2; failed=1; continue; }
    size=$(stat -c %s "$work/$point.bin")
    [ "$size" = 4000 ] || { echo "FAILED: $point: $size bytes" >&2; failed=1; }
    bar=" Jane Caller"
    [ "$point" = keys ] && bar=" [F6] Take 5 Minutes"  # the key help in its place
    case "$(row "$work/$point.bin" 24)" in "$bar"*) ;; *) echo "FAILED: $point: no status bar" >&2; failed=1 ;; esac
    [ "$(attr "$work/$point.bin" 24 1)" = 70 ] || { echo "FAILED: $point: bar attribute" >&2; failed=1; }
done
expect() {  # POINT TEXT: somewhere on the screen
    for r in $(seq 1 25); do row "$work/$1.bin" "$r"; echo; done | grep -qF "$2" ||
        { echo "FAILED: $1 shows no \"$2\"" >&2; failed=1; }
}
expect help1 "Press any key to Continue..."
expect keys "[F6] Take 5 Minutes"
expect help2 "I hope you enjoyed this little tutorial!"
expect chat "Found LHA yet?"
expect chat "Yes, LHA213.EXE is in the files area."
"$tool" nowhere door.cfg "$work/x.bin" 2>/dev/null && { echo "FAILED: an unknown point was taken" >&2; failed=1; }
exit $failed
