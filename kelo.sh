#!/usr/bin/env bash
# Pirandel 2 set-up: installs what is missing (Debian 12), builds, and then
#   ./kelo.sh run    builds the program and the simulator, then starts the program on the
#                    built-in demo meter (a simulated meter on a pseudo-terminal);
#   ./kelo.sh test   builds everything and runs the whole test suite.
# KELO_WERROR=ON makes warnings errors (CI sets it). KELO_SANITIZE=ON builds with ASan and
# UBSan (a debug build, no benchmarks) and runs the tests under them. KELO_BUILD_DIR picks the
# build folder.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${KELO_BUILD_DIR:-$here/build}"

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-serialport-dev qt6-svg-dev
    libgtest-dev libgmock-dev libbenchmark-dev xvfb python3
    fonts-liberation locales poppler-utils
    desktop-file-utils appstream dpkg-dev file
    shared-mime-info xdg-utils libfile-mimeinfo-perl lintian librsvg2-bin
    libssl-dev libmosquitto-dev mosquitto mosquitto-clients influxdb openssl
)

say() { printf '\n==> %s\n' "$*"; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -qE "install ok (installed|triggers-pending|triggers-awaited)" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        say "Installing Debian packages: ${missing[*]}"
        as_root apt-get update
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    else
        say "All Debian packages are installed"
    fi
}

# The tests check number handling under a locale with a decimal comma.
ensure_test_locale() {
    if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
        say "Generating the de_DE.UTF-8 locale for the tests"
        as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8
    fi
}

# configure_and_build [TARGET...]: everything, or only the targets named.
configure_and_build() {
    say "Building in $build"
    local options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELO_WERROR="${KELO_WERROR:-OFF}")
    # Instrumented code compiles three times faster unoptimised, and the suite stays quick;
    # line tables are all the sanitizers' reports need of the debug information.
    [ "${KELO_SANITIZE:-OFF}" = ON ] &&
        options=(-DCMAKE_BUILD_TYPE=Debug -DKELO_WERROR="${KELO_WERROR:-OFF}" -DKELO_SANITIZE=ON
            -DKELO_BUILD_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1)
    cmake -S "$here" -B "$build" -G Ninja "${options[@]}" >/dev/null
    if [ $# -gt 0 ]; then
        cmake --build "$build" --target "$@"
    else
        cmake --build "$build"
    fi
}

run_demo() {
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
        echo "kelo.sh: no display (DISPLAY or WAYLAND_DISPLAY) to open the window on" >&2
        exit 1
    fi
    # The demo keeps its own settings beside the build, so the user's kelo.ini is untouched
    # and what is chosen in the demo stays for the next demo. Every COM index leads to the
    # simulator, whichever port was chosen in an earlier demo.
    local demo="$build/demo"
    mkdir -p "$demo"
    say "Starting the demo meter on a pseudo-terminal ($demo/meter)"
    "$build/bin/kelo-meter" --pty "$demo/meter" --schedule "B:20,A:15,E:15,O:10" &
    demo_meter=$!
    trap 'kill "$demo_meter" 2>/dev/null; wait "$demo_meter" 2>/dev/null' EXIT
    for _ in $(seq 50); do [ -e "$demo/meter" ] && break; sleep 0.1; done
    local ini="$demo/kelo.ini"
    [ -e "$ini" ] || printf '[COMM]\nPort=1\n' >"$ini"
    grep -q '^\[COMM\]' "$ini" || printf '[COMM]\n' >>"$ini"
    sed -i -e '/^Device[1-4][[:space:]]*=/d' "$ini"
    sed -i -e "/^\[COMM\]/a Device1=$demo/meter\\nDevice2=$demo/meter\\nDevice3=$demo/meter\\nDevice4=$demo/meter" "$ini"
    export KELO_INI="$demo/kelo.ini"
    say "Starting Pirandel 2 on the demo meter (every COM port); press Start. Closing the window ends the demo"
    "$build/bin/kelo"
}

# LeakSanitizer stops the process's threads through ptrace when it exits; where the system
# forbids that, it fails every test, so there the leak check is left out and the run says so.
check_leak_sanitizer() {
    local probe="$build/lsan-probe"
    printf 'int main() { return 0; }\n' | c++ -fsanitize=address -x c++ - -o "$probe"
    if ! ASAN_OPTIONS=detect_leaks=1 "$probe" >/dev/null 2>&1; then
        say "LeakSanitizer cannot run here (ptrace refused): testing without the leak check"
        export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
    fi
    rm -f "$probe"
}

run_tests() {
    ensure_test_locale
    if [ "${KELO_SANITIZE:-OFF}" = ON ]; then
        check_leak_sanitizer
        export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
        say "Running the tests under AddressSanitizer and UndefinedBehaviorSanitizer"
    else
        say "Running the tests"
    fi
    # Each test has its own time limit; --timeout is the backstop for one that would not.
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 120
}

case "${1:-}" in
run)
    install_packages
    configure_and_build kelo kelo-meter
    run_demo
    ;;
test)
    install_packages
    configure_and_build
    run_tests
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
