#!/bin/sh
# The peak resident memory of the sound read (2,000 sample frames) and of the export of a WAV
# stated at 1 Hz (8 KiB of samples), beside WAVs whose sound comes out as long at an ordinary rate.
# Run from the build folder: sh ../bench/sound_rate/rates.sh [TOOL] (needs /usr/bin/time).
set -e
tool=${1:-bench/sound_rate/zr_sound_rate}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$tool" wav 1 4096 "$dir/one-hertz.wav"
"$tool" wav 44100 2000 "$dir/ordinary.wav"
"$tool" wav 8000 $((4096 * 8000)) "$dir/ordinary-long.wav"
peak() {
    /usr/bin/time -v "$@" 2>"$dir/time" >/dev/null
    printf '%8s KiB  %s\n' "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$dir/time")" \
        "$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$dir/time")"
}
echo "read 2,000 frames at 44.1 kHz, 1 Hz WAV:";      peak "$tool" read "$dir/one-hertz.wav" 44100 2000
echo "read 2,000 frames at 44.1 kHz, 44.1 kHz WAV:";  peak "$tool" read "$dir/ordinary.wav" 44100 2000
echo "export at 8 kHz, 1 Hz WAV (4,096 s):";          peak "$tool" export "$dir/one-hertz.wav" 8000 "$dir/a.mov"
echo "export at 8 kHz, 8 kHz WAV (4,096 s):";         peak "$tool" export "$dir/ordinary-long.wav" 8000 "$dir/b.mov"
