#!/usr/bin/env bash
# Ardour, headless (ardour7-lua on its dummy backend), loads the built VST3 into an audio track,
# sets parameters and reads the track's meters.
# Usage: ardour_load.sh PATH/TO/GyrelleAurolen.vst3 [Label=normalised ... [--then Label=normalised ...]]
# The settings are applied in stages ("--then" starts the next one); after each stage the track's
# meters are read and printed as "METER <left dB> <right dB>" (the post-fader peak meter, before
# the panner), one line per stage in order, so callers can compare them. Without settings it
# holds the source still in front, then turns Output down to 0.25 (-12 dB) and checks that the
# meters drop by that much.
# Environment passed on to the session: AUROLEN_INPUTS, AUROLEN_SIGNAL, AUROLEN_SETTLE.
set -u
BUNDLE=$(cd "$1" && pwd)
shift
own_stages=0
if [ $# -eq 0 ]; then
    set -- Orbit=0 Room=0 Direction=0.5 --then Output=0.25
    own_stages=1
fi
stages=()
current=""
for arg in "$@"; do
    if [ "$arg" = "--then" ]; then
        stages+=("$current")
        current=""
    else
        current=${current:+$current;}$arg
    fi
done
stages+=("$current")
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A private home: Ardour finds the plug-in in ~/.vst3 and keeps its scan cache and config there.
export HOME=$T/home XDG_CONFIG_HOME=$T/home/.config XDG_CACHE_HOME=$T/home/.cache
mkdir -p "$HOME/.vst3"
cp -r "$BUNDLE" "$HOME/.vst3/"
BUNDLE_COPY=$HOME/.vst3/$(basename "$BUNDLE")
# Ardour takes a scan made in the same second as the plug-in file for an outdated one.
find "$BUNDLE_COPY" -exec touch -h -d "2 minutes ago" {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -f "$BUNDLE_COPY" >"$T/scan.log" 2>&1 \
    || { cat "$T/scan.log"; fail "ardour-vst3-scanner could not scan the VST3"; exit 1; }

params=$(IFS='|'; echo "${stages[*]}")
AUROLEN_SESSION_DIR=$T/session AUROLEN_PARAMS=$params \
    timeout 90 ardour7-lua "$(dirname "$0")/ardour_load.lua" >"$T/lua.log" 2>&1
grep -E "^(PLUGIN|PARAMETER|SET|METER|ACTIVE|ERROR|DONE)" "$T/lua.log"
grep -q "^DONE" "$T/lua.log" || { tail -20 "$T/lua.log"; fail "the Ardour session did not finish"; }
grep -q "^ERROR" "$T/lua.log" && fail "$(grep "^ERROR" "$T/lua.log")"
grep -q "^PLUGIN	Gyrelle Aurolen	10$" "$T/lua.log" || fail "Ardour did not load Gyrelle Aurolen with ten parameters"
labels=$(awk -F'\t' '/^PARAMETER/ { printf "%s ", $3 }' "$T/lua.log")
[ "$labels" = "Direction Height Orbit Sync Room Focus Mix Input Output Bypass " ] || fail "parameters are '$labels'"
grep -q "^ACTIVE	true" "$T/lua.log" || fail "the plug-in is not active in the track"

# Defaults as the host sees them, normalised.
while read -r label expected; do
    awk -F'\t' -v l="$label" -v e="$expected" '$1 == "PARAMETER" && $3 == l { found = 1; d = $4 - e; if (d < -1e-4 || d > 1e-4) exit 1 }
        END { exit !found }' "$T/lua.log" || fail "$label does not start at $expected"
done <<'TABLE'
Direction 0.5
Height 0.307692
Orbit 0.833333
Sync 1
Room 0.25
Focus 1
Mix 1
Input 0.5
Output 0.5
Bypass 0
TABLE

# Every setting reads back as set.
awk -F'\t' '$1 == "SET" { d = $3 - $4; if (d < -1e-4 || d > 1e-4) { print "FAIL: " $2 " reads back " $4 " after " $3; bad = 1 } }
    END { exit bad }' "$T/lua.log" || failures=$((failures + 1))
settings=$(IFS=';'; echo "${stages[*]}" | tr ';' '\n' | grep -c =)
[ "$(grep -c "^SET" "$T/lua.log")" = "$settings" ] || fail "not every setting was applied"

# The track carries audio through the plug-in.
awk -F'\t' '$1 == "METER" { found++; if ($2 ~ /inf|nan/ || $3 ~ /inf|nan/ || !($2 > -60 && $3 > -60 && $2 < 6 && $3 < 6)) exit 1 }
    END { exit found != '"${#stages[@]}"' }' "$T/lua.log" \
    || fail "the track's meters show no signal: $(grep "^METER" "$T/lua.log")"

# Output at 0.25 is -12 dB: both meters drop by that, so the setting reached the audio.
if [ $own_stages = 1 ]; then
    awk -F'\t' '$1 == "METER" { n++; l[n] = $2; r[n] = $3 }
        END { dl = l[1] - l[2]; dr = r[1] - r[2]; printf "Output 0.25 lowered the meters by %.1f dB and %.1f dB\n", dl, dr
              exit !(dl > 10.5 && dl < 13.5 && dr > 10.5 && dr < 13.5) }' "$T/lua.log" \
        || fail "turning Output down to -12 dB did not lower the meters by 12 dB"
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "ardour_load: Ardour loaded the VST3, applied $(IFS='|'; echo "${stages[*]}" | sed 's/|/, then /g') and metered the track"
