#!/usr/bin/env bash
# Opens the Standalone under Xvfb as a new user would and works its window with xdotool.
#   window_standalone.sh <GyrelleAurolen binary> <folder for screenshots>
# The editor writes its parameter values and its size and screen place to the file named by
# AUROLEN_EDITOR_PROBE; that is what the checks read.
set -euo pipefail
app=$1
shots=$2
mkdir -p "$shots"
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/cpu_share.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

. "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb 2400x1500x24 "$work" || fail "Xvfb did not start"
xvfb_pid=$XVFB_PID
export HOME="$work/home"
mkdir -p "$HOME/.config/Orvane"
probe="$work/probe.txt"
export AUROLEN_EDITOR_PROBE="$probe"

value() { sed -n "s/^$1=//p" "$probe" | tr -d '\r'; }

store_scale() {
    cat >"$HOME/.config/Orvane/Aurolen.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="windowScale" val="$1"/>
</PROPERTIES>
XML
}

# Starts the app and waits until its editor reports a size; open_ms is the time that took.
open_app() {
    rm -f "$probe"
    local start=$(date +%s%N)
    "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    for _ in $(seq 600); do
        if [ -s "$probe" ] && grep -q '^screen=' "$probe"; then
            open_ms=$(( ($(date +%s%N) - start) / 1000000 ))
            return 0
        fi
        sleep 0.05
    done
    fail "the editor never opened"
}

close_app() {
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}

# Screenshot of the editor alone, cut from the screen at its reported place.
shoot() {
    sleep 0.8
    local size=$(value editor) place=$(value screen)
    import -window root "$work/root.png"
    convert "$work/root.png" -crop "${size}+${place/,/+}" +repage "$1"
}

for case in "0.75 720x450 75" "2 1920x1200 200" "1 960x600 100"; do
    set -- $case
    store_scale "$1"
    open_app
    xdotool search --sync --onlyvisible --name "Gyrelle Aurolen" >/dev/null
    for _ in $(seq 60); do [ "$(value editor)" = "$2" ] && break; sleep 0.05; done
    [ "$(value editor)" = "$2" ] || fail "scale $1 opened at $(value editor), wanted $2"
    echo "scale $3 %: editor $(value editor), open in ${open_ms} ms"
    shoot "$shots/window-$3.png"
    [ "$3" = 100 ] || close_app
done

# At 100 %: the Next preset key steps from Init to the next factory preset (ORBIT changes), and
# an upward drag on DIRECTION turns it.
IFS=, read -r ex ey <<<"$(value screen)"
orbit_before=$(value orbit)
xdotool mousemove $((ex + 570)) $((ey + 20)) click 1
for _ in $(seq 40); do [ "$(value orbit)" != "$orbit_before" ] && break; sleep 0.05; done
[ "$(value orbit)" != "$orbit_before" ] || fail "Next preset did not change the preset (orbit $orbit_before)"
echo "next preset: orbit $orbit_before -> $(value orbit)"

direction_before=$(value direction)
xdotool mousemove $((ex + 792)) $((ey + 300)) mousedown 1
for step in $(seq 1 12); do xdotool mousemove $((ex + 792)) $((ey + 300 - 6 * step)); sleep 0.02; done
xdotool mouseup 1
for _ in $(seq 40); do [ "$(value direction)" != "$direction_before" ] && break; sleep 0.05; done
[ "$(value direction)" != "$direction_before" ] || fail "dragging DIRECTION did not move it"
echo "drag: direction $direction_before -> $(value direction)"

# Ctrl+Z reaches the editor through the focused knob and undoes the drag (once the drag's last
# moves have arrived and the value holds still).
for _ in $(seq 20); do
    dragged=$(value direction)
    sleep 0.2
    [ "$(value direction)" = "$dragged" ] && break
done
xdotool key ctrl+z
for _ in $(seq 40); do [ "$(value direction)" != "$dragged" ] && break; sleep 0.05; done
[ "$(value direction)" = "$direction_before" ] || fail "Ctrl+Z left direction at $(value direction)"
echo "ctrl+z: direction $dragged -> $(value direction)"

# Opening wrote nothing; the Settings menu's Window size > 125 % resizes the window, and the
# scale is written half a second later.
grep -q 'val="1"' "$HOME/.config/Orvane/Aurolen.settings" || fail "opening the window rewrote the size file"
xdotool mousemove $((ex + 890)) $((ey + 20)) click 1
sleep 0.8
xdotool key Down
sleep 0.2
xdotool key Right
sleep 0.5
xdotool key Down Down Return
for _ in $(seq 60); do [ "$(value editor)" = 1200x750 ] && break; sleep 0.05; done
[ "$(value editor)" = 1200x750 ] || fail "Window size 125 % left the editor at $(value editor)"
for _ in $(seq 40); do grep -q 'val="1.2500"' "$HOME/.config/Orvane/Aurolen.settings" && break; sleep 0.05; done
grep -q 'val="1.2500"' "$HOME/.config/Orvane/Aurolen.settings" || fail "the new scale was not written"
echo "settings menu: window 125 %, editor $(value editor), stored 1.2500"

# The cards keep the keyboard while they are open: real key presses under Xvfb, no window
# manager. A preset step is the undo step that must survive Ctrl+Z pressed under each card.
IFS=, read -r ex ey <<<"$(value screen)"
at() { echo $((ex + $1 * 5 / 4)) $((ey + $2 * 5 / 4)); } # canvas point at 125 %
wait_for() { for _ in $(seq 80); do [ "$(value "$1")" = "$2" ] && return 0; sleep 0.05; done; return 1; }
orbit_now=$(value orbit)
xdotool mousemove $(at 570 20) click 1
for _ in $(seq 40); do [ "$(value orbit)" != "$orbit_now" ] && break; sleep 0.05; done
stepped=$(value orbit)
[ "$stepped" != "$orbit_now" ] || fail "Next preset did not change the preset (orbit $orbit_now)"

card_keeps_keys() {
    wait_for card "$1" || fail "the $1 card did not open (card=$(value card))"
    wait_for keyboard card || fail "the $1 card did not get the keyboard focus ($(tr '\n' ' ' <"$probe"))"
    xdotool key ctrl+z
    sleep 0.5
    [ "$(value orbit)" = "$stepped" ] || fail "Ctrl+Z reached the editor under the $1 card"
    xdotool key Escape
    wait_for card none || fail "Escape did not close the $1 card"
    echo "$1 card: kept the keyboard, Escape closed it"
}

xdotool mousemove $(at 890 20) click 1 # Settings: its last items are Third-party notices and About
sleep 0.8
xdotool key Up Up Return
card_keeps_keys notices

xdotool mousemove $(at 254 20) click 1 # Menu: its last item is Check for updates
sleep 0.8
xdotool key Up Return
card_keeps_keys update

xdotool key ctrl+z
for _ in $(seq 40); do [ "$(value orbit)" = "$orbit_now" ] && break; sleep 0.05; done
[ "$(value orbit)" = "$orbit_now" ] || fail "with the cards closed Ctrl+Z did not undo the preset step"
echo "cards closed: ctrl+z undid the preset step"

# The editor is still alive and drawing after the interaction.
kill -0 "$app_pid" || fail "the app died"
shoot "$shots/window-125-after.png"

# With no audio device the source is still and silent: the editor idles. Printed, not asserted.
xdotool mousemove 5 5
sleep 2
echo "idle window, whole app: $(cpu_share "/proc/$app_pid/stat" 10)"
close_app
echo "PASS"
