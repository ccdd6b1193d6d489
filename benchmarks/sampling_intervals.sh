#!/usr/bin/env bash
# How many samples kelo-log logs in a given time at each interval, against the simulator at the
# full line rate: the intervals should hold on the clock (600 s at 1s: 600 lines, give or take
# one). All intervals run side by side, each on a simulator of its own.
#   benchmarks/sampling_intervals.sh [SECONDS] [BUILD_DIR]      (default 600 s, build/)
set -euo pipefail
seconds="${1:-600}"
build="${2:-$(dirname "$0")/../build}"
bin="$build/bin"
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

intervals=(250ms 500ms 1s 2s 5s 10s)
declare -A ms=([250ms]=250 [500ms]=500 [1s]=1000 [2s]=2000 [5s]=5000 [10s]=10000)
for i in "${intervals[@]}"; do
    "$bin/kelo-meter" --quiet --pty "$work/meter-$i" --value " 1.234" >/dev/null &
done
for i in "${intervals[@]}"; do
    for _ in $(seq 50); do [ -e "$work/meter-$i" ] && break; sleep 0.1; done
done
for i in "${intervals[@]}"; do
    KELO_INI="$work/kelo-$i.ini" "$bin/kelo-log" --device "$work/meter-$i" --interval "$i" \
        --seconds "$seconds" >"$work/log-$i.kvd" 2>"$work/err-$i.txt" &
done
wait $(jobs -p | tail -n ${#intervals[@]}) || true

# The first sample of a run starts the log (it sets the function and range) and is not a line.
printf '%-8s %10s %10s %10s %12s\n' interval expected samples lines "mean gap s"
for i in "${intervals[@]}"; do
    lines=$(($(wc -c <"$work/log-$i.kvd") / 68))
    expected=$((seconds * 1000 / ms[$i]))
    first=$(head -c 9 "$work/log-$i.kvd" | tail -c 8)
    last=$(tail -c 68 "$work/log-$i.kvd" | head -c 9 | tail -c 8)
    to_s() { IFS=: read -r h m s <<<"$1"; echo $((10#$h * 3600 + 10#$m * 60 + 10#$s)); }
    gap="-"
    if [ "$lines" -gt 1 ]; then
        span=$(($(to_s "$last") - $(to_s "$first")))
        gap=$(awk -v s="$span" -v n="$lines" 'BEGIN { printf "%.3f", s / (n - 1) }')
    fi
    printf '%-8s %10d %10d %10d %12s\n' "$i" "$expected" $((lines + 1)) "$lines" "$gap"
done
