#!/usr/bin/env bash
# lilv sees the built LV2 bundle, and its metadata carries the ten parameters with their
# names, ranges and defaults. Usage: lv2_metadata.sh PATH/TO/GyrelleAurolen.lv2
set -u
BUNDLE=$1
URI=https://orvane.audio/plugins/aurolen
LV2_DIR=$(cd "$(dirname "$BUNDLE")" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

listed=$(LV2_PATH=$LV2_DIR timeout 60 lv2ls)
echo "$listed" | grep -qx "$URI" || fail "lv2ls does not list $URI (it lists: $listed)"

info=$(LV2_PATH=$LV2_DIR timeout 60 lv2info "$URI" 2>&1) || fail "lv2info failed: $info"
echo "$info" | grep -q "Name: *Gyrelle Aurolen" || fail "lv2info shows no name"
echo "$info" | grep -q "Author: *Orvane" || fail "lv2info shows no author"
for port in audio_in_1 audio_in_2 audio_out_1 audio_out_2; do
    echo "$info" | grep -q "Symbol: *$port\$" || fail "no port $port"
done
for preset in "Init" "Orbit / Slow Circle" "Place / Left Ear" "Speakers / Plain Auto Pan"; do
    echo "$info" | grep -qF "$preset" || fail "lv2info lists no preset $preset"
done
presets=$(echo "$info" | sed -n '/Presets:/,/Port 0:/p' | grep -c " / \|Init")
[ "$presets" = 15 ] || fail "lv2info lists $presets presets, expected 15"

# The parameters are patch properties: one lv2:Parameter block each, all writable.
ttl="$BUNDLE/dsp.ttl"
[ -f "$ttl" ] || { fail "no $ttl"; exit 1; }
# id label minimum maximum default
while read -r id label minimum maximum default; do
    block=$(awk -v subject="plug:$id" '$1 == subject { on = 1 } on { print } on && /\.$/ { exit }' "$ttl")
    [ -n "$block" ] || { fail "no parameter plug:$id"; continue; }
    echo "$block" | grep -q "a lv2:Parameter" || fail "plug:$id is not an lv2:Parameter"
    echo "$block" | grep -q "rdfs:label \"$label\"" || fail "plug:$id label is not $label"
    echo "$block" | grep -Eq "lv2:minimum $minimum[ ;.	]*\$" || fail "plug:$id minimum is not $minimum"
    echo "$block" | grep -Eq "lv2:maximum $maximum[ ;.	]*\$" || fail "plug:$id maximum is not $maximum"
    echo "$block" | grep -Eq "lv2:default $default[ ;.	]*\$" || fail "plug:$id default is not $default"
done <<'TABLE'
direction Direction -180 180 0
height Height -40 90 0
orbit Orbit 0 6 5
sync Sync 0 1 1
room Room 0 1 0.25
focus Focus 0 1 1
mix Mix 0 1 1
input Input -24 24 0
output Output -24 24 0
bypass Bypass 0 1 0
TABLE

# Scale points carry the parameter's own values (a choice's index), as its minimum and maximum
# do, so a host's menu maps each name to its choice. (lv2info lists scale points of ports only;
# these are parameters, so their Turtle is read.)
# scale_points ID: "label=value" per scale point, in order.
scale_points() {
    awk -v subject="plug:$1" '$1 == subject { on = 1 } on && /rdfs:label/ && seen { sub(/.*rdfs:label "/, ""); sub(/" ;.*/, ""); label = $0 }
        on && /lv2:scalePoint/ { seen = 1 } on && seen && /rdf:value/ { printf "%s=%s;", label, $2 } on && /\] \.$/ { exit }' "$ttl"
}
expected_orbit="Off=0;1/4 bar=1;1/2 bar=2;1 bar=3;2 bars=4;4 bars=5;8 bars=6;"
[ "$(scale_points orbit)" = "$expected_orbit" ] || fail "orbit's scale points are '$(scale_points orbit)', expected '$expected_orbit'"
for id in sync bypass; do
    points=$(scale_points $id)
    echo "$points" | grep -Eq '^[^=;]+=0;[^=;]+=1;$' || fail "$id's scale points are '$points', expected the values 0 and 1"
done
echo "scale points: orbit $(scale_points orbit) sync $(scale_points sync) bypass $(scale_points bypass)"

writable=$(awk '/patch:writable/ { on = 1; next } on && /patch:readable/ { exit } on' "$ttl" | grep -o "plug:[a-z]*" | tr '\n' ' ')
[ "$writable" = "plug:direction plug:height plug:orbit plug:sync plug:room plug:focus plug:mix plug:input plug:output plug:bypass " ] \
    || fail "writable parameters are '$writable'"

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "lv2_metadata: $URI lists with its ten parameters and fifteen presets"
