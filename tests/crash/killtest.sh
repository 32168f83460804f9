#!/usr/bin/env bash
# Kills the program with SIGKILL in the middle of saving a price grid, saving a ranges table,
# exporting, importing, importing a downloaded catalogue file, packing for an upload and replacing
# the settings from a downloaded archive, COUNT times each, and checks after every kill that each
# file is byte for byte its old or its new version, and that the clean-up of the next start
# leaves nothing of the interrupted run behind.
#   killtest.sh WORKER COUNT [OPERATIONS...]
# Prints one figure per line: crash_kills, crash_corrupted (goal 0), crash_leftovers_before_restart
# (what the kills left; the clean-up's work) and crash_leftovers_after_restart (goal 0). Fails
# when a file was corrupted or a leftover survived the restart.
set -euo pipefail

worker="$1"
count="$2"
shift 2
operations=("$@")
[ ${#operations[@]} -gt 0 ] || operations=(grid ranges export import download publish settings)

base="$(mktemp -d "${TMPDIR:-/tmp}/ulvo-killtest.XXXXXX")"
trap 'rm -rf "$base"' EXIT

kills=0
corrupted=0
before=0
after=0

# "corrupted N leftovers M" of a check, as "N M".
figures() {
    "$worker" check "$1" "$2" | awk '/^corrupted [0-9]+ leftovers [0-9]+$/ { print $2, $4 }'
}

for op in "${operations[@]}"; do
    root="$base/$op"
    mkdir -p "$root/home/config" "$root/tmp"
    export HOME="$root/home" XDG_CONFIG_HOME="$root/home/config" XDG_DATA_HOME="$root/home/data" \
        XDG_CACHE_HOME="$root/home/cache" TMPDIR="$root/tmp"
    "$worker" setup "$root" "$op"
    for ((i = 0; i < count; i++)); do
        out="$root/run.out"
        : >"$out"
        "$worker" run "$root" "$op" >"$out" 2>/dev/null &
        pid=$!
        # The kill lands at a random moment of the loop, once the worker has started it.
        for ((w = 0; w < 3000; w++)); do
            grep -q ready "$out" && break
            sleep 0.005
        done
        sleep "0.$(printf '%03d' $((RANDOM % 200 + 5)))"
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null || true
        kills=$((kills + 1))

        read -r c l < <(figures "$root" "$op")
        corrupted=$((corrupted + c))
        before=$((before + l))
        "$worker" restart "$root"
        read -r c l < <(figures "$root" "$op")
        if [ "$l" -gt 0 ]; then
            "$worker" check "$root" "$op" | grep '^leftover' >&2 || true
        fi
        after=$((after + l))
    done
done

echo "crash_kills $kills"
echo "crash_corrupted $corrupted"
echo "crash_leftovers_before_restart $before"
echo "crash_leftovers_after_restart $after"
[ "$corrupted" -eq 0 ] && [ "$after" -eq 0 ]
