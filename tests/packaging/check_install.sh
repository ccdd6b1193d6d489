#!/usr/bin/env bash
# cmake --install as a user runs it, into a scratch prefix, and the installed tree checked:
#   check_install.sh BUILD_DIR VERSION EXPECTED_FILE_LIST
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/tree_checks.sh"
build=$1 version=$2 expected=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
    fail "cmake --install failed: $(cat "$work/install.log")"
check_tree "$prefix" "$version" "$expected" "$work"
echo "installed into a scratch prefix: $(wc -l <"$expected") files, all checks passed"
