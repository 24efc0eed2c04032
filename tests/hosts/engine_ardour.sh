#!/usr/bin/env bash
# Loads the VST3 in Ardour (headless, dummy backend, white noise on the inputs) with the
# source held still at DIRECTION +90 and -90, no orbit and no room, and compares the meters.
# Usage: engine_ardour.sh PATH/TO/GyrelleAurolen.vst3
set -u
BUNDLE=$1
HERE=$(dirname "$0")
failures=0

# Normalised DIRECTION: -180..180 degrees maps to 0..1.
meters() {
    AUROLEN_SIGNAL="Uniform White Noise" AUROLEN_SETTLE=2 bash "$HERE/ardour_load.sh" "$BUNDLE" \
        "Direction=$1" "Orbit=0" "Room=0" | awk -F'\t' '$1 == "METER" { print $2, $3 }'
}

check() {
    local name=$1 setting=$2 louder=$3
    read -r left right <<<"$(meters "$setting")"
    if [ -z "${left:-}" ] || [ -z "${right:-}" ]; then
        echo "FAIL: $name: Ardour gave no meter reading"
        failures=$((failures + 1))
        return
    fi
    echo "$name: left $left dB, right $right dB"
    if ! awk -v l="$left" -v r="$right" -v side="$louder" \
        'BEGIN { d = (side == "right") ? r - l : l - r; exit !(d > 6 && l > -80 && r > -80) }'; then
        echo "FAIL: $name: the $louder meter is not at least 6 dB louder"
        failures=$((failures + 1))
    fi
}

check "DIRECTION +90" 0.75 right
check "DIRECTION -90" 0.25 left

[ $failures -eq 0 ] || exit 1
echo "engine_ardour: +90 is louder on the right, -90 on the left"
