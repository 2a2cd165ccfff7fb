#!/usr/bin/env bash
# Runs clang-tidy with the root .clang-tidy over the C++ sources of src, tests, bench and tools
# that the build compiles, in parallel, and fails on any finding. Installs what is missing
# (tools/setup.sh) and builds first (tools/build.sh): the sources include the generated form headers.
# Paths given (files or folders) narrow the run to the sources under them; a header given stands for
# the sources that include it, and other files (forms, texts) are passed over. Arguments starting
# with "-" go to clang-tidy (e.g. --checks=-*,bugprone-*). KORVI_BUILD_DIR and KORVI_JOBS as for
# tools/build.sh.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KORVI_BUILD_DIR:-$root/build}
options=()
paths=()
for arg in "$@"; do
    if [[ $arg == -* ]]; then
        options+=("$arg")
    elif [ -e "$arg" ]; then
        paths+=("$(realpath "$arg")")
    else
        echo "clang-tidy: no such file or folder: $arg" >&2
        exit 1
    fi
done
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh"
if [ ! -f "$build/compile_commands.json" ]; then
    echo "clang-tidy: $build/compile_commands.json is missing (CMAKE_EXPORT_COMPILE_COMMANDS)" >&2
    exit 1
fi
start=$SECONDS
mapfile -t files < <(grep -o '"file": "[^"]*"' "$build/compile_commands.json" | sed 's/^"file": "//; s/"$//' \
    | grep -E "^$root/(src|tests|bench|tools)/" | grep -vE '_autogen/|/qrc_' | sort -u)
if [ ${#paths[@]} -gt 0 ]; then
    mapfile -t files < <(for p in "${paths[@]}"; do
        if [ -d "$p" ]; then
            for f in "${files[@]}"; do
                [[ $f == "$p"/* ]] && echo "$f"
            done
        elif [[ $p == *.h ]]; then
            grep -lE "^#include [\"<]([^\">]*/)?$(basename "$p")[\">]" "${files[@]}" || true
        else
            for f in "${files[@]}"; do
                [[ $f == "$p" ]] && echo "$f"
            done
        fi
    done | sort -u)
    if [ ${#files[@]} -eq 0 ]; then
        echo "clang-tidy: no source of the build among the paths given"
        exit 0
    fi
fi
# One log for each source, so that parallel runs cannot interleave their lines.
out="$build/tidy"
rm -rf "$out"
mkdir -p "$out"
# Qt's QSKIP takes an optional second argument, which clang's pedantic mode wants given.
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "${KORVI_JOBS:-$(nproc)}" bash -c '
    source=${!#}
    log=$0/${source//\//_}.log
    clang-tidy "$@" >"$log" 2>&1 || echo "$source" >"$log.failed"' "$out" -p "$build" --quiet \
    --extra-arg=-Wno-gnu-zero-variadic-macro-arguments "${options[@]}"
log="$build/tidy.log"
cat "$out"/*.log >"$log"
# A header's finding comes once for each source that includes it.
findings=$(grep -hE '^/.*:[0-9]+:[0-9]+: (warning|error): ' "$out"/*.log | sort -u || true)
echo "clang-tidy: ${#files[@]} files in $((SECONDS - start)) s"
if [ -n "$findings" ]; then
    echo "$findings" | sed "s|^$root/||"
    echo "clang-tidy: $(echo "$findings" | grep -c .) findings; the whole output is in $log" >&2
    exit 1
fi
if compgen -G "$out/*.failed" >/dev/null; then
    for failed in "$out"/*.failed; do
        tail -n 20 "${failed%.failed}"
    done
    echo "clang-tidy failed on $(cat "$out"/*.failed | tr '\n' ' '); the whole output is in $log" >&2
    exit 1
fi
