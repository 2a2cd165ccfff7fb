#!/usr/bin/env bash
# Configures and builds into build/ (or $KORVI_BUILD_DIR). Warnings are errors
# unless KORVI_WERROR=OFF; KORVI_SANITIZE=ON builds with ASan and UBSan.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KORVI_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KORVI_BUILD_TYPE:-RelWithDebInfo}" \
    -DKORVI_WERROR="${KORVI_WERROR:-ON}" -DKORVI_SANITIZE="${KORVI_SANITIZE:-OFF}" >/dev/null
cmake --build "$build" --parallel "${KORVI_JOBS:-$(nproc)}"
