#!/usr/bin/env bash
# Formats every tracked C++ file with the repository's .clang-format. With --check it changes
# nothing: it lists the files whose layout differs and fails when there is any.
set -euo pipefail
REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$REPO"

CLANG_FORMAT="${CLANG_FORMAT:-clang-format}"
if ! command -v "$CLANG_FORMAT" >/dev/null 2>&1; then
    echo "format: $CLANG_FORMAT is missing (Debian package clang-format)" >&2
    exit 1
fi

# The tracked files; outside a git work tree (an unpacked archive), the source folders' files.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t files < <(find src tests tools bench -path '*/node_modules' -prune -o \
        -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi

case "${1:-}" in
"")
    "$CLANG_FORMAT" -i "${files[@]}"
    ;;
--check)
    # One run over all files; its complaints name each file that differs.
    if ! report="$("$CLANG_FORMAT" --dry-run --Werror "${files[@]}" 2>&1)"; then
        echo "These files differ from the layout of .clang-format (run ./scripts/format.sh):" >&2
        sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/    \1/p' <<<"$report" | sort -u >&2
        if ! grep -q 'error: code should be clang-formatted' <<<"$report"; then
            echo "$report" >&2
        fi
        exit 1
    fi
    echo "format: ${#files[@]} files checked, all formatted"
    ;;
*)
    echo "usage: scripts/format.sh [--check]" >&2
    exit 2
    ;;
esac
