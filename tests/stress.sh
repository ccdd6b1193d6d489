#!/usr/bin/env bash
# Runs tests many times, several at once, and tells each failing test's failure rate, so that a
# test that fails now and then shows up before a user or CI meets it.
#   tests/stress.sh [-n RUNS] [-j JOBS] [-L LABEL | -R REGEX] [BUILD_DIR]
# Defaults: 20 runs of the window tests (label test_app), as many at once as there are cores,
# build/. -R . runs the whole suite. Exit status 1 when any run failed.
set -euo pipefail

runs=20
jobs="$(nproc)"
select=(-L test_app)
while getopts "n:j:L:R:h" opt; do
    case "$opt" in
    n) runs="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    L) select=(-L "$OPTARG") ;;
    R) select=(-R "$OPTARG") ;;
    *)
        sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'
        exit 2
        ;;
    esac
done
shift $((OPTIND - 1))
build="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}"

# The logs of failed runs are kept, with what each failing test printed.
logs="$(mktemp -d "${TMPDIR:-/tmp}/kelo-stress.XXXXXX")"
failed_runs=0
start=$SECONDS
for ((i = 1; i <= runs; i++)); do
    # Each test keeps its own time limit; the backstop is for one that has none.
    if ctest --test-dir "$build" "${select[@]}" -j "$jobs" --timeout 120 --output-on-failure \
        >"$logs/run$i" 2>&1; then
        echo "run $i of $runs: passed"
        passed=1
    else
        failed_runs=$((failed_runs + 1))
        echo "run $i of $runs: FAILED"
        passed=0
    fi
    [ "$i" -gt 1 ] || tests="$(grep -ohE 'tests? (passed|failed) out of [0-9]+' "$logs/run1" |
        grep -oE '[0-9]+$' || echo 0)"
    [ "$passed" -eq 0 ] || rm -f "$logs/run$i"
done
echo
echo "$runs runs of $tests tests, $jobs at once, in $((SECONDS - start)) s: $failed_runs runs failed"
# ctest lists each failed test as "  NUMBER - NAME (Failed|Timeout|SEGFAULT...)".
if grep -shE '^[[:space:]]+[0-9]+ - [^ ]+ \(' "$logs"/run* | awk '{ print $3, $4 }' |
    sort | uniq -c | sort -rn | awk -v runs="$runs" '{ printf "%4d of %d  %s %s\n", $1, runs, $2, $3 }' |
    grep .; then
    echo "the failed runs' logs, with what each failing test printed: $logs"
    exit 1
fi
rm -rf "$logs"
[ "$failed_runs" -eq 0 ]
