#!/usr/bin/env bash
# aurolen-render's command line: exit codes, one-sentence errors, no partial output, and the
# files it writes. Usage: render_cli.sh PATH/TO/aurolen-render
set -u
R=$(realpath "$1")
fixtures=$(realpath "$(dirname "$0")/../hrtf/fixtures")
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cd "$T"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect_error CODE PHRASE ARGS... : exits with CODE, says one line containing PHRASE on stderr,
# prints nothing on stdout and leaves no new file behind.
expect_error() {
    local code=$1 phrase=$2; shift 2
    local before after
    before=$(ls -A | sort)
    "$R" "$@" >stdout.txt 2>stderr.txt
    local got=$?
    after=$(ls -A | grep -v -x -e stdout.txt -e stderr.txt | sort)
    local lines
    lines=$(wc -l <stderr.txt)
    [ "$got" = "$code" ] || fail "$* -> exit $got, expected $code"
    [ "$lines" = 1 ] || fail "$* -> $lines lines on stderr: $(cat stderr.txt)"
    grep -qF -- "$phrase" stderr.txt || fail "$* -> '$(cat stderr.txt)' lacks '$phrase'"
    [ ! -s stdout.txt ] || fail "$* -> printed on stdout: $(cat stdout.txt)"
    [ "$after" = "$(echo "$before" | grep -v -x -e stdout.txt -e stderr.txt)" ] || fail "$* -> left files: $after"
    rm -f stdout.txt stderr.txt
}

sox -n -r 48000 -c 2 -b 24 in.wav synth 1 sine 440 gain -6
sox -n -r 44100 -c 1 -b 16 mono.aiff synth 0.5 sine 300
sox -n -r 96000 -c 2 -b 24 hi.flac synth 0.25 pinknoise gain -10
sox -n -r 48000 -c 4 -b 16 quad.wav synth 0.1 sine 200 gain -6
sox -n -r 768000 -c 2 -b 16 fast.wav synth 0.01 sine 200 gain -6
echo "not audio" >text.wav
mkdir folder.wav
: >empty.aurolenpreset
echo old >keep.wav

# Options and values (exit 2).
expect_error 2 'Unknown option "--speed"' in.wav out.wav --speed 2
expect_error 2 "Give an input file and an output file" in.wav
expect_error 2 "outside that range" in.wav out.wav --room 140
expect_error 2 "--orbit must be one of" in.wav out.wav --orbit "3 bars"
expect_error 2 "--direction must be an angle" in.wav out.wav --direction "90 NORTH"
expect_error 2 "--bpm must be a tempo" in.wav out.wav --bpm fast
expect_error 2 "--time-signature must look like 6/8" in.wav out.wav --time-signature 6-8
expect_error 2 "--block-size must be a whole number" in.wav out.wav --block-size 0
expect_error 2 'no factory preset called "Nowhere"' in.wav out.wav --preset Nowhere
expect_error 2 "The option --bpm needs a value." in.wav out.wav --bpm
expect_error 2 '"speed", which is not a parameter ID' in.wav out.wav --automate speed=0:1
expect_error 2 "goes back in time" in.wav out.wav --automate direction=2:0,1:90
expect_error 2 "times are seconds from 0 on" in.wav out.wav --automate room=-1:0
expect_error 2 "the value at 2 s must be" in.wav out.wav --automate room=0:0,2:140
expect_error 2 "the value at 2 s must be" in.wav keep.wav --automate room=0:0,2:140

# Files (exit 1).
expect_error 1 '"missing.wav" does not exist.' missing.wav out.wav
expect_error 1 "is a folder, not an audio file" folder.wav out.wav
expect_error 1 "is not a WAV, AIFF or FLAC file" text.wav out.wav
expect_error 1 "has 4 channels" quad.wav out.wav
expect_error 1 "the highest rate Gyrelle Aurolen renders is 384000 Hz" fast.wav out.wav
expect_error 1 "Refusing to overwrite the input file" in.wav in.wav
expect_error 1 "Refusing to overwrite the input file" in.wav ./folder.wav/../in.wav
expect_error 1 "must be a .wav file" in.wav out.flac
expect_error 1 "does not exist" in.wav nowhere/out.wav
expect_error 1 '"gone.aurolenpreset" could not be found.' in.wav out.wav --preset-file gone.aurolenpreset
expect_error 1 '"empty.aurolenpreset" is empty, so it was not loaded.' in.wav out.wav --preset-file empty.aurolenpreset
expect_error 1 "is empty, so it was not loaded." in.wav keep.wav --preset-file empty.aurolenpreset
expect_error 1 'The file "nohead.sofa" cannot be found.' in.wav out.wav --hrtf nohead.sofa
expect_error 1 'The file "folder.wav" cannot be found.' in.wav keep.wav --hrtf folder.wav
expect_error 2 '--hrtf-eq must be none or diffuse, not "flat".' in.wav out.wav --hrtf x.sofa --hrtf-eq flat
expect_error 1 'The file is not a SOFA file.' in.wav out.wav --hrtf "$fixtures/bad-not-sofa.sofa"
expect_error 1 'a head needs exactly 2' in.wav keep.wav --hrtf "$fixtures/bad-one-receiver.sofa"
[ "$(cat keep.wav)" = old ] || fail "a failed render replaced an existing output"
if [ "$(id -u)" != 0 ]; then
    cp in.wav locked.wav && chmod 000 locked.wav
    expect_error 1 "cannot be read" locked.wav out.wav
    rm -f locked.wav
fi
sox in.wav -n stat 2>/dev/null || fail "the input was damaged"

# expect_render OUT CHANNELS RATE BITS ENCODING SAMPLES ARGS...
expect_render() {
    local out=$1 channels=$2 rate=$3 bits=$4 encoding=$5 samples=$6; shift 6
    rm -f "$out"
    if ! "$R" "$@" >stdout.txt 2>stderr.txt; then
        fail "$* failed: $(cat stderr.txt)"
        return
    fi
    [ ! -s stderr.txt ] || fail "$* wrote to stderr without a terminal: $(cat stderr.txt)"
    [ "$(wc -l <stdout.txt)" = 1 ] || fail "$* summary is not one line: $(cat stdout.txt)"
    grep -q "x real time, peaks L .* dBFS R .* dBFS" stdout.txt || fail "$* summary: $(cat stdout.txt)"
    [ "$(soxi -c "$out" 2>/dev/null)" = "$channels" ] || fail "$* channels $(soxi -c "$out" 2>/dev/null)"
    [ "$(soxi -r "$out" 2>/dev/null)" = "$rate" ] || fail "$* rate $(soxi -r "$out" 2>/dev/null)"
    [ "$(soxi -b "$out" 2>/dev/null)" = "$bits" ] || fail "$* bits $(soxi -b "$out" 2>/dev/null)"
    soxi -e "$out" 2>/dev/null | grep -q "$encoding" || fail "$* encoding $(soxi -e "$out" 2>/dev/null)"
    [ "$(soxi -s "$out" 2>/dev/null)" = "$samples" ] || fail "$* samples $(soxi -s "$out" 2>/dev/null), expected $samples"
    local peak
    peak=$(sox "$out" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
    awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || fail "$* output is silent (peak $peak)"
    [ -z "$(ls -A | grep '_temp')" ] || fail "$* left a temporary file"
    rm -f stdout.txt stderr.txt
}

# The output is the input's length plus the 0.25 s tail, at the input's rate.
expect_render out.wav 2 48000 24 "Signed Integer" 60000 in.wav out.wav
expect_render out.wav 2 48000 32 "Floating Point" 60000 in.wav out.wav --float --preset "place / left ear"
expect_render m.wav 2 44100 24 "Signed Integer" 33075 mono.aiff m.wav --preset Init --bpm 100 --playing --orbit "1 bar"
expect_render h.wav 2 96000 24 "Signed Integer" 48000 hi.flac h.wav --direction "90° RIGHT" --room=40 --block-size 1000 \
    --time-signature 6/8 --start-ppq 3
expect_render keep.wav 2 48000 24 "Signed Integer" 60000 in.wav keep.wav --bypass on
expect_render a.wav 2 48000 24 "Signed Integer" 60000 in.wav a.wav --orbit Off \
    --automate "direction=0:FRONT,0.5:90° RIGHT,1:180" --automate room=0:0,1:60 --automate orbit=0.8:"1/4 bar"
kemar=/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa
[ ! -f "$kemar" ] || expect_render k.wav 2 48000 24 "Signed Integer" 60000 in.wav k.wav --hrtf "$kemar" --hrtf-eq none
expect_render s.wav 2 44100 24 "Signed Integer" 33075 mono.aiff s.wav --hrtf "$fixtures/rings-96k.sofa" --direction 90

"$R" --help >help.txt 2>&1 || fail "--help exited non-zero"
grep -q "Place / Left Ear" help.txt || fail "--help does not list the presets"

# An interrupted render leaves neither the output nor its temporary file.
sox -n -r 48000 -c 2 long.wav synth 600 sine 440 gain -12
"$R" long.wav long-out.wav >/dev/null 2>&1 &
pid=$!
sleep 0.3
kill -TERM $pid 2>/dev/null
wait $pid
status=$?
if [ $status -ne 0 ]; then
    [ ! -e long-out.wav ] || fail "an interrupted render left long-out.wav"
    [ -z "$(ls -A | grep '_temp')" ] || fail "an interrupted render left its temporary file"
    echo "an interrupted render left nothing behind"
else
    echo "note: the long render finished before it could be interrupted"
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "render_cli: all checks passed"
