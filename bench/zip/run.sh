#!/usr/bin/env bash
# Zip benchmark: packs and unpacks a synthetic catalogue with ZipUtils and with Info-ZIP's zip
# and unzip in the same run, and prints one figure per line ("name value"):
#   pack_vs_zip_<set>          best wall time of compressFolder / best wall time of "zip -r -q"
#   unpack_vs_unzip_<set>      best wall time of extractFolder / best wall time of "unzip -q"
#   pack_peak_rss_mb_<set>     peak resident memory of the packing process
#   pack_cpu_vs_zip_<set>, unpack_cpu_vs_unzip_<set>   the ratios of the median processor time
#                              (user + system), which other load on the machine disturbs less
# Wall times are the best of the runs: on a shared machine the other runs mostly measure the
# other load.
# for <set> "small" (1,000 products: tens of thousands of small files) and "large" (a few large
# files), plus the absolute times behind the ratios.
# Environment: ULVO_BENCH_BUILD (build folder, default ../build-bench-zip beside the repository),
# ULVO_BENCH_WORK (data folder, default a new temporary folder, removed afterwards),
# ULVO_BENCH_RUNS (timed runs per tool, default 3).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${ULVO_BENCH_BUILD:-$(dirname "$repo")/build-bench-zip}"
runs="${ULVO_BENCH_RUNS:-3}"
for tool in zip unzip cmake /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "zip benchmark: $tool is missing" >&2; exit 1; }
done

if [[ -n "${ULVO_BENCH_WORK:-}" ]]; then
    work="$ULVO_BENCH_WORK"
    mkdir -p "$work"
else
    work="$(mktemp -d "${TMPDIR:-/tmp}/ulvo-zipbench.XXXXXX")"
    trap 'rm -rf "$work"' EXIT
fi

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target zipbench -j2 >/dev/null
bench="$build/zipbench"

# measure <stats file> <command...>: prints the wall time in microseconds; the peak resident set
# in KiB and the processor time (user + system) in seconds go to the file.
measure() {
    local stats="$1"
    shift
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%M %U %S' -o "$stats" "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

rss_of() { awk '{ print $1 }' "$1"; }
cpu_of() { awk '{ printf "%d\n", ($2 + $3) * 1000000 }' "$1"; }

median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

minimum() {
    printf '%s\n' "$@" | sort -n | head -1
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", a / b }'
}

for set in small large; do
    data="$work/$set"
    rm -rf "$data"
    "$bench" generate "$data" "$set"
    ours="$work/ours-$set.zip"
    theirs="$work/theirs-$set.zip"
    stats="$work/stats"

    # One untimed round first, so that every timed run finds the data in the page cache.
    rm -f "$ours" "$theirs"
    "$bench" pack "$data" "$ours"
    (cd "$data" && zip -r -q "$theirs" .)

    # Unpacked trees are kept until the set is done: ext4 is slow to hand out inodes freed a
    # moment ago, which would charge one tool for the clean-up after the other.
    pack=() zipped=() unpack=() unzipped=() pack_rss=()
    pack_cpu=() zip_cpu=() unpack_cpu=() unzip_cpu=()
    run_pack() {
        rm -f "$ours"
        pack+=("$(measure "$stats" "$bench" pack "$data" "$ours")")
        pack_rss+=("$(rss_of "$stats")")
        pack_cpu+=("$(cpu_of "$stats")")
    }
    run_zip() {
        rm -f "$theirs"
        zipped+=("$(cd "$data" && measure "$stats" zip -r -q "$theirs" .)")
        zip_cpu+=("$(cpu_of "$stats")")
    }
    run_unpack() {
        unpack+=("$(measure "$stats" "$bench" unpack "$ours" "$work/out-$set-ours-$i")")
        unpack_cpu+=("$(cpu_of "$stats")")
    }
    run_unzip() {
        unzipped+=("$(measure "$stats" unzip -q "$ours" -d "$work/out-$set-unzip-$i")")
        unzip_cpu+=("$(cpu_of "$stats")")
    }
    # The tools take turns at going first, so that neither always meets the file system's state
    # left by the other.
    for ((i = 0; i < runs; ++i)); do
        if ((i % 2 == 0)); then
            run_pack; run_zip; run_unpack; run_unzip
        else
            run_zip; run_pack; run_unzip; run_unpack
        fi
    done

    p=$(minimum "${pack[@]}")
    z=$(minimum "${zipped[@]}")
    u=$(minimum "${unpack[@]}")
    uz=$(minimum "${unzipped[@]}")
    peak=$(printf '%s\n' "${pack_rss[@]}" | sort -n | tail -1)
    echo "pack_vs_zip_$set $(ratio "$p" "$z")"
    echo "unpack_vs_unzip_$set $(ratio "$u" "$uz")"
    echo "pack_peak_rss_mb_$set $(awk -v k="$peak" 'BEGIN { printf "%.1f\n", k / 1024 }')"
    echo "pack_cpu_vs_zip_$set $(ratio "$(median "${pack_cpu[@]}")" "$(median "${zip_cpu[@]}")")"
    echo "unpack_cpu_vs_unzip_$set $(ratio "$(median "${unpack_cpu[@]}")" "$(median "${unzip_cpu[@]}")")"
    echo "pack_seconds_$set $(ratio "$p" 1000000)"
    echo "zip_seconds_$set $(ratio "$z" 1000000)"
    echo "unpack_seconds_$set $(ratio "$u" 1000000)"
    echo "unzip_seconds_$set $(ratio "$uz" 1000000)"
    rm -rf "$data" "$ours" "$theirs" "$work"/out-"$set"-*
done
