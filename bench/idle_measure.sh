#!/bin/sh
# A door waiting for a key, measured as a whole process over 10 seconds:
# wake-ups (voluntary context switches of all its threads) and processor
# time. Once for a local session, once for a remote caller on a
# pseudo-terminal (needs socat), and once more with a watcher attached.
#   bench/idle_measure.sh [build/kelvane]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$top" && realpath "${1:-build/kelvane}")
sock=kelvane-idle-$$
work=$(mktemp -d)
trap 'tmux -L $sock kill-server 2>/dev/null; [ -n "${pair:-}" ] && kill $pair 2>/dev/null; rm -rf "$work"' EXIT
printf 'set -g status off\n' > "$work/tmux.conf"

switches() {  # voluntary context switches of every thread of $1
    cat /proc/$1/task/*/status | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'
}
cpu_ns() {  # time on the processor of every thread of $1, in nanoseconds
    cat /proc/$1/task/*/schedstat | awk '{ n += $1 } END { printf "%d", n }'
}

measure() {  # $1: what, $2: pid
    s0=$(switches $2); c0=$(cpu_ns $2); t0=$(date +%s.%N)
    sleep 10
    s1=$(switches $2); c1=$(cpu_ns $2); t1=$(date +%s.%N)
    awk -v what="$1" -v s=$((s1 - s0)) -v c=$((c1 - c0)) -v t0="$t0" -v t1="$t1" 'BEGIN {
        t = t1 - t0
        printf "%s: %.2f wake-ups a second, %.4f%% of one core (%.0f us of processor time in %.1f s)\n",
               what, s / t, 100 * c / 1e9 / t, c / 1e3, t }'
}

wait_for() {  # $1: text on the sysop's screen
    for i in $(seq 100); do
        tmux -L $sock capture-pane -t t -p | grep -q "$1" && return 0
        sleep 0.1
    done
    echo "timed out waiting for: $1" >&2; exit 1
}

tmux -L $sock -f "$work/tmux.conf" new-session -d -s t -x 80 -y 25 "cd '$top/examples' && exec '$bin' door.cfg LOCAL"
wait_for "enter your name"
tmux -L $sock send-keys -t t "Sysop" Enter
wait_for "Press any key"
measure "local session at a prompt" "$(tmux -L $sock display -p -t t '#{pane_pid}')"
tmux -L $sock kill-server

if command -v socat >/dev/null; then
    socat pty,raw,echo=0,link="$work/caller" pty,raw,echo=0,link="$work/door" &
    pair=$!
    while [ ! -e "$work/door" ]; do sleep 0.1; done
    tmux -L $sock -f "$work/tmux.conf" new-session -d -s t -x 80 -y 25 \
        "cd '$top/examples/gap/remote' && KELVANE_RUN_DIR='$work/run' KELVANE_COM1='$work/door' exec '$bin' door.cfg"
    (cat "$work/caller" > /dev/null 2>&1 &)
    wait_for "Press any key"
    door=$(tmux -L $sock display -p -t t '#{pane_pid}')
    measure "remote caller at a prompt" $door
    node=$(ls "$work/run" | head -1)
    tmux -L $sock new-window -d -t t:1 "KELVANE_RUN_DIR='$work/run' exec '$bin' --watch $node"
    sleep 1
    measure "remote caller at a prompt, watched" $door
fi
