#!/usr/bin/env bash
# Installs what is missing, builds and starts KorviDesk with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh"
exec "${KORVI_BUILD_DIR:-$root/build}/src/korvidesk" "$@"
