#!/usr/bin/env bash
# Installs what the program needs, builds it, prepares the default workspace when there is
# none, places the settings update files as an installer does, starts the local cloud store when
# no other cloud is set up, and starts Ulvo Setup. Safe to run again: each step only does what is
# missing.
source "$(dirname "${BASH_SOURCE[0]}")/localstore.sh"

install_packages "${BUILD_PACKAGES[@]}"
build
"$BUILD_DIR/tools/ulvo-prepare-workspace" "$REPO/data/UlvoData"

# The settings update files of this version ("values.cfg.u" ...) go into the default account's
# Cfg folder, as an installer puts them there; the program merges them into every account at its
# next start and removes them. They are placed once for each version of the shipped settings, so
# a second run of this script does not merge again.
place_update_files() {
    local appdata cfg stamp digest name
    appdata="$(dirname "$("$LOCAL_STORE_TOOL" folder)")"
    cfg="$appdata/UlvoData/Cfg"
    [ -d "$cfg" ] || return 0
    local names=(values.cfg valuesDesc.ini job.ini quote.ini)
    stamp="$appdata/.installed-settings-version"
    digest="$(cd "$REPO/data/UlvoData/Cfg" && cat "${names[@]}" | sha1sum | cut -d' ' -f1)"
    [ "$(cat "$stamp" 2>/dev/null)" = "$digest" ] && return 0
    for name in "${names[@]}"; do
        cp "$REPO/data/UlvoData/Cfg/$name" "$cfg/.$name.u.partial"
        mv "$cfg/.$name.u.partial" "$cfg/$name.u"
    done
    echo "$digest" >"$stamp"
    echo "Settings update files placed in $cfg."
}
place_update_files

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<'MSG'
No display found. Ulvo Setup is a desktop program and needs a graphical session.
To run it on a virtual display instead:
    sudo apt-get install -y xvfb xauth && xvfb-run -a ./scripts/run.sh
MSG
    exit 1
fi

start_local_store || echo "Starting without the local cloud store." >&2
chromium_flags_for_root
exec "$BUILD_DIR/src/ulvo-setup" "$@"
