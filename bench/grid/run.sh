#!/usr/bin/env bash
# Price grid benchmark: builds bench/grid/gridbench (the core library and the driver, optimised)
# in a build folder of its own and runs it. Prints one figure per line ("name value"); see
# gridbench.cpp for the list. The gates: per_cell_300_vs_50 at most 1.5, displayed_vs_base at
# most 3.
# Environment: ULVO_BENCH_BUILD (build folder, default ../build-bench-grid beside the
# repository), ULVO_BENCH_RUNS (rounds over all sizes, default 7; the fastest sample counts).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${ULVO_BENCH_BUILD:-$(dirname "$repo")/build-bench-grid}"
command -v cmake >/dev/null || { echo "grid benchmark: cmake is missing" >&2; exit 1; }

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target gridbench -j2 >/dev/null
"$build/gridbench"
