#!/usr/bin/env bash
# Runs clang-tidy with the root .clang-tidy over the C++ sources of src, tests, bench and tools
# that the build compiles, in parallel, and fails on any finding. Builds first (tools/build.sh):
# the sources include the generated form headers. Paths given (files or folders) narrow the run to
# the sources under them; arguments starting with "-" go to clang-tidy (e.g. --checks=-*,bugprone-*).
# KORVI_BUILD_DIR and KORVI_JOBS as for tools/build.sh.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KORVI_BUILD_DIR:-$root/build}
options=()
paths=()
for arg in "$@"; do
    if [[ $arg == -* ]]; then
        options+=("$arg")
    else
        paths+=("$(realpath -m "$arg")")
    fi
done
bash "$root/tools/build.sh"
start=$SECONDS
mapfile -t files < <(grep -o '"file": "[^"]*"' "$build/compile_commands.json" | sed 's/^"file": "//; s/"$//' \
    | grep -E "^$root/(src|tests|bench|tools)/" | grep -vE '_autogen/|/qrc_' | sort -u)
if [ ${#paths[@]} -gt 0 ]; then
    mapfile -t files < <(for f in "${files[@]}"; do
        for p in "${paths[@]}"; do
            if [[ $f == "$p" || $f == "$p"/* ]]; then
                echo "$f"
                break
            fi
        done
    done)
fi
if [ ${#files[@]} -eq 0 ]; then
    echo "clang-tidy: no source of the build under ${paths[*]}" >&2
    exit 1
fi
log="$build/tidy.log"
status=0
# Qt's QSKIP takes an optional second argument, which clang's pedantic mode wants given.
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "${KORVI_JOBS:-$(nproc)}" clang-tidy -p "$build" --quiet \
    --extra-arg=-Wno-gnu-zero-variadic-macro-arguments "${options[@]}" >"$log" 2>&1 || status=$?
# A header's finding comes once for each source that includes it.
findings=$(grep -E '^/.*:[0-9]+:[0-9]+: (warning|error): ' "$log" | sort -u || true)
echo "clang-tidy: ${#files[@]} files in $((SECONDS - start)) s"
if [ -n "$findings" ]; then
    echo "$findings" | sed "s|^$root/||"
    echo "clang-tidy: $(echo "$findings" | grep -c .) findings; the whole output is in $log" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    tail -n 20 "$log"
    echo "clang-tidy failed; the whole output is in $log" >&2
    exit 1
fi
