#!/usr/bin/env bash
# jalv.gtk3 shows the plug-in's own window under Xvfb. A tone from a JACK client plays through
# the plug-in while ORBIT turns (the Init preset), so the meters fill and the dot moves; the
# message thread's CPU use over ten seconds is printed (not asserted). Then a click on ENGAGE
# bypasses: BYPASS turns on and stays on, the output becomes the dry tone, and the knobs are not
# repainted again while nothing changes; Ctrl+Z undoes it and the effect stays back.
#   window_jalv.sh <GyrelleAurolen.lv2 folder> <folder for screenshots>
set -euo pipefail
bundle=$1
shots=$2
mkdir -p "$shots"
uri=https://orvane.audio/plugins/aurolen
work=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
    jack_server_stop
    wait 2>/dev/null || true
    rm -rf "$work"
}
. "$(dirname "$0")/jack_server.sh"
. "$(dirname "$0")/cpu_share.sh"
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; tail -n 5 "$work"/*.log >&2 || true; exit 1; }

. "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb 1280x800x24 "$work" || fail "Xvfb did not start"
pids+=($XVFB_PID)
export HOME="$work/home"
mkdir -p "$HOME"
export LV2_PATH=$(cd "$(dirname "$bundle")" && pwd)
probe="$work/probe.txt"
export AUROLEN_EDITOR_PROBE="$probe"
value() { sed -n "s/^$1=//p" "$probe" | tr -d '\r'; }

jack_server_start aurolen-test-window-jalv "$work/jackd.log" -r 48000 -p 256 || fail "the JACK dummy server did not start"

# jalv stops when its standard input closes: hold a pipe open.
mkfifo "$work/stdin"
sleep 600 >"$work/stdin" &
pids+=($!)
jalv.gtk3 -n aurolen "$uri" <"$work/stdin" >"$work/jalv.log" 2>&1 &
jalv=$!
pids+=($jalv)

for _ in $(seq 600); do [ "$(value editor 2>/dev/null)" = 960x600 ] && break; sleep 0.05; done
[ "$(value editor)" = 960x600 ] || fail "the editor did not open at 960x600 in jalv"
xdotool search --sync --onlyvisible --name "Gyrelle Aurolen" >/dev/null || fail "no window"
echo "jalv.gtk3: editor $(value editor)"

jack_simple_client >"$work/tone.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do jack_lsp 2>/dev/null | grep -q jack_simple_client:output2 && break; sleep 0.1; done
jack_connect jack_simple_client:output1 aurolen:audio_in_1
# The same tone on both inputs, so the dry signal is alike on both outputs.
jack_connect jack_simple_client:output1 aurolen:audio_in_2
sleep 1

echo "message thread with a moving, loud source: $(cpu_share "/proc/$jalv/task/$jalv/stat" 10)"

sleep 0.5
import -window root "$work/root.png"
convert "$work/root.png" -crop 960x600+0+0 +repage "$shots/window-jalv.png"
kill -0 "$jalv" || fail "jalv died"

# difference NAME: the RMS of the difference between the plug-in's two outputs over a second
# (a level, so that one late JACK cycle on a busy machine does not decide it).
difference() {
    timeout 20 jack_rec -f "$work/$1.wav" -d 1 -b 16 aurolen:audio_out_1 aurolen:audio_out_2 >"$work/rec.log" 2>&1 \
        || fail "recording the plug-in's output failed"
    sox "$work/$1.wav" -n remix 1,2v-1 stat 2>&1 | awk '/RMS +amplitude/ {print $3}'
}
d=$(difference engaged)
echo "engaged: difference between the outputs (RMS) $d"
awk -v d="$d" 'BEGIN { exit !(d > 0.01) }' || fail "the engaged effect gives the same signal on both sides"

# The ENGAGE key's round switch is centred near (916, 572) on the 960 x 600 canvas.
[ "$(value bypass)" = 0.0000 ] || fail "BYPASS is $(value bypass) before the click"
IFS=, read -r sx sy <<<"$(value screen)"
xdotool mousemove $((sx + 916)) $((sy + 572)); sleep 0.2; xdotool mousedown 1; sleep 0.1; xdotool mouseup 1
for _ in $(seq 40); do [ "$(value bypass)" = 1.0000 ] && break; sleep 0.05; done
[ "$(value bypass)" = 1.0000 ] || fail "clicking ENGAGE left BYPASS at $(value bypass)"
sleep 0.5
shown=$(stat -c %y "$probe")
for round in 1 2; do
    d=$(difference bypassed$round)
    echo "after ENGAGE, second $round: BYPASS $(value bypass), difference between the outputs (RMS) $d"
    awk -v d="$d" 'BEGIN { exit !(d < 0.001) }' || fail "after ENGAGE the output is not the dry tone"
done
[ "$(value bypass)" = 1.0000 ] || fail "BYPASS went back to $(value bypass) after the click"
# The editor repaints its knobs (and rewrites the probe) only when a value changes.
[ "$(stat -c %y "$probe")" = "$shown" ] || fail "the knobs were repainted while no value changed"

# Undo (Ctrl+Z in the editor) turns BYPASS off again, and it stays off: the effect is back.
xdotool key ctrl+z
for _ in $(seq 40); do [ "$(value bypass)" = 0.0000 ] && break; sleep 0.05; done
sleep 1
d=$(difference undone)
echo "after undo: BYPASS $(value bypass), difference between the outputs (RMS) $d"
[ "$(value bypass)" = 0.0000 ] || fail "undo left BYPASS at $(value bypass)"
awk -v d="$d" 'BEGIN { exit !(d > 0.01) }' || fail "after undo the output is still the dry tone"
echo "PASS"
