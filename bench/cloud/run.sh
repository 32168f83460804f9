#!/usr/bin/env bash
# Cloud benchmark: uploads and downloads a 50 MB archive through the program's S3 client and
# through curl doing the same signed requests, in turns, against one local S3 server (s3rver,
# started here on 127.0.0.1), and prints one figure per line ("name value"):
#   upload_vs_curl              median upload time of the client (the file sent as it is read) /
#                               median upload time of curl (as curl reports it, without starting
#                               its process)
#   download_vs_curl            the same for downloads into a file as the data arrives
#   download_in_memory_vs_curl  the same for a download held in memory and then saved
#   upload_vs_curl_v4, download_vs_curl_v4
#                               the same transfers signed with signature version 4 (checked by
#                               the server like version 2)
#   upload_client_ms, upload_curl_ms, download_client_ms, download_in_memory_ms,
#   download_curl_ms            the medians behind them (and the same ending in "_v4_ms")
# Needs node, npm's s3rver ("npm ci --prefix tests/cloud/s3rver"), curl and cmake.
# Environment: ULVO_BENCH_BUILD (build folder, default ../build-bench-cloud beside the repository),
# ULVO_BENCH_RUNS (timed runs of each, default 9), ULVO_BENCH_MB (archive size, default 50).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${ULVO_BENCH_BUILD:-$(dirname "$repo")/build-bench-cloud}"
runs="${ULVO_BENCH_RUNS:-9}"
megabytes="${ULVO_BENCH_MB:-50}"
server_dir="$repo/tests/cloud/s3rver"
for tool in node curl cmake head; do
    command -v "$tool" >/dev/null || { echo "cloud benchmark: $tool is missing" >&2; exit 1; }
done
[[ -f "$server_dir/node_modules/s3rver/package.json" ]] || {
    echo "cloud benchmark: s3rver is missing; run: npm ci --prefix tests/cloud/s3rver" >&2
    exit 1
}

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target cloudbench -j2 >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/ulvo-cloudbench.XXXXXX")"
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

# Incompressible bytes, like a packed catalogue.
head -c "$((megabytes * 1024 * 1024))" /dev/urandom > "$work/catalogue.zip"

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
[[ -n "$port" ]] || { echo "cloud benchmark: s3rver did not start: $(cat "$work/server.out")" >&2; exit 1; }

"$build/cloudbench" "$port" "$bucket" "$key_id" "$secret" "$work/catalogue.zip" "$runs"
