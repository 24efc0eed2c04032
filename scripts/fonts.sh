#!/usr/bin/env bash
# Fetches the DM Sans regular and bold faces from the npm package @fontsource/dm-sans,
# converts them from WOFF2 to TrueType and writes them with their licence to resources/.
# The converted files are committed, so the build itself never needs npm; run this only to
# refresh them. Needs npm and Debian's woff2 (scripts/packages.txt).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../resources"
version="${1:-5.3.0}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
npm pack --silent "@fontsource/dm-sans@$version" >/dev/null
tar xzf fontsource-dm-sans-*.tgz

convert() # weight, target file name
{
    cp "package/files/dm-sans-latin-$1-normal.woff2" "$work/$2.woff2"
    woff2_decompress "$work/$2.woff2"
    cp "$work/$2.ttf" "$out/$2.ttf"
}
convert 400 DMSans-Regular
convert 700 DMSans-Bold
cp package/LICENSE "$out/DMSans-OFL.txt"
echo "DM Sans $version written to $out"
