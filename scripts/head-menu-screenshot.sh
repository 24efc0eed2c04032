#!/usr/bin/env bash
# Takes the README's picture of the settings menu: the Standalone under Xvfb, Debian's KEMAR SOFA
# file loaded as the head from the menu's recent files, then the menu opened again.
#   head-menu-screenshot.sh <GyrelleAurolen binary> <png>
# Run it under flock /tmp/aurolen-hosts.lock like the window tests.
set -euo pipefail
app=$1
out=$2
kemar=/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/xvfb.sh"
start_xvfb 1600x900x24 "$work" || exit 1
xvfb_pid=$XVFB_PID
export HOME="$work/home"
mkdir -p "$HOME/.config/Orvane"
cat >"$HOME/.config/Orvane/Aurolen.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="windowScale" val="1"/>
  <VALUE name="recentHeads" val="$kemar"/>
</PROPERTIES>
XML
probe="$work/probe.txt"
export AUROLEN_EDITOR_PROBE="$probe"
"$app" >"$work/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 600); do grep -qs '^screen=' "$probe" && break; sleep 0.05; done
xdotool search --sync --onlyvisible --name "Gyrelle Aurolen" >/dev/null
sleep 1
IFS=, read -r ex ey <<<"$(sed -n 's/^screen=//p' "$probe" | tr -d '\r')"

# Settings key, then down the menu to the recent file: Window size, Head: Built-in, Load SOFA file, the file.
xdotool mousemove $((ex + 890)) $((ey + 20)) click 1
sleep 0.6
xdotool key Down Down Down Down Return
sleep 3
xdotool mousemove $((ex + 890)) $((ey + 20)) click 1
sleep 1
import -window root "$work/root.png"
convert "$work/root.png" -crop "1148x600+${ex}+${ey}" +repage "$out"
echo "wrote $out"
