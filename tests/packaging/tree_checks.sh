# Checks of an installed Pirandel 2 tree, shared by the install and the package checks.
# Sourced; check_tree PREFIX VERSION EXPECTED_LIST WORKDIR checks the tree under PREFIX (the
# directory holding bin/ and share/) and stops the script at the first fault.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The programs as a terminal without a display runs them.
bare() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"
}

# run OUT ERR COMMAND...: the command's exit status, its stdout and stderr in the files.
run() {
    local out=$1 err=$2
    shift 2
    local rc=0
    "$@" >"$out" 2>"$err" || rc=$?
    echo "$rc"
}

png_size() {
    # Width and height are the big-endian words at bytes 16 and 20 of the IHDR chunk.
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

desktop_key() {
    sed -n "s/^$2=//p" "$1" | head -n1
}

check_files() {
    local prefix=$1 expected=$2 work=$3
    (cd "$prefix" && find . \( -type f -o -type l \) | sed 's,^\./,,' | LC_ALL=C sort) >"$work/files"
    diff -u "$expected" "$work/files" >&2 || fail "the files under $prefix are not the expected ones"
    for p in kelo kelo-log kelo-meter; do
        [ -x "$prefix/bin/$p" ] || fail "bin/$p is not executable"
    done
    local png size
    for png in "$prefix"/share/icons/hicolor/*/apps/*.png; do
        size=$(basename "$(dirname "$(dirname "$png")")")
        [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
            fail "$png is not a PNG file"
        [ "$(png_size "$png")" = "$size" ] || fail "$png is $(png_size "$png"), not $size"
    done
    for page in kelo.html using-help.html; do
        grep -q '</html>' "$prefix/share/pirandel2/help/$page" || fail "help page $page is cut short"
    done
}

check_desktop_entry() {
    local prefix=$1 work=$2
    local desktop=$prefix/share/applications/org.pirandel.Pirandel2.desktop
    local metainfo=$prefix/share/metainfo/org.pirandel.Pirandel2.metainfo.xml
    desktop-file-validate "$desktop" >"$work/validate" 2>&1 ||
        fail "desktop-file-validate refuses $desktop: $(cat "$work/validate")"
    appstreamcli validate --no-net "$metainfo" >"$work/validate" 2>&1 ||
        fail "appstreamcli refuses $metainfo: $(cat "$work/validate")"
    [ "$(desktop_key "$desktop" Name)" = "Pirandel 2" ] || fail "the menu entry is not named Pirandel 2"
    local exec icon
    exec=$(desktop_key "$desktop" Exec)
    [ -x "$prefix/bin/${exec%% *}" ] || fail "Exec=$exec is not an installed program"
    icon=$(desktop_key "$desktop" Icon)
    for size in 16x16 32x32 48x48 256x256; do
        [ -f "$prefix/share/icons/hicolor/$size/apps/$icon.png" ] ||
            fail "Icon=$icon has no $size image in the hicolor theme"
    done
    local svg=$prefix/share/icons/hicolor/scalable/apps/$icon.svg
    grep -q '<svg[^>]*viewBox="0 0 256 256"' "$svg" || fail "Icon=$icon has no scalable SVG image"
    rsvg-convert -w 512 -h 512 -o "$work/icon512.png" "$svg" || fail "$svg does not render"
    [ "$(png_size "$work/icon512.png")" = 512x512 ] || fail "$svg does not render at 512 x 512"
    grep -q '<launchable type="desktop-id">org.pirandel.Pirandel2.desktop</launchable>' "$metainfo" ||
        fail "the AppStream data does not launch the installed desktop entry"
    local binary
    for binary in $(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo"); do
        [ -x "$prefix/bin/$binary" ] || fail "the AppStream data provides $binary, which is not installed"
    done
}

# Every option a program's --help names is in its manual page.
check_manual_pages() {
    local prefix=$1 version=$2 work=$3 p page
    for p in kelo kelo-log kelo-meter; do
        page=$prefix/share/man/man1/$p.1.gz
        gzip -t "$page" || fail "$page is not a gzip file"
        zcat "$page" | sed 's/\\-/-/g' >"$work/$p.1"
        head -n1 "$work/$p.1" | grep -q "^\.TH ${p^^} 1 .*\"Pirandel 2 $version\"" ||
            fail "$p.1 does not begin with its title line for version $version"
        bare "$prefix/bin/$p" --help | grep -o -- '--[a-z][a-z-]*' | sort -u >"$work/$p.options"
        [ -s "$work/$p.options" ] || fail "$p --help names no options"
        while read -r option; do
            grep -q -- "$option" "$work/$p.1" || fail "$p.1 does not describe $option"
        done <"$work/$p.options"
    done
}

check_command_lines() {
    local prefix=$1 version=$2 work=$3 p rc
    for p in kelo kelo-log kelo-meter; do
        rc=$(run "$work/out" "$work/err" bare "$prefix/bin/$p" --version)
        [ "$rc" = 0 ] || fail "$p --version exits with $rc: $(cat "$work/err")"
        [ ! -s "$work/err" ] || fail "$p --version writes to stderr: $(cat "$work/err")"
        [ "$(head -n1 "$work/out")" = "$p (Pirandel 2) $version" ] ||
            fail "$p --version begins \"$(head -n1 "$work/out")\""
        grep -q '^Copyright (C) [0-9]\{4\} ' "$work/out" || fail "$p --version has no copyright line"

        rc=$(run "$work/out" "$work/err" bare "$prefix/bin/$p" --help)
        [ "$rc" = 0 ] || fail "$p --help exits with $rc: $(cat "$work/err")"
        [ ! -s "$work/err" ] || fail "$p --help writes to stderr: $(cat "$work/err")"
        [[ "$(head -n1 "$work/out")" == "Usage: $p [OPTION]..."* ]] ||
            fail "$p --help begins \"$(head -n1 "$work/out")\""

        rc=$(run "$work/out" "$work/err" bare "$prefix/bin/$p" --no-such-option)
        [ "$rc" = 2 ] || fail "$p --no-such-option exits with $rc"
        [ ! -s "$work/out" ] || fail "$p --no-such-option writes to stdout"
        grep -q -- "--no-such-option" "$work/err" || fail "$p does not name the bad option"
        grep -q -- "$p --help" "$work/err" || fail "$p gives no hint after a bad option"
    done
}

# The installed program finds its help pages under share/ from wherever the tree is: --help
# says where it looked and whether the guide is there.
check_help_found() {
    local prefix=$1 work=$2
    local guide=$prefix/share/pirandel2/help/kelo.html
    bare "$prefix/bin/kelo" --help >"$work/help"
    grep -qxF "  user guide   $guide" "$work/help" ||
        fail "kelo --help does not find the user guide at $guide: $(grep 'user guide' "$work/help")"
    mv "$prefix/share/pirandel2/help" "$prefix/share/pirandel2/help.away"
    bare "$prefix/bin/kelo" --help >"$work/help"
    mv "$prefix/share/pirandel2/help.away" "$prefix/share/pirandel2/help"
    grep -qxF "  user guide   $guide (missing)" "$work/help" ||
        fail "kelo --help does not tell a missing user guide: $(grep 'user guide' "$work/help")"
}

# The window program starts from the tree on the offscreen platform and keeps running.
check_window_starts() {
    local prefix=$1 work=$2
    printf '[COMM]\nPort=0\nDevice1=%s/no-meter\n' "$work" >"$work/kelo.ini"
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen KELO_INI="$work/kelo.ini" \
        "$prefix/bin/kelo" >"$work/window.out" 2>"$work/window.err" &
    local pid=$!
    sleep 2
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" || true
        fail "the installed kelo did not keep running: $(cat "$work/window.err")"
    fi
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    if grep -i 'cannot\|could not\|failed' "$work/window.err" >&2; then
        fail "the installed kelo complained at start-up"
    fi
}

# In a desktop that knows only this tree: a .kvd, a log or a dump by its content, is of the
# type the tree declares; the type opens with the program's menu entry; and the entry's Exec,
# run as a file manager runs it for a double click, hands the file to the program.
check_file_type() {
    local prefix=$1 work=$2
    local data=$work/xdg-data type=application/x-pirandel2-kvd
    local desktop=$prefix/share/applications/org.pirandel.Pirandel2.desktop
    mkdir -p "$data/mime/packages" "$data/applications" "$work/xdg-config" "$work/samples"
    xdg() {
        env XDG_DATA_HOME="$data" XDG_DATA_DIRS="$data" XDG_CONFIG_HOME="$work/xdg-config" \
            XDG_CONFIG_DIRS="$work/xdg-config" XDG_CURRENT_DESKTOP= "$@"
    }
    cp "$prefix"/share/mime/packages/*.xml "$data/mime/packages/"
    cp "$desktop" "$data/applications/"
    xdg update-mime-database "$data/mime" || fail "update-mime-database refuses the tree's MIME file"
    local line
    # A log line is 67 bytes; the micro sign is no UTF-8.
    line=$(printf ' 10:00:10       1.250 \265A  DC%-39s' '')
    [ ${#line} = 67 ] || fail "the sample log line is ${#line} bytes"
    printf '%s\n%s\n' "$line" "$line" >"$work/samples/run.kvd"
    cp "$work/samples/run.kvd" "$work/samples/log-without-extension"
    { printf 'GRAPH*1KRAV340.0'; printf '%4d' 2 90; for _ in $(seq 1022); do printf '   0'; done; } \
        >"$work/samples/dump.bin"
    printf 'resistors, solder\n' >"$work/samples/notes.txt"
    local f got
    for f in run.kvd log-without-extension dump.bin; do
        got=$(xdg xdg-mime query filetype "$work/samples/$f")
        [ "$got" = "$type" ] || fail "xdg-mime says $f is $got, not $type"
    done
    got=$(xdg xdg-mime query filetype "$work/samples/notes.txt")
    [ "$got" != "$type" ] || fail "a text file is taken for a .kvd"
    got=$(xdg xdg-mime query default "$type")
    [ "$got" = org.pirandel.Pirandel2.desktop ] || fail "$type opens with \"$got\", not the program"

    # The file manager puts the chosen file in the place of %F.
    local exec
    exec=$(desktop_key "$desktop" Exec)
    [ "${exec#* }" = "%F" ] || fail "the entry's Exec=$exec takes no files (%F)"
    cp "$work/samples/notes.txt" "$work/samples/notes.kvd"
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen KELO_INI="$work/kelo.ini" \
        PATH="$prefix/bin:$PATH" "${exec%% *}" "$work/samples/notes.kvd" "$work/samples/run.kvd" \
        >"$work/open.out" 2>"$work/open.err" &
    local pid=$! waited=0
    until grep -qF "not a log file: $work/samples/notes.kvd" "$work/open.err"; do
        kill -0 "$pid" 2>/dev/null || fail "kelo ended on the files it was given: $(cat "$work/open.err")"
        [ $waited -lt 300 ] || break
        sleep 0.1
        waited=$((waited + 1))
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    grep -qF "not a log file: $work/samples/notes.kvd" "$work/open.err" ||
        fail "kelo never read the file it was given: $(cat "$work/open.err")"
    if grep -F "run.kvd" "$work/open.err" >&2; then
        fail "kelo refused a good log file"
    fi
}

check_tree() {
    local prefix=$1 version=$2 expected=$3 work=$4
    # The settings any of the programs may read are the check's own.
    export KELO_INI=$work/kelo.ini
    : >"$KELO_INI"
    check_files "$prefix" "$expected" "$work"
    check_desktop_entry "$prefix" "$work"
    check_manual_pages "$prefix" "$version" "$work"
    check_command_lines "$prefix" "$version" "$work"
    check_help_found "$prefix" "$work"
    check_window_starts "$prefix" "$work"
    check_file_type "$prefix" "$work"
}
