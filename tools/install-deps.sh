#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Idempotent: packages already present are left as they are.
set -euo pipefail

PACKAGES=(
    # build
    cmake ninja-build g++ pkg-config git
    # tests and benchmarks
    libgtest-dev libgmock-dev googletest libbenchmark-dev curl
    # Lua 5.2 and the binding generator
    liblua5.2-dev lua5.2 libtolua++5.1-dev
    # Lua modules linked into the host
    lua-socket-dev lua-filesystem-dev lua-md5-dev
    # networking
    libpoco-dev libcurl4-openssl-dev
    # XML, compression, patches
    libexpat1-dev lzma-dev libbz2-dev bsdiff
    # skeleton data (JSON)
    nlohmann-json3-dev
    # rendering, window, input, audio
    libsdl2-dev libsdl2-mixer-dev libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0
    # the window tests run on an X server of their own and read what it shows
    libx11-dev xvfb
    # images and fonts
    libpng-dev libjpeg-dev libwebp-dev zlib1g-dev libfreetype-dev libfontconfig-dev
    fonts-liberation fonts-dejavu-core fonts-wqy-microhei
    # location (GeoClue2 client library; the service itself is optional at run time)
    libgeoclue-2-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all packages present"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
