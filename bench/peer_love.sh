#!/usr/bin/env bash
# Frame cost against LÖVE: the scenes of bench/peer_love/ drawn by a Kestrel game and by a LÖVE
# game in a 960x640 window of one Xvfb server (Mesa's software renderer for both, vsync off), and
# by the Kestrel game headless. Per scene and round: the frame time and the process CPU per frame
# over frames PEER_FIRST..PEER_LAST, as ratios to LÖVE's in the same round; medians over the rounds,
# and the peak resident sizes.
#
#   bench/peer_love.sh            (PEER_ROUNDS=13, BUILD_DIR=build, PEER_SCENES="batch_move ...")
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v love >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
    echo "peer_love: skipped (needs love and Xvfb: apt-get install love xvfb)"
    exit 0
fi

BUILD_DIR=${BUILD_DIR:-build}
ROUNDS=${PEER_ROUNDS:-13}
SCENES=${PEER_SCENES:-"batch_move sprites_10k sprites_1k batch_static labels"}
export PEER_FIRST=${PEER_FIRST:-50}
export PEER_LAST=${PEER_LAST:-350}
KESTREL="$BUILD_DIR/proj.linux/kestrel"
PACK="$BUILD_DIR/tools/kestrel-pack"
if [ ! -x "$KESTREL" ] || [ ! -x "$PACK" ]; then
    echo "peer_love: build the targets kestrel and kestrel-pack in $BUILD_DIR first" >&2
    exit 1
fi

. bench/lib/xvfb.sh

"$PACK" -q bench/peer_love/kestrel "$WORK/game"

xvfb_start

export LIBGL_ALWAYS_SOFTWARE=1
export vblank_mode=0

# run_one NAME SCENE: one run, its result line appended to $WORK/NAME.SCENE
run_one()
{
    local name=$1 scene=$2 out="$WORK/out.txt"
    rm -f "$out"
    local frames=$((PEER_LAST + 2))
    case $name in
    love)
        PEER_SCENE=$scene PEER_OUT=$out love bench/peer_love/love >"$WORK/run.log" 2>&1 || true
        ;;
    window)
        PEER_SCENE=$scene PEER_OUT=$out "$KESTREL" --writable "$WORK/data" \
            --size 960x640 --frames "$frames" "$WORK/game" >"$WORK/run.log" 2>&1 || true
        ;;
    headless)
        env -u DISPLAY PEER_SCENE=$scene PEER_OUT=$out "$KESTREL" --writable "$WORK/data" --headless \
            --size 960x640 --frames "$frames" "$WORK/game" >"$WORK/run.log" 2>&1 || true
        ;;
    esac
    if [ ! -s "$out" ]; then
        echo "peer_love: $name $scene gave no result; its log ends:" >&2
        tail -5 "$WORK/run.log" >&2
        exit 1
    fi
    cat "$out" >>"$WORK/$name.$scene"
}

# One unmeasured run of each first: the first window run on a fresh server is several times
# slower than the rest, which one-round runs would report as the result.
first_scene=${SCENES%% *}
for name in love window headless; do
    run_one "$name" "$first_scene"
    rm -f "$WORK/$name.$first_scene"
done

for round in $(seq "$ROUNDS"); do
    for scene in $SCENES; do
        # Alternate who goes first, so neither always runs on a warmer machine.
        if [ $((round % 2)) -eq 1 ]; then order="love window headless"; else order="headless window love"; fi
        for name in $order; do
            run_one "$name" "$scene"
        done
    done
    echo "peer_love: round $round of $ROUNDS done" >&2
done

# field FILE KEY: the KEY= values of FILE, one a line
field()
{
    sed -n "s/.*$2=\([0-9.]*\).*/\1/p" "$1"
}
median()
{
    sort -g | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
# ratios A B KEY: per-round A/B of KEY, median
ratios()
{
    paste <(field "$WORK/$1.$3" "$2") <(field "$WORK/love.$3" "$2") | awk '{printf "%.4f\n", $1 / $2}' | median
}

echo
echo "peer_love: $ROUNDS rounds, frames $PEER_FIRST..$PEER_LAST, 960x640, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-13s %9s %9s %9s | %9s %9s | %9s %9s %9s %9s\n" scene love_ms win_ms/L hdl_ms/L \
    cpu_win/L cpu_hdl/L rss_L_MiB rss_win rss_hdl hdl/win
for scene in $SCENES; do
    love_ms=$(field "$WORK/love.$scene" frame_ms | median)
    win=$(ratios window frame_ms "$scene")
    hdl=$(ratios headless frame_ms "$scene")
    cwin=$(paste <(field "$WORK/window.$scene" cpu_ms) <(field "$WORK/love.$scene" cpu_ms) |
        awk '{printf "%.4f\n", $1 / $2}' | median)
    chdl=$(paste <(field "$WORK/headless.$scene" cpu_ms) <(field "$WORK/love.$scene" cpu_ms) |
        awk '{printf "%.4f\n", $1 / $2}' | median)
    rl=$(field "$WORK/love.$scene" peak_rss_kb | median)
    rw=$(field "$WORK/window.$scene" peak_rss_kb | median)
    rh=$(field "$WORK/headless.$scene" peak_rss_kb | median)
    printf "%-13s %9.2f %8.3fx %8.3fx | %8.3fx %8.3fx | %9.1f %9.1f %9.1f %8.3fx\n" "$scene" "$love_ms" \
        "$win" "$hdl" "$cwin" "$chdl" "$(echo "$rl" | awk '{print $1 / 1024}')" \
        "$(echo "$rw" | awk '{print $1 / 1024}')" "$(echo "$rh" | awk '{print $1 / 1024}')" \
        "$(awk -v a="$rh" -v b="$rw" 'BEGIN {print a / b}')"
done
echo "(win/L, hdl/L: Kestrel in the window and headless against LÖVE in the window, medians of per-round ratios)"

# The start-up figure comes from the same build.
[ -x bench/startup_love.sh ] && bench/startup_love.sh "$BUILD_DIR"
exit 0
