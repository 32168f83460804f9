#!/usr/bin/env bash
# Catalogue check benchmark: builds bench/health/healthbench (the core library and the driver,
# optimised) in a build folder of its own and runs it. Prints one figure per line ("name value");
# see healthbench.cpp for the list. The gates: health_vs_read_2000 at most 2,
# health_2000_vs_200 at most 12.
# Environment: ULVO_BENCH_BUILD (build folder, default ../build-bench-health beside the
# repository), ULVO_BENCH_RUNS (rounds, default 5; the fastest sample counts).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${ULVO_BENCH_BUILD:-$(dirname "$repo")/build-bench-health}"
command -v cmake >/dev/null || { echo "health benchmark: cmake is missing" >&2; exit 1; }

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target healthbench -j2 >/dev/null
"$build/healthbench"
