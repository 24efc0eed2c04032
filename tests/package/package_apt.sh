#!/usr/bin/env bash
# A real installation, only where the machine is a throwaway one (CI=true) and we are root:
# apt-get installs the package, the plug-ins are in the system folders and load from there in
# lilv, jalv and Ardour, aurolen-render runs from /usr/bin; then apt-get removes it and nothing
# of it is left. Anywhere else the test is skipped (exit 77).
# Usage: package_apt.sh PACKAGE.deb
set -u
DEB=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
NAME=gyrelle-aurolen
HOSTS=$(cd "$(dirname "$0")/../hosts" && pwd)
if [ "${CI:-}" != true ] || [ "$(id -u)" -ne 0 ]; then
    echo "package_apt: skipped: installs into /usr, so it runs only as root with CI=true"
    exit 77
fi
[ -f "$DEB" ] || { echo "FAIL: $DEB is missing: run make package"; exit 1; }
installed() { dpkg-query -W -f='${Status}' "$NAME" 2>/dev/null | grep -q "install ok installed"; }
if installed; then
    echo "FAIL: $NAME is already installed; this test would remove someone's copy"
    exit 1
fi
T=$(mktemp -d)
apt() { DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@"; }
# However the test ends, even half way through an installation, the system is left without it.
known() { dpkg-query -W "$NAME" >/dev/null 2>&1; }
trap 'known && dpkg --purge --force-remove-reinstreq "$NAME" >/dev/null 2>&1; rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

dpkg-deb -c "$DEB" | awk '{ print substr($6, 2) }' | sed 's|/$||' >"$T/paths"
apt install "$DEB" >"$T/install.log" 2>&1 || { cat "$T/install.log"; echo "FAIL: apt-get install failed"; exit 1; }
installed || fail "dpkg does not list $NAME as installed"

[ -f /usr/lib/lv2/GyrelleAurolen.lv2/manifest.ttl ] || fail "no LV2 bundle in /usr/lib/lv2"
[ -f /usr/lib/vst3/GyrelleAurolen.vst3/Contents/x86_64-linux/GyrelleAurolen.so ] || fail "no VST3 bundle in /usr/lib/vst3"
[ "$(command -v aurolen-render)" = /usr/bin/aurolen-render ] || fail "aurolen-render is not /usr/bin/aurolen-render on the PATH"
(cd / && aurolen-render --help) | grep -q "Usage: aurolen-render" || fail "aurolen-render --help does not run from /usr/bin"
[ -x /usr/bin/gyrelle-aurolen ] || fail "no /usr/bin/gyrelle-aurolen"

# Loaded from the system folders.
bash "$HOSTS/lv2_metadata.sh" /usr/lib/lv2/GyrelleAurolen.lv2 || fail "lilv could not read /usr/lib/lv2/GyrelleAurolen.lv2"
bash "$HOSTS/jalv_run.sh" /usr/lib/lv2/GyrelleAurolen.lv2 || fail "jalv could not run /usr/lib/lv2/GyrelleAurolen.lv2"
# Ardour with a home of its own holding no plug-ins: the only copy it can find is the system one.
ardour_from_system() {
    local home=$T/home
    mkdir -p "$home"
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache LD_LIBRARY_PATH=/usr/lib/ardour7 \
        timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -f /usr/lib/vst3/GyrelleAurolen.vst3 >"$T/scan.log" 2>&1 \
        || { cat "$T/scan.log"; return 1; }
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache AUROLEN_SESSION_DIR=$T/session AUROLEN_LUA_DIR=$HOSTS \
        AUROLEN_PARAMS="Output=0.25" timeout 90 ardour7-lua "$HOSTS/ardour_load.lua" >"$T/ardour.log" 2>&1
    grep -E "^(PLUGIN|METER|ERROR|DONE)" "$T/ardour.log"
    grep -q "^PLUGIN	2	Gyrelle Aurolen	10$" "$T/ardour.log" && grep -q "^DONE" "$T/ardour.log" \
        && ! grep -q "^ERROR" "$T/ardour.log" && [ ! -e "$home/.vst3" ]
}
ardour_from_system || fail "Ardour could not load /usr/lib/vst3/GyrelleAurolen.vst3"

apt remove "$NAME" >"$T/remove.log" 2>&1 || { cat "$T/remove.log"; fail "apt-get remove failed"; }
installed && fail "$NAME is still installed after apt-get remove"
status=$(dpkg-query -W -f='${db:Status-Status}' "$NAME" 2>/dev/null)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "dpkg still records $NAME as '$status'"
# Every file of the package is gone, and so is every folder only it had.
while read -r path; do
    [ -n "$path" ] || continue
    case $path in
        /usr/lib/vst3/GyrelleAurolen.vst3*|/usr/lib/lv2/GyrelleAurolen.lv2*|/usr/share/doc/$NAME*) [ ! -e "$path" ] || fail "left behind: $path" ;;
        *) [ -d "$path" ] || [ ! -e "$path" ] || fail "left behind: $path" ;;
    esac
done <"$T/paths"

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package_apt: apt-get installed $(basename "$DEB"), lilv, jalv and Ardour loaded it from /usr/lib, aurolen-render ran from /usr/bin, apt-get removed it without a trace"
