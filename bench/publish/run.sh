#!/usr/bin/env bash
# Publishing benchmark: the program's product upload (the catalogue archive built by the upload's
# own rules, product by product, then sent to the cloud as the file is read) against "zip -r" of
# the same product folders followed by curl uploading that archive, in turns, against one local
# S3 server (s3rver, started here on 127.0.0.1). Prints one figure per line ("name value"):
#   publish_vs_zip_curl        median time of the product upload / median time of zip -r + curl,
#                              on a catalogue of 2,000 products (5 bands of 20 x 20 each, a range
#                              set, an extras group and an extras price table each)
#   publish_rss_2000_vs_200    peak resident memory of the upload of 2,000 products / of 200
#   publish_ms, zip_curl_ms    the medians behind the ratio
#   publish_peak_rss_mb_2000, publish_peak_rss_mb_200
#   entries_2000               entries of the uploaded catalogue archive
# Needs node, npm's s3rver ("npm ci --prefix tests/cloud/s3rver"), zip, curl, cmake and
# /usr/bin/time.
# Environment: ULVO_BENCH_BUILD (build folder, default ../build-bench-publish beside the
# repository), ULVO_BENCH_RUNS (timed runs of each, default 3).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${ULVO_BENCH_BUILD:-$(dirname "$repo")/build-bench-publish}"
runs="${ULVO_BENCH_RUNS:-3}"
server_dir="$repo/tests/cloud/s3rver"
for tool in node curl zip cmake /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "publish benchmark: $tool is missing" >&2; exit 1; }
done
[[ -f "$server_dir/node_modules/s3rver/package.json" ]] || {
    echo "publish benchmark: s3rver is missing; run: npm ci --prefix tests/cloud/s3rver" >&2
    exit 1
}

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target publishbench -j2 >/dev/null
bench="$build/publishbench"

work="$(mktemp -d "${TMPDIR:-/tmp}/ulvo-publishbench.XXXXXX")"
server_pid=""
cleanup() {
    exec 3>&- 2>/dev/null || true
    if [[ -n "$server_pid" ]]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The driver's settings and temporary files stay inside the work folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
export TMPDIR="$work/tmp"
# Only warnings and errors of the driver are shown.
export QT_LOGGING_RULES="*.debug=false;*.info=false"
mkdir -p "$HOME" "$TMPDIR"

bucket="ulvo-bench"
key_id="ULVOBENCHKEY"
secret="bench/secret+key=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
mkdir -p "$work/data"
# The server stops when its standard input closes: this script holds the writing end, so the
# server cannot outlive it.
mkfifo "$work/input"
node --openssl-legacy-provider "$server_dir/server.js" --directory "$work/data" --bucket "$bucket" \
    --access-key-id "$key_id" --secret-key "$secret" --address 127.0.0.1 --port 0 \
    < "$work/input" > "$work/server.out" 2>&1 &
server_pid=$!
exec 3> "$work/input"
port=""
for _ in $(seq 300); do
    if read -r word value < "$work/server.out" 2>/dev/null && [[ "$word" == "listening" ]]; then
        port="$value"
        break
    fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
[[ -n "$port" ]] || { echo "publish benchmark: s3rver did not start: $(cat "$work/server.out")" >&2; exit 1; }

median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", a / b }'
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# ours <root> <stats>: one product upload; prints its time in milliseconds, the peak resident
# set (KiB) goes to the stats file.
ours() {
    /usr/bin/time -f '%M' -o "$2" "$bench" upload "$1" "$port" "$bucket" "$key_id" "$secret" > "$work/ours.out"
    awk '$1 == "publish_ms" { print $2 }' "$work/ours.out"
}

# theirs <root>: zip -r of the product folders, then curl sends the archive; prints milliseconds.
theirs() {
    local archive="$work/tmp/theirs.zip" url start end
    rm -f "$archive"
    url="$("$bench" sign "$port" "$bucket" "$key_id" "$secret" "bench@example.com/theirs.zip")"
    start=$(now_ms)
    (cd "$1/Bench/Products" && zip -r -q "$archive" .)
    curl -sf -T "$archive" "$url" > /dev/null
    end=$(now_ms)
    rm -f "$archive"
    echo $((end - start))
}

declare -A peak
for products in 200 2000; do
    root="$work/catalogue-$products"
    "$bench" make "$root" "$products"
    # One untimed round of each, so that every timed run finds the files in the page cache.
    ours "$root" "$work/stats" > /dev/null
    theirs "$root" > /dev/null
    published=() zipped=() rss=()
    for ((run = 0; run < runs; run++)); do
        # Alternate which goes first, so neither always meets a warmer server.
        if ((run % 2 == 0)); then
            published+=("$(ours "$root" "$work/stats")")
            rss+=("$(cat "$work/stats")")
            zipped+=("$(theirs "$root")")
        else
            zipped+=("$(theirs "$root")")
            published+=("$(ours "$root" "$work/stats")")
            rss+=("$(cat "$work/stats")")
        fi
    done
    peak[$products]=$(printf '%s\n' "${rss[@]}" | sort -n | tail -1)
    if [[ "$products" == 2000 ]]; then
        publish_ms=$(median "${published[@]}")
        zip_curl_ms=$(median "${zipped[@]}")
        entries=$(awk '$1 == "entries" { print $2 }' "$work/ours.out")
    fi
    rm -rf "$root"
done

echo "publish_vs_zip_curl $(ratio "$publish_ms" "$zip_curl_ms")"
echo "publish_rss_2000_vs_200 $(ratio "${peak[2000]}" "${peak[200]}")"
echo "publish_ms $publish_ms"
echo "zip_curl_ms $zip_curl_ms"
echo "publish_peak_rss_mb_2000 $(awk -v k="${peak[2000]}" 'BEGIN { printf "%.1f\n", k / 1024 }')"
echo "publish_peak_rss_mb_200 $(awk -v k="${peak[200]}" 'BEGIN { printf "%.1f\n", k / 1024 }')"
echo "entries_2000 $entries"
