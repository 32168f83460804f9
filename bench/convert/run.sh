#!/usr/bin/env bash
# Older-format conversion benchmark: builds bench/convert/convertbench (the core library and the
# driver, optimised) in a build folder of its own and runs it. Prints one figure per line
# ("name value"); see convertbench.cpp for the list. The gate: convert_vs_write at most 2.
# Environment: ULVO_BENCH_BUILD (build folder, default ../build-bench-convert beside the
# repository), ULVO_BENCH_RUNS (rounds, default 3; the fastest counts),
# ULVO_BENCH_PRODUCTS (products in the catalogue, default 2000).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${ULVO_BENCH_BUILD:-$(dirname "$repo")/build-bench-convert}"
command -v cmake >/dev/null || { echo "convert benchmark: cmake is missing" >&2; exit 1; }

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target convertbench -j2 >/dev/null
"$build/convertbench"
