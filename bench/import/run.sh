#!/usr/bin/env bash
# Import benchmark: imports catalogue files of 200 and of 2,000 products (10 price bands, a
# range set, an extras group and their settings each) through the import dialog with every item
# checked and Replace checked, first into an empty catalogue, then over the products it brought
# in. Builds bench/import/importbench (optimised) in a build folder of its own and runs it on
# the offscreen platform. Prints one figure per line ("name value"): import_ms_<n> and
# import_replace_ms_<n> (best time from checking the items to the end of OK, unpacking not
# counted), import_new_2000_vs_200 and import_2000_vs_200 (over existing products; 10 is linear,
# the goal at most 12).
# Environment: ULVO_BENCH_BUILD (build folder, default ../build-bench-import beside the
# repository).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${ULVO_BENCH_BUILD:-$(dirname "$repo")/build-bench-import}"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target importbench -j2 >/dev/null
QT_QPA_PLATFORM=offscreen "$build/importbench"
