#!/bin/sh
# A whole sound file read by one sound read beside the same read in steps of 65,536 sample frames
# and `ffmpeg -f null` decoding it, for four-minute WAV, FLAC, MP3 and Vorbis files made by
# ffmpeg: the CPU time (user + system) and peak memory of each whole process, best of RUNS.
# Run from the build folder: sh ../bench/sound_rate/whole.sh [TOOL] [RUNS] (needs /usr/bin/time).
set -e
tool=${1:-bench/sound_rate/zr_sound_rate}
runs=${2:-5}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
best() {
    b=
    for _ in $(seq "$runs"); do
        /usr/bin/time -f '%U %S %M' -o "$dir/time" "$@" >/dev/null 2>&1
        t=$(awk '{printf "%d %d", ($1 + $2) * 1000, $3 / 1024}' "$dir/time")
        if [ -z "$b" ] || [ "${t%% *}" -lt "${b%% *}" ]; then b=$t; fi
    done
    printf '%6s ms %5s MiB' "${b%% *}" "${b##* }"
}
for format in wav:pcm_s16le flac:flac mp3:libmp3lame ogg:libvorbis; do
    file=$dir/four.${format%%:*}
    ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=240 \
        -f lavfi -i anoisesrc=d=240:c=pink:r=44100:a=0.2 -filter_complex amerge=inputs=2 \
        -c:a "${format#*:}" "$file"
    printf '%-5s one call %s  steps %s  ffmpeg %s\n' "${format%%:*}" \
        "$(best "$tool" read "$file" 0 20000000)" \
        "$(best "$tool" read "$file" 0 20000000 65536)" \
        "$(best ffmpeg -nostdin -v error -threads 1 -i "$file" -f null -)"
done
