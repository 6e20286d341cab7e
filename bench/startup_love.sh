#!/usr/bin/env bash
# Start-up benchmark: the time from process start to the first frame on the display, of the sample
# game run by the host and of a minimal LÖVE game (one line of text), in one 960x640 window each
# under the same Xvfb server with Mesa's software renderer; the host headless as well.
#
#   bench/startup_love.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR (default: build) must hold proj.linux/kestrel and tools/kestrel-pack. A small preloaded
# library (bench/startup_love/first_frame.c, compiled here) notes the time when the first frame has
# been handed over (SDL's swap in a window, the GL flush or finish that ends a headless frame) and
# ends the process there, so tear-down is never measured. Rounds interleave the programs; one
# warm-up round is dropped; the ratio is taken within each round and its median is reported.
#
# Target: the host's window figure at most 0.6x LÖVE's.
# Needs love and Xvfb (apt-get install love xvfb); without them it skips with one line.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${1:-build}
ROUNDS=${2:-13}

for tool in love Xvfb cc; do
    if ! command -v "$tool" >/dev/null; then
        echo "startup_love: skipped, '$tool' is not installed"
        exit 0
    fi
done
KESTREL="$BUILD/proj.linux/kestrel"
PACK="$BUILD/tools/kestrel-pack"
for tool in "$KESTREL" "$PACK"; do
    if [ ! -x "$tool" ]; then
        echo "startup_love: $tool is missing; build with: cmake --build $BUILD --target kestrel kestrel-pack" >&2
        exit 2
    fi
done

. bench/lib/xvfb.sh

cc -O2 -shared -fPIC -o "$WORK/first_frame.so" bench/startup_love/first_frame.c -ldl
"$PACK" -q samples/hello/src "$WORK/hello"
mkdir -p "$WORK/writable"

# The server picks a free display number and writes it to the pipe once it accepts clients.
xvfb_start
export LIBGL_ALWAYS_SOFTWARE=1

# Runs one program and prints its start-to-first-frame time and the CPU time it used until then,
# "WALL,CPU" in microseconds (or "fail").
first_frame_us()
{
    local out="$WORK/first_frame.txt"
    rm -f "$out"
    local start=${EPOCHREALTIME/./}
    FIRST_FRAME_OUT="$out" LD_PRELOAD="$WORK/first_frame.so" "$@" >/dev/null 2>&1 || true
    local at cpu
    if [ -s "$out" ] && read -r at cpu <"$out"; then
        echo "$((at - start)),$cpu"
    else
        echo fail
    fi
}

run_love() { first_frame_us love bench/startup_love/love; }
run_window() { first_frame_us "$KESTREL" --writable "$WORK/writable" "$WORK/hello"; }
run_headless()
{
    FIRST_FRAME_ON_FLUSH=1 first_frame_us "$KESTREL" --headless --writable "$WORK/writable" "$WORK/hello"
}

median()
{
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) { print "nan"; exit }
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ms() { awk -v v="$1" 'BEGIN { printf "%.1f", v / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }

LOVE_T=() WINDOW_T=() HEADLESS_T=() RATIO_W=() RATIO_H=()
LOVE_C=() WINDOW_C=() HEADLESS_C=() RATIO_WC=()
for round in $(seq 0 "$ROUNDS"); do
    # The order turns each round so that neither program always runs after the other.
    if [ $((round % 2)) -eq 0 ]; then
        l=$(run_love)
        w=$(run_window)
        h=$(run_headless)
    else
        h=$(run_headless)
        w=$(run_window)
        l=$(run_love)
    fi
    if [ "$l" = fail ] || [ "$w" = fail ] || [ "$h" = fail ]; then
        echo "startup_love: round $round: a program did not reach its first frame (love $l, window $w, headless $h)" >&2
        exit 1
    fi
    [ "$round" -eq 0 ] && continue
    LOVE_T+=("${l%,*}") WINDOW_T+=("${w%,*}") HEADLESS_T+=("${h%,*}")
    LOVE_C+=("${l#*,}") WINDOW_C+=("${w#*,}") HEADLESS_C+=("${h#*,}")
    RATIO_W+=("$(ratio "${w%,*}" "${l%,*}")") RATIO_H+=("$(ratio "${h%,*}" "${l%,*}")")
    RATIO_WC+=("$(ratio "${w#*,}" "${l#*,}")")
    printf 'round %2d: love %6s ms (cpu %6s)  kestrel window %6s ms (cpu %6s)  headless %6s ms (cpu %6s)  ratio %.2f\n' \
        "$round" "$(ms "${l%,*}")" "$(ms "${l#*,}")" "$(ms "${w%,*}")" "$(ms "${w#*,}")" "$(ms "${h%,*}")" \
        "$(ms "${h#*,}")" "${RATIO_W[-1]}"
done

med() { printf '%s\n' "$@" | median; }
echo "start to first frame, medians of $ROUNDS rounds (load: $(cut -d' ' -f1-3 /proc/loadavg)):"
echo "  love minimal game (window):  $(ms "$(med "${LOVE_T[@]}")") ms, cpu $(ms "$(med "${LOVE_C[@]}")") ms"
echo "  kestrel sample (window):     $(ms "$(med "${WINDOW_T[@]}")") ms, cpu $(ms "$(med "${WINDOW_C[@]}")") ms"
echo "  kestrel sample (headless):   $(ms "$(med "${HEADLESS_T[@]}")") ms, cpu $(ms "$(med "${HEADLESS_C[@]}")") ms"
echo "  ratio kestrel window / love:   $(med "${RATIO_W[@]}")x (target <= 0.6x), cpu $(med "${RATIO_WC[@]}")x"
echo "  ratio kestrel headless / love: $(med "${RATIO_H[@]}")x"
