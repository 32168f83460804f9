#!/usr/bin/env bash
# Kill benchmark: the kill test of tests/crash with 500 kills (SIGKILL at a random moment) of
# each of a price-grid save, a ranges save, an export and an import. After every kill each file
# must be byte for byte its old or its new version, and the clean-up of the next start must
# leave nothing of the interrupted run. Builds the test's worker in the program's build folder
# and prints one figure per line ("name value"): crash_kills, crash_corrupted (goal 0),
# crash_leftovers_before_restart (what the kills left behind) and crash_leftovers_after_restart
# (goal 0). Takes about a quarter of an hour.
# Environment: ULVO_BUILD_DIR (build folder, default build/ of the repository), ULVO_CRASH_KILLS
# (kills of each operation, default 500).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${ULVO_BUILD_DIR:-$repo/build}"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S "$repo" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target crashworker -j2 >/dev/null
exec bash "$repo/tests/crash/killtest.sh" "$build/tests/crash/crashworker" "${ULVO_CRASH_KILLS:-500}"
