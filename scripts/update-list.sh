#!/usr/bin/env bash
# Writes the signed update list that offers a Debian package of Gyrelle Aurolen to the update
# checker: the package's version, address, size and SHA-256, signed with tools/update-sign.
# Usage: scripts/update-list.sh --deb FILE --key SECRET_KEY_FILE --url-base ADDRESS --out FILE
#          [--signer PATH/update_sign] [--notes TEXT] [--page ADDRESS] [--issued TEXT]
# The package is expected at ADDRESS/<its file name>; ADDRESS's host becomes the list's one
# download host. OUT gets the list; OUT.payload.json the payload exactly as it was signed.
set -euo pipefail

die() { echo "update-list: $*" >&2; exit 2; }
DEB="" KEY="" BASE="" OUT="" SIGNER=update_sign NOTES="" PAGE="" ISSUED=$(date -u +%Y-%m-%d)
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || die "$1 needs a value."
    case $1 in
        --deb) DEB=$2 ;;
        --key) KEY=$2 ;;
        --url-base) BASE=${2%/} ;;
        --out) OUT=$2 ;;
        --signer) SIGNER=$2 ;;
        --notes) NOTES=$2 ;;
        --page) PAGE=$2 ;;
        --issued) ISSUED=$2 ;;
        *) die "unknown option $1." ;;
    esac
    shift 2
done
[ -f "$DEB" ] || die "no package: give --deb FILE."
[ -f "$KEY" ] || die "no secret key: give --key FILE (made by update_sign keygen)."
[ -n "$OUT" ] || die "give --out FILE."
case $BASE in https://*) ;; *) die "--url-base must be an https:// address." ;; esac

VERSION=$(dpkg-deb -f "$DEB" Version)
case $(dpkg-deb -f "$DEB" Architecture) in
    amd64) PLATFORM=linux-x86_64 ;;
    arm64) PLATFORM=linux-arm64 ;;
    *) die "no update platform for the package's architecture." ;;
esac
HOST=$(echo "$BASE" | sed -E 's|^https://([^/:]*).*|\1|' | tr '[:upper:]' '[:lower:]')
[ -n "$HOST" ] || die "no host in $BASE."

PAYLOAD=$OUT.payload.json
# Values travel as arguments, so notes with quotes or backslashes stay intact.
python3 - "$PAYLOAD" "$ISSUED" "$HOST" "$VERSION" "$NOTES" "$PAGE" "$PLATFORM" "$BASE/$(basename "$DEB")" \
    "$(stat -c %s "$DEB")" "$(sha256sum "$DEB" | cut -d' ' -f1)" <<'EOF'
import json, sys
out, issued, host, version, notes, page, platform, url, size, sha256 = sys.argv[1:]
installer = {"url": url, "size": int(size), "sha256": sha256, "min_os": ""}
release = {"name": "Gyrelle Aurolen", "version": version, "notes": notes, "page": page,
           "platforms": {platform: installer}}
payload = {"schema": 1, "issued": issued, "allowed_hosts": [host], "products": {"Aurolen": release}}
with open(out, "w") as f:
    json.dump(payload, f, indent=2, ensure_ascii=False)
    f.write("\n")
EOF
"$SIGNER" sign "$KEY" "$PAYLOAD" >"$OUT.new" || { rm -f "$OUT.new"; die "$SIGNER could not sign the list."; }
mv "$OUT.new" "$OUT"
echo "update-list: $OUT offers $VERSION for $PLATFORM from $HOST"
