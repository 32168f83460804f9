#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz (clang, libFuzzer, address and undefined-behaviour
# sanitizers) into build-fuzz/ and runs them.
#   scripts/fuzz.sh TARGET SECONDS   runs one target for as long as asked; the inputs it finds
#                                    are kept in build-fuzz/corpus/TARGET for the next run
#   scripts/fuzz.sh --runs N         runs every target over its seed corpus for N inputs (the
#                                    short run of the test command)
#   scripts/fuzz.sh --list           names the targets
# A finding stops the run and leaves its input as crash-*, leak-*, timeout-* or oom-* in the
# current folder; run the target on that file alone to see it again. Environment:
# ULVO_FUZZ_BUILD_DIR chooses the build folder.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

FUZZ_BUILD_DIR="${ULVO_FUZZ_BUILD_DIR:-$REPO/build-fuzz}"
SEEDS="$REPO/tests/fuzz/corpus"
TARGETS=(fuzz_pricegrid fuzz_clipboard fuzz_cipher fuzz_s3listing fuzz_zipname fuzz_unzip fuzz_inifiles
    fuzz_textencodings fuzz_templatemerge fuzz_userrecord fuzz_edisettings fuzz_publishhistory fuzz_cataloguehealth)
# Memory is bounded: an input that makes the program set aside more than this fails.
LIMITS=(-malloc_limit_mb=512 -rss_limit_mb=1536 -timeout=30 -max_len=65536)

usage() {
    sed -n '2,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

[ $# -ge 1 ] || usage
if [ "$1" = --list ]; then
    printf '%s\n' "${TARGETS[@]}"
    exit 0
fi

build_fuzz() {
    cmake -S "$REPO" -B "$FUZZ_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DULVO_FUZZ=ON -DULVO_BUILD_TESTS=OFF >/dev/null
    cmake --build "$FUZZ_BUILD_DIR" --target fuzz_targets -j"$(nproc)"
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

if [ "$1" = --runs ]; then
    [ $# -eq 2 ] || usage
    runs="$2"
    build_fuzz
    for target in "${TARGETS[@]}"; do
        scratch="$(mktemp -d)"
        echo "--- $target: $runs runs"
        # New inputs go to the scratch folder (the first one named); the seeds stay as they are.
        if ! "$FUZZ_BUILD_DIR/tests/fuzz/$target" "${LIMITS[@]}" -runs="$runs" -print_final_stats=0 \
            "$scratch" "$SEEDS/$target" 2>"$scratch.log"; then
            tail -n 60 "$scratch.log" >&2
            rm -rf "$scratch" "$scratch.log"
            exit 1
        fi
        tail -n 1 "$scratch.log"
        rm -rf "$scratch" "$scratch.log"
    done
    exit 0
fi

[ $# -eq 2 ] || usage
target="$1"
seconds="$2"
[[ " ${TARGETS[*]} " == *" $target "* ]] || { echo "unknown target: $target" >&2; usage; }
build_fuzz
corpus="$FUZZ_BUILD_DIR/corpus/$target"
mkdir -p "$corpus"
exec "$FUZZ_BUILD_DIR/tests/fuzz/$target" "${LIMITS[@]}" -max_total_time="$seconds" "$corpus" "$SEEDS/$target"
