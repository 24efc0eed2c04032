#!/bin/sh
# JUCE writes an LV2 parameter's scale points as normalised values (0 .. 1) while its minimum and
# maximum are in the parameter's own units, so a host's menu would map ORBIT's names to the wrong
# values. Rewrites each scale point in its parameter's units. The parameters with scale points
# are choices and switches, which step through whole numbers. Runs right after JUCE's helper has
# written the file (a second run would scale the values again).
# Usage: lv2-scale-points.sh PATH/TO/dsp.ttl
set -eu
ttl=$1
awk '
    /^plug:/ { minimum = ""; maximum = "" }
    $1 == "lv2:minimum" { minimum = $2 + 0 }
    $1 == "lv2:maximum" { maximum = $2 + 0 }
    $1 == "rdf:value" && minimum != "" && maximum != "" {
        v = minimum + $2 * (maximum - minimum)
        sub(/rdf:value [^ ;]+/, sprintf("rdf:value %d", v < 0 ? v - 0.5 : v + 0.5))
    }
    { print }
' "$ttl" >"$ttl.tmp"
mv "$ttl.tmp" "$ttl"
