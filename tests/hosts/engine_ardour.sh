#!/usr/bin/env bash
# Loads the plug-in in Ardour (headless, dummy backend, white noise on the inputs) on a mono and
# a stereo track, with the source held still at DIRECTION +90 and then -90, no orbit and no room,
# and compares each track's meters.
# Usage: engine_ardour.sh VST3|LV2 PATH/TO/BUNDLE
set -u
FORMAT=$1
BUNDLE=$2
HERE=$(dirname "$0")
failures=0

# Normalised DIRECTION: -180..180 degrees maps to 0..1, so +90 is 0.75 and -90 is 0.25.
out=$(AUROLEN_INPUTS="1 2" AUROLEN_SIGNAL="Uniform White Noise" AUROLEN_SETTLE=2 \
      bash "$HERE/ardour_load.sh" "$FORMAT" "$BUNDLE" Direction=0.75 Orbit=0 Room=0 --then Direction=0.25)
status=$?
echo "$out"
[ $status -eq 0 ] || failures=$((failures + 1))

# check TRACK STAGE NAME LOUDER: the louder side's meter is at least 6 dB above the other's.
check() {
    local track=$1 stage=$2 name=$3 louder=$4 left right
    read -r left right <<<"$(echo "$out" | awk -F'\t' -v t="$track" -v s="$stage" \
        '$1 == "METER" && $2 == t && ++k == s { print $3, $4 }')"
    if [ -z "${left:-}" ] || [ -z "${right:-}" ]; then
        echo "FAIL: $FORMAT, $track-input track, $name: Ardour gave no meter reading"
        failures=$((failures + 1))
        return
    fi
    echo "$FORMAT, $track-input track, $name: left $left dB, right $right dB"
    if ! awk -v l="$left" -v r="$right" -v side="$louder" \
        'BEGIN { d = (side == "right") ? r - l : l - r; exit !(d > 6 && l > -80 && r > -80) }'; then
        echo "FAIL: $FORMAT, $track-input track, $name: the $louder meter is not at least 6 dB louder"
        failures=$((failures + 1))
    fi
}

for track in 1 2; do
    check $track 1 "DIRECTION +90" right
    check $track 2 "DIRECTION -90" left
done

[ $failures -eq 0 ] || exit 1
echo "engine_ardour: on mono and stereo tracks the $FORMAT is louder on the right at +90, on the left at -90"
