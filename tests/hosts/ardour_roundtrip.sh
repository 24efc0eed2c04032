#!/usr/bin/env bash
# A project round trip in Ardour. One ardour7-lua process makes a session, turns four controls
# through the host (DIRECTION -90, ORBIT off, ROOM 50 %, INPUT -12 dB), meters the track and saves. The saved
# plug-in state then gets what only the plug-in's own window sets (slot B active with A stored,
# a MIDI mapping), as a user would have left it. A second process reopens the session, meters it
# and saves again: the state must come back whole and the meters must agree.
# Usage: ardour_roundtrip.sh VST3|LV2 PATH/TO/BUNDLE
set -u
FORMAT=$1
BUNDLE=$(cd "$2" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

. "$HERE/ardour_home.sh"
ardour_home "$FORMAT" "$BUNDLE" "$T/home" || exit 1

# run MODE: one ardour7-lua process, its lines in $T/MODE.log.
run() {
    AUROLEN_MODE=$1 AUROLEN_SESSION_DIR=$T/session AUROLEN_FORMAT=$FORMAT AUROLEN_LUA_DIR=$HERE \
        timeout 90 ardour7-lua "$HERE/ardour_roundtrip.lua" >"$T/$1.log" 2>&1
    grep -E "^(SET|PARAMETER|METER|ERROR|DONE|Error)" "$T/$1.log" | sed "s/^/$1: /"
    grep -q "^DONE" "$T/$1.log" || { tail -20 "$T/$1.log"; fail "the $1 session did not finish"; }
    grep -q "^ERROR" "$T/$1.log" && fail "$1: $(grep "^ERROR" "$T/$1.log")"
}

run create
python3 "$HERE/plugin_state.py" extend "$FORMAT" "$T/session" >"$T/saved.state" 2>"$T/state.err" \
    || { cat "$T/state.err"; fail "the saved session holds no plug-in state"; }
# The host's changes reached the plug-in's saved state.
for fact in "param direction -90.0000" "param orbit 0.0000" "param room 0.5000" "param input -12.0000"; do
    grep -qx "$fact" "$T/saved.state" || fail "the first save lacks '$fact'"
done

run reopen
python3 "$HERE/plugin_state.py" session "$FORMAT" "$T/session" >"$T/reopened.state" 2>"$T/state.err" \
    || { cat "$T/state.err"; fail "the reopened session saved no plug-in state"; }
diff -u "$T/saved.state" "$T/reopened.state" || fail "the reopened session saved a different state"
grep -q "^active B$" "$T/reopened.state" && grep -q "^map 2 21 height$" "$T/reopened.state" \
    && grep -q "^other direction 0.7500$" "$T/reopened.state" \
    || fail "slot B, slot A's stored settings or the MIDI mapping did not come back"

# The same settings sound the same: each meter within 1 dB of the first session's.
meters=$(awk -F'\t' '$1 == "METER" { print $2, $3 }' "$T/create.log" "$T/reopen.log" | tr '\n' ' ')
echo "meters (left, right; created, then reopened): $meters"
awk -v m="$meters" 'BEGIN { n = split(m, v, " "); if (n != 4) exit 1
    for (i = 1; i <= 4; i++) if (v[i] !~ /^-?[0-9.]+$/ || v[i] < -60) exit 1
    d1 = v[1] - v[3]; d2 = v[2] - v[4]; exit !(d1 < 1 && d1 > -1 && d2 < 1 && d2 > -1 && v[1] > v[2] + 6) }' \
    || fail "the reopened session does not sound like the saved one (left louder at -90)"

# The host's own controls: the VST3's follow the plug-in and must read the same after reopening;
# Ardour 7's controls for LV2 patch properties hold only what the host itself set.
if [ "$FORMAT" = VST3 ]; then
    a=$(awk -F'\t' '$1 == "PARAMETER" { printf "%s %.4f;", $2, $3 }' "$T/create.log")
    b=$(awk -F'\t' '$1 == "PARAMETER" { printf "%s %.4f;", $2, $3 }' "$T/reopen.log")
    [ -n "$a" ] && [ "$a" = "$b" ] || fail "the host's controls differ after reopening: '$a' then '$b'"
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "ardour_roundtrip: the $FORMAT's parameters, slot B, MIDI mapping and sound survived saving and reopening"
