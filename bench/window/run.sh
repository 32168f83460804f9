#!/usr/bin/env bash
# Main window benchmark: how long the window takes to open and to show a product, on an empty
# catalogue and on catalogues of 20, 200 and 2,000 products with 10 price bands each. Builds
# bench/window/windowbench (optimised) in a build folder of its own and runs it on the offscreen
# platform. Prints one figure per line ("name value"): open_ms_<n>, switch_ms_<n> (mean time to
# show another product), switch_200_vs_20 and switch_2000_vs_20 (how showing a product grows with
# the catalogue; about 1 means it does not depend on the catalogue's size; goal at most 1.2) and
# open_2000_vs_empty (how opening grows with the catalogue; goal at most 1.5).
# Environment: ULVO_BENCH_BUILD (build folder, default ../build-bench-window beside the repository).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${ULVO_BENCH_BUILD:-$(dirname "$repo")/build-bench-window}"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target windowbench -j2 >/dev/null
QT_QPA_PLATFORM=offscreen "$build/windowbench"
