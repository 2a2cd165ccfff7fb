#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test inside a private desktop.
# KORVI_SANITIZE=ON (with its own KORVI_BUILD_DIR) runs them built with ASan and UBSan.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KORVI_BUILD_DIR:-$root/build}
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh"
if [ "${KORVI_SANITIZE:-OFF}" = ON ]; then
    # Leaks fail a test; the suppressions name only Qt's and the system libraries' own.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/lsan-suppressions.txt:print_suppressions=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
fi
cd "$build"
exec bash "$root/tools/desktop.sh" ctest --output-on-failure --parallel "${KORVI_JOBS:-$(nproc)}" --timeout 120 "$@"
