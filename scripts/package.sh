#!/usr/bin/env bash
# Makes the Debian package gyrelle-aurolen_<version>_<arch>.deb from a Release build folder:
#   VST3 -> /usr/lib/vst3   LV2 -> /usr/lib/lv2   Standalone, aurolen-render -> /usr/bin
# plus the desktop entry, icons, manual pages and copyright, then checks it with lintian.
# Usage: scripts/package.sh BUILD_DIR OUT_DIR
set -euo pipefail

BUILD=${1:?usage: scripts/package.sh BUILD_DIR OUT_DIR}
OUT=${2:?usage: scripts/package.sh BUILD_DIR OUT_DIR}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PACKAGING=$ROOT/packaging
NAME=gyrelle-aurolen
MAINTAINER=${AUROLEN_MAINTAINER:-"Orvane <packages@orvane.audio>"}

die() { echo "package: $*" >&2; exit 1; }
[ -f "$BUILD/CMakeCache.txt" ] || die "no build folder $BUILD; build first (make release)."
BUILD=$(cd "$BUILD" && pwd)
cache() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }

VERSION=$(cache CMAKE_PROJECT_VERSION)
CONFIG=$(cache CMAKE_BUILD_TYPE)
[ -n "$VERSION" ] || die "the build folder records no project version."
ARCH=$(dpkg --print-architecture)
ARTEFACTS=$BUILD/Aurolen_artefacts/$CONFIG
for built in "$ARTEFACTS/VST3/GyrelleAurolen.vst3" "$ARTEFACTS/LV2/GyrelleAurolen.lv2" \
             "$ARTEFACTS/Standalone/GyrelleAurolen" "$BUILD/tools/aurolen-render/aurolen-render" \
             "$BUILD/tools/artwork/aurolen-artwork"; do
    [ -e "$built" ] || die "$built was not built; run make package."
done
[ "$CONFIG" = Release ] || echo "package: note: built from a $CONFIG build, not Release."

# A package from a tree with uncommitted changes is not the commit it names; say so.
if git -C "$ROOT" rev-parse --git-dir >/dev/null 2>&1; then
    COMMIT=$(git -C "$ROOT" rev-parse --short HEAD)
    if [ -n "$(git -C "$ROOT" status --porcelain)" ]; then
        echo "package: WARNING: the source tree has uncommitted changes; this package holds them, not commit $COMMIT." >&2
        COMMIT="$COMMIT with uncommitted changes"
    fi
    STAMP=$(git -C "$ROOT" log -1 --format=%ct)
else
    COMMIT="no git checkout"
    STAMP=$(date +%s)
fi
# Every date and file time in the package comes from the commit, so a rebuild gives the same files.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$STAMP}

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
STAGE=$T/root
DOC=$STAGE/usr/share/doc/$NAME

# Bundles and programs, stripped as Debian's own packages are.
install -d "$STAGE/usr/bin" "$STAGE/usr/lib/vst3" "$STAGE/usr/lib/lv2" "$DOC" \
    "$STAGE/usr/share/man/man1" "$STAGE/usr/share/applications"
cp -R "$ARTEFACTS/VST3/GyrelleAurolen.vst3" "$STAGE/usr/lib/vst3/"
cp -R "$ARTEFACTS/LV2/GyrelleAurolen.lv2" "$STAGE/usr/lib/lv2/"
install -m 755 "$ARTEFACTS/Standalone/GyrelleAurolen" "$STAGE/usr/bin/$NAME"
install -m 755 "$BUILD/tools/aurolen-render/aurolen-render" "$STAGE/usr/bin/aurolen-render"
find "$STAGE/usr/lib" -type f -exec chmod 644 {} +
find "$STAGE" -type d -exec chmod 755 {} +
mapfile -t ELVES < <(find "$STAGE" -type f \( -name '*.so' -o -perm -u+x \) | sort)
for elf in "${ELVES[@]}"; do
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$elf"
done

# Desktop entry and icons drawn by the artwork tool from the window's own ring and head.
install -m 644 "$PACKAGING/$NAME.desktop" "$STAGE/usr/share/applications/"
"$BUILD/tools/artwork/aurolen-artwork" --icons "$T/icons" >/dev/null
for icon in "$T"/icons/*.png; do
    size=$(basename "$icon" .png)
    install -D -m 644 "$icon" "$STAGE/usr/share/icons/hicolor/$size/apps/$NAME.png"
done

# Manual pages, changelog and notices, compressed as Debian policy asks.
for page in "$PACKAGING"/*.1; do
    gzip -9n <"$page" >"$STAGE/usr/share/man/man1/$(basename "$page").gz"
done
gzip -9n <"$ROOT/resources/THIRD-PARTY-NOTICES.txt" >"$DOC/THIRD-PARTY-NOTICES.txt.gz"
{
    cat "$PACKAGING/copyright.in"
    # The font licence's own text, as a copyright-format continuation block.
    sed -n '/^SIL OPEN FONT LICENSE/,$p' "$ROOT/resources/DMSans-OFL.txt" | sed -e 's/[[:space:]]*$//' -e 's/^$/./' -e 's/^/ /'
} >"$DOC/copyright"
chmod 644 "$DOC/copyright"
{
    echo "$NAME ($VERSION) stable; urgency=medium"
    echo
    echo "  * Release $VERSION, built from $COMMIT."
    echo
    echo " -- $MAINTAINER  $(date -R -u -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$DOC/changelog.gz"
chmod 644 "$DOC"/*.gz "$STAGE"/usr/share/man/man1/*.gz

# Depends: what dpkg-shlibdeps reads from the ELF files, plus the X11 libraries JUCE opens with
# dlopen when a window appears, which no ELF header names. Those are looked up by file, too.
mkdir -p "$T/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$NAME" "$NAME" >"$T/debian/control"
SHLIBS=$(cd "$T" && dpkg-shlibdeps -O "${ELVES[@]}" 2>"$T/shlibdeps.log") \
    || { cat "$T/shlibdeps.log" >&2; die "dpkg-shlibdeps failed."; }
DEPENDS=${SHLIBS#shlibs:Depends=}
[ -n "$DEPENDS" ] || die "dpkg-shlibdeps found no dependencies."
for soname in libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrender.so.1 libXrandr.so.2; do
    owner=$(dpkg-query -S "*/$soname" 2>/dev/null | awk -F: 'NR == 1 { print $1 }') \
        || die "no installed package holds $soname."
    [ -n "$owner" ] || die "no installed package holds $soname."
    case ", $DEPENDS," in *", $owner "*|*", $owner,"*) ;; *) DEPENDS="$DEPENDS, $owner" ;; esac
done

find "$STAGE" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
mkdir -p "$STAGE/DEBIAN"
(cd "$STAGE" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$STAGE/DEBIAN/md5sums"
INSTALLED=$(du -sk --exclude=DEBIAN "$STAGE" | cut -f1)
cat >"$STAGE/DEBIAN/control" <<EOF
Package: $NAME
Version: $VERSION
Architecture: $ARCH
Maintainer: $MAINTAINER
Installed-Size: $INSTALLED
Depends: $DEPENDS
Section: sound
Priority: optional
Homepage: https://orvane.audio/aurolen
Description: binaural panner plug-in (VST3, LV2 and stand-alone)
 Gyrelle Aurolen places a mono or stereo sound at a chosen direction round
 the listener's head on headphones, and can circle it round the head in time
 with the song. It renders through measured head-related impulse responses,
 adds a small room, and can fold back to a plain pan for speakers.
 .
 This package holds the VST3 and LV2 plug-ins for digital audio workstations,
 the stand-alone application and aurolen-render, which renders audio files
 through the plug-in from the command line.
EOF
chmod 644 "$STAGE/DEBIAN/control" "$STAGE/DEBIAN/md5sums"

mkdir -p "$OUT"
DEB=$(cd "$OUT" && pwd)/${NAME}_${VERSION}_${ARCH}.deb
dpkg-deb --root-owner-group -Zxz --build "$STAGE" "$DEB" >/dev/null
echo "package: $DEB ($(du -h "$DEB" | cut -f1), installs $((INSTALLED / 1024)) MiB)"

# lintian must find no errors; the warnings it may print are explained in the README.
if ! command -v lintian >/dev/null; then
    die "lintian is missing; run scripts/setup.sh."
fi
lintian --fail-on error "$DEB" \
    || die "lintian found errors in $DEB."
echo "package: lintian found no errors."
