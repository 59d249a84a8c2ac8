#!/bin/sh
# Checks bench/run.sh's reading of its measurements, with no measuring: the
# idle lines of bench/idle_measure.sh become one row each, and every cell
# of the report has its lowest value before its highest. bench/run.sh runs
# it before it measures; it needs nothing built.
#   bench/check_report.sh
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
expect() {  # $1: what; $2: the text expected in $3
    if ! grep -qF -- "$2" "$3"; then
        echo "check_report: $1: no \"$2\" in:" >&2
        cat "$3" >&2
        failed=1
    fi
}

# The three idle lines, the watched one last, as idle_measure.sh prints them.
cat > "$work/idle" <<'LINES'
local session at a prompt: 1.00 wake-ups a second, 0.0080% of one core (800 us of processor time in 10.0 s)
remote caller at a prompt: 1.10 wake-ups a second, 0.0071% of one core (710 us of processor time in 10.0 s)
remote caller at a prompt, watched: 3.20 wake-ups a second, 0.0300% of one core (3000 us of processor time in 10.0 s)
LINES
awk -f "$top/bench/idle_figures.awk" "$work/idle" > "$work/idle.figures"
expect "the remote session's wake-ups" "idle_remote_wakeups_per_s kelvane 1.10" "$work/idle.figures"
expect "the watched session's wake-ups" "idle_watched_wakeups_per_s kelvane 3.20" "$work/idle.figures"
expect "the watched session's processor time" "idle_watched_core_percent kelvane 0.0300" "$work/idle.figures"
if [ "$(grep -c '^idle_remote_wakeups_per_s ' "$work/idle.figures")" != 1 ]; then
    echo "check_report: the remote row has more than the remote line's figure" >&2
    failed=1
fi

# Values whose order as text is not their order as numbers (9.5 and 10.2),
# over three rounds, beside a reference.
cat > "$work/figures" <<'FIGURES'
speed kelvane 10.2 1
speed relay 5 1
speed kelvane 9.5 2
speed relay 5 2
speed kelvane 12 3
speed relay 4 3
FIGURES
printf '%s\n' '#|T|text' 'speed|speed|relay|relay|1|>=|1.0|' > "$work/table"
awk -v data="$work/figures" -f "$top/bench/report.awk" "$work/table" > "$work/report"
expect "the figure's range" "| speed | 10.2 [9.50-12.0] | 5.00 [4.00-5.00] (relay) | 2.04 [1.90-3.00] | ratio >= 1 | met |" "$work/report"
exit $failed
