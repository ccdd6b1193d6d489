#!/usr/bin/env bash
# The Debian package built with cpack as a packager does, its control fields, and its contents
# unpacked into a scratch root and checked as an installed tree:
#   check_package.sh BUILD_DIR VERSION EXPECTED_FILE_LIST [OUT_DIR]
# With OUT_DIR the package is kept there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/tree_checks.sh"
build=$1 version=$2 expected=$3 keep=${4:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=${keep:-$work/package}
mkdir -p "$out"
rm -f "$out"/pirandel2_*.deb
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
debs=("$out"/pirandel2_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single pirandel2 package in $out"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "pirandel2_${version}-1_${arch}.deb" ] || fail "the package is named $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pirandel2 ] || fail "Package: $(field Package)"
[ "$(field Version)" = "${version}-1" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' >"$work/depends"
# The libraries the binaries link, found by dpkg-shlibdeps, and the fonts the program asks for
# by name.
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 \
    libqt6serialport6 fonts-liberation; do
    grep -qxF "$package" "$work/depends" || fail "Depends lacks $package: $depends"
done

# The copyright file gives the notices of every package the programs depend on.
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/pirandel2/copyright)
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    <<<"$copyright" || fail "the copyright file is not in Debian's machine-readable format"
# An instrumented build is no release: it links the sanitizers' runtimes and some libraries
# that a release build does not (libGLX, libOpenGL), and its package is only for the tests.
if ! grep -qx 'KELO_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
    while read -r package; do
        grep -qw -- "$package" <<<"$copyright" || fail "the copyright file has no notice of $package"
    done <"$work/depends"
fi

# The package holds the same files as a plain install, under /usr.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' | LC_ALL=C sort \
    >"$work/listed"
diff -u "$expected" "$work/listed" >&2 || fail "the package lists other files than a plain install"
dpkg-deb -x "$deb" "$work/root"
check_tree "$work/root/usr" "$version" "$expected" "$work"
echo "$(basename "$deb"): Depends: $depends"
