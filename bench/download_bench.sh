#!/usr/bin/env bash
# Download benchmark: eight parallel downloads of a 64 MiB file from a local HTTP server through
# the host (its downloader driven by the frame loop, bodies handed to a Lua handler), against the
# curl command fetching the same eight files in parallel in the same run.
#
#   bench/download_bench.sh [BUILD_DIR] [ROUNDS] [OTHER_BUILD_DIR]
#
# With OTHER_BUILD_DIR (e.g. a copy of an earlier build's bench/download_bench_driver, in the same
# layout), each round also runs that build's driver right after this one's against the same peer
# and curl measures, and its figures are reported in the same form below this build's.
#
# BUILD_DIR (default: build) must hold the peer program and the driver (tests/peers/http/http_peer,
# bench/download_bench_driver; built with KESTREL_BENCH on, the default). Each round runs curl
# writing the files to /dev/null, curl writing them into a tmpfs folder, and the host; every ratio
# is taken within its round, and the median and the best round are reported.
#
# Targets: the host's hand-over frame, the frame that copies a finished body into a Lua string, at
# most 1.3x a bare lua_pushlstring of the same size into fresh memory in the same run (the driver
# measures it after the downloads; a body is handed over with one copy through the plain API, and on
# fresh memory that copy costs what the machine's page faults cost), and no frame that only drives
# transfers longer than 50 ms. The ratio is the driver's worst hand-over frame per body in a round;
# its median over the rounds is judged. Throughput against curl saving the files into tmpfs (which
# keeps the bodies in memory as the host does) and writing them to /dev/null is printed beside.
#
# DOWNLOAD_BENCH_OPTIONS may add downloader options as the scripts set them, e.g.
# DOWNLOAD_BENCH_OPTIONS="BUFFERSIZE=262144"; DOWNLOAD_BENCH_DRIVER_ARGS adds driver arguments, e.g.
# DOWNLOAD_BENCH_DRIVER_ARGS="--drive-budget-us 4000".
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${1:-build}
ROUNDS=${2:-3}
OTHER=${3:-}
COUNT=8
SIZE=$((64 * 1024 * 1024))
PEER_BIN="$BUILD/tests/peers/http/http_peer"
DRIVER="$BUILD/bench/download_bench_driver"

OTHER_DRIVER=${OTHER:+$OTHER/bench/download_bench_driver}
for tool in "$PEER_BIN" "$DRIVER" ${OTHER_DRIVER:+"$OTHER_DRIVER"}; do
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
seconds_since() { awk -v a="$1" -v b="$(now_ns)" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'; }
# Median and best (smallest or largest) of numbers given one per line.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
lowest() { sort -g | head -1; }
highest() { sort -g | tail -1; }

curl_times=()
curl_shm_times=()
# Per build (label "host", and "other" for OTHER_BUILD_DIR): the measures of its rounds, separated by
# spaces.
labels=(host)
if [ -n "$OTHER" ]; then
    labels+=(other)
fi
declare -A host_times ratios shm_ratios longest_frames longest_transfer_frames longest_hand_over_frames \
    longest_updates longest_update_cpus hand_over_ratios bare_pushes
for ((round = 1; round <= ROUNDS; round++)); do
    start=$(now_ns)
    curl "${curl_args[@]}"
    curl_s=$(seconds_since "$start")
    curl_times+=("$curl_s")
    if [ -n "$SHM" ]; then
        rm -f "$SHM"/f*
        start=$(now_ns)
        curl "${curl_shm_args[@]}"
        curl_shm_times+=("$(seconds_since "$start")")
        rm -f "$SHM"/f*
    fi

    # Debug logging of every received chunk is a diagnostic mode; it is off as a game would run.
    options=(--option VERBOSE=0)
    for option in ${DOWNLOAD_BENCH_OPTIONS:-}; do
        options+=(--option "$option")
    done
    line_of_round="round $round: curl ${curl_s}s${SHM:+, curl to tmpfs ${curl_shm_times[-1]}s}"
    for label in "${labels[@]}"; do
        driver=$DRIVER
        if [ "$label" = other ]; then
            driver=$OTHER_DRIVER
        fi
        # shellcheck disable=SC2086
        out=$("$driver" --base "$BASE" --count "$COUNT" --expect $((COUNT * SIZE)) "${options[@]}" \
            ${DOWNLOAD_BENCH_DRIVER_ARGS:-} | grep '^host ')
        field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<"$out"; }
        host_s=$(field seconds)
        host_times[$label]+=" $host_s"
        ratios[$label]+=" $(awk -v c="$curl_s" -v h="$host_s" 'BEGIN { printf "%.3f", c / h }')"
        if [ -n "$SHM" ]; then
            shm_ratios[$label]+=" $(awk -v c="${curl_shm_times[-1]}" -v h="$host_s" 'BEGIN { printf "%.3f", c / h }')"
        fi
        longest_frames[$label]+=" $(field longest_frame_ms)"
        longest_transfer_frames[$label]+=" $(field longest_transfer_frame_ms)"
        longest_hand_over_frames[$label]+=" $(field longest_hand_over_frame_ms)"
        longest_updates[$label]+=" $(field longest_update_ms)"
        longest_update_cpus[$label]+=" $(field longest_update_cpu_ms)"
        hand_over_ratios[$label]+=" $(field hand_over_ratio)"
        bare_pushes[$label]+=" $(field bare_push_ms)"
        if [ "$label" = other ]; then
            line_of_round+="; other build: ${out#host }"
        else
            line_of_round+="; $out"
        fi
    done
    echo "$line_of_round"
done

total_mib=$((COUNT * SIZE / 1024 / 1024))
# One line per measure: name, median and best, as time and throughput.
line() {
    local name=$1
    shift
    local m b
    m=$(printf '%s\n' "$@" | median)
    b=$(printf '%s\n' "$@" | lowest)
    awk -v n="$name" -v m="$m" -v b="$b" -v mib="$total_mib" 'BEGIN {
        printf "  %-28s median %.3f s %6.0f MiB/s   best %.3f s %6.0f MiB/s\n", n, m, mib / m, b, mib / b }'
}
# The figures of one build.
report() {
    local label=$1
    # shellcheck disable=SC2086
    {
        line "host, bodies handed to Lua:" ${host_times[$label]}
        local ratio_m ratio_b transfer_max hand_over_m
        if [ -n "$SHM" ]; then
            ratio_m=$(printf '%s\n' ${shm_ratios[$label]} | median)
            ratio_b=$(printf '%s\n' ${shm_ratios[$label]} | highest)
            echo "  host / curl to tmpfs:        median ${ratio_m}x   best ${ratio_b}x   (both keep the bodies)"
        fi
        ratio_m=$(printf '%s\n' ${ratios[$label]} | median)
        ratio_b=$(printf '%s\n' ${ratios[$label]} | highest)
        echo "  host / curl to /dev/null:    median ${ratio_m}x   best ${ratio_b}x"
        transfer_max=$(printf '%s\n' ${longest_transfer_frames[$label]} | highest)
        hand_over_m=$(printf '%s\n' ${hand_over_ratios[$label]} | median)
        awk -v r="$hand_over_m" -v rw="$(printf '%s\n' ${hand_over_ratios[$label]} | highest)" \
            -v p="$(printf '%s\n' ${bare_pushes[$label]} | median)" 'BEGIN {
            printf "  hand-over frame / bare lua_pushlstring of one body on fresh memory (%.1f ms): median %.3fx, worst round %.3fx (target 1.3x)\n", p, r, rw
        }'
        awk -v f="$(printf '%s\n' ${longest_frames[$label]} | highest)" -v tf="$transfer_max" \
            -v hf="$(printf '%s\n' ${longest_hand_over_frames[$label]} | highest)" \
            -v u="$(printf '%s\n' ${longest_updates[$label]} | highest)" \
            -v uc="$(printf '%s\n' ${longest_update_cpus[$label]} | highest)" 'BEGIN {
            printf "  longest frame driving transfers only: %.1f ms (target 50 ms); handing bodies to Lua: %.1f ms; any: %.1f ms\n", tf, hf, f
            printf "  longest work of one frame (tick and pool): %.1f ms; most processor time one frame used: %.1f ms\n", u, uc
        }'
        awk -v r="$hand_over_m" -v f="$transfer_max" 'BEGIN {
            printf "  targets met: hand-over frame %s, transfer frames %s\n", (r <= 1.3 ? "yes" : "no"), (f <= 50 ? "yes" : "no")
        }'
    }
}
echo "download_bench: $COUNT x $((SIZE / 1024 / 1024)) MiB in parallel, $ROUNDS rounds"
line "curl to /dev/null:" "${curl_times[@]}"
if [ -n "$SHM" ]; then
    line "curl to tmpfs:" "${curl_shm_times[@]}"
fi
report host
if [ -n "$OTHER" ]; then
    echo "other build ($OTHER):"
    report other
fi
