#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test inside a private desktop.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KORVI_BUILD_DIR:-$root/build}
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh"
cd "$build"
exec bash "$root/tools/desktop.sh" ctest --output-on-failure --parallel "${KORVI_JOBS:-$(nproc)}" --timeout 120 "$@"
