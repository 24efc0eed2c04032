#!/usr/bin/env bash
# The plug-ins as the package installs them load in real hosts: the package is unpacked with
# dpkg-deb into a temporary root, lilv (lv2ls, lv2info with LV2_PATH at its /usr/lib/lv2) reads
# the LV2, Ardour's headless session scans a VST3 folder holding the unpacked bundle and plays
# through it, and the unpacked renderer renders a file. Usage: package_hosts.sh PACKAGE.deb
set -u
DEB=$1
HOSTS=$(cd "$(dirname "$0")/../hosts" && pwd)
[ -f "$DEB" ] || { echo "FAIL: $DEB is missing: run make package"; exit 1; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

dpkg-deb -x "$DEB" "$T/root"
R=$T/root

bash "$HOSTS/lv2_metadata.sh" "$R/usr/lib/lv2/GyrelleAurolen.lv2" || fail "lilv could not read the packaged LV2"
if command -v ardour7-lua >/dev/null && [ -x /usr/lib/ardour7/ardour-vst3-scanner ]; then
    bash "$HOSTS/ardour_load.sh" VST3 "$R/usr/lib/vst3/GyrelleAurolen.vst3" || fail "Ardour could not run the packaged VST3"
else
    fail "ardour7-lua is not installed (scripts/setup.sh installs it)"
fi

# A second of noise, rendered to the right by the packaged renderer: the right side is louder.
sox -n -r 48000 -c 1 -b 16 "$T/in.wav" synth 1 pinknoise vol 0.3 2>/dev/null || fail "sox could not make the input"
if "$R/usr/bin/aurolen-render" "$T/in.wav" "$T/out.wav" --orbit Off --direction "90 RIGHT" --room 0 >"$T/render.log" 2>&1; then
    left=$(sox "$T/out.wav" -n remix 1 stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
    right=$(sox "$T/out.wav" -n remix 2 stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
    awk -v l="$left" -v r="$right" 'BEGIN { exit !(r > 1.5 * l) }' \
        || fail "the packaged renderer did not place the sound to the right (left RMS $left, right RMS $right)"
else
    fail "the packaged aurolen-render failed: $(cat "$T/render.log")"
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package_hosts: the unpacked LV2 lists in lilv, the unpacked VST3 plays in Ardour, the unpacked renderer places sound"
