#!/usr/bin/env bash
# Renders the kit gallery and compares it with the committed sheet.
# Usage: kit_gallery.sh <kit-gallery binary> <fresh png> <committed png>
set -euo pipefail
tool="$1"; fresh="$2"; committed="$3"
"$tool" "$fresh"
pixels=$(identify -format '%[fx:w*h]' "$committed")
# Anti-aliasing may differ by a shade on another machine; a changed widget changes far more.
differing=$(compare -metric AE -fuzz 3% "$fresh" "$committed" null: 2>&1 || true)
echo "pixels differing: $differing of $pixels"
awk -v d="$differing" -v n="$pixels" 'BEGIN { exit !(d + 0 <= n * 0.001) }' || {
    echo "docs/kit-gallery.png is out of date: run kit-gallery docs/kit-gallery.png in the source folder"
    exit 1
}
