#!/usr/bin/env bash
# Installs what the program needs, builds it, prepares the default workspace when there is
# none, and starts Ulvo Setup. Safe to run again: each step only does what is missing.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}"
build
"$BUILD_DIR/tools/ulvo-prepare-workspace" "$REPO/data/UlvoData"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<'MSG'
No display found. Ulvo Setup is a desktop program and needs a graphical session.
To run it on a virtual display instead:
    sudo apt-get install -y xvfb xauth && xvfb-run -a ./scripts/run.sh
MSG
    exit 1
fi
chromium_flags_for_root
exec "$BUILD_DIR/src/ulvo-setup" "$@"
