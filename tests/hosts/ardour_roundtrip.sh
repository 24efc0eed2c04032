#!/usr/bin/env bash
# A project round trip in Ardour: one ardour7-lua process makes a session whose plug-in holds a
# state away from the defaults (several parameters, slot B active with A stored, a MIDI mapping;
# loaded as a preset), turns two more controls through the host, meters the track and saves;
# a second process reopens the session, meters it and saves again. Both saved states must hold
# the same parameters, slot and mapping, and the meters must agree.
# Usage: ardour_roundtrip.sh VST3|LV2 PATH/TO/BUNDLE
set -u
FORMAT=$1
BUNDLE=$(cd "$2" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
URI=https://orvane.audio/plugins/aurolen
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

export HOME=$T/home XDG_CONFIG_HOME=$T/home/.config XDG_CACHE_HOME=$T/home/.cache
case $FORMAT in
VST3)
    mkdir -p "$HOME/.vst3"
    cp -r "$BUNDLE" "$HOME/.vst3/"
    copy=$HOME/.vst3/$(basename "$BUNDLE")
    find "$copy" -exec touch -h -d "2 minutes ago" {} +
    LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -f "$copy" >"$T/scan.log" 2>&1 \
        || { cat "$T/scan.log"; echo "FAIL: ardour-vst3-scanner could not scan the VST3"; exit 1; }
    # The preset file names the plug-in's class, as the scan found it.
    uid=$(grep -rho 'uid="[0-9A-F]\{32\}"' "$XDG_CACHE_HOME" | head -n1 | cut -d'"' -f2)
    [ -n "$uid" ] || { echo "FAIL: the VST3 scan gave no class ID"; exit 1; }
    python3 "$HERE/plugin_state.py" vstpreset "$uid" "$HOME/.vst3/presets/Orvane/Gyrelle Aurolen/Roundtrip.vstpreset"
    ;;
LV2)
    mkdir -p "$HOME/.lv2"
    cp -r "$BUNDLE" "$HOME/.lv2/"
    python3 "$HERE/plugin_state.py" lv2preset "$URI" "$HOME/.lv2/aurolen-roundtrip.lv2"
    export LV2_PATH=$HOME/.lv2:/usr/lib/lv2
    ;;
*)
    echo "FAIL: unknown format $FORMAT"
    exit 1
    ;;
esac

# run MODE: one ardour7-lua process; its lines go to $T/MODE.log.
run() {
    AUROLEN_MODE=$1 AUROLEN_SESSION_DIR=$T/session AUROLEN_FORMAT=$FORMAT \
        timeout 90 ardour7-lua "$HERE/ardour_roundtrip.lua" >"$T/$1.log" 2>&1
    grep -E "^(PRESET|SET|PARAMETER|METER|ERROR|DONE)" "$T/$1.log" | sed "s/^/$1: /"
    grep -q "^DONE" "$T/$1.log" || { tail -20 "$T/$1.log"; fail "the $1 session did not finish"; }
    grep -q "^ERROR" "$T/$1.log" && fail "$1: $(grep "^ERROR" "$T/$1.log")"
    python3 "$HERE/plugin_state.py" session "$FORMAT" "$T/session" >"$T/$1.state" 2>"$T/$1.err" \
        || fail "$1: $(cat "$T/$1.err")"
}

run create
# What the first save must hold: the preset's state with the two controls turned by the host
# (Room 0.5 is 50 %, Input 0.25 is -12 dB).
python3 "$HERE/plugin_state.py" expected \
    | sed -e 's/^param room .*/param room 0.5000/' -e 's/^param input .*/param input -12.0000/' | sort >"$T/expected.state"
if ! diff -u "$T/expected.state" "$T/create.state"; then
    fail "the first saved state is not the preset's with the host's two changes"
fi

run reopen
if ! diff -u "$T/create.state" "$T/reopen.state"; then
    fail "the reopened session saved a different state"
fi
grep -q "^active B$" "$T/reopen.state" && grep -q "^map 2 21 height$" "$T/reopen.state" \
    || fail "slot B or the MIDI mapping did not come back"

# The same settings sound the same: each meter within 1 dB of the first session's.
meters=$(awk -F'\t' '$1 == "METER" { print $2, $3 }' "$T/create.log" "$T/reopen.log" | tr '\n' ' ')
echo "meters (left, right; created, then reopened): $meters"
awk -v m="$meters" 'BEGIN { n = split(m, v, " "); if (n != 4) exit 1
    for (i = 1; i <= 4; i++) if (v[i] !~ /^-?[0-9.]+$/ || v[i] < -60) exit 1
    d1 = v[1] - v[3]; d2 = v[2] - v[4]; exit !(d1 < 1 && d1 > -1 && d2 < 1 && d2 > -1) }' \
    || fail "the reopened session does not sound like the saved one"

# The host's own controls: VST3 controls follow the plug-in; Ardour's LV2 property controls
# show only what the host itself set, so they are printed, not compared.
if [ "$FORMAT" = VST3 ]; then
    a=$(awk -F'\t' '$1 == "PARAMETER" { printf "%s %.4f\n", $2, $3 }' "$T/create.log")
    b=$(awk -F'\t' '$1 == "PARAMETER" { printf "%s %.4f\n", $2, $3 }' "$T/reopen.log")
    [ -n "$a" ] && [ "$a" = "$b" ] || fail "the host's controls differ after reopening: '$a' then '$b'"
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "ardour_roundtrip: the $FORMAT's parameters, slot B, MIDI mapping and sound survived saving and reopening"
