# Sourced by the scripts that need a display: starts an Xvfb on the first free display.
#   start_xvfb SCREEN WORKDIR    e.g. start_xvfb 1280x800x24 "$work"
# Exports DISPLAY and sets XVFB_PID; returns 1, with the server's log on stderr, if it did not start.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$2/display" 2>"$2/xvfb.log" &
    XVFB_PID=$!
    for _ in $(seq 100); do [ -s "$2/display" ] && break; sleep 0.1; done
    if [ ! -s "$2/display" ]; then
        cat "$2/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$2/display")"
}
