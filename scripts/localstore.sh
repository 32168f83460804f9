#!/usr/bin/env bash
# The local cloud store of a new installation: the S3-compatible server the tests use (s3rver,
# tests/cloud/s3rver), listening on 127.0.0.1 only, with its data in the per-user application
# data folder (~/.local/share/Varnex/Ulvo Setup/.localstore). When the program has no cloud
# settings yet, the store is set up: a bucket with a random access key, the program's endpoint
# settings and security text pointing at it, and our example catalogue in it as
# "0_cfg/ExampleData.ulz". Cloud settings that point elsewhere are left alone and no store is
# started.
#
# run.sh sources this file and calls start_local_store before it starts the program; the server
# then runs as long as the program does. Run on its own, this script starts the store and keeps
# it running until Ctrl-C.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

LOCAL_STORE_TOOL="$BUILD_DIR/tools/ulvo-local-store"

# N random bytes as hexadecimal text.
random_hex() {
    od -An -N"$1" -tx1 /dev/urandom | tr -d ' \n'
}

port_answers() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Sets up the local store when there are no cloud settings and starts its server when the
# settings are the local store's. The server stops when the file descriptor LOCAL_STORE_FD is
# closed by this shell and every program that inherited it (the program run.sh starts).
# Returns 1 when the store could not be started.
start_local_store() {
    local status port folder bucket key secret fresh=0 log line
    status="$("$LOCAL_STORE_TOOL" status)"
    case "$status" in
        none)
            fresh=1
            port=0
            ;;
        local\ *)
            port="${status#local }"
            ;;
        *)
            echo "Cloud settings exist: they are used as they are and no local store is started."
            return 0
            ;;
    esac

    folder="$("$LOCAL_STORE_TOOL" folder)" || return 1
    if [ "$fresh" = 0 ] && port_answers "$port"; then
        echo "Local cloud store already running on 127.0.0.1:$port."
        return 0
    fi
    install_node
    install_s3rver
    # The tool made the folder readable by this user only; what the server keeps inside is too.
    mkdir -p "$folder/data"

    if [ "$fresh" = 1 ]; then
        bucket="ulvo-local"
        key="local$(random_hex 8)"
        secret="$(random_hex 20)"
    else
        { read -r bucket && read -r key && read -r secret; } < <("$LOCAL_STORE_TOOL" credentials) || {
            echo "The local store's settings cannot be read; it is not started." >&2
            return 1
        }
    fi

    # The secret goes to the server in its environment, never on a command line.
    log="$folder/server.log"
    : >"$log"
    exec {LOCAL_STORE_FD}> >(S3RVER_SECRET_KEY="$secret" exec node --openssl-legacy-provider \
        "$S3RVER_DIR/server.js" --directory "$folder/data" --bucket "$bucket" --access-key-id "$key" \
        --address 127.0.0.1 --port "$port" >>"$log" 2>&1)
    line=""
    for _ in $(seq 1 300); do
        line="$(grep -m1 '^listening ' "$log" || true)"
        [ -n "$line" ] && break
        sleep 0.1
    done
    if [ -z "$line" ]; then
        echo "The local cloud store did not start (see $log)." >&2
        exec {LOCAL_STORE_FD}>&-
        return 1
    fi
    port="${line#listening }"

    if [ "$fresh" = 1 ]; then
        printf '%s\n%s\n%s\n' "$bucket" "$key" "$secret" | "$LOCAL_STORE_TOOL" configure "$port"
        echo "Cloud settings written for the local store on 127.0.0.1:$port."
    fi
    "$LOCAL_STORE_TOOL" publish-example "$REPO/data/ExampleCatalogue" ||
        echo "The example catalogue could not be stored in the local store." >&2
    echo "Local cloud store running on 127.0.0.1:$port (data in $folder)."
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    install_packages "${BUILD_PACKAGES[@]}"
    [ -x "$LOCAL_STORE_TOOL" ] || build
    start_local_store
    if [ -n "${LOCAL_STORE_FD:-}" ]; then
        echo "Press Ctrl-C to stop it."
        while true; do sleep 3600; done
    fi
fi
