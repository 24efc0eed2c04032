#!/usr/bin/env bash
# Renders the demo: a spoken phrase (made once with espeak-ng, at 48 kHz) through the plug-in's
# processor with aurolen-render, once with the Init preset and once orbiting once per bar at
# 100 BPM. Results go to demo-out/ in the source tree.
# Usage: scripts/demo.sh BUILD_DIR
set -euo pipefail

BUILD=${1:?usage: scripts/demo.sh BUILD_DIR}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$ROOT/demo-out
RENDER=""
[ -d "$BUILD" ] && RENDER=$(cd "$BUILD" && pwd)/tools/aurolen-render/aurolen-render
[ -n "$RENDER" ] && [ -x "$RENDER" ] || RENDER=$(command -v aurolen-render || true)
[ -n "$RENDER" ] && [ -x "$RENDER" ] || { echo "demo: aurolen-render is not built; run make release first." >&2; exit 1; }
for tool in espeak-ng sox; do
    command -v "$tool" >/dev/null || { echo "demo: $tool is missing; run bash scripts/setup.sh." >&2; exit 1; }
done

mkdir -p "$OUT"
VOICE=$OUT/demo-voice.wav
if [ ! -s "$VOICE" ]; then
    raw=$(mktemp --suffix=.wav)
    trap 'rm -f "$raw"' EXIT
    espeak-ng -v en-gb -s 140 -w "$raw" \
        "This is Gyrelle Aurolen. Put on your headphones and listen: this voice travels round your head, \
from the front to the right, behind you, to the left, and back to the front again."
    # 48 kHz mono, 24-bit, peaks at -6 dBFS (headroom for the binaural gain), half a second of air at each end.
    sox "$raw" -r 48000 -b 24 -c 1 "$VOICE.new.wav" gain -6 rate -v 48000 norm -6 pad 0.5 0.5
    mv "$VOICE.new.wav" "$VOICE"
    echo "Made the demo voice: $VOICE"
fi

echo "Rendering with $RENDER"
"$RENDER" "$VOICE" "$OUT/demo-init.wav" --preset Init
"$RENDER" "$VOICE" "$OUT/demo-orbit-1bar.wav" --preset Init --bpm 100 --playing --orbit "1 bar"

cat <<TEXT

Demo written to $OUT:
  demo-voice.wav        the dry voice (mono)
  demo-init.wav         through the Init preset: the voice circles once every 8 seconds
  demo-orbit-1bar.wav   orbit "1 bar" at 100 BPM, transport playing: one circle every 2.4 seconds
Listen on headphones, for example:  play $OUT/demo-orbit-1bar.wav
TEXT
