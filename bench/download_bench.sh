#!/usr/bin/env bash
# Download benchmark: eight parallel downloads of a 64 MiB file from a local HTTP server through
# the host (its downloader driven by the frame loop, bodies handed to a Lua handler), against the
# curl command fetching the same eight files in parallel in the same run.
#
#   bench/download_bench.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR (default: build) must hold the peer program and the driver (tests/peers/http/http_peer,
# bench/download_bench_driver; built with KESTREL_BENCH on, the default). Rounds alternate curl and
# the host; medians are reported. Targets: the host at least 0.9x curl's throughput, and no frame
# of the host's loop longer than 50 ms while the transfers run.
#
# DOWNLOAD_BENCH_OPTIONS may add downloader options as the scripts set them, e.g.
# DOWNLOAD_BENCH_OPTIONS="BUFFERSIZE=262144".
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${1:-build}
ROUNDS=${2:-3}
COUNT=8
SIZE=$((64 * 1024 * 1024))
PEER_BIN="$BUILD/tests/peers/http/http_peer"
DRIVER="$BUILD/bench/download_bench_driver"

for tool in "$PEER_BIN" "$DRIVER"; do
    if [ ! -x "$tool" ]; then
        echo "download_bench: $tool is missing; build with: cmake --build $BUILD" >&2
        exit 2
    fi
done
if ! command -v curl >/dev/null; then
    echo "download_bench: the curl command is missing (apt-get install curl)" >&2
    exit 2
fi

files=()
for ((i = 0; i < COUNT; i++)); do
    files+=(--file "f$i=$SIZE")
done
# The peer runs until its standard input closes.
coproc PEER { exec "$PEER_BIN" "${files[@]}"; }
trap 'exec {PEER[1]}>&-; wait "$PEER_PID" 2>/dev/null || true' EXIT
read -r line <&"${PEER[0]}"
PORT=${line#port }
BASE="http://127.0.0.1:$PORT/file/f"

curl_args=(--silent --no-progress-meter --show-error --fail --parallel --parallel-max "$COUNT")
for ((i = 0; i < COUNT; i++)); do
    curl_args+=(-o /dev/null "$BASE$i")
done
# For comparison: curl keeping the files in memory too (a tmpfs folder), as the host keeps bodies.
SHM=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    SHM=$(mktemp -d /dev/shm/kestrel-download-bench-XXXXXX)
    trap 'rm -rf "$SHM"; exec {PEER[1]}>&-; wait "$PEER_PID" 2>/dev/null || true' EXIT
fi
curl_shm_args=(--silent --no-progress-meter --show-error --fail --parallel --parallel-max "$COUNT")
for ((i = 0; i < COUNT; i++)); do
    curl_shm_args+=(-o "$SHM/f$i" "$BASE$i")
done

now_ns() { date +%s%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

curl_times=()
curl_shm_times=()
host_times=()
received_times=()
longest_frames=()
longest_transfer_frames=()
longest_hand_over_frames=()
for ((round = 1; round <= ROUNDS; round++)); do
    start=$(now_ns)
    curl "${curl_args[@]}"
    end=$(now_ns)
    curl_s=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    curl_times+=("$curl_s")
    if [ -n "$SHM" ]; then
        rm -f "$SHM"/f*
        start=$(now_ns)
        curl "${curl_shm_args[@]}"
        end=$(now_ns)
        rm -f "$SHM"/f*
        curl_shm_times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')")
    fi

    # Debug logging of every received chunk is a diagnostic mode; it is off as a game would run.
    options=(--option VERBOSE=0)
    for option in ${DOWNLOAD_BENCH_OPTIONS:-}; do
        options+=(--option "$option")
    done
    out=$("$DRIVER" --base "$BASE" --count "$COUNT" --expect $((COUNT * SIZE)) "${options[@]}" | grep '^host ')
    field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<"$out"; }
    host_times+=("$(field seconds)")
    received_times+=("$(field received_seconds)")
    longest_frames+=("$(field longest_frame_ms)")
    longest_transfer_frames+=("$(field longest_transfer_frame_ms)")
    longest_hand_over_frames+=("$(field longest_hand_over_frame_ms)")
    echo "round $round: curl ${curl_s}s${SHM:+, curl to tmpfs ${curl_shm_times[-1]}s}; $out"
done

curl_m=$(printf '%s\n' "${curl_times[@]}" | median)
curl_shm_m=0
if [ -n "$SHM" ]; then
    curl_shm_m=$(printf '%s\n' "${curl_shm_times[@]}" | median)
fi
host_m=$(printf '%s\n' "${host_times[@]}" | median)
received_m=$(printf '%s\n' "${received_times[@]}" | median)
frame_max=$(printf '%s\n' "${longest_frames[@]}" | sort -g | tail -1)
transfer_frame_max=$(printf '%s\n' "${longest_transfer_frames[@]}" | sort -g | tail -1)
hand_over_frame_max=$(printf '%s\n' "${longest_hand_over_frames[@]}" | sort -g | tail -1)
total_mib=$((COUNT * SIZE / 1024 / 1024))

awk -v c="$curl_m" -v cs="$curl_shm_m" -v h="$host_m" -v r="$received_m" -v mib="$total_mib" -v f="$frame_max" \
    -v tf="$transfer_frame_max" -v hf="$hand_over_frame_max" -v n="$ROUNDS" 'BEGIN {
    printf "download_bench: %d x 64 MiB in parallel, median of %d rounds\n", mib / 64, n
    printf "  curl --parallel:  %.3f s  %7.0f MiB/s\n", c, mib / c
    if (cs > 0)
        printf "  curl to tmpfs:    %.3f s  %7.0f MiB/s\n", cs, mib / cs
    printf "  host, handed to Lua: %.3f s  %7.0f MiB/s  ratio %.2fx curl (target 0.9x)", h, mib / h, c / h
    if (cs > 0)
        printf "; %.2fx curl to tmpfs", cs / h
    printf "\n"
    printf "  host, all received:  %.3f s  %7.0f MiB/s  ratio %.2fx curl\n", r, mib / r, c / r
    printf "  longest frame: %.1f ms (target 50 ms); driving transfers only: %.1f ms; handing bodies to Lua: %.1f ms\n", f, tf, hf
    printf "  targets met: throughput %s, frames %s\n", (c / h >= 0.9 ? "yes" : "no"), (f <= 50 ? "yes" : "no")
}'
