#!/usr/bin/env bash
# Installs what the tests need (the local S3 server and Qt 6 included), checks the formatting,
# builds, and runs every test under a virtual display; builds the same sources with Qt 6, runs
# every test again in that build and checks that both builds write the same files byte for byte;
# runs clang-tidy over the sources; then builds a tree with warnings as errors and the address and
# undefined-behaviour sanitizers and runs every test again in it; last it builds the fuzz targets
# with clang and runs each over a few thousand inputs. Safe to run again: each step only does what
# is missing. Extra arguments go to every ctest run.
# Environment: ULVO_SKIP_QT6=1, ULVO_SKIP_TIDY=1, ULVO_SKIP_SANITIZERS=1 and ULVO_SKIP_FUZZ=1
# leave out those steps for a quicker local run (CI sets none); ULVO_FUZZ_RUNS sets the inputs of
# each fuzz target (3000); ULVO_BUILD_DIR, ULVO_QT6_BUILD_DIR and ULVO_ASAN_BUILD_DIR choose the
# build folders (build/, build-qt6/ and build-asan/).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ASAN_BUILD_DIR="${ULVO_ASAN_BUILD_DIR:-$REPO/build-asan}"
QT6_BUILD_DIR="${ULVO_QT6_BUILD_DIR:-$REPO/build-qt6}"

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
install_node
install_s3rver

stage() {
    echo
    echo "=== $* ($(date +%H:%M:%S))"
}

run_tests() {
    chromium_flags_for_root
    export QT_QPA_PLATFORM=xcb
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir "$1" --output-on-failure -j"$(nproc)" "${@:2}"
}

stage "Formatting"
"$REPO/scripts/format.sh" --check
stage "Only what both Qt versions have"
"$REPO/scripts/check-qt-api.sh"

stage "Build ($BUILD_DIR)"
build
stage "Tests ($BUILD_DIR)"
run_tests "$BUILD_DIR" "$@"

if [ "${ULVO_SKIP_QT6:-0}" = 1 ]; then
    stage "Qt 6 build skipped (ULVO_SKIP_QT6=1)"
else
    # Debug: it compiles in about half the time, and the tests run about as fast.
    stage "Build with Qt 6 ($QT6_BUILD_DIR)"
    build_in "$QT6_BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DULVO_QT_MAJOR=6
    stage "Tests with Qt 6 ($QT6_BUILD_DIR)"
    run_tests "$QT6_BUILD_DIR" "$@"
    stage "The Qt 5 and the Qt 6 build write the same files"
    "$REPO/scripts/compare-builds.sh" "$BUILD_DIR" "$QT6_BUILD_DIR"
fi

if [ "${ULVO_SKIP_TIDY:-0}" = 1 ]; then
    stage "clang-tidy skipped (ULVO_SKIP_TIDY=1)"
else
    stage "clang-tidy"
    "$REPO/scripts/tidy.sh"
fi

if [ "${ULVO_SKIP_SANITIZERS:-0}" = 1 ]; then
    stage "Sanitizer build skipped (ULVO_SKIP_SANITIZERS=1)"
    exit 0
fi
stage "Build with warnings as errors and sanitizers ($ASAN_BUILD_DIR)"
build_in "$ASAN_BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DULVO_WERROR=ON -DULVO_ASAN=ON
stage "Tests with sanitizers ($ASAN_BUILD_DIR)"
run_tests "$ASAN_BUILD_DIR" "$@"

if [ "${ULVO_SKIP_FUZZ:-0}" = 1 ]; then
    stage "Fuzz targets skipped (ULVO_SKIP_FUZZ=1)"
else
    stage "Fuzz targets, a short run of each"
    "$REPO/scripts/fuzz.sh" --runs "${ULVO_FUZZ_RUNS:-3000}"
fi
stage "All checks passed"
