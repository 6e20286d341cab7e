#!/usr/bin/env bash
# Installs the dependencies, builds the host and the packer, packs the sample game and runs it: in
# a window when a display is available, headless otherwise. Extra arguments go to kestrel.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target kestrel kestrel-pack

# The sample's plain source becomes the bundle folder the host reads: build/samples/hello/assets/.
build/tools/kestrel-pack -q samples/hello/src build/samples/hello

ARGS=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run-sample: no display found, running headless for 300 frames (screenshot in build/sample.png)"
    export LIBGL_ALWAYS_SOFTWARE=1
    ARGS=(--headless --frames 300 --screenshot build/sample.png)
fi
exec build/proj.linux/kestrel "${ARGS[@]}" "$@" build/samples/hello
