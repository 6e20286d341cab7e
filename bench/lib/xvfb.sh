# Sourced by the benchmarks that run games in a window: a work folder and an Xvfb server, both
# gone when the script exits. After xvfb_start, DISPLAY names the server.
WORK=$(mktemp -d)
XVFB_PID=
xvfb_cleanup()
{
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap xvfb_cleanup EXIT

# The server picks a free display number itself and reports it once it accepts clients.
xvfb_start()
{
    local line number
    exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>"$WORK/xvfb.log" & echo "pid $!")
    read -r -u 3 line
    XVFB_PID=${line#pid }
    if ! read -r -u 3 number; then
        echo "$(basename "$0"): Xvfb did not start; its log ends:" >&2
        tail -5 "$WORK/xvfb.log" >&2
        exit 1
    fi
    export DISPLAY=":$number"
}
