#!/usr/bin/env bash
# Price adjuster benchmark: builds bench/adjust/adjustbench (the core library and the driver,
# optimised) in a build folder of its own and runs it. Prints one figure per line ("name value");
# see adjustbench.cpp for the list. The gate: adjust_vs_rewrite at most 1.5.
# Environment: ULVO_BENCH_BUILD (build folder, default ../build-bench-adjust beside the
# repository), ULVO_BENCH_RUNS (rounds, default 4; the fastest sample counts),
# ULVO_BENCH_PRODUCTS (products in the catalogue, default 2000).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${ULVO_BENCH_BUILD:-$(dirname "$repo")/build-bench-adjust}"
command -v cmake >/dev/null || { echo "adjust benchmark: cmake is missing" >&2; exit 1; }

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target adjustbench -j2 >/dev/null
"$build/adjustbench"
