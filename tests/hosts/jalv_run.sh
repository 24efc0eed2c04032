#!/usr/bin/env bash
# jalv hosts the built LV2 on a JACK dummy server: the plug-in's ports appear, a click track
# goes in and audio comes out on both sides; then jalv loads the plug-in's "Place / Right Ear"
# and "Place / Left Ear" presets (through the LV2 state interface) and the louder side follows;
# the host's own enable port bypasses (both sides carry the same dry click) and brings it back.
# Usage: jalv_run.sh PATH/TO/GyrelleAurolen.lv2
set -u
BUNDLE=$1
URI=https://orvane.audio/plugins/aurolen
LV2_DIR=$(cd "$(dirname "$BUNDLE")" && pwd)
T=$(mktemp -d)
. "$(dirname "$0")/jack_server.sh"
CLIENT=aurolen
pids=()

stop() {
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    kill -9 "$1" 2>/dev/null
}
# Clients first, the server last.
cleanup() {
    exec 3>&- 2>/dev/null
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        stop "${pids[$i]}"
    done
    jack_server_stop
    wait 2>/dev/null
    rm -rf "$T"
}
trap cleanup EXIT
die() { echo "FAIL: $*"; for f in "$T"/*.log; do echo "--- $f"; tail -20 "$f"; done; exit 1; }

# wait_for SECONDS COMMAND... : polls until the command succeeds.
wait_for() {
    local limit=$(($1 * 10)); shift
    for ((i = 0; i < limit; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
has_port() { jack_lsp 2>/dev/null | grep -qx "$1"; }

# A long client timeout and period keep a busy test machine from dropping the plug-in.
jack_server_start aurolen-test-jalv-run "$T/jackd.log" -r 48000 -p 1024 || die "the JACK dummy server did not start"

# jalv reads commands from stdin and stops when it closes: hold a pipe open until the end.
mkfifo "$T/stdin"
LV2_PATH=$LV2_DIR timeout 60 jalv -x -n "$CLIENT" -c aurolen_room=0 -c aurolen_mix=1 "$URI" <"$T/stdin" >"$T/jalv.log" 2>&1 &
pids+=($!)
exec 3>"$T/stdin"
wait_for 15 has_port "$CLIENT:audio_out_2" || die "jalv did not bring up the plug-in's ports"
for port in audio_in_1 audio_in_2 audio_out_1; do
    has_port "$CLIENT:$port" || die "no port $CLIENT:$port"
done

jack_metro -n metro -b 600 -f 880 -A 0.5 -D 40 >"$T/metro.log" 2>&1 &
pids+=($!)
wait_for 10 has_port "metro:600_bpm" || die "the click source did not start"
jack_connect metro:600_bpm "$CLIENT:audio_in_1" || die "cannot connect the click to the left input"
jack_connect metro:600_bpm "$CLIENT:audio_in_2" || die "cannot connect the click to the right input"

# record NAME SECONDS: the plug-in's two outputs into $T/NAME.wav.
record() {
    timeout $(($2 + 15)) jack_rec -f "$T/$1.wav" -d "$2" -b 16 "$CLIENT:audio_out_1" "$CLIENT:audio_out_2" >"$T/rec.log" 2>&1 \
        || die "recording the plug-in's output failed"
    kill -0 "${pids[1]}" 2>/dev/null || die "jalv stopped while running"
}
peak() { sox "$T/$1.wav" -n remix "$2" stat 2>&1 | awk '/Maximum amplitude/ {print $3}'; }
preset_uri() {
    awk -v label="rdfs:label \"$1\"" '/^<.*:preset[0-9]+>/ { uri = $1 } index($0, label) { gsub(/[<>]/, "", uri); print uri; exit }' \
        "$BUNDLE/manifest.ttl"
}

record default 2
for channel in 1 2; do
    p=$(peak default $channel)
    awk -v p="$p" 'BEGIN { exit !(p > 0.05) }' || die "output channel $channel is silent (peak $p)"
    echo "default settings: channel $channel peak $p"
done

# side louder quieter preset-label
for side in "2 1 Place / Right Ear" "1 2 Place / Left Ear"; do
    read -r loud quiet label <<<"$side"
    uri=$(preset_uri "$label")
    [ -n "$uri" ] || die "the bundle has no preset \"$label\""
    echo "preset $uri" >&3
    sleep 1 # the source glides to its new place
    record "$loud" 2
    pl=$(peak "$loud" "$loud")
    pq=$(peak "$loud" "$quiet")
    echo "$label: channel $loud peak $pl, channel $quiet peak $pq"
    awk -v a="$pl" -v b="$pq" 'BEGIN { exit !(a > 1.4 * b && a > 0.05) }' \
        || die "after \"$label\" channel $loud is not clearly louder than channel $quiet"
done
# difference NAME: the largest difference between the two output channels.
difference() { sox "$T/$1.wav" -n remix 1,2v-1 stat 2>&1 | awk '/Maximum amplitude/ {print $3}'; }

# The host disables the plug-in: the output is the dry click, alike on both sides.
echo "set enabled 0" >&3
sleep 0.5
record hostoff 2
p=$(peak hostoff 1)
d=$(difference hostoff)
echo "host enable off: channel 1 peak $p, largest difference between the channels $d"
awk -v p="$p" -v d="$d" 'BEGIN { exit !(p > 0.05 && d < 0.001) }' \
    || die "with the host's enable off the output is not the dry input on both sides"
# And enables it again: the last preset (left ear) is heard again.
echo "set enabled 1" >&3
sleep 0.5
record hoston 2
pl=$(peak hoston 1)
pr=$(peak hoston 2)
echo "host enable on: channel 1 peak $pl, channel 2 peak $pr"
awk -v a="$pl" -v b="$pr" 'BEGIN { exit !(a > 1.4 * b && a > 0.05) }' \
    || die "with the host's enable back on the effect did not return"
echo "jalv_run: jalv ran $URI on a JACK dummy server; audio passed and followed its presets"
