#!/usr/bin/env bash
# Checks that two builds (the Qt 5 and the Qt 6 build) write the very same bytes: each build's
# ulvo-catalogue-outputs opens, edits and saves every table of the example catalogue (with tables
# in the encodings retailers' files come in), stores pricing and settings values, exports the
# catalogue file and packs the publishing archives; the two output folders must be identical,
# archive entries, their order and their contents included.
#
#   scripts/compare-builds.sh BUILD_DIR_A BUILD_DIR_B
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -ne 2 ]; then
    echo "Usage: $0 BUILD_DIR_A BUILD_DIR_B" >&2
    exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

outputs() {
    local build="$1" name="$2"
    local tool="$build/tests/builds/ulvo-catalogue-outputs"
    if [ ! -x "$tool" ]; then
        echo "$tool is missing: build $build first" >&2
        exit 1
    fi
    # A home of its own, so that nothing reaches the real settings.
    mkdir -p "$work/home-$name"
    HOME="$work/home-$name" XDG_CONFIG_HOME="$work/home-$name/config" XDG_DATA_HOME="$work/home-$name/data" \
        XDG_CACHE_HOME="$work/home-$name/cache" QT_QPA_PLATFORM=offscreen \
        "$tool" "$REPO/data/UlvoData" "$REPO/data/ExampleCatalogue/Products" "$work/$name"
}

outputs "$1" a
outputs "$2" b

files=$(find "$work/a" -type f | wc -l)
if [ "$files" -lt 50 ]; then
    echo "Only $files files were written: the comparison would prove nothing" >&2
    exit 1
fi
if diff -r "$work/a" "$work/b"; then
    echo "The two builds wrote the same $files files, byte for byte."
else
    echo "The builds $1 and $2 wrote different files (above)." >&2
    exit 1
fi
