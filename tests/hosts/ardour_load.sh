#!/usr/bin/env bash
# Ardour, headless (ardour7-lua on its dummy backend), loads the built VST3 or LV2 into audio
# tracks, sets parameters and reads the tracks' meters.
# Usage: ardour_load.sh VST3|LV2 PATH/TO/BUNDLE [Label=normalised ... [--then Label=normalised ...]]
# AUROLEN_INPUTS lists the tracks by input count ("1 2": a mono and a stereo track; default 2).
# The settings are applied to every track in stages ("--then" starts the next one); after each
# stage the meters are read and printed as "METER <inputs> <left dB> <right dB>" (the post-fader
# peak meter, before the panner), one line per track and stage in order, so callers can compare
# them. Without settings it holds the source still in front, then turns Output down to 0.25
# (-12 dB) and checks that the meters drop by that much.
# Environment passed on to the session: AUROLEN_INPUTS, AUROLEN_SIGNAL, AUROLEN_SETTLE.
set -u
FORMAT=$1
BUNDLE=$(cd "$2" && pwd)
shift 2
export AUROLEN_INPUTS=${AUROLEN_INPUTS:-2}
tracks=$(echo $AUROLEN_INPUTS | wc -w)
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

. "$(dirname "$0")/ardour_home.sh"
ardour_home "$FORMAT" "$BUNDLE" "$T/home" || exit 1

params=$(IFS='|'; echo "${stages[*]}")
AUROLEN_SESSION_DIR=$T/session AUROLEN_PARAMS=$params AUROLEN_FORMAT=$FORMAT \
    AUROLEN_LUA_DIR=$(cd "$(dirname "$0")" && pwd) timeout 90 ardour7-lua "$(dirname "$0")/ardour_load.lua" >"$T/lua.log" 2>&1
grep -E "^(PLUGIN|IO|PARAMETER|SET|METER|ACTIVE|ERROR|DONE)" "$T/lua.log"
grep -q "^DONE" "$T/lua.log" || { tail -20 "$T/lua.log"; fail "the Ardour session did not finish"; }
grep -q "^ERROR" "$T/lua.log" && fail "$(grep "^ERROR" "$T/lua.log")"
[ "$(grep -c "^PLUGIN	[0-9]*	Gyrelle Aurolen	10$" "$T/lua.log")" = "$tracks" ] \
    || fail "Ardour did not load Gyrelle Aurolen with ten parameters on every track"
for n in $AUROLEN_INPUTS; do
    grep -q "^IO	$n	$n	2$" "$T/lua.log" || fail "the plug-in on the $n-input track does not run $n in, 2 out"
done
[ "$(grep -c "^ACTIVE	[0-9]*	true" "$T/lua.log")" = "$tracks" ] || fail "the plug-in is not active in every track"

# Defaults as the host sees them, normalised. Ardour 7's controls for LV2 patch properties show
# only what the host itself set (they start at 0 and do not follow the plug-in's announcements),
# so only the VST3's are compared.
[ "$FORMAT" = VST3 ] && while read -r label expected; do
    awk -F'\t' -v l="$label" -v e="$expected" -v n="$tracks" '$1 == "PARAMETER" && $3 == l { found++; d = $4 - e; if (d < -1e-4 || d > 1e-4) bad = 1 }
        END { exit bad || found != n }' "$T/lua.log" || fail "$label does not start at $expected"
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
awk -F'\t' '$1 == "SET" { d = $4 - $5; if (d < -1e-4 || d > 1e-4) { print "FAIL: " $3 " reads back " $5 " after " $4 " on the " $2 "-input track"; bad = 1 } }
    END { exit bad }' "$T/lua.log" || failures=$((failures + 1))
settings=$(IFS=';'; echo "${stages[*]}" | tr ';' '\n' | grep -c =)
[ "$(grep -c "^SET" "$T/lua.log")" = "$((settings * tracks))" ] || fail "not every setting was applied"

# Every track carries audio through the plug-in on both channels, after every stage. (A failed
# reading only sets a flag: awk's END would replace an exit status given in the main rule.)
awk -F'\t' -v n="$((${#stages[@]} * tracks))" '$1 == "METER" { found++; if ($3 ~ /inf|nan/ || $4 ~ /inf|nan/ || !($3 > -60 && $4 > -60 && $3 < 6 && $4 < 6)) bad = 1 }
    END { exit bad || found != n }' "$T/lua.log" \
    || fail "the tracks' meters show no signal: $(grep "^METER" "$T/lua.log" | tr '\n\t' '; ')"

# Output at 0.25 is -12 dB: both meters drop by that, so the setting reached the audio.
if [ $own_stages = 1 ]; then
    for n in $AUROLEN_INPUTS; do
        awk -F'\t' -v t="$n" '$1 == "METER" && $2 == t { k++; l[k] = $3; r[k] = $4 }
            END { dl = l[1] - l[2]; dr = r[1] - r[2]; printf "%s-input track: Output 0.25 lowered the meters by %.1f dB and %.1f dB\n", t, dl, dr
                  exit !(dl > 10.5 && dl < 13.5 && dr > 10.5 && dr < 13.5) }' "$T/lua.log" \
            || fail "turning Output down to -12 dB did not lower the $n-input track's meters by 12 dB"
    done
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "ardour_load: Ardour loaded the $FORMAT on tracks with $AUROLEN_INPUTS inputs, applied $(IFS='|'; echo "${stages[*]}" | sed 's/|/, then /g') and metered them"
