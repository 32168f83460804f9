#!/usr/bin/env bash
# Installs what the tests need (the local S3 server included), builds, and runs every test
# under a virtual display. Safe to run again: each step only does what is missing.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
install_node

S3RVER_DIR="$REPO/tests/cloud/s3rver"
if [ -f "$S3RVER_DIR/package-lock.json" ]; then
    if [ ! -f "$S3RVER_DIR/node_modules/.package-lock.json" ] \
        || [ "$S3RVER_DIR/package-lock.json" -nt "$S3RVER_DIR/node_modules/.package-lock.json" ]; then
        npm ci --prefix "$S3RVER_DIR" --no-audit --no-fund
    fi
fi

build
chromium_flags_for_root
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" "$@"
