#!/bin/sh
# System calls the door makes per byte sent: the send benchmark under strace,
# counting the door's threads and not the caller's reading process.
set -eu
bin=${1:-build-bench/bench_serial}
command -v strace >/dev/null || { echo "needs strace (apt-get install strace)" >&2; exit 1; }
out=$(mktemp)
strace -f -qq -o "$out" "$bin" --benchmark_filter=Putc </dev/null 2>"$out.err" >/dev/null
reader=$(sed -n 's/^reader pid //p' "$out.err")
calls=$(awk -v r="$reader" '$1 != r' "$out" | wc -l)
bytes=$((8 * 1048576))
echo "door system calls: $calls for $bytes bytes: $(awk -v c="$calls" -v b="$bytes" 'BEGIN { printf "%.4f", c / b }') per byte"
rm -f "$out" "$out.err"
