#!/bin/sh
# Every benchmark and whole-process measurement in bench/, in interleaved
# rounds (each figure beside its reference from the same round), then
# docs/performance.md with the machine, medians, spread and targets.
#   bench/run.sh BUILD-DIR [ROUNDS [GROUP...]]     (make bench: build-bench, 5, all)
# A GROUP runs alone, and its rows of the report go to standard output
# instead of docs/performance.md:
#   emulator  display (every display-*)  display-pty  display-telnet
#   display-stdio  display-stdio2  display-tcp  display-utf8  xoff  flood
#   keys  startup  serial  waiting  idle  callgrind
# WAITING=N sets how many doors wait at a prompt (500).
# No figure fails anything: a target missed is reported, not enforced.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build-bench}" && pwd)
rounds=${2:-5}
[ $# -gt 2 ] && shift 2 || set --
groups="$*"
waiting=${WAITING:-500}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/figures"
: > "$data"
say() { printf '%s\n' "$*" >&2; }

# Whether group $1 runs: every group without a choice, else one named or
# one whose family is named (display: display-pty, display-telnet...).
want() {
    [ -z "$groups" ] && return 0
    for g in $groups; do
        case $1 in "$g" | "$g"-*) return 0 ;; esac
    done
    return 1
}

# Google Benchmark's JSON as "name key value" lines.
gbench() {
    awk '/"name":/ { gsub(/[",]/, "", $2); name = $2 }
         /"(bytes_per_second|median_us|p99_us)":/ { gsub(/[",:]/, ""); print name, $1, $2 }' "$1"
}

# A line "figure subject value" of this round; a value that is not a
# number is a measurement gone wrong, said and left out.
put() {
    if ! printf '%s\n' "$3" | grep -Eq '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$'; then
        say "not a number for $1 $2: '$3'"
        return
    fi
    echo "$1 $2 $3 $r" >> "$data"
}
# "figure subject value" lines from standard input, each put.
puts() { while read -r fig who value; do put "$fig" "$who" "$value"; done; }

# The door and its reference take turns going first: $1 and $2 are the
# two commands, run in the round's order.
turns() {
    if [ $((r % 2)) = 0 ]; then eval "$1"; eval "$2"; else eval "$2"; eval "$1"; fi
}

"$top/bench/check_report.sh"  # the report reads its figures right
"$build/bench_stream" ansi > "$work/art.ans"
"$build/bench_stream" plain > "$work/plain.asc"
session="$build/bench_session"
art="$work/art.ans"

r=0
while [ $r -lt "$rounds" ]; do
    r=$((r + 1))
    say "round $r of $rounds"
    if want emulator; then
        "$build/bench_ansi" --benchmark_format=json --benchmark_min_time=0.3 > "$work/ansi.json" 2>/dev/null
        gbench "$work/ansi.json" | while read -r name key value; do
            case $name in
            BM_Kelvane/ansi:1) put emulator_ansi_mb_per_s kelvane "$(echo "$value" | awk '{ print $1 / 1e6 }')" ;;
            BM_Kelvane/ansi:0) put emulator_plain_mb_per_s kelvane "$(echo "$value" | awk '{ print $1 / 1e6 }')" ;;
            BM_Libvterm/ansi:1) put emulator_ansi_mb_per_s libvterm "$(echo "$value" | awk '{ print $1 / 1e6 }')" ;;
            BM_Libvterm/ansi:0) put emulator_plain_mb_per_s libvterm "$(echo "$value" | awk '{ print $1 / 1e6 }')" ;;
            esac
        done
    fi
    for link in pty telnet stdio stdio2 tcp utf8; do
        want display-$link || continue
        turns "\"$session\" display $link door \"$build/kelvane\" \"$art\"" \
              "\"$session\" display $link relay \"$build/bench_relay\" \"$art\"" | puts
        if [ $link = pty ]; then
            "$session" display pty floor "$build/bench_floor" "$art" | puts
        fi
    done
    if want xoff; then
        turns "\"$session\" xoff door \"$build/kelvane\" \"$art\"" \
              "\"$session\" xoff relay \"$build/bench_relay\" \"$art\"" | puts
    fi
    if want flood; then
        turns "\"$session\" flood door \"$build/kelvane\"" "\"$session\" flood sink" | puts
        for kind in xon telnet sub utf8; do
            "$session" flood door "$build/kelvane" $kind | puts
        done
    fi
    if want keys; then
        turns "\"$session\" keys door \"$build/kelvane\" 400" "\"$session\" keys echo \"$build/poll_echo\" 400" | puts
    fi
    if want startup; then
        "$session" startup "$build/kelvane" "$build/first_byte" 10 | puts
    fi
    if want serial; then
        "$build/bench_serial" --benchmark_format=json > "$work/serial.json" 2>/dev/null
        gbench "$work/serial.json" | while read -r name key value; do
            case $name:$key in
            BM_ComPutcIntoPty*:bytes_per_second) put com_putc_mb_per_s kelvane "$(echo "$value" | awk '{ print $1 / 1e6 }')" ;;
            BM_ReceiveLatency*:median_us) put receive_latency_us kelvane "$value" ;;
            BM_DoorGetchLatency*:median_us) put door_getch_latency_us kelvane "$value" ;;
            esac
        done
    fi
done

# Once: what takes its own ten seconds, and the instruction counts, which
# do not vary from run to run.
r=1
if want waiting; then
    # Each session holds a pseudo-terminal, and this side a descriptor for
    # each: fewer sessions when the machine has not got that many spare.
    spare=$(($(cat /proc/sys/kernel/pty/max) - $(cat /proc/sys/kernel/pty/nr) - 64))
    fds=$(($(ulimit -n) - 64))
    [ "$fds" -lt "$spare" ] && spare=$fds
    if [ "$spare" -lt "$waiting" ]; then
        say "only $spare pseudo-terminals or descriptors to spare: $spare sessions waiting, not $waiting"
        waiting=$spare
    fi
    say "$waiting sessions waiting"
    "$session" waiting "$build/kelvane" "$build/first_byte" "$build/poll_echo" "$waiting" | puts
fi
if want startup; then
    if command -v strace >/dev/null; then
        say "system calls before the first byte (strace)"
        "$session" startup-calls "$(command -v strace)" "$build/kelvane" "$build/first_byte" | puts
    else
        say "no strace: the system calls before the first byte are not counted"
    fi
fi
if want idle && command -v tmux >/dev/null; then
    say "a door waiting at a prompt, local and remote"
    "$top/bench/idle_measure.sh" "$build/kelvane" 2>/dev/null | awk -f "$top/bench/idle_figures.awk" | puts
fi
if want callgrind && command -v valgrind >/dev/null; then
    say "instruction counts (callgrind)"
    for which in kelvane-ansi kelvane-plain libvterm-ansi libvterm-plain; do
        ir=$(valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" --toggle-collect='*feed*' \
             "$build/bench_ansi" --feed "$which" 2>&1 | awk '/Collected :/ { print $4 }')
        kind=${which#*-}
        put "emulator_${kind}_instructions_per_byte" "${which%%-*}" "$(awk -v i="$ir" 'BEGIN { print i / 1048576 }')"
    done
    # $1 under callgrind as $2, with valgrind's options after.
    under_callgrind() {
        out=$1 prog=$2
        shift 2
        printf '#!/bin/sh\nexec valgrind --tool=callgrind --callgrind-out-file="%s" %s "%s" "$@"\n' \
            "$work/$out.cg" "$*" "$prog" > "$work/$out"
        chmod +x "$work/$out"
    }
    total_ir() { awk '/^summary:|^totals:/ { print $2; exit }' "$work/$1.cg"; }
    # The door's own display, from its first screen-file call to its end.
    under_callgrind door-shown "$build/kelvane" "--toggle-collect='*show_first*'"
    "$session" display pty door "$work/door-shown" "$art" > /dev/null
    put display_instructions_per_byte kelvane "$(awk -v i="$(total_ir door-shown)" 'BEGIN { print i / 1048576 }')"
    # The whole door, every thread from exec to exit, per byte of the file
    # on the line; beside it the floor, a relay into Kelvane's emulator.
    under_callgrind door-whole "$build/kelvane"
    "$session" display pty door "$work/door-whole" "$art" > /dev/null
    put line_instructions_per_byte kelvane "$(awk -v i="$(total_ir door-whole)" 'BEGIN { print i / 1048576 }')"
    # The main flow alone (thread 1), whose count does not depend on how
    # valgrind schedules the threads.
    under_callgrind door-main "$build/kelvane" --separate-threads=yes
    "$session" display pty door "$work/door-main" "$art" > /dev/null
    put main_instructions_per_byte kelvane "$(awk '/^summary:|^totals:/ { print $2; exit }' "$work/door-main.cg-01" |
        awk '{ print $1 / 1048576 }')"
    under_callgrind floor-whole "$build/bench_floor"
    "$session" display pty floor "$work/floor-whole" "$art" > /dev/null
    put line_instructions_per_byte floor "$(awk -v i="$(total_ir floor-whole)" 'BEGIN { print i / 1048576 }')"
    put main_instructions_per_byte floor "$(awk -v i="$(total_ir floor-whole)" 'BEGIN { print i / 1048576 }')"  # one thread
fi

# ---- the report ------------------------------------------------------------------
machine() {
    model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
    echo "- processor: $model, $(nproc) cores; $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo) of memory"
    echo "- system: $(uname -sr), $(. /etc/os-release && echo "$PRETTY_NAME")"
    echo "- compiler: $(c++ --version | head -1); libvterm $(pkg-config --modversion vterm 2>/dev/null || echo '?')"
    echo "- load average when the report was written: $(cut -d' ' -f1-3 /proc/loadavg) (the cores are shared: figures are medians of the rounds, with their spread)"
    echo "- waiting sessions: $waiting at once, each on a pseudo-terminal of its own (the kernel allows $(cat /proc/sys/kernel/pty/max); descriptors: $(ulimit -n) a process)"
    echo "- rounds: $rounds; system calls counted by $(perf stat -e raw_syscalls:sys_enter true >/dev/null 2>&1 && echo 'perf (raw_syscalls:sys_enter)' || echo '/proc/PID/io (reads and writes only)')"
}

# A chosen group's rows go to standard output; the whole run writes the report.
if [ -n "$groups" ]; then out=/dev/stdout; else out="$top/docs/performance.md"; mkdir -p "$top/docs"; fi
{
cat <<'EOF'
# Performance

Written by `make bench` (bench/run.sh); do not edit by hand. Every figure
is the median of its rounds, with the lowest and highest in brackets; a
reference stands beside it from the same rounds, and a ratio is taken
round by round. No test depends on any of these figures.

## The machine

EOF
machine
echo
awk -v data="$data" -f "$top/bench/report.awk" "$top/bench/report.table"
[ -n "$groups" ] || cat "$top/bench/report-notes.md"
} > "$out"
[ -n "$groups" ] || say "wrote $out"
