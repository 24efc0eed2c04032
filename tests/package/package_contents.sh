#!/usr/bin/env bash
# The Debian package holds what a Linux user expects where they expect it: plug-ins in the
# system plug-in folders, programs on the PATH, a valid desktop entry with its icons, manual
# pages, a machine-readable copyright file, and control data with dependencies worked out by
# dpkg-shlibdeps. Usage: package_contents.sh PACKAGE.deb VERSION
set -u
DEB=$1
VERSION=$2
NAME=gyrelle-aurolen
[ -f "$DEB" ] || { echo "FAIL: $DEB is missing: run make package"; exit 1; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Control data.
field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = "$NAME" ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$VERSION" ] || fail "Version is '$(field Version)', the project's is $VERSION"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ "$(basename "$DEB")" = "${NAME}_${VERSION}_$(field Architecture).deb" ] || fail "the file is named $(basename "$DEB")"
[ "$(field Section)" = sound ] || fail "Section is '$(field Section)'"
for f in Maintainer Description Installed-Size Homepage; do
    [ -n "$(field $f)" ] || fail "no $f"
done
DEPENDS=$(field Depends)
# From dpkg-shlibdeps: versioned entries for what the ELF files link, including the C library,
# libsodium (update signatures) and libcurl (update downloads).
for lib in libc6 'libstdc\+\+6' libsodium23 libcurl3-gnutls libasound2 libfreetype6; do
    echo "$DEPENDS" | grep -Eq "(^|, )$lib \(>= [^)]+\)" || fail "Depends has no versioned $lib: $DEPENDS"
done
# The X11 libraries the window opens at run time.
for lib in libx11-6 libxext6 libxcursor1 libxinerama1 libxrender1 libxrandr2; do
    echo "$DEPENDS" | grep -Eq "(^|, )$lib( |,|$)" || fail "Depends has no $lib: $DEPENDS"
done

# Files, owners and modes.
dpkg-deb -c "$DEB" >"$T/list"
awk '$2 != "root/root" { print "FAIL: " $6 " is owned by " $2; bad = 1 } END { exit bad }' "$T/list" \
    || failures=$((failures + 1))
mode() { awk -v p="./$1" '$6 == p { print $1 }' "$T/list"; }
while read -r path wanted; do
    got=$(mode "$path")
    [ "$got" = "$wanted" ] || fail "$path: ${got:-missing}, expected $wanted"
done <<'TABLE'
usr/bin/gyrelle-aurolen -rwxr-xr-x
usr/bin/aurolen-render -rwxr-xr-x
usr/lib/vst3/GyrelleAurolen.vst3/ drwxr-xr-x
usr/lib/vst3/GyrelleAurolen.vst3/Contents/x86_64-linux/GyrelleAurolen.so -rw-r--r--
usr/lib/lv2/GyrelleAurolen.lv2/ drwxr-xr-x
usr/lib/lv2/GyrelleAurolen.lv2/libGyrelleAurolen.so -rw-r--r--
usr/lib/lv2/GyrelleAurolen.lv2/manifest.ttl -rw-r--r--
usr/lib/lv2/GyrelleAurolen.lv2/dsp.ttl -rw-r--r--
usr/share/applications/gyrelle-aurolen.desktop -rw-r--r--
usr/share/man/man1/aurolen-render.1.gz -rw-r--r--
usr/share/man/man1/gyrelle-aurolen.1.gz -rw-r--r--
usr/share/doc/gyrelle-aurolen/copyright -rw-r--r--
usr/share/doc/gyrelle-aurolen/changelog.gz -rw-r--r--
usr/share/doc/gyrelle-aurolen/THIRD-PARTY-NOTICES.txt.gz -rw-r--r--
TABLE
# Nothing outside /usr, nothing in /usr/local.
awk '$6 !~ /^\.\/(usr\/.*)?$/ || $6 ~ /^\.\/usr\/local/ { print "FAIL: stray path " $6; bad = 1 } END { exit bad }' "$T/list" \
    || failures=$((failures + 1))

dpkg-deb -x "$DEB" "$T/root"
R=$T/root
# Programs and plug-ins are stripped ELF files that find every library they link.
for elf in usr/bin/gyrelle-aurolen usr/bin/aurolen-render usr/lib/lv2/GyrelleAurolen.lv2/libGyrelleAurolen.so \
           usr/lib/vst3/GyrelleAurolen.vst3/Contents/x86_64-linux/GyrelleAurolen.so; do
    kind=$(file -b "$R/$elf")
    case $kind in *ELF*", stripped"*) ;; *) fail "$elf is not a stripped ELF file: $kind" ;; esac
    missing=$(ldd "$R/$elf" 2>&1 | grep "not found")
    [ -z "$missing" ] || fail "$elf links missing libraries: $missing"
done

# The desktop entry is valid and names the program and icon the package installs.
ENTRY=$R/usr/share/applications/$NAME.desktop
desktop-file-validate "$ENTRY" || fail "desktop-file-validate refused the desktop entry"
grep -qx "Exec=$NAME" "$ENTRY" || fail "the desktop entry does not run $NAME"
grep -qx "Icon=$NAME" "$ENTRY" || fail "the desktop entry names another icon"
sizes=""
for png in "$R"/usr/share/icons/hicolor/*/apps/$NAME.png; do
    [ -f "$png" ] || continue
    size=$(basename "$(dirname "$(dirname "$png")")")
    sizes="$sizes $size"
    # Each icon is a PNG of the size its folder names, with an alpha channel for the round corners.
    info=$(file -b "$png")
    echo "$info" | grep -q "PNG image data, ${size/x/ x }, 8-bit/color RGBA" || fail "$png is $info"
done
for size in 16x16 32x32 48x48 64x64 128x128 256x256 512x512; do
    case " $sizes " in *" $size "*) ;; *) fail "no $size icon (has$sizes)" ;; esac
done
# Drawn, not a blank tile: the ring's top is much brighter than the night round it and the
# head inside it, and the corners are transparent.
if command -v convert >/dev/null; then
    big=$R/usr/share/icons/hicolor/256x256/apps/$NAME.png
    read -r corner ring night head < <(convert "$big" -format \
        '%[fx:p{1,1}.a] %[fx:int(255*p{128,42}.intensity)] %[fx:int(255*p{128,16}.intensity)] %[fx:int(255*p{128,128}.intensity)]\n' info:)
    [ "$corner" = 0 ] || fail "the icon's corner is not transparent ($corner)"
    [ "$ring" -gt $((night + 60)) ] && [ "$ring" -gt $((head + 60)) ] \
        || fail "the icon shows no lit ring (ring $ring, night $night, head $head)"
else
    fail "convert (imagemagick) is missing"
fi

# The manual pages format without warnings.
for page in aurolen-render gyrelle-aurolen; do
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$R/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$out" ] || fail "man $page warns: $out"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$R/usr/share/man/man1/$page.1.gz" 2>/dev/null | grep -q "^NAME" \
        || fail "man $page has no NAME section"
done

# copyright is in Debian's machine-readable format and names every licence it uses.
COPYRIGHT=$R/usr/share/doc/$NAME/copyright
head -1 "$COPYRIGHT" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    || fail "copyright is not in the machine-readable format"
# Every licence a Files paragraph names has its own License paragraph with its text.
used=$(awk 'BEGIN { RS = "" } /^Files:/ { if (match($0, /\nLicense: [^\n]*/)) print substr($0, RSTART + 10, RLENGTH - 10) }' "$COPYRIGHT" | sort -u)
given=$(awk 'BEGIN { RS = "" } /^License: / { split($0, lines, "\n"); if (length(lines) > 1) print substr(lines[1], 10) }' "$COPYRIGHT" | sort -u)
[ -n "$used" ] || fail "copyright has no Files paragraphs"
for license in $used; do
    echo "$given" | grep -qxF "$license" || fail "copyright has no text for License: $license"
done
zcat "$R/usr/share/doc/$NAME/THIRD-PARTY-NOTICES.txt.gz" | head -1 | grep -q "THIRD-PARTY NOTICES" \
    || fail "the third-party notices are not shipped"
zcat "$R/usr/share/doc/$NAME/changelog.gz" | head -1 | grep -q "^$NAME ($VERSION)" || fail "the changelog names another version"

# The packaged renderer runs on its own.
"$R/usr/bin/aurolen-render" --help | grep -q "Usage: aurolen-render" || fail "aurolen-render --help does not run"

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package_contents: $(basename "$DEB") ($(du -h "$DEB" | cut -f1)) holds the plug-ins, programs, desktop entry, icons,$sizes, manual pages and copyright; Depends: $DEPENDS"
