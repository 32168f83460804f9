#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the program's, the tools' and the tests' sources
# with the compile commands of a build folder. Fails when clang-tidy reports anything.
#   scripts/tidy.sh [FILE-REGEX...]
# Environment: ULVO_BUILD_DIR (default build/; configured here when it has no compile commands),
# ULVO_TIDY_JOBS (parallel runs, default the number of processors).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

RUN_CLANG_TIDY="${RUN_CLANG_TIDY:-run-clang-tidy}"
if ! command -v "$RUN_CLANG_TIDY" >/dev/null 2>&1 || ! command -v clang-tidy >/dev/null 2>&1; then
    echo "tidy: clang-tidy is missing (Debian package clang-tidy)" >&2
    exit 1
fi

if [ ! -f "$BUILD_DIR/compile_commands.json" ]; then
    cmake -S "$REPO" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
# The sources include headers that moc and uic generate: make them, without compiling anything.
mapfile -t autogen < <(ninja -C "$BUILD_DIR" -t targets all | sed -n 's/^\([^ :]*_autogen\): phony$/\1/p')
if [ ${#autogen[@]} -gt 0 ]; then
    cmake --build "$BUILD_DIR" --target "${autogen[@]}" >/dev/null
fi

# Our sources only (not moc's generated files); headers are checked where our sources include them.
patterns=("$@")
[ ${#patterns[@]} -gt 0 ] || patterns=("^$REPO/(src|tests|tools)/.*\\.cpp\$")
output="$(mktemp)"
trap 'rm -f "$output"' EXIT
# Compiler warnings are the build's business: -Wno-error keeps a -Werror build folder usable here.
status=0
"$RUN_CLANG_TIDY" -quiet -p "$BUILD_DIR" -j "${ULVO_TIDY_JOBS:-$(nproc)}" -extra-arg=-Wno-error \
    -header-filter="^$REPO/(src|tests|tools)/.*\.h\$" "${patterns[@]}" >"$output" 2>&1 || status=$?
# A header's finding shows once for every source that includes it: each is listed once.
findings="$(sed 's/\x1b\[[0-9;]*m//g' "$output" | grep -E '^/[^ ]+:[0-9]+:[0-9]+: (warning|error): ' | sort -u || true)"
if [ -n "$findings" ]; then
    echo "$findings" | sed "s|^$REPO/||" >&2
    echo "tidy: $(echo "$findings" | wc -l) findings (the checks and the reasons for those left out: .clang-tidy)" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    cat "$output" >&2
    echo "tidy: clang-tidy failed" >&2
    exit 1
fi
echo "tidy: no findings"
