#!/usr/bin/env bash
# Debian's checks of the package as cpack builds it: lintian finds no error and no warning.
#   check_lintian.sh BUILD_DIR
# Exits 77 (skipped) where lintian is not installed.
set -euo pipefail
build=$1
command -v lintian >/dev/null || {
    echo "lintian is not installed: skipped"
    exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || {
    echo "FAIL: cpack failed: $(cat "$work/cpack.log")" >&2
    exit 1
}
deb=$(echo "$work"/pirandel2_*.deb)
[ -f "$deb" ] || {
    echo "FAIL: cpack made no pirandel2 package" >&2
    exit 1
}
# Every tag, informational ones included, goes to the log; errors and warnings fail.
rc=0
lintian --display-info --tag-display-limit 0 --fail-on error,warning "$deb" \
    >"$work/lintian.txt" 2>"$work/lintian.err" || rc=$?
cat "$work/lintian.txt"
if [ "$rc" != 0 ] || grep -q '^[EW]: ' "$work/lintian.txt"; then
    echo "FAIL: lintian finds errors or warnings in $(basename "$deb") (exit $rc): $(grep -v 'root privileges' "$work/lintian.err")" >&2
    exit 1
fi
echo "$(basename "$deb"): lintian finds no error and no warning"
