# Shared by the set-up scripts: package installation that does nothing when all is present,
# and an incremental build.
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${ULVO_BUILD_DIR:-$REPO/build}"

BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qtbase5-dev qtbase5-dev-tools libqt5svg5
    libquazip1-qt5-dev zlib1g-dev qtwebengine5-dev)
TEST_PACKAGES=(xvfb xauth zip unzip curl python3 python3-boto3 imagemagick clang-format clang-tidy)
# The second build of the tests: the same sources with Qt 6 and QuaZip for Qt 6.
QT6_PACKAGES=(qt6-base-dev qt6-base-dev-tools libqt6svg6 libquazip1-qt6-dev qt6-webengine-dev
    qt6-webengine-dev-tools)
TEST_PACKAGES+=("${QT6_PACKAGES[@]}")
# The fuzz targets: clang with libFuzzer and the sanitizer runtimes.
TEST_PACKAGES+=(clang libclang-rt-dev)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages that are missing; does nothing (not even an index update) when
# every one is installed.
install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# Node.js and npm run the local S3 server of the tests; a Node.js that is already there (from
# Debian or elsewhere) is used as it is.
install_node() {
    if ! command -v node >/dev/null 2>&1; then
        install_packages nodejs
    fi
    if ! command -v npm >/dev/null 2>&1; then
        install_packages npm
    fi
}

# s3rver from npm, the local S3 server of the tests and of the local cloud store, installed as
# its lock file gives it (again only when the lock file is newer than the installed modules).
S3RVER_DIR="$REPO/tests/cloud/s3rver"
install_s3rver() {
    if [ -f "$S3RVER_DIR/package-lock.json" ]; then
        if [ ! -f "$S3RVER_DIR/node_modules/.package-lock.json" ] \
            || [ "$S3RVER_DIR/package-lock.json" -nt "$S3RVER_DIR/node_modules/.package-lock.json" ]; then
            npm ci --prefix "$S3RVER_DIR" --no-audit --no-fund
        fi
    fi
}

# The program's build in $BUILD_DIR: configured once (RelWithDebInfo unless arguments say
# otherwise), then only brought up to date. Set CMAKE_CXX_COMPILER_LAUNCHER=ccache in the
# environment before the first run to compile through ccache.
build() {
    if [ ! -f "$BUILD_DIR/build.ninja" ]; then
        cmake -S "$REPO" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    fi
    cmake --build "$BUILD_DIR" -j"$(nproc)"
}

# build_in DIR CMAKE-ARGS...: a build whose options define it (the sanitizer build): configured
# with them on every run, so an existing folder cannot silently lack one, then brought up to date.
build_in() {
    local dir="$1"
    shift
    cmake -S "$REPO" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}

chromium_flags_for_root() {
    if [ "$(id -u)" -eq 0 ]; then
        export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox --disable-gpu}"
    fi
}
